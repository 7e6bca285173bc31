#include <gtest/gtest.h>

#include <cmath>

#include "model/framing.h"
#include "model/palette.h"

namespace quarvis {
namespace {

TEST(Palette, BaseElevenDigitsAndWrapAround) {
  struct Case {
    int index;
    Vec3 rgb;
  } cases[] = {{0, {1.0, 1.0, 1.0}}, {1, {0.9, 1.0, 1.0}},   {10, {0.0, 1.0, 1.0}},  {11, {1.0, 0.9, 1.0}},
               {12, {0.9, 0.9, 1.0}}, {120, {0.0, 0.0, 1.0}}, {121, {1.0, 1.0, 0.9}}, {1330, {0.0, 0.0, 0.0}},
               {1331, {1.0, 1.0, 1.0}}, {1343, {0.9, 0.9, 1.0}}, {-1, {0.0, 0.0, 0.0}}};
  for (const Case& c : cases) EXPECT_EQ(PaletteColour(c.index), c.rgb) << c.index;
}

TEST(Framing, ExtentsAndCharacteristicLength) {
  Dimension d = ComputeDimension({{0, 0, 0}, {2, 4, 6}, {1, -2, 3}});
  EXPECT_EQ((std::vector<double>{d.dx, d.dy, d.dz, d.cx, d.cy, d.cz}), (std::vector<double>{2, 6, 6, 1, 1, 3}));
  EXPECT_DOUBLE_EQ(CharacteristicLength(d), std::pow(72.0, 0.3333333333333333));
  // Flat models: the geometric mean of what remains; nothing left gives 1.
  EXPECT_DOUBLE_EQ(CharacteristicLength({4, 9, 0, 0, 0, 0}), 6.0);
  EXPECT_DOUBLE_EQ(CharacteristicLength({0, 0, 5, 0, 0, 0}), 5.0);
  EXPECT_DOUBLE_EQ(CharacteristicLength(ComputeDimension({{1, 2, 3}})), 1.0);
  EXPECT_DOUBLE_EQ(CharacteristicLength(ComputeDimension({})), 1.0);
}

TEST(Framing, ViewpointsAroundACube) {
  // Cube of side 2 centred at the origin, k = 1: L = 2.
  Dimension cube{2, 2, 2, 0, 0, 0};
  auto v = Viewpoints(cube, 1.0);
  ASSERT_EQ(v.size(), 7u);
  EXPECT_STREQ(v[0].def_name, "Normal");
  EXPECT_EQ(v[0].position, (Vec3{0, -3, 0}));
  EXPECT_EQ(v[1].position, (Vec3{3, 0, 0}));
  EXPECT_EQ(v[3].position, (Vec3{0, 0, 3}));
  EXPECT_EQ(v[6].position, v[0].position);
  EXPECT_DOUBLE_EQ(AvatarSize(cube, 1.0), 0.06);
}

TEST(Framing, KeysAndEndTime) {
  EXPECT_EQ(MorphKeys({0, 0.5, 1}), (std::vector<double>{0, 0.5, 1}));
  EXPECT_EQ(MorphKeys({0, 0, 0, 0}), (std::vector<double>{0, 1.0 / 3, 2.0 / 3, 1}));
  EXPECT_EQ(MorphKeys({0}), (std::vector<double>{0}));
  EXPECT_EQ(EffectiveEndTime(0.02), 0.02);
  EXPECT_EQ(EffectiveEndTime(0.0), 10.0);
  EXPECT_EQ(EffectiveEndTime(-1.0), 10.0);
}

}  // namespace
}  // namespace quarvis
