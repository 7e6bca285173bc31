#pragma once
// The binary chunk of a glTF file and the buffer views over it.
//
// A scene is built once: the bytes of accessors of one kind (say, the
// compact scene's morph targets of one byte stride) go one after the other
// into a view they share, held until it is full (kViewBytes) or the scene
// ends, then written to the binary chunk's output, meshopt-coded as a whole
// in a compact scene. The text of each accessor (one small JSON object each,
// however many there are) goes to an output of its own as it comes, the
// views' text (a few dozen) at the end, so that the writer holds neither.

#include <compare>
#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "gltf/gltf_spill_file.h"

namespace quarvis {

inline constexpr int kGltfByte = 5120, kGltfUnsignedByte = 5121, kGltfFloat = 5126, kGltfShort = 5122, kGltfUnsignedShort = 5123, kGltfUnsignedInt = 5125;
inline constexpr int kGltfArrayBuffer = 34962, kGltfElementArrayBuffer = 34963;

// How EXT_meshopt_compression codes a view.
enum class MeshoptMode { kAttributes, kTriangles, kIndices };

// The kind of bytes a shared view holds.
struct GltfViewKind {
  MeshoptMode mode = MeshoptMode::kAttributes;
  // Bytes an element takes: the view's byteStride when strided, the size of
  // the elements meshopt codes, the index size for indices.
  int stride = 4;
  bool strided = false;  // the view has a byteStride (vertex attributes)
  int target = 0;        // 0: left out
  bool coded = false;    // meshopt-coded (a compact scene)
  // Streams of one stride kept apart (positions, morph targets, colours),
  // so that a view holds data alike.
  int stream = 0;
  auto operator<=>(const GltfViewKind&) const = default;
};

// Where an accessor's bytes lie.
struct GltfPlace {
  int view = -1;
  std::size_t offset = 0;
};

class GltfBinary {
 public:
  // Raw bytes a shared view takes before the next one of its kind starts.
  static constexpr std::size_t kViewBytes = std::size_t{4} << 20;

  // bin: the binary chunk's bytes; views, accessors: the text of the
  // document's arrays "bufferViews" and "accessors" without the closing
  // bracket (nothing when empty).
  GltfBinary(nlohmann::json& doc, GltfSpillFile& bin, GltfSpillFile& views, GltfSpillFile& accessors);

  // Puts size bytes in the view shared by every accessor of that kind
  // (after the ones before, aligned as the kind needs). For a coded
  // attribute kind size is a multiple of its stride; for indices, whole
  // primitives (triangles or lines).
  GltfPlace Place(const GltfViewKind& kind, const void* bytes, std::size_t size);

  // A view of its own of count elements of stride bytes, meshopt-coded when
  // kind.coded.
  int View(const GltfViewKind& kind, const void* bytes, std::size_t count);

  // Adds an accessor; min and max are left out when empty, sparse when
  // null. Returns its index.
  int Accessor(GltfPlace place, int component_type, std::size_t count, const char* type,
               const std::vector<double>& min, const std::vector<double>& max, bool normalized = false,
               nlohmann::json sparse = nullptr);

  // Writes the views still held and the views' text, and adds the buffers
  // (the binary chunk, and when views are coded the fallback buffer they
  // decode into) to the document.
  void Finish();

  std::uint64_t Size() const { return size_; }
  int Views() const { return static_cast<int>(views_.size()); }
  int Accessors() const { return accessors_; }

 private:
  struct Pending {
    int view = -1;
    std::vector<unsigned char> bytes;
  };
  // Writes a view's bytes (coded or not) and sets its text.
  void Write(int view, const GltfViewKind& kind, const void* bytes, std::size_t count);
  void Flush(const GltfViewKind& kind, Pending& pending);

  void Put(const void* bytes, std::size_t size);
  void Pad();

  nlohmann::json& doc_;
  GltfSpillFile& bin_;
  GltfSpillFile& views_text_;
  GltfSpillFile& accessors_text_;
  std::uint64_t size_ = 0;           // bytes of the binary chunk so far
  std::uint64_t fallback_size_ = 0;  // bytes the coded views decode to
  int accessors_ = 0;
  std::vector<std::string> views_;   // each view's text, in index order
  std::map<GltfViewKind, Pending> pending_;
  std::vector<unsigned char> coded_;
  std::vector<unsigned int> indices_;
};

}  // namespace quarvis
