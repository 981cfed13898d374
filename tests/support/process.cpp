/*
 * Starts programs as child processes and collects what they write and how they end, either in one
 * go over pipes or step by step over a pseudo-terminal. Both ways build the argument list and a
 * filtered environment before the fork, and both children go through the same exec step. The pipe
 * variant serves input and output together with poll until both outputs have ended, then reaps the
 * child. The terminal variant gathers output in one growing buffer whenever a method pumps it;
 * once a result is stored, the child has been reaped and its process id is used up.
 */
#include "tests/support/process.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <stdexcept>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

extern char** environ;

namespace test_support {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

fs::path program_path(std::string_view name) {
    return fs::path(PICMEND_BIN_DIR) / std::string(name);
}

ProcessOptions tool_options(const fs::path& directory, std::vector<std::string> arguments) {
    ProcessOptions options;
    options.arguments = std::move(arguments);
    options.working_directory = directory;
    options.environment = {{"DOS_DRIVE_C", directory.string()}, {"PICMEND_VIDEO", "none"}};
    return options;
}

std::size_t count_of(std::string_view output, std::string_view part) {
    std::size_t count = 0;
    // The search resumes after the whole match, so "aa" counts twice in "aaaa". The part must not
    // be empty, or the position would not advance.
    for (std::size_t at = output.find(part); at != std::string_view::npos; at = output.find(part, at + part.size())) {
        ++count;
    }
    return count;
}

namespace {

bool is_controlled_setting(std::string_view entry) {
    // Prefixes without an equals sign cover a whole family of variables; those with one match a
    // single name exactly.
    return entry.starts_with("PICMEND_") || entry.starts_with("DOS_DRIVE_") ||
           entry.starts_with("DISPLAY=") || entry.starts_with("WAYLAND_DISPLAY=") ||
           entry.starts_with("XDG_DATA_HOME=");
}

std::vector<std::string> build_environment(const ProcessOptions& options) {
    std::vector<std::string> result;
    for (char** entry = environ; *entry != nullptr; ++entry) {
        std::string_view text(*entry);
        std::string_view name = text.substr(0, text.find('='));
        // Inherited entries that the options override are left out here, so the name does not
        // appear twice once the new value is appended below. The unset list filters inherited
        // entries alone: a name that is in both ends up set.
        if (is_controlled_setting(text) || options.environment.contains(std::string(name))) {
            continue;
        }
        bool unset = false;
        for (const auto& removed : options.unset_environment) {
            unset = unset || removed == name;
        }
        if (!unset) {
            result.emplace_back(text);
        }
    }
    for (const auto& [name, value] : options.environment) {
        result.push_back(name + "=" + value);
    }
    return result;
}

std::vector<std::string> build_arguments(const fs::path& program, const ProcessOptions& options) {
    std::vector<std::string> arguments;
    if (options.as_unprivileged_user) {
        // setpriv replaces itself with the program it is given, so the process id and exit status
        // seen by the parent are still the program's.
        arguments = {"/usr/bin/setpriv", "--reuid=nobody", "--regid=nogroup", "--clear-groups"};
    }
    arguments.push_back(program.string());
    arguments.insert(arguments.end(), options.arguments.begin(), options.arguments.end());
    return arguments;
}

// In the child, after fork: become the program.
[[noreturn]] void exec_child(const std::vector<std::string>& arguments,
                             const std::vector<std::string>& environment, const ProcessOptions& options) {
    if (!options.working_directory.empty() && chdir(options.working_directory.c_str()) != 0) {
        // _exit ends the child without running the exit handlers or flushing the stdio buffers it
        // copied from the test process. 127 is the status shells use for a command that could not
        // be run.
        _exit(127);
    }
    if (options.file_size_limit) {
        rlimit limit{*options.file_size_limit, *options.file_size_limit};
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    // Ignored signals stay ignored across execve, and run_process ignores SIGPIPE in the test
    // process. Without the reset, a later child would inherit that and get EPIPE where it would
    // normally be killed.
    signal(SIGPIPE, SIG_DFL);
    signal(SIGXFSZ, SIG_DFL);
    std::vector<char*> argv;
    for (const auto& argument : arguments) {
        argv.push_back(const_cast<char*>(argument.c_str()));
    }
    argv.push_back(nullptr);
    std::vector<char*> envp;
    for (const auto& entry : environment) {
        envp.push_back(const_cast<char*>(entry.c_str()));
    }
    envp.push_back(nullptr);
    // The first argument is used as a path, with no search through PATH. execve returns only on
    // failure, so the next line is reached just then.
    execve(argv[0], argv.data(), envp.data());
    _exit(127);
}

// Fills in one of the two fields; the other keeps its default, so a program killed by a signal
// shows exit status -1.
void fill_status(ProcessResult& result, int status) {
    if (WIFEXITED(status)) {
        result.exit_status = WEXITSTATUS(status);
    } else if (WIFSIGNALED(status)) {
        result.signal = WTERMSIG(status);
    }
}

}  // namespace

ProcessResult run_process(const fs::path& program, const ProcessOptions& options) {
    auto arguments = build_arguments(program, options);
    auto environment = build_environment(options);
    int in_pipe[2], out_pipe[2], err_pipe[2];
    // Close-on-exec removes the original pipe ends from the program, while the copies made by dup2
    // lose the flag and survive. Otherwise the program would itself hold the writing end of its
    // input and not see that input end.
    if (pipe2(in_pipe, O_CLOEXEC) != 0 || pipe2(out_pipe, O_CLOEXEC) != 0 || pipe2(err_pipe, O_CLOEXEC) != 0) {
        throw std::runtime_error("pipe failed");
    }
    if (options.standard_output == StandardOutput::closed_pipe) {
        // No reader from the start: the program's first write meets a broken pipe.
        close(out_pipe[0]);
        out_pipe[0] = -1;
    }
    int terminal = -1;  // the keyboard side of a terminal on standard input
    int terminal_input = -1;
    if (options.standard_input_is_terminal) {
        if (openpty(&terminal, &terminal_input, nullptr, nullptr, nullptr) != 0) {
            throw std::runtime_error("openpty failed");
        }
        fcntl(terminal, F_SETFD, FD_CLOEXEC);
        fcntl(terminal_input, F_SETFD, FD_CLOEXEC);
        termios settings{};
        tcgetattr(terminal_input, &settings);
        // Echoed text would come back on the keyboard side, which is not read here.
        settings.c_lflag &= static_cast<tcflag_t>(~ECHO);
        tcsetattr(terminal_input, TCSANOW, &settings);
        // Typed ahead: the line discipline keeps the lines until they are read.
        const std::string typed = options.standard_input.value_or("") + "\x04";
        if (write(terminal, typed.data(), typed.size()) != static_cast<ssize_t>(typed.size())) {
            throw std::runtime_error("typing on the terminal failed");
        }
    }
    pid_t pid = fork();
    if (pid < 0) {
        throw std::runtime_error("fork failed");
    }
    if (pid == 0) {
        if (terminal_input >= 0) {
            dup2(terminal_input, 0);
        } else if (options.standard_input) {
            dup2(in_pipe[0], 0);
        } else {
            int null_fd = open("/dev/null", O_RDONLY);
            dup2(null_fd, 0);
        }
        switch (options.standard_output) {
        case StandardOutput::closed:
            close(1);
            break;
        case StandardOutput::full_device:
            dup2(open("/dev/full", O_WRONLY | O_CLOEXEC), 1);
            break;
        default:
            dup2(out_pipe[1], 1);
            break;
        }
        dup2(err_pipe[1], 2);
        exec_child(arguments, environment, options);
    }
    // The parent drops its copies of the child's ends. With a writing end still open here, reading
    // an output pipe would not reach its end and the loop below would run until the timeout.
    close(in_pipe[0]);
    close(out_pipe[1]);
    close(err_pipe[1]);
    if (terminal_input >= 0) {
        close(terminal_input);
    }
    if (options.standard_output != StandardOutput::pipe && out_pipe[0] >= 0) {
        close(out_pipe[0]);
        out_pipe[0] = -1;
    }

    ProcessResult result;
    std::string input = options.standard_input.value_or("");
    std::size_t written = 0;
    int in_fd = in_pipe[1];
    if (!options.standard_input || options.standard_input_is_terminal) {
        close(in_fd);
        in_fd = -1;
    }
    // A blocking write of a large input could deadlock: the program may itself be stuck writing
    // output that is not being read meanwhile.
    fcntl(in_fd, F_SETFL, O_NONBLOCK);
    // Writing to a program that has closed its input then fails with EPIPE, which closes in_fd
    // below, instead of killing the test process.
    signal(SIGPIPE, SIG_IGN);
    int out_fd = out_pipe[0];
    int err_fd = err_pipe[0];
    auto deadline = Clock::now() + options.timeout;
    while (out_fd >= 0 || err_fd >= 0) {
        // Closing the pipe is what tells the program its input has ended. With an empty input this
        // happens in the first round.
        if (in_fd >= 0 && written == input.size()) {
            close(in_fd);
            in_fd = -1;
        }
        // poll skips negative descriptors and reports no events for them, so a finished stream
        // keeps its place and the indices below stay valid.
        pollfd fds[3] = {{out_fd, POLLIN, 0}, {err_fd, POLLIN, 0}, {in_fd, POLLOUT, 0}};
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0) {
            result.timed_out = true;
            kill(pid, SIGKILL);
            break;
        }
        if (poll(fds, 3, static_cast<int>(left)) < 0 && errno != EINTR) {
            break;
        }
        char buffer[65536];
        for (int index = 0; index < 2; ++index) {
            int& fd = index == 0 ? out_fd : err_fd;
            // A hang-up without data counts as readable too, because the read that then returns 0
            // is what closes the descriptor and lets the loop finish.
            if (fd >= 0 && (fds[index].revents & (POLLIN | POLLHUP | POLLERR))) {
                ssize_t count = read(fd, buffer, sizeof buffer);
                if (count > 0) {
                    (index == 0 ? result.standard_output : result.standard_error).append(buffer, count);
                } else if (count == 0 || errno != EINTR) {
                    close(fd);
                    fd = -1;
                }
            }
        }
        if (in_fd >= 0 && (fds[2].revents & (POLLOUT | POLLERR | POLLHUP))) {
            ssize_t count = write(in_fd, input.data() + written, input.size() - written);
            if (count > 0) {
                written += static_cast<std::size_t>(count);
            } else if (errno != EAGAIN && errno != EINTR) {
                close(in_fd);
                in_fd = -1;
            }
        }
    }
    // After a timeout or a failed poll, some descriptors are still open.
    for (int fd : {in_fd, out_fd, err_fd}) {
        if (fd >= 0) {
            close(fd);
        }
    }
    int status = 0;
    waitpid(pid, &status, 0);
    fill_status(result, status);
    // The keyboard side stays open until the child is reaped; closing it sooner would hang up the
    // terminal under the program's input.
    if (terminal >= 0) {
        close(terminal);
    }
    return result;
}

PtyProcess::PtyProcess(const fs::path& program, const ProcessOptions& given_options, unsigned short rows,
                       unsigned short columns) {
    // The terminal is an xterm unless the test says otherwise, whatever the
    // shell that runs the tests has.
    ProcessOptions options = given_options;
    options.environment.try_emplace("TERM", "xterm");
    auto arguments = build_arguments(program, options);
    auto environment = build_environment(options);
    winsize size{};
    size.ws_row = rows;
    size.ws_col = columns;
    // forkpty puts the terminal on the child's descriptors 0, 1 and 2, so the options for standard
    // streams and the timeout have no effect here. The size is in place before the program starts.
    m_pid = forkpty(&m_master, nullptr, nullptr, &size);
    if (m_pid < 0) {
        throw std::runtime_error("forkpty failed");
    }
    if (m_pid == 0) {
        exec_child(arguments, environment, options);
    }
    fcntl(m_master, F_SETFL, O_NONBLOCK);
}

PtyProcess::~PtyProcess() {
    // Once a result is stored the child has been reaped and the system may reuse its id, so
    // neither kill nor waitpid may be used on it.
    if (!m_result) {
        kill(m_pid, SIGKILL);
        int status = 0;
        waitpid(m_pid, &status, 0);
    }
    if (m_master >= 0) {
        close(m_master);
    }
}

// Waits up to the timeout for the first output, then takes all that is there. The descriptor is
// non-blocking, so the loop ends when read has nothing more or the other side is closed.
void PtyProcess::pump(std::chrono::milliseconds timeout) {
    pollfd fd{m_master, POLLIN, 0};
    if (poll(&fd, 1, static_cast<int>(timeout.count())) <= 0) {
        return;
    }
    char buffer[65536];
    for (;;) {
        ssize_t count = read(m_master, buffer, sizeof buffer);
        if (count <= 0) {
            return;
        }
        m_output.append(buffer, count);
    }
}

bool PtyProcess::read_until(std::string_view text, std::chrono::milliseconds timeout) {
    auto deadline = Clock::now() + timeout;
    // The search covers all output since the start, so text shown before the call matches at once,
    // and text split over two reads is still found.
    while (m_output.find(text) == std::string::npos) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        if (left.count() <= 0) {
            return false;
        }
        pump(std::min(left, std::chrono::milliseconds(50)));
    }
    return true;
}

