#pragma once

#include <filesystem>
#include <functional>
#include <span>
#include <string_view>

namespace picmend {

// What the program that starts a run adds to it: where the program lies (the
// splash picture is looked for there next) and, in a test program only, what
// the run tells when it reaches a stage.
struct ProgramSetting {
    std::filesystem::path program_directory;
    std::function<void(std::string_view stage)> on_stage = {};
};

// The whole restorer program: answers --help and --version, builds the real
// platform pieces, runs, and turns an escaped failure into the fatal error
// report. Returns the exit status.
int run_program(std::span<const std::string_view> arguments, const ProgramSetting& setting);

// The directory of the running program, from /proc/self/exe; empty when the
// system does not say.
std::filesystem::path running_program_directory();

}  // namespace picmend
