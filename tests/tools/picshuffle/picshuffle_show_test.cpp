// picshuffle --show as a station runs it: a watch on a virtual X server,
// pictures moved into the receive folder, the window read back from the X
// server itself and keys pressed through it; the same on a terminal in
// tmux; and the refusals where nothing can show a picture.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <stdexcept>
#include <thread>

#include "tests/support/picture_fixture.h"
#include "tests/support/process.h"
#include "tests/support/scoped_temp_dir.h"
#include "tests/support/tools_fixtures.h"
#include "tests/support/virtual_x_server.h"
#include "tests/support/x_picture.h"
#include "tests/tools/picshuffle/picture_png.h"
#include "tools/libraries/picture_io/picture_io.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using test_support::count_of;
using test_support::read_file;
using test_support::write_file;

// The caption band below the pictures, and the window's ground.
constexpr int k_caption_height = 16;
constexpr test_support::Rgb k_ground{0x20, 0x20, 0x20};
constexpr test_support::Rgb k_text{0xE0, 0xE0, 0xE0};

// Asks `condition` again until it holds (true) or a minute passes (false).
bool eventually(const std::function<bool()>& condition) {
    const auto deadline = std::chrono::steady_clock::now() + 60s;
    while (std::chrono::steady_clock::now() < deadline) {
        if (condition()) {
            return true;
        }
        std::this_thread::sleep_for(50ms);
    }
    return condition();
}

// Everything the watch wrote so far.
const std::string& output_of(test_support::PtyProcess& watch) {
    watch.still_running_after(1ms);
    return watch.output();
}

// The image a PNG file shows, as picshuffle reads it.
tools::RgbImage image_of_png(const fs::path& path) {
    const std::string file = read_file(path);
    return tools::picture_image_from_file(std::span(reinterpret_cast<const std::uint8_t*>(file.data()), file.size()),
                                          path.string(), tools::ImageSize::refuse);
}

// How many pixels of `image` differ from what the desktop shows from
// (left, top) at `scale`, each image pixel a square.
int differences(const test_support::Desktop& desktop, int left, int top, int scale, const tools::RgbImage& image) {
    int wrong = 0;
    for (std::size_t y = 0; y < image.height; ++y) {
        for (std::size_t x = 0; x < image.width; ++x) {
            const std::uint8_t* expected = image.pixel(x, y);
            for (const int inside : {0, scale - 1}) {
                const test_support::Rgb shown = desktop.at(left + static_cast<int>(x) * scale + inside,
                                                           top + static_cast<int>(y) * scale + inside);
                wrong += !(shown == test_support::Rgb{expected[0], expected[1], expected[2]});
            }
        }
    }
    return wrong;
}

// What the window shows now: the desktop and the window's place on it.
struct Shown {
    test_support::Desktop desktop;
    test_support::Box window;
};

std::optional<Shown> shown_now(const test_support::VirtualXServer& server) {
    try {
        Shown shown{test_support::take_picture(server), {}};
        const auto area = test_support::shown_area(shown.desktop);
        if (!area) {
            return std::nullopt;
        }
        shown.window = *area;
        return shown;
    } catch (const std::runtime_error&) {
        return std::nullopt;  // taken while the window changed
    }
}

// The pixels of the caption band that are drawn in the text's colour.
int caption_ink(const Shown& shown) {
    int ink = 0;
    const int band_top = shown.window.top + shown.window.height - k_caption_height;
    for (int y = band_top; y < band_top + k_caption_height; ++y) {
        for (int x = shown.window.left; x < shown.window.left + shown.window.width; ++x) {
            ink += shown.desktop.at(x, y) == k_text;
        }
    }
    return ink;
}

// The sample picture and another, shuffled with a key, in a folder with a
// receive folder and one for the restored pictures.
class PicshuffleShow : public testing::Test {
protected:
    PicshuffleShow() : m_received(m_temp.make_directory("rx")), m_restored(m_temp.make_directory("out")) {
        const auto [permutation, flags] = tools_fixtures::random_key(7);
        m_key.set_permutation(permutation);
        m_key.flags = flags;
        write_file(m_temp.path() / "PERSO.KEY", m_key.file_text());
        m_plain = read_file(PICMEND_SAMPLE_PICTURE);
        // The second picture: the sample's colours turned round.
        m_other = m_plain;
        for (std::size_t at = 18; at < m_other.size(); ++at) {
            m_other[at] = static_cast<char>(255 - static_cast<unsigned char>(m_other[at]));
        }
    }