void PtyProcess::type(std::string_view bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        ssize_t count = write(m_master, bytes.data() + done, bytes.size() - done);
        if (count > 0) {
            done += static_cast<std::size_t>(count);
        } else if (errno != EAGAIN && errno != EINTR) {
            return;
        }
    }
}

void PtyProcess::send_signal(int signal_number) {
    kill(m_pid, signal_number);
}

void PtyProcess::resize(unsigned short rows, unsigned short columns) {
    winsize size{};
    size.ws_row = rows;
    size.ws_col = columns;
    // The kernel tells the program with SIGWINCH, as a terminal window does.
    ioctl(m_master, TIOCSWINSZ, &size);
}

bool PtyProcess::still_running_after(std::chrono::milliseconds grace) {
    auto deadline = Clock::now() + grace;
    while (Clock::now() < deadline) {
        // Pumping during the grace time keeps the program from blocking on a full terminal buffer,
        // which would make it look alive.
        pump(std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()));
    }
    int status = 0;
    if (m_result) {
        return false;
    }
    if (waitpid(m_pid, &status, WNOHANG) == m_pid) {
        record_end(status, false);
        return false;
    }
    return true;
}

bool PtyProcess::wait_until_stopped(std::chrono::milliseconds timeout) {
    auto deadline = Clock::now() + timeout;
    while (Clock::now() < deadline) {
        pump(std::chrono::milliseconds(10));
        int status = 0;
        // WUNTRACED makes waitpid report a stop as well as an end. An end reaps the child, so it
        // is recorded at once for wait and the destructor.
        pid_t done = waitpid(m_pid, &status, WNOHANG | WUNTRACED);
        if (done == m_pid) {
            if (WIFSTOPPED(status)) {
                return true;
            }
            record_end(status, false);
            return false;
        }
    }
    return false;
}

