#pragma once
// Numbers in a glTF document's text, as short as they can be: a whole
// number without ".0", and a value that readers take as a float (colours,
// factors) as the shortest decimal that reads back as the same float
// (0.36 rather than the 0.36000000000000004 a product of doubles gives).

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>

#include <nlohmann/json.hpp>

namespace quarvis {

inline nlohmann::json GltfNumber(double v) {
  if (std::isfinite(v) && v == std::trunc(v) && std::fabs(v) < 9e15) return static_cast<std::int64_t>(v);
  return v;
}

inline nlohmann::json GltfFloatNumber(double v) {
  char text[32];
  const auto [end, ec] = std::to_chars(text, text + sizeof text, static_cast<float>(v));
  if (ec != std::errc()) return GltfNumber(v);
  return GltfNumber(std::strtod(std::string(text, end).c_str(), nullptr));
}

}  // namespace quarvis
