// The glTF document and its binary chunk: nodes, meshes with morph targets,
// cameras and the animation. The GLB container is written here too: the
// scene is built once, its binary chunk and the text of its views and
// accessors going to temporary files as they come; then header, JSON chunk
// and binary chunk are put together in the scene file.

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <limits>
#include <memory>
#include <unordered_set>

#include <meshoptimizer.h>

#include "common/text_file_writer.h"
#include "gltf/gltf_binary.h"
#include "gltf/gltf_ids.h"
#include "gltf/gltf_materials.h"
#include "gltf/gltf_numbers.h"
#include "gltf/gltf_results.h"
#include "gltf/gltf_spill_file.h"
#include "gltf/gltf_writer.h"
#include "model/framing.h"

namespace quarvis {

using nlohmann::json;

namespace {

// Turns the model's z-up axes into glTF's y-up: -90 degrees about x.
constexpr double kRootRotation[4] = {-0.70710678118654752, 0.0, 0.0, 0.70710678118654752};

// The viewpoints' orientations as axis and angle, in Viewpoints() order;
// the cameras hang under the root node, so they see the model as the VRML
// viewpoints do.
constexpr double kViewOrientation[7][4] = {
    {0.99999999, 0, 0, 1.55079899},                           // Normal
    {0.57735026, 0.57735026, 0.57735026, 2.09439510},        // Front
    {0.57735026, -0.57735026, -0.57735026, 2.09439510},      // Rear
    {1, 0, 0, 0},                                             // Top
    {1, 0, 0, 3.14159265},                                    // Bottom
    {-4.28613098e-17, -0.70000142, -0.714141442, 3.14159265}, // Right_Side
    {0.99999999, 0, 0, 1.55079899},                           // Left_Side
};

// The compact scene's positions: unsigned integers of this many steps
// over the longest side of the model's box (over every frame).
constexpr double kGridSteps = 16383.0;

const char* KindName(std::int32_t iTYPE) {
  switch (iTYPE) {
    case 1: return "solid";
    case 3: return "beam";
    default: return "shell";
  }
}

std::vector<double> Quaternion(const double axis_angle[4]) {
  const double n = std::sqrt(axis_angle[0] * axis_angle[0] + axis_angle[1] * axis_angle[1] +
                             axis_angle[2] * axis_angle[2]);
  const double s = std::sin(axis_angle[3] / 2) / (n > 0 ? n : 1);
  return {axis_angle[0] * s, axis_angle[1] * s, axis_angle[2] * s, std::cos(axis_angle[3] / 2)};
}

// The part a deletion group was split off: its name is the part's name and
// "_ts" with the step number. Empty when no part has that name.
std::string GroupParent(const std::string& name, const std::unordered_set<std::string>& part_names) {
  const std::size_t at = name.rfind("_ts");
  if (at == std::string::npos || at + 3 >= name.size()) return {};
  for (std::size_t i = at + 3; i < name.size(); ++i)
    if (name[i] < '0' || name[i] > '9') return {};
  std::string parent = name.substr(0, at);
  return part_names.count(parent) ? parent : std::string();
}

// Per-component bounds of count three-component values (for normalized
// shorts, the stored integers).
template <typename T>
void Bounds(const T* v, std::size_t count, std::size_t stride, std::vector<double>& lo, std::vector<double>& hi) {
  lo.assign(3, std::numeric_limits<double>::infinity());
  hi.assign(3, -std::numeric_limits<double>::infinity());
  for (std::size_t n = 0; n < count; ++n)
    for (int a = 0; a < 3; ++a) {
      const double x = static_cast<double>(v[n * stride + a]);
      lo[a] = std::min(lo[a], x);
      hi[a] = std::max(hi[a], x);
    }
}

class DocumentBuilder {
 public:
  DocumentBuilder(const GltfScene& s, GltfSpillFile& bin, GltfSpillFile& views, GltfSpillFile& accessors)
      : s_(s), bin_(doc_, bin, views, accessors), ids_(bin_, s.compact, s.element_ids ? *s.element_ids : kModelFileNumbers) {}

  // False with error set when a part's frames cannot be read back.
  bool Build(std::string& error) {
    doc_["asset"] = {{"version", "2.0"}, {"generator", std::string("Quarvis ") + QUARVIS_VERSION}};
    if (s_.compact) {
      const json used = {"KHR_mesh_quantization", "EXT_meshopt_compression"};
      doc_["extensionsUsed"] = used;
      doc_["extensionsRequired"] = used;
    }
    material_of_part_ = AddGltfMaterials(doc_, s_);
    if (doc_.contains("materials")) KeepAsText("materials", doc_["materials"].dump());
    json root = {{"name", "Model"}, {"rotation", json(std::vector<double>(kRootRotation, kRootRotation + 4))}};
    json children = json::array();
    const std::vector<PartGeometry>& parts = *s_.parts;
    mesh_of_part_.assign(parts.size(), -1);
    node_scale_.assign(parts.size(), 1.0);
    for (std::size_t p = 0; p < parts.size(); ++p) {
      part_names_.insert(GltfPartName(s_, p));
      largest_part_ = std::max(largest_part_, parts[p].nodes.size());
    }
    if (s_.frames) PlanKeys();
    if (s_.compact) PlanGrid();
    for (std::size_t p = 0; p < parts.size(); ++p) {
      children.push_back(AddPart(p));
      if (!frames_error_.empty()) {
        error = frames_error_;
        return false;
      }
    }
    AddCameras(children);
    root["children"] = std::move(children);
    // The root comes first; the others were kept as text as they came.
    KeepAsText("nodes", "[" + root.dump() + nodes_text_ + "]");
    std::string().swap(nodes_text_);
    if (meshes_ > 0) KeepAsText("meshes", std::move(meshes_text_) + "]");
    doc_["scenes"] = json::array({{{"nodes", {0}}}});
    doc_["scene"] = 0;
    // sceneScale: the scene's coordinates are the model's times this.
    doc_["scenes"][0]["extras"] = {
        {"cycleTime", s_.scene.cycle_time}, {"endTime", s_.scene.end_time}, {"sceneScale", s_.scene.k}};
    AddGltfResultExtras(s_, doc_["scenes"][0]["extras"]);
    ids_.Finish(doc_["scenes"][0]["extras"]);
    if (s_.frames) AddAnimation();
    if (doc_.contains("animations")) KeepAsText("animations", doc_["animations"].dump());
    bin_.Finish();
    return true;
  }

