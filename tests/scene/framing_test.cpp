// Framing of models without volume: the characteristic length falls back
// to the geometric mean of the extents that are not zero (or mere
// round-off), or 1.

#include <gtest/gtest.h>

#include <string>

#include "scene/convert_model_to_scene.h"
#include "support/temp_folder.h"

namespace quarvis {
namespace {

using namespace test;

struct FramingCase {
  const char* label;
  const char* counts;  // NNOD NNOD_temp NELE ...
  const char* nodes;
  const char* element;
  double object_size;
  const char* avatar;  // 0.03 x L x k
  const char* normal;  // k cx, k (cy - dy/2 - L), k cz
  const char* front;   // k (cx + dx/2 + L), k cy, k cz
  const char* top;     // k cx, k cy, k (cz + dz/2 + L)
};

// Plane 4 x 1 x 0: L = sqrt(4 x 1) = 2, k = 2 / 2 = 1, centre (2, 0.5, 0).
// Line 3 x 0 x 0: L = 3, k = 3 / 3 = 1, centre (1.5, 0, 0).
// Point: L = 1, k = 2, centre (1, 2, 3).
const FramingCase kCases[] = {
    {"Plane", " 4 4 1 1 1   0   0", " 1 0 0 0\n 2 4 0 0\n 3 4 1 0\n 4 0 1 0\n", " 4 1 1 2 3 4\n", 2.0, "0.06",
     "2 -2 0", "6 0.5 0", "2 0.5 2"},
    {"Line", " 2 2 1 1 1   0   0", " 1 0 0 0\n 2 3 0 0\n", " 2 1 1 2\n", 3.0, "0.09", "1.5 -3 0", "6 0 0", "1.5 0 3"},
    {"Point", " 2 2 1 1 1   0   0", " 1 1 2 3\n 2 1 2 3\n", " 2 1 1 2\n", 2.0, "0.06", "2 2 6", "4 4 6", "2 4 8"},
    // The plane with round-off for its thickness is framed as the plane.
    {"PlaneWithRoundOff", " 4 4 1 1 1   0   0", " 1 0 0 0\n 2 4 0 1.8e-15\n 3 4 1 -1.8e-15\n 4 0 1 0\n",
     " 4 1 1 2 3 4\n", 2.0, "0.06", "2 -2 0", "6 0.5 0", "2 0.5 2"},
};

class FlatFraming : public InTempFolder, public ::testing::WithParamInterface<FramingCase> {};

TEST_P(FlatFraming, AvatarAndViewpoints) {
  const FramingCase& c = GetParam();
  WriteFile("flat.dat", std::string("** CONTROL PARAMETERS\n"
                                    "   NNOD, NNOD_temp, NELE, NPAT, NPAT_temp, NTIM,  NSEC\n") +
                            c.counts + "\n** NODE INFORMATION\n" + c.nodes + "** ELEMENT INFORMATION\n" + c.element +
                            "** PART INFORMATION\n"
                            " Sheet         1   0  \n"
                            "** TIME SPACING INFORMATION\n"
                            "** SET for PARTS INFORMATION : blank / sameColor / (texture URL)\n");
  ConvertModelToScene("", "flat", 1, 1.0, c.object_size, 1);
  const std::string scene = ReadFile("flat.wrl");
  const std::string a = c.avatar;
  EXPECT_NE(scene.find("\n   avatarSize [ " + a + " , " + a + " , " + a + " ]\n"), std::string::npos) << scene;
  EXPECT_NE(scene.find("   DEF Normal Viewpoint {\n    position " + std::string(c.normal) + "\n"), std::string::npos);
  EXPECT_NE(scene.find("   DEF Front Viewpoint {\n    position " + std::string(c.front) + "\n"), std::string::npos);
  EXPECT_NE(scene.find("   DEF Top Viewpoint {\n    position " + std::string(c.top) + "\n"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Extents, FlatFraming, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.label); });

}  // namespace
}  // namespace quarvis
