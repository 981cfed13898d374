#pragma once

#include <memory>
#include <string>

#include "platform/video/presenter/picture_presenter.h"

namespace platform {

// The presenter's window, once its graphical display has been reached.
std::unique_ptr<PicturePresenter> make_window_presenter();
// The presenter on the terminal of standard output, which takes escape
// sequences.
std::unique_ptr<PicturePresenter> make_terminal_presenter();

// Fails with "Device unavailable" for want of `missing`.
[[noreturn]] void throw_device_missing(const std::string& missing);

}  // namespace platform
