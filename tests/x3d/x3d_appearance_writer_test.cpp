/*
 * Checks the Appearance text that the X3D writer emits for a part set and for a single part,
 * comparing whole strings. The helpers rebuild the three expected Material forms, each wrapped in
 * the fixed Appearance lines. The first is a lit material with a varying diffuse colour, shown for
 * kinds 1 and 2. The second is emissive-only, for kind 3, and the third is a white emissive
 * material with an image texture. SetAppearance writes into a fresh StringOutput each call, so
 * every case sees only its own text.
 */
#include <gtest/gtest.h>

#include <string>

#include "common/text_output.h"
#include "x3d/x3d_writer.h"

namespace quarvis {
namespace {

std::string Appearance(const std::string& inner_lines) {
  return "              <Appearance >\n" + inner_lines + "              </Appearance>\n";
}

std::string Lit(const char* colour) {
  return Appearance(
      std::string("                 <Material  transparency=\"0.0\" emissiveColor=\"0.0 0.0 0.0\" shininess=\"0.2\" "
                  "diffuseColor=\"") +
      colour + "\" specularColor=\"0.5 0.5 0.5\"/>\n");
}

std::string Unlit(const char* colour) {
  return Appearance(std::string("                 <Material  emissiveColor=\"") + colour + "\"/>\n");
}

// url_value is passed already quoted and escaped, exactly as it must appear between the single
// quotes.
std::string Texture(const char* url_value) {
  return Appearance(std::string("                 <Material emissiveColor=\"1.0 1.0 1.0\"/>\n"
                                "                 <ImageTexture url='") +
                    url_value + "'/>\n");
}

// Section 3 is the default because the cases of OnlySectionThreeWrites show the other sections
// writing nothing.
std::string SetAppearance(const PartSet& set, std::int32_t part_index, std::int32_t iTYPE, int section = 3) {
  StringOutput out;
  WriteX3dSetAppearance(out, set, section, part_index, iTYPE);
  return out.Text();
}

// The set holds members 12, 0 and 121, so defaultSameColor with part 121 still takes the palette
// colour of 12, the first member. Any mode other than blank, defaultSameColor and givenSameColor
// is written as a texture address, which is why "Blank" ends in an ImageTexture. The set colour
// 1e-05 shows colours keep their short numeric form.
TEST(X3dSetAppearance, ColourModes) {
  struct Case {
    const char* what;
    const char* mode;
    std::int32_t part_index, iTYPE;
    std::string expected;
  } cases[] = {
      {"blank: palette index 0 is white", "blank", 0, 1, Lit("1 1 1")},
      {"blank: the member's own palette colour", "blank", 12, 2, Lit("0.9 0.9 1")},
      {"blank on a beam: emissive only", "blank", 121, 3, Unlit("1 1 0.9")},
      {"defaultSameColor: the first member's colour", "defaultSameColor", 121, 1, Lit("0.9 0.9 1")},
      {"givenSameColor: the set's colour", "givenSameColor", 0, 2, Lit("0.25 0.5 1e-05")},
      {"givenSameColor on a beam", "givenSameColor", 12, 3, Unlit("0.25 0.5 1e-05")},
      {"an unknown kind gets no material", "blank", 12, 4, Appearance("")},
      {"texture on a shell", "maps/steel.png", 12, 2, Texture("\"maps/steel.png\"")},
      {"texture on a beam", "maps/steel.png", 0, 3, Texture("\"maps/steel.png\"")},
      {"modes are case-sensitive", "Blank", 12, 1, Texture("\"Blank\"")},
      // The url list's own quotes stand bare in the single-quoted attribute;
      // the address is escaped for XML, and a quote inside it also gets the
      // backslash that X3D strings need.
      {"texture address with & and \"", "img?a=1&b=\"2\".png", 12, 2,
       Texture("\"img?a=1&amp;b=\\&quot;2\\&quot;.png\"")},
      {"texture address with <, >, ' and a backslash", "C:\\it's<x>.jpg", 12, 2,
       Texture("\"C:\\\\it&apos;s&lt;x&gt;.jpg\"")},
  };
  for (const Case& c : cases) {
    PartSet set;
    // The ampersand would have to be escaped if the name leaked into the output, so any leak fails
    // the comparison.
    set.name = "set A&B";  // never written
    set.mode = c.mode;
    set.colour = {0.25, 0.5, 1e-05};
    set.members = {12, 0, 121};
    EXPECT_EQ(SetAppearance(set, c.part_index, c.iTYPE), c.expected) << c.what;
  }
}

// Sections other than 3 must leave the output empty even for a valid blank set.
TEST(X3dSetAppearance, OnlySectionThreeWrites) {
  PartSet set;
  set.mode = "blank";
  set.members = {0};
  for (int section : {0, 1, 2, 4}) EXPECT_EQ(SetAppearance(set, 0, 1, section), "") << section;
}

// With empty points and frame times, section 2 of WriteX3dPart writes only the Appearance. Its
// colour comes from the palette entry kPAT, and iTYPE makes it lit or emissive-only, as for sets.
// The same part is reused, changing just those two fields.
TEST(X3dPartAppearance, DefaultAppearanceIsThePartsPaletteColour) {
  PartGeometry p;
  p.kpartNAME = "part_P";
  struct Case {
    std::int32_t kPAT, iTYPE;
    std::string expected;
  } cases[] = {
      {0, 2, Lit("1 1 1")},
      {0, 3, Unlit("1 1 1")},
      {12, 1, Lit("0.9 0.9 1")},
      {121, 3, Unlit("1 1 0.9")},
  };
  for (const Case& c : cases) {
    p.kPAT = c.kPAT;
    p.iTYPE = c.iTYPE;
    StringOutput out;
    WriteX3dPart(out, p, 2, {}, {}, 1.0);
    EXPECT_EQ(out.Text(), c.expected) << c.kPAT << " kind " << c.iTYPE;
  }
}

}  // namespace
}  // namespace quarvis
