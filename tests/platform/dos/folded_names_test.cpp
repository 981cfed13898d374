// The entries of a directory by their DOS upper case: every entry found by
// its folded name and exact spelling, entries folding alike kept in the
// order added, removals and growth losing nothing.
#include "platform/dos/folded_names.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

using platform::DirectoryEntry;
using platform::FoldedNames;

std::vector<std::string> names_folding_to(const FoldedNames& names, std::string_view folded) {
    std::vector<std::string> found;
    names.visit_folding_to(folded, [&](const DirectoryEntry& entry) {
        found.push_back(entry.name);
        return true;
    });
    return found;
}

TEST(FoldedNames, EntriesFoldingAlikeAreFoundInTheOrderAdded) {
    FoldedNames names;
    names.add("LIGNE1.IMG", {"ligne1.img", false});
    names.add("LIGNE1.IMG", {"LIGNE1.IMG", false});
    names.add("TMP", {"Tmp", true});
    names.add("LIGNE1.IMG", {"Ligne1.Img", false});
    EXPECT_EQ(names_folding_to(names, "LIGNE1.IMG"),
              (std::vector<std::string>{"ligne1.img", "LIGNE1.IMG", "Ligne1.Img"}));
    EXPECT_EQ(names_folding_to(names, "TMP"), (std::vector<std::string>{"Tmp"}));
    EXPECT_TRUE(names_folding_to(names, "LIGNE2.IMG").empty());
    ASSERT_NE(names.find("TMP", "Tmp"), nullptr);
    EXPECT_TRUE(names.find("TMP", "Tmp")->is_directory);
    EXPECT_EQ(names.find("TMP", "TMP"), nullptr) << "the exact spelling only";
    EXPECT_EQ(names.size(), 4u);
}

TEST(FoldedNames, ARemovalTakesTheOneSpellingAndKeepsTheRest) {
    FoldedNames names;
    names.add("A.IMG", {"a.img", false});
    names.add("A.IMG", {"A.IMG", false});
    names.add("A.IMG", {"A.img", false});
    EXPECT_TRUE(names.remove("A.IMG", "A.IMG"));
    EXPECT_FALSE(names.remove("A.IMG", "A.IMG")) << "gone already";
    EXPECT_FALSE(names.remove("B.IMG", "a.img")) << "another folded name";
    EXPECT_EQ(names_folding_to(names, "A.IMG"), (std::vector<std::string>{"a.img", "A.img"}));
    names.add("A.IMG", {"A.IMG", false});
    EXPECT_EQ(names_folding_to(names, "A.IMG"), (std::vector<std::string>{"a.img", "A.img", "A.IMG"}));
    EXPECT_EQ(names.size(), 3u);
}

TEST(FoldedNames, ARemovalByTheExactNameDropsThatSpellingAlone) {
    FoldedNames names;
    names.add("A.IMG", {"a.img", false});
    names.add("A.IMG", {"A.IMG", false});
    names.add("B.IMG", {"B.IMG", false});
    EXPECT_TRUE(names.remove_named(FoldedNames::hash_of_name("a.img"), "a.img"));
    EXPECT_FALSE(names.remove_named(FoldedNames::hash_of_name("a.img"), "a.img")) << "gone already";
    EXPECT_EQ(names_folding_to(names, "A.IMG"), (std::vector<std::string>{"A.IMG"}));
    EXPECT_EQ(names.size(), 2u);
    // The number it freed is taken again by a new entry, which has only its own name.
    names.add("C.IMG", {"C.IMG", true});
    EXPECT_EQ(names_folding_to(names, "C.IMG"), (std::vector<std::string>{"C.IMG"}));
    EXPECT_TRUE(names.find("C.IMG", "C.IMG")->is_directory);
    EXPECT_EQ(names.size(), 3u);
}

