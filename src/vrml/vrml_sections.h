#pragma once
// Pieces of the VRML writers shared between their source files; not part of
// the writers' public interface.

#include <cstdint>
#include <vector>

#include "common/text_output.h"
#include "common/vec3.h"
#include "model/part_geometry.h"
#include "model/scene_arguments.h"

namespace quarvis {

// The named part slots of a scene (none when the caller gives no table).
inline const std::vector<PartSlot>& NamedParts(const SceneArguments& scene) {
  static const std::vector<PartSlot> kNone;
  return scene.parts ? *scene.parts : kNone;
}

// Scene head after the viewpoints: the clock and the four global scripts.
void WriteVrmlGlobalScripts(TextOutput& out, const SceneArguments& scene);
// Scene tail before the routes: the three groups of per-part scripts.
void WriteVrmlScriptGroups(TextOutput& out, const SceneArguments& scene);
// Scene tail: every route.
void WriteVrmlRoutes(TextOutput& out, const SceneArguments& scene);

// count point lines of a Coordinate or of one morph frame, scaled by k.
void WriteVrmlPointLines(TextOutput& out, PointTable points, std::int32_t count, double k);

// The material appearance of a part kind in one colour.
void WriteVrmlMaterialAppearance(TextOutput& out, const Vec3& colour, std::int32_t iTYPE);

void WriteVrmlMorphOpening(TextOutput& out, const PartGeometry& part, const std::vector<double>& frameTime);
void WriteVrmlMorphFrame(TextOutput& out, const PartGeometry& part, PointTable points, double k);
void WriteVrmlMorphClosing(TextOutput& out);

}  // namespace quarvis
