#include "tools/libraries/picture_io/image_limits.h"

#include <gtest/gtest.h>

namespace {

TEST(ImageLimits, AtMost16384PixelsASideAnd64MebipixelsInAll) {
    struct Case {
        std::size_t width, height;
        std::string_view refusal;  // empty: it fits
    };
    const Case cases[] = {
        {16384, 1, ""},
        {1, 16384, ""},
        {16384, 4096, ""},  // 67,108,864 pixels
        {16385, 100, "an image of 16385 x 100 pixels is too large (at most 16,384 pixels a side)"},
        {100, 16385, "an image of 100 x 16385 pixels is too large (at most 16,384 pixels a side)"},
        {16384, 4097, "an image of 16384 x 4097 pixels is too large (at most 67,108,864 pixels in all)"},
        {8193, 8192, "an image of 8193 x 8192 pixels is too large (at most 67,108,864 pixels in all)"},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(testing::Message() << test.width << " x " << test.height);
        const auto refusal = tools::image_too_large(test.width, test.height);
        EXPECT_EQ(refusal.value_or(""), test.refusal);
    }
}

}  // namespace
