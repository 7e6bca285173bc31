/*
 * Checks the Appearance text that WriteVrmlSetAppearance writes for a part set in section 3. The
 * set's mode chooses the part's palette colour, the first member's colour, the set's own colour or
 * a texture URL. The part kind iTYPE chooses full lit fields, an emissive colour alone, or no
 * fields. The helpers build the expected blocks at the writer's fixed tab depths.
 */
#include <gtest/gtest.h>

#include <string>

#include "common/text_output.h"
#include "vrml/vrml_writer.h"

namespace quarvis {
namespace {

std::string Material(const char* field_lines) {
  return std::string(
             "\t\t\tappearance Appearance {\n"
             "\t\t\t\tmaterial Material {\n") +
         field_lines +
         "\t\t\t\t}\n"
         "\t\t\t}\n";
}

// Lit kinds put the chosen colour in diffuseColor; the other four fields are the same in every
// case.
std::string Lit(const char* colour) {
  return Material((std::string("\t\t\t\t\tdiffuseColor ") + colour +
                   "\n"
                   "\t\t\t\t\tspecularColor  0.5 0.5 0.5\n"
                   "\t\t\t\t\tshininess 0.2\n"
                   "\t\t\t\t\temissiveColor 0 0 0\n"
                   "\t\t\t\t\ttransparency 0\n")
                      .c_str());
}

// Texture mode writes a white emissive Material whose closing brace sits one tab deeper than in
// Material(), then an ImageTexture holding the url line.
std::string Texture(const char* url_line) {
  return std::string(
             "\t\t\tappearance Appearance {\n"
             "\t\t\t\tmaterial Material {\n"
             "\t\t\t\t\temissiveColor 1.0 1.0 1.0\n"
             "\t\t\t\t\t}\n"
             "\t\t\t\ttexture ImageTexture {\n") +
         url_line +
         "\t\t\t\t}\n"
         "\t\t\t}\n";
}

TEST(VrmlSetAppearance, ColourModes) {
  // In these cases a mode that is not exactly blank, defaultSameColor or givenSameColor is written
  // as a texture URL, with quotes and backslashes escaped by a backslash.
  struct Case {
    const char* what;
    const char* mode;
    std::int32_t part_index, iTYPE;
    std::string expected;
  } cases[] = {
      {"blank: the member's own palette colour", "blank", 12, 1, Lit("0.9 0.9 1")},
      {"blank on a beam", "blank", 0, 3, Material("\t\t\t\t\temissiveColor 1 1 1\n")},
      {"defaultSameColor: the first member's colour", "defaultSameColor", 12, 2, Lit("1 1 0.9")},
      {"givenSameColor: the set's colour", "givenSameColor", 12, 2, Lit("0.25 0.5 0.125")},
      {"givenSameColor on a beam", "givenSameColor", 0, 3, Material("\t\t\t\t\temissiveColor 0.25 0.5 0.125\n")},
      {"an unknown kind gets no material fields", "blank", 12, 4, Material("")},
      {"texture on a shell", "maps/steel.png", 12, 2, Texture("\t\t\t\t\turl \"maps/steel.png\"\n")},
      {"texture on a beam, quotes and backslashes escaped", "C:\\maps\\\"odd\".jpg", 0, 3,
       Texture("\t\t\t\t\turl \"C:\\\\maps\\\\\\\"odd\\\".jpg\"\n")},
      {"modes are case-sensitive", "Blank", 12, 1, Texture("\t\t\t\t\turl \"Blank\"\n")},
  };
  // defaultSameColor on part 12 gives 1 1 0.9, the colour of the first member 121, not part 12's
  // own 0.9 0.9 1.
  for (const Case& c : cases) {
    PartSet set;
    set.name = "set";
    set.mode = c.mode;
    set.colour = {0.25, 0.5, 0.125};
    set.members = {121, 12, 0};
    StringOutput out;
    WriteVrmlSetAppearance(out, set, 3, c.part_index, c.iTYPE);
    EXPECT_EQ(out.Text(), c.expected) << c.what;
  }
}

TEST(VrmlSetAppearance, OnlySectionThreeWrites) {
  PartSet set;
  set.mode = "blank";
  set.members = {0};
  for (int section : {0, 1, 2, 4}) {
    StringOutput out;
    WriteVrmlSetAppearance(out, set, section, 0, 1);
    EXPECT_EQ(out.Text(), "") << section;
  }
}

}  // namespace
}  // namespace quarvis
