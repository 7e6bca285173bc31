#pragma once
// The X3D 3.0 scene writers (XML encoding). Each call writes one numbered
// section; the caller (Step 1) fixes their order. A section number a writer
// does not know writes nothing.
//
// Scene head and tail (WriteX3dScene): section 1 writes the XML prolog,
// document type, head, the opening of the Scene, the viewpoints, the clock
// and the four global scripts; section 2 the two per-part script groups, all
// routes and the closing of the Scene and the document.
//
// Part (WriteX3dPart): 1 opens the Switch/Transform/TouchSensor/Shape, 2 the
// part's palette appearance, 3 its geometry (closing the Shape), 4 opens the
// morph interpolator with its keys, 5 writes one frame of key values, 6 closes
// the interpolator, 7 closes the part.
//
// Set appearance (WriteX3dSetAppearance): section 3 writes a set member's
// appearance in place of part section 2.
//
// Every name and address that goes into an attribute is escaped for XML, so
// no input can break the document.

#include <cstdint>
#include <string>
#include <vector>

#include "common/text_output.h"
#include "model/model_tables.h"
#include "model/part_geometry.h"
#include "model/scene_arguments.h"

namespace quarvis {

// scene_file_name: the name the scene file was opened under (base name and
// ".x3d"), written into the head's file-name meta element.
void WriteX3dScene(TextOutput& out, const SceneArguments& scene, int section, const std::string& scene_file_name);

// points: the part's positions for sections 3 and 5 (initial positions for 3,
// the frame being written for 5); frameTime: the NTIM + 1 frame times, used
// by section 4; k: the normalised size.
void WriteX3dPart(TextOutput& out, const PartGeometry& part, int section, PointTable points,
                  const std::vector<double>& frameTime, double k);

void WriteX3dSetAppearance(TextOutput& out, const PartSet& set, int section, std::int32_t part_index,
                           std::int32_t iTYPE);

}  // namespace quarvis
