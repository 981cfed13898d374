// The restorer with one addition for tests: PICMEND_TEST_STOP_AT=<stage>
// makes the run stop itself (SIGSTOP) when it reaches that stage, so a test
// can act in the middle of a run without guessing at timing. The released
// picmend has no such hook.

#include <csignal>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "picmend/program.h"

int main(int argc, char** argv) {
    std::vector<std::string_view> arguments(argv + 1, argv + argc);
    const char* stop_at = std::getenv("PICMEND_TEST_STOP_AT");
    picmend::ProgramSetting setting{.program_directory = PICMEND_BIN_DIR};
    if (stop_at != nullptr) {
        setting.on_stage = [stop = std::string(stop_at)](std::string_view stage) {
            if (stage == stop) {
                std::raise(SIGSTOP);
            }
        };
    }
    return picmend::run_program(arguments, setting);
}
