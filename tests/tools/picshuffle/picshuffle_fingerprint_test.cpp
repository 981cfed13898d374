// picshuffle --fingerprint as two stations use it to check, over the air,
// that they hold the same key: the codes come from key_fingerprint.py, which
// computes them from the key file format with Python's hashlib.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>

#include "tests/support/process.h"
#include "tests/support/scoped_temp_dir.h"
#include "tests/support/tools_fixtures.h"

namespace {

using test_support::write_file;

// The key file text with every number on a line of its own behind two
// blanks: the same tables, other bytes.
std::string respaced(const tools_fixtures::Table& flags, const tools_fixtures::Table& permutation) {
    test_support::KeyFixture key;
    key.flags = flags;
    key.set_permutation(permutation);
    const auto lines = [](const tools_fixtures::Table& values) {
        std::string text;
        for (const int value : values) {
            text += "  " + std::to_string(value) + "\r\n";
        }
        return text;
    };
    return " Clef de cryptage pour SSTV TESSELOR version 4.0\r\n Clef de second niveau:\r\n" + lines(key.flags) +
           " Clef de premier niveau:\r\n" + lines(key.perm) + "Clef de decryptage (fonction r\x82" "ciproque) :\r\n" +
           lines(key.inv);
}

class PicshuffleFingerprint : public testing::Test {
protected:
    PicshuffleFingerprint() {
        const auto [permutation, flags] = tools_fixtures::random_key(42);
        write_file(m_temp.path() / "PERSO.KEY", tools_fixtures::key_file_text(flags, permutation));
        write_file(m_temp.path() / "SPACED.KEY", respaced(flags, permutation));
        const auto [other_permutation, other_flags] = tools_fixtures::random_key(43);
        write_file(m_temp.path() / "F4XYZ.KEY", tools_fixtures::key_file_text(other_flags, other_permutation));
        // The same permutation as PERSO.KEY with one mirror flag turned.
        auto turned = flags;
        turned[767] = 1 - turned[767];
        write_file(m_temp.path() / "TURNED.KEY", tools_fixtures::key_file_text(turned, permutation));
    }
    test_support::ProcessResult run(std::vector<std::string> arguments) const {
        return test_support::run_process(test_support::program_path("picshuffle"),
                                         test_support::tool_options(m_temp.path(), std::move(arguments)));
    }
    // What the format's definition gives for the key files `names`.
    std::string expected_lines(std::vector<std::string> names) const {
        test_support::ProcessOptions options;
        options.working_directory = m_temp.path();
        options.arguments = {std::string(PICMEND_SOURCE_DIR) + "/tests/tools/picshuffle/key_fingerprint.py"};
        options.arguments.insert(options.arguments.end(), names.begin(), names.end());
        const auto result = test_support::run_process("/usr/bin/python3", options);
        EXPECT_EQ(result.exit_status, 0) << result.standard_error;
        return result.standard_output;
    }
    test_support::ScopedTempDir m_temp;
};

TEST_F(PicshuffleFingerprint, PrintsTheCodeOfEachKeyFromItsTablesNotItsText) {
    const auto result = run({"--fingerprint", "PERSO.KEY", "SPACED.KEY", "F4XYZ.KEY", "TURNED.KEY"});
    ASSERT_EQ(result.exit_status, 0) << result.standard_error;
    EXPECT_EQ(result.standard_error, "");
    EXPECT_EQ(result.standard_output, expected_lines({"PERSO.KEY", "SPACED.KEY", "F4XYZ.KEY", "TURNED.KEY"}));
    // One line a key, the respaced key with the same code, each other key
    // with its own, one mirror flag enough to tell.
    const std::string code = "[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}\n";
    EXPECT_THAT(result.standard_output, testing::MatchesRegex("PERSO\\.KEY  " + code + "SPACED\\.KEY  " + code +
                                                              "F4XYZ\\.KEY  " + code + "TURNED\\.KEY  " + code));
    const auto code_of = [&result](std::string_view name) {
        const std::size_t at = result.standard_output.find(std::string(name) + "  ") + name.size() + 2;
        return result.standard_output.substr(at, 19);
    };
    EXPECT_EQ(code_of("SPACED.KEY"), code_of("PERSO.KEY"));
    EXPECT_NE(code_of("F4XYZ.KEY"), code_of("PERSO.KEY"));
    EXPECT_NE(code_of("TURNED.KEY"), code_of("PERSO.KEY"));
}

// A damaged key is refused as every other job of picshuffle refuses it,
// after the keys before it were printed; a command line that mixes jobs is
// a usage error.
TEST_F(PicshuffleFingerprint, RefusesADamagedKeyAndOtherOptions) {
    tools_fixtures::Table flags = tools_fixtures::filled_table(0);
    flags[5] = 2;
    write_file(m_temp.path() / "BAD.KEY", tools_fixtures::key_file_text(flags, tools_fixtures::identity_table()));
    const auto damaged = run({"--fingerprint", "PERSO.KEY", "BAD.KEY", "F4XYZ.KEY"});
    EXPECT_EQ(damaged.exit_status, 1);
    EXPECT_EQ(damaged.standard_output, expected_lines({"PERSO.KEY"}));
    write_file(m_temp.path() / "IN.TGA", tools_fixtures::patterned_picture());
    const auto restoring = run({"--restore", "BAD.KEY", "IN.TGA", "OUT.TGA"});
    EXPECT_EQ(restoring.exit_status, 1);
    EXPECT_EQ(damaged.standard_error, restoring.standard_error);
    EXPECT_THAT(damaged.standard_error, testing::StartsWith("picshuffle: Illegal function call"));

    const auto missing = run({"--fingerprint", "NONE.KEY"});
    EXPECT_EQ(missing.exit_status, 1);
    EXPECT_THAT(missing.standard_error, testing::StartsWith("picshuffle: File not found"));

    struct Case {
        std::vector<std::string> arguments;
        std::string_view problem;
    };
    const Case cases[] = {
        {{"--fingerprint"}, "picshuffle: --fingerprint needs a key file, or several\n"},
        {{"--fingerprint", "--restore", "PERSO.KEY"}, "picshuffle: --fingerprint takes key files and no other option\n"},
        {{"--fingerprint", "PERSO.KEY", "--key-dir", "keys"},
         "picshuffle: --fingerprint takes key files and no other option\n"},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(testing::PrintToString(test.arguments));
        const auto refused = run(test.arguments);
        EXPECT_EQ(refused.exit_status, 2);
        EXPECT_THAT(refused.standard_error, testing::StartsWith(std::string(test.problem)));
        EXPECT_EQ(refused.standard_output, "");
    }
}

// libcrypto is loaded only for a fingerprint: without it a restore with one
// key still runs, and a fingerprint fails with the reason.
TEST_F(PicshuffleFingerprint, WithoutTheCryptoLibraryOnlyAFingerprintFails) {
    // A library path whose libcrypto.so.3 is no library at all.
    std::filesystem::create_directory(m_temp.path() / "no-crypto");
    write_file(m_temp.path() / "no-crypto" / "libcrypto.so.3", "");
    write_file(m_temp.path() / "IN.TGA", tools_fixtures::patterned_picture());
    const auto without_crypto = [this](std::vector<std::string> arguments) {
        auto options = test_support::tool_options(m_temp.path(), std::move(arguments));
        options.environment["LD_LIBRARY_PATH"] = (m_temp.path() / "no-crypto").string();
        return test_support::run_process(test_support::program_path("picshuffle"), options);
    };
    const auto fingerprint = without_crypto({"--fingerprint", "PERSO.KEY"});
    EXPECT_EQ(fingerprint.exit_status, 1);
    EXPECT_EQ(fingerprint.standard_output, "");
    EXPECT_THAT(fingerprint.standard_error,
                testing::StartsWith("picshuffle: Device unavailable (computing a key's fingerprint): it needs "
                                    "OpenSSL's libcrypto (libcrypto.so.3)"));
    const auto restore = without_crypto({"--restore", "PERSO.KEY", "IN.TGA", "OUT.TGA"});
    EXPECT_EQ(restore.exit_status, 0) << restore.standard_error;
    EXPECT_TRUE(std::filesystem::exists(m_temp.path() / "OUT.TGA"));
}

}  // namespace
