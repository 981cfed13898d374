// Feeds arbitrary bytes to the run configuration reader as "c:\mixolane.004"
// on a temporary drive C.
#include <cstddef>
#include <cstdint>

#include "fuzz/temporary_drive.h"
#include "picmend/run_configuration.h"
#include "platform/core/dos_error.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static fuzz::TemporaryDrive drive("fuzz_run_configuration");
    drive.file_holding("mixolane.004", data, size);
    try {
        picmend::read_run_configuration(drive.file_system());
    } catch (const platform::DosError&) {
        // "Input past end of file" when the file holds fewer than 14 items.
    }
    return 0;
}
