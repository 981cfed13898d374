/*
 * Runs Display against a backend that only records what it is asked to do, so the order of
 * presenting, waiting and closing can be checked without a window or terminal. Each test builds a
 * Fixture, drives its Display and then reads the shared log, which the test can still reach after
 * the Display is destroyed. What the backend answers is set through the same log, before the call
 * that needs it. Other tests compare the screen with one drawn directly, or read the screenshot
 * back. The last group changes environment variables for a moment to check the settings and the
 * choice of display.
 */
#include "platform/video/display.h"

#include <cstdlib>
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "platform/core/dos_error.h"
#include "platform/core/dos_messages.h"
#include "tests/support/palette_png.h"
#include "tests/support/scoped_temp_dir.h"

namespace {

using Clock = std::chrono::steady_clock;
using platform::Display;

// What the display asked of its backend, in order.
struct Event {
    enum Kind { open, present, poll, wait, flush, close } kind;
    std::uint64_t generation = 0;                      // present: the screen shown
    std::optional<std::chrono::milliseconds> timeout;  // wait

    // The defaults let an event without a screen or a timeout be recorded by its kind alone.
    Event(Kind what, std::uint64_t shown = 0, std::optional<std::chrono::milliseconds> waited = {})
        : kind(what), generation(shown), timeout(waited) {}
};

// Shared by the test and the backend. The events go from the backend to the test; the two flags go
// the other way and may be changed between calls, as the backend reads them afresh each time.
struct Log {
    std::vector<Event> events;
    bool open_succeeds = true;
    bool key_comes = true;

