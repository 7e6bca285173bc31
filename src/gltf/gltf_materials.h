#pragma once
// Materials of a glTF scene: from the palette or the part set that gives
// each part its appearance, one per look; and the parts' names.

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "gltf/gltf_writer.h"

namespace quarvis {

// Adds the materials, and the images and textures that part sets with a
// texture address name, to the document; returns the material of each
// part. Parts that look alike share one; a material of one part is named
// as the part.
std::vector<int> AddGltfMaterials(nlohmann::json& doc, const GltfScene& scene);

// The name of part p's node and mesh: the part's name as the model file
// writes it (its scene name when the model gives none).
const std::string& GltfPartName(const GltfScene& scene, std::size_t p);

// True when part p's material carries a texture (its mesh then needs
// texture coordinates).
bool GltfPartTextured(const GltfScene& scene, std::size_t p);

}  // namespace quarvis
