/*
 * Checks that an output file's name and its content together decide what kind of file is written,
 * or that the pair is refused. A single table feeds a single loop: each row goes through
 * output_kind_for, and its optional kind says whether a value or a platform::DosError must come
 * back. Refusals are compared by message, operation and detail, so the wording shown to the user
 * is part of what is held fixed.
 */
#include "tools/libraries/picture_io/output_name.h"

#include <gtest/gtest.h>

#include <optional>

#include "platform/core/dos_error.h"

namespace {

using tools::OutputContent;
using tools::OutputKind;

// What each name is written as, for each content; a refusal gives the
// message text and a part of its detail.
TEST(OutputName, TheNameSaysTheFormat) {
    struct Case {
        std::string_view name;
        OutputContent content;
        std::optional<OutputKind> kind;  // none: refused
        std::string_view message = {};
        // Searched for as a substring, so a row may give the whole sentence or only the telling
        // piece of it.
        std::string_view detail = {};
    };
    // Only the last extension counts, in either case: "out.png.tga" is a picture, and so is "png",
    // which has no dot. A dot in a directory name must not decide either.
    const Case cases[] = {
        {"out.png", OutputContent::shuffled, OutputKind::png},
        {"OUT.PNG", OutputContent::restored, OutputKind::png},
        {"dir.png/x.Png", OutputContent::converted, OutputKind::png},
        {"out.tga", OutputContent::shuffled, OutputKind::picture},
        {"out.png.tga", OutputContent::restored, OutputKind::picture},
        {"png", OutputContent::converted, OutputKind::picture},
        {"RESTORED", OutputContent::restored, OutputKind::picture},
        {"gif.tga", OutputContent::shuffled, OutputKind::picture},
        // A restored picture may be kept as JPEG; a shuffled one would not restore.
        {"back.jpg", OutputContent::restored, OutputKind::jpeg},
        {"BACK.JPEG", OutputContent::restored, OutputKind::jpeg},
        {"a.Jpe", OutputContent::restored, OutputKind::jpeg},
        {"b.jfif", OutputContent::restored, OutputKind::jpeg},
        {"out.jpg", OutputContent::shuffled, std::nullopt, "Lossy output refused",
         "out.jpg: JPEG compression would blur the picture's lines into each other, and a shuffled picture would "
         "not restore; write a PNG image (.png) or a picture"},
        {"OUT.JPEG", OutputContent::shuffled, std::nullopt, "Lossy output refused", "write a PNG image (.png)"},
        {"conv.jpg", OutputContent::converted, std::nullopt, "Lossy output refused",
         "conv.jpg: JPEG compression would blur a shuffled picture's lines into each other, and a conversion "
         "cannot tell a shuffled picture from another; write a PNG image (.png) or a picture"},
        {"sh.gif", OutputContent::shuffled, std::nullopt, "Unsupported output format",
         "sh.gif names a GIF image, which is not written; write a PNG image (.png) or a picture (.tga)"},
        {"back.GIF", OutputContent::restored, std::nullopt, "Unsupported output format",
         "back.GIF names a GIF image, which is not written; write a PNG image (.png), a JPEG image (.jpg) or a "
         "picture (.tga)"},
        {"x.bmp", OutputContent::converted, std::nullopt, "Unsupported output format", "names a BMP image"},
        {"x.webp", OutputContent::restored, std::nullopt, "Unsupported output format", "names a WebP image"},
        {"x.tif", OutputContent::shuffled, std::nullopt, "Unsupported output format", "names a TIFF image"},
        {"x.TIFF", OutputContent::shuffled, std::nullopt, "Unsupported output format", "names a TIFF image"},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        try {
            const OutputKind kind = tools::output_kind_for(test.name, test.content, "writing the output picture");
            // ASSERT leaves the test at once, so the dereference below never meets an empty
            // optional; the rows after a wrongly accepted one are then not run.
            ASSERT_TRUE(test.kind) << "accepted";
            EXPECT_EQ(kind, *test.kind);
        } catch (const platform::DosError& error) {
            // A row that expects a kind has no message or detail to compare, so an unexpected
            // refusal ends the test here and prints its text.
            ASSERT_FALSE(test.kind) << error.what();
            EXPECT_EQ(error.message_text(), test.message);
            EXPECT_EQ(error.operation(), "writing the output picture");
            EXPECT_NE(error.detail().find(test.detail), std::string::npos) << error.detail();
        }
    }
}

}  // namespace
