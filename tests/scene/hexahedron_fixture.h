#pragma once
// Fixtures shared by the VRML and X3D whole-scene tests of one hexahedron:
// its model file, its step-log dump and the page Step 1 writes.

#include <string>

namespace quarvis::test {

// A 2 x 2 x 2 cube centred at the origin: L = 2. Corners 1 to 8 carry the
// node numbers 11 to 18, so the part's node table comes out as
// 14, 11, 15, 18, 12, 13, 17, 16.
inline std::string HexModelFile(int ntim) {
  std::string text =
      "** CONTROL PARAMETERS\n"
      "   NNOD, NNOD_temp, NELE, NPAT, NPAT_temp, NTIM,  NSEC\n";
  text += ntim == 0 ? " 18 8 1 1 1   0   0\n" : " 18 8 1 1 1 " + std::to_string(ntim) + " 0\n";
  text +=
      "** NODE INFORMATION\n"
      "        11             -1             -1             -1\n"
      "        12              1             -1             -1\n"
      "        13              1              1             -1\n"
      "        14             -1              1             -1\n"
      "        15             -1             -1              1\n"
      "        16              1             -1              1\n"
      "        17              1              1              1\n"
      "        18             -1              1              1\n"
      "** ELEMENT INFORMATION\n"
      " 8 1 11 12 13 14 15 16 17 18\n"
      "** PART INFORMATION\n"
      " Block         1   0  \n"
      "** TIME SPACING INFORMATION\n";
  for (int t = 1; t <= ntim; ++t) text += " " + std::to_string(t) + "   1\n";
  text += "** SET for PARTS INFORMATION : blank / sameColor / (texture URL)\n";
  return text;
}

// The DebugOUT dump of the block: faces as node-table positions, then the
// node numbers.
inline const std::string kBlockDump =
    "in DebugOUT\n"
    "kPAT, kpartNAME =0 part_Block\n"
    "number_SF=6\n"
    "0  1  2  3  \n"
    "4  5  6  7  \n"
    "1  4  7  2  \n"
    "5  0  3  6  \n"
    "1  0  5  4  \n"
    "2  7  6  3  \n"
    "number_ND=8\n"
    "14\n11\n15\n18\n12\n13\n17\n16\n"
    "\n";

inline std::string Page(const std::string& scene, const std::string& plugin_page) {
  return "<HTML>\n"
         "  <HEAD>\n"
         "    <TITLE> FEM Visualization based on VRML and the EAI </TITLE>\n"
         "  </HEAD>\n"
         "   <BODY>\n"
         "    <!-- VRML plugged-in scene -->\n"
         "    <embed src=\"" + scene + "\" border=0 height=\"620\" width=\"1000\"\n"
         "    PLUGINSPAGE=\"" + plugin_page + "\">\n"
         "    <!-- EAI Java applet -->\n"
         "    <applet code=\"QuarvisJApplet.class\" mayscript  height=\"620\" width=\"155\">\n"
         "    </applet>\n"
         "  </BODY>\n"
         "</HTML>\n";
}

}  // namespace quarvis::test