TEST(FoldedNames, AnEntryFoundIsRenamedOrRemovedByItselfAlone) {
    FoldedNames names;
    names.add("A.IMG", {"a.img", false});
    names.add("A.IMG", {"A.IMG", false});
    const std::uint64_t a_hash = FoldedNames::hash_of_name("a.img");
    names.rename_entry(*names.find("A.IMG", "A.IMG"), a_hash, FoldedNames::hash_of_name("B.IMG"), "B.IMG");
    EXPECT_EQ(names_folding_to(names, "A.IMG"), (std::vector<std::string>{"a.img"}));
    EXPECT_EQ(names_folding_to(names, "B.IMG"), (std::vector<std::string>{"B.IMG"}));
    names.remove_entry(*names.find("A.IMG", "a.img"), a_hash);
    EXPECT_TRUE(names_folding_to(names, "A.IMG").empty());
    EXPECT_EQ(names.size(), 1u);
    // An entry of another table is none of this one's: nothing changes.
    const DirectoryEntry elsewhere{"B.IMG", false};
    names.remove_entry(elsewhere, FoldedNames::hash_of_name("B.IMG"));
    names.rename_entry(elsewhere, FoldedNames::hash_of_name("B.IMG"), a_hash, "A.IMG");
    EXPECT_EQ(names_folding_to(names, "B.IMG"), (std::vector<std::string>{"B.IMG"}));
    EXPECT_TRUE(names_folding_to(names, "A.IMG").empty());
}

TEST(FoldedNames, RemovalsAtTheEndAndInTheMiddleOfARunKeepTheOrderOfWhatIsAdded) {
    // Four spellings of one name lie in one run of places; the last one
    // removed frees its place, the first one leaves a gap that a probe
    // passes over.
    FoldedNames names;
    for (const char* name : {"a.img", "A.img", "a.IMG", "A.IMG"}) {
        names.add("A.IMG", {name, false});
    }
    EXPECT_TRUE(names.remove("A.IMG", "A.IMG"));
    EXPECT_TRUE(names.remove("A.IMG", "a.img"));
    EXPECT_EQ(names_folding_to(names, "A.IMG"), (std::vector<std::string>{"A.img", "a.IMG"}));
    names.add("A.IMG", {"a.Img", false});
    names.add("A.IMG", {"A.iMG", false});
    EXPECT_EQ(names_folding_to(names, "A.IMG"), (std::vector<std::string>{"A.img", "a.IMG", "a.Img", "A.iMG"}));
    EXPECT_EQ(names.take("A.IMG", "a.IMG")->name, "a.IMG");
    EXPECT_FALSE(names.take("A.IMG", "a.IMG").has_value()) << "taken already";
    EXPECT_FALSE(names.add_unless_held("A.IMG", {"A.img", false})) << "held already";
    EXPECT_TRUE(names.add_unless_held("A.IMG", {"a.IMG", false}));
    EXPECT_EQ(names_folding_to(names, "A.IMG"), (std::vector<std::string>{"A.img", "a.Img", "A.iMG", "a.IMG"}));
    EXPECT_EQ(names.size(), 4u);
}

TEST(FoldedNames, ANameInAnyCaseFindsWhatFoldsLikeIt) {
    FoldedNames names;
    names.add("KIGNE5.IMG", {"kigne5.img", false});
    names.add("KIGNE5.IMG", {"KIGNE5.IMG", false});
    names.add("KIGNE6.IMG", {"KIGNE6.IMG", false});
    std::vector<std::string> found;
    names.visit_folding_like("Kigne5.Img", [&](const DirectoryEntry& entry) {
        found.push_back(entry.name);
        return true;
    });
    EXPECT_EQ(found, (std::vector<std::string>{"kigne5.img", "KIGNE5.IMG"}));
    bool any = false;
    names.visit_folding_like("KIGNE7.IMG", [&](const DirectoryEntry&) { return !(any = true); });
    EXPECT_FALSE(any);
    // By the exact name alone: the spelling counts, the case of nothing else.
    EXPECT_FALSE(names.take("Kigne5.Img").has_value());
    EXPECT_EQ(names.take("kigne5.img")->name, "kigne5.img");
    EXPECT_TRUE(names.add_unless_held({"Kigne5.Img", false}));
    EXPECT_FALSE(names.add_unless_held({"KIGNE5.IMG", false}));
    EXPECT_EQ(names_folding_to(names, "KIGNE5.IMG"), (std::vector<std::string>{"KIGNE5.IMG", "Kigne5.Img"}));
}