  // The document's text without its views, its accessors and its closing
  // brace, in pieces to be written one after the other; the builder is
  // spent afterwards.
  struct Head {
    std::string document;
    std::vector<std::string> texts;
    std::vector<std::string_view> pieces;  // into the document and the texts
    std::uint64_t Size() const {
      std::uint64_t size = 0;
      for (std::string_view piece : pieces) size += piece.size();
      return size;
    }
  };
  void TakeHead(Head& head) {
    head.document = doc_.dump();
    json().swap(doc_);
    head.document.pop_back();
    // The marks' places, in the order of the document's sorted keys.
    std::vector<std::pair<std::size_t, const std::string*>> marks;
    head.texts.reserve(kept_.size());
    for (auto& [mark, text] : kept_) {
      head.texts.push_back(std::move(text));
      marks.emplace_back(head.document.find(json(mark).dump()), &head.texts.back());
    }
    kept_.clear();
    std::sort(marks.begin(), marks.end());
    const std::string_view document(head.document);
    std::size_t from = 0;
    for (const auto& [at, text] : marks) {
      head.pieces.push_back(document.substr(from, at - from));
      head.pieces.push_back(*text);
      from = document.find('"', at + 1) + 1;
    }
    head.pieces.push_back(document.substr(from));
  }
  std::uint64_t BinarySize() const { return bin_.Size(); }
  int Views() const { return bin_.Views(); }
  int Accessors() const { return bin_.Accessors(); }

 private:
  // The part's point n at frame f (f < 0: the model's initial positions),
  // in the scene's framing. Frames are those of the part being written
  // (part_frames_).
  Vec3 Point(const PartGeometry& part, std::int32_t f, std::size_t n) const {
    const Vec3 p = f < 0 ? s_.model->nodeXYZ[part.records[n]] : part_frames_->At(static_cast<std::size_t>(f), n);
    const double k = s_.scene.k;
    return {k * p[0], k * p[1], k * p[2]};
  }

  // Vertex attributes of stride bytes, meshopt-coded in a compact scene.
  enum Stream { kPositions, kTargets, kColours };
  GltfViewKind Attributes(int stride, bool coded, Stream stream = kPositions) const {
    return {MeshoptMode::kAttributes, stride, true, kGltfArrayBuffer, coded && s_.compact, stream};
  }
  // Values read by no vertex: key times and weights, raw result values,
  // sparse targets.
  static GltfViewKind Loose() { return {MeshoptMode::kAttributes, 4, false, 0, false}; }

  // The compact scene's grid: one for every part (the node's translation
  // and scale undo it), kGridSteps over the longest side of the box of
  // every point in every frame (the frames come with theirs), else of the
  // model's initial points.
  void PlanGrid() {
    Vec3 lo{0, 0, 0}, hi{0, 0, 0};
    if (s_.frames) {
      lo = s_.frames->lo, hi = s_.frames->hi;
    } else {
      bool first = true;
      for (const PartGeometry& part : *s_.parts)
        for (std::size_t n = 0; n < part.nodes.size(); ++n) {
          const Vec3 p = Point(part, -1, n);
          for (int a = 0; a < 3; ++a) {
            lo[a] = first ? p[a] : std::min(lo[a], p[a]);
            hi[a] = first ? p[a] : std::max(hi[a], p[a]);
          }
          first = false;
        }
    }
    // Both in few decimal digits, so that every node's numbers are short:
    // the step rounded down to six significant digits, the origin down to
    // a millionth of the box's longest side (the grid keeps room for that).
    const double extent = std::max({hi[0] - lo[0], hi[1] - lo[1], hi[2] - lo[2]});
    if (!(extent > 0)) {
      grid_origin_ = lo;
      return;
    }
    const int unit = static_cast<int>(std::floor(std::log10(extent))) - 5;
    for (int a = 0; a < 3; ++a) grid_origin_[a] = Decimal(std::floor(lo[a] / std::pow(10.0, unit)), unit);
    const double step = extent / kGridSteps;
    const int step_unit = static_cast<int>(std::floor(std::log10(step))) - 5;
    const double count = std::floor(step / std::pow(10.0, step_unit));
    grid_step_ = Decimal(count, step_unit);
    if (grid_step_ > step) grid_step_ = Decimal(count - 1, step_unit);
  }

  // count times 10 to the power exponent, as the double nearest that
  // decimal (whose shortest text is that decimal's digits).
  static double Decimal(double count, int exponent) {
    char text[64];
    std::snprintf(text, sizeof text, "%.0fe%d", count, exponent);
    return std::strtod(text, nullptr);
  }

  // Materials, nodes, meshes and the animation are kept as text (one small
  // object each, however many parts there are, rather than a tree of them)
  // and put into the document's text in the place of a mark, where the
  // document's sorted keys put them.
  void KeepAsText(const char* key, std::string text) {
    std::string mark = std::string("\x01") + key + "\x01";
    doc_[key] = mark;
    kept_.emplace_back(std::move(mark), std::move(text));
  }

  int AddNode(const json& node) {
    nodes_text_ += ',';
    nodes_text_ += node.dump();
    return ++nodes_;
  }

  std::int32_t FrameCount() const { return s_.frames ? static_cast<std::int32_t>(s_.frames->time.size()) : 0; }

