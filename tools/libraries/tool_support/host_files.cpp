#include "tools/libraries/tool_support/host_files.h"

#include "platform/host/atomic_file.h"
#include "platform/core/cp437.h"
#include "platform/core/dos_error.h"
#include "platform/host/whole_file.h"
#include "tools/libraries/tool_support/tool_messages.h"

namespace tools {

platform::ResolvedPath host_path(std::string_view argument) {
    platform::ResolvedPath path;
    // Reports name the path once, as typed; `dos` keeps its code page 437
    // form for what reads names as DOS text.
    path.typed = std::string(argument);
    path.dos = platform::utf8_to_cp437(argument);
    const std::filesystem::path given{std::string(argument)};
    std::error_code error;
    path.host = std::filesystem::absolute(given, error);
    if (error) {
        path.host = given;
    }
    path.exists = std::filesystem::exists(path.host, error);
    return path;
}

std::optional<std::string> folder_problem(const std::filesystem::path& directory) {
    std::error_code error;
    const std::filesystem::file_status status = std::filesystem::status(directory, error);
    if (std::filesystem::is_directory(status)) {
        return std::nullopt;
    }
    if (status.type() == std::filesystem::file_type::not_found) {
        return "does not exist";
    }
    if (error) {
        return "cannot be reached (" + platform::reason_for_errno(error.value()) + ")";
    }
    return "is no directory";
}

std::vector<std::uint8_t> read_input_file(const platform::ResolvedPath& path, std::uint64_t limit,
                                          std::string_view what_fits, const std::string& operation) {
    // Judged by its size first, so a huge file is never read to be refused.
    std::error_code error;
    const std::uintmax_t size = std::filesystem::file_size(path.host, error);
    const auto too_large = [&] {
        return platform::DosError(messages::k_file_too_large, operation,
                                  platform::describe_path(path) + " holds more than " +
                                      std::to_string(limit >> 20) + " MiB; " + std::string(what_fits) +
                                      " is far smaller");
    };
    if (!error && size > limit) {
        throw too_large();
    }
    std::vector<std::uint8_t> bytes = platform::read_whole_file_bytes(path, operation);
    if (bytes.size() > limit) {
        throw too_large();
    }
    return bytes;
}

void write_file_atomically(const platform::ResolvedPath& path, std::span<const std::uint8_t> bytes,
                           const std::string& operation) {
    // A new file gets the mode an ordinary Linux tool gives it: 0666 less the umask.
    platform::replace_file(path, bytes, platform::ordinary_new_file_mode(), operation);
}

}  // namespace tools
