// Feeds arbitrary bytes to the BMP reader, as the tools' input reader hands
// it a file that begins with "BM" and the size of a BMP header.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "platform/core/dos_error.h"
#include "tools/libraries/picture_io/bmp_image.h"
#include "tools/libraries/picture_io/file_format.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::span<const std::uint8_t> file(data, size);
    try {
        const tools::RgbImage image = tools::decode_bmp(file, "FUZZ.BMP");
        // What it reads is a BMP file by its signature, and an image of a
        // size the tools decode, every pixel there.
        if (tools::file_format_of(file) != tools::FileFormat::bmp || image.width == 0 || image.height == 0 ||
            image.width > tools::k_max_image_side || image.height > tools::k_max_image_side ||
            image.width * image.height > tools::k_max_image_pixels ||
            image.rgb.size() != image.width * image.height * 3) {
            std::abort();
        }
    } catch (const platform::DosError&) {
        // Other depths, compressions, headers and files cut short are refused.
    }
    return 0;
}
