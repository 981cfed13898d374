#include "picmend/splash_lookup.h"

#include <system_error>

#include "platform/core/cp437.h"
#include "platform/core/dos_path.h"

namespace picmend {
namespace {

bool is_file(const std::filesystem::path& path) {
    std::error_code error;
    const auto status = std::filesystem::status(path, error);
    return !error && std::filesystem::exists(status) && !std::filesystem::is_directory(status);
}

// The file `name` in the host directory `directory`: the exact spelling
// first, else a spelling that differs only in case, from the file system's
// listing of the directory.
std::optional<std::filesystem::path> find_in_directory(platform::DosFileSystem& file_system,
                                                       const std::filesystem::path& directory,
                                                       const std::string& host_name) {
    const std::filesystem::path exact = directory / host_name;
    if (is_file(exact)) {
        return exact;
    }
    // A directory that cannot be read holds no splash picture for us.
    platform::Result<std::vector<platform::DirectoryEntry>> entries = file_system.entries_of(directory);
    if (!entries) {
        return std::nullopt;
    }
    for (const platform::DirectoryEntry& entry : *entries) {
        if (platform::same_dos_name(entry.name, host_name) && is_file(directory / entry.name)) {
            return directory / entry.name;
        }
    }
    return std::nullopt;
}

// A name with a drive or a directory part is looked for only where it says;
// so is a name with a colon, which no DOS name holds.
bool is_looked_for_only_where_it_says(const platform::DosPath& path) {
    return !path.is_name_alone() || path.names().front().cp437.find(':') != std::string::npos;
}

}  // namespace

std::string splash_file_name(std::string_view name) {
    std::string file_name(name);
    if (file_name.find('.') == std::string::npos) {
        file_name += ".GIF";
    }
    return file_name;
}

SplashLookupResult find_splash_picture(std::string_view name, platform::DosFileSystem& fs,
                                 const std::filesystem::path& program_directory) {
    const std::string file_name = splash_file_name(name);
    const platform::DosPath path = platform::parse_dos_path(file_name);
    platform::ResolvedPath here = fs.resolve(path, platform::NewNameCase::upper);
    SplashLookupResult lookup;
    // A name not there is said as it is spelt, found in any case.
    lookup.places.push_back(here.exists || path.names().empty() ? here.host
                                                               : here.host.parent_path() / path.names().back().host);
    if (here.exists && is_file(here.host)) {
        lookup.file = here;
        lookup.in_current_directory = true;
        return lookup;
    }
    if (is_looked_for_only_where_it_says(path) || program_directory.empty()) {
        return lookup;
    }
    const std::string& host_name = path.names().front().host;
    const std::filesystem::path directories[] = {
        program_directory,
        (program_directory / ".." / "share" / "picmend").lexically_normal(),
    };
    for (const auto& directory : directories) {
        lookup.places.push_back(directory / host_name);
        if (auto found = find_in_directory(fs, directory, host_name)) {
            lookup.file = platform::ResolvedPath{file_name, *found, true};
            return lookup;
        }
    }
    return lookup;
}

}  // namespace picmend
