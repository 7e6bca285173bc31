#pragma once
// Extents of the model and the values both scene formats frame it with.

#include <cstdint>
#include <vector>

#include "common/vec3.h"

namespace quarvis {

// dx, dy, dz (sizes of the bounding box) and cx, cy, cz (its centre).
struct Dimension {
  double dx = 0, dy = 0, dz = 0, cx = 0, cy = 0, cz = 0;
};

// Bounding box of the initial node positions (all zero without nodes).
Dimension ComputeDimension(const std::vector<Vec3>& nodeXYZ);

// Characteristic length L: the cube root of dx*dy*dz when every extent
// counts; for a flat model the geometric mean of the extents that count; 1
// when none does. An extent counts when it is at least 1e-9 of the largest
// (smaller ones are round-off).
double CharacteristicLength(const Dimension& d);

struct Viewpoint {
  const char* def_name;
  Vec3 position;  // already scaled by the normalised size
};

// The seven viewpoints in scene order (Normal, Front, Rear, Top, Bottom,
// Right_Side, Left_Side), scaled by the normalised size k.
std::vector<Viewpoint> Viewpoints(const Dimension& d, double k);

// Avatar size 0.03 * L * k.
double AvatarSize(const Dimension& d, double k);

// Keys of the morph interpolators: frameTime[i] / end time, or i / NTIM when
// the end time is not positive (a single key 0 when NTIM is 0).
std::vector<double> MorphKeys(const std::vector<double>& frameTime);

// The cycle time and deletion divisor for an end time: the end time itself
// when positive, otherwise 10.
double EffectiveEndTime(double end_time);

}  // namespace quarvis
