#include "tools/libraries/receiver_timing/receiver_timing.h"

#include <gtest/gtest.h>

namespace tools::receiver_timing {
namespace {

TEST(ReceiverTiming, SaysWhatWasUndoneInOneLine) {
    struct Case {
        ReceiverTiming timing;
        const char* text;
    };
    const Case cases[] = {
        {{}, ""},
        {{.phase_px = 2}, "aligned: 2.0 px late"},
        {{.phase_px = -1.24}, "aligned: 1.2 px early"},
        {{.slant_px = -0.5}, "aligned: slant -0.5 px"},
        {{.phase_px = 2, .slant_px = 3.5, .scan_offset_px = {0, 1, 2}},
         "aligned: 2.0 px late, slant +3.5 px, scans 0/+1/+2 px"},
        {{.scan_offset_px = {0, -0.5, 0}}, "aligned: scans 0/-0.5/0 px"},
        // Less than a twentieth of a pixel shows as nothing.
        {{.phase_px = 0.04}, ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(describe(c.timing), c.text) << c.text;
    }
}

TEST(ReceiverTiming, TellsEachLineItsErrorBySentRowAndScan) {
    const ReceiverTiming timing{.phase_px = 1, .slant_px = 5.1, .scan_offset_px = {0, 0.25, -2}};
    // The last row stored is the first one sent; green is the first scan,
    // blue the second, red the third.
    EXPECT_DOUBLE_EQ(timing.error_px(3 * 255 + 1), 1);
    EXPECT_DOUBLE_EQ(timing.error_px(3 * 255 + 0), 1.25);
    EXPECT_DOUBLE_EQ(timing.error_px(3 * 0 + 2), 1 + 5.1 - 2);
    // Stored row 204 is sent line 51, a fifth of the way down.
    EXPECT_DOUBLE_EQ(timing.error_px(3 * 204 + 1), 1 + 5.1 / 5);
}

}  // namespace
}  // namespace tools::receiver_timing