  // The animation's key times (seconds, rising) and the frame each shows
  // fully: one pass lasts the scene's duration, frame i's key at its morph
  // key times the duration.
  void PlanKeys() {
    const std::vector<double> keys = MorphKeys(s_.frames->time);
    for (std::size_t i = 0; i < keys.size(); ++i) {
      const float t = static_cast<float>(keys[i] * s_.duration);
      // Key times must rise; a frame at the time of the one before repeats it.
      if (!key_times_.empty() && t <= key_times_.back()) continue;
      key_times_.push_back(t);
      frame_of_key_.push_back(i);
    }
  }

  // The animation time up to which a deletion group shows (the VRML scene
  // hides it once the clock's fraction passes delete time / end time):
  // -infinity when it never shows, +infinity when it is never hidden.
  float ShownUntil(const PartSlot& slot) const {
    const double fraction = slot.delete_time / s_.scene.end_time;
    if (fraction >= 1.0) return std::numeric_limits<float>::infinity();
    if (fraction < 0.0) return -std::numeric_limits<float>::infinity();
    return static_cast<float>(fraction * s_.duration);
  }

  json AddPart(std::size_t p) {
    const PartGeometry& part = (*s_.parts)[p];
    const PartSlot& slot = (*s_.scene.parts)[p];
    const std::string& name = GltfPartName(s_, p);
    json node = {{"name", name}};
    json extras = {{"part", part.kPAT + 1}, {"kind", KindName(part.iTYPE)}};
    if (slot.delete_flag == 1) {
      extras["deleteTime"] = slot.delete_time;
      const std::string parent = GroupParent(name, part_names_);
      if (!parent.empty()) extras["deletionGroupOf"] = parent;
      // The model times of the last frame that shows the group and of the
      // first that does not, for a label such as "gone at t = ...".
      const float until = ShownUntil(slot);
      for (std::size_t j = 0; j < key_times_.size(); ++j) {
        const double time = s_.frames->time[frame_of_key_[j]];
        if (key_times_[j] <= until) {
          extras["lastShownTime"] = time;
        } else {
          extras["goneTime"] = time;
          break;
        }
      }
    }
    node["extras"] = std::move(extras);
    const int mesh = AddMesh(p, node);
    if (mesh >= 0) node["mesh"] = mesh;
    mesh_of_part_[p] = mesh;
    return AddNode(node);
  }

  // The drawn corners as a triangle list (a quadrilateral split along its
  // 0-2 diagonal) or, for beams, a line list; faces of fewer corners than
  // the primitive needs are left out, as the VRML browsers leave them out,
  // and so are triangles whose corners repeat (half of a quadrilateral that
  // repeats a corner).
  // The element of each triangle or line goes to drawn_elements_, in the
  // same order (when the part says where its faces come from).
  void BuildIndices(const PartGeometry& part, bool lines) {
    indices_.clear();
    drawn_elements_.clear();
    const bool elements = part.face_elements.size() == part.faces.size();
    std::int32_t element = -1;
    auto triangle = [&](std::int32_t a, std::int32_t b, std::int32_t c) {
      if (a == b || b == c || a == c) return;
      indices_.insert(indices_.end(), {std::uint32_t(a), std::uint32_t(b), std::uint32_t(c)});
      if (elements) drawn_elements_.push_back(element);
    };
    for (std::size_t f = 0; f < part.faces.size(); ++f) {
      std::int32_t c[4];
      const int n = DrawnCorners(part.faces[f], c);
      if (elements) element = part.face_elements[f];
      if (lines) {
        for (int i = 0; i + 1 < n; ++i) {
          indices_.insert(indices_.end(), {std::uint32_t(c[i]), std::uint32_t(c[i + 1])});
          if (elements) drawn_elements_.push_back(element);
        }
      } else if (n >= 3) {
        triangle(c[0], c[1], c[2]);
        if (n == 4) triangle(c[0], c[2], c[3]);
      }
    }
  }

  // The compact scene's order: triangles in strips that a vertex cache
  // reuses well (the strip order keeps neighbouring points next to each
  // other better than the cache-only order, for the vertex coder), vertices
  // in the order the indices first use them (those no index uses after
  // them, as they were), which the meshopt coders code in fewest bytes.
  // Every per-vertex stream goes through Vertex(): positions, targets,
  // colours, texture coordinates and result values.
  void OrderVertices(std::size_t vertices, bool lines) {
    if (!lines) {
      reordered_.resize(indices_.size());
      meshopt_optimizeVertexCacheStrip(reordered_.data(), indices_.data(), indices_.size(), vertices);
      if (!drawn_elements_.empty()) FollowTriangles(vertices);
      indices_.swap(reordered_);
    }
    // reordered_: the new place of each point.
    reordered_.assign(vertices, ~0u);
    order_.clear();
    for (std::uint32_t& i : indices_) {
      if (reordered_[i] == ~0u) {
        reordered_[i] = static_cast<std::uint32_t>(order_.size());
        order_.push_back(i);
      }
      i = reordered_[i];
    }
    for (std::size_t n = 0; n < vertices; ++n)
      if (reordered_[n] == ~0u) order_.push_back(static_cast<std::uint32_t>(n));
  }

