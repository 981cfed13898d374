// The window backend on a real X server of the test's own (Xvfb): the
// picture is taken from the server itself, as a user would see it.
#include <array>
#include <csignal>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sstream>
#include <string>
#include <string_view>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "tests/support/process.h"
#include "tests/support/virtual_x_server.h"
#include "tests/support/x_picture.h"

// Xlib defines macros such as None and Bool: it comes last.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>

namespace {

using test_support::Box;
using test_support::Desktop;
using test_support::Rgb;
using test_support::take_picture;
using test_support::VirtualXServer;
using test_support::shown_area;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// The probe's colours as the palette registers give them, widened to 8 bits.
const Rgb k_red{255, 0, 0};
const Rgb k_green{0, 255, 0};
const Rgb k_blue{0, 0, 255};
const Rgb k_white{255, 255, 255};
const Rgb k_field{85, 170, 40};  // (21, 42, 10)
const Rgb k_text{255, 255, 0};   // register 15

// Takes pictures until the probe's field colour fills the middle of the
// shown area: the window is up and its first frames are drawn.
std::optional<std::pair<Desktop, Box>> wait_for_window(const VirtualXServer& server) {
    auto deadline = Clock::now() + 20s;
    while (Clock::now() < deadline) {
        Desktop desktop = take_picture(server);
        auto area = shown_area(desktop);
        if (area && desktop.at(area->left + area->width / 4, area->top + area->height / 4) == k_field) {
            return std::make_pair(std::move(desktop), *area);
        }
        std::this_thread::sleep_for(100ms);
    }
    return std::nullopt;
}

// A window may go between listing it and sending to it: that is no error
// of the test (Xlib's own handler would end the test program).
int ignore_x_errors(Display*, XErrorEvent*) {
    return 0;
}

// Sends the top-level windows on the server what a desktop sends: a key
// press, or the request to close.
void send_to_windows(const VirtualXServer& server, bool close_request) {
    XSetErrorHandler(ignore_x_errors);
    Display* connection = XOpenDisplay(server.name().c_str());
    ASSERT_NE(connection, nullptr);
    Window root = DefaultRootWindow(connection);
    Window root_return = 0, parent = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    XQueryTree(connection, root, &root_return, &parent, &children, &count);
    Atom protocols = XInternAtom(connection, "WM_PROTOCOLS", False);
    Atom delete_window = XInternAtom(connection, "WM_DELETE_WINDOW", False);
    for (unsigned int index = 0; index < count; ++index) {
        XEvent event{};
        if (close_request) {
            event.xclient.type = ClientMessage;
            event.xclient.window = children[index];
            event.xclient.message_type = protocols;
            event.xclient.format = 32;
            event.xclient.data.l[0] = static_cast<long>(delete_window);
            event.xclient.data.l[1] = CurrentTime;
            XSendEvent(connection, children[index], False, NoEventMask, &event);
        } else {
            for (int type : {KeyPress, KeyRelease}) {
                event.xkey.type = type;
                event.xkey.display = connection;
                event.xkey.window = children[index];
                event.xkey.root = root;
                event.xkey.same_screen = True;
                event.xkey.keycode = XKeysymToKeycode(connection, XK_space);
                XSendEvent(connection, children[index], True, type == KeyPress ? KeyPressMask : KeyReleaseMask,
                           &event);
            }
        }
    }
    XSync(connection, False);
    if (children != nullptr) {
        XFree(children);
    }
    XCloseDisplay(connection);
}

test_support::ProcessOptions probe_options(const VirtualXServer& server, std::optional<std::string> video) {
    test_support::ProcessOptions options;
    options.arguments = {"hold", "linger"};
    options.environment = {{"DISPLAY", server.name()}, {"PICMEND_HOLD", "60"}};
    if (video) {
        options.environment["PICMEND_VIDEO"] = *video;
    }
    return options;
}

TEST(DisplayWindow, ShowsTheScreenWithWholeColumnsStretchedToFourByThree) {
    VirtualXServer server;
    test_support::PtyProcess probe(DISPLAY_PROBE_PATH, probe_options(server, "window"));
    ASSERT_TRUE(probe.read_until("drawn")) << probe.output();
    auto shown = wait_for_window(server);
    ASSERT_TRUE(shown) << "no window with the probe's screen appeared";
    const auto& [desktop, box] = *shown;

    EXPECT_EQ(box.width % 320, 0) << box.width;
    EXPECT_EQ(box.width * 3, box.height * 4) << box.width << " x " << box.height;
    int scale = box.width / 320;
    ASSERT_GE(scale, 1);
    auto screen_y = [&](int y) { return box.top + (y * box.height + box.height / 2) / 200; };  // middle of row y

    // Column 0 is red and exactly `scale` pixels wide on every row between
    // the first and the last.
    for (int y : {1, 50, 100, 198}) {
        SCOPED_TRACE(y);
        for (int x = 0; x < scale; ++x) {
            EXPECT_EQ(desktop.at(box.left + x, screen_y(y)), k_red);
        }
        EXPECT_EQ(desktop.at(box.left + scale, screen_y(y)), y >= 8 && y < 16 ? Rgb{} : k_field);
    }
    EXPECT_EQ(desktop.at(box.left + box.width / 2, box.top), k_green);
    EXPECT_EQ(desktop.at(box.left + box.width / 2, box.top + box.height - 1), k_blue);
    EXPECT_EQ(desktop.at(box.left + box.width - 1, box.top + box.height / 2), k_field);

    // The one white pixel (160, 100): `scale` columns wide and 200 rows
    // spread over the height, so 3 or 4 rows at 720.
    int white_columns = 0;
    int white_rows = 0;
    for (int x = 0; x < box.width; ++x) {
        white_columns += desktop.at(box.left + x, screen_y(100)) == k_white;
    }
    for (int y = 0; y < box.height; ++y) {
        white_rows += desktop.at(box.left + 160 * scale, box.top + y) == k_white;
    }
    EXPECT_EQ(white_columns, scale);
    EXPECT_GE(white_rows, box.height / 200);
    EXPECT_LE(white_rows, box.height / 200 + 1);
    EXPECT_EQ(desktop.at(box.left + 160 * scale, screen_y(100)), k_white);

    // "PROBE" on text row 2 (screen rows 8 to 15): 5 cells from column 1.
    int text_pixels = 0;
    int stray_text_pixels = 0;
    for (int y = 0; y < box.height; ++y) {
        for (int x = 0; x < box.width; ++x) {
            if (desktop.at(box.left + x, box.top + y) == k_text) {
                int row = y * 200 / box.height;
                bool in_cells = x / scale < 5 * 8 && row >= 8 && row < 16;
                (in_cells ? text_pixels : stray_text_pixels) += 1;
            }
        }
    }
    EXPECT_GT(text_pixels, 5 * 8 * scale);
    EXPECT_EQ(stray_text_pixels, 0);

    // A key ends the hold; the window closes when the display returns to
    // text mode, while the program still runs.
    bool back_in_text_mode = false;
    for (int attempt = 0; attempt < 40 && !back_in_text_mode; ++attempt) {
        send_to_windows(server, false);
        back_in_text_mode = probe.read_until("text mode", 500ms);
    }
    ASSERT_TRUE(back_in_text_mode) << probe.output();
    EXPECT_FALSE(shown_area(take_picture(server)).has_value()) << "the window is still shown";
    probe.type("\n");
    auto result = probe.wait();
    EXPECT_EQ(result.exit_status, 0) << result.standard_output;
}

// Presses a key in the window until the probe says `next`.
bool press_until(const VirtualXServer& server, test_support::PtyProcess& probe, std::string_view next) {
    for (int attempt = 0; attempt < 40; ++attempt) {
        send_to_windows(server, false);
        if (probe.read_until(next, 500ms)) {
            return true;
        }
    }
    return false;
}

// The colours down one column of the shown area, a pixel each row of the
// window.
std::vector<Rgb> column_colours(const Desktop& desktop, const Box& box, int x) {
    std::vector<Rgb> colours;
    for (int y = 0; y < box.height; ++y) {
        colours.push_back(desktop.at(box.left + x, box.top + y));
    }
    return colours;
}

// Takes pictures until the column shows `expected`; the last one's column.
std::vector<Rgb> wait_for_column(const VirtualXServer& server, const Box& box, int x,
                                 const std::vector<Rgb>& expected) {
    auto deadline = Clock::now() + 20s;
    std::vector<Rgb> colours;
    do {
        colours = column_colours(take_picture(server), box, x);
        if (colours == expected) {
            break;
        }
        std::this_thread::sleep_for(100ms);
    } while (Clock::now() < deadline);
    return colours;
}

// The window's first row that differs, for a readable failure.
std::string first_difference(const std::vector<Rgb>& shown, const std::vector<Rgb>& expected, int height) {
    for (std::size_t y = 0; y < shown.size() && y < expected.size(); ++y) {
        if (!(shown[y] == expected[y])) {
            std::ostringstream text;
            text << "window row " << y << " (screen row " << y * 200 / height << ") shows " << shown[y]
                 << " instead of " << expected[y];
            return text.str();
        }
    }
    return "the sizes differ";
}

// A frame after the first sends what changed since the one before: rows
// changed alone, and a palette changed alone, which changes every row.
TEST(DisplayWindow, ShowsRowsChangedAloneAndAPaletteChangedAlone) {
    VirtualXServer server;
    test_support::ProcessOptions options = probe_options(server, "window");
    options.arguments = {"changes", "linger"};
    test_support::PtyProcess probe(DISPLAY_PROBE_PATH, options);
    ASSERT_TRUE(probe.read_until("drawn")) << probe.output();
    auto shown = wait_for_window(server);
    ASSERT_TRUE(shown) << "no window with the probe's screen appeared";
    const Box box = shown->second;
    // Screen column 240: the field on every row but the first (green) and
    // the last (blue), away from the text, the white pixel and the red
    // column; the window's row y shows screen row y * 200 / height.
    const int x = box.width * 3 / 4;
    auto expected = [&](Rgb field, bool band) {
        std::vector<Rgb> colours;
        for (int y = 0; y < box.height; ++y) {
            int row = y * 200 / box.height;
            colours.push_back(row == 0 ? k_green : row == 199 ? k_blue : band && row >= 40 && row <= 59 ? k_green : field);
        }
        return colours;
    };
    std::vector<Rgb> before = column_colours(shown->first, box, x);
    EXPECT_EQ(before, expected(k_field, false)) << first_difference(before, expected(k_field, false), box.height);

    ASSERT_TRUE(press_until(server, probe, "band")) << probe.output();
    std::vector<Rgb> band = wait_for_column(server, box, x, expected(k_field, true));
    EXPECT_EQ(band, expected(k_field, true)) << first_difference(band, expected(k_field, true), box.height);

    const Rgb magenta{255, 0, 255};
    ASSERT_TRUE(press_until(server, probe, "palette")) << probe.output();
    std::vector<Rgb> recoloured = wait_for_column(server, box, x, expected(magenta, true));
    EXPECT_EQ(recoloured, expected(magenta, true)) << first_difference(recoloured, expected(magenta, true), box.height);

    ASSERT_TRUE(press_until(server, probe, "text mode")) << probe.output();
    probe.type("\n");
    EXPECT_EQ(probe.wait().exit_status, 0);
}

TEST(DisplayWindow, AutoOpensTheWindowWhenADisplayIsNamedAndClosingItCountsAsAKey) {
    VirtualXServer server;
    test_support::PtyProcess probe(DISPLAY_PROBE_PATH, probe_options(server, std::nullopt));
    ASSERT_TRUE(probe.read_until("drawn")) << probe.output();
    ASSERT_TRUE(wait_for_window(server)) << "no window with the probe's screen appeared";
    EXPECT_EQ(probe.output().find("\x1b[?1049h"), std::string::npos) << "the terminal was used as well";
    bool back_in_text_mode = false;
    for (int attempt = 0; attempt < 40 && !back_in_text_mode; ++attempt) {
        send_to_windows(server, true);
        back_in_text_mode = probe.read_until("text mode", 500ms);
    }
    ASSERT_TRUE(back_in_text_mode) << probe.output();
    EXPECT_FALSE(shown_area(take_picture(server)).has_value()) << "the window is still shown";
    probe.type("\n");
    EXPECT_EQ(probe.wait().exit_status, 0);
}

TEST(DisplayWindow, AWindowWithoutADesktopIsAMachineWithoutVga) {
    test_support::ProcessOptions options;  // DISPLAY and WAYLAND_DISPLAY are not passed on
    options.environment = {{"PICMEND_VIDEO", "window"}};
    auto result = test_support::run_process(DISPLAY_PROBE_PATH, options);
    EXPECT_EQ(result.exit_status, 1);
    EXPECT_EQ(result.standard_output, "no graphics mode\n");
}

}  // namespace
