#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "tools/libraries/key_recognition/received_lines.h"
#include "common/shuffle_key.h"

namespace tools::key_recognition {

// What the recogniser concluded about a received picture.
enum class Verdict {
    key_found,              // one key restores a natural picture, clearly ahead of every other
    no_key_fits,            // no key stands out from the rest
    same_under_every_key,   // every key restores the picture to the same bytes (a flat picture)
};

// The outcome for a received picture and a list of candidate keys.
struct Recognition {
    Verdict verdict = Verdict::no_key_fits;
    // The figure (neighbour_difference) of every candidate, in the given
    // order: for the candidates not measured in full (among many, those
    // whose profiles' figure, profile_difference, was not among the lowest),
    // that figure.
    std::vector<double> figures;
    // Whether each candidate's figure is the full one.
    std::vector<bool> measured_in_full;
    // The candidate with the lowest full figure (the first one for a flat picture).
    std::size_t best = 0;
    // The candidate with the lowest full figure after the best one's, if any.
    std::optional<std::size_t> runner_up;
    // The lowest figure of a key taken to be wrong: a decoy or any candidate
    // but the best.
    double nearest_wrong_figure = 0.0;
    // The spread of the figures of the keys taken to be wrong, and how many
    // spreads the best figure stands below the nearest of them.
    double spread = 0.0;
    double margin = 0.0;
};

// Finds the key that shuffled a received picture. Every candidate's restored
// picture is measured, and so is that of a fixed set of decoy keys (random
// keys of its own), so that even one or two candidates are judged against
// figures of keys known to be wrong. Among many candidates, a sample of the
// lines first picks the few worth measuring in full, so that a thousand keys
// cost little more than a few.
class KeyRecogniser {
public:
    KeyRecogniser();

    // `picture` is a whole received picture file (common::picture::k_file_bytes
    // bytes); `keys` the candidates. Needs at least one candidate.
    Recognition recognise(std::span<const std::uint8_t> picture, std::span<const common::ShuffleKey> keys) const;
    Recognition recognise(const ReceivedLines& lines, std::span<const common::ShuffleKey> keys) const;

private:
    std::vector<common::ShuffleKey> m_decoys;
};

}  // namespace tools::key_recognition
