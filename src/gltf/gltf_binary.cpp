#include "gltf/gltf_binary.h"

#include <algorithm>

#include <meshoptimizer.h>

namespace quarvis {

using nlohmann::json;

GltfBinary::GltfBinary(json& doc, GltfSpillFile& bin, GltfSpillFile& views, GltfSpillFile& accessors)
    : doc_(doc), bin_(bin), views_text_(views), accessors_text_(accessors) {}

void GltfBinary::Put(const void* bytes, std::size_t size) {
  bin_.Put(std::string_view(static_cast<const char*>(bytes), size));
  size_ += size;
}

// Every view starts on a multiple of 4, as attributes need.
void GltfBinary::Pad() {
  static const char kZeros[4] = {0, 0, 0, 0};
  if (size_ % 4 != 0) Put(kZeros, 4 - size_ % 4);
}

GltfPlace GltfBinary::Place(const GltfViewKind& kind, const void* bytes, std::size_t size) {
  Pending& pending = pending_[kind];
  // Indices follow each other as they are (a coded index view is one
  // stream of them); attributes start on a multiple of 4 and of the stride.
  const bool is_index = kind.mode != MeshoptMode::kAttributes;
  const std::size_t align = is_index ? static_cast<std::size_t>(kind.stride) : std::max<std::size_t>(4, kind.stride);
  std::size_t at = (pending.bytes.size() + align - 1) / align * align;
  if (pending.view >= 0 && at + size > kViewBytes) {
    Flush(kind, pending);
    at = 0;
  }
  if (pending.view < 0) {
    pending.view = static_cast<int>(views_.size());
    views_.emplace_back();
    // Held once for the view (not grown by doubling): a few kinds are
    // pending at a time.
    pending.bytes.reserve(std::max(kViewBytes, size));
  }
  pending.bytes.resize(at, 0);
  const auto* p = static_cast<const unsigned char*>(bytes);
  pending.bytes.insert(pending.bytes.end(), p, p + size);
  return {pending.view, at};
}

void GltfBinary::Flush(const GltfViewKind& kind, Pending& pending) {
  if (pending.view < 0) return;
  // A coded attribute view is whole elements of its stride.
  const std::size_t stride = static_cast<std::size_t>(kind.stride);
  pending.bytes.resize((pending.bytes.size() + stride - 1) / stride * stride, 0);
  Write(pending.view, kind, pending.bytes.data(), pending.bytes.size() / stride);
  pending.view = -1;
  std::vector<unsigned char>().swap(pending.bytes);
}

int GltfBinary::View(const GltfViewKind& kind, const void* bytes, std::size_t count) {
  const int view = static_cast<int>(views_.size());
  views_.emplace_back();
  Write(view, kind, bytes, count);
  return view;
}

void GltfBinary::Write(int view, const GltfViewKind& kind, const void* bytes, std::size_t count) {
  const std::size_t stride = static_cast<std::size_t>(kind.stride);
  const bool is_index = kind.mode != MeshoptMode::kAttributes;
  Pad();
  json text;
  if (!kind.coded) {
    text = {{"buffer", 0}, {"byteOffset", size_}, {"byteLength", count * stride}};
    if (kind.strided) text["byteStride"] = stride;
    if (kind.target > 0) text["target"] = kind.target;
    Put(bytes, count * stride);
    views_[view] = text.dump();
    return;
  }
  // The coders take 32-bit indices whatever the view's index size. Version
  // 1 of the index coding (EXT_meshopt_compression's) codes a vertex index
  // as the difference from the one before, which costs little in one
  // stream of many parts' indices, each part's vertices in the order its
  // indices first use them.
  if (is_index) {
    meshopt_encodeIndexVersion(1);
    indices_.resize(count);
    for (std::size_t i = 0; i < count; ++i)
      indices_[i] = stride == 2 ? static_cast<const std::uint16_t*>(bytes)[i]
                                : static_cast<const std::uint32_t*>(bytes)[i];
  }
  std::size_t vertices = 0;
  for (unsigned int i : indices_) vertices = std::max<std::size_t>(vertices, i + std::size_t{1});
  std::size_t coded = 0;
  switch (kind.mode) {
    case MeshoptMode::kAttributes:
      coded_.resize(meshopt_encodeVertexBufferBound(count, stride));
      coded = meshopt_encodeVertexBuffer(coded_.data(), coded_.size(), bytes, count, stride);
      break;
    case MeshoptMode::kTriangles:
      coded_.resize(meshopt_encodeIndexBufferBound(count, vertices));
      coded = meshopt_encodeIndexBuffer(coded_.data(), coded_.size(), indices_.data(), count);
      break;
    case MeshoptMode::kIndices:
      coded_.resize(meshopt_encodeIndexSequenceBound(count, vertices));
      coded = meshopt_encodeIndexSequence(coded_.data(), coded_.size(), indices_.data(), count);
      break;
  }
  indices_.clear();
  static const char* const kModes[] = {"ATTRIBUTES", "TRIANGLES", "INDICES"};
  // The view itself lies in the fallback buffer, which has no bytes: readers
  // decode the coded bytes of the binary chunk into it.
  fallback_size_ = (fallback_size_ + 3) / 4 * 4;
  text = {{"buffer", 1}, {"byteOffset", fallback_size_}, {"byteLength", count * stride}};
  if (kind.strided) text["byteStride"] = stride;
  if (kind.target > 0) text["target"] = kind.target;
  text["extensions"]["EXT_meshopt_compression"] = {{"buffer", 0},
                                                   {"byteOffset", size_},
                                                   {"byteLength", coded},
                                                   {"byteStride", stride},
                                                   {"count", count},
                                                   {"mode", kModes[static_cast<int>(kind.mode)]}};
  fallback_size_ += count * stride;
  Put(coded_.data(), coded);
  views_[view] = text.dump();
}

void GltfBinary::Finish() {
  for (auto& [kind, pending] : pending_) Flush(kind, pending);
  pending_.clear();
  for (std::size_t v = 0; v < views_.size(); ++v) {
    views_text_.Put(v == 0 ? '[' : ',');
    views_text_.Put(views_[v]);
  }
  Pad();
  // A scene without geometry has no buffer (a buffer may not be empty).
  if (size_ == 0) return;
  json buffers = json::array();
  buffers.push_back({{"byteLength", size_}});
  if (fallback_size_ > 0)
    buffers.push_back(
        {{"byteLength", fallback_size_}, {"extensions", {{"EXT_meshopt_compression", {{"fallback", true}}}}}});
  doc_["buffers"] = std::move(buffers);
}

int GltfBinary::Accessor(GltfPlace place, int component_type, std::size_t count, const char* type,
                         const std::vector<double>& min, const std::vector<double>& max, bool normalized,
                         json sparse) {
  json accessor = {{"componentType", component_type}, {"count", count}, {"type", type}};
  if (place.view >= 0) accessor["bufferView"] = place.view;
  if (place.offset > 0) accessor["byteOffset"] = place.offset;
  if (normalized) accessor["normalized"] = true;
  // Bounds of integers are written as integers.
  auto bound = [component_type](const std::vector<double>& v) {
    if (component_type == kGltfFloat) return json(v);
    json list = json::array();
    for (double x : v) list.push_back(static_cast<std::int64_t>(x));
    return list;
  };
  if (!min.empty()) accessor["min"] = bound(min);
  if (!max.empty()) accessor["max"] = bound(max);
  if (!sparse.is_null()) accessor["sparse"] = std::move(sparse);
  accessors_text_.Put(accessors_ == 0 ? '[' : ',');
  accessors_text_.Put(accessor.dump());
  return accessors_++;
}

}  // namespace quarvis
