// The terminal backend, and the headless display's keys, on a real
// pseudo-terminal.
#include <csignal>
#include <gtest/gtest.h>
#include <map>
#include <string>

#include "tests/support/process.h"

namespace {

using namespace std::chrono_literals;

// The xterm private modes: 1049 switches the alternate screen on with "h" and off with "l", and 25
// with "h" shows the cursor.
constexpr std::string_view k_enter_alternate_screen = "\x1b[?1049h";
constexpr std::string_view k_leave_alternate_screen = "\x1b[?1049l";
constexpr std::string_view k_show_cursor = "\x1b[?25h";
// The probe's field colour (21, 42, 10) widened, as a true-colour sequence.
constexpr std::string_view k_field_colour = "85;170;40m";

// Symbols with true colour put the picture into the output as plain colour sequences, which the
// tests can search for. Without `video` the variable is not set here, and the choice is left to
// the program.
test_support::ProcessOptions terminal_options(std::string_view mode, std::optional<std::string> video) {
    test_support::ProcessOptions options;
    options.arguments = {std::string(mode)};
    options.environment = {{"PICMEND_TERMINAL_GRAPHICS", "symbols"},
                           {"TERM", "xterm-256color"},
                           {"COLORTERM", "truecolor"}};
    if (video) {
        options.environment["PICMEND_VIDEO"] = *video;
    }
    return options;
}

// Types a key until the probe says it is back in text mode: a key typed
// while the display discards what was typed ahead would be lost.
bool press_keys_until_text_mode(test_support::PtyProcess& probe) {
    // Forty tries of 500 ms each give up after about 20 seconds.
    for (int attempt = 0; attempt < 40; ++attempt) {
        probe.type("k");
        if (probe.read_until("text mode", 500ms)) {
            return true;
        }
    }
    return false;
}

// The terminal is given back after the last picture: alternate screen left,
// cursor shown.
void expect_terminal_given_back(const std::string& output) {
    // The searches below start at the last use of the field colour, so a sequence sent before or
    // during the drawing does not count as giving the terminal back. The colour is 21 * 4 + 1 =
    // 85, 42 * 4 + 2 = 170 and 10 * 4 = 40.
    auto last_frame = output.rfind(k_field_colour);
    // Ends only this helper: the calling test goes on with its remaining checks.
    ASSERT_NE(last_frame, std::string::npos);
    auto leave = output.find(k_leave_alternate_screen, last_frame);
    EXPECT_NE(leave, std::string::npos) << "the alternate screen is not left after the picture";
    EXPECT_NE(output.find(k_show_cursor, last_frame), std::string::npos) << "the cursor stays hidden";
}

TEST(DisplayTerminal, ShowsThePictureOnTheAlternateScreenAndGivesTheTerminalBack) {
    struct Case { std::string name; std::optional<std::string> video; };
    // The same behaviour is expected whether the terminal is named or found by the automatic
    // choice.
    const Case cases[] = {{"asked for", "terminal"}, {"chosen without a desktop", std::nullopt}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        test_support::PtyProcess probe(DISPLAY_PROBE_PATH, terminal_options("wait-key", c.video));
        ASSERT_TRUE(probe.read_until(k_enter_alternate_screen)) << probe.output();
        ASSERT_TRUE(probe.read_until(k_field_colour)) << probe.output();
        EXPECT_FALSE(probe.terminal_is_canonical_with_echo()) << "keys are not read one by one";
        ASSERT_TRUE(press_keys_until_text_mode(probe)) << probe.output();
        auto result = probe.wait();
        EXPECT_EQ(result.exit_status, 0);
        expect_terminal_given_back(result.standard_output);
        // The test holds the pseudo-terminal, so its settings can still be looked at after the
        // probe has ended.
        EXPECT_TRUE(probe.terminal_is_canonical_with_echo());
    }
}

TEST(DisplayTerminal, ASignalGivesTheTerminalBackToo) {
    for (int signal_number : {SIGTERM, SIGINT, SIGHUP}) {
        SCOPED_TRACE(strsignal(signal_number));
        auto options = terminal_options("hold", "terminal");
        // A hold of 60 seconds keeps the probe in graphics mode, so the signal arrives while the
        // terminal is still taken over.
        options.environment["PICMEND_HOLD"] = "60";
        test_support::PtyProcess probe(DISPLAY_PROBE_PATH, options);
        ASSERT_TRUE(probe.read_until(k_field_colour)) << probe.output();
        ASSERT_TRUE(probe.read_until("drawn")) << probe.output();
        EXPECT_FALSE(probe.terminal_is_canonical_with_echo());
        probe.send_signal(signal_number);
        auto result = probe.wait();
        // The probe must die of the signal itself rather than exit with a status, so that its
        // parent can see what ended it.
        EXPECT_EQ(result.signal, signal_number);
        expect_terminal_given_back(result.standard_output);
        EXPECT_TRUE(probe.terminal_is_canonical_with_echo());
    }
}

TEST(DisplayTerminal, StandardOutputThatIsNoTerminalHasNoGraphicsMode) {
    // Run without a pseudo-terminal. A terminal display that was asked for by name does not fall
    // back to the headless one: setting the mode fails, and the probe ends with 1.
    auto result = test_support::run_process(DISPLAY_PROBE_PATH, terminal_options("hold", "terminal"));
    EXPECT_EQ(result.exit_status, 1);
    EXPECT_EQ(result.standard_output, "no graphics mode\n");
}

TEST(DisplayHeadless, IsWhatAutoChoosesWithoutDesktopOrTerminal) {
    struct Case { std::string name; std::map<std::string, std::string> environment; };
    // The second case names a display number where no server is expected to answer, so a set
    // DISPLAY alone must not decide for a window.
    const Case cases[] = {
        {"no desktop named", {}},
        {"a desktop that cannot be reached", {{"DISPLAY", ":31999"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto options = terminal_options("wait-key", std::nullopt);
        options.environment.insert(c.environment.begin(), c.environment.end());
        auto result = test_support::run_process(DISPLAY_PROBE_PATH, options);
        EXPECT_EQ(result.exit_status, 0);
        // Nothing but the probe's own lines: no picture, and no wait for a key.
        EXPECT_EQ(result.standard_output, "drawn\ntext mode\n");
    }
}

TEST(DisplayHeadless, AUserAtATerminalAnswersTheWaitForAKeyAndEndsTheHold) {
    struct Case { std::string mode; std::optional<std::string> hold; };
    // The hold of 60 seconds is longer than the 20 seconds for which keys are typed, so reaching
    // text mode in time shows that a key ended it.
    const Case cases[] = {{"wait-key", std::nullopt}, {"hold", "60"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mode);
        auto options = terminal_options(c.mode, "headless");
        if (c.hold) {
            options.environment["PICMEND_HOLD"] = *c.hold;
        }
        test_support::PtyProcess probe(DISPLAY_PROBE_PATH, options);
        ASSERT_TRUE(probe.read_until("drawn")) << probe.output();
        ASSERT_TRUE(press_keys_until_text_mode(probe)) << probe.output();
        auto result = probe.wait();
        EXPECT_EQ(result.exit_status, 0);
        // The headless display reads keys from the terminal but must not draw on it.
        EXPECT_EQ(result.standard_output.find(k_enter_alternate_screen), std::string::npos);
        EXPECT_TRUE(probe.terminal_is_canonical_with_echo());
    }
}

}  // namespace
