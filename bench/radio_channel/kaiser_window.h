#pragma once

#include <algorithm>
#include <cmath>

// The Kaiser window the channel's FIR filters are designed with.
namespace tools::radio_channel {

// The modified Bessel function I0, by its power series (the terms fall fast
// for the window's arguments, below 6).
inline double bessel_i0(double x) {
    double sum = 1;
    double term = 1;
    for (int k = 1; k < 50; ++k) {
        term *= (x / (2 * k)) * (x / (2 * k));
        sum += term;
    }
    return sum;
}

// The window of shape `beta` at `r` (-1 to 1 across it).
inline double kaiser_window(double r, double beta) {
    return bessel_i0(beta * std::sqrt(std::max(0.0, 1 - r * r))) / bessel_i0(beta);
}

}  // namespace tools::radio_channel