// As the restorer's work directory goes: 768 line files written, each
// renamed twice, then deleted, many times the table's first size.
TEST(FoldedNames, GrowthAndChurnLoseNoEntry) {
    FoldedNames names;
    for (int line = 0; line < 768; ++line) {
        names.add("LIGNE" + std::to_string(line) + ".IMG", {"LIGNE" + std::to_string(line) + ".IMG", false});
    }
    for (int round = 0; round < 3; ++round) {
        for (int line = 0; line < 768; ++line) {
            const std::string from = (round % 2 == 0 ? "LIGNE" : "KIGNE") + std::to_string(line) + ".IMG";
            const std::string to = (round % 2 == 0 ? "KIGNE" : "LIGNE") + std::to_string(767 - line) + ".IMG";
            ASSERT_TRUE(names.remove(from, from)) << from;
            names.add(to, {to, false});
        }
    }
    EXPECT_EQ(names.size(), 768u);
    std::vector<std::string> all;
    names.visit_all([&](const DirectoryEntry& entry) { all.push_back(entry.name); });
    std::sort(all.begin(), all.end());
    std::vector<std::string> expected;
    for (int line = 0; line < 768; ++line) {
        expected.push_back("KIGNE" + std::to_string(line) + ".IMG");
    }
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(all, expected);
    for (const std::string& name : expected) {
        EXPECT_NE(names.find(name, name), nullptr) << name;
    }
    names.clear();
    EXPECT_EQ(names.size(), 0u);
    EXPECT_EQ(names.find("KIGNE0.IMG", "KIGNE0.IMG"), nullptr);
}

// One probe finds the exact spelling wherever it lies among those folding
// alike, else the first of them and whether there is another.
TEST(FoldedNames, ALookUpFindsTheExactSpellingElseTheFirstFoldingAlike) {
    FoldedNames names;
    names.add("LIGNE1.IMG", {"ligne1.img", false});
    names.add("LIGNE1.IMG", {"Ligne1.img", false});
    names.add("LIGNE1.IMG", {"LIGNE1.IMG", false});
    names.add("LIGNE2.IMG", {"ligne2.img", false});
    struct Case {
        std::string_view name;
        std::string_view exact;        // empty: none
        std::string_view first_alike;  // empty: none
        bool several_alike;
    };
    constexpr Case k_cases[] = {
        {"LIGNE1.IMG", "LIGNE1.IMG", "", false},  // added last, after two folding alike
        {"Ligne1.img", "Ligne1.img", "", false},
        {"LIGNE1.img", "", "ligne1.img", true},
        {"LIGNE2.IMG", "", "ligne2.img", false},
        {"LIGNE3.IMG", "", "", false},
    };
    for (const Case& c : k_cases) {
        SCOPED_TRACE(std::string(c.name));
        const std::string folded = platform::dos_upper(c.name);
        const FoldedNames::NameLookup found = names.look_up(FoldedNames::hash_of_name(c.name), folded, c.name);
        EXPECT_EQ(found.exact && found.entry != nullptr ? found.entry->name : "", c.exact);
        EXPECT_EQ(!found.exact && found.entry != nullptr ? found.entry->name : "", c.first_alike);
        EXPECT_EQ(found.several_alike, c.several_alike);
    }
    EXPECT_EQ(FoldedNames().look_up(FoldedNames::hash_of_name("A"), "A", "A").entry, nullptr) << "an empty table";
}

