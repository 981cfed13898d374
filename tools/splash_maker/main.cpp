// splash_maker: writes the splash picture, a GIF of the subset the splash
// reader accepts, to every path given on the command line.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <vector>

#include "tools/splash_maker/gif_encoder.h"
#include "tools/splash_maker/splash_art.h"

int main(int argc, char** argv) {
    if (argc < 2) {
        std::cerr << "usage: splash_maker OUTPUT.DAT...\n";
        return 2;
    }
    const std::vector<std::uint8_t> gif = tools::encode_gif(tools::draw_splash_art());
    for (int i = 1; i < argc; ++i) {
        const std::filesystem::path path = argv[i];
        std::error_code error;
        if (path.has_parent_path()) {
            std::filesystem::create_directories(path.parent_path(), error);
        }
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(gif.data()), static_cast<std::streamsize>(gif.size()));
        out.close();
        if (!out) {
            std::cerr << "splash_maker: cannot write " << path.string() << "\n";
            return 1;
        }
    }
    return 0;
}
