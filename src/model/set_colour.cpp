#include "model/set_colour.h"

#include "model/palette.h"

namespace quarvis {

bool SetMemberColour(const PartSet& set, std::int32_t part_index, Vec3& colour, Vec3 (*palette)(int)) {
  if (set.mode == "blank") {
    colour = palette(part_index);
  } else if (set.mode == "defaultSameColor") {
    // A part and the pieces split off it look alike.
    colour = palette(set.members.empty() ? part_index : set.members[0]);
  } else if (set.mode == "givenSameColor") {
    colour = set.colour;
  } else {
    return false;
  }
  return true;
}

}  // namespace quarvis