  // Reorders drawn_elements_ as the triangles of indices_ were reordered
  // into reordered_. The reordering keeps each triangle's corners as they
  // were, so a triangle is found again among those of its first corner.
  void FollowTriangles(std::size_t vertices) {
    const std::size_t triangles = indices_.size() / 3;
    first_of_.assign(vertices + 1, 0);  // by first corner, counting sort
    for (std::size_t t = 0; t < triangles; ++t) ++first_of_[indices_[3 * t] + 1];
    for (std::size_t v = 0; v < vertices; ++v) first_of_[v + 1] += first_of_[v];
    by_corner_.resize(triangles);
    for (std::size_t t = 0; t < triangles; ++t) by_corner_[first_of_[indices_[3 * t]]++] = static_cast<std::uint32_t>(t);
    for (std::size_t v = vertices; v > 0; --v) first_of_[v] = first_of_[v - 1];
    first_of_[0] = 0;
    followed_.resize(triangles);
    for (std::size_t t = 0; t < triangles; ++t) {
      const std::uint32_t* c = &reordered_[3 * t];
      // Taken triangles are marked by a first corner of ~0 in by_corner_.
      for (std::uint32_t k = first_of_[c[0]]; k < first_of_[c[0] + 1]; ++k) {
        const std::uint32_t was = by_corner_[k];
        if (was == ~0u || indices_[3 * was + 1] != c[1] || indices_[3 * was + 2] != c[2]) continue;
        followed_[t] = drawn_elements_[was];
        by_corner_[k] = ~0u;
        break;
      }
    }
    drawn_elements_.swap(followed_);
  }

  // The part's point that vertex i of the mesh shows.
  std::size_t Vertex(std::size_t i) const { return order_.empty() ? i : order_[i]; }

  int AddIndices(std::size_t vertices, bool lines) {
    const MeshoptMode mode = lines ? MeshoptMode::kIndices : MeshoptMode::kTriangles;
    // 65535 is the largest unsigned short, which may not be an index.
    if (vertices <= 65535) {
      shorts_.assign(indices_.begin(), indices_.end());
      const GltfPlace place = bin_.Place({mode, 2, false, kGltfElementArrayBuffer, s_.compact}, shorts_.data(),
                                         shorts_.size() * 2);
      return bin_.Accessor(place, kGltfUnsignedShort, shorts_.size(), "SCALAR", {}, {});
    }
    const GltfPlace place = bin_.Place({mode, 4, false, kGltfElementArrayBuffer, s_.compact}, indices_.data(),
                                       indices_.size() * 4);
    return bin_.Accessor(place, kGltfUnsignedInt, indices_.size(), "SCALAR", {}, {});
  }

  // Texture coordinates as a VRML browser makes them for a face set without
  // any: s along the longest side of the bounding box, t along the second,
  // both in units of the longest side.
  int AddTextureCoordinates(const PartGeometry& part, std::int32_t base) {
    const std::size_t count = part.nodes.size();
    Vec3 lo = Point(part, base, 0), hi = lo;
    for (std::size_t n = 1; n < count; ++n) {
      const Vec3 p = Point(part, base, n);
      for (int a = 0; a < 3; ++a) lo[a] = std::min(lo[a], p[a]), hi[a] = std::max(hi[a], p[a]);
    }
    int axes[3] = {0, 1, 2};
    std::stable_sort(axes, axes + 3, [&](int a, int b) { return hi[a] - lo[a] > hi[b] - lo[b]; });
    const double size = hi[axes[0]] - lo[axes[0]];
    floats_.resize(count * 2);
    for (std::size_t n = 0; n < count; ++n) {
      const Vec3 p = Point(part, base, Vertex(n));
      floats_[2 * n] = size > 0 ? static_cast<float>((p[axes[0]] - lo[axes[0]]) / size) : 0.0f;
      floats_[2 * n + 1] = size > 0 ? static_cast<float>((p[axes[1]] - lo[axes[1]]) / size) : 0.0f;
    }
    const GltfPlace place = bin_.Place(Attributes(8, false), floats_.data(), floats_.size() * sizeof(float));
    return bin_.Accessor(place, kGltfFloat, count, "VEC2", {}, {});
  }

  int AddMesh(std::size_t p, json& node) {
    const PartGeometry& part = (*s_.parts)[p];
    const std::size_t count = part.nodes.size();
    const bool lines = part.iTYPE == 3;
    BuildIndices(part, lines);
    if (count == 0 || indices_.empty()) return -1;
    const std::int32_t base = s_.frames ? 0 : -1;
    // The part's frames (in memory, or read from the store's file into its
    // buffer) for the time its mesh is written.
    PartFrameBlock frames;
    if (s_.frames && !s_.frames->points->Block(p, frames, frames_error_)) return -1;
    part_frames_ = &frames;
    order_.clear();
    if (s_.compact) OrderVertices(count, lines);

    json primitive = {{"material", material_of_part_[p]}};
    if (lines) primitive["mode"] = 1;  // triangles are the default
    json attributes;
    json targets = json::array();
    if (s_.compact)
      attributes["POSITION"] = AddQuantizedPositions(p, base, node, targets);
    else
      attributes["POSITION"] = AddFloatPositions(part, base, targets);
    if (GltfPartTextured(s_, p)) attributes["TEXCOORD_0"] = AddTextureCoordinates(part, base);
    json extras = json::object();
    if (s_.results) {
      if (GltfPartColoured(s_, p)) attributes["COLOR_0"] = AddColours(p, targets);
      json values = AddResultValues(p);
      if (!values.empty()) extras["results"] = std::move(values);
    }
    // The ids follow the mesh's vertex order (order_) and the primitive
    // order of indices_ (drawn_elements_ is reordered with it).
    const int corners = lines ? 2 : 3;
    ids_.Add(part, order_, drawn_elements_, {indices_.data(), indices_.size() / corners, corners, count});
    if (!extras.empty()) primitive["extras"] = std::move(extras);
    primitive["attributes"] = std::move(attributes);
    primitive["indices"] = AddIndices(count, lines);
    // Named by its node only (the part's name).
    json mesh = json::object();
    if (!targets.empty()) {
      primitive["targets"] = std::move(targets);
      mesh["weights"] = std::vector<int>(static_cast<std::size_t>(FrameCount()), 0);  // "0", not "0.0"
    }
    mesh["primitives"] = json::array({std::move(primitive)});
    meshes_text_ += meshes_ == 0 ? '[' : ',';
    meshes_text_ += mesh.dump();
    return meshes_++;
  }