TEST(FoldedNames, AnAddUnlessHeldOfANameHeldChangesNothing) {
    FoldedNames names;
    EXPECT_TRUE(names.add_unless_held(FoldedNames::hash_of_name("Ligne1.img"), {"Ligne1.img", false}));
    EXPECT_FALSE(names.add_unless_held(FoldedNames::hash_of_name("Ligne1.img"), {"Ligne1.img", true}));
    EXPECT_TRUE(names.add_unless_held(FoldedNames::hash_of_name("LIGNE1.IMG"), {"LIGNE1.IMG", false}));
    EXPECT_EQ(names.size(), 2u);
    EXPECT_EQ(names_folding_to(names, "LIGNE1.IMG"), (std::vector<std::string>{"Ligne1.img", "LIGNE1.IMG"}));
    ASSERT_NE(names.find("LIGNE1.IMG", "Ligne1.img"), nullptr);
    EXPECT_FALSE(names.find("LIGNE1.IMG", "Ligne1.img")->is_directory) << "the first entry stays as it was";
}

// Room made before the names come, or after some, loses nothing and keeps
// the order of the spellings of one name; growing past it still works.
TEST(FoldedNames, RoomMadeAheadKeepsEveryEntryAndTheOrderOfSpellings) {
    FoldedNames names;
    names.add("LIGNE0.IMG", {"ligne0.img", false});
    names.add("LIGNE0.IMG", {"LIGNE0.IMG", false});
    names.reserve(names.size() + 768);
    names.reserve(10);  // less room than there is: nothing changes
    for (int line = 1; line < 1000; ++line) {
        const std::string name = "LIGNE" + std::to_string(line) + ".IMG";
        ASSERT_TRUE(names.add_unless_held(FoldedNames::hash_of_name(name), {name, false}));
    }
    EXPECT_EQ(names.size(), 1001u);
    EXPECT_EQ(names_folding_to(names, "LIGNE0.IMG"), (std::vector<std::string>{"ligne0.img", "LIGNE0.IMG"}));
    for (int line = 1; line < 1000; ++line) {
        const std::string name = "LIGNE" + std::to_string(line) + ".IMG";
        EXPECT_NE(names.find(name, name), nullptr) << name;
    }
}

// A rename moves the entry to its new name, a directory staying one; an
// entry of that very name in the way stays as it is and the old entry goes;
// an old name that is not there leaves a new file entry.
TEST(FoldedNames, ARenameMovesTheEntryToItsNewName) {
    struct Case {
        const char* old_name;
        const char* new_name;
        std::vector<std::string> sub;  // what folds to "SUB" afterwards
        std::vector<std::string> new_folded;  // what folds to the new name's upper case afterwards
        bool new_is_directory;
    };
    const Case cases[] = {
        {"Sub", "Dir", {}, {"Dir"}, true},
        {"Sub", "keep.img", {}, {"keep.img"}, false},  // in the way: the entry of that very name stays
        {"Sub", "Keep.img", {}, {"keep.img", "Keep.img"}, true},  // another spelling is no entry in the way
        {"None", "New.img", {"Sub"}, {"New.img"}, false},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(std::string(test.old_name) + " to " + test.new_name);
        FoldedNames names;
        names.add("SUB", {"Sub", true});
        names.add("KEEP.IMG", {"keep.img", false});
        for (int line = 0; line < 200; ++line) {  // enough to have the table grow on the way
            names.add("LIGNE" + std::to_string(line) + ".IMG", {"LIGNE" + std::to_string(line) + ".IMG", false});
        }
        const std::string new_folded = platform::dos_upper(test.new_name);
        names.rename(FoldedNames::hash_of_name(test.old_name), test.old_name, FoldedNames::hash_of_name(test.new_name),
                     test.new_name);
        EXPECT_EQ(names_folding_to(names, "SUB"), test.sub);
        EXPECT_EQ(names_folding_to(names, new_folded), test.new_folded);
        const DirectoryEntry* renamed = names.find(new_folded, test.new_folded.back());
        ASSERT_NE(renamed, nullptr);
        EXPECT_EQ(renamed->is_directory, test.new_is_directory);
        EXPECT_NE(names.find("LIGNE150.IMG", "LIGNE150.IMG"), nullptr);
    }
}

