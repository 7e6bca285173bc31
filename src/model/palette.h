#pragma once
#include "common/vec3.h"

namespace quarvis {

// Colour of a palette index: three base-11 digits, the lowest driving red,
// each mapping 0..10 to 1.0, 0.9, ..., 0.0. Indices outside 0..1330 wrap
// around (taken modulo 1331).
Vec3 PaletteColour(int index);

}  // namespace quarvis
