#include <unistd.h>

#include "platform/video/display.h"
#include "platform/host/raw_terminal.h"

namespace platform {

namespace {

// The screen lives in memory only. There is no keyboard of its own; a user at
// a terminal can still answer a wait for a key.
class HeadlessBackend final : public DisplayBackend {
public:
    bool open() override { return true; }
    void present(const VgaScreen&) override {}
    bool poll_key() override { return false; }
    bool has_keyboard() const override { return false; }

    bool wait_key(std::optional<std::chrono::milliseconds> timeout) override {
        if (!standard_streams_are_terminals()) {
            return false;
        }
        RawTerminalInput input(STDIN_FILENO);
        return input.read_key(timeout);
    }

    void flush_keys() override {
        if (standard_streams_are_terminals()) {
            tcflush(STDIN_FILENO, TCIFLUSH);
        }
    }

    void close() override {}
};

// A machine without VGA: the mode switch always fails.
class NoVgaBackend final : public DisplayBackend {
public:
    bool open() override { return false; }
    void present(const VgaScreen&) override {}
    bool poll_key() override { return false; }
    bool has_keyboard() const override { return false; }
    bool wait_key(std::optional<std::chrono::milliseconds>) override { return false; }
    void flush_keys() override {}
    void close() override {}
};

}  // namespace

std::unique_ptr<DisplayBackend> make_headless_backend() {
    return std::make_unique<HeadlessBackend>();
}

std::unique_ptr<DisplayBackend> make_no_vga_backend() {
    return std::make_unique<NoVgaBackend>();
}

namespace {

// A display that was asked for and cannot be had: as a machine without VGA,
// but it says what is missing.
class MissingBackend final : public DisplayBackend {
public:
    explicit MissingBackend(std::string missing) : m_missing(std::move(missing)) {}
    bool open() override { return false; }
    void present(const VgaScreen&) override {}
    bool poll_key() override { return false; }
    bool has_keyboard() const override { return false; }
    bool wait_key(std::optional<std::chrono::milliseconds>) override { return false; }
    void flush_keys() override {}
    void close() override {}
    std::string missing() const override { return m_missing; }

private:
    std::string m_missing;
};

}  // namespace

std::unique_ptr<DisplayBackend> make_missing_backend(std::string missing) {
    return std::make_unique<MissingBackend>(std::move(missing));
}

}  // namespace platform