    int count(Event::Kind kind) const {
        int total = 0;
        for (const auto& event : events) {
            // The comparison adds 1 for a match and 0 otherwise.
            total += event.kind == kind;
        }
        return total;
    }
};

// Nothing here ever blocks: a wait is noted with its timeout and answered at once from
// `key_comes`, so even a hold of several seconds costs a test no time.
class RecordingBackend final : public platform::DisplayBackend {
public:
    explicit RecordingBackend(std::shared_ptr<Log> log) : m_log(std::move(log)) {}
    bool open() override {
        m_log->events.emplace_back(Event::open);
        return m_log->open_succeeds;
    }
    void present(const platform::VgaScreen& screen) override {
        // The generation stands for the contents of the screen: if it equals that of the display's
        // screen at the end, nothing was drawn after this present.
        m_log->events.emplace_back(Event::present, screen.generation());
    }
    bool poll_key() override {
        m_log->events.emplace_back(Event::poll);
        return m_log->key_comes;
    }
    bool wait_key(std::optional<std::chrono::milliseconds> timeout) override {
        // An empty timeout is a wait without limit, as opposed to a hold, which carries its
        // length.
        m_log->events.emplace_back(Event::wait, 0, timeout);
        return m_log->key_comes;
    }
    void flush_keys() override { m_log->events.emplace_back(Event::flush); }
    void close() override { m_log->events.emplace_back(Event::close); }

private:
    std::shared_ptr<Log> m_log;
};

struct Fixture {
    // The fixture keeps its own share of the log, so the events outlive the backend when a test
    // resets `display`.
    std::shared_ptr<Log> log = std::make_shared<Log>();
    std::unique_ptr<Display> display;
    // The settings are the screenshot path and then the hold; by default there is neither.
    explicit Fixture(platform::DisplaySettings settings = {}) {
        display = std::make_unique<Display>(std::make_unique<RecordingBackend>(log), std::move(settings));
    }
};

TEST(Display, PresentsRarelyWhileDrawingFast) {
    Fixture fixture;
    ASSERT_TRUE(fixture.display->set_graphics_mode());
    auto start = Clock::now();
    for (int call = 0; call < 10'000; ++call) {
        // 10,000 calls fill rows 0 to 31, all on the screen; the colour wraps at 256.
        fixture.display->set_pixel(call % 320, call / 320, static_cast<std::uint8_t>(call));
    }
    // The limit grows with the time really taken, so a slow machine does not fail the test: 50 ms
    // of drawing allow 2 + 2 = 4 presents.
    auto elapsed = Clock::now() - start;
    // One present when the mode is set, then at most one per 20 ms of drawing.
    auto allowed = 2 + elapsed / std::chrono::milliseconds(20);
    EXPECT_LE(fixture.log->count(Event::present), allowed);
    EXPECT_GE(fixture.log->count(Event::present), 1);
}

TEST(Display, PresentsTheFinishedScreenBeforeWaitingForAKey) {
    Fixture fixture;
    ASSERT_TRUE(fixture.display->set_graphics_mode());
    fixture.display->fill_rectangle(0, 0, 319, 199, 4);
    fixture.display->write_text("\nFile not found");
    fixture.display->flush_and_wait_key();
    const auto& events = fixture.log->events;
    // Without three events, the index last - 2 below would wrap round, being unsigned.
    ASSERT_GE(events.size(), 3u);
    auto last = events.size() - 1;
    EXPECT_EQ(events[last].kind, Event::wait);
    EXPECT_FALSE(events[last].timeout.has_value());
    // Keys typed ahead are dropped after the picture is shown and just before the wait, so only a
    // key pressed in view of the finished screen can answer it.
    EXPECT_EQ(events[last - 1].kind, Event::flush);
    EXPECT_EQ(events[last - 2].kind, Event::present);
    EXPECT_EQ(events[last - 2].generation, fixture.display->screen().generation());
}

TEST(Display, ReturningToTheStartModePresentsHoldsAndCloses) {
    struct Case { std::optional<std::chrono::milliseconds> hold; bool key_comes; };
    const Case cases[] = {
        {std::nullopt, false},                   // no hold: nothing waits
        {std::chrono::milliseconds(1500), true},  // a key ends the hold
        {std::chrono::milliseconds(250), false},  // the hold runs out
    };
    for (const auto& c : cases) {
        // -1 marks the case without a hold.
        SCOPED_TRACE(c.hold ? c.hold->count() : -1);
        Fixture fixture({std::nullopt, c.hold});
        fixture.log->key_comes = c.key_comes;
        ASSERT_TRUE(fixture.display->set_graphics_mode());
        fixture.display->set_pixel(1, 1, 9);
        fixture.display->return_to_start_mode();
        EXPECT_FALSE(fixture.display->in_graphics_mode());
        // With a hold the last three events must be present, wait and close; without one, the last
        // two are present and close.
        std::vector<Event> tail(fixture.log->events.end() - (c.hold ? 3 : 2), fixture.log->events.end());
        EXPECT_EQ(tail.front().kind, Event::present);
        EXPECT_EQ(tail.front().generation, fixture.display->screen().generation());
        if (c.hold) {
            EXPECT_EQ(tail[1].kind, Event::wait);
            EXPECT_EQ(tail[1].timeout, c.hold);
        }
        EXPECT_EQ(tail.back().kind, Event::close);
        // Once back in text mode there is nothing more to leave.
        auto events_before = fixture.log->events.size();
        // Neither a second return nor the destructor may add an event, so the backend is closed
        // only once.
        fixture.display->return_to_start_mode();
        fixture.display.reset();
        EXPECT_EQ(fixture.log->events.size(), events_before);
    }
}

TEST(Display, DestroyingItInGraphicsModeReturnsToTheStartMode) {
    Fixture fixture;
    ASSERT_TRUE(fixture.display->set_graphics_mode());
    // Runs the destructor without a return_to_start_mode before it; the close must still reach the
    // log.
    fixture.display.reset();
    EXPECT_EQ(fixture.log->events.back().kind, Event::close);
}

TEST(Display, AMachineWithoutVgaStaysInTextMode) {
    test_support::ScopedTempDir directory;
    auto screenshot = directory.path() / "screen.png";
    // Both a screenshot and a hold are asked for, to show that neither takes place when the mode
    // was never set.
    Fixture fixture({screenshot, std::chrono::milliseconds(5000)});
    fixture.log->open_succeeds = false;
    EXPECT_FALSE(fixture.display->set_graphics_mode());
    EXPECT_FALSE(fixture.display->in_graphics_mode());
    EXPECT_FALSE(fixture.display->poll_key());
    fixture.display->return_to_start_mode();
    EXPECT_EQ(fixture.log->events.size(), 1u);  // the failed open, nothing else
    EXPECT_FALSE(std::filesystem::exists(screenshot));
}

TEST(Display, PollAsksTheBackendOnlyInGraphicsMode) {
    Fixture fixture;
    // The backend would answer yes, as `key_comes` starts out true, so this "no" must come from
    // Display itself.
    EXPECT_FALSE(fixture.display->poll_key());
    EXPECT_EQ(fixture.log->count(Event::poll), 0);
    ASSERT_TRUE(fixture.display->set_graphics_mode());
    EXPECT_TRUE(fixture.display->poll_key());
    fixture.log->key_comes = false;
    EXPECT_FALSE(fixture.display->poll_key());
    EXPECT_EQ(fixture.log->count(Event::poll), 2);
}

TEST(Display, SettingTheModeGivesABlackScreen) {
    Fixture fixture;
    fixture.display->fill_rectangle(0, 0, 319, 199, 8);  // before the mode: thrown away
    ASSERT_TRUE(fixture.display->set_graphics_mode());
    for (auto pixel : fixture.display->screen().pixels()) {
        // ASSERT stops at the first wrong pixel instead of reporting up to 64,000 of them.
        ASSERT_EQ(pixel, 0);
    }
}

TEST(Display, ScreenshotHoldsTheFinalScreenAndPalette) {
    test_support::ScopedTempDir directory;
    auto path = directory.path() / "final.png";
    Fixture fixture({path, std::nullopt});
    ASSERT_TRUE(fixture.display->set_graphics_mode());
    platform::Palette registers{};
    registers[15] = {63, 63, 63};
    // Palette registers hold six bits for each colour part, 0 to 63; the PNG has eight.
    registers[93] = {10, 20, 30};
    fixture.display->load_palette(registers);
    fixture.display->fill_rectangle(4, 44, 256, 48, 93);
    fixture.display->write_text("\nX");
    EXPECT_FALSE(std::filesystem::exists(path));  // written on leaving, not before
    fixture.display->return_to_start_mode();
    auto image = test_support::read_indexed_png(path);
    // Must come before the comparison below, which takes the length from the image alone and would
    // read past the screen if the image were larger.
    ASSERT_EQ(image.indices.size(), 320u * 200u);
    EXPECT_TRUE(std::equal(image.indices.begin(), image.indices.end(), fixture.display->screen().pixels().begin()));
    // Row 46, column 100: inside the rectangle from (4, 44) to (256, 48).
    EXPECT_EQ(image.indices[46 * 320 + 100], 93);
    // Six bits become eight by moving them up two places and repeating the top two below: 10 gives
    // 40 + 0, 20 gives 80 + 1, 30 gives 120 + 1, and 63 gives 252 + 3 = 255.
    EXPECT_EQ(image.palette[93], (std::array<std::uint8_t, 3>{40, 81, 121}));
    EXPECT_EQ(image.palette[15], (std::array<std::uint8_t, 3>{255, 255, 255}));
}

TEST(Display, AScreenshotPathThatCouldNotBeWrittenIsRefusedAtOnce) {
    test_support::ScopedTempDir directory;
    try {
        // Building the display is enough to raise the error: the mode is not set and nothing is
        // drawn first.
        Fixture fixture({directory.path() / "no such directory" / "final.png", std::nullopt});
        ADD_FAILURE() << "no error";
    } catch (const platform::DosError& error) {
        EXPECT_EQ(error.message_text(), platform::messages::k_path_not_found);
        EXPECT_NE(error.detail().find("no such directory"), std::string::npos);
    }
}

// The directory goes away during the run: the screenshot fails only at the end.
TEST(Display, AScreenshotThatCannotBeWrittenFailsAfterLeavingTheMode) {
    test_support::ScopedTempDir directory;
    std::filesystem::path gone = directory.make_directory("gone");
    // The directory still exists here, so the early check of the path passes; it is removed only
    // after the mode is set, which leaves the writing itself to fail.
    Fixture fixture({gone / "final.png", std::nullopt});
    ASSERT_TRUE(fixture.display->set_graphics_mode());
    std::filesystem::remove(gone);
    try {
        fixture.display->return_to_start_mode();
        ADD_FAILURE() << "no error";
    } catch (const platform::DosError& error) {
        EXPECT_EQ(error.message_text(), platform::messages::k_path_file_access_error);
        EXPECT_NE(error.detail().find("gone"), std::string::npos);
    }
    // Although the call threw, the mode has been left and the backend closed, so the error can be
    // shown on an ordinary text screen.
    EXPECT_FALSE(fixture.display->in_graphics_mode());
    EXPECT_EQ(fixture.log->events.back().kind, Event::close);
}

TEST(Display, AScreenshotFailureWhileAnotherErrorIsReportedIsOnlyAWarning) {
    test_support::ScopedTempDir directory;
    std::filesystem::path gone = directory.make_directory("gone");
    Fixture fixture({gone / "final.png", std::nullopt});
    ASSERT_TRUE(fixture.display->set_graphics_mode());
    std::filesystem::remove(gone);
    try {
        // A real exception is thrown and caught so that the return below runs inside its handler.
        // There std::uncaught_exceptions() is already back to 0, while std::current_exception()
        // still gives the error.
        throw platform::DosError(platform::messages::k_disk_full, "writing the output picture");
    } catch (const platform::DosError&) {
        testing::internal::CaptureStderr();
        // A second exception from here would take the place of the disk error being reported, so
        // the failed screenshot may only be written to standard error.
        EXPECT_NO_THROW(fixture.display->return_to_start_mode());
        std::string warning = testing::internal::GetCapturedStderr();
        EXPECT_NE(warning.find("Path/File access error"), std::string::npos) << warning;
        EXPECT_NE(warning.find("gone"), std::string::npos) << warning;
    }
    EXPECT_FALSE(fixture.display->in_graphics_mode());
}

// Characters that should stand in consecutive cells of one text row.
struct TextRun { int column, row; std::string text; };

TEST(Display, WriteTextFollowsTheTextCursor) {
    // Columns and rows count from 1, as the text cursor does. A case lists just the cells that
    // were written; all the others must keep the background.
    struct Case { std::string text; std::vector<TextRun> runs; };
    // One character short of a row: the X after the dots lands in column 40, the last one.
    const std::string dots(39, '.');
    // A carriage return goes back to column 1 of the same row, so in "AB\rC" the C replaces the A.
    // 24 line breaks reach row 25, the last one, without scrolling yet.
    const Case cases[] = {
        {"A", {{1, 1, "A"}}},
        {"\nFile", {{1, 2, "File"}}},
        {"AB\nC", {{1, 1, "AB"}, {1, 2, "C"}}},
        {"AB\rC", {{1, 1, "CB"}}},
        {dots + "XY", {{1, 1, dots + "X"}, {1, 2, "Y"}}},  // wraps after column 40
        // A full row wraps by itself; the line break after it then leaves a blank row.
        {dots + "X\nZ", {{1, 1, dots + "X"}, {1, 3, "Z"}}},
        {std::string(24, '\n') + "Q", {{1, 25, "Q"}}},
        {"\x82t\x82", {{1, 1, "\x82t\x82"}}},  // code page 437 bytes as they are
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.text));
        Fixture fixture;
        ASSERT_TRUE(fixture.display->set_graphics_mode());
        // A colour that the text does not use, so a cell that is written or blanked by mistake
        // shows up in the comparison.
        fixture.display->fill_rectangle(0, 0, 319, 199, 77);
        fixture.display->write_text(c.text);
        // The expected screen is drawn by position, without a text cursor, so a difference points
        // to where Display put the characters rather than to their shapes.
        platform::VgaScreen expected;
        expected.fill_rectangle(0, 0, 319, 199, 77);
        for (const auto& run : c.runs) {
            for (std::size_t index = 0; index < run.text.size(); ++index) {
                // Characters are drawn in colour 15 on 0. The code goes through an unsigned byte
                // because a plain char may be signed, and 0x82 would then be negative.
                expected.draw_character(run.column + static_cast<int>(index), run.row,
                                        static_cast<std::uint8_t>(run.text[index]), 15, 0);
            }
        }
        EXPECT_TRUE(fixture.display->screen().pixels() == expected.pixels());
    }
}

