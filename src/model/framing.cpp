#include "model/framing.h"

#include <algorithm>
#include <cmath>

namespace quarvis {

namespace {
constexpr double kRoundOffExtent = 1e-9;
}

Dimension ComputeDimension(const std::vector<Vec3>& nodeXYZ) {
  Dimension d;
  if (nodeXYZ.empty()) return d;
  Vec3 lo = nodeXYZ[0], hi = nodeXYZ[0];
  for (const Vec3& p : nodeXYZ) {
    for (int a = 0; a < 3; ++a) {
      if (p[a] > hi[a]) hi[a] = p[a];
      if (p[a] < lo[a]) lo[a] = p[a];
    }
  }
  d.dx = hi[0] - lo[0];
  d.dy = hi[1] - lo[1];
  d.dz = hi[2] - lo[2];
  d.cx = (hi[0] + lo[0]) / 2.0;
  d.cy = (hi[1] + lo[1]) / 2.0;
  d.cz = (hi[2] + lo[2]) / 2.0;
  return d;
}

double CharacteristicLength(const Dimension& d) {
  // An extent below 1e-9 of the largest is round-off of coordinates that
  // are meant to be equal (a flat sheet at y = ±1e-15): it counts as zero.
  const double largest = std::max({d.dx, d.dy, d.dz});
  const double extents[3] = {d.dx, d.dy, d.dz};
  double product = 1.0;
  int count = 0;
  for (double e : extents) {
    if (e > 0.0 && e >= kRoundOffExtent * largest) {
      product *= e;
      ++count;
    }
  }
  const double volume = d.dx * d.dy * d.dz;
  if (count == 3 && volume > 0.0) return std::pow(volume, 0.3333333333333333);
  // Flat along some axis (sheet metal, a line of beams): the geometric mean
  // of the extents that remain.
  if (count == 2) return std::sqrt(product);
  if (count == 1) return product;
  return 1.0;
}

double AvatarSize(const Dimension& d, double k) { return 0.03 * CharacteristicLength(d) * k; }

std::vector<Viewpoint> Viewpoints(const Dimension& d, double k) {
  const double L = CharacteristicLength(d);
  return {
      {"Normal", {k * d.cx, k * (d.cy - d.dy / 2 - L), k * d.cz}},
      {"Front", {k * (d.cx + d.dx / 2 + L), k * d.cy, k * d.cz}},
      {"Rear", {k * (d.cx - d.dx / 2 - L), k * d.cy, k * d.cz}},
      {"Top", {k * d.cx, k * d.cy, k * (d.cz + d.dz / 2 + L)}},
      {"Bottom", {k * d.cx, k * d.cy, k * (d.cz - d.dz / 2 - L)}},
      {"Right_Side", {k * d.cx, k * (d.cy + d.dy / 2 + L), k * d.cz}},
      {"Left_Side", {k * d.cx, k * (d.cy - d.dy / 2 - L), k * d.cz}},
  };
}

double EffectiveEndTime(double end_time) { return end_time > 0.0 ? end_time : 10.0; }

std::vector<double> MorphKeys(const std::vector<double>& frameTime) {
  if (frameTime.empty()) return {0.0};
  const std::size_t ntim = frameTime.size() - 1;
  std::vector<double> keys(frameTime.size());
  const double end = frameTime[ntim];
  for (std::size_t i = 0; i <= ntim; ++i) {
    if (end > 0.0)
      keys[i] = frameTime[i] / end;
    else
      keys[i] = ntim == 0 ? 0.0 : static_cast<double>(i) / static_cast<double>(ntim);
  }
  return keys;
}

}  // namespace quarvis