  // Part p's values of result r, frame after frame.
  const float* ResultValues(std::size_t r, std::size_t p) const {
    const FrameResults& results = *s_.results;
    return results.Series()[r].values.data() + results.First(p) * results.Frames();
  }

  // COLOR_0 from the first result: the colour of frame 0 at the vertices,
  // and in each frame's target the colour there minus that; normalized
  // unsigned bytes, the targets normalized signed bytes (the smallest types
  // glTF allows for them), meshopt-coded in a compact scene. A compact
  // scene's targets are increments, as its positions' are: what the sum of
  // the earlier ones lacks, within a byte (a channel that swings across
  // the whole range in one frame catches up in the next).
  int AddColours(std::size_t p, json& targets) {
    const std::size_t count = (*s_.parts)[p].nodes.size();
    const ResultSeries& series = s_.results->Series().front();
    const float* values = ResultValues(0, p);
    const std::size_t frames = static_cast<std::size_t>(FrameCount());
    float rgb[3];
    base_bytes_.assign(count * 4, 0);
    for (std::size_t n = 0; n < count; ++n) {
      RainbowColour(RangeFraction(series, values[Vertex(n)]), rgb);
      for (int c = 0; c < 3; ++c) base_bytes_[4 * n + c] = static_cast<std::uint8_t>(std::lround(rgb[c] * 255.0f));
    }
    const GltfPlace base_place = bin_.Place(Attributes(4, true, kColours), base_bytes_.data(), base_bytes_.size());
    const int base = bin_.Accessor(base_place, kGltfUnsignedByte, count, "VEC3", {}, {}, true);
    const bool increments = s_.compact;
    colour_sums_.assign(increments ? count * 3 : 0, 0);
    for (std::size_t f = 0; f < frames && f < targets.size(); ++f) {
      const float* at = values + f * count;
      bool changed = false;
      delta_bytes_.assign(count * 4, 0);
      for (std::size_t n = 0; n < count; ++n) {
        RainbowColour(RangeFraction(series, at[Vertex(n)]), rgb);
        for (int c = 0; c < 3; ++c) {
          const float d = rgb[c] - base_bytes_[4 * n + c] / 255.0f;
          long q = std::clamp(std::lround(d * 127.0f), -127L, 127L);
          if (increments) {
            q = std::clamp(q - colour_sums_[3 * n + c], -127L, 127L);
            colour_sums_[3 * n + c] += q;
          }
          delta_bytes_[4 * n + c] = static_cast<std::int8_t>(q);
          changed = changed || q != 0;
        }
      }
      const GltfPlace place =
          changed ? bin_.Place(Attributes(4, true, kColours), delta_bytes_.data(), delta_bytes_.size())
                  : GltfPlace{ZeroView()};
      targets[f]["COLOR_0"] = bin_.Accessor(place, kGltfByte, count, "VEC3", {}, {}, true);
    }
    return base;
  }

  // The raw values of every result that covers part p: one SCALAR accessor
  // each, vertices x frames, frame after frame. Plain: floats; compact:
  // normalized unsigned shorts over the result's range, meshopt-coded in
  // elements of two.
  json AddResultValues(std::size_t p) {
    json list = json::array();
    const std::size_t vertices = (*s_.parts)[p].nodes.size();
    const std::size_t count = vertices * static_cast<std::size_t>(FrameCount());
    const std::vector<ResultSeries>& all = s_.results->Series();
    for (std::size_t r = 0; r < all.size(); ++r) {
      if (!all[r].covered[p] || count == 0) continue;
      const float* values = ResultValues(r, p);
      int accessor = -1;
      if (s_.compact) {
        shorts_.assign(count + count % 2, 0);
        for (std::size_t i = 0; i < count; ++i) {
          const float value = values[i - i % vertices + Vertex(i % vertices)];
          shorts_[i] =
              static_cast<std::uint16_t>(std::lround(std::clamp(RangeFraction(all[r], value), 0.0, 1.0) * 65535.0));
        }
        const GltfPlace place = bin_.Place({MeshoptMode::kAttributes, 4, false, 0, true}, shorts_.data(),
                                           shorts_.size() * 2);
        accessor = bin_.Accessor(place, kGltfUnsignedShort, count, "SCALAR", {}, {}, true);
      } else {
        const GltfPlace place = bin_.Place(Loose(), values, count * sizeof(float));
        accessor = bin_.Accessor(place, kGltfFloat, count, "SCALAR", {}, {});
      }
      list.push_back({{"name", ResultName(all[r].request)}, {"accessor", accessor}});
    }
    return list;
  }

  // The view of zeros that targets without moving points read (and sparse
  // ones start from), as long as the largest part needs: an accessor
  // without a view is all zeros too, but some readers take it for missing
  // data. Made when first needed; meshopt-coded to almost nothing in a
  // compact scene.
  int ZeroView() {
    if (zero_view_ >= 0) return zero_view_;
    if (s_.compact) {
      const std::vector<std::int16_t> zeros(largest_part_ * 4, 0);
      zero_view_ = bin_.View(Attributes(8, true), zeros.data(), largest_part_);
    } else {
      const std::vector<float> zeros(largest_part_ * 3, 0.0f);
      zero_view_ = bin_.View(Attributes(12, false), zeros.data(), largest_part_);
    }
    return zero_view_;
  }

  // A sparse accessor's indices or values (component_type 0: left out).
  static json SparsePart(GltfPlace place, int component_type) {
    json part = {{"bufferView", place.view}};
    if (place.offset > 0) part["byteOffset"] = place.offset;
    if (component_type > 0) part["componentType"] = component_type;
    return part;
  }

