// One part's node group: Switch, Collision, TouchSensor and Shape with its
// geometry. Appearance and morph sections live in their own files.

#include <algorithm>
#include <cstring>
#include <string_view>

#include "common/number_format.h"

#include "model/palette.h"
#include "vrml/vrml_sections.h"
#include "vrml/vrml_writer.h"

namespace quarvis {

namespace {

constexpr std::string_view kSixTabs = "\t\t\t\t\t\t";

void WriteOpening(TextOutput& out, const PartGeometry& part) {
  out.Put("DEF ");
  out.Put(part.kpartNAME);
  out.Put("_BodySwitch Switch {\n\twhichChoice 0\nchoice [\n\nDEF ");
  out.Put(part.kpartNAME);
  out.Put("_Detect Collision {\n  collide TRUE\n\tchildren [\n\t\tDEF ");
  out.Put(part.kpartNAME);
  out.Put("_BodyTouch TouchSensor{}\n\t\tShape {\n");
}

void WriteFaceLines(TextOutput& out, const PartGeometry& part) {
  const std::size_t count = part.faces.size();
  for (std::size_t f = 0; f < count; ++f) {
    std::int32_t corners[4];
    const int n = DrawnCorners(part.faces[f], corners);
    out.Put(kSixTabs);
    for (int c = 0; c < n; ++c) {
      out.PutInt(corners[c]);
      out.Put(", ");
    }
    out.Put(f + 1 < count ? "-1,\n" : "-1\n");
  }
}

void WriteGeometry(TextOutput& out, const PartGeometry& part, PointTable points, double k) {
  switch (part.iTYPE) {
    case 3:
      out.Put("\t\t\tgeometry IndexedLineSet {\n");
      break;
    case 1:
    case 2:
      out.Put("\t\t\tgeometry IndexedFaceSet {\n\t\t\t\tsolid FALSE\n\t\t\t\tcreaseAngle 0.5\n");
      break;
    default:
      break;
  }
  out.Put("\t\t\t\tcoord DEF ");
  out.Put(part.kpartNAME);
  out.Put("_Coordinate Coordinate { \n\t\t\t\t\tpoint [\n");
  WriteVrmlPointLines(out, points, part.number_ND(), k);
  out.Put("\t\t\t\t\t]\n\t\t\t\t}\n\t\t\t\tcoordIndex [\n");
  WriteFaceLines(out, part);
  out.Put("\t\t\t\t]\n\t\t\t}\n\t\t}\n\n");
}

void WriteClosing(TextOutput& out) {
  // The comment stands where the Switch's empty second choice would be:
  // any whichChoice other than 0 shows nothing.
  out.Put("\t]\n}\n# blank for switch\n\t]\n}\n\n");
}

}  // namespace

// The hot path of large scenes: one call per value, no intermediate text.
// Lines are put together in a local block, handed over a block at a time.
void WriteVrmlPointLines(TextOutput& out, PointTable points, std::int32_t count, double k) {
  constexpr std::size_t kLineRoom = kSixTabs.size() + 3 * 20 + 2;  // the fields are never wider than 20
  constexpr std::int32_t kBlockLines = 64;
  char block[kBlockLines * kLineRoom + 32];  // the last field may fill 32 chars
  for (std::int32_t first = 0; first < count; first += kBlockLines) {
    const std::int32_t last = std::min(count, first + kBlockLines);
    char* end = block;
    for (std::int32_t n = first; n < last; ++n) {
      const std::array<double, 3>& p = points.positions[points.index[n]];
      std::memcpy(end, kSixTabs.data(), kSixTabs.size());
      end += kSixTabs.size();
      end = WriteGeneralRightAligned(end, k * p[0], 20);
      end = WriteGeneralRightAligned(end, k * p[1], 20);
      end = WriteGeneralRightAligned(end, k * p[2], 20);
      if (n + 1 < count) *end++ = ',';
      *end++ = '\n';
    }
    out.Put(std::string_view(block, static_cast<std::size_t>(end - block)));
  }
}

void WriteVrmlPart(TextOutput& out, const PartGeometry& part, int section, PointTable points,
                   const std::vector<double>& frameTime, double k) {
  switch (section) {
    case 1:
      WriteOpening(out, part);
      break;
    case 2:
      WriteVrmlMaterialAppearance(out, PaletteColour(part.kPAT), part.iTYPE);
      break;
    case 3:
      WriteGeometry(out, part, points, k);
      break;
    case 4:
      WriteVrmlMorphOpening(out, part, frameTime);
      break;
    case 5:
      WriteVrmlMorphFrame(out, part, points, k);
      break;
    case 6:
      WriteVrmlMorphClosing(out);
      break;
    case 7:
      WriteClosing(out);
      break;
    default:
      break;
  }
}

}  // namespace quarvis
