#pragma once
// Builders for small decks and histories in the banner layout.

#include <string>
#include <vector>

namespace quarvis::test {

enum class Banner { kParts, kNodes, kBeams, kShells, kSolids };

inline std::string BannerLine(Banner b) {
  auto make = [](int before, const std::string& title, int after) {
    return "$" + std::string(before, ' ') + title + std::string(after, ' ') + "$";
  };
  switch (b) {
    case Banner::kParts: return make(34, "PART CARDS", 34);
    case Banner::kNodes: return make(31, "NODE INFORMATION", 31);
    case Banner::kBeams: return make(32, "BEAM ELEMENTS", 33);
    case Banner::kShells: return make(32, "SHELL ELEMENTS", 32);
    case Banner::kSolids: return make(32, "SOLID ELEMENTS", 32);
  }
  return {};
}

inline const std::string kRule = "$---------------------------------------------------------------------------";

struct PartCard {
  std::string heading;
  int number;
  bool heading_keyword = false;  // a "$HEADING" line before the heading
};

inline std::string PartSection(const std::vector<PartCard>& parts) {
  std::string s = BannerLine(Banner::kParts) + "\n" + kRule + "\n$\n";
  for (const PartCard& p : parts) {
    s += "*PART\n";
    if (p.heading_keyword) s += "$HEADING\n";
    s += p.heading + "\n$#     pid     secid       mid\n";
    s += "         " + std::to_string(p.number) + "         1         1\n";
  }
  return s + kRule + "\n";
}

// Node, beam, shell or solid section with the given data lines.
inline std::string DataSection(Banner b, const std::vector<std::string>& lines) {
  const char* keyword = b == Banner::kNodes    ? "*NODE"
                        : b == Banner::kBeams  ? "*ELEMENT_BEAM"
                        : b == Banner::kShells ? "*ELEMENT_SHELL"
                                               : "*ELEMENT_SOLID";
  std::string s = BannerLine(b) + "\n" + kRule + "\n$\n" + keyword + "\n$#   columns\n";
  for (const std::string& l : lines) s += l + "\n";
  return s + kRule + "\n";
}

// One state block of a displacement history; lines are " nid dx dy dz".
inline std::string HistoryState(const std::string& time, const std::vector<std::string>& node_lines) {
  std::string s = "*KEYWORD\n$ TIME VALUE: " + time + "\n$ NODAL DISPLACEMENTS\n$     nid   dx   dy   dz\n";
  for (const std::string& l : node_lines) s += l + "\n";
  return s + "*END\n";
}

}  // namespace quarvis::test
