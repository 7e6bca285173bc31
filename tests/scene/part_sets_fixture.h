#pragma once
// The part-set model file shared by the VRML and X3D scene tests.

#include <string>

namespace quarvis::test {

// Nine part slots: parts 1 to 6 and 8 are shells (4 a beam), slot 7 has an
// element but no part line, part 9 has a line but no element. The part
// lines list 9 before 8; part 8's name holds every character that cannot
// stand in a node name or a quoted script string. Four sets: givenSameColor
// 0.2 0.4 0.6 (part 4), blank (3, 2), defaultSameColor (5, 1, 7) and a
// texture at the given address (6, 3). Palette colour of index p < 11:
// (1 - p/10, 1, 1).
inline std::string PartSetModel(const std::string& texture) {
  return
    std::string("** CONTROL PARAMETERS\n"
    "   NNOD, NNOD_temp, NELE, NPAT, NPAT_temp, NTIM,  NSEC\n"
    " 5 5 8 9 8   0   4\n"
    "** NODE INFORMATION\n"
    " 1 0 0 0\n"
    " 2 1 0 0\n"
    " 3 1 1 0\n"
    " 4 0 1 0\n"
    " 5 0 0 1\n"
    "** ELEMENT INFORMATION\n"
    " 4 1 1 2 3 4\n"
    " 4 2 1 2 3 4\n"
    " 4 3 1 2 3 4\n"
    " 2 4 1 5\n"
    " 4 5 1 2 3 4\n"
    " 4 6 1 2 3 4\n"
    " 4 7 1 2 3 4\n"
    " 4 8 1 2 3 4\n"
    "** PART INFORMATION\n"
    " Hood         1   0  \n"
    " Door.L         2   0  \n"
    " Roof         3   0  \n"
    " Rail         4   0  \n"
    " Floor         5   0  \n"
    " Trunk         6   0  \n"
    " Sill         9   0  \n"
    " B#1'{a}<b>&c\\d,e[f]\"g         8   0  \n"
    "** TIME SPACING INFORMATION\n"
    "** SET for PARTS INFORMATION : blank / sameColor / (texture URL)\n"
    "1    given   givenSameColor 0.2 0.4 0.6\n"
    "4\n"
    "2    pairA   blank\n"
    "3 2\n"
    "3    pairB   defaultSameColor\n"
    "5 1 7\n"
    "2    skin   ") + texture + "\n"
    "6 3\n";
}

}  // namespace quarvis::test