TEST(Display, TextPastTheLastRowScrollsTheScreenUp) {
    Fixture fixture;
    ASSERT_TRUE(fixture.display->set_graphics_mode());
    fixture.display->fill_rectangle(0, 0, 319, 199, 77);
    fixture.display->set_pixel(100, 8, 5);  // in text row 2
    // The 24 line breaks take the cursor to row 25, where A is written; the next one scrolls
    // everything up by one row of 8 pixels, and B goes on the new row 25.
    fixture.display->write_text(std::string(24, '\n') + "A\nB");
    const auto& screen = fixture.display->screen();
    EXPECT_EQ(screen.pixel(100, 0), 5);  // row 2 moved up to row 1
    platform::VgaScreen expected;
    expected.draw_character(1, 24, 'A', 15, 0);  // A was written on row 25, now on 24
    expected.draw_character(1, 25, 'B', 15, 0);
    // Pixel rows 184 to 199 are text rows 24 and 25, as (24 - 1) * 8 = 184; the first 8 pixels
    // across are column 1, which holds both letters.
    for (int y = 184; y < 200; ++y) {
        for (int x = 0; x < 8; ++x) {
            ASSERT_EQ(screen.pixel(x, y), expected.pixel(x, y)) << x << "," << y;
        }
    }
    EXPECT_EQ(screen.pixel(100, 195), 0);  // the new bottom row is blank
    EXPECT_EQ(screen.pixel(100, 185), 77);  // the old bottom row, moved up
}

