// Feeds arbitrary bytes to the BMP reader, as the tools' input reader hands
// it a file that begins with "BM" and the size of a BMP header, under the
// fuzz targets' image limits.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "fuzz/image_limits.h"
#include "platform/core/dos_error.h"
#include "tools/libraries/picture_io/bmp_image.h"
#include "tools/libraries/picture_io/file_format.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::span<const std::uint8_t> file(data, size);
    try {
        const tools::RgbImage image = tools::decode_bmp(file, "FUZZ.BMP", fuzz::k_image_limits);
        // What it reads is a BMP file by its signature, and an image of a
        // size within the limits it was given, every pixel there.
        if (tools::file_format_of(file) != tools::FileFormat::bmp || image.width == 0 || image.height == 0 ||
            !fuzz::k_image_limits.admit(image.width, image.height) ||
            image.rgb.size() != image.width * image.height * 3) {
            std::abort();
        }
    } catch (const platform::DosError&) {
        // Other depths, compressions, headers, images beyond the limits and
        // files cut short are refused.
    }
    return 0;
}
