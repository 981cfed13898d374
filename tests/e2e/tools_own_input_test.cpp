// The tools never write over their own input: a shuffle or a --fit would
// lose the original photo. The input is the same file through another
// spelling of its path, a hard link and a symbolic link alike.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "tests/support/process.h"
#include "tests/support/scoped_temp_dir.h"
#include "tests/support/tools_fixtures.h"

namespace {

namespace fs = std::filesystem;
using test_support::read_file;
using test_support::write_file;

// A photo of a camera's size: 1920 x 1200 RGB, every byte from a pattern.
std::string photo_png() {
    tools_fixtures::PngFixture png;
    png.width = 1920;
    png.height = 1200;
    // Three bytes a pixel with no padding between rows: 1920 * 1200 * 3 = 6,912,000 bytes.
    png.rows.resize(std::size_t{1920} * 1200 * 3);
    for (std::size_t i = 0; i < png.rows.size(); ++i) {
        // A row is 1920 * 3 = 5760 bytes, so i / 5760 is the row number. Adding it keeps rows from
        // repeating: i * 7 alone would start rows 0 and 2 both at 0, while here they start at 0
        // and 2, and row 1 starts at 129.
        png.rows[i] = static_cast<char>((i * 7 + i / 5760) & 0xFF);
    }
    return tools_fixtures::make_png(png);
}

std::vector<std::string> names_in(const fs::path& directory) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(directory)) {
        names.push_back(entry.path().filename().string());
    }
    // Directory iteration has no specified order, so two listings compare equal only once sorted.
    // The listing isn't recursive: a folder such as keys counts by its name, not its contents.
    std::sort(names.begin(), names.end());
    return names;
}

TEST(OwnInput, IsNeverTheOutput) {
    struct Case {
        std::string_view name;
        std::string_view program;
        std::vector<std::string> arguments;
        // Makes, in the directory that holds K.KEY, photo.png and X.TGA,
        // the other names the case uses.
        std::function<void(const fs::path&)> prepare = [](const fs::path&) {};
    };
    // A case that gives no prepare keeps the default, which does nothing. The paths in the
    // arguments are relative, and so is the target of the first symbolic link, which resolves from
    // the folder holding the link.
    const Case cases[] = {
        {"a shuffled crop of the photo", "picshuffle", {"--fit", "K.KEY", "photo.png", "photo.png"}},
        {"a shuffle of the picture", "picshuffle", {"K.KEY", "X.TGA", "X.TGA"}},
        {"a shuffle through another spelling", "picshuffle", {"K.KEY", "X.TGA", "sub/../X.TGA"},
         [](const fs::path& d) { fs::create_directory(d / "sub"); }},
        {"a restore", "picshuffle", {"--restore", "K.KEY", "X.TGA", "X.TGA"}},
        {"a restore with a key directory", "picshuffle", {"--restore", "--key-dir", "keys", "X.TGA", "X.TGA"},
         [](const fs::path& d) {
             fs::create_directory(d / "keys");
             fs::copy_file(d / "K.KEY", d / "keys" / "K.KEY");
         }},
        {"a picture of the photo", "picconv", {"from-png", "--fit", "photo.png", "photo.png"}},
        {"an image of the picture", "picconv", {"to-png", "X.TGA", "X.TGA"}},
        {"an image through a hard link", "picconv", {"to-png", "X.TGA", "LINK.png"},
         [](const fs::path& d) { fs::create_hard_link(d / "X.TGA", d / "LINK.png"); }},
        {"an image through a symbolic link", "picconv", {"to-png", "X.TGA", "LINK.png"},
         [](const fs::path& d) { fs::create_symlink("X.TGA", d / "LINK.png"); }},
        {"a shuffle through a symbolic link", "picshuffle", {"K.KEY", "photo.png", "LINK.png"},
         [](const fs::path& d) { fs::create_symlink(d / "photo.png", d / "LINK.png"); }},
    };
    // Made once and shared by the cases; each case writes fresh copies, and these strings are what
    // the files are compared with afterwards.
    const std::string photo = photo_png();
    const std::string picture = tools_fixtures::patterned_picture();
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        test_support::ScopedTempDir temp;
        const auto [permutation, flags] = tools_fixtures::random_key(5);
        write_file(temp.path() / "K.KEY", tools_fixtures::key_file_text(flags, permutation));
        write_file(temp.path() / "photo.png", photo);
        write_file(temp.path() / "X.TGA", picture);
        // This must follow the three writes, since some cases copy or hard-link those files, and
        // must precede the listing, so that the links and folders it makes count as already there.
        test.prepare(temp.path());
        const std::vector<std::string> before = names_in(temp.path());

        const auto result = test_support::run_process(test_support::program_path(test.program),
                                                      test_support::tool_options(temp.path(), test.arguments));
        EXPECT_EQ(result.exit_status, 1) << result.standard_error;
        EXPECT_NE(result.standard_error.find("Path/File access error"), std::string::npos) << result.standard_error;
        EXPECT_NE(result.standard_error.find("which this run needs and must keep"), std::string::npos)
            << result.standard_error;
        // The names alone would miss a file overwritten in place, so the bytes are compared too.
        // Writing through LINK.png would show here, but replacing the link itself with a new file
        // would change neither bytes nor names; only the status and message checks catch that.
        EXPECT_EQ(read_file(temp.path() / "photo.png"), photo);
        EXPECT_EQ(read_file(temp.path() / "X.TGA"), picture);
        EXPECT_EQ(names_in(temp.path()), before) << "nothing is written";
    }
}

}  // namespace
