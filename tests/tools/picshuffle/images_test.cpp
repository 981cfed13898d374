// Pictures as images, as a user sends and receives them: photos of any size
// fitted, shuffled straight to PNG, received as PNG and restored by picmend
// through picconv, and TGA files from ImageMagick and PIL in both row orders.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>

#include "tests/support/picture_fixture.h"
#include "tests/support/external_images.h"
#include "tests/support/tools_fixtures.h"

namespace {

namespace fs = std::filesystem;
using test_support::read_file;
using test_support::write_file;

// A photo-like 800 x 600 image: smooth gradients under a texture of waves
// and fine noise, so no two lines of its fitted picture are alike.
std::string photo_png(std::uint32_t width = 800, std::uint32_t height = 600) {
    std::string rows;
    std::uint32_t noise = 4242;
    for (std::uint32_t y = 0; y < height; ++y) {
        for (std::uint32_t x = 0; x < width; ++x) {
            noise = noise * 1664525u + 1013904223u;
            const double wave = 30 * std::sin(x * 0.05) * std::cos(y * 0.07);
            const double grain = static_cast<double>(noise >> 28);
            const auto channel = [&](double base) {
                return static_cast<char>(static_cast<int>(std::clamp(base + wave + grain, 0.0, 255.0)));
            };
            rows += channel(40 + 180.0 * x / width);
            rows += channel(200 - 150.0 * y / height);
            rows += channel(90 + 60 * std::sin((x + y) * 0.01));
        }
    }
    return tools_fixtures::make_png({width, height, 8, 2, rows, ""});
}

class Images : public testing::Test {
protected:
    Images() {
        const auto key = tools_fixtures::random_key(77);
        write_file(path("K.KEY"), tools_fixtures::key_file_text(key.flags, key.permutation));
    }
    test_support::ProcessResult run(std::string_view program, std::vector<std::string> arguments) const {
        test_support::ProcessOptions options;
        options.arguments = std::move(arguments);
        options.working_directory = m_fixture.work();
        return test_support::run_process(test_support::program_path(program), options);
    }
    // Runs a tool that must succeed with nothing on standard error.
    void run_quietly(std::string_view program, std::vector<std::string> arguments) const {
        const auto result = run(program, std::move(arguments));
        ASSERT_EQ(result.exit_status, 0) << result.standard_error;
        EXPECT_EQ(result.standard_error, "");
    }
    // picmend restores IN with the key into OUT, as its run configuration says.
    void restore_with_picmend(std::string_view input, std::string_view output) {
        m_fixture.write_configuration(input, output, "K.KEY");
        const auto result = m_fixture.run_picmend();
        ASSERT_EQ(result.exit_status, 0) << result.standard_output << result.standard_error;
    }
    fs::path path(std::string_view name) const { return m_fixture.work() / std::string(name); }
    std::string file(std::string_view name) const { return read_file(path(name)); }
    std::string png_samples(std::string_view name) const { return tools_fixtures::inspect_png(file(name)).samples; }

