// A complete restore shown in a real window on a virtual X server: the
// picture taken from the X server itself holds the splash with the three
// frames and full bars, pixel for pixel as the screen model has them.
#include <atomic>
#include <chrono>
#include <filesystem>
#include <stdexcept>
#include <thread>

#include <gtest/gtest.h>

#include "tests/support/palette_png.h"
#include "tests/support/picture_fixture.h"
#include "tests/support/virtual_x_server.h"
#include "tests/support/x_picture.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// How many of the 320 x 200 screen pixels, each sampled at the centre of
// the window area that shows it, differ from the screen model.
int differences(const test_support::Desktop& desktop, const test_support::Box& window,
                const test_support::IndexedImage& screen) {
    int wrong = 0;
    for (int y = 0; y < 200; ++y) {
        for (int x = 0; x < 320; ++x) {
            int shown_x = window.left + (x * window.width + window.width / 2) / 320;
            int shown_y = window.top + (y * window.height + window.height / 2) / 200;
            const auto& entry = screen.palette[screen.indices[y * 320 + x]];
            test_support::Rgb expected{entry[0], entry[1], entry[2]};
            wrong += !(desktop.at(shown_x, shown_y) == expected);
        }
    }
    return wrong;
}

TEST(PicmendWindow, TheXServerShowsTheSplashWithTheFinishedBars) {
    test_support::VirtualXServer server;
    test_support::RestoreFixture fixture;
    test_support::write_file(fixture.work() / "IN.TGA", test_support::distinct_picture());
    test_support::write_file(fixture.work() / "K.KEY", test_support::KeyFixture::identity().file_text());
    fixture.write_configuration("IN.TGA", "OUT.TGA", "K.KEY");
    fs::path screenshot = fixture.root() / "screen.png";
    test_support::ProcessOptions options;
    options.environment = {{"DOS_DRIVE_C", fixture.drive_c().string()},
                           {"PICMEND_VIDEO", "window"},
                           {"PICMEND_HOLD", "3"},
                           {"PICMEND_SCREENSHOT", screenshot.string()},
                           {"DISPLAY", server.name()}};
    options.working_directory = fixture.work();

    // The final screen stays shown for the hold time: take pictures of the
    // desktop meanwhile, and compare them with the screen once the run ends.
    std::vector<test_support::Desktop> pictures;
    std::thread watcher;
    test_support::ProcessResult result;
    {
        std::atomic<bool> running{true};
        watcher = std::thread([&] {
            while (running) {
                // A picture taken while the window opens or closes can fail
                // (the window goes between xwd's listing and its reading):
                // such a picture shows nothing to compare, so it is skipped.
                try {
                    pictures.push_back(test_support::take_picture(server));
                } catch (const std::runtime_error&) {
                }
                std::this_thread::sleep_for(200ms);
            }
        });
        result = test_support::run_process(test_support::program_path("picmend"), options);
        running = false;
        watcher.join();
    }
    ASSERT_EQ(result.exit_status, 0) << result.standard_output << result.standard_error;
    test_support::IndexedImage screen = test_support::read_indexed_png(screenshot);

    int best = 320 * 200;
    for (const auto& picture : pictures) {
        if (auto window = test_support::shown_area(picture)) {
            best = std::min(best, differences(picture, *window, screen));
        }
    }
    EXPECT_EQ(best, 0) << "no picture of the " << pictures.size() << " taken showed the final screen";
}

}  // namespace