// The environment settings, set for one test and put back after it.
class ScopedEnvironment {
public:
    ScopedEnvironment(std::string name, std::optional<std::string> value) : m_name(std::move(name)) {
        // The old value is copied into a string at once, because the pointer from getenv may no
        // longer hold after the variable is changed.
        if (const char* old = std::getenv(m_name.c_str())) {
            m_old = old;
        }
        set(value);
    }
    // Objects for the same variable may be nested: they are destroyed in reverse order, so each
    // puts back what it found and the outermost restores the first value.
    ~ScopedEnvironment() { set(m_old); }
    // A copy would put the old value back a second time, perhaps over a newer one.
    ScopedEnvironment(const ScopedEnvironment&) = delete;
    ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;

private:
    void set(const std::optional<std::string>& value) {
        if (value) {
            setenv(m_name.c_str(), value->c_str(), 1);
        } else {
            unsetenv(m_name.c_str());
        }
    }
    std::string m_name;
    // Empty means the variable was not set, and it is then removed again rather than set to an
    // empty text.
    std::optional<std::string> m_old;
};

TEST(DisplaySettings, HoldIsDecimalSeconds) {
    struct Case { std::optional<std::string> value; std::optional<long> milliseconds; };
    // An empty value counts as unset, but "0" is a hold of 0 ms, not the lack of one. Digits may
    // be missing on one side of the point: "10." is 10000 ms and ".75" is 750 ms.
    const Case cases[] = {
        {std::nullopt, std::nullopt}, {"", std::nullopt}, {"2", 2000}, {"0.5", 500},
        {"1.25", 1250},               {"0", 0},           {"10.", 10000}, {".75", 750},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value.value_or("(unset)"));
        ScopedEnvironment hold("PICMEND_HOLD", c.value);
        auto settings = platform::display_settings_from_environment();
        // ASSERT, because the next check reads the hold and must not do so when there is none.
        ASSERT_EQ(settings.hold.has_value(), c.milliseconds.has_value());
        if (c.milliseconds) {
            EXPECT_EQ(settings.hold->count(), *c.milliseconds);
        }
    }
}

