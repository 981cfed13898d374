#pragma once

#include <chrono>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace test_support {

// The path of a program built into build/bin, such as "picmend".
std::filesystem::path program_path(std::string_view name);

// Where a program's standard output goes.
enum class StandardOutput {
    pipe,         // read by the test (ProcessResult::standard_output)
    closed,       // no descriptor 1 at all
    full_device,  // /dev/full: every write fails with ENOSPC
    closed_pipe,  // a pipe nobody reads any more: writes fail with EPIPE (or SIGPIPE)
};

struct ProcessOptions {
    std::vector<std::string> arguments;                       // after the program name
    std::map<std::string, std::string> environment;           // set or overridden
    std::vector<std::string> unset_environment;               // removed
    std::filesystem::path working_directory;                  // empty: the test's own
    std::optional<std::string> standard_input;                // nothing: /dev/null
    // Standard input is a pseudo-terminal in line mode, without echo, on
    // which `standard_input` is typed ahead, then Ctrl-D (the input's end);
    // standard output and standard error stay as they are.
    bool standard_input_is_terminal = false;
    StandardOutput standard_output = StandardOutput::pipe;
    bool as_unprivileged_user = false;                        // via setpriv, as nobody
    std::optional<unsigned long> file_size_limit;             // RLIMIT_FSIZE in bytes
    std::chrono::milliseconds timeout{60'000};
};

struct ProcessResult {
    int exit_status = -1;   // when it exited
    int signal = 0;         // when a signal ended it
    bool timed_out = false;
    std::string standard_output;
    std::string standard_error;
};

// How a test runs one of the tools in its temporary `directory`: started
// there with `arguments`, with the directory as drive C and no display.
ProcessOptions tool_options(const std::filesystem::path& directory, std::vector<std::string> arguments = {});

// How many times `part` stands in a program's output, not overlapping.
std::size_t count_of(std::string_view output, std::string_view part);

// Runs a program to its end with pipes for its standard streams. The
// environment is the test's own, less PICMEND_*/DOS_DRIVE_*/DISPLAY settings
// (so nothing leaks in from the developer's shell), plus `environment`.
ProcessResult run_process(const std::filesystem::path& program, const ProcessOptions& options);

// A program on a real pseudo-terminal, driven step by step: read what it
// shows, type into it, wait for its end. TERM is "xterm" unless `options`
// set it.
class PtyProcess {
public:
    PtyProcess(const std::filesystem::path& program, const ProcessOptions& options,
               unsigned short rows = 25, unsigned short columns = 80);
    ~PtyProcess();
    PtyProcess(const PtyProcess&) = delete;
    PtyProcess& operator=(const PtyProcess&) = delete;

    // Reads output until it contains `text` (true) or `timeout` passes (false).
    bool read_until(std::string_view text, std::chrono::milliseconds timeout = std::chrono::seconds(20));
    // Types bytes as a user would.
    void type(std::string_view bytes);
    // Reads the rest of the output and waits for the program to end.
    ProcessResult wait(std::chrono::milliseconds timeout = std::chrono::seconds(60));
    // Sends a signal to the program.
    void send_signal(int signal_number);
    // Gives the terminal a new size, as when its window is resized.
    void resize(unsigned short rows, unsigned short columns);
    // Whether the program is still running after `grace` more time.
    bool still_running_after(std::chrono::milliseconds grace);
    // Waits until the program stops itself (SIGSTOP) or ends; true if stopped.
    bool wait_until_stopped(std::chrono::milliseconds timeout = std::chrono::seconds(30));
    // Everything the program wrote so far, escape sequences included.
    const std::string& output() const { return m_output; }
    // The terminal's settings as the program left them (the pty's slave side).
    bool terminal_is_canonical_with_echo() const;
    // Waits until the program has set the terminal to raw keys (a key wait
    // sets them after it shows its text: a key typed before would be
    // flushed as typed ahead); false after five seconds.
    bool wait_for_raw_mode() const;
    int pid() const { return m_pid; }

private:
    void pump(std::chrono::milliseconds timeout);
    // Keeps how the program ended, with all it wrote.
    void record_end(int status, bool timed_out);
    int m_master = -1;
    int m_pid = -1;
    std::string m_output;
    std::optional<ProcessResult> m_result;
};

}  // namespace test_support