  // Plain scene: float positions of the first frame; each frame's target as
  // float displacements: the zero view when no point moves, sparse over it
  // when few do.
  int AddFloatPositions(const PartGeometry& part, std::int32_t base, json& targets) {
    const std::size_t count = part.nodes.size();
    base_.resize(count * 3);
    for (std::size_t n = 0; n < count; ++n) {
      const Vec3 p = Point(part, base, n);
      for (int a = 0; a < 3; ++a) base_[3 * n + a] = static_cast<float>(p[a]);
    }
    std::vector<double> lo, hi;
    Bounds(base_.data(), count, 3, lo, hi);
    const GltfPlace place = bin_.Place(Attributes(12, false), base_.data(), base_.size() * sizeof(float));
    const int position = bin_.Accessor(place, kGltfFloat, count, "VEC3", lo, hi);

    for (std::int32_t f = 0; f < FrameCount(); ++f) {
      floats_.resize(count * 3);
      moved_.clear();
      for (std::size_t n = 0; n < count; ++n) {
        const Vec3 p = Point(part, f, n);
        bool moved = false;
        for (int a = 0; a < 3; ++a) {
          floats_[3 * n + a] = static_cast<float>(p[a]) - base_[3 * n + a];
          moved = moved || floats_[3 * n + a] != 0.0f;
        }
        if (moved) moved_.push_back(static_cast<std::uint32_t>(n));
      }
      Bounds(floats_.data(), count, 3, lo, hi);
      int target = -1;
      if (moved_.empty()) {
        target = bin_.Accessor({ZeroView()}, kGltfFloat, count, "VEC3", {0.0, 0.0, 0.0}, {0.0, 0.0, 0.0});
      } else if (moved_.size() * 16 < count * 12) {
        // Sparse: the indices and values of the moved points only; the
        // bounds include the zeros of the others.
        for (int a = 0; a < 3; ++a) lo[a] = std::min(lo[a], 0.0), hi[a] = std::max(hi[a], 0.0);
        const GltfPlace index_place = bin_.Place(Loose(), moved_.data(), moved_.size() * 4);
        sparse_values_.resize(moved_.size() * 3);
        for (std::size_t i = 0; i < moved_.size(); ++i)
          std::memcpy(&sparse_values_[3 * i], &floats_[3 * moved_[i]], 3 * sizeof(float));
        const GltfPlace value_place =
            bin_.Place(Loose(), sparse_values_.data(), sparse_values_.size() * sizeof(float));
        target = bin_.Accessor({ZeroView()}, kGltfFloat, count, "VEC3", lo, hi, false,
                               {{"count", moved_.size()},
                                {"indices", SparsePart(index_place, kGltfUnsignedInt)},
                                {"values", SparsePart(value_place, 0)}});
      } else {
        const GltfPlace place =
            bin_.Place(Attributes(12, false, kTargets), floats_.data(), floats_.size() * sizeof(float));
        target = bin_.Accessor(place, kGltfFloat, count, "VEC3", lo, hi);
      }
      targets.push_back({{"POSITION", target}});
    }
    return position;
  }

  // Compact scene: positions as unsigned shorts on the scene's grid (the
  // node's translation and scale undo it); each frame's target as the
  // difference on that grid, in signed bytes when every difference of the
  // part fits one, else in shorts; all meshopt-coded.
  int AddQuantizedPositions(std::size_t p, std::int32_t base, json& node, json& targets) {
    const PartGeometry& part = (*s_.parts)[p];
    const std::size_t count = part.nodes.size();
    node["translation"] = {GltfNumber(grid_origin_[0]), GltfNumber(grid_origin_[1]), GltfNumber(grid_origin_[2])};
    node["scale"] = {grid_step_, grid_step_, grid_step_};
    node_scale_[p] = grid_step_;

    base_points_.resize(count);
    for (std::size_t n = 0; n < count; ++n) base_points_[n] = Point(part, base, Vertex(n));
    // A frame's offsets: the motion from the base rounded to the grid (not
    // the difference of the two rounded points, whose rounding noise costs
    // the coder about a bit an axis where a part moves as a whole); a
    // point is then within a step of its place in every frame, within half
    // a step in the base.
    auto offsets = [&](std::int32_t f, std::vector<std::int32_t>& q) {
      q.resize(count * 3);
      for (std::size_t n = 0; n < count; ++n) {
        const Vec3 to = Point(part, f, Vertex(n));
        for (int a = 0; a < 3; ++a)
          q[3 * n + a] = static_cast<std::int32_t>(std::lround((to[a] - base_points_[n][a]) / grid_step_));
      }
    };
    shorts_.assign(count * 4, 0);
    for (std::size_t n = 0; n < count; ++n)
      for (int a = 0; a < 3; ++a)
        shorts_[4 * n + a] = static_cast<std::uint16_t>(
            std::clamp(std::lround((base_points_[n][a] - grid_origin_[a]) / grid_step_), 0L, 65535L));
    std::vector<double> lo, hi;
    Bounds(shorts_.data(), count, 4, lo, hi);
    const GltfPlace place = bin_.Place(Attributes(8, true), shorts_.data(), shorts_.size() * 2);
    const int position = bin_.Accessor(place, kGltfUnsignedShort, count, "VEC3", lo, hi);
    if (FrameCount() == 0) return position;

    // Target f holds frame f's rounded offsets minus frame f - 1's (the
    // animation's weights add them up): motion from one state to the next
    // is far smaller than from the start, so most parts' targets fit bytes,
    // and a part at rest takes the shared zero target. The sums are the
    // rounded offsets exactly. The largest increment decides the type.
    // (Every frame lies in the grid's 16383 steps, so shorts always hold it.)
    long largest = 0;
    previous_q_.assign(count * 3, 0);
    for (std::int32_t f = 0; f < FrameCount(); ++f) {
      offsets(f, frame_q_);
      for (std::size_t i = 0; i < frame_q_.size(); ++i)
        largest = std::max(largest, static_cast<long>(std::abs(frame_q_[i] - previous_q_[i])));
      previous_q_.swap(frame_q_);
    }
    const bool bytes = largest <= 127;
    const int type = bytes ? kGltfByte : kGltfShort;
    int unmoved = -1;  // the accessor of every target in which no point moves
    previous_q_.assign(count * 3, 0);
    for (std::int32_t f = 0; f < FrameCount(); ++f) {
      bool moved = false;
      offsets(f, frame_q_);
      for (std::size_t i = 0; i < frame_q_.size(); ++i) {
        const std::int32_t at = frame_q_[i];
        frame_q_[i] -= previous_q_[i];
        previous_q_[i] = at;
        moved = moved || frame_q_[i] != 0;
      }
      int target = -1;
      if (!moved) {
        if (unmoved < 0) unmoved = bin_.Accessor({ZeroView()}, type, count, "VEC3", {0.0, 0.0, 0.0}, {0.0, 0.0, 0.0});
        target = unmoved;
      } else {
        Bounds(frame_q_.data(), count, 3, lo, hi);
        GltfPlace at;
        if (bytes) {
          delta_bytes_.assign(count * 4, 0);
          for (std::size_t n = 0; n < count; ++n)
            for (int a = 0; a < 3; ++a) delta_bytes_[4 * n + a] = static_cast<std::int8_t>(frame_q_[3 * n + a]);
          at = bin_.Place(Attributes(4, true, kTargets), delta_bytes_.data(), delta_bytes_.size());
        } else {
          delta_shorts_.assign(count * 4, 0);
          for (std::size_t n = 0; n < count; ++n)
            for (int a = 0; a < 3; ++a) delta_shorts_[4 * n + a] = static_cast<std::int16_t>(frame_q_[3 * n + a]);
          at = bin_.Place(Attributes(8, true, kTargets), delta_shorts_.data(), delta_shorts_.size() * 2);
        }
        target = bin_.Accessor(at, type, count, "VEC3", lo, hi);
      }
      targets.push_back({{"POSITION", target}});
    }
    return position;
  }