    test_support::RestoreFixture m_fixture;
};

// The way from a photo to a restored picture: fitted and shuffled to PNG in
// one step, received as PNG, brought in with picconv and restored by picmend:
// the restored picture is the fitted photo's picture byte for byte, and so is
// what picshuffle --restore makes of the received PNG.
TEST_F(Images, AFittedPhotoTravelsAsPngAndPicmendRestoresIt) {
    write_file(path("photo.png"), photo_png());
    run_quietly("picconv", {"from-png", "--fit", "photo.png", "PLAIN.TGA"});
    run_quietly("picshuffle", {"--fit", "K.KEY", "photo.png", "sent.png"});
    EXPECT_EQ(tools_fixtures::inspect_png(file("sent.png")).width, 320u);
    // What the receiving SSTV program saves is the PNG as it was sent.
    fs::copy_file(path("sent.png"), path("rx0042.png"));
    run_quietly("picconv", {"from-png", "rx0042.png", "IN.TGA"});
    restore_with_picmend("IN.TGA", "OUT.TGA");
    EXPECT_TRUE(file("OUT.TGA") == file("PLAIN.TGA"));
    run_quietly("picconv", {"to-png", "PLAIN.TGA", "plain.png"});
    EXPECT_FALSE(png_samples("sent.png") == png_samples("plain.png"));
    // In one step, PNG to PNG: the restored image is the fitted photo.
    run_quietly("picshuffle", {"--restore", "K.KEY", "rx0042.png", "restored.png"});
    EXPECT_TRUE(file("restored.png") == file("plain.png"));
}

// Input by content, output by name: a PNG or JPEG input is the picture
// `picconv from-png` makes of it; a .png output is what `picconv to-png`
// makes of the shuffled picture.
TEST_F(Images, ReadsImagesByContentAndWritesPngByName) {
    write_file(path("photo.png"), photo_png(320, 256));
    tools_fixtures::run_pil(m_fixture.work(), "Image.open('photo.png').save('photo.jpg', quality=95, subsampling=0)\n");
    for (std::string_view image : {"photo.png", "photo.jpg"}) {
        SCOPED_TRACE(image);
        run_quietly("picconv", {"from-png", std::string(image), "PLAIN.TGA"});
        run_quietly("picshuffle", {"K.KEY", "PLAIN.TGA", "BY_PICTURE.TGA"});
        // The image named IMAGE.TGA: the content decides, not the name.
        fs::copy_file(path(image), path("IMAGE.TGA"), fs::copy_options::overwrite_existing);
        run_quietly("picshuffle", {"K.KEY", "IMAGE.TGA", "BY_IMAGE.TGA"});
        EXPECT_TRUE(file("BY_IMAGE.TGA") == file("BY_PICTURE.TGA"));

        run_quietly("picshuffle", {"K.KEY", std::string(image), "SHUFFLED.Png"});
        run_quietly("picconv", {"to-png", "BY_PICTURE.TGA", "by_picture.png"});
        EXPECT_TRUE(file("SHUFFLED.Png") == file("by_picture.png"));
    }
}

TEST_F(Images, RefusesAShuffledJpegOtherFormatsNamesAndAnImageOfAnotherSize) {
    write_file(path("photo.png"), photo_png());
    write_file(path("small.png"), photo_png(320, 256));
    // A TGA file of 640 x 512 pixels, all grey.
    write_file(path("big.tga"), std::string("\0\0\x02\0\0\0\0\0\0\0\0\0\x80\x02\0\x02\x18\0", 18) +
                                    std::string(640 * 512 * 3, '\x80'));
    // A sparse file, judged by its size before it is read.
    write_file(path("huge.tga"), "");
    fs::resize_file(path("huge.tga"), (std::uintmax_t{256} << 20) + 1);
    struct Case {
        std::string_view name;
        std::vector<std::string> arguments;
        std::string_view output;
        std::string_view message;
    };
    const Case cases[] = {
        {"a JPEG output", {"K.KEY", "small.png", "out.JPG"}, "out.JPG",
         "picshuffle: Lossy output refused (writing the output picture): out.JPG: JPEG compression would blur"},
        {"a GIF output", {"K.KEY", "small.png", "sh.gif"}, "sh.gif",
         "picshuffle: Unsupported output format (writing the output picture): sh.gif names a GIF image, which is "
         "not written; write a PNG image (.png) or a picture (.tga)\n"},
        {"a restored TIFF", {"--restore", "K.KEY", "small.png", "back.tif"}, "back.tif",
         "picshuffle: Unsupported output format (writing the restored picture): back.tif names a TIFF image, which "
         "is not written; write a PNG image (.png), a JPEG image (.jpg) or a picture (.tga)\n"},
        {"an input of more than 256 MiB", {"K.KEY", "huge.tga", "out.tga"}, "out.tga",
         "picshuffle: File too large (reading the input picture): huge.tga holds more than 256 MiB"},
        {"a photo without --fit", {"K.KEY", "photo.png", "out.png"}, "out.png",
         "picshuffle: Wrong picture size (reading the input picture): 800 x 600 pixels; a picture is 320 x 256 "
         "(--fit scales and crops an image to it)"},
        {"a TGA file of another size without --fit", {"K.KEY", "big.tga", "out.png"}, "out.png",
         "picshuffle: Wrong picture size (reading the input picture): 640 x 512 pixels; a picture is 320 x 256 "
         "(--fit scales and crops an image to it)"},
        // --fit does not go with --restore: a shuffled picture restores only at its size.
        {"a received image of another size", {"--restore", "K.KEY", "photo.png", "back.png"}, "back.png",
         "picshuffle: Wrong picture size (reading the input picture): 800 x 600 pixels; a shuffled picture is "
         "320 x 256 and restores only at that size (an SSTV mode of 320 x 256 pixels: Martin 1 or 2, Scottie 1 or 2)\n"},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        write_file(path(test.output), "old");
        const auto result = run("picshuffle", test.arguments);
        EXPECT_EQ(result.exit_status, 1);
        EXPECT_NE(result.standard_error.find(test.message), std::string::npos) << result.standard_error;
        EXPECT_EQ(file(test.output), "old");
    }
    const auto converted = run("picconv", {"from-png", "photo.png", "OUT.TGA"});
    EXPECT_EQ(converted.exit_status, 1);
    EXPECT_NE(converted.standard_error.find("(--fit scales and crops an image to it)"), std::string::npos)
        << converted.standard_error;
}

// TGA files as ImageMagick and PIL write them. Bottom row first (the
// descriptor both write unless told otherwise): shuffled, sent as PNG,
// brought in with from-png and restored, the picture comes back byte for
// byte. Top row first: picshuffle warns, and the way it names, shuffling the
// image instead, restores the image. (ImageMagick 6 stores the rows of its
// default TGA file top first under that bottom-first descriptor, so every
// other reader shows it upside down; the cipher, working on file order,
// restores it all the same.)
TEST_F(Images, TgaFilesFromImageMagickAndPilTakeTheirPaths) {
    write_file(path("photo.png"), photo_png(320, 256));
    tools_fixtures::run_imagemagick(m_fixture.work(), {"photo.png", "im_bottom.tga"});
    tools_fixtures::run_imagemagick(m_fixture.work(), {"photo.png", "-orient", "TopLeft", "im_top.tga"});
    tools_fixtures::run_pil(m_fixture.work(),
                            "image = Image.open('photo.png')\n"
                            "image.save('pil_bottom.tga')\n"
                            "image.save('pil_top.tga', orientation=1)\n");
    struct Case {
        std::string_view tga;
        char descriptor;
    };
    const Case cases[] = {{"im_bottom.tga", 0x00}, {"pil_bottom.tga", 0x00}, {"im_top.tga", 0x20}, {"pil_top.tga", 0x20}};
    for (const Case& test : cases) {
        SCOPED_TRACE(test.tga);
        const std::string tga = file(test.tga);
        ASSERT_GE(tga.size(), 245'778u);
        ASSERT_EQ(tga[17], test.descriptor);
        const std::string picture = tga.substr(0, 245'778);  // PIL adds a footer

        const auto shuffled = run("picshuffle", {"K.KEY", std::string(test.tga), "sent.png"});
        ASSERT_EQ(shuffled.exit_status, 0) << shuffled.standard_error;
        run_quietly("picconv", {"from-png", "sent.png", "IN.TGA"});
        restore_with_picmend("IN.TGA", "OUT.TGA");
        if (test.descriptor == 0x00) {
            EXPECT_EQ(shuffled.standard_error, "");
            EXPECT_TRUE(file("OUT.TGA") == picture);
            continue;
        }
        EXPECT_NE(shuffled.standard_error.find("picshuffle: warning: " + std::string(test.tga) +
                                               " stores its top row first (TGA descriptor 0x20). Sent as an "
                                               "image, the shuffled picture\ncomes back bottom row first and "
                                               "will not restore."),
                  std::string::npos)
            << shuffled.standard_error;
        run_quietly("picconv", {"to-png", "OUT.TGA", "restored.png"});
        EXPECT_FALSE(png_samples("restored.png") == png_samples("photo.png"));
        // The way round it: the image shuffled instead of the TGA file.
        run_quietly("picconv", {"to-png", std::string(test.tga), "image.png"});
        EXPECT_TRUE(png_samples("image.png") == png_samples("photo.png"));
        run_quietly("picshuffle", {"K.KEY", "image.png", "sent.png"});
        run_quietly("picconv", {"from-png", "sent.png", "IN.TGA"});
        restore_with_picmend("IN.TGA", "OUT.TGA");
        run_quietly("picconv", {"to-png", "OUT.TGA", "restored.png"});
        EXPECT_TRUE(png_samples("restored.png") == png_samples("photo.png"));
    }
}

// The peak signal-to-noise ratio of two images' samples, in dB.
double psnr(const std::string& samples, const std::string& reference) {
    EXPECT_EQ(samples.size(), reference.size());
    double squared_error = 0;
    for (std::size_t index = 0; index < std::min(samples.size(), reference.size()); ++index) {
        const double difference = static_cast<std::uint8_t>(samples[index]) - static_cast<std::uint8_t>(reference[index]);
        squared_error += difference * difference;
    }
    const double mean = squared_error / static_cast<double>(reference.size());
    return mean == 0 ? INFINITY : 10 * std::log10(255.0 * 255.0 / mean);
}

// picshuffle --restore straight from what an SSTV program saved: from a PNG
// the plain picture comes back exactly, from a JPEG only approximately. A
// JPEG at quality 95 without chroma subsampling (4:4:4) keeps 30 dB or more;
// the usual 4:2:0 mixes the colours of neighbouring rows, which hold
// unrelated lines of the shuffled picture, and falls far below.
TEST_F(Images, RestoresFromAPngExactlyAndFromAJpegApproximately) {
    write_file(path("photo.png"), photo_png(320, 256));
    run_quietly("picconv", {"from-png", "photo.png", "PLAIN.TGA"});
    run_quietly("picshuffle", {"K.KEY", "photo.png", "rx0042.png"});
    tools_fixtures::run_pil(m_fixture.work(), "shuffled = Image.open('rx0042.png')\n"
                                              "shuffled.save('rx444.jpg', quality=95, subsampling=0)\n"
                                              "shuffled.save('rx420.jpg', quality=95, subsampling=2)\n");

    run_quietly("picshuffle", {"--restore", "K.KEY", "rx0042.png", "RESTORED.TGA"});
    EXPECT_TRUE(file("RESTORED.TGA") == file("PLAIN.TGA"));
    run_quietly("picshuffle", {"--restore", "K.KEY", "rx0042.png", "restored.png"});
    EXPECT_TRUE(png_samples("restored.png") == png_samples("photo.png"));

    run_quietly("picshuffle", {"--restore", "K.KEY", "rx444.jpg", "restored444.png"});
    const double full_chroma = psnr(png_samples("restored444.png"), png_samples("photo.png"));
    EXPECT_GE(full_chroma, 30.0);
    run_quietly("picshuffle", {"--restore", "K.KEY", "rx420.jpg", "restored420.png"});
    const double subsampled = psnr(png_samples("restored420.png"), png_samples("photo.png"));
    EXPECT_LT(subsampled, 25.0);
    RecordProperty("psnr_444_db", std::to_string(full_chroma));
    RecordProperty("psnr_420_db", std::to_string(subsampled));
}

// libjpeg is loaded only for a JPEG image: without it a PNG still restores,
// and a JPEG input fails with the reason.
TEST_F(Images, WithoutLibjpegOnlyAJpegFails) {
    write_file(path("photo.png"), photo_png(320, 256));
    run_quietly("picshuffle", {"K.KEY", "photo.png", "rx0042.png"});
    tools_fixtures::run_pil(m_fixture.work(), "Image.open('rx0042.png').save('rx0042.jpg', quality=95)\n");
    // A library path whose libjpeg.so.62 is no library at all.
    fs::create_directory(path("no-jpeg"));
    write_file(path("no-jpeg") / "libjpeg.so.62", "");
    const auto without_jpeg = [this](std::vector<std::string> arguments) {
        test_support::ProcessOptions options;
        options.arguments = std::move(arguments);
        options.working_directory = m_fixture.work();
        options.environment["LD_LIBRARY_PATH"] = path("no-jpeg").string();
        return test_support::run_process(test_support::program_path("picshuffle"), options);
    };
    const auto png = without_jpeg({"--restore", "K.KEY", "rx0042.png", "restored.png"});
    EXPECT_EQ(png.exit_status, 0) << png.standard_error;
    EXPECT_TRUE(fs::exists(path("restored.png")));
    const auto jpeg = without_jpeg({"--restore", "K.KEY", "rx0042.jpg", "from_jpeg.png"});
    EXPECT_EQ(jpeg.exit_status, 1);
    EXPECT_THAT(jpeg.standard_error, testing::StartsWith("picshuffle: Device unavailable (reading the input picture): "
                                                         "it needs libjpeg (libjpeg.so.62)"));
    EXPECT_FALSE(fs::exists(path("from_jpeg.png")));
}

}  // namespace
