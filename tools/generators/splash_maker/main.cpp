// splash_maker: writes the splash picture, a GIF of the subset the splash
// reader accepts, to every path given on the command line.
#include <exception>
#include <iostream>
#include <vector>

#include "tools/generators/splash_maker/gif_encoder.h"
#include "tools/generators/splash_maker/splash_art.h"
#include "tools/libraries/tool_support/host_files.h"

int main(int argc, char** argv) {
    if (argc < 2) {
        std::cerr << "usage: splash_maker OUTPUT.DAT...\n";
        return 2;
    }
    const std::vector<std::uint8_t> gif = tools::encode_gif(tools::draw_splash_art());
    for (int i = 1; i < argc; ++i) {
        try {
            tools::write_file_atomically(tools::host_path(argv[i]), gif, "writing the splash picture");
        } catch (const std::exception& error) {
            std::cerr << "splash_maker: " << error.what() << "\n";
            return 1;
        }
    }
    return 0;
}
