// DOS wildcards: matching by name and extension field, and REN's positional
// expansion of a new name.
#include "platform/dos/dos_wildcard.h"

#include <array>
#include <gtest/gtest.h>
#include <optional>

namespace {

TEST(DosWildcard, MatchesTheNameAndTheExtensionFieldApart) {
    struct Case {
        std::string_view pattern;
        std::string_view name;
        bool matches;
    };
    const Case cases[] = {
        {"kign*.IMG", "KIGNE517.IMG", true},
        {"kign*.IMG", "kigne5.img", true},
        {"kign*.IMG", "KIGN.IMG", true},
        {"kign*.IMG", "LIGNE5.IMG", false},
        {"kign*.IMG", "KIGNE5.IMGX", false},
        {"kign*.IMG", "KIGNE5", false},
        {"kign*.IMG", "KIG.IMG", false},   // shorter than the characters before the `*`
        {"kign*.IMG", "KIGN\xC3\xA9.IMG", true},
        {"kign.IMG", "Kign.img", true},    // no `*`: the field's length too
        {"kign.IMG", "KIGNE.IMG", false},
        {"kign.IMG", "KIG.IMG", false},
        {"kign.I*", "KIGN.IMGX", true},
        {"kign.I*", "KIGN.XMG", false},
        {"kign*.", "KIGNE", true},         // an empty extension field: none in the name
        {"kign*.", "KIGNE.I", false},
        {"K?GN*.IMG", "kigne5.img", true},
        {"*.img", "LIGNE0.IMG", true},
        {"*.img", "b.Img", true},
        {"*.img", "IMG", false},
        {"*.img", "x.img.bak", false},
        {"*.*", "ANY.TXT", true},
        {"*.*", "NOEXT", true},
        {"*", "NOEXT", true},
        {"*", "WITH.EXT", false},         // no dot: the extension must be empty
        {"LIGNE?.IMG", "LIGNE5.IMG", true},
        {"LIGNE?.IMG", "LIGNE.IMG", true},  // `?` also stands for the padding of a short field
        {"LIGNE?.IMG", "LIGNE57.IMG", false},
        {"?????.*", "AB.C", true},
        {"A*B.TXT", "AXYZ.TXT", true},     // after `*` the field's pattern is done
        {"*.T?T", "readme.txt", true},
        {"*.T?T", "readme.tt", false},
        {"LIGNE5.IMG", "ligne5.img", true},
        {"holiday*.jpeg", "Holiday photo.JPEG", true},  // long host names, split at the last dot
        {"*.gz", "archive.tar.gz", true},
        {"caf?.txt", "caf\xC3\xA9.txt", true},  // one character, two bytes of UTF-8
        {"caf?.txt", "caf\xC3\xA9\xC3\xA9.txt", false},
        {"caf*.txt", "caf\xC3\xA9.txt", true},
        {"cafe.txt", "caf\xC3\xA9.txt", false},
        {"?.txt", "\xC3\xA9.txt", true},            // a `?` on a two-byte name: one character
        {"??.txt", "\xC3\xA9.txt", true},
        {"*.t?t", "\xC3\xA9.txt", true},            // the `?` is in the extension, an ASCII one
        {"*.t?t", "a.t\xC3\xA9t", true},
        {"*.t?", "a.t\xC3\xA9t", false},
        {"*.img", "\xC3\xA9.img", true},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(std::string(test.pattern) + " on " + std::string(test.name));
        EXPECT_EQ(platform::wildcard_matches(test.pattern, test.name), test.matches);
    }
}

TEST(DosWildcard, RenameExpandsPositionally) {
    struct Case {
        std::string_view old_name;
        std::string_view pattern;
        std::string_view expected;
    };
    const Case cases[] = {
        {"KIGNE517.IMG", "lign*.IMG", "LIGNE517.IMG"},
        {"kigne5.img", "lign*.IMG", "LIGNE5.IMG"},
        {"KIGNE0.IMG", "lign*.IMG", "LIGNE0.IMG"},
        {"LIGNE0.IMG", "KIGNE517.IMG", "KIGNE517.IMG"},  // no wildcard: the name as written, upper case
        {"ABCDEF.TXT", "??X?.TXT", "ABXD.TXT"},       // `?` takes the old character at its place
        {"AB.TXT", "????Z.TXT", "ABZ.TXT"},           // beyond the old field `?` takes nothing
        {"ABCDEF.TXT", "X*.TXT", "XBCDEF.TXT"},       // `*` takes the rest from its own place
        {"ABC.TXT", "*.BAK", "ABC.BAK"},
        {"ABC.TXT", "*.?A?", "ABC.TAT"},
        {"ABC.TXT", "*.*", "ABC.TXT"},
        {"ABC.TXT", "*", "ABC"},                      // no extension in the pattern: none in the name
        {"ABC", "*.TXT", "ABC.TXT"},
        {"ABC.TXT", "*.", "ABC"},
        {"readme.txt", "*.*", "README.TXT"},
        {"caf\xC3\xA9.txt", "????X.*", "CAF\xC3\xA9X.TXT"},  // `?` takes a whole character
        {"ABC.TXT", "new.", "NEW"},                   // no wildcard: an empty extension takes no dot
        {"ABC.TXT", "a.b.c", "A.B.C"},                // the extension is after the last dot
        {"ABC.TXT", "a..", "A."},
        {"ABC.TXT", ".", ""},                         // nothing left: a name the rename refuses
        {"ABC.TXT", "caf\xC3\xA9.txt", "CAF\xC3\xA9.TXT"},  // ASCII letters alone in upper case
        {"AB.TXT", "abcd*.t*", "ABCD.TXT"},           // `*` past the old field's end takes nothing
        {"ABCDEF.TXT", "xy?*.b?k", "XYCDEF.BXK"},     // `?` and `*` after copied characters
        {"ABCDEF.TXT", "x*y.*z", "XBCDEF.TXT"},       // after `*` the field's pattern is done
        {"ABC.T", "*.t??", "ABC.T"},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(std::string(test.old_name) + " to " + std::string(test.pattern));
        EXPECT_EQ(platform::expand_rename_pattern(test.old_name, test.pattern), test.expected);
    }
}

TEST(DosWildcard, ARenameIsWrittenIntoABufferOnlyWhenItSurelyFits) {
    const platform::RenamePattern pattern("lign*.IMG");
    std::array<char, 22> room{};  // the old name, the pattern and one more byte
    ASSERT_EQ(pattern.expand_into("KIGNE517.IMG", room), std::optional<std::size_t>(12));
    EXPECT_EQ(std::string_view(room.data(), 12), "LIGNE517.IMG");
    std::array<char, 21> short_room{};
    EXPECT_EQ(pattern.expand_into("KIGNE517.IMG", short_room), std::nullopt);
    EXPECT_EQ(pattern.expand_into("KIGN\xC3\xA9.IMG", room), std::nullopt) << "not ASCII";
}

TEST(DosWildcard, KnowsWildcards) {
    EXPECT_TRUE(platform::has_wildcards("kign*.IMG"));
    EXPECT_TRUE(platform::has_wildcards("LIGNE?.IMG"));
    EXPECT_FALSE(platform::has_wildcards("LIGNE0.IMG"));
}

}  // namespace
