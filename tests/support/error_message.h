#pragma once

#include <functional>
#include <string>

#include "platform/core/dos_error.h"

namespace test_support {

// The DOS message text of the error that `action` throws, or "no error" when
// it throws none.
inline std::string message_of(const std::function<void()>& action) {
    try {
        action();
    } catch (const platform::DosError& error) {
        return error.message_text();
    }
    return "no error";
}

}  // namespace test_support