// Renames through a table full of removed places, as the renaming of the
// line files makes it, lose no entry, and a new spelling of a name comes
// after those folding to it already, wherever the removed places lie.
TEST(FoldedNames, RenamesThroughChurnKeepEveryEntryAndTheOrderOfSpellings) {
    FoldedNames names;
    const auto rename = [&](const std::string& from, const std::string& to) {
        names.rename(FoldedNames::hash_of_name(from), from, FoldedNames::hash_of_name(to), to);
    };
    for (int line = 0; line < 768; ++line) {
        const std::string name = "LIGNE" + std::to_string(line) + ".IMG";
        names.add(name, {name, false});
    }
    names.add("X.IMG", {"x.img", false});
    for (int line = 0; line < 768; ++line) {
        rename("LIGNE" + std::to_string(line) + ".IMG", "KIGNE" + std::to_string((line * 5 + 3) % 768) + ".IMG");
    }
    rename("KIGNE3.IMG", "X.img");
    EXPECT_EQ(names_folding_to(names, "X.IMG"), (std::vector<std::string>{"x.img", "X.img"}));
    rename("KIGNE8.IMG", "x.img");  // that very name is in the way: the entry renamed goes
    EXPECT_EQ(names_folding_to(names, "X.IMG"), (std::vector<std::string>{"x.img", "X.img"}));
    ASSERT_TRUE(names.remove("X.IMG", "x.img"));
    rename("KIGNE13.IMG", "x.IMG");
    EXPECT_EQ(names_folding_to(names, "X.IMG"), (std::vector<std::string>{"X.img", "x.IMG"}));
    for (int line = 0; line < 768; ++line) {
        if (line != 3 && line != 8 && line != 13) {  // renamed away above
            rename("KIGNE" + std::to_string(line) + ".IMG", "LIGNE" + std::to_string(line) + ".IMG");
        }
    }
    EXPECT_EQ(names.size(), 768u - 3u + 2u);  // X.img and x.IMG
    for (int line = 0; line < 768; ++line) {
        const std::string name = "LIGNE" + std::to_string(line) + ".IMG";
        EXPECT_EQ(names.find(name, name) != nullptr, line != 3 && line != 8 && line != 13) << name;
    }
}

// Every name in the order a visit of the whole table gives them, which is
// the order of the places they are filed in.
std::vector<std::string> names_in_place_order(const FoldedNames& names) {
    std::vector<std::string> all;
    names.visit_all([&](const DirectoryEntry& entry) { all.push_back(entry.name); });
    return all;
}

