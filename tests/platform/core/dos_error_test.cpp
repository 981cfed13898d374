/*
 * Turns thrown values of several types into a DosError and compares its message text, operation
 * and detail with a table. The helper runs each callable and converts whatever escapes while it is
 * still being handled. A second table gives host error numbers to the function that words a detail
 * and checks which of them add a reason.
 */
#include "platform/core/dos_error.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <functional>
#include <new>
#include <stdexcept>

#include "platform/core/dos_messages.h"

namespace {

platform::DosError error_of(const std::function<void()>& failing) {
    try {
        failing();
    } catch (...) {
        // Nothing is passed in for the exception, so this call has to stay inside the catch block,
        // where the exception is still current. The operation "running" is a fallback: the row
        // throwing a DosError expects "writing the key file" to survive.
        return platform::current_error("running");
    }
    ADD_FAILURE() << "nothing was thrown";
    // Reached only after a recorded failure; it gives the caller something to compare.
    return platform::DosError("", "");
}

TEST(CurrentError, EveryEscapedFailureBecomesADosError) {
    struct Case {
        std::string_view name;
        std::function<void()> failing;
        std::string_view message_text, operation, detail;
    };
    const Case cases[] = {
        {"a DOS error stays as it is",
         [] { throw platform::DosError(platform::messages::k_disk_full, "writing the key file", "K.KEY"); },
         "Disk full", "writing the key file", "K.KEY"},
        {"memory ran out", [] { throw std::bad_alloc(); }, "Out of memory", "running", ""},
        {"any other exception keeps its words", [] { throw std::length_error("too long"); }, "Illegal function call",
         "running", "too long"},
        {"something that is no exception", [] { throw 7; }, "Illegal function call", "running",
         "an unknown failure"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        platform::DosError error = error_of(c.failing);
        EXPECT_EQ(error.message_text(), c.message_text);
        EXPECT_EQ(error.operation(), c.operation);
        EXPECT_EQ(error.detail(), c.detail);
    }
}

TEST(DetailWithReason, AddsTheHostReasonUnlessTheFileIsSimplyNotThere) {
    struct Case {
        int error_number;
        std::string_view detail;
    };
    const Case cases[] = {
        {ENOENT, "C:\\K.KEY (/srv/c/K.KEY)"},
        {EACCES, "C:\\K.KEY (/srv/c/K.KEY): permission denied"},
        {ELOOP, "C:\\K.KEY (/srv/c/K.KEY): a symbolic link"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.error_number);
        EXPECT_EQ(platform::detail_with_reason("C:\\K.KEY (/srv/c/K.KEY)", c.error_number), c.detail);
    }
}

}  // namespace
