#pragma once
// Pieces shared by the generated models: the section banners of the keyword
// deck, the state header of the displacement history, and a reproducible
// random source.

#include <cstdint>
#include <random>
#include <string>
#include <string_view>

#include "output_file.h"

namespace quarvis::samples {

enum class Section { kPartCards, kNodes, kBeams, kShells, kSolids };

// The 80-column comment line that opens a section.
std::string Banner(Section section);

// A "$---...---" rule, 80 columns; it also closes a data block.
inline constexpr std::string_view kRule =
    "$-------------------------------------------------------------------------------";

// Banner, rule, one comment line, keyword line and column comment: the five
// lines before the first data line of a node or element block.
void BeginDataBlock(OutputFile& out, Section section, std::string_view comment);

// Banner and the two lines before the first "*PART".
void BeginPartCards(OutputFile& out);

// One part block. `heading_line` marks the heading with a "$HEADING" line
// first; the part's name is the heading's first word.
void WritePart(OutputFile& out, std::string_view heading, bool heading_line, std::int32_t part, std::int32_t section,
               std::int32_t material);

// "*KEYWORD", the time line, the two comment lines of a history state.
// The time is given in nanoseconds so it is written exactly.
void BeginHistoryState(OutputFile& out, std::int64_t time_ns);
void EndHistoryState(OutputFile& out);

// One node line of a history state: the first column stays blank.
inline void HistoryNode(OutputFile& out, std::int32_t node, double dx, double dy, double dz) {
  out.Char(' ');
  out.Int(node, 8);
  out.Real(dx, 15);
  out.Real(dy, 15);
  out.Real(dz, 15);
  out.Char('\n');
}

inline void DeckNode(OutputFile& out, std::int32_t node, double x, double y, double z) {
  out.Int(node, 8);
  out.Real(x, 16);
  out.Real(y, 16);
  out.Real(z, 16);
  out.Text("       0       0\n");
}

// std::mt19937_64 is fully defined by the standard; the distributions are
// not, so its bits are mapped to numbers here.
class Random {
 public:
  explicit Random(std::uint64_t seed) : engine_(seed) {}
  double Unit() { return static_cast<double>(engine_() >> 11) * 0x1.0p-53; }  // [0, 1)
  double Symmetric() { return 2.0 * Unit() - 1.0; }                          // [-1, 1)
  bool Chance(double p) { return Unit() < p; }

 private:
  std::mt19937_64 engine_;
};

}  // namespace quarvis::samples
