#include "model/deletion_times.h"

#include <cmath>
#include <string>
#include <unordered_map>

#include "common/number_format.h"

namespace quarvis {

void MatchDeletionTimesToFrames(std::vector<PartSlot>& parts, const std::vector<double>& frame_time) {
  std::unordered_multimap<std::string, double> frames_by_digits;
  for (double t : frame_time) frames_by_digits.emplace(FormatGeneral(t), t);
  for (PartSlot& slot : parts) {
    if (slot.delete_flag != 1) continue;
    auto [first, last] = frames_by_digits.equal_range(FormatGeneral(slot.delete_time));
    if (first == last) continue;
    double best = first->second;
    for (auto it = first; it != last; ++it)
      if (std::abs(it->second - slot.delete_time) < std::abs(best - slot.delete_time)) best = it->second;
    slot.delete_time = best;
  }
}

}  // namespace quarvis
