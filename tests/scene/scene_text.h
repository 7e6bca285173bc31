#pragma once
// Helpers for the Step 1 scene tests: expected texts are written in raw
// string literals with "\t" standing for a tab (no scene, page or log text
// holds a backslash), and a written scene is cut into its part blocks.
//
// Note: two scene lines end with a blank that the literals keep:
// "    orientation 1 0 0 0 " and "...Coordinate { ".

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quarvis::test {

// Turns every two-character "\t" into a tab.
inline std::string Tabs(const std::string& text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\\' && i + 1 < text.size() && text[i + 1] == 't') {
      out += '\t';
      ++i;
    } else {
      out += text[i];
    }
  }
  return out;
}

// A raw literal that starts with a line end right after its opening quote.
inline std::string Lines(const std::string& raw) {
  return Tabs(raw.size() > 0 && raw[0] == '\n' ? raw.substr(1) : raw);
}

struct PartBlock {
  std::string name;  // the scene name, e.g. "part_Roof"
  std::string text;  // from "DEF <name>_BodySwitch Switch {" through the Switch's closing "}\n"
};

// The part nodes of a scene in file order.
inline std::vector<PartBlock> PartBlocks(const std::string& scene) {
  static const std::string kOpen = "_BodySwitch Switch {\n";
  static const std::string kClose = "\n# blank for switch\n\t]\n}\n";
  std::vector<PartBlock> blocks;
  std::size_t at = 0;
  while ((at = scene.find(kOpen, at)) != std::string::npos) {
    const std::size_t line = scene.rfind('\n', at) + 1;
    const std::size_t end = scene.find(kClose, at);
    if (end == std::string::npos || scene.compare(line, 4, "DEF ") != 0) {
      ADD_FAILURE() << "unterminated part block at offset " << line;
      break;
    }
    blocks.push_back({scene.substr(line + 4, at - line - 4), scene.substr(line, end + kClose.size() - line)});
    at = end;
  }
  return blocks;
}

// The text between the first occurrence of begin (included) and the next
// occurrence of end after it (excluded); empty when either is missing.
inline std::string Between(const std::string& text, const std::string& begin, const std::string& end) {
  const std::size_t from = text.find(begin);
  if (from == std::string::npos) return {};
  const std::size_t to = text.find(end, from + begin.size());
  if (to == std::string::npos) return {};
  return text.substr(from, to - from);
}

// Number of lines of text that begin with prefix.
inline int CountLinesStartingWith(const std::string& text, const std::string& prefix) {
  int count = 0;
  std::size_t at = 0;
  while (at < text.size()) {
    if (text.compare(at, prefix.size(), prefix) == 0) ++count;
    const std::size_t next = text.find('\n', at);
    if (next == std::string::npos) break;
    at = next + 1;
  }
  return count;
}

}  // namespace quarvis::test
