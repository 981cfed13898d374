// picmend's arguments: --help and --version only print; anything else is
// ignored with a note, and the run goes on as configured.
#include <gtest/gtest.h>

#include "tests/support/picture_fixture.h"

namespace {

// Runs picmend with arguments and checks its exit status, its output streams and the start
// directory afterwards. The first test writes no run configuration, so printing must need none.
// The second prepares a complete run, so stray arguments must not keep the picture from being
// restored.
TEST(PicmendCommandLine, HelpAndVersionPrintAndEnd) {
    test_support::RestoreFixture fixture;
    struct Case {
        std::string_view argument;
        std::string expected;
    };
    const Case cases[] = {
        {"--help", (fixture.drive_c() / "mixolane.004").string()},
        {"--help", "PICMEND_VIDEO"},
        {"--version", "picmend " PICMEND_VERSION},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.argument);
        test_support::ProcessOptions options;
        options.arguments = {std::string(test.argument)};
        auto result = fixture.run_picmend(options);
        EXPECT_EQ(result.exit_status, 0);
        EXPECT_NE(result.standard_output.find(test.expected), std::string::npos) << result.standard_output;
        // The run must end before it makes its work directory.
        EXPECT_FALSE(std::filesystem::exists(fixture.work() / "TMP"));
    }
}

TEST(PicmendCommandLine, OtherArgumentsAreIgnoredWithANote) {
    test_support::RestoreFixture fixture;
    std::string picture = test_support::distinct_picture();
    test_support::write_file(fixture.work() / "IN.TGA", picture);
    // The identity key moves nothing, so the restored picture must equal the input byte for byte.
    test_support::write_file(fixture.work() / "K.KEY", test_support::KeyFixture::identity().file_text());
    fixture.write_configuration("IN.TGA", "OUT.TGA", "K.KEY");
    test_support::ProcessOptions options;
    options.arguments = {"OUT.TGA", "/x"};
    auto result = fixture.run_picmend(options);
    EXPECT_EQ(result.exit_status, 0) << result.standard_output;
    // The note has to name the configuration file both ways: by its DOS path and by the host
    // directory that stands for drive C.
    EXPECT_NE(result.standard_error.find("c:\\mixolane.004"), std::string::npos) << result.standard_error;
    EXPECT_NE(result.standard_error.find(fixture.drive_c().string()), std::string::npos) << result.standard_error;
    EXPECT_TRUE(test_support::read_file(fixture.work() / "OUT.TGA") == picture);
}

}  // namespace