TEST(DisplaySettings, AHoldThatIsNoNumberOfSecondsIsRefusedByName) {
    // Signs, exponents, units and leading blanks are refused, though strtod would take "-1", "1e3"
    // and " 1". The last value is made of digits only, so it is refused for its size.
    for (std::string value : {"abc", "-1", "1e3", "2s", "1.2.3", ".", " 1", "999999999"}) {
        SCOPED_TRACE(value);
        ScopedEnvironment hold("PICMEND_HOLD", value);
        try {
            platform::display_settings_from_environment();
            ADD_FAILURE() << "accepted";
        } catch (const platform::DosError& error) {
            EXPECT_EQ(error.message_text(), platform::messages::k_illegal_function_call);
            EXPECT_NE(error.detail().find("PICMEND_HOLD=" + value), std::string::npos) << error.detail();
        }
    }
}

TEST(DisplaySettings, ScreenshotPathComesFromTheEnvironment) {
    // Removes any hold set outside the test, since a malformed one would make reading the settings
    // throw.
    ScopedEnvironment hold("PICMEND_HOLD", std::nullopt);
    {
        ScopedEnvironment screenshot("PICMEND_SCREENSHOT", "/tmp/shot.png");
        EXPECT_EQ(platform::display_settings_from_environment().screenshot, std::filesystem::path("/tmp/shot.png"));
    }
    // An empty path means no screenshot, the same as an unset variable.
    ScopedEnvironment screenshot("PICMEND_SCREENSHOT", "");
    EXPECT_FALSE(platform::display_settings_from_environment().screenshot.has_value());
}