// A rename in two steps around the host's rename leaves the table exactly as
// rename_entry() does, every entry in the same place (so any listing comes
// out in the same order) and the spellings of a name in their order, through
// a table full of removed places; a cancelled one leaves it as it was.
TEST(FoldedNames, ARenameInTwoStepsFilesTheEntryWhereRenameEntryDoes) {
    FoldedNames by_entry;
    FoldedNames in_two_steps;
    for (FoldedNames* names : {&by_entry, &in_two_steps}) {
        names->reserve(800);
        for (int line = 0; line < 768; ++line) {
            const std::string name = "KIGNE" + std::to_string(line) + ".IMG";
            names->add(name, {name, false});
        }
        names->add("X.IMG", {"x.img", false});
    }
    int begun = 0;
    const auto rename = [&](const std::string& from, const std::string& to) {
        const std::uint64_t hash = FoldedNames::hash_of_name(from);
        const std::uint64_t new_hash = FoldedNames::hash_of_name(to);
        const std::string folded = platform::dos_upper(from);
        const DirectoryEntry* entry = in_two_steps.find(folded, from);
        ASSERT_NE(entry, nullptr) << from;
        const std::vector<std::string> before = names_in_place_order(in_two_steps);
        // Cancelled first: nothing changes.
        const FoldedNames::EntryRename cancelled = in_two_steps.begin_rename_entry(*entry, hash, new_hash, to);
        if (cancelled.kind == FoldedNames::EntryRename::Kind::begun) {
            in_two_steps.cancel_rename_entry(cancelled);
        }
        ASSERT_EQ(names_in_place_order(in_two_steps), before) << from << " to " << to;
        const FoldedNames::EntryRename pending = in_two_steps.begin_rename_entry(*entry, hash, new_hash, to);
        ASSERT_NE(pending.kind, FoldedNames::EntryRename::Kind::in_the_way) << from << " to " << to;
        if (pending.kind == FoldedNames::EntryRename::Kind::begun) {
            ++begun;
            in_two_steps.finish_rename_entry(pending, to);
        } else {
            in_two_steps.rename_entry(*entry, hash, new_hash, to);
        }
        by_entry.rename_entry(*by_entry.find(folded, from), hash, new_hash, to);
        ASSERT_EQ(names_in_place_order(in_two_steps), names_in_place_order(by_entry)) << from << " to " << to;
    };
    // Each line file to another number, a spelling of X.IMG among them,
    // then back, as the renaming of the line files goes.
    for (int line = 0; line < 768; ++line) {
        rename("KIGNE" + std::to_string(line) + ".IMG",
               line == 100 ? "Y.img" : "LIGNE" + std::to_string((line * 5 + 3) % 768) + ".IMG");
    }
    // A second spelling of X.IMG, filed after the first among the removed places.
    by_entry.add("X.IMG", {"X.Img", false});
    in_two_steps.add("X.IMG", {"X.Img", false});
    rename("Y.img", "y.IMG");  // its own name in another case is no name in the way
    for (int line = 0; line < 768; ++line) {
        if (line != (100 * 5 + 3) % 768) {
            rename("LIGNE" + std::to_string(line) + ".IMG", "ligne" + std::to_string(line) + ".img");
        }
    }
    EXPECT_EQ(names_folding_to(in_two_steps, "X.IMG"), (std::vector<std::string>{"x.img", "X.Img"}));
    EXPECT_EQ(names_folding_to(in_two_steps, "Y.IMG"), (std::vector<std::string>{"y.IMG"}));
    EXPECT_EQ(in_two_steps.size(), by_entry.size());
    EXPECT_GT(begun, 1000);  // the two steps served nearly every rename
}

// A name that another entry folds like is in the way, whatever its case,
// and the table stays as it was.
TEST(FoldedNames, ARenameInTwoStepsFindsANameInTheWayInAnyCase) {
    struct Case {
        const char* new_name;
        bool in_the_way;
    };
    const Case cases[] = {
        {"Keep.img", true},   // another spelling of an entry's name
        {"keep.img", true},   // that very name
        {"sub", false},       // the entry's own name in another case
        {"Other.img", false},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.new_name);
        FoldedNames names;
        names.add("SUB", {"Sub", true});
        names.add("KEEP.IMG", {"keep.img", false});
        const std::vector<std::string> before = names_in_place_order(names);
        const FoldedNames::EntryRename rename =
            names.begin_rename_entry(*names.find("SUB", "Sub"), FoldedNames::hash_of_name("Sub"),
                                     FoldedNames::hash_of_name(test.new_name), test.new_name);
        if (test.in_the_way) {
            EXPECT_EQ(rename.kind, FoldedNames::EntryRename::Kind::in_the_way);
            EXPECT_EQ(names_in_place_order(names), before);
            continue;
        }
        ASSERT_EQ(rename.kind, FoldedNames::EntryRename::Kind::begun);
        names.finish_rename_entry(rename, test.new_name);
        const DirectoryEntry* renamed = names.find(platform::dos_upper(test.new_name), test.new_name);
        ASSERT_NE(renamed, nullptr);
        EXPECT_TRUE(renamed->is_directory);
        EXPECT_EQ(names.find("SUB", "Sub"), nullptr);
        EXPECT_EQ(names.size(), 2u);
    }
}

}  // namespace
