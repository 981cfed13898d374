/*
 * Checks which names permforge accepts for a key, given without .KEY and as code page 437 bytes.
 * The function under test returns no value for a good name and otherwise a sentence saying what is
 * wrong; one test sorts good names from bad, the other compares the sentences.
 */
#include "permforge/key_name.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(KeyName, DosTakesOnlyShortPlainNames) {
    struct Case {
        std::string name;
        bool accepted;
    };
    // Length counts bytes, one per character in this code page, so eight times \x82 is just short
    // enough. The limit and the ban on dots apply to the last part of a path, after a drive and
    // directories, while a wildcard is refused in a directory too. The name with a zero byte is
    // given its length, 3, because a plain literal would end at that byte.
    const Case cases[] = {
        {"PERSO", true},
        {"perso", true},
        {"A", true},
        {"ABCDEFGH", true},
        {"MY KEY", true},
        {"\x82t\x82", true},                    // code page 437 letters
        {"\x82\x82\x82\x82\x82\x82\x82\x82", true},  // eight of them
        {"C:PERSO", true},
        {"c:\\KEYS\\PERSO", true},
        {"KEYS/PERSO", true},
        {"..\\PERSO", true},
        {"A LONG DIRECTORY NAME\\PERSO", true},  // only the key's own name is 8.3
        {"", false},
        {"ABCDEFGHI", false},
        {"C:", false},
        {"C:\\", false},
        {"KEYS\\", false},
        {"KEYS\\ABCDEFGHI", false},
        {"PERSO.KEY", false},
        {"A.", false},
        {".", false},
        {"..", false},
        {"P*", false},
        {"P?RSO", false},
        {"P\"Q", false},
        {"P+Q", false},
        {"P,Q", false},
        {"PERSO:", false},
        {"P:Q", true},  // drive P
        {"P;Q", false},
        {"P<Q", false},
        {"P=Q", false},
        {"P>Q", false},
        {"P[Q", false},
        {"P]Q", false},
        {"P|Q", false},
        {"P\tQ", false},
        {std::string("P\0Q", 3), false},
        {"P\x1bQ", false},
        {"P\x7fQ", false},
        {"1:PERSO", false},    // a colon after no drive letter
        {"AB:PERSO", false},
        {"C:D:PERSO", false},  // one drive only
        {"C:\\A*B\\PERSO", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::optional<std::string> problem = permforge::key_name_problem(c.name);
        // An accepted name has no problem to report, hence the negation; when the check fails, the
        // reason is printed beside the name.
        EXPECT_EQ(!problem.has_value(), c.accepted) << problem.value_or("");
    }
}

TEST(KeyName, TheReasonSaysWhatIsWrong) {
    // Comparing with a plain string also fails when no problem is returned, so these lines prove
    // the refusal as well as its wording.
    EXPECT_EQ(permforge::key_name_problem(""), "the name before .KEY is empty");
    EXPECT_EQ(permforge::key_name_problem("PERSO.KEY"), "the name before .KEY holds a dot of its own");
    EXPECT_EQ(permforge::key_name_problem("NINELONGS"), "the name before .KEY is longer than eight characters");
    EXPECT_EQ(permforge::key_name_problem("A*"), "it holds the wildcard *");
    EXPECT_EQ(permforge::key_name_problem("A;B"), "DOS names may not hold the character ;");
}

}  // namespace
