/*
 * Makes a throwaway directory for a test, opens it to other users and clears it away again, with
 * whole-file helpers that throw when a file cannot be opened or written.
 */
#include "tests/support/scoped_temp_dir.h"

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>

namespace test_support {

namespace fs = std::filesystem;

ScopedTempDir::ScopedTempDir() {
    std::string pattern = (fs::temp_directory_path() / "picmend-test-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) {
        throw std::runtime_error("mkdtemp failed");
    }
    m_path = pattern;
    // mkdtemp creates the directory with mode 0700, so other users get in only after this.
    chmod(m_path.c_str(), 0777);
}

ScopedTempDir::~ScopedTempDir() {
    std::error_code ignored;
    // Read-only cases may leave directories without write permission.
    for (auto it = fs::recursive_directory_iterator(m_path, ignored);
         it != fs::recursive_directory_iterator(); it.increment(ignored)) {
        // is_directory follows links, so without the second test chmod could reach a directory
        // outside the tree. The mode is set before the iterator steps on, since that step opens
        // the directory.
        if (it->is_directory(ignored) && !it->is_symlink(ignored)) {
            chmod(it->path().c_str(), 0777);
        }
    }
    fs::remove_all(m_path, ignored);
}

fs::path ScopedTempDir::make_directory(std::string_view relative) const {
    fs::path directory = m_path / fs::path(relative);
    fs::create_directories(directory);
    // The umask cuts the mode that create_directories gives, so it is set again here.
    chmod(directory.c_str(), 0777);
    return directory;
}

std::string read_file(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        throw std::runtime_error("cannot read " + path.string());
    }
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void write_file(const fs::path& path, std::string_view bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out) {
        throw std::runtime_error("cannot write " + path.string());
    }
}

}  // namespace test_support