    test_support::ProcessOptions options(std::vector<std::string> extra) const {
        std::vector<std::string> arguments = {"--restore", "PERSO.KEY", "--watch", "rx", "--into", "out"};
        arguments.insert(arguments.end(), extra.begin(), extra.end());
        return test_support::tool_options(m_temp.path(), std::move(arguments));
    }
    // A received picture as an SSTV program saves it: a PNG, moved in.
    void receive(std::string_view name, const std::string& plain) const {
        const fs::path outside = m_temp.path() / ("." + std::string(name));
        write_file(outside, tools_fixtures::png_of(test_support::shuffle_picture(plain, m_key)));
        fs::rename(outside, m_received / std::string(name));
    }

    test_support::ScopedTempDir m_temp;
    fs::path m_received;
    fs::path m_restored;
    test_support::KeyFixture m_key;
    std::string m_plain;
    std::string m_other;
};

// Presses `key` in the window, as a user does: the pointer on it, the key
// through the X server's own keyboard.
void press(const test_support::VirtualXServer& server, const test_support::Box& window, const std::string& key) {
    test_support::ProcessOptions options;
    options.environment = {{"DISPLAY", server.name()}};
    options.arguments = {"mousemove", std::to_string(window.left + window.width / 2),
                         std::to_string(window.top + window.height / 2), "key", key};
    const auto result = test_support::run_process("/usr/bin/xdotool", options);
    ASSERT_EQ(result.exit_status, 0) << result.standard_error;
}

TEST_F(PicshuffleShow, TheWindowShowsEachRestoredPictureAndTheKeysGoThroughThem) {
    test_support::VirtualXServer server;
    auto watch_options = options({"--show"});
    watch_options.environment["DISPLAY"] = server.name();
    test_support::PtyProcess watch(test_support::program_path("picshuffle"), watch_options);

    // At once: the window, "waiting for pictures in rx" in its middle.
    std::optional<Shown> shown;
    ASSERT_TRUE(eventually([&] {
        shown = shown_now(server);
        return shown && shown->desktop.at(shown->window.left, shown->window.top) == k_ground &&
               count_of(output_of(watch), "picshuffle: watching rx") == 1;
    })) << watch.output();
    int message_ink = 0;
    for (int x = shown->window.left; x < shown->window.left + shown->window.width; ++x) {
        for (int y = shown->window.top + shown->window.height / 2 - 24; y < shown->window.top + shown->window.height / 2;
             ++y) {
            message_ink += shown->desktop.at(x, y) == k_text;
        }
    }
    EXPECT_GT(message_ink, 100);

    // Each picture as it is restored, scaled by a whole number, with its caption.
    const auto shows = [&](const tools::RgbImage& image) {
        return eventually([&] {
            shown = shown_now(server);
            if (!shown) {
                return false;
            }
            const int scale = (shown->window.height - k_caption_height) / 256;
            return scale >= 1 && shown->window.width == 320 * scale &&
                   differences(shown->desktop, shown->window.left, shown->window.top, scale, image) == 0;
        });
    };
    receive("rx0001.png", m_plain);
    ASSERT_TRUE(eventually([&] { return count_of(output_of(watch), "rx0001.png -> out/rx0001.restored.png") == 1; }))
        << watch.output();
    const tools::RgbImage first = image_of_png(m_restored / "rx0001.restored.png");
    ASSERT_TRUE(shows(first));
    EXPECT_GT(caption_ink(*shown), 200);  // "rx0001.png  PERSO.KEY  hh:mm:ss"

    receive("rx0002.png", m_other);
    ASSERT_TRUE(eventually([&] { return count_of(output_of(watch), "rx0002.png -> out/rx0002.restored.png") == 1; }))
        << watch.output();
    const tools::RgbImage second = image_of_png(m_restored / "rx0002.restored.png");
    ASSERT_TRUE(shows(second));

    // Left: the first again, read back from the output folder.
    press(server, shown->window, "Left");
    ASSERT_TRUE(shows(first));
    press(server, shown->window, "Right");
    ASSERT_TRUE(shows(second));
    press(server, shown->window, "Left");
    ASSERT_TRUE(shows(first));

    // s: the received picture beside, left of the restored one.
    const tools::RgbImage received = image_of_png(m_received / "rx0001.png");
    press(server, shown->window, "s");
    ASSERT_TRUE(eventually([&] {
        shown = shown_now(server);
        if (!shown) {
            return false;
        }
        const int scale = (shown->window.height - k_caption_height) / 256;
        const int right = shown->window.left + (320 + 8) * scale;
        return scale >= 1 && shown->window.width == (640 + 8) * scale &&
               differences(shown->desktop, shown->window.left, shown->window.top, scale, received) == 0 &&
               differences(shown->desktop, right, shown->window.top, scale, first) == 0;
    }));
    EXPECT_GT(caption_ink(*shown), 200);

    // q ends the watch as Ctrl-C does.
    press(server, shown->window, "q");
    const auto result = watch.wait();
    EXPECT_EQ(result.exit_status, 0) << result.standard_output;
    EXPECT_NE(result.standard_output.find("picshuffle: stopped; 2 pictures restored, 0 files skipped"),
              std::string::npos)
        << result.standard_output;
}

