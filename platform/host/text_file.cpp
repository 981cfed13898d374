#include "platform/host/text_file.h"

#include "platform/host/whole_file.h"

namespace platform {

namespace {

constexpr char k_end_of_text = 0x1A;

}  // namespace

std::string read_text_file(const ResolvedPath& path, std::string operation) {
    std::string text = read_whole_file(path, operation);
    // Nothing after the end-of-text byte counts.
    if (std::size_t end = text.find(k_end_of_text); end != std::string::npos) {
        text.resize(end);
    }
    return text;
}

}  // namespace platform
