// Whole permforge runs: typing a name, the draw, the checks with their
// 294,528 progress redraws, the key file. Output to a pipe, and output to a
// pseudo-terminal, where the renderer must not become the cost of the run.

#include <benchmark/benchmark.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <pty.h>
#include <string>
#include <string_view>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/host/host_io.h"

namespace {

namespace fs = std::filesystem;

const std::string k_program = std::string(PICMEND_BIN_DIR) + "/permforge";

class WorkDirectory {
public:
    WorkDirectory() {
        std::string pattern = (fs::temp_directory_path() / "permforge-bench-XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr) {
            std::abort();
        }
        m_path = pattern;
    }
    ~WorkDirectory() { fs::remove_all(m_path); }
    const fs::path& path() const { return m_path; }

private:
    fs::path m_path;
};

[[noreturn]] void become_permforge(const fs::path& directory) {
    if (chdir(directory.c_str()) != 0) {
        _exit(127);
    }
    setenv("DOS_DRIVE_C", directory.c_str(), 1);
    execl(k_program.c_str(), "permforge", static_cast<char*>(nullptr));
    _exit(127);
}

// Reads until the other end closes (EOF, or EIO on a pty master); returns
// the byte count.
std::size_t drain(int fd) {
    char buffer[65536];
    std::size_t total = 0;
    for (;;) {
        ssize_t count = read(fd, buffer, sizeof buffer);
        if (count > 0) {
            total += static_cast<std::size_t>(count);
        } else if (count < 0 && errno == EINTR) {
            continue;
        } else {
            return total;
        }
    }
}

// Waits for the run, then removes its key outside the timing: each run makes
// a new key, as a run over an existing one would stop to ask.
void finish(benchmark::State& state, pid_t pid, const fs::path& directory) {
    int status = 0;
    waitpid(pid, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        state.SkipWithError("permforge failed");
    }
    state.PauseTiming();
    fs::remove(directory / "BENCH.KEY");
    state.ResumeTiming();
}

void BM_permforge_to_pipe(benchmark::State& state) {
    WorkDirectory directory;
    std::size_t shown = 0;
    for (auto _ : state) {
        int input[2];
        int output[2];
        if (pipe(input) != 0 || pipe(output) != 0) {
            std::abort();
        }
        pid_t pid = fork();
        if (pid == 0) {
            dup2(input[0], 0);
            dup2(output[1], 1);
            close(input[1]);
            close(output[0]);
            become_permforge(directory.path());
        }
        close(input[0]);
        close(output[1]);
        static_cast<void>(platform::write_all(input[1], "BENCH\n"));
        close(input[1]);
        shown = drain(output[0]);
        close(output[0]);
        finish(state, pid, directory.path());
    }
    state.counters["output_bytes"] = static_cast<double>(shown);
}

void BM_permforge_to_terminal(benchmark::State& state) {
    WorkDirectory directory;
    std::size_t shown = 0;
    for (auto _ : state) {
        int master = -1;
        winsize size{};
        size.ws_row = 25;
        size.ws_col = 80;
        pid_t pid = forkpty(&master, nullptr, nullptr, &size);
        if (pid == 0) {
            become_permforge(directory.path());
        }
        // Typed ahead: the terminal keeps the line until the program reads it.
        static_cast<void>(platform::write_all(master, "BENCH\r"));
        shown = drain(master);
        close(master);
        finish(state, pid, directory.path());
    }
    state.counters["output_bytes"] = static_cast<double>(shown);
}

}  // namespace

BENCHMARK(BM_permforge_to_pipe)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_permforge_to_terminal)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_MAIN();