TEST(DisplayChoice, UnknownValuesAreRefusedNamingTheVariableAndTheAcceptedValues) {
    struct Case { std::string variable, value, accepted; };
    // "Headless" is refused because the values are matched with their case.
    const Case cases[] = {
        {"PICMEND_VIDEO", "vga", "auto, window, terminal, headless, none"},
        {"PICMEND_VIDEO", "Headless", "auto, window, terminal, headless, none"},
        {"PICMEND_TERMINAL_GRAPHICS", "ascii", "sixels, kitty, iterm, symbols"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.variable + "=" + c.value);
        // A valid video choice comes first, so the terminal graphics case fails by its own
        // variable. In the other two cases the next line replaces it. The graphics value is thus
        // checked even when the headless display is chosen.
        ScopedEnvironment video("PICMEND_VIDEO", "headless");
        ScopedEnvironment setting(c.variable, c.value);
        try {
            platform::make_display_from_environment();
            ADD_FAILURE() << "accepted";
        } catch (const platform::DosError& error) {
            EXPECT_EQ(error.message_text(), platform::messages::k_device_unavailable);
            EXPECT_NE(error.detail().find(c.variable + "=" + c.value), std::string::npos) << error.detail();
            EXPECT_NE(error.detail().find(c.accepted), std::string::npos) << error.detail();
        }
    }
}

TEST(DisplayChoice, NoneHasNoVgaAndHeadlessHas) {
    struct Case { std::string value; bool graphics; };
    // "none" is a valid choice whose mode cannot be set, unlike the unknown values above, which
    // throw.
    const Case cases[] = {{"none", false}, {"headless", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        ScopedEnvironment video("PICMEND_VIDEO", c.value);
        auto display = platform::make_display_from_environment();
        EXPECT_EQ(display->set_graphics_mode(), c.graphics);
        // With "none" there is no graphics mode to poll in; with "headless" there is, but no key
        // has been typed.
        EXPECT_FALSE(display->poll_key());
        display->return_to_start_mode();
    }
}

}  // namespace