  void AddCameras(json& children) {
    const std::vector<Viewpoint> views = Viewpoints(s_.scene.dimension, s_.scene.k);
    const double znear = std::max(AvatarSize(s_.scene.dimension, s_.scene.k) / 2, 1e-6);
    doc_["cameras"] = json::array();
    for (std::size_t v = 0; v < views.size() && v < 7; ++v) {
      doc_["cameras"].push_back(
          {{"name", views[v].def_name}, {"type", "perspective"}, {"perspective", {{"yfov", 0.78}, {"znear", znear}}}});
      const Vec3& at = views[v].position;
      children.push_back(AddNode({{"name", views[v].def_name},
                                  {"camera", static_cast<int>(v)},
                                  {"translation", {at[0], at[1], at[2]}},
                                  {"rotation", Quaternion(kViewOrientation[v])}}));
    }
  }

  // One pass of the animation lasts the scene's duration: frame i's target
  // is fully weighted at its key time, linearly in between (in a compact
  // scene, whose targets are increments, every target up to frame i's);
  // a deleted part's scale drops to 0 just after the time up to which it
  // shows.
  void AddAnimation() {
    const std::vector<float>& times = key_times_;
    const std::vector<std::size_t>& frame_of_key = frame_of_key_;
    const std::size_t frames = s_.frames->time.size();
    std::vector<float> weights(times.size() * frames, 0.0f);
    for (std::size_t j = 0; j < times.size(); ++j) {
      if (s_.compact)
        std::fill_n(weights.begin() + static_cast<std::ptrdiff_t>(j * frames), frame_of_key[j] + 1, 1.0f);
      else
        weights[j * frames + frame_of_key[j]] = 1.0f;
    }

    json samplers = json::array(), channels = json::array();
    const GltfPlace time_place = bin_.Place(Loose(), times.data(), times.size() * sizeof(float));
    const int input = bin_.Accessor(time_place, kGltfFloat, times.size(), "SCALAR", {times.front()}, {times.back()});
    const GltfPlace weight_place = bin_.Place(Loose(), weights.data(), weights.size() * sizeof(float));
    const int output = bin_.Accessor(weight_place, kGltfFloat, weights.size(), "SCALAR", {}, {});
    const std::vector<PartGeometry>& parts = *s_.parts;
    for (std::size_t p = 0; p < parts.size(); ++p) {
      if (mesh_of_part_[p] < 0) continue;
      samplers.push_back({{"input", input}, {"output", output}, {"interpolation", "LINEAR"}});
      channels.push_back({{"sampler", samplers.size() - 1}, {"target", {{"node", p + 1}, {"path", "weights"}}}});
    }
    for (std::size_t p = 0; p < parts.size(); ++p) {
      const PartSlot& slot = (*s_.scene.parts)[p];
      if (mesh_of_part_[p] < 0 || slot.delete_flag != 1) continue;
      const float until = ShownUntil(slot);
      if (std::isinf(until) && until > 0) continue;
      const float s = static_cast<float>(node_scale_[p]);
      std::vector<float> in, out;
      if (std::isinf(until)) {
        in = {0.0f};
        out = {0, 0, 0};
      } else {
        in = {0.0f, std::nextafter(until, std::numeric_limits<float>::infinity())};
        out = {s, s, s, 0, 0, 0};
      }
      const GltfPlace in_place = bin_.Place(Loose(), in.data(), in.size() * sizeof(float));
      const int in_accessor = bin_.Accessor(in_place, kGltfFloat, in.size(), "SCALAR", {in.front()}, {in.back()});
      const GltfPlace out_place = bin_.Place(Loose(), out.data(), out.size() * sizeof(float));
      const int out_accessor = bin_.Accessor(out_place, kGltfFloat, out.size() / 3, "VEC3", {}, {});
      samplers.push_back({{"input", in_accessor}, {"output", out_accessor}, {"interpolation", "STEP"}});
      channels.push_back({{"sampler", samplers.size() - 1}, {"target", {{"node", p + 1}, {"path", "scale"}}}});
    }
    if (channels.empty()) return;
    json extras = {{"frameTimes", s_.frames->time},
                   {"keyFrames", frame_of_key},
                   {"keyTimes", times},
                   {"duration", s_.duration}};
    // Tells viewers that blend on their own that target i is frame i minus
    // frame i - 1 (the weights say the same to any glTF reader).
    if (s_.compact) extras["morphTargets"] = "increments";
    doc_["animations"] = json::array({{{"name", "Frames"},
                                       {"samplers", std::move(samplers)},
                                       {"channels", std::move(channels)},
                                       {"extras", std::move(extras)}}});
  }

