// Plain names: which names are plain, and a plain name's upper case and the
// hash its listing files it under, made in one pass.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include <gtest/gtest.h>

#include "platform/dos/dos_file_system.h"
#include "platform/dos/folded_names.h"

namespace {

using platform::fold_plain_characters;
using platform::PlainName;

struct Case {
    std::string_view name;
    bool plain_characters;  // every character one a plain name holds
    bool plain;             // is_plain_name(): the same, and neither "." nor ".." nor empty
    std::string_view folded;
};

constexpr Case k_cases[] = {
    {"LIGNE5.IMG", true, true, "LIGNE5.IMG"},
    {"kigne17.img", true, true, "KIGNE17.IMG"},
    {"a_b-c$d~e.Xy", true, true, "A_B-C$D~E.XY"},
    {"...", true, true, "..."},
    {".", true, false, "."},
    {"..", true, false, ".."},
    {"", true, false, ""},
    {"LIGNE 5.IMG", false, false, ""},
    {"LIGN*.IMG", false, false, ""},
    {"LIGNE?.IMG", false, false, ""},
    {"TMP\\LIGNE5.IMG", false, false, ""},
    {"C:LIGNE5.IMG", false, false, ""},
    {"caf\x82.img", false, false, ""},  // é in code page 437: no plain character
};

TEST(PlainName, AFoldIsTheUpperCaseAndItsHashWhenEveryCharacterIsPlain) {
    for (const Case& c : k_cases) {
        SCOPED_TRACE(std::string(c.name));
        std::array<char, 32> folded{};
        const std::optional<std::uint64_t> hash = fold_plain_characters(c.name, folded);
        ASSERT_EQ(hash.has_value(), c.plain_characters);
        EXPECT_EQ(platform::is_plain_name(c.name), c.plain);
        if (hash) {
            EXPECT_EQ(std::string_view(folded.data(), c.name.size()), c.folded);
            EXPECT_EQ(*hash, platform::FoldedNames::hash_of_name(c.name));
        }
    }
}

TEST(PlainName, AFoldGivesTheListingHashOfTheNamesUpperCase) {
    // FNV-1a over the upper case, then the spreading multiply, worked out
    // apart from the code from the hash's definition.
    struct Hashed {
        std::string_view name;
        std::uint64_t hash;
    };
    constexpr Hashed k_hashed[] = {
        {"LIGNE5.IMG", 0x3884f2ad5fe2caf8ULL},
        {"kigne17.img", 0xd9fd09736e95c5d1ULL},
        {"a", 0xa654e259468d2811ULL},
    };
    for (const Hashed& h : k_hashed) {
        SCOPED_TRACE(std::string(h.name));
        std::array<char, 16> folded{};
        EXPECT_EQ(fold_plain_characters(h.name, folded), h.hash);
    }
}

TEST(PlainName, APlainNameHoldsItsUpperCaseAndHashAndAnotherNeither) {
    for (const Case& c : k_cases) {
        SCOPED_TRACE(std::string(c.name));
        const PlainName name{std::string(c.name)};
        EXPECT_EQ(name.text(), c.name);
        EXPECT_EQ(name.is_plain(), c.plain);
        EXPECT_EQ(name.folded(), c.plain ? c.folded : "");
        EXPECT_EQ(name.folded_hash(), c.plain ? platform::FoldedNames::hash_of_name(c.name) : 0);
    }
}

}  // namespace
