#pragma once

#include <string>

namespace platform {

// A shared library loaded when a program first needs it (dlopen), so that a
// run that never shows a window or a terminal picture never pays for loading
// the graphics libraries. Stays loaded for the life of the process.
class SharedLibrary {
public:
    // Loads the library of this soname ("libSDL2-2.0.so.0"); is_loaded()
    // tells whether it could be, error() why not.
    explicit SharedLibrary(const char* soname);
    SharedLibrary(const SharedLibrary&) = delete;
    SharedLibrary& operator=(const SharedLibrary&) = delete;

    bool is_loaded() const { return m_handle != nullptr; }
    const std::string& error() const { return m_error; }

    // Sets `function` to the library's function `name` (searched in the
    // library and the libraries it needs); false, and error() set, when
    // there is none.
    template <typename Function>
    bool find(const char* name, Function*& function) {
        function = reinterpret_cast<Function*>(find_symbol(name));
        return function != nullptr;
    }

private:
    void* find_symbol(const char* name);

    void* m_handle = nullptr;
    std::string m_error;
};

}  // namespace platform
