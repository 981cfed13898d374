#pragma once

#include <ostream>

#include "platform/video/display.h"
#include "platform/core/dos_error.h"

namespace picmend {

// Writes picmend's fatal error report for `error` and returns the exit status
// 255. The report line goes over the picture while the graphics mode is on,
// and to `text_screen`: at once, or, when the picture is on the terminal
// itself, once the display is back in its start mode; there its control
// bytes show as their glyphs, and standard error gets the line when
// `text_screen` cannot take it. On an interactive console whose display is
// not lost it ends with "Hit any key to return to system" and waits for one
// key; a picture on the terminal gets the report and that prompt as text
// below it for the wait, or, when they do not fit there, the terminal is
// given back first and they stand on its screen. The caller has closed
// every file before.
int write_fatal_report(const platform::DosError& error, platform::Display* display, std::ostream& text_screen);

}  // namespace picmend
