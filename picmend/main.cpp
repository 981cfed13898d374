// picmend: restores a shuffled picture with its key, as c:\mixolane.004 says.

#include <string_view>
#include <vector>

#include "picmend/program.h"

int main(int argc, char** argv) {
    std::vector<std::string_view> arguments(argv + 1, argv + argc);
    return picmend::run_program(arguments, {.program_directory = picmend::running_program_directory()});
}
