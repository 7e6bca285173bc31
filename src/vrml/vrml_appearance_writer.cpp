// Part appearances: a Material in one colour, or an image texture for a
// part set whose colour mode names an image.

#include <string_view>

#include "model/palette.h"
#include "model/set_colour.h"
#include "vrml/vrml_sections.h"
#include "vrml/vrml_writer.h"

namespace quarvis {

namespace {

void PutColour(TextOutput& out, const Vec3& c) {
  out.PutReal(c[0]);
  out.Put(' ');
  out.PutReal(c[1]);
  out.Put(' ');
  out.PutReal(c[2]);
  out.Put('\n');
}

// The address goes between double quotes of a VRML string, where only a
// backslash and a double quote need a backslash before them.
void PutEscaped(TextOutput& out, std::string_view text) {
  std::size_t from = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\\' && text[i] != '"') continue;
    out.Put(text.substr(from, i - from));
    out.Put('\\');
    from = i;  // the character itself goes out with the next run
  }
  out.Put(text.substr(from));
}

void WriteTextureAppearance(TextOutput& out, std::string_view address) {
  out.Put(
      "\t\t\tappearance Appearance {\n"
      "\t\t\t\tmaterial Material {\n"
      "\t\t\t\t\temissiveColor 1.0 1.0 1.0\n"
      "\t\t\t\t\t}\n"
      "\t\t\t\ttexture ImageTexture {\n"
      "\t\t\t\t\turl \"");
  PutEscaped(out, address);
  out.Put(
      "\"\n"
      "\t\t\t\t}\n"
      "\t\t\t}\n");
}

}  // namespace

void WriteVrmlMaterialAppearance(TextOutput& out, const Vec3& colour, std::int32_t iTYPE) {
  out.Put("\t\t\tappearance Appearance {\n\t\t\t\tmaterial Material {\n");
  if (iTYPE == 1 || iTYPE == 2) {
    out.Put("\t\t\t\t\tdiffuseColor ");
    PutColour(out, colour);
    out.Put(
        "\t\t\t\t\tspecularColor  0.5 0.5 0.5\n"
        "\t\t\t\t\tshininess 0.2\n"
        "\t\t\t\t\temissiveColor 0 0 0\n"
        "\t\t\t\t\ttransparency 0\n");
  } else if (iTYPE == 3) {
    // Lines are not lit: only an emissive colour shows.
    out.Put("\t\t\t\t\temissiveColor ");
    PutColour(out, colour);
  }
  out.Put("\t\t\t\t}\n\t\t\t}\n");
}

void WriteVrmlSetAppearance(TextOutput& out, const PartSet& set, int section, std::int32_t part_index,
                            std::int32_t iTYPE) {
  if (section != 3) return;
  Vec3 colour;
  if (SetMemberColour(set, part_index, colour))
    WriteVrmlMaterialAppearance(out, colour, iTYPE);
  else
    WriteTextureAppearance(out, set.mode);
}

}  // namespace quarvis
