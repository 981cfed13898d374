#include "tools/libraries/picture_io/image_fit.h"

#include <gtest/gtest.h>

namespace {

using tools::RgbImage;

RgbImage grey_image(std::size_t width, std::size_t height, const std::function<std::uint8_t(std::size_t, std::size_t)>& value) {
    RgbImage image(width, height);
    for (std::size_t y = 0; y < height; ++y) {
        for (std::size_t x = 0; x < width; ++x) {
            const std::uint8_t v = value(x, y);
            image.set(x, y, {v, v, v});
        }
    }
    return image;
}

// The mean of black and white in light is 0.5; as an sRGB value that is
// 1.055 * 0.5^(1 / 2.4) - 0.055 = 0.7354, byte 187.5 rounded to 188. An
// average of the stored values would give 128.
constexpr std::uint8_t k_half_light = 188;

TEST(FitImage, AveragesInLinearLight) {
    struct Case {
        std::string_view name;
        RgbImage source;
        std::size_t width, height;
        std::vector<std::uint8_t> grey;  // expected, row by row
    };
    const Case cases[] = {
        // Every target pixel covers 2 x 2 pixels: two black, two white.
        {"a 640 x 512 checkerboard to 320 x 256", grey_image(640, 512, [](std::size_t x, std::size_t y) {
             return static_cast<std::uint8_t>((x + y) % 2 == 0 ? 0 : 255);
         }), 320, 256, std::vector<std::uint8_t>(320 * 256, k_half_light)},
        // 3:1 to 2:1: the crop is [0.5, 2.5); each target pixel is half of
        // the white middle pixel and half of a black one.
        {"a fractional crop of black, white, black", grey_image(3, 1, [](std::size_t x, std::size_t) {
             return static_cast<std::uint8_t>(x == 1 ? 255 : 0);
         }), 2, 1, {k_half_light, k_half_light}},
        // 1:3 to 1:1: the middle pixel alone, the top and bottom cut away.
        {"a tall image loses its top and bottom", grey_image(1, 3, [](std::size_t, std::size_t y) {
             return static_cast<std::uint8_t>(y == 1 ? 77 : 255);
         }), 1, 1, {77}},
        // Twice as large: every source pixel becomes 2 x 2 target pixels.
        {"scaled up by two", grey_image(2, 2, [](std::size_t x, std::size_t y) {
             return static_cast<std::uint8_t>(10 + 100 * x + 50 * y);
         }), 4, 4, {10, 10, 110, 110, 10, 10, 110, 110, 60, 60, 160, 160, 60, 60, 160, 160}},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        const RgbImage fitted = tools::fit_image(test.source, test.width, test.height);
        ASSERT_EQ(fitted.width, test.width);
        ASSERT_EQ(fitted.height, test.height);
        for (std::size_t index = 0; index < test.grey.size(); ++index) {
            const std::uint8_t* pixel = &fitted.rgb[index * 3];
            ASSERT_EQ(pixel[0], test.grey[index]) << "pixel " << index;
            ASSERT_EQ(pixel[1], test.grey[index]) << "pixel " << index;
            ASSERT_EQ(pixel[2], test.grey[index]) << "pixel " << index;
        }
    }
}

// 800 x 600 is 4:3: the 5:4 crop is 750 x 600 from column 25, so red strips
// of 25 columns at both sides vanish and no red bleeds in.
TEST(FitImage, CropsA43PictureToTheCentre) {
    RgbImage photo(800, 600);
    for (std::size_t y = 0; y < 600; ++y) {
        for (std::size_t x = 0; x < 800; ++x) {
            photo.set(x, y, x < 25 || x >= 775 ? tools::Rgb{255, 0, 0} : tools::Rgb{0, 200, 40});
        }
    }
    const RgbImage fitted = tools::fit_image(photo, 320, 256);
    for (std::size_t y = 0; y < 256; ++y) {
        for (std::size_t x = 0; x < 320; ++x) {
            const std::uint8_t* pixel = fitted.pixel(x, y);
            ASSERT_EQ(pixel[0], 0) << x << ", " << y;
            ASSERT_EQ(pixel[1], 200) << x << ", " << y;
            ASSERT_EQ(pixel[2], 40) << x << ", " << y;
        }
    }
}

// Every byte value goes through light and back unchanged.
TEST(FitImage, LeavesAnImageOfTheTargetSizeAsItIs) {
    RgbImage image(320, 256);
    for (std::size_t index = 0; index < image.rgb.size(); ++index) {
        image.rgb[index] = static_cast<std::uint8_t>(index * 7 % 256);
    }
    EXPECT_EQ(tools::fit_image(image, 320, 256).rgb, image.rgb);
    // A 5:4 image twice the size of a uniform one stays uniform, every value.
    for (int value = 0; value < 256; ++value) {
        const auto uniform = grey_image(4, 2, [value](std::size_t, std::size_t) { return static_cast<std::uint8_t>(value); });
        ASSERT_EQ(tools::fit_image(uniform, 2, 1).rgb, std::vector<std::uint8_t>(6, static_cast<std::uint8_t>(value)))
            << value;
    }
}

// Each pixel of the half-size image is the mean of its 2 x 2 block, rounded
// to the nearest value, a half up: (1 + 2 + 3 + 4 + 2) / 4 = 3, (0 + 0 + 1 +
// 1 + 2) / 4 = 1 (the mean 0.5), (0 + 0 + 0 + 1 + 2) / 4 = 0, (255 * 4 + 2)
// / 4 = 255. A fifth column and a third row have no partner and are dropped.
TEST(HalfSize, AveragesEachBlockOfTwoByTwo) {
    const std::vector<std::uint8_t> grey = {
        1, 2, 0, 0, 9,  //
        3, 4, 1, 1, 9,  //
        0, 0, 255, 255, 9,  //
        0, 1, 255, 255, 9,  //
        7, 7, 7, 7, 7,
    };
    const RgbImage image = grey_image(5, 5, [&](std::size_t x, std::size_t y) { return grey[y * 5 + x]; });
    const RgbImage half = tools::half_size(image);
    ASSERT_EQ(half.width, 2u);
    ASSERT_EQ(half.height, 2u);
    const std::vector<std::uint8_t> expected = {3, 1, 0, 255};
    for (std::size_t index = 0; index < 4; ++index) {
        SCOPED_TRACE(index);
        for (std::size_t channel = 0; channel < 3; ++channel) {
            EXPECT_EQ(half.pixel(index % 2, index / 2)[channel], expected[index]);
        }
    }
    // The channels are averaged each on its own.
    RgbImage colours(2, 2);
    colours.set(0, 0, {10, 0, 200});
    colours.set(1, 0, {20, 0, 200});
    colours.set(0, 1, {30, 255, 100});
    colours.set(1, 1, {40, 255, 100});
    const RgbImage one = tools::half_size(colours);
    EXPECT_EQ(std::vector<std::uint8_t>(one.rgb.begin(), one.rgb.end()), (std::vector<std::uint8_t>{25, 128, 150}));
}

}  // namespace
