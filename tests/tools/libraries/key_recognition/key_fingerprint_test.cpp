#include "tools/libraries/key_recognition/key_fingerprint.h"

#include <gtest/gtest.h>

namespace {

using common::ShuffleKey;

// Keys simple enough to write down, and their codes from Python's hashlib
// over the bytes the format defines:
//   d = hashlib.sha256(bytes(flags) + b"".join(v.to_bytes(2, "little") for v in inverse))
//   "-".join(groups of 4 of d.hexdigest()[:16].upper())
TEST(KeyFingerprint, IsTheStartOfTheSha256OfTheFlagsAndTheInverseTable) {
    ShuffleKey identity;
    for (std::size_t line = 0; line < identity.destination.size(); ++line) {
        identity.destination[line] = static_cast<std::uint16_t>(line);
    }
    ShuffleKey first_mirrored = identity;
    first_mirrored.reversed[0] = true;
    // Line n goes to 767 - n: its own inverse, bytes 0xFF 0x02 first.
    ShuffleKey upside_down;
    for (std::size_t line = 0; line < upside_down.destination.size(); ++line) {
        upside_down.destination[line] = static_cast<std::uint16_t>(767 - line);
    }
    // Lines 0, 1, 2 go to 1, 2, 0: the inverse table is 2, 0, 1, 3, 4, ...,
    // not the permutation.
    ShuffleKey rotated = identity;
    rotated.destination[0] = 1;
    rotated.destination[1] = 2;
    rotated.destination[2] = 0;
    struct Case {
        std::string_view name;
        const ShuffleKey& key;
        std::string_view fingerprint;
    };
    const Case cases[] = {
        {"identity, no flag", identity, "57B4-EDF2-743B-E0A7"},
        {"identity, flag 0 set", first_mirrored, "64DE-F456-2941-8970"},
        {"upside down", upside_down, "0830-6D3F-C32E-0F9F"},
        {"first three lines rotated", rotated, "EE34-FD71-C46B-09BD"},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        EXPECT_EQ(tools::key_recognition::key_fingerprint(test.key), test.fingerprint);
    }
}

}  // namespace
