#pragma once

#include <optional>
#include <system_error>
#include <utility>

namespace platform {

// What a host call that can fail gives back when it has a value to give: the
// value, or the error that kept it from one. A call with nothing to give
// back returns a bare [[nodiscard]] std::error_code. Neither is ever
// reported where it is made: the caller turns an error into a DosError where
// it knows what failed and on what.
template <typename T>
class [[nodiscard]] Result {
public:
    Result(T value) : m_value(std::move(value)) {}
    // `error` is a failure, never a success code.
    Result(std::error_code error) : m_error(error) {}

    bool has_value() const { return m_value.has_value(); }
    explicit operator bool() const { return has_value(); }
    // The failure; a success code when there is a value.
    const std::error_code& error() const { return m_error; }

    T& value() & { return *m_value; }
    const T& value() const& { return *m_value; }
    T&& value() && { return std::move(*m_value); }
    T& operator*() & { return *m_value; }
    const T& operator*() const& { return *m_value; }
    T* operator->() { return &*m_value; }
    const T* operator->() const { return &*m_value; }

private:
    std::optional<T> m_value;
    std::error_code m_error;
};

// The error code of an errno value.
inline std::error_code errno_code(int error_number) {
    return {error_number, std::generic_category()};
}

}  // namespace platform
