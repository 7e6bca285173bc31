#pragma once
// Pieces of the X3D writers shared between their source files; not part of
// the writers' public interface.

#include <cstdint>
#include <string_view>
#include <vector>

#include "common/text_output.h"
#include "common/vec3.h"
#include "model/part_geometry.h"
#include "model/scene_arguments.h"

namespace quarvis {

// The named part slots of a scene (none when the caller gives no table).
inline const std::vector<PartSlot>& X3dNamedParts(const SceneArguments& scene) {
  static const std::vector<PartSlot> kNone;
  return scene.parts ? *scene.parts : kNone;
}

// Writes text with the five XML special characters replaced by their
// entities, for attribute values and element text.
void PutXmlEscaped(TextOutput& out, std::string_view text);

// Scene head after the viewpoints: the clock and the four global scripts.
void WriteX3dGlobalScripts(TextOutput& out, const SceneArguments& scene);
// Scene tail before the routes: the two groups of per-part scripts.
void WriteX3dScriptGroups(TextOutput& out, const SceneArguments& scene);
// Scene tail: every route.
void WriteX3dRoutes(TextOutput& out, const SceneArguments& scene);

// count point lines of a Coordinate or of one morph frame, scaled by k; each
// begins with prefix, all but the last end with ",\n" and the last with
// last_end.
void WriteX3dPointLines(TextOutput& out, PointTable points, std::int32_t count, double k, std::string_view prefix,
                        std::string_view last_end);

// The material appearance of a part kind in one colour.
void WriteX3dMaterialAppearance(TextOutput& out, const Vec3& colour, std::int32_t iTYPE);

void WriteX3dMorphOpening(TextOutput& out, const PartGeometry& part, const std::vector<double>& frameTime);
void WriteX3dMorphFrame(TextOutput& out, const PartGeometry& part, PointTable points, double k);
void WriteX3dMorphClosing(TextOutput& out);

}  // namespace quarvis
