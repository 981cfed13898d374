#pragma once

#include <atomic>

namespace platform {

// Watches an Xlib connection (a `Display*`, passed untyped so that Xlib's
// names stay out of the callers): when the X server goes away or the
// window's client is killed, `lost` becomes true and Xlib's calls on that
// connection return at once from then on, instead of Xlib ending the
// program. Where libX11 cannot let a program go on (before 1.8), the
// registered clean-up actions run and the program ends with status 255,
// saying so on standard error.
void watch_x_connection(void* x_display, std::atomic<bool>* lost);

}  // namespace platform
