// Feeds arbitrary bytes to the key file reader as a key file on a temporary
// drive C.
#include <cstddef>
#include <cstdint>

#include "common/key_file.h"
#include "fuzz/temporary_drive.h"
#include "platform/core/dos_error.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static fuzz::TemporaryDrive drive("fuzz_key_file");
    try {
        common::read_key_file(drive.file_holding("FUZZ.KEY", data, size));
    } catch (const platform::DosError&) {
        // "Input past end of file" and "Overflow" are the reader's refusals.
    }
    return 0;
}
