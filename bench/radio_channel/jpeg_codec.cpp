/*
 * Compresses an RGB image to JPEG in memory with libjpeg and returns the bytes. The library's
 * fatal errors leave through a long jump to the encoder, which releases the compressor and throws
 * a C++ exception in their place.
 */
#include "bench/radio_channel/jpeg_codec.h"

#include <csetjmp>
#include <cstddef>
#include <cstdlib>
#include <stdexcept>

#include <jpeglib.h>

namespace tools::radio_channel {

namespace {

// libjpeg reports a fatal error through error_exit, which must not return:
// it jumps back to the call that set up `jump`.
struct JpegFailure {
    // Must stay the first member: the library knows only the address of the manager, and the
    // handler casts it back to the whole structure.
    jpeg_error_mgr manager;
    std::jmp_buf jump;
};

[[noreturn]] void leave_on_failure(j_common_ptr info) {
    std::longjmp(reinterpret_cast<JpegFailure*>(info->err)->jump, 1);
}

}  // namespace

std::vector<std::uint8_t> encode_jpeg(const RgbImage& image, int quality, Chroma chroma) {
    jpeg_compress_struct info{};
    JpegFailure failure{};
    info.err = jpeg_std_error(&failure.manager);
    // Set after jpeg_std_error, which fills in default handlers, among them one that ends the
    // process on a fatal error.
    failure.manager.error_exit = leave_on_failure;
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    // The jump target has to be set before jpeg_create_compress, which can itself report a fatal
    // error.
    if (setjmp(failure.jump)) {
        jpeg_destroy_compress(&info);
        std::free(buffer);
        throw std::runtime_error("JPEG encoding failed");
    }
    jpeg_create_compress(&info);
    jpeg_mem_dest(&info, &buffer, &size);
    info.image_width = static_cast<JDIMENSION>(image.width);
    info.image_height = static_cast<JDIMENSION>(image.height);
    info.input_components = 3;
    info.in_color_space = JCS_RGB;
    // The defaults depend on the input colour space set above, and they would overwrite a quality
    // or sampling factor chosen earlier.
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, quality, TRUE);
    if (chroma == Chroma::full_444) {
        // By default luma is sampled 2 x 2 against 1 x 1 for chroma, which halves the colour
        // resolution both ways; 1 x 1 for luma keeps it full.
        info.comp_info[0].h_samp_factor = 1;
        info.comp_info[0].v_samp_factor = 1;
    }
    jpeg_start_compress(&info, TRUE);
    while (info.next_scanline < info.image_height) {
        JSAMPROW row = const_cast<std::uint8_t*>(image.pixel(0, info.next_scanline));
        jpeg_write_scanlines(&info, &row, 1);
    }
    jpeg_finish_compress(&info);
    // The size is final only once compression has finished, and the bytes are copied before the
    // library's buffer is freed.
    std::vector<std::uint8_t> bytes(buffer, buffer + size);
    jpeg_destroy_compress(&info);
    std::free(buffer);
    return bytes;
}

}  // namespace tools::radio_channel
