#pragma once

// Helpers for the tests of the DOS file side: a current directory that is put
// back, environment settings that are put back, and checks run as an
// unprivileged user (root passes every permission check, so read-only cases
// must run as someone else).
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <grp.h>
#include <optional>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "platform/core/dos_path.h"

namespace file_test_support {

// A file given by its host path, as the path resolution would hand it over,
// with `dos` as the name the user wrote.
inline platform::ResolvedPath resolved_path(const std::filesystem::path& host, std::string dos) {
    platform::ResolvedPath path;
    path.dos = std::move(dos);
    path.host = host;
    path.exists = std::filesystem::exists(host);
    return path;
}

// The names in a directory, sorted.
inline std::vector<std::string> names_in(const std::filesystem::path& directory) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(directory)) {
        names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

// Changes the current directory for as long as it lives.
class ScopedCurrentDirectory {
public:
    explicit ScopedCurrentDirectory(const std::filesystem::path& directory)
        : m_previous(std::filesystem::current_path()) {
        std::filesystem::current_path(directory);
    }
    ~ScopedCurrentDirectory() {
        std::error_code ignored;
        std::filesystem::current_path(m_previous, ignored);
    }
    ScopedCurrentDirectory(const ScopedCurrentDirectory&) = delete;
    ScopedCurrentDirectory& operator=(const ScopedCurrentDirectory&) = delete;

private:
    std::filesystem::path m_previous;
};

// Sets (or, with nothing, unsets) one environment variable for as long as it lives.
class ScopedEnvironment {
public:
    ScopedEnvironment(std::string name, std::optional<std::string> value) : m_name(std::move(name)) {
        if (const char* previous = std::getenv(m_name.c_str())) {
            m_previous = previous;
        }
        apply(value);
    }
    ~ScopedEnvironment() { apply(m_previous); }
    ScopedEnvironment(const ScopedEnvironment&) = delete;
    ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;

private:
    void apply(const std::optional<std::string>& value) {
        if (value) {
            setenv(m_name.c_str(), value->c_str(), 1);
        } else {
            unsetenv(m_name.c_str());
        }
    }
    std::string m_name;
    std::optional<std::string> m_previous;
};

constexpr uid_t k_nobody = 65534;
constexpr gid_t k_nogroup = 65534;

// Runs `check` in a child process as nobody and returns what it returned (0
// for success), 200 when the child could not become nobody, or 300 plus the
// signal that ended it. The child must not use gtest assertions.
inline int run_in_child(const std::function<int()>& check, bool as_nobody = true) {
    pid_t child = fork();
    if (child == 0) {
        if (as_nobody && (setgroups(0, nullptr) != 0 || setgid(k_nogroup) != 0 || setuid(k_nobody) != 0)) {
            _exit(200);
        }
        int result = 255;
        try {
            result = check();
        } catch (...) {
            result = 201;
        }
        _exit(result);
    }
    int status = 0;
    if (child < 0 || waitpid(child, &status, 0) != child) {
        return 202;
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : 300 + WTERMSIG(status);
}

}  // namespace file_test_support