// A display that goes away ends the watch with the error, after its count.
TEST_F(PicshuffleShow, ALostDisplayEndsTheWatchWithTheError) {
    test_support::VirtualXServer server;
    auto watch_options = options({"--show=window"});
    watch_options.environment["DISPLAY"] = server.name();
    test_support::PtyProcess watch(test_support::program_path("picshuffle"), watch_options);
    ASSERT_TRUE(eventually([&] { return shown_now(server) && count_of(output_of(watch), "picshuffle: watching rx") == 1; }))
        << watch.output();
    server.stop();
    const auto result = watch.wait();
    EXPECT_EQ(result.exit_status, 1) << result.standard_output;
    EXPECT_NE(result.standard_output.find("picshuffle: stopped; 0 pictures restored, 0 files skipped"),
              std::string::npos)
        << result.standard_output;
    EXPECT_NE(result.standard_output.find("Device unavailable"), std::string::npos) << result.standard_output;
    EXPECT_NE(result.standard_output.find("the display was lost"), std::string::npos) << result.standard_output;
}

// A one-picture restore shows its picture until q.
TEST_F(PicshuffleShow, AOnePictureRestoreShowsItUntilQ) {
    test_support::VirtualXServer server;
    write_file(m_temp.path() / "rx.png", tools_fixtures::png_of(test_support::shuffle_picture(m_plain, m_key)));
    auto show_options = test_support::tool_options(m_temp.path(),
                                                   {"--restore", "--show=window", "PERSO.KEY", "rx.png", "plain.png"});
    show_options.environment["DISPLAY"] = server.name();
    test_support::PtyProcess show(test_support::program_path("picshuffle"), show_options);
    ASSERT_TRUE(eventually([&] { return fs::exists(m_temp.path() / "plain.png"); }));
    const tools::RgbImage restored = image_of_png(m_temp.path() / "plain.png");
    std::optional<Shown> shown;
    ASSERT_TRUE(eventually([&] {
        shown = shown_now(server);
        if (!shown) {
            return false;
        }
        const int scale = (shown->window.height - k_caption_height) / 256;
        return scale >= 1 && differences(shown->desktop, shown->window.left, shown->window.top, scale, restored) == 0;
    }));
    EXPECT_GT(caption_ink(*shown), 200);
    EXPECT_TRUE(show.still_running_after(100ms));
    press(server, shown->window, "q");
    const auto result = show.wait();
    EXPECT_EQ(result.exit_status, 0) << result.standard_output;
}

// Over ssh: the same on the terminal, drawn with libchafa, the caption on
// the row below the picture, the keys typed there.
TEST_F(PicshuffleShow, TheTerminalShowsThePictureWithItsCaptionInTmux) {
    const fs::path socket = m_temp.path() / "tmux.socket";
    const auto tmux = [&](std::vector<std::string> arguments) {
        test_support::ProcessOptions options;
        options.arguments = {"-S", socket.string()};
        options.arguments.insert(options.arguments.end(), arguments.begin(), arguments.end());
        options.working_directory = m_temp.path();
        return test_support::run_process("/usr/bin/tmux", options);
    };
    const std::string command = "'" + test_support::program_path("picshuffle").string() +
                                "' --restore PERSO.KEY --watch rx --into out --show; echo \"ended $?\" >status.txt; cat";
    const auto started = tmux({"-f", "/dev/null", "new-session", "-d", "-x", "100", "-y", "40", command});
    ASSERT_EQ(started.exit_status, 0) << started.standard_error;
    const auto screen = [&] { return tmux({"capture-pane", "-p"}).standard_output; };
    EXPECT_TRUE(eventually([&] { return screen().find("waiting for pictures in rx") != std::string::npos; }))
        << screen();
    receive("rx0001.png", m_plain);
    EXPECT_TRUE(eventually([&] { return screen().find("rx0001.png  PERSO.KEY  ") != std::string::npos; })) << screen();
    receive("rx0002.png", m_other);
    EXPECT_TRUE(eventually([&] { return screen().find("rx0002.png  PERSO.KEY  ") != std::string::npos; })) << screen();
    tmux({"send-keys", "Left"});
    EXPECT_TRUE(eventually([&] { return screen().find("rx0001.png  PERSO.KEY  ") != std::string::npos; })) << screen();
    tmux({"send-keys", "s"});
    tmux({"send-keys", "q"});
    EXPECT_TRUE(eventually([&] { return fs::exists(m_temp.path() / "status.txt"); }));
    // The terminal's own screen is back, and the count stays on it.
    const std::string after = screen();
    tmux({"kill-server"});
    EXPECT_EQ(read_file(m_temp.path() / "status.txt"), "ended 0\n");
    EXPECT_NE(after.find("picshuffle: stopped; 2 pictures restored, 0 files skipped"), std::string::npos) << after;
    EXPECT_EQ(after.find("waiting for pictures"), std::string::npos) << after;
}

