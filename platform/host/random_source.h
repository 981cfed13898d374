#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace platform {

// A generator of numbers uniform in [0, 1). Tests put in sources that return
// what they need.
class RandomSource {
public:
    virtual ~RandomSource() = default;
    virtual double next() = 0;
};

// The kernel's random numbers (getrandom), 53 bits a number, so every double
// of the form k / 2^53 can come and 1 never does. Needs no seed. Fails with
// "Device unavailable" when the kernel gives no random bytes.
class SystemRandomSource final : public RandomSource {
public:
    double next() override;

private:
    std::array<std::uint64_t, 256> m_words{};
    std::size_t m_next_word = m_words.size();
};

// The number in [0, 1) that the top 53 bits of `bits` stand for: bits >> 11
// divided by 2^53.
constexpr double unit_interval_from_bits(std::uint64_t bits) {
    return static_cast<double>(bits >> 11) * 0x1.0p-53;
}

}  // namespace platform
