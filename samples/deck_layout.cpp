#include "deck_layout.h"

namespace quarvis::samples {

namespace {

struct SectionText {
  std::string_view title;
  std::string_view keyword;
  std::string_view columns;
};

SectionText TextOf(Section section) {
  switch (section) {
    case Section::kPartCards:
      return {"PART CARDS", "*PART", ""};
    case Section::kNodes:
      return {"NODE INFORMATION", "*NODE",
              "$#   nid               x               y               z      tc      rc"};
    case Section::kBeams:
      return {"BEAM ELEMENTS", "*ELEMENT_BEAM", "$#   eid     pid      n1      n2      n3"};
    case Section::kShells:
      return {"SHELL ELEMENTS", "*ELEMENT_SHELL", "$#   eid     pid      n1      n2      n3      n4"};
    case Section::kSolids:
      return {"SOLID ELEMENTS", "*ELEMENT_SOLID",
              "$#   eid     pid      n1      n2      n3      n4      n5      n6      n7      n8"};
  }
  return {};
}

}  // namespace

std::string Banner(Section section) {
  // 78 columns between the two "$"; an odd remainder goes to the right.
  std::string_view title = TextOf(section).title;
  std::size_t left = (78 - title.size()) / 2;
  std::string line = "$";
  line.append(left, ' ');
  line.append(title);
  line.append(78 - title.size() - left, ' ');
  line += '$';
  return line;
}

void BeginDataBlock(OutputFile& out, Section section, std::string_view comment) {
  SectionText text = TextOf(section);
  out.Line(Banner(section));
  out.Line(kRule);
  out.Text("$ ");
  out.Line(comment);
  out.Line(text.keyword);
  out.Line(text.columns);
}

void BeginPartCards(OutputFile& out) {
  out.Line(Banner(Section::kPartCards));
  out.Line(kRule);
  out.Line("$");
}

void WritePart(OutputFile& out, std::string_view heading, bool heading_line, std::int32_t part,
               std::int32_t section, std::int32_t material) {
  out.Line("*PART");
  if (heading_line) out.Line("$HEADING");
  out.Line(heading);
  out.Line("$#     pid     secid       mid     eosid      hgid      grav    adpopt      tmid");
  out.Int(part, 10);
  out.Int(section, 10);
  out.Int(material, 10);
  out.Line("         0         0         0         0         0");
}

void BeginHistoryState(OutputFile& out, std::int64_t time_ns) {
  out.Line("*KEYWORD");
  out.Text("$ TIME VALUE: ");  // 13-column label, then a blank
  out.Real(time_ns, 9, 0);
  out.Char('\n');
  out.Line("$ NODAL DISPLACEMENTS");
  out.Line("$     nid             dx             dy             dz");
}

void EndHistoryState(OutputFile& out) { out.Line("*END"); }

}  // namespace quarvis::samples
