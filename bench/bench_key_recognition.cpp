// The time of a key recognition: one received photograph against the 20
// keys of a station (and the recogniser's own 32 random keys), and the
// figure of one key alone. The photograph is the first of Debian's
// mate-backgrounds, cut to a picture here.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <exception>

#include "tools/libraries/key_recognition/decoy_keys.h"
#include "tools/libraries/key_recognition/key_recognition.h"
#include "tools/libraries/key_recognition/naturalness.h"
#include "common/shuffle_key.h"
#include "bench/radio_channel/photographs.h"
#include "tools/libraries/picture_io/tga_picture.h"

namespace {

namespace channel = tools::radio_channel;

// A station's 20 keys and a photograph shuffled with the eighth of them.
struct Station {
    std::vector<common::ShuffleKey> keys = tools::key_recognition::decoy_keys(20, 99);
    std::vector<std::uint8_t> received;

    Station() {
        try {
            const auto photographs = channel::photographs_in(channel::k_photograph_directory);
            const auto plain = tools::encode_tga(channel::pictures_of_photograph(photographs.front()).front());
            received = common::shuffle_picture(plain, keys[7]);
        } catch (const std::exception& error) {
            std::fprintf(stderr, "bench_key_recognition: %s\n", error.what());
            std::exit(1);
        }
    }
};

const Station& station() {
    static const Station instance;
    return instance;
}

void recognise_among_twenty_keys(benchmark::State& state) {
    const tools::key_recognition::KeyRecogniser recogniser;
    for (auto _ : state) {
        const auto recognition = recogniser.recognise(station().received, station().keys);
        benchmark::DoNotOptimize(recognition.best);
    }
}
BENCHMARK(recognise_among_twenty_keys)->Unit(benchmark::kMillisecond);

void figure_of_one_key(benchmark::State& state) {
    const tools::key_recognition::ReceivedLines lines(station().received);
    for (auto _ : state) {
        benchmark::DoNotOptimize(tools::key_recognition::neighbour_difference(lines, station().keys[3]));
    }
}
BENCHMARK(figure_of_one_key)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
