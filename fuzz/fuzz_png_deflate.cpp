// Compresses arbitrary bytes with the PNG writer's deflate and inflates them
// back with zlib: the stream must be one zlib takes, give back every byte,
// and stay within the stored size. The first byte, when there is one,
// repeats the rest in runs of that many bytes, so that runs, long matches
// and block borders all come up.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>
#include <zlib.h>

#include "tools/libraries/picture_io/run_length_deflate.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::vector<std::uint8_t> bytes;
    if (size > 0) {
        const std::size_t repeat = data[0] % 64 + 1;
        for (std::size_t at = 1; at < size; ++at) {
            bytes.insert(bytes.end(), repeat, data[at]);
        }
    }
    std::vector<std::uint8_t> stream;
    tools::deflate_runs(bytes, stream);
    if (stream.size() > bytes.size() + bytes.size() / 1000 + 16) {
        std::abort();
    }
    std::vector<std::uint8_t> back(bytes.size() + 1);
    uLongf back_size = static_cast<uLongf>(back.size());
    if (uncompress(back.data(), &back_size, stream.data(), static_cast<uLong>(stream.size())) != Z_OK ||
        back_size != bytes.size() || !std::equal(bytes.begin(), bytes.end(), back.begin())) {
        std::abort();
    }
    return 0;
}
