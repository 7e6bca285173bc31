#pragma once
// The VRML 2.0 scene writers. Each call writes one numbered section; the
// caller (Step 1) fixes their order. A section number a writer does not know
// writes nothing.
//
// Scene head and tail (WriteVrmlScene): section 1 writes the header,
// navigation info, viewpoints, clock and the four global scripts; section 2
// the per-part script groups and all routes.
//
// Part (WriteVrmlPart): 1 opens the Switch/Collision/TouchSensor/Shape, 2 the
// part's palette appearance, 3 its geometry (closing the Shape), 4 opens the
// morph interpolator with its keys, 5 writes one frame of key values, 6 closes
// the interpolator, 7 closes the part.
//
// Set appearance (WriteVrmlSetAppearance): section 3 writes a set member's
// appearance in place of part section 2.

#include <cstdint>
#include <vector>

#include "common/text_output.h"
#include "model/model_tables.h"
#include "model/part_geometry.h"
#include "model/scene_arguments.h"

namespace quarvis {

void WriteVrmlScene(TextOutput& out, const SceneArguments& scene, int section);

// points: the part's positions for sections 3 and 5 (initial positions for 3,
// the frame being written for 5); frameTime: the NTIM + 1 frame times, used
// by section 4; k: the normalised size.
void WriteVrmlPart(TextOutput& out, const PartGeometry& part, int section, PointTable points,
                   const std::vector<double>& frameTime, double k);

void WriteVrmlSetAppearance(TextOutput& out, const PartSet& set, int section, std::int32_t part_index,
                            std::int32_t iTYPE);

}  // namespace quarvis