bool PtyProcess::terminal_is_canonical_with_echo() const {
    termios settings{};
    if (tcgetattr(m_master, &settings) != 0) {
        return false;
    }
    return (settings.c_lflag & ICANON) && (settings.c_lflag & ECHO);
}

bool PtyProcess::wait_for_raw_mode() const {
    // 500 attempts 10 ms apart make the five seconds. Clearing either line mode or echo is enough
    // to count as raw.
    for (int attempt = 0; attempt < 500; ++attempt) {
        if (!terminal_is_canonical_with_echo()) {
            return true;
        }
        usleep(10'000);
    }
    return false;
}

ProcessResult PtyProcess::wait(std::chrono::milliseconds timeout) {
    if (!m_result) {
        auto deadline = Clock::now() + timeout;
        int status = 0;
        bool timed_out = false;
        for (;;) {
            // Output is drained between checks because a program blocked on a full terminal would
            // not end. A blocking waitpid could therefore wait forever.
            pump(std::chrono::milliseconds(20));
            if (waitpid(m_pid, &status, WNOHANG) == m_pid) {
                break;
            }
            if (Clock::now() > deadline) {
                timed_out = true;
                kill(m_pid, SIGKILL);
                waitpid(m_pid, &status, 0);
                break;
            }
        }
        record_end(status, timed_out);
    }
    // Whatever it wrote before its end may have arrived since.
    pump(std::chrono::milliseconds(20));
    // The stored result holds the output as of the recorded end, so it is refreshed with what the
    // last pump added.
    m_result->standard_output = m_output;
    return *m_result;
}

void PtyProcess::record_end(int status, bool timed_out) {
    pump(std::chrono::milliseconds(20));
    ProcessResult result;
    result.timed_out = timed_out;
    fill_status(result, status);
    result.standard_output = m_output;
    m_result = result;
}

}  // namespace test_support