  const GltfScene& s_;
  const PartFrameBlock* part_frames_ = nullptr;  // the frames of the part being written
  std::string frames_error_;
  json doc_;
  GltfBinary bin_;
  static inline const GltfElementIds kModelFileNumbers;
  GltfIdWriter ids_;
  std::vector<int> mesh_of_part_, material_of_part_;
  std::unordered_set<std::string> part_names_;
  std::size_t largest_part_ = 0;  // points of the largest part
  int zero_view_ = -1;
  std::vector<float> key_times_;  // the animation's key times, rising
  std::vector<std::size_t> frame_of_key_;
  std::string nodes_text_, meshes_text_;
  std::vector<std::pair<std::string, std::string>> kept_;  // mark, text
  int nodes_ = 0, meshes_ = 0;  // nodes after the root
  std::vector<double> node_scale_;
  std::vector<std::uint32_t> indices_, reordered_, moved_;
  std::vector<std::uint32_t> order_;  // the part's point of each vertex; empty: the same
  std::vector<std::int32_t> drawn_elements_, followed_;  // the model element of each triangle or line of indices_
  std::vector<std::uint32_t> first_of_, by_corner_;        // triangles by first corner (FollowTriangles)
  std::vector<std::uint16_t> shorts_;
  std::vector<float> base_, floats_, sparse_values_;
  std::vector<std::uint8_t> base_bytes_;
  std::vector<std::int8_t> delta_bytes_;
  std::vector<std::int16_t> delta_shorts_;
  std::vector<std::int32_t> frame_q_, previous_q_;
  std::vector<long> colour_sums_;
  std::vector<Vec3> base_points_;
  Vec3 grid_origin_{0, 0, 0};  // the compact scene's grid
  double grid_step_ = 1.0;
};

void PutU32(TextOutput& out, std::uint32_t v) {
  const char bytes[4] = {char(v & 0xff), char((v >> 8) & 0xff), char((v >> 16) & 0xff), char((v >> 24) & 0xff)};
  out.Put(std::string_view(bytes, 4));
}

}  // namespace

bool WriteGltfScene(const std::string& path, const GltfScene& scene, std::string& error) {
  if (!(scene.duration > 0) || !std::isfinite(scene.duration)) {
    error = "the animation's duration must be a number of seconds above 0, not " + std::to_string(scene.duration);
    return false;
  }
  const std::string folder = std::filesystem::path(path).parent_path().string();
  GltfSpillFile bin, views, accessors;
  for (GltfSpillFile* spill : {&bin, &views, &accessors})
    if (!spill->Open(folder)) {
      error = spill->Error();
      return false;
    }
  DocumentBuilder::Head head;
  std::uint64_t binary = 0;
  bool has_views = false, has_accessors = false;
  {
    DocumentBuilder builder(scene, bin, views, accessors);
    if (!builder.Build(error)) return false;
    builder.TakeHead(head);
    binary = builder.BinarySize();
    has_views = builder.Views() > 0;
    has_accessors = builder.Accessors() > 0;
  }
  // The JSON chunk: the document, then the accessors and the views, padded
  // with blanks to a multiple of 4.
  static constexpr std::string_view kAccessorsKey = ",\"accessors\":", kViewsKey = ",\"bufferViews\":";
  std::uint64_t text_size = head.Size() + 1;
  if (has_accessors) text_size += kAccessorsKey.size() + accessors.Size() + 1;
  if (has_views) text_size += kViewsKey.size() + views.Size() + 1;
  const std::string padding((4 - text_size % 4) % 4, ' ');
  text_size += padding.size();
  const std::uint64_t total = 12 + 8 + text_size + (binary > 0 ? 8 + binary : 0);
  if (total > std::numeric_limits<std::uint32_t>::max()) {
    error = "the scene needs " + std::to_string(total) + " bytes, more than a binary glTF file holds (4 GiB)";
    return false;
  }

  TextFileWriter out(path);
  if (!out.Open()) {
    error = out.Error();
    return false;
  }
  out.Put("glTF");
  PutU32(out, 2);
  PutU32(out, static_cast<std::uint32_t>(total));
  PutU32(out, static_cast<std::uint32_t>(text_size));
  out.Put("JSON");
  for (std::string_view piece : head.pieces)
    for (std::size_t at = 0; at < piece.size(); at += 1 << 16) out.Put(piece.substr(at, 1 << 16));
  head = {};
  auto copy = [&](GltfSpillFile& spill) {
    if (spill.CopyTo(out)) return true;
    error = spill.Error();
    return false;
  };
  if (has_accessors) {
    out.Put(kAccessorsKey);
    if (!copy(accessors)) return false;
    out.Put(']');
  }
  if (has_views) {
    out.Put(kViewsKey);
    if (!copy(views)) return false;
    out.Put(']');
  }
  out.Put('}');
  out.Put(padding);
  if (binary > 0) {
    PutU32(out, static_cast<std::uint32_t>(binary));
    out.Put(std::string_view("BIN\0", 4));
    if (!copy(bin)) return false;
  }
  if (!out.Commit()) {
    error = out.Error();
    return false;
  }
  return true;
}

}  // namespace quarvis