// Where nothing can show a picture, --show is refused before any work,
// saying what is missing.
TEST_F(PicshuffleShow, IsRefusedWhereNothingCanShowAPicture) {
    struct Case {
        std::string show;
        bool on_terminal;
        std::string term;
        std::string says;
    };
    const Case cases[] = {
        {"--show", false, "xterm",
         "--show needs a graphical display or a terminal, but there is no graphical display: DISPLAY is unset, and "
         "standard output is not a terminal"},
        {"--show=window", true, "xterm", "--show=window asks for a window, but there is no graphical display: DISPLAY is unset"},
        {"--show=terminal", false, "xterm",
         "--show=terminal asks for a picture on the terminal, but standard output is not a terminal"},
        {"--show=terminal", true, "dumb", "--show=terminal cannot show a picture on this terminal: TERM=dumb takes no escape sequences"},
        {"--show", true, "dumb", "--show cannot show a picture on this terminal: TERM=dumb takes no escape sequences"},
    };
    receive("rx0001.png", m_plain);
    for (const Case& test : cases) {
        SCOPED_TRACE(test.show + (test.on_terminal ? " on a terminal" : "") + " TERM=" + test.term);
        auto refused = options({test.show, "--existing"});
        refused.environment["TERM"] = test.term;
        test_support::ProcessResult result;
        if (test.on_terminal) {
            test_support::PtyProcess process(test_support::program_path("picshuffle"), refused);
            result = process.wait();
        } else {
            result = test_support::run_process(test_support::program_path("picshuffle"), refused);
        }
        const std::string said = result.standard_output + result.standard_error;
        EXPECT_EQ(result.exit_status, 1) << said;
        EXPECT_NE(said.find("Device unavailable"), std::string::npos) << said;
        EXPECT_NE(said.find(test.says), std::string::npos) << said;
        EXPECT_FALSE(fs::exists(m_restored / "rx0001.restored.png"));
    }
    // A one-picture restore is refused before it writes anything.
    auto one = test_support::tool_options(m_temp.path(), {"--restore", "--show", "PERSO.KEY", "rx/rx0001.png", "p.png"});
    const auto result = test_support::run_process(test_support::program_path("picshuffle"), one);
    EXPECT_EQ(result.exit_status, 1) << result.standard_error;
    EXPECT_FALSE(fs::exists(m_temp.path() / "p.png"));
}

TEST_F(PicshuffleShow, CommandLinesThatShowNothingAreRefused) {
    struct Case {
        std::vector<std::string> arguments;
        std::string says;
    };
    const Case cases[] = {
        {{"--show", "PERSO.KEY", "a.tga", "b.tga"}, "picshuffle: --show shows restored pictures: give --restore with it"},
        {{"--restore", "--show", "--show=window", "PERSO.KEY", "a.tga", "b.tga"},
         "picshuffle: --show is given twice: give one of --show, --show=window, --show=terminal"},
        {{"--restore", "--show=x", "PERSO.KEY", "a.tga", "b.tga"}, "picshuffle: unknown option '--show=x'"},
    };
    for (const Case& test : cases) {
        const auto result = test_support::run_process(test_support::program_path("picshuffle"),
                                                      test_support::tool_options(m_temp.path(), test.arguments));
        EXPECT_EQ(result.exit_status, 2) << result.standard_error;
        EXPECT_NE(result.standard_error.find(test.says), std::string::npos) << result.standard_error;
    }
}

}  // namespace
