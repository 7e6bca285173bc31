#pragma once
#include "common/vec3.h"

namespace quarvis {

// Colour of a palette index: three base-11 digits, the lowest driving red,
// each mapping 0..10 to 1.0, 0.9, ..., 0.0. Indices outside 0..1330 wrap
// around (taken modulo 1331). The VRML and X3D scenes use it.
Vec3 PaletteColour(int index);

// A colour that neighbouring indices tell apart, for the glTF scene: hues a
// golden angle apart (about 137.5 degrees from one index to the next), of
// clear saturation and two brightnesses, so no part is white or grey.
// Negative indices are taken as their distance from 0.
Vec3 DistinctColour(int index);

}  // namespace quarvis
