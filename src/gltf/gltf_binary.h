#pragma once
// The binary chunk of a glTF file and the buffer views over it.
//
// A scene is built twice through the same calls: the layout pass (no output)
// records every buffer view's place in the JSON document, the write pass
// sends the same bytes, in the same order, to the output. Both passes must
// give every call the same data; Size() of the two passes is compared.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "common/text_output.h"

namespace quarvis {

inline constexpr int kGltfFloat = 5126, kGltfShort = 5122, kGltfUnsignedShort = 5123, kGltfUnsignedInt = 5125;
inline constexpr int kGltfArrayBuffer = 34962, kGltfElementArrayBuffer = 34963;

// How EXT_meshopt_compression codes a view.
enum class MeshoptMode { kAttributes, kTriangles, kIndices };

class GltfBinary {
 public:
  // out: null for the layout pass. compact: views made by CompressedView are
  // meshopt-coded (otherwise stored as they are).
  GltfBinary(nlohmann::json& doc, TextOutput* out, bool compact);

  // A view of size bytes; byte_stride and target 0 leave them out. Returns
  // the view's index.
  int View(const void* bytes, std::size_t size, int byte_stride, int target);

  // A view of count elements of stride bytes (a multiple of 4 for
  // attributes; 2 or 4 for indices), meshopt-coded in a compact scene.
  int CompressedView(const void* bytes, std::size_t count, std::size_t stride, MeshoptMode mode, int target);

  // Adds an accessor; min and max are left out when empty, sparse when
  // null. Returns its index.
  int Accessor(int view, int component_type, std::size_t count, const char* type, const std::vector<double>& min,
               const std::vector<double>& max, bool normalized = false, nlohmann::json sparse = nullptr);

  // Adds the buffers (the binary chunk, and in a compact scene the fallback
  // buffer the coded views decode into) to the document.
  void Finish();

  std::uint64_t Size() const { return size_; }

  // The document's text in pieces, to be written one after the other: the
  // views and accessors are kept as text as they come (one small object
  // each, however many there are), the rest is the document's. Leaves the
  // binary's own texts empty.
  std::vector<std::string> TakeText();

 private:
  int AddView(const nlohmann::json& view);
  void Append(std::string& list, const nlohmann::json& item);

  void Put(const void* bytes, std::size_t size);
  void Pad();

  nlohmann::json& doc_;
  TextOutput* out_;
  bool compact_;
  std::uint64_t size_ = 0;           // bytes of the binary chunk so far
  std::uint64_t fallback_size_ = 0;  // bytes the coded views decode to
  // Counted in both passes; only the layout pass keeps their text.
  int views_ = 0, accessors_ = 0;
  std::string views_text_, accessors_text_;
  std::vector<unsigned char> coded_;
  std::vector<unsigned int> indices_;
};

}  // namespace quarvis
