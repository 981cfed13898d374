// Runs a program as on a file system without unnamed temporary files (every
// open with O_TMPFILE fails with EOPNOTSUPP), so that the end-to-end tests
// see what the programs do there: unnamed_files_refused PROGRAM [ARGUMENT...]
#include <cstdio>
#include <exception>
#include <unistd.h>

#include "tests/support/unnamed_files_refused.h"

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: unnamed_files_refused PROGRAM [ARGUMENT...]\n");
        return 2;
    }
    try {
        test_support::refuse_unnamed_files();
    } catch (const std::exception& error) {
        std::fprintf(stderr, "unnamed_files_refused: %s\n", error.what());
        return 127;
    }
    execv(argv[1], argv + 1);
    std::perror(argv[1]);
    return 127;
}
