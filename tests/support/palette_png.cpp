/*
 * Decodes a palette PNG into separate index and palette arrays with libpng's simplified API. The
 * order is fixed: beginning the read fills in size and format, the output format is chosen next,
 * the buffers are sized from it, and finishing the read decodes into them.
 */
#include "tests/support/palette_png.h"

#include <png.h>
#include <stdexcept>
#include <string>

namespace test_support {

IndexedImage read_indexed_png(const std::filesystem::path& path) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    const auto refuse = [&](std::string_view why) {
        std::string message = path.string() + ": " + std::string(why) + ": " + image.message;
        png_image_free(&image);
        throw std::runtime_error(message);
    };
    if (png_image_begin_read_from_file(&image, path.c_str()) == 0) {
        refuse("no PNG");
    }
    // At this point the format still describes the file itself, so the test has to come before the
    // format is overwritten below.
    if ((image.format & PNG_FORMAT_FLAG_COLORMAP) == 0) {
        refuse("no palette PNG");
    }
    // A palette in, a palette of the same entries out: the indices stay.
    image.format = PNG_FORMAT_RGB_COLORMAP;
    IndexedImage result;
    result.width = static_cast<int>(image.width);
    result.height = static_cast<int>(image.height);
    // The size macros depend on the format chosen above: one byte per pixel here, so 320 by 200
    // needs 64000 bytes.
    result.indices.resize(PNG_IMAGE_SIZE(image));
    std::vector<std::uint8_t> colour_map(PNG_IMAGE_COLORMAP_SIZE(image));
    if (png_image_finish_read(&image, nullptr, result.indices.data(), 0, colour_map.data()) == 0) {
        refuse("unreadable");
    }
    for (std::size_t entry = 0; entry < image.colormap_entries; ++entry) {
        result.palette.push_back({colour_map[3 * entry], colour_map[3 * entry + 1], colour_map[3 * entry + 2]});
    }
    return result;
}

}  // namespace test_support
