#include "model/palette.h"

namespace quarvis {

namespace {
const double kShade[11] = {1.0, 0.9, 0.8, 0.7, 0.6, 0.5, 0.4, 0.3, 0.2, 0.1, 0.0};
}

Vec3 PaletteColour(int index) {
  // The palette holds 11^3 colours; larger models wrap around.
  int i = index % 1331;
  if (i < 0) i += 1331;
  const int d1 = i % 11;
  const int d2 = ((i - d1) / 11) % 11;
  const int d3 = ((i - d1) / 11 - d2) / 11;
  return {kShade[d1], kShade[d2], kShade[d3]};
}

}  // namespace quarvis
