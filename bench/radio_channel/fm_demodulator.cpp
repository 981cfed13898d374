#include "bench/radio_channel/fm_demodulator.h"
#include "bench/radio_channel/kaiser_window.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <numbers>

namespace tools::radio_channel {

namespace {

// The middle of the band SSTV uses (1,100 to 2,300 Hz, the picture 1,500
// to 2,300 Hz): the mixed-down signal lies within -800 and +400 Hz of it,
// its image (at minus the sum of the tone and this) beyond -3,000 Hz.
constexpr double k_reference_hz = 1900;
// The low-pass keeps the signal's sidebands up to about 1,300 Hz from the
// reference flat, and is 50 dB down from about 2,700 Hz.
constexpr double k_cutoff_hz = 2000;
constexpr std::size_t k_half_taps = 48;  // 97 taps
constexpr double k_kaiser_beta = 4.55;
constexpr std::size_t k_decimation = 2;

// The taps h[-half..half] of a Kaiser-windowed sinc low-pass of unit gain.
std::vector<float> low_pass_taps(double cutoff_hz, double sample_rate_hz) {
    const std::size_t count = 2 * k_half_taps + 1;
    std::vector<double> taps(count);
    const double normalised = 2 * cutoff_hz / sample_rate_hz;
    double sum = 0;
    for (std::size_t i = 0; i < count; ++i) {
        const double k = static_cast<double>(i) - static_cast<double>(k_half_taps);
        const double x = std::numbers::pi * normalised * k;
        const double sinc = k == 0 ? 1 : std::sin(x) / x;
        const double r = k / static_cast<double>(k_half_taps);
        const double window = kaiser_window(r, k_kaiser_beta);
        taps[i] = normalised * sinc * window;
        sum += taps[i];
    }
    std::vector<float> result(count);
    std::transform(taps.begin(), taps.end(), result.begin(), [sum](double tap) { return static_cast<float>(tap / sum); });
    return result;
}

// The audio mixed down against the reference, its samples of even and of
// odd index apart (the decimating filter reads each set with unit stride),
// with `pad` zeros before and `pad` + `tail` after.
struct MixedPhases {
    std::vector<float> even_i, even_q, odd_i, odd_q;
};

MixedPhases mix_down(std::span<const float> audio, double sample_rate_hz, std::size_t pad, std::size_t tail) {
    const std::size_t half = (audio.size() + 1) / 2;
    MixedPhases mixed;
    for (auto* phase : {&mixed.even_i, &mixed.even_q, &mixed.odd_i, &mixed.odd_q}) {
        phase->assign(half + 2 * pad + tail, 0.0F);
    }
    const double step = 2 * std::numbers::pi * k_reference_hz / sample_rate_hz;
    const std::complex<double> rotation = std::polar(1.0, -step);
    std::complex<double> oscillator = 1;
    for (std::size_t n = 0; n < audio.size(); ++n) {
        if (n % 4096 == 0) {
            // Exact again now and then: the rotation's rounding would drift.
            oscillator = std::polar(1.0, -step * static_cast<double>(n));
        }
        const std::complex<double> value = oscillator * static_cast<double>(audio[n]);
        const std::size_t at = pad + n / 2;
        if (n % 2 == 0) {
            mixed.even_i[at] = static_cast<float>(value.real());
            mixed.even_q[at] = static_cast<float>(value.imag());
        } else {
            mixed.odd_i[at] = static_cast<float>(value.real());
            mixed.odd_q[at] = static_cast<float>(value.imag());
        }
        oscillator *= rotation;
    }
    return mixed;
}

}  // namespace

FrequencyTrack::FrequencyTrack(double reference_hz, double rate_hz, std::vector<double> phase_cycles)
    : m_reference_hz(reference_hz), m_rate_hz(rate_hz), m_phase_cycles(std::move(phase_cycles)) {}

double FrequencyTrack::duration_s() const {
    return m_phase_cycles.empty() ? 0 : static_cast<double>(m_phase_cycles.size() - 1) / m_rate_hz;
}

double FrequencyTrack::phase_at(double time_s) const {
    if (m_phase_cycles.empty()) {
        return 0;
    }
    const double position = std::clamp(time_s * m_rate_hz, 0.0, static_cast<double>(m_phase_cycles.size() - 1));
    const auto index = std::min(static_cast<std::size_t>(position), m_phase_cycles.size() - 1);
    if (index + 1 == m_phase_cycles.size()) {
        return m_phase_cycles[index];
    }
    const double fraction = position - static_cast<double>(index);
    return m_phase_cycles[index] + fraction * (m_phase_cycles[index + 1] - m_phase_cycles[index]);
}

double FrequencyTrack::mean_frequency_hz(double start_s, double end_s) const {
    return m_reference_hz + (phase_at(end_s) - phase_at(start_s)) / (end_s - start_s);
}

FrequencyTrack demodulate_fm(std::span<const float> audio, double sample_rate_hz) {
    const std::vector<float> taps = low_pass_taps(k_cutoff_hz, sample_rate_hz);
    // Output m is the filter centred on audio sample 2m. Tap k (-half..half)
    // reads sample 2m - k: of even index m - k/2 for an even k, of odd index
    // m - (k + 1)/2 for an odd one. The loops run over the outputs inside
    // a tap, so that they vectorise; the last block reads into the tail.
    constexpr std::size_t k_block = 1024;
    const std::size_t pad = k_half_taps / 2 + 2;
    const MixedPhases mixed = mix_down(audio, sample_rate_hz, pad, k_block);
    const std::size_t outputs = (audio.size() + 1) / 2;
    std::vector<double> phase(outputs);
    float block_i[k_block];
    float block_q[k_block];
    std::complex<float> previous = 0;
    double cycles = 0;
    for (std::size_t first = 0; first < outputs; first += k_block) {
        const std::size_t count = std::min(k_block, outputs - first);
        std::fill_n(block_i, k_block, 0.0F);
        std::fill_n(block_q, k_block, 0.0F);
        for (std::size_t i = 0; i < taps.size(); ++i) {
            const auto k = static_cast<std::ptrdiff_t>(i) - static_cast<std::ptrdiff_t>(k_half_taps);
            const bool even = k % 2 == 0;
            const std::ptrdiff_t back = even ? k / 2 : (k + 1) / 2;
            const std::size_t start = first + pad - static_cast<std::size_t>(back);
            const float* __restrict source_i = (even ? mixed.even_i : mixed.odd_i).data() + start;
            const float* __restrict source_q = (even ? mixed.even_q : mixed.odd_q).data() + start;
            const float tap = taps[i];
            for (std::size_t b = 0; b < k_block; ++b) {
                block_i[b] += tap * source_i[b];
                block_q[b] += tap * source_q[b];
            }
        }
        for (std::size_t b = 0; b < count; ++b) {
            const std::complex<float> value(block_i[b], block_q[b]);
            if (first + b > 0) {
                cycles += std::arg(value * std::conj(previous)) / (2 * std::numbers::pi);
            }
            phase[first + b] = cycles;
            previous = value;
        }
    }
    return FrequencyTrack(k_reference_hz, sample_rate_hz / k_decimation, std::move(phase));
}

}  // namespace tools::radio_channel
