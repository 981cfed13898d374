#pragma once

#include <ostream>
#include <string>

#include "tools/libraries/picture_io/picture_io.h"

namespace tools {

// One run of picshuffle's shuffle: the key file, the input (a picture, or a
// PNG, JPEG or BMP image) and the output (a PNG image when its name ends in
// .png, else a picture), as given on the command line.
struct ShuffleRequest {
    std::string key;
    std::string input;
    std::string output;
    InputRules rules;
};

// Shuffles the input with the key and replaces the output with the result.
// The output is checked first (a JPEG name or another image format's, a
// target that is no regular file, could not be replaced, is the key file or
// the input), then the key, then the input; nothing is written on a failure.
// A picture that stores its top row first is shuffled as it is, with a
// warning on `warnings` that, sent as an image, it will not restore.
void run_shuffle(const ShuffleRequest& request, std::ostream& warnings);

}  // namespace tools
