#pragma once

#include <string>
#include <string_view>

namespace tools {

// What an output file is written as.
enum class OutputKind { png, jpeg, picture };

// What the picture written holds, which decides whether JPEG may hold it.
enum class OutputContent {
    shuffled,   // lines moved by a key: JPEG would blur them into each other
    restored,   // a restored picture: JPEG at quality 95, 4:4:4, keeps it well
    converted,  // a conversion, which cannot tell a shuffled picture from another
};

// What the file named `name` is written as, told by the end of its name in
// any case: ".png" a PNG image; a JPEG name (".jpg", ".jpeg", ".jpe",
// ".jfif") a JPEG image for OutputContent::restored, else refused with
// "Lossy output refused"; the name of an image format the tools do not
// write (".gif", ".bmp", ".webp", ".tif", ...) refused with "Unsupported
// output format"; any other name a picture. The refusals name `operation`.
OutputKind output_kind_for(std::string_view name, OutputContent content, const std::string& operation);

}  // namespace tools
