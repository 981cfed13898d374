#pragma once

#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "tests/support/virtual_x_server.h"

namespace test_support {

struct Rgb {
    std::uint8_t red = 0, green = 0, blue = 0;
    friend bool operator==(const Rgb&, const Rgb&) = default;
};
std::ostream& operator<<(std::ostream& out, const Rgb& colour);

// The whole desktop as the X server holds it.
struct Desktop {
    int width = 0;
    int height = 0;
    std::vector<Rgb> pixels;
    Rgb at(int x, int y) const { return pixels[static_cast<std::size_t>(y) * width + x]; }
};

// Reads an XWD file, as xwd writes it.
Desktop parse_xwd(const std::string& file);

// The desktop of `server` as it is now, taken with xwd from the server itself.
Desktop take_picture(const VirtualXServer& server);

struct Box {
    int left = 0, top = 0, width = 0, height = 0;
};

// Where something other than the black desktop is shown.
std::optional<Box> shown_area(const Desktop& desktop);

}  // namespace test_support
