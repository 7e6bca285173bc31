#pragma once
#include <array>

namespace quarvis {

// A point or displacement: x, y, z.
using Vec3 = std::array<double, 3>;

}  // namespace quarvis
