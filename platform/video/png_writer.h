#pragma once

#include <filesystem>

#include "platform/video/vga_screen.h"

namespace platform {

// Writes the screen as an 8-bit palette PNG: each pixel value is the colour
// index, and PLTE holds all 256 registers, each component widened with
// widen_component. The file replaces an existing one only when complete.
// Throws DosError ("Path/File access error") when it cannot be written.
void write_screen_png(const std::filesystem::path& path, const VgaScreen& screen);

}  // namespace platform
