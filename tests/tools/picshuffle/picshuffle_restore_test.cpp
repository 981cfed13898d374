// The two halves of the cipher together: what picshuffle writes for a key,
// picmend with the same key restores byte for byte; and picshuffle --restore
// makes of any picture what picmend makes of it.
#include <gtest/gtest.h>

#include <filesystem>
#include <random>

#include "tests/support/picture_fixture.h"
#include "tests/support/tools_fixtures.h"

namespace {

namespace fs = std::filesystem;
using test_support::read_file;
using test_support::write_file;

TEST(PicshuffleAndPicmend, RestoreTheSamplePictureForAnyKey) {
    struct Case {
        std::string_view name;
        std::uint32_t seed;  // 0: the identity key, every flag 1
    };
    const Case cases[] = {{"identity, every line mirrored", 0}, {"random key", 7}, {"another random key", 2026}};
    const std::string sample = read_file(PICMEND_SAMPLE_PICTURE);
    ASSERT_EQ(sample.size(), tools_fixtures::k_picture_bytes);
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        const auto [permutation, flags] = test.seed == 0
                                              ? tools_fixtures::RandomKey{tools_fixtures::identity_table(),
                                                                          tools_fixtures::filled_table(1)}
                                              : tools_fixtures::random_key(test.seed);
        test_support::RestoreFixture fixture;
        write_file(fixture.work() / "PERSO.KEY", tools_fixtures::key_file_text(flags, permutation));
        write_file(fixture.work() / "PLAIN.TGA", sample);
        const auto shuffled =
            test_support::run_process(test_support::program_path("picshuffle"),
                                      test_support::tool_options(fixture.work(), {"PERSO.KEY", "PLAIN.TGA", "IN.TGA"}));
        ASSERT_EQ(shuffled.exit_status, 0) << shuffled.standard_error;
        EXPECT_FALSE(read_file(fixture.work() / "IN.TGA") == sample);

        fixture.write_configuration("IN.TGA", "OUT.TGA", "PERSO.KEY");
        const auto restored = fixture.run_picmend();
        ASSERT_EQ(restored.exit_status, 0) << restored.standard_output << restored.standard_error;
        EXPECT_TRUE(read_file(fixture.work() / "OUT.TGA") == sample);
    }
}

// picshuffle --restore beside the real picmend over random keys and
// pictures: the same bytes every time. The flags hold values other than 0
// and 1 too (only 1 mirrors), mirrored lines fall in every plane, and short
// inputs are padded with zeros as picmend's byte access reads them.
TEST(PicshuffleRestore, MakesWhatPicmendMakesOfAnyPicture) {
    struct Case {
        std::string_view name;
        std::size_t input_bytes;
        bool pad;
    };
    const Case cases[] = {
        {"whole picture", tools_fixtures::k_picture_bytes, false},
        {"whole picture, --pad changes nothing", tools_fixtures::k_picture_bytes, true},
        {"TGA footer", tools_fixtures::k_picture_bytes + 26, false},
        {"one byte short", tools_fixtures::k_picture_bytes - 1, true},
        {"half a picture", 123'457, true},
        {"a header only", 18, true},
        {"part of a header", 7, true},
    };
    std::mt19937 random(20261224);
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        auto permutation = tools_fixtures::identity_table();
        std::shuffle(permutation.begin(), permutation.end(), random);
        auto flags = tools_fixtures::filled_table(0);
        // Only sound keys: picshuffle refuses a flag other than 0 or 1.
        const int flag_values[] = {0, 1};
        for (int& flag : flags) {
            flag = flag_values[random() % std::size(flag_values)];
        }
        for (std::size_t plane = 0; plane < 3; ++plane) {
            bool mirrored = false;
            for (std::size_t n = plane; n < tools_fixtures::k_lines; n += 3) {
                mirrored = mirrored || flags[n] == 1;
            }
            ASSERT_TRUE(mirrored) << "plane " << plane;
        }
        test_support::RestoreFixture fixture;
        write_file(fixture.work() / "PERSO.KEY", tools_fixtures::key_file_text(flags, permutation));
        write_file(fixture.work() / "IN.TGA",
                   tools_fixtures::patterned_picture(test.input_bytes, static_cast<std::uint32_t>(random())));
        fixture.write_configuration("IN.TGA", "PICMEND.TGA", "PERSO.KEY");
        const auto picmend = fixture.run_picmend();
        ASSERT_EQ(picmend.exit_status, 0) << picmend.standard_output << picmend.standard_error;

        std::vector<std::string> arguments = {"--restore", "PERSO.KEY", "IN.TGA", "MINE.TGA"};
        if (test.pad) {
            arguments.insert(arguments.begin() + 1, "--pad");
        }
        const auto restored = test_support::run_process(test_support::program_path("picshuffle"),
                                                        test_support::tool_options(fixture.work(), arguments));
        ASSERT_EQ(restored.exit_status, 0) << restored.standard_error;
        EXPECT_EQ(restored.standard_output, "");
        const std::string expected = read_file(fixture.work() / "PICMEND.TGA");
        ASSERT_EQ(expected.size(), tools_fixtures::k_picture_bytes);
        EXPECT_TRUE(read_file(fixture.work() / "MINE.TGA") == expected);
    }
}

}  // namespace
