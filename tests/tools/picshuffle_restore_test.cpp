// The two halves of the cipher together: what picshuffle writes for a key,
// picmend with the same key restores byte for byte.
#include <gtest/gtest.h>

#include <filesystem>

#include "tests/support/picture_fixture.h"
#include "tests/tools/fixtures.h"

namespace {

namespace fs = std::filesystem;
using test_support::read_file;
using test_support::write_file;

// Each case builds a permutation and flags in memory, writes them as PERSO.KEY beside the sample,
// runs picshuffle as a separate process, then runs picmend on its output with that same key file.
// The processes share nothing but the files in the fixture's work directory. A failed ASSERT ends
// the whole test, so later cases do not run.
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
        auto permutation = tools_fixtures::identity_table();
        auto flags = tools_fixtures::filled_table(1);
        std::uint32_t state = test.seed;
        // The state wraps modulo 2^32, so a seed gives the same key on every run. The low byte is
        // dropped because the lowest bit of such a generator merely alternates, which would show
        // in the flags.
        auto next = [&state] {
            state = state * 1664525u + 1013904223u;
            return state >> 8;
        };
        if (test.seed != 0) {
            // Swapping entries of the identity keeps every line number in the table exactly once.
            for (std::size_t n = tools_fixtures::k_lines - 1; n > 0; --n) {
                std::swap(permutation[n], permutation[next() % (n + 1)]);
            }
            for (int& flag : flags) {
                flag = static_cast<int>(next() & 1);
            }
        }
        test_support::RestoreFixture fixture;
        write_file(fixture.work() / "PERSO.KEY", tools_fixtures::key_file_text(flags, permutation));
        write_file(fixture.work() / "PLAIN.TGA", sample);
        test_support::ProcessOptions options;
        options.arguments = {"PERSO.KEY", "PLAIN.TGA", "IN.TGA"};
        options.working_directory = fixture.work();
        const auto shuffled = test_support::run_process(test_support::program_path("picshuffle"), options);
        ASSERT_EQ(shuffled.exit_status, 0) << shuffled.standard_error;
        // Without this check, two programs that merely copied their input would pass.
        EXPECT_FALSE(read_file(fixture.work() / "IN.TGA") == sample);

        fixture.write_configuration("IN.TGA", "OUT.TGA", "PERSO.KEY");
        const auto restored = fixture.run_picmend();
        ASSERT_EQ(restored.exit_status, 0) << restored.standard_output << restored.standard_error;
        EXPECT_TRUE(read_file(fixture.work() / "OUT.TGA") == sample);
    }
}

}  // namespace
