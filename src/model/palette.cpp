#include "model/palette.h"

#include <cmath>
#include <cstdlib>

namespace quarvis {

namespace {
const double kShade[11] = {1.0, 0.9, 0.8, 0.7, 0.6, 0.5, 0.4, 0.3, 0.2, 0.1, 0.0};

// The golden angle as a fraction of the colour circle: every new hue falls
// in the largest gap the hues before it left.
constexpr double kGoldenTurn = 0.38196601125010515;

Vec3 FromHsv(double h, double s, double v) {
  const double sector = h * 6.0;
  const int i = static_cast<int>(sector) % 6;
  const double f = sector - std::floor(sector);
  const double p = v * (1 - s), q = v * (1 - s * f), t = v * (1 - s * (1 - f));
  switch (i) {
    case 0: return {v, t, p};
    case 1: return {q, v, p};
    case 2: return {p, v, t};
    case 3: return {p, q, v};
    case 4: return {t, p, v};
    default: return {v, p, q};
  }
}
}  // namespace

Vec3 PaletteColour(int index) {
  // The palette holds 11^3 colours; larger models wrap around.
  int i = index % 1331;
  if (i < 0) i += 1331;
  const int d1 = i % 11;
  const int d2 = ((i - d1) / 11) % 11;
  const int d3 = ((i - d1) / 11 - d2) / 11;
  return {kShade[d1], kShade[d2], kShade[d3]};
}

Vec3 DistinctColour(int index) {
  const long long i = std::llabs(static_cast<long long>(index));
  // A steel blue first; the hue turns by the golden angle, the brightness
  // alternates every third index so that hues that come back close differ.
  const double turn = 0.58 + static_cast<double>(i) * kGoldenTurn;
  const double h = turn - std::floor(turn);
  const double v = (i / 3) % 2 == 0 ? 0.9 : 0.7;
  return FromHsv(h, 0.6, v);
}

}  // namespace quarvis
