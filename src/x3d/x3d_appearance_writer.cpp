// Part appearances: a Material in one colour, or an image texture for a
// part set whose colour mode names an image.

#include <string_view>

#include "model/set_colour.h"
#include "x3d/x3d_sections.h"
#include "x3d/x3d_writer.h"

namespace quarvis {

namespace {

void PutColour(TextOutput& out, const Vec3& c) {
  out.PutReal(c[0]);
  out.Put(' ');
  out.PutReal(c[1]);
  out.Put(' ');
  out.PutReal(c[2]);
}

// The url value is an X3D string list holding one string: the address in
// double quotes, with a backslash before each backslash and double quote of
// the address. The attribute is single-quoted so the list's own double
// quotes stand as they are; the address itself is escaped for XML.
void PutUrlList(TextOutput& out, std::string_view address) {
  out.Put('"');
  std::size_t from = 0;
  for (std::size_t i = 0; i < address.size(); ++i) {
    if (address[i] != '\\' && address[i] != '"') continue;
    PutXmlEscaped(out, address.substr(from, i - from));
    out.Put('\\');
    from = i;  // the character itself goes out with the next run
  }
  PutXmlEscaped(out, address.substr(from));
  out.Put('"');
}

void WriteTextureAppearance(TextOutput& out, std::string_view address) {
  out.Put(
      "              <Appearance >\n"
      "                 <Material emissiveColor=\"1.0 1.0 1.0\"/>\n"
      "                 <ImageTexture url='");
  PutUrlList(out, address);
  out.Put(
      "'/>\n"
      "              </Appearance>\n");
}

}  // namespace

void WriteX3dMaterialAppearance(TextOutput& out, const Vec3& colour, std::int32_t iTYPE) {
  out.Put("              <Appearance >\n");
  if (iTYPE == 1 || iTYPE == 2) {
    out.Put(
        "                 <Material  transparency=\"0.0\" emissiveColor=\"0.0 0.0 0.0\" shininess=\"0.2\" "
        "diffuseColor=\"");
    PutColour(out, colour);
    out.Put("\" specularColor=\"0.5 0.5 0.5\"/>\n");
  } else if (iTYPE == 3) {
    // Lines are not lit: only an emissive colour shows.
    out.Put("                 <Material  emissiveColor=\"");
    PutColour(out, colour);
    out.Put("\"/>\n");
  }
  out.Put("              </Appearance>\n");
}

void WriteX3dSetAppearance(TextOutput& out, const PartSet& set, int section, std::int32_t part_index,
                           std::int32_t iTYPE) {
  if (section != 3) return;
  Vec3 colour;
  if (SetMemberColour(set, part_index, colour))
    WriteX3dMaterialAppearance(out, colour, iTYPE);
  else
    WriteTextureAppearance(out, set.mode);
}

}  // namespace quarvis
