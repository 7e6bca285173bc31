// One part's elements: Switch, Transform, TouchSensor and Shape with its
// geometry. Appearance and morph sections live in their own files.
//
// In XML the index list is an attribute of the geometry element and the
// coordinates are its child, so the indices come first.

#include <algorithm>
#include <cstring>
#include <string_view>

#include "common/number_format.h"

#include "model/palette.h"
#include "x3d/x3d_sections.h"
#include "x3d/x3d_writer.h"

namespace quarvis {

namespace {

constexpr std::string_view kSixTabs = "\t\t\t\t\t\t";

void WriteOpening(TextOutput& out, const PartGeometry& part) {
  out.Put("  <Switch  DEF=\"");
  PutXmlEscaped(out, part.kpartNAME);
  out.Put("_BodySwitch\"  whichChoice=\"0\">\n      <Transform  DEF=\"");
  PutXmlEscaped(out, part.kpartNAME);
  out.Put("\" >\n          <TouchSensor  DEF=\"");
  PutXmlEscaped(out, part.kpartNAME);
  out.Put("_BodyTouch\" />\n          <Shape >\n");
}

// The coordIndex value, one face per line; the last face closes the
// attribute and leaves the line open for the rest of the opening tag.
void WriteFaceLines(TextOutput& out, const PartGeometry& part) {
  const std::size_t count = part.faces.size();
  if (count == 0) {
    out.Put('"');
    return;
  }
  for (std::size_t f = 0; f < count; ++f) {
    std::int32_t corners[4];
    const int n = DrawnCorners(part.faces[f], corners);
    out.Put(kSixTabs);
    for (int c = 0; c < n; ++c) {
      out.PutInt(corners[c]);
      out.Put(' ');
    }
    out.Put(f + 1 < count ? std::string_view("-1 \n") : std::string_view("-1\""));
  }
}

void WriteGeometry(TextOutput& out, const PartGeometry& part, PointTable points, double k) {
  std::string_view opening, rest_of_tag, closing;
  switch (part.iTYPE) {
    case 3:
      opening = "\t\t<IndexedLineSet  coordIndex=\"\n";
      rest_of_tag = "\t\t\t\t\t\t>\n";  // lines are neither solid nor creased
      closing = "              </IndexedLineSet>\n";
      break;
    case 1:
    case 2:
      opening = "\t\t<IndexedFaceSet  coordIndex=\"\n";
      rest_of_tag = "\t\t\t\t\t\tcreaseAngle=\"0.5\" solid=\"false\">\n";
      closing = "              </IndexedFaceSet>\n";
      break;
    default:
      // No geometry element fits an unknown kind; leaving it out keeps the
      // document well formed (a Shape with its appearance only).
      out.Put("          </Shape>\n");
      return;
  }
  out.Put(opening);
  WriteFaceLines(out, part);
  out.Put(rest_of_tag);
  out.Put("                  <Coordinate  DEF=\"");
  PutXmlEscaped(out, part.kpartNAME);
  out.Put("_Coordinate\"  point=\"\n");
  if (part.number_ND() == 0)
    out.Put("\"\n");
  else
    WriteX3dPointLines(out, points, part.number_ND(), k, kSixTabs, "\"\n");
  out.Put("\t\t\t\t\t/>\n");
  out.Put(closing);
  out.Put("          </Shape>\n");
}

void WriteClosing(TextOutput& out) { out.Put("      </Transform>\n  </Switch>\n\n"); }

}  // namespace

// The hot path of large scenes: one call per value, no intermediate text.
// Each line is put together in a local buffer and handed over whole.
void WriteX3dPointLines(TextOutput& out, PointTable points, std::int32_t count, double k, std::string_view prefix,
                        std::string_view last_end) {
  constexpr std::size_t kRoom = 256;
  if (prefix.size() + 3 * 32 + std::max<std::size_t>(last_end.size(), 2) > kRoom) {
    for (std::int32_t n = 0; n < count; ++n) {
      const std::array<double, 3>& p = points.positions[points.index[n]];
      out.Put(prefix);
      out.PutReal(k * p[0], 20);
      out.PutReal(k * p[1], 20);
      out.PutReal(k * p[2], 20);
      out.Put(n + 1 < count ? std::string_view(",\n") : last_end);
    }
    return;
  }
  char line[kRoom];
  std::memcpy(line, prefix.data(), prefix.size());
  for (std::int32_t n = 0; n < count; ++n) {
    const std::array<double, 3>& p = points.positions[points.index[n]];
    char* end = line + prefix.size();
    end = WriteGeneralRightAligned(end, k * p[0], 20);
    end = WriteGeneralRightAligned(end, k * p[1], 20);
    end = WriteGeneralRightAligned(end, k * p[2], 20);
    const std::string_view line_end = n + 1 < count ? std::string_view(",\n") : last_end;
    std::memcpy(end, line_end.data(), line_end.size());
    end += line_end.size();
    out.Put(std::string_view(line, static_cast<std::size_t>(end - line)));
  }
}

void WriteX3dPart(TextOutput& out, const PartGeometry& part, int section, PointTable points,
                  const std::vector<double>& frameTime, double k) {
  switch (section) {
    case 1:
      WriteOpening(out, part);
      break;
    case 2:
      WriteX3dMaterialAppearance(out, PaletteColour(part.kPAT), part.iTYPE);
      break;
    case 3:
      WriteGeometry(out, part, points, k);
      break;
    case 4:
      WriteX3dMorphOpening(out, part, frameTime);
      break;
    case 5:
      WriteX3dMorphFrame(out, part, points, k);
      break;
    case 6:
      WriteX3dMorphClosing(out);
      break;
    case 7:
      WriteClosing(out);
      break;
    default:
      break;
  }
}

}  // namespace quarvis
