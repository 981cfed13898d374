/*
 * Scores a received image against the sent one, level by level. A shared walk checks the sizes and
 * hands each pair of levels to a visitor, which gathers the sums its measure needs; the sums are
 * divided only once the walk is over. The two PSNR measures share the final conversion to decibels
 * and differ in the error they put into it: the raw difference, or what a straight-line fit per
 * colour leaves.
 */
#include "bench/radio_channel/image_quality.h"

#include <array>
#include <cmath>
#include <limits>
#include <stdexcept>

namespace tools::radio_channel {

namespace {

// Calls visit(plane, sent, received) for every level compared.
template <typename Visit>
void for_each_level(const RgbImage& sent, const RgbImage& received, std::size_t edge_columns, Visit visit) {
    if (sent.width != received.width || sent.height != received.height) {
        throw std::invalid_argument("images of different sizes compared");
    }
    // Also keeps the unsigned width - edge_columns below from wrapping round; an image of width 0
    // is refused here too, even with no edge columns.
    if (2 * edge_columns >= sent.width) {
        throw std::invalid_argument("no column left to compare");
    }
    for (std::size_t y = 0; y < sent.height; ++y) {
        for (std::size_t x = edge_columns; x < sent.width - edge_columns; ++x) {
            for (std::size_t plane = 0; plane < 3; ++plane) {
                visit(plane, static_cast<double>(sent.pixel(x, y)[plane]), static_cast<double>(received.pixel(x, y)[plane]));
            }
        }
    }
}

double psnr_of_mean_square(double mean_square) {
    return mean_square == 0 ? std::numeric_limits<double>::infinity() : 10 * std::log10(255.0 * 255.0 / mean_square);
}

}  // namespace

double mean_absolute_error(const RgbImage& sent, const RgbImage& received, std::size_t edge_columns) {
    double sum = 0;
    double count = 0;
    for_each_level(sent, received, edge_columns, [&](std::size_t, double a, double b) {
        sum += std::abs(a - b);
        count += 1;
    });
    return sum / count;
}

double psnr_db(const RgbImage& sent, const RgbImage& received, std::size_t edge_columns) {
    double sum = 0;
    double count = 0;
    for_each_level(sent, received, edge_columns, [&](std::size_t, double a, double b) {
        sum += (a - b) * (a - b);
        count += 1;
    });
    return psnr_of_mean_square(sum / count);
}

double fitted_psnr_db(const RgbImage& sent, const RgbImage& received, std::size_t edge_columns) {
    // Sums for the regression of the sent levels on the received ones.
    struct Sums {
        double n = 0, r = 0, s = 0, rr = 0, rs = 0, ss = 0;
    };
    std::array<Sums, 3> sums{};
    // The visitor receives the sent level first, then the received one. Each plane has its own
    // sums, because each colour is fitted with its own gain and offset.
    for_each_level(sent, received, edge_columns, [&](std::size_t plane, double s, double r) {
        Sums& sum = sums[plane];
        sum.n += 1;
        sum.r += r;
        sum.s += s;
        sum.rr += r * r;
        sum.rs += r * s;
        sum.ss += s * s;
    });
    double squares = 0;
    double count = 0;
    for (const Sums& sum : sums) {
        // These are sums of squared deviations, n times the variances, so the residuals of the
        // planes can be added and divided by the total count at the end. Sent levels 10, 20, 30
        // received as 5, 10, 15 give 50, 100 and 200, and a residual of 200 - 100 * 100 / 50 = 0.
        // Rounding could take such a residual just below zero, so it is held at 0.
        const double variance_r = sum.rr - sum.r * sum.r / sum.n;
        const double covariance = sum.rs - sum.r * sum.s / sum.n;
        const double variance_s = sum.ss - sum.s * sum.s / sum.n;
        // The residual of the best line s = gain r + offset; a flat
        // received colour leaves the sent colour's whole variance.
        squares += variance_r > 0 ? std::max(0.0, variance_s - covariance * covariance / variance_r) : variance_s;
        count += sum.n;
    }
    return psnr_of_mean_square(squares / count);
}

}  // namespace tools::radio_channel
