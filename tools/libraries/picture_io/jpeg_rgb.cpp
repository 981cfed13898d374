#include "tools/libraries/picture_io/jpeg_rgb.h"

#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <jpeglib.h>
#include <jerror.h>
#include <memory>
#include <string>

#include "platform/core/dos_error.h"
#include "platform/core/dos_messages.h"
#include "platform/host/shared_library.h"
#include "tools/libraries/tool_support/tool_messages.h"

namespace tools {

namespace {

// libjpeg, loaded the first time a JPEG image is read or written: most
// pictures travel as PNG, and loading one more library at start costs
// every run some 0.15 ms.
struct JpegLibrary {
    decltype(&::jpeg_std_error) std_error = nullptr;
    decltype(&::jpeg_CreateDecompress) create_decompress = nullptr;
    decltype(&::jpeg_mem_src) mem_src = nullptr;
    decltype(&::jpeg_read_header) read_header = nullptr;
    decltype(&::jpeg_start_decompress) start_decompress = nullptr;
    decltype(&::jpeg_read_scanlines) read_scanlines = nullptr;
    decltype(&::jpeg_finish_decompress) finish_decompress = nullptr;
    decltype(&::jpeg_destroy_decompress) destroy_decompress = nullptr;
    decltype(&::jpeg_CreateCompress) create_compress = nullptr;
    decltype(&::jpeg_mem_dest) mem_dest = nullptr;
    decltype(&::jpeg_set_defaults) set_defaults = nullptr;
    decltype(&::jpeg_set_quality) set_quality = nullptr;
    decltype(&::jpeg_start_compress) start_compress = nullptr;
    decltype(&::jpeg_write_scanlines) write_scanlines = nullptr;
    decltype(&::jpeg_finish_compress) finish_compress = nullptr;
    decltype(&::jpeg_destroy_compress) destroy_compress = nullptr;
};

// The library, or the failure "Device unavailable" for `operation`.
const JpegLibrary& jpeg_library(const std::string& operation) {
    static platform::SharedLibrary library("libjpeg.so.62");
    static JpegLibrary functions;
    static const bool found =
        library.is_loaded() && library.find("jpeg_std_error", functions.std_error) &&
        library.find("jpeg_CreateDecompress", functions.create_decompress) &&
        library.find("jpeg_mem_src", functions.mem_src) && library.find("jpeg_read_header", functions.read_header) &&
        library.find("jpeg_start_decompress", functions.start_decompress) &&
        library.find("jpeg_read_scanlines", functions.read_scanlines) &&
        library.find("jpeg_finish_decompress", functions.finish_decompress) &&
        library.find("jpeg_destroy_decompress", functions.destroy_decompress) &&
        library.find("jpeg_CreateCompress", functions.create_compress) &&
        library.find("jpeg_mem_dest", functions.mem_dest) &&
        library.find("jpeg_set_defaults", functions.set_defaults) &&
        library.find("jpeg_set_quality", functions.set_quality) &&
        library.find("jpeg_start_compress", functions.start_compress) &&
        library.find("jpeg_write_scanlines", functions.write_scanlines) &&
        library.find("jpeg_finish_compress", functions.finish_compress) &&
        library.find("jpeg_destroy_compress", functions.destroy_compress);
    if (!found) {
        throw platform::DosError(platform::messages::k_device_unavailable, operation,
                                 "it needs libjpeg (libjpeg.so.62): " + library.error());
    }
    return functions;
}

// libjpeg reports errors by calling error_exit, which must not return: it
// jumps back to the setjmp point in read_jpeg. The frames between hold only
// plain data, so the jump skips no destructor.
struct JpegErrors {
    jpeg_error_mgr manager{};
    std::jmp_buf jump_back{};
    char message[JMSG_LENGTH_MAX] = {};
};

void on_error(j_common_ptr decoder) {
    auto* errors = reinterpret_cast<JpegErrors*>(decoder->err);
    (*decoder->err->format_message)(decoder, errors->message);
    std::longjmp(errors->jump_back, 1);
}

// Warnings pass, but for a file that ends early: its missing part would be
// made up as grey, and a picture must not be taken as complete.
void on_message(j_common_ptr decoder, int level) {
    if (level < 0 && decoder->err->msg_code == JWRN_JPEG_EOF) {
        on_error(decoder);
    }
}

// Decodes into `image`; false when libjpeg failed (the reason in `errors`).
bool read_jpeg(const JpegLibrary& jpeg, std::span<const std::uint8_t> file, const ImageLimits& limits,
               RgbImage& image, JpegErrors& errors) {
    jpeg_decompress_struct decoder{};
    decoder.err = jpeg.std_error(&errors.manager);
    errors.manager.error_exit = on_error;
    errors.manager.emit_message = on_message;
    if (setjmp(errors.jump_back)) {
        jpeg.destroy_decompress(&decoder);
        return false;
    }
    jpeg.create_decompress(&decoder, JPEG_LIB_VERSION, sizeof decoder);
    jpeg.mem_src(&decoder, file.data(), static_cast<unsigned long>(file.size()));
    jpeg.read_header(&decoder, TRUE);
    if (decoder.jpeg_color_space == JCS_CMYK || decoder.jpeg_color_space == JCS_YCCK) {
        std::snprintf(errors.message, sizeof errors.message, "a CMYK image; only colour and grey images are read");
        jpeg.destroy_decompress(&decoder);
        return false;
    }
    if (!limits.admit(decoder.image_width, decoder.image_height)) {
        jpeg.destroy_decompress(&decoder);
        // The text is made and dropped here, where libjpeg cannot jump.
        std::snprintf(errors.message, sizeof errors.message, "%s",
                      limits.refusal(decoder.image_width, decoder.image_height).c_str());
        return false;
    }
    decoder.out_color_space = JCS_RGB;
    jpeg.start_decompress(&decoder);
    image = RgbImage(decoder.output_width, decoder.output_height);
    while (decoder.output_scanline < decoder.output_height) {
        JSAMPROW row = image.pixel(0, decoder.output_scanline);
        jpeg.read_scanlines(&decoder, &row, 1);
    }
    jpeg.finish_decompress(&decoder);
    jpeg.destroy_decompress(&decoder);
    return true;
}

constexpr int k_restored_quality = 95;

// Encodes into `*buffer` (libjpeg's memory, `*size` bytes, freed by the
// caller); false when libjpeg failed (the reason in `errors`).
bool write_jpeg(const JpegLibrary& jpeg, const RgbImage& image, int quality, JpegChroma chroma,
                unsigned char** buffer, unsigned long* size, JpegErrors& errors) {
    jpeg_compress_struct encoder{};
    encoder.err = jpeg.std_error(&errors.manager);
    errors.manager.error_exit = on_error;
    if (setjmp(errors.jump_back)) {
        jpeg.destroy_compress(&encoder);
        return false;
    }
    jpeg.create_compress(&encoder, JPEG_LIB_VERSION, sizeof encoder);
    jpeg.mem_dest(&encoder, buffer, size);
    encoder.image_width = static_cast<JDIMENSION>(image.width);
    encoder.image_height = static_cast<JDIMENSION>(image.height);
    encoder.input_components = 3;
    encoder.in_color_space = JCS_RGB;
    jpeg.set_defaults(&encoder);
    jpeg.set_quality(&encoder, quality, TRUE);
    if (chroma == JpegChroma::full_444) {
        // Luma sampled as often as chroma.
        encoder.comp_info[0].h_samp_factor = 1;
        encoder.comp_info[0].v_samp_factor = 1;
    }
    jpeg.start_compress(&encoder, TRUE);
    while (encoder.next_scanline < encoder.image_height) {
        // libjpeg takes rows as writable pointers but only reads them.
        JSAMPROW row = const_cast<std::uint8_t*>(image.pixel(0, encoder.next_scanline));
        jpeg.write_scanlines(&encoder, &row, 1);
    }
    jpeg.finish_compress(&encoder);
    jpeg.destroy_compress(&encoder);
    return true;
}

}  // namespace

bool has_jpeg_signature(std::span<const std::uint8_t> file) {
    return file.size() >= 3 && file[0] == 0xFF && file[1] == 0xD8 && file[2] == 0xFF;
}

RgbImage decode_jpeg(std::span<const std::uint8_t> file, std::string_view source, const ImageLimits& limits) {
    const std::string operation = "reading " + std::string(source);
    if (!has_jpeg_signature(file)) {
        throw platform::DosError(messages::k_unreadable_jpeg, operation, "not a JPEG file (no JPEG signature)");
    }
    const JpegLibrary& jpeg = jpeg_library(operation);
    RgbImage image;
    JpegErrors errors;
    if (!read_jpeg(jpeg, file, limits, image, errors)) {
        throw platform::DosError(messages::k_unreadable_jpeg, operation, errors.message);
    }
    return image;
}

std::vector<std::uint8_t> encode_jpeg(const RgbImage& image) {
    return encode_jpeg(image, k_restored_quality, JpegChroma::full_444);
}

std::vector<std::uint8_t> encode_jpeg(const RgbImage& image, int quality, JpegChroma chroma) {
    const JpegLibrary& jpeg = jpeg_library("writing the JPEG image");
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    JpegErrors errors;
    const bool written = write_jpeg(jpeg, image, quality, chroma, &buffer, &size, errors);
    const std::unique_ptr<unsigned char, void (*)(void*)> owned(buffer, std::free);
    if (!written) {
        throw platform::DosError(platform::messages::k_out_of_memory, "writing the JPEG image", errors.message);
    }
    return {buffer, buffer + size};
}

}  // namespace tools
