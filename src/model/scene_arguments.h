#pragma once
// What the scene writers of either format take for the scene's head and
// tail: the named part slots, counts, timing and framing.

#include <cstdint>
#include <vector>

#include "model/framing.h"
#include "model/model_tables.h"

namespace quarvis {

struct SceneArguments {
  const std::vector<PartSlot>* parts = nullptr;  // named part slots, ascending index
  std::int32_t NPAT = 0;
  std::int32_t NPAT_temp = 0;
  double cycle_time = 10.0;     // the clock's cycle interval (never 0: see EffectiveEndTime)
  int conversion_option = 1;    // 1 static, 2 dynamic
  double k = 1.0;               // normalised size
  Dimension dimension;
  double end_time = 10.0;       // divisor of the deletion fractions (never 0)
};

}  // namespace quarvis
