#pragma once
// The colour a part set gives one of its members, shared by both scene
// formats.

#include <cstdint>

#include "common/vec3.h"
#include "model/model_tables.h"
#include "model/palette.h"

namespace quarvis {

// "blank": the member's own palette colour; "defaultSameColor": the palette
// colour of the set's first member, for every member; "givenSameColor": the
// set's colour. Any other mode is a texture address: returns false.
// palette: the scene format's palette (PaletteColour for VRML and X3D).
bool SetMemberColour(const PartSet& set, std::int32_t part_index, Vec3& colour,
                     Vec3 (*palette)(int) = PaletteColour);

}  // namespace quarvis
