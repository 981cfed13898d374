#pragma once

#include <cstddef>
#include <span>
#include <vector>

// The receiving station's FM demodulator: audio in, the phase of the audio's
// tone out, from which the mean frequency over any stretch of time follows.
namespace tools::radio_channel {

// The unwrapped phase of a received tone against a reference frequency,
// in steps of 1 / rate_hz() from the first audio sample on.
class FrequencyTrack {
public:
    FrequencyTrack(double reference_hz, double rate_hz, std::vector<double> phase_cycles);

    double reference_hz() const { return m_reference_hz; }
    double rate_hz() const { return m_rate_hz; }
    double duration_s() const;

    // The phase in cycles at each step, against the reference.
    std::span<const double> phase_cycles() const { return m_phase_cycles; }

    // The mean frequency over [start_s, end_s) (end_s > start_s): the phase
    // gained over it, interpolated between steps, divided by its length. A
    // time outside the track is taken at its nearer end.
    double mean_frequency_hz(double start_s, double end_s) const;

    // The mean frequency over step m - 1 to step m (m >= 1).
    double step_frequency_hz(std::size_t m) const {
        return m_reference_hz + (m_phase_cycles[m] - m_phase_cycles[m - 1]) * m_rate_hz;
    }

private:
    double phase_at(double time_s) const;

    double m_reference_hz;
    double m_rate_hz;
    std::vector<double> m_phase_cycles;
};

// Demodulates the SSTV band of `audio` (sampled at `sample_rate_hz`): mixes
// it down against 1,900 Hz, keeps 1,900 +- 2,000 Hz with a linear-phase
// low-pass that also removes the mixing's image, takes every second sample,
// and unwraps the phase from one sample to the next.
FrequencyTrack demodulate_fm(std::span<const float> audio, double sample_rate_hz);

}  // namespace tools::radio_channel
