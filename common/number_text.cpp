#include "common/number_text.h"

#include <cstdlib>

namespace common {

std::string number_text(int value) {
    // Widen first: the magnitude of the smallest int does not fit an int.
    const long long magnitude = std::llabs(static_cast<long long>(value));
    std::string text(1, value < 0 ? '-' : ' ');
    text += std::to_string(magnitude);
    text += ' ';
    return text;
}

}  // namespace common
