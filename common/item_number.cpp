#include "common/item_number.h"

#include <cstdint>
#include <string>

namespace common {

namespace {

constexpr std::int64_t k_smallest = -32768;
constexpr std::int64_t k_largest = 32767;
// Exponents and digit counts are held well inside int64: a text cannot hold
// more digits than this, and any exponent past it already decides the result.
constexpr std::int64_t k_exponent_limit = 1'000'000'000'000'000LL;

// Walks the item's text, stepping over the bytes that a number may hold
// between its characters.
class NumberCursor {
public:
    explicit NumberCursor(std::string_view text) : m_text(text) { skip_ignored(); }

    bool at_end() const { return m_position >= m_text.size(); }
    char peek() const { return at_end() ? '\0' : m_text[m_position]; }
    void advance() {
        ++m_position;
        skip_ignored();
    }

private:
    void skip_ignored() {
        while (m_position < m_text.size()) {
            const char c = m_text[m_position];
            if (c != ' ' && c != '\t' && c != '\n' && c != '\r' && c != '\0') {
                break;
            }
            ++m_position;
        }
    }

    std::string_view m_text;
    std::size_t m_position = 0;
};

bool is_decimal_digit(char c) { return c >= '0' && c <= '9'; }

int digit_value(char c, int base) {
    int value = -1;
    if (c >= '0' && c <= '9') {
        value = c - '0';
    } else if (c >= 'a' && c <= 'f') {
        value = c - 'a' + 10;
    } else if (c >= 'A' && c <= 'F') {
        value = c - 'A' + 10;
    }
    return value < base ? value : -1;
}

std::optional<std::int16_t> checked(std::int64_t value) {
    if (value < k_smallest || value > k_largest) {
        return std::nullopt;
    }
    return static_cast<std::int16_t>(value);
}

// &H, &O and & numbers take their plain unsigned value.
std::optional<std::int16_t> radix_value(NumberCursor& cursor) {
    int base = 8;
    if (cursor.peek() == 'H' || cursor.peek() == 'h') {
        base = 16;
        cursor.advance();
    } else if (cursor.peek() == 'O' || cursor.peek() == 'o') {
        cursor.advance();
    }
    std::int64_t value = 0;
    for (int digit = digit_value(cursor.peek(), base); digit >= 0; digit = digit_value(cursor.peek(), base)) {
        // Once past the range the value only grows: hold it there.
        if (value <= k_largest) {
            value = value * base + digit;
        }
        cursor.advance();
    }
    return checked(value);
}

std::optional<std::int16_t> decimal_value(NumberCursor& cursor) {
    bool negative = false;
    if (cursor.peek() == '+' || cursor.peek() == '-') {
        negative = cursor.peek() == '-';
        cursor.advance();
    }
    // The value is `significant` (digits, no leading zeros) times 10^scale.
    std::string significant;
    std::int64_t scale = 0;
    auto take_digits = [&](bool fraction) {
        while (!cursor.at_end() && is_decimal_digit(cursor.peek())) {
            if (!significant.empty() || cursor.peek() != '0') {
                significant += cursor.peek();
            }
            if (fraction) {
                --scale;
            }
            cursor.advance();
        }
    };
    take_digits(false);
    if (cursor.peek() == '.') {
        cursor.advance();
        take_digits(true);
    }
    const char marker = cursor.peek();
    if (marker == 'E' || marker == 'e' || marker == 'D' || marker == 'd') {
        cursor.advance();
        bool negative_exponent = false;
        if (cursor.peek() == '+' || cursor.peek() == '-') {
            negative_exponent = cursor.peek() == '-';
            cursor.advance();
        }
        std::int64_t exponent = 0;
        while (!cursor.at_end() && is_decimal_digit(cursor.peek())) {
            if (exponent < k_exponent_limit) {
                exponent = exponent * 10 + (cursor.peek() - '0');
            }
            cursor.advance();
        }
        scale += negative_exponent ? -exponent : exponent;
    }

    while (!significant.empty() && significant.back() == '0') {
        significant.pop_back();
        ++scale;
    }
    if (significant.empty()) {
        return 0;
    }
    const std::int64_t digit_count = static_cast<std::int64_t>(significant.size());
    const std::int64_t integer_digits = digit_count + scale;
    // Six integer digits are at least 100000: out of range whatever the sign.
    if (integer_digits > 5) {
        return std::nullopt;
    }

    std::int64_t integer_part = 0;
    for (std::int64_t i = 0; i < integer_digits; ++i) {
        integer_part = integer_part * 10 + (i < digit_count ? significant[static_cast<std::size_t>(i)] - '0' : 0);
    }
    // The fraction is compared with one half: its first digit, and whether any
    // digit follows (trailing zeros are gone, so a digit that follows is not 0).
    int first_fraction_digit = 0;
    bool more_fraction_digits = false;
    if (integer_digits >= 0 && integer_digits < digit_count) {
        first_fraction_digit = significant[static_cast<std::size_t>(integer_digits)] - '0';
        more_fraction_digits = integer_digits + 1 < digit_count;
    }
    const bool round_up = first_fraction_digit > 5 ||
                          (first_fraction_digit == 5 && (more_fraction_digits || integer_part % 2 == 1));
    if (round_up) {
        ++integer_part;
    }
    return checked(negative ? -integer_part : integer_part);
}

}  // namespace

std::optional<std::int16_t> item_number_value(std::string_view text) {
    // The numbers of a key file: an optional minus and one to five digits,
    // nothing else. Their value is plain; anything else takes the full walk.
    const std::size_t digits_start = !text.empty() && text.front() == '-' ? 1 : 0;
    if (text.size() > digits_start && text.size() - digits_start <= 5) {
        std::int64_t value = 0;
        std::size_t at = digits_start;
        while (at < text.size() && is_decimal_digit(text[at])) {
            value = 10 * value + (text[at] - '0');
            ++at;
        }
        if (at == text.size()) {
            return checked(digits_start == 1 ? -value : value);
        }
    }
    NumberCursor cursor(text);
    if (cursor.peek() == '&') {
        cursor.advance();
        return radix_value(cursor);
    }
    return decimal_value(cursor);
}

}  // namespace common
