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
#include "tools/libraries/tool_support/tool_messages.h"

namespace tools {

namespace {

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
bool read_jpeg(std::span<const std::uint8_t> file, const ImageLimits& limits, RgbImage& image, JpegErrors& errors) {
    jpeg_decompress_struct decoder{};
    decoder.err = jpeg_std_error(&errors.manager);
    errors.manager.error_exit = on_error;
    errors.manager.emit_message = on_message;
    if (setjmp(errors.jump_back)) {
        jpeg_destroy_decompress(&decoder);
        return false;
    }
    jpeg_create_decompress(&decoder);
    jpeg_mem_src(&decoder, file.data(), static_cast<unsigned long>(file.size()));
    jpeg_read_header(&decoder, TRUE);
    if (decoder.jpeg_color_space == JCS_CMYK || decoder.jpeg_color_space == JCS_YCCK) {
        std::snprintf(errors.message, sizeof errors.message, "a CMYK image; only colour and grey images are read");
        jpeg_destroy_decompress(&decoder);
        return false;
    }
    if (!limits.admit(decoder.image_width, decoder.image_height)) {
        jpeg_destroy_decompress(&decoder);
        // The text is made and dropped here, where libjpeg cannot jump.
        std::snprintf(errors.message, sizeof errors.message, "%s",
                      limits.refusal(decoder.image_width, decoder.image_height).c_str());
        return false;
    }
    decoder.out_color_space = JCS_RGB;
    jpeg_start_decompress(&decoder);
    image = RgbImage(decoder.output_width, decoder.output_height);
    while (decoder.output_scanline < decoder.output_height) {
        JSAMPROW row = image.pixel(0, decoder.output_scanline);
        jpeg_read_scanlines(&decoder, &row, 1);
    }
    jpeg_finish_decompress(&decoder);
    jpeg_destroy_decompress(&decoder);
    return true;
}

constexpr int k_restored_quality = 95;

// Encodes into `*buffer` (libjpeg's memory, `*size` bytes, freed by the
// caller); false when libjpeg failed (the reason in `errors`).
bool write_jpeg(const RgbImage& image, int quality, JpegChroma chroma, unsigned char** buffer, unsigned long* size,
                JpegErrors& errors) {
    jpeg_compress_struct encoder{};
    encoder.err = jpeg_std_error(&errors.manager);
    errors.manager.error_exit = on_error;
    if (setjmp(errors.jump_back)) {
        jpeg_destroy_compress(&encoder);
        return false;
    }
    jpeg_create_compress(&encoder);
    jpeg_mem_dest(&encoder, buffer, size);
    encoder.image_width = static_cast<JDIMENSION>(image.width);
    encoder.image_height = static_cast<JDIMENSION>(image.height);
    encoder.input_components = 3;
    encoder.in_color_space = JCS_RGB;
    jpeg_set_defaults(&encoder);
    jpeg_set_quality(&encoder, quality, TRUE);
    if (chroma == JpegChroma::full_444) {
        // Luma sampled as often as chroma.
        encoder.comp_info[0].h_samp_factor = 1;
        encoder.comp_info[0].v_samp_factor = 1;
    }
    jpeg_start_compress(&encoder, TRUE);
    while (encoder.next_scanline < encoder.image_height) {
        // libjpeg takes rows as writable pointers but only reads them.
        JSAMPROW row = const_cast<std::uint8_t*>(image.pixel(0, encoder.next_scanline));
        jpeg_write_scanlines(&encoder, &row, 1);
    }
    jpeg_finish_compress(&encoder);
    jpeg_destroy_compress(&encoder);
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
    RgbImage image;
    JpegErrors errors;
    if (!read_jpeg(file, limits, image, errors)) {
        throw platform::DosError(messages::k_unreadable_jpeg, operation, errors.message);
    }
    return image;
}

std::vector<std::uint8_t> encode_jpeg(const RgbImage& image) {
    return encode_jpeg(image, k_restored_quality, JpegChroma::full_444);
}

std::vector<std::uint8_t> encode_jpeg(const RgbImage& image, int quality, JpegChroma chroma) {
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    JpegErrors errors;
    const bool written = write_jpeg(image, quality, chroma, &buffer, &size, errors);
    const std::unique_ptr<unsigned char, void (*)(void*)> owned(buffer, std::free);
    if (!written) {
        throw platform::DosError(platform::messages::k_out_of_memory, "writing the JPEG image", errors.message);
    }
    return {buffer, buffer + size};
}

}  // namespace tools
