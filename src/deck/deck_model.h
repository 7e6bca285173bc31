#pragma once
// The finite-element model as Step 0 takes it from the keyword deck.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace quarvis {

// Element type codes, the number of corner nodes as the model file counts them.
enum ElementCode : std::int32_t { kBeam = 2, kShell = 4, kWedge = 6, kHexahedron = 8 };

// How many node fields an element of this code carries.
inline int NodeFieldCount(std::int32_t code) { return code == kBeam ? 2 : code == kShell ? 4 : 8; }

struct PartRecord {
  // One word, unique among the model's parts. Keyword decks and d3plot
  // databases: the title's words joined with "_" (see part_names.h); the
  // banner layout: the first word of the part's heading.
  std::string name;
  std::int32_t number = 0;
};

struct NodeRecord {
  std::int32_t number = 0;
  double x = 0, y = 0, z = 0;
};

struct ElementRecord {
  std::int32_t code = 0;
  std::int32_t part = 0;
  std::array<std::int32_t, 8> nodes{};  // unused slots stay 0
};

// Sizes found by the counting pass.
struct DeckCounts {
  std::int64_t parts = 0;
  std::int64_t nodes = 0;
  std::int64_t beams = 0;
  std::int64_t shells = 0;
  std::int64_t solids = 0;
  std::int64_t Elements() const { return beams + shells + solids; }
};

// What an element is in the deck (and in a d3plot database, which numbers
// each kind on its own): readers that know element ids record them.
enum DeckElementKind : std::uint8_t { kSolidElement, kThickShellElement, kShellElement, kLineElement };

struct DeckModel {
  std::vector<PartRecord> parts;        // deck order
  std::vector<NodeRecord> nodes;        // deck order
  std::vector<ElementRecord> elements;  // section order, line order within a section
  std::vector<std::uint32_t> element_lines;  // deck line of each element, for messages
  // Element ids and kinds, per element; empty when the reader drops them
  // (the banner layout).
  std::vector<std::int32_t> element_ids;
  std::vector<std::uint8_t> element_kinds;
  // Files of a deck with includes: the file of each element's line, as an
  // index into source_files; empty when every element comes from the deck.
  std::vector<std::string> source_files;
  std::vector<std::uint16_t> element_files;
  std::int32_t largest_node = 0;
  std::int32_t largest_part = 0;
  // Parts renamed because they shared a name, one line per shared name,
  // for the step log (keyword decks and d3plot databases).
  std::vector<std::string> renamed_parts;
};

}  // namespace quarvis
