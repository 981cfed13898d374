/*
 * Loads a library at run time and looks up its functions by name, keeping the loader's message
 * when either step fails.
 */
#include "platform/host/shared_library.h"

#include <dlfcn.h>

namespace platform {

SharedLibrary::SharedLibrary(const char* soname) : m_handle(dlopen(soname, RTLD_NOW | RTLD_LOCAL)) {
    if (m_handle == nullptr) {
        const char* error = dlerror();
        m_error = error != nullptr ? error : soname;
    }
}

void* SharedLibrary::find_symbol(const char* name) {
    if (m_handle == nullptr) {
        return nullptr;
    }
    // Clears any older error, so the message read below belongs to this lookup.
    dlerror();
    void* symbol = dlsym(m_handle, name);
    if (symbol == nullptr) {
        const char* error = dlerror();
        m_error = error != nullptr ? error : name;
    }
    return symbol;
}

}  // namespace platform
