#pragma once

#include "common/picture_layout.h"

// The tools' short name for the picture layout, which lives in common/ with
// the restorer's.
namespace tools {
namespace picture = common::picture;
}  // namespace tools
