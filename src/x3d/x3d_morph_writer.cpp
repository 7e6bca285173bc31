// A part's CoordinateInterpolator: keys proportional to simulation time and
// one block of point values per animation frame, all inside the keyValue
// attribute that section 4 opens and section 6 closes.

#include <string_view>

#include "model/framing.h"
#include "x3d/x3d_sections.h"

namespace quarvis {

namespace {

constexpr std::string_view kValueIndent = "          \t\t\t   \t\t";

}  // namespace

void WriteX3dMorphOpening(TextOutput& out, const PartGeometry& part, const std::vector<double>& frameTime) {
  out.Put("          <CoordinateInterpolator  DEF=\"");
  PutXmlEscaped(out, part.kpartNAME);
  out.Put("_Morph\"          \t\t\t   key=\"\n");
  const std::vector<double> keys = MorphKeys(frameTime);
  for (std::size_t i = 0; i < keys.size(); ++i) {
    out.PutReal(keys[i]);
    out.Put(' ');
    // Ten keys per line, the first line eleven (frames 0 to 10).
    if (i != 0 && i % 10 == 0) out.Put("\n\t\t\t     ");
  }
  out.Put("\" \n          \t\t\t   keyValue=\"\n");
}

// The last point of a block has no comma; commas are white space in X3D
// number lists anyway, and the empty line keeps the frames apart.
void WriteX3dMorphFrame(TextOutput& out, const PartGeometry& part, PointTable points, double k) {
  out.Put('\n');
  WriteX3dPointLines(out, points, part.number_ND(), k, kValueIndent, "\n");
}

void WriteX3dMorphClosing(TextOutput& out) {
  out.Put(kValueIndent);
  out.Put("\"/>\n");
}

}  // namespace quarvis
