// A part's CoordinateInterpolator: keys proportional to simulation time and
// one block of point values per animation frame.

#include <string_view>

#include "model/framing.h"
#include "vrml/vrml_sections.h"

namespace quarvis {

void WriteVrmlMorphOpening(TextOutput& out, const PartGeometry& part, const std::vector<double>& frameTime) {
  out.Put("\t\tDEF ");
  out.Put(part.kpartNAME);
  out.Put("_Morph CoordinateInterpolator {\n\t\t\tkey [");
  const std::vector<double> keys = MorphKeys(frameTime);
  for (std::size_t i = 0; i < keys.size(); ++i) {
    out.PutReal(keys[i]);
    out.Put(' ');
    // Ten keys per line, the first line eleven (frames 0 to 10).
    if (i != 0 && i % 10 == 0) out.Put("\n\t\t\t     ");
  }
  out.Put("]\n\t\t\tkeyValue [\n");
}

void WriteVrmlMorphFrame(TextOutput& out, const PartGeometry& part, PointTable points, double k) {
  out.Put('\n');
  WriteVrmlPointLines(out, points, part.number_ND(), k);
}

void WriteVrmlMorphClosing(TextOutput& out) { out.Put("\t\t\t]\n\t\t}\n"); }

}  // namespace quarvis
