#pragma once
// Materials of a glTF scene: one per part, from the palette or the part set
// that gives the part its appearance; and the parts' names.

#include <string>

#include <nlohmann/json.hpp>

#include "gltf/gltf_writer.h"

namespace quarvis {

// Adds materials (material p for part p), and the images and textures that
// part sets with a texture address name, to the document.
void AddGltfMaterials(nlohmann::json& doc, const GltfScene& scene);

// The name of part p's node, mesh and material: the part's name as the
// model file writes it (its scene name when the model gives none).
const std::string& GltfPartName(const GltfScene& scene, std::size_t p);

// True when part p's material carries a texture (its mesh then needs
// texture coordinates).
bool GltfPartTextured(const GltfScene& scene, std::size_t p);

}  // namespace quarvis
