#include "gltf/gltf_materials.h"

#include <map>

#include "gltf/gltf_numbers.h"
#include "gltf/gltf_results.h"
#include "model/palette.h"
#include "model/set_colour.h"

namespace quarvis {

using nlohmann::json;

namespace {

const PartSet* SetOf(const GltfScene& scene, std::size_t p) {
  if (p >= scene.set_of_part.size() || scene.set_of_part[p] < 0) return nullptr;
  return &scene.model->part_sets[static_cast<std::size_t>(scene.set_of_part[p])];
}

// Readers take colours and factors as floats: written as the shortest
// text of the float.
json Colour(const Vec3& c) { return {GltfFloatNumber(c[0]), GltfFloatNumber(c[1]), GltfFloatNumber(c[2])}; }

json ColourMaterial(const std::string& name, const Vec3& c, std::int32_t iTYPE, bool vertex_colours = false) {
  json base = Colour(c);
  base.push_back(1);
  json m = {{"name", name},
            {"pbrMetallicRoughness",
             {{"baseColorFactor", std::move(base)}, {"metallicFactor", 0}, {"roughnessFactor", GltfFloatNumber(0.8)}}},
            {"doubleSided", true}};
  // Lines are not lit in the VRML scene: their colour is emissive there.
  // Vertex colours multiply the base colour only, so coloured lines go
  // without it.
  if (iTYPE == 3 && !vertex_colours) m["emissiveFactor"] = Colour(c);
  return m;
}

}  // namespace

const std::string& GltfPartName(const GltfScene& scene, std::size_t p) {
  const PartSlot& slot = (*scene.scene.parts)[p];
  return slot.file_name.empty() ? slot.name : slot.file_name;
}

bool GltfPartTextured(const GltfScene& scene, std::size_t p) {
  const PartSet* set = SetOf(scene, p);
  Vec3 colour;
  return set && !SetMemberColour(*set, (*scene.parts)[p].kPAT, colour, DistinctColour);
}

std::vector<int> AddGltfMaterials(json& doc, const GltfScene& scene) {
  const std::vector<PartGeometry>& parts = *scene.parts;
  json materials = json::array();  // one per part at first
  std::map<std::string, int> texture_of_address;
  for (std::size_t p = 0; p < parts.size(); ++p) {
    const PartGeometry& part = parts[p];
    // A part coloured by a result is white: its vertex colours show as
    // they are.
    if (GltfPartColoured(scene, p)) {
      materials.push_back(ColourMaterial(GltfPartName(scene, p), Vec3{1.0, 1.0, 1.0}, part.iTYPE, true));
      continue;
    }
    const PartSet* set = SetOf(scene, p);
    // Colours that tell neighbouring parts apart, unless a part set gives
    // the part its own.
    Vec3 colour = DistinctColour(part.kPAT);
    if (!set || SetMemberColour(*set, part.kPAT, colour, DistinctColour)) {
      materials.push_back(ColourMaterial(GltfPartName(scene, p), colour, part.iTYPE));
      continue;
    }
    // A texture address: shown at full brightness, as the VRML scene's
    // white emissive colour under the texture does.
    auto [it, added] = texture_of_address.try_emplace(set->mode, static_cast<int>(texture_of_address.size()));
    if (added) {
      doc["images"].push_back({{"uri", set->mode}});
      doc["textures"].push_back({{"source", it->second}});
    }
    materials.push_back({{"name", GltfPartName(scene, p)},
                         {"pbrMetallicRoughness",
                          {{"baseColorTexture", {{"index", it->second}}}, {"metallicFactor", 0}, {"roughnessFactor", GltfFloatNumber(0.8)}}},
                         {"emissiveTexture", {{"index", it->second}}},
                         {"emissiveFactor", {1, 1, 1}},
                         {"doubleSided", true}});
  }
  // Parts that look alike share a material: one of the palette's colours
  // is drawn by many parts of a large model. A material that only one
  // part draws keeps the part's name.
  std::vector<int> material_of_part(materials.size());
  std::map<std::string, int> material_of_look;
  std::vector<int> users;
  json shared = json::array();
  for (std::size_t p = 0; p < materials.size(); ++p) {
    json& m = materials[p];
    std::string name = m["name"];
    m.erase("name");
    auto [it, added] = material_of_look.try_emplace(m.dump(), static_cast<int>(shared.size()));
    if (added) {
      m["name"] = std::move(name);
      shared.push_back(std::move(m));
      users.push_back(0);
    }
    material_of_part[p] = it->second;
    ++users[static_cast<std::size_t>(it->second)];
  }
  for (std::size_t i = 0; i < shared.size(); ++i)
    if (users[i] > 1) shared[i].erase("name");
  if (!shared.empty()) doc["materials"] = std::move(shared);
  return material_of_part;
}

}  // namespace quarvis
