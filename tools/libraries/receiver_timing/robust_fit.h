#pragma once

#include <array>
#include <cstddef>
#include <vector>

namespace tools::receiver_timing {

// The number of parameters of the timing model: phase, slant, and the
// offsets of the second and third scans.
inline constexpr std::size_t k_parameters = 4;

using Parameters = std::array<double, k_parameters>;

// One observation: `value` measured where the model predicts
// coefficients . parameters.
struct Observation {
    Parameters coefficients{};
    double value = 0;
};

// The parameters that fit `observations` robustly: least absolute
// deviations first (by reweighted least squares), then Tukey's biweight
// with the cut-off `cutoff`, so that observations farther than it from the
// fit count for nothing. A parameter that no observation tells stays zero
// (a slight ridge holds it there).
Parameters robust_fit(const std::vector<Observation>& observations, double cutoff);

// How far `observation` lies from what `parameters` predict.
double residual(const Observation& observation, const Parameters& parameters);

}  // namespace tools::receiver_timing
