#pragma once
// Reading back a binary glTF file in tests: the container checked, the
// document parsed, and an accessor's bytes (meshopt-decoded where the view
// is coded).

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include <meshoptimizer.h>
#include <nlohmann/json.hpp>

#include "support/temp_folder.h"

namespace quarvis::test {

inline std::uint32_t GlbU32(const std::string& bytes, std::size_t at) {
  std::uint32_t v = 0;
  for (int i = 3; i >= 0; --i) v = v << 8 | static_cast<unsigned char>(bytes[at + i]);
  return v;
}

// The document of a GLB file, after checking the container: header, a
// JSON chunk padded to 4 bytes, a binary chunk filling the rest.
inline nlohmann::json ReadGlb(const std::string& path, std::string* binary = nullptr) {
  const std::string bytes = ReadFile(path);
  EXPECT_GE(bytes.size(), 28u);
  if (bytes.size() < 28) return {};
  EXPECT_EQ(bytes.substr(0, 4), "glTF");
  EXPECT_EQ(GlbU32(bytes, 4), 2u);
  EXPECT_EQ(GlbU32(bytes, 8), bytes.size());
  const std::uint32_t json_length = GlbU32(bytes, 12);
  EXPECT_EQ(json_length % 4, 0u);
  EXPECT_EQ(bytes.substr(16, 4), "JSON");
  const std::size_t bin_at = 20 + json_length;
  EXPECT_EQ(bytes.substr(bin_at + 4, 4), std::string("BIN\0", 4));
  EXPECT_EQ(GlbU32(bytes, bin_at), bytes.size() - bin_at - 8);
  if (binary) *binary = bytes.substr(bin_at + 8);
  return nlohmann::json::parse(bytes.substr(20, json_length));
}

// The bytes of a buffer view, meshopt-decoded when the view is coded.
inline std::string ViewBytes(const nlohmann::json& doc, const std::string& binary, int view_index) {
  const nlohmann::json& view = doc["bufferViews"][view_index];
  if (!view.contains("extensions"))
    return binary.substr(view.value("byteOffset", std::size_t{0}), view["byteLength"].get<std::size_t>());
  const nlohmann::json& coded = view["extensions"]["EXT_meshopt_compression"];
  const std::size_t count = coded["count"], stride = coded["byteStride"];
  const auto* source = reinterpret_cast<const unsigned char*>(binary.data()) + coded["byteOffset"].get<std::size_t>();
  const std::size_t size = coded["byteLength"];
  std::string decoded(count * stride, '\0');
  int rc = -1;
  if (coded["mode"] == "ATTRIBUTES")
    rc = meshopt_decodeVertexBuffer(decoded.data(), count, stride, source, size);
  else if (coded["mode"] == "TRIANGLES")
    rc = meshopt_decodeIndexBuffer(decoded.data(), count, stride, source, size);
  else if (coded["mode"] == "INDICES")
    rc = meshopt_decodeIndexSequence(decoded.data(), count, stride, source, size);
  EXPECT_EQ(rc, 0) << "view " << view_index;
  EXPECT_EQ(decoded.size(), view["byteLength"].get<std::size_t>()) << "view " << view_index;
  return decoded;
}

// The first n items of an accessor's view from its offset (tightly packed
// items, or as stored), decoded first when the view is coded.
template <typename T>
std::vector<T> AccessorValues(const nlohmann::json& doc, const std::string& binary, int accessor, std::size_t n) {
  const nlohmann::json& a = doc["accessors"][accessor];
  const std::string bytes = ViewBytes(doc, binary, a["bufferView"].get<int>());
  const std::size_t at = a.value("byteOffset", std::size_t{0});
  std::vector<T> values(n);
  EXPECT_LE(at + n * sizeof(T), bytes.size()) << "accessor " << accessor;
  if (at + n * sizeof(T) <= bytes.size()) std::memcpy(values.data(), bytes.data() + at, n * sizeof(T));
  return values;
}

inline double ComponentNumber(const char* p, int type, bool normalized) {
  switch (type) {
    case 5120: { std::int8_t x; std::memcpy(&x, p, 1); return normalized ? std::max(x / 127.0, -1.0) : x; }
    case 5121: { std::uint8_t x; std::memcpy(&x, p, 1); return normalized ? x / 255.0 : x; }
    case 5122: { std::int16_t x; std::memcpy(&x, p, 2); return normalized ? std::max(x / 32767.0, -1.0) : x; }
    case 5123: { std::uint16_t x; std::memcpy(&x, p, 2); return normalized ? x / 65535.0 : x; }
    case 5125: { std::uint32_t x; std::memcpy(&x, p, 4); return x; }
    default: { float x; std::memcpy(&x, p, 4); return x; }
  }
}

inline std::size_t ComponentSize(int type) {
  return type == 5120 || type == 5121 ? 1 : type == 5122 || type == 5123 ? 2 : 4;
}

// An accessor's numbers as glTF readers take them, item after item: the
// view's stride and the accessor's offset honoured, normalized integers
// scaled to -1..1 or 0..1, sparse values put in.
inline std::vector<double> AccessorNumbers(const nlohmann::json& doc, const std::string& binary, int accessor) {
  const nlohmann::json& a = doc["accessors"][accessor];
  const int view_index = a["bufferView"];
  const std::string bytes = ViewBytes(doc, binary, view_index);
  const int type = a["componentType"];
  const std::size_t size = ComponentSize(type);
  const std::string kind = a["type"];
  const std::size_t items = kind == "SCALAR" ? 1 : kind == "VEC2" ? 2 : kind == "VEC3" ? 3 : 4;
  const std::size_t stride = doc["bufferViews"][view_index].value("byteStride", size * items);
  const std::size_t count = a["count"], at = a.value("byteOffset", std::size_t{0});
  const bool normalized = a.value("normalized", false);
  std::vector<double> out;
  EXPECT_LE(count == 0 ? 0 : at + (count - 1) * stride + size * items, bytes.size()) << "accessor " << accessor;
  if (count > 0 && at + (count - 1) * stride + size * items > bytes.size()) return out;
  for (std::size_t i = 0; i < count; ++i)
    for (std::size_t c = 0; c < items; ++c)
      out.push_back(ComponentNumber(bytes.data() + at + i * stride + c * size, type, normalized));
  if (a.contains("sparse")) {
    const nlohmann::json& sparse = a["sparse"];
    const nlohmann::json& index = sparse["indices"];
    const nlohmann::json& value = sparse["values"];
    const std::string rows = ViewBytes(doc, binary, index["bufferView"]);
    const std::string values = ViewBytes(doc, binary, value["bufferView"]);
    const int index_type = index["componentType"];
    for (std::size_t k = 0; k < sparse["count"].get<std::size_t>(); ++k) {
      const std::size_t row = static_cast<std::size_t>(ComponentNumber(
          rows.data() + index.value("byteOffset", std::size_t{0}) + k * ComponentSize(index_type), index_type, false));
      for (std::size_t c = 0; c < items; ++c)
        out[row * items + c] = ComponentNumber(
            values.data() + value.value("byteOffset", std::size_t{0}) + (k * items + c) * size, type, normalized);
    }
  }
  return out;
}

}  // namespace quarvis::test
