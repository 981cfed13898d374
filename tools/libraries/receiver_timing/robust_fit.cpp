/*
 * Fits a linear model to observations of which some may be far off, by solving a weighted least
 * squares problem again and again with weights taken from the previous round's residuals. A first
 * stage that merely damps large residuals finds a starting point; a second one then drops
 * observations beyond the cutoff altogether. The order matters, since the second stage judges
 * outliers by the parameters it starts from.
 */
#include "tools/libraries/receiver_timing/robust_fit.h"

#include <algorithm>
#include <cmath>

namespace tools::receiver_timing {

namespace {

constexpr std::size_t P = k_parameters;

// The weighted least squares fit, with a ridge of `ridge` times the number
// of observations on the diagonal.
Parameters weighted_fit(const std::vector<Observation>& observations, const std::vector<double>& weights) {
    // The normal equations, with the right-hand side as the last column so that row swaps and
    // eliminations carry it along.
    std::array<std::array<double, P + 1>, P> system{};
    double total_weight = 0;
    for (std::size_t i = 0; i < observations.size(); ++i) {
        const double w = weights[i];
        if (w == 0) {
            continue;
        }
        total_weight += w;
        const Parameters& a = observations[i].coefficients;
        for (std::size_t r = 0; r < P; ++r) {
            for (std::size_t c = 0; c < P; ++c) {
                system[r][c] += w * a[r] * a[c];
            }
            system[r][P] += w * a[r] * observations[i].value;
        }
    }
    // The ridge scales with the total weight, so its relative strength stays the same: a total of
    // 200 adds 0.02. The floor of 1 keeps the diagonal above zero when every weight is zero, and
    // the solution is then all zeros. It also draws parameters that the observations leave
    // undetermined towards zero.
    const double ridge = 1e-4 * std::max(total_weight, 1.0);
    for (std::size_t r = 0; r < P; ++r) {
        system[r][r] += ridge;
    }
    // Gaussian elimination with partial pivoting; the ridge keeps the
    // system regular.
    for (std::size_t column = 0; column < P; ++column) {
        std::size_t pivot = column;
        for (std::size_t r = column + 1; r < P; ++r) {
            if (std::abs(system[r][column]) > std::abs(system[pivot][column])) {
                pivot = r;
            }
        }
        std::swap(system[column], system[pivot]);
        for (std::size_t r = column + 1; r < P; ++r) {
            const double factor = system[r][column] / system[column][column];
            for (std::size_t c = column; c <= P; ++c) {
                system[r][c] -= factor * system[column][c];
            }
        }
    }
    Parameters solution{};
    // Back substitution from the last row up; the test comes before the decrement, so the unsigned
    // index stops after row 0.
    for (std::size_t r = P; r-- > 0;) {
        double value = system[r][P];
        for (std::size_t c = r + 1; c < P; ++c) {
            value -= system[r][c] * solution[c];
        }
        solution[r] = value / system[r][r];
    }
    return solution;
}

}  // namespace

double residual(const Observation& observation, const Parameters& parameters) {
    double predicted = 0;
    for (std::size_t i = 0; i < P; ++i) {
        predicted += observation.coefficients[i] * parameters[i];
    }
    return observation.value - predicted;
}

// `cutoff` is in the units of the observed values and is divided by, so it has to be above zero.
// No observations give all-zero parameters.
Parameters robust_fit(const std::vector<Observation>& observations, double cutoff) {
    Parameters parameters{};
    if (observations.empty()) {
        return parameters;
    }
    std::vector<double> weights(observations.size(), 1.0);
    // Least absolute deviations: each observation weighted by the inverse
    // of its residual.
    for (int round = 0; round < 20; ++round) {
        for (std::size_t i = 0; i < observations.size(); ++i) {
            // The floor caps a weight at 50, so an exact match cannot divide by zero; a residual
            // of 4 weighs 0.25. In the first round the parameters are zero and the residuals are
            // the values themselves.
            weights[i] = 1 / std::max(std::abs(residual(observations[i], parameters)), 0.02);
        }
        parameters = weighted_fit(observations, weights);
    }
    // Tukey's biweight about that.
    for (int round = 0; round < 10; ++round) {
        for (std::size_t i = 0; i < observations.size(); ++i) {
            const double u = residual(observations[i], parameters) / cutoff;
            // A residual of half the cutoff weighs 0.5625, one at the cutoff or beyond nothing.
            // Weights are worked out afresh each round, so a dropped observation can return as the
            // fit moves.
            weights[i] = std::abs(u) < 1 ? (1 - u * u) * (1 - u * u) : 0;
        }
        parameters = weighted_fit(observations, weights);
    }
    return parameters;
}

}  // namespace tools::receiver_timing
