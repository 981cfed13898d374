#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace tools::receiver_timing {

// How far line `second` stands shifted against line `first`: the shift s
// (in pixels, to a fraction) at which second(x) best matches first(x + s).
struct LineShift {
    bool informative = false;  // both lines vary enough to tell a shift
    bool interior = false;     // the best whole shift lies inside the range searched
    bool ambiguous = false;    // another shift, apart from the best, fits within k_ambiguity as well
    double shift_px = 0;
    double correlation = 0;    // normalised, at the best whole shift
    // The normalised correlation at every whole shift, -max_shift first
    // (-1 where a shifted window of `first` is flat).
    std::vector<float> correlations;

    // The correlation at `shift_px`, between the whole shifts beside it
    // (linearly, so never above the two); beyond the range, at its end.
    double correlation_at(double shift_px) const;
};

// Measures the shift of two lines of equal length over whole shifts
// -max_shift..max_shift: the normalised correlation of second's pixels
// [margin + max_shift, length - margin - max_shift) with first's at every
// shift, the best of them (the smaller shift on a tie) refined by a parabola
// through its neighbours. A line whose compared pixels vary by less than a
// standard deviation of k_least_deviation levels is not informative. Lines
// of a pattern that repeats every few pixels (stripes, a checkerboard) fit
// as well at several shifts: which one is meant cannot be told, and the
// shift is ambiguous.
LineShift measure_shift(std::span<const std::uint8_t> first, std::span<const std::uint8_t> second, int max_shift,
                        int margin);

inline constexpr double k_least_deviation = 2.0;
inline constexpr double k_ambiguity = 0.02;

}  // namespace tools::receiver_timing
