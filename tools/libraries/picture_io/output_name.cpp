/*
 * Chooses the form of an output file from the end of its name and the content it is to hold, or
 * throws when the two do not go together. output_kind_for tries the JPEG endings first, then the
 * table of formats that are not written, then .PNG. Whatever is left counts as a picture, so an
 * unknown ending is no error.
 */
#include "tools/libraries/picture_io/output_name.h"

#include <array>

#include "platform/core/cp437.h"
#include "platform/core/dos_error.h"
#include "tools/libraries/tool_support/tool_messages.h"

namespace tools {

namespace {

// The extensions here and in the table below must be in upper case, since ends_with_extension
// raises only the name before comparing.
constexpr std::array<std::string_view, 4> k_jpeg_extensions = {".JPG", ".JPEG", ".JPE", ".JFIF"};

// Names of image formats the tools do not write, and the format each says.
struct OtherFormat {
    std::string_view extension;
    std::string_view format;
};
constexpr std::array<OtherFormat, 15> k_other_formats = {{
    {".GIF", "GIF"}, {".BMP", "BMP"}, {".DIB", "BMP"}, {".WEBP", "WebP"}, {".TIF", "TIFF"},
    {".TIFF", "TIFF"}, {".AVIF", "AVIF"}, {".HEIC", "HEIF"}, {".HEIF", "HEIF"}, {".JXL", "JPEG XL"},
    {".JP2", "JPEG 2000"}, {".PPM", "PPM"}, {".PNM", "PNM"}, {".PGM", "PGM"}, {".ICO", "ICO"},
}};

bool ends_with_extension(std::string_view name, std::string_view upper_extension) {
    // The length is tested first because the subtraction would wrap for a shorter name and make
    // substr throw. A name that is nothing but ".jpg" still matches.
    return name.size() >= upper_extension.size() &&
           platform::dos_upper(name.substr(name.size() - upper_extension.size())) == upper_extension;
}

// Called only for content that is not restored; all but shuffled gets the conversion's wording.
std::string lossy_refusal(std::string_view name, OutputContent content) {
    const std::string why = content == OutputContent::shuffled
                                ? "JPEG compression would blur the picture's lines into each other, and a "
                                  "shuffled picture would not restore"
                                : "JPEG compression would blur a shuffled picture's lines into each other, and a "
                                  "conversion cannot tell a shuffled picture from another";
    return std::string(name) + ": " + why + "; write a PNG image (.png) or a picture";
}

}  // namespace

OutputKind output_kind_for(std::string_view name, OutputContent content, const std::string& operation) {
    for (std::string_view extension : k_jpeg_extensions) {
        if (ends_with_extension(name, extension)) {
            if (content == OutputContent::restored) {
                return OutputKind::jpeg;
            }
            throw platform::DosError(messages::k_lossy_output, operation, lossy_refusal(name, content));
        }
    }
    for (const OtherFormat& other : k_other_formats) {
        if (ends_with_extension(name, other.extension)) {
            // JPEG is suggested only for restored content, as the loop above would refuse it for
            // the others.
            throw platform::DosError(messages::k_unsupported_output_format, operation,
                                     std::string(name) + " names a " + std::string(other.format) +
                                         " image, which is not written; write a PNG image (.png)" +
                                         (content == OutputContent::restored ? ", a JPEG image (.jpg)" : "") +
                                         " or a picture (.tga)");
        }
    }
    return ends_with_extension(name, ".PNG") ? OutputKind::png : OutputKind::picture;
}

}  // namespace tools
