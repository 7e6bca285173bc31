#include <gtest/gtest.h>

#include <algorithm>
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

// Hue in degrees and saturation of an RGB colour.
void HueAndSaturation(const Vec3& c, double& hue, double& saturation) {
  const double hi = std::max({c[0], c[1], c[2]}), lo = std::min({c[0], c[1], c[2]});
  saturation = hi > 0 ? (hi - lo) / hi : 0;
  const double d = hi - lo;
  if (d == 0) {
    hue = 0;
  } else if (hi == c[0]) {
    hue = 60 * std::fmod((c[1] - c[2]) / d + 6, 6);
  } else if (hi == c[1]) {
    hue = 60 * ((c[2] - c[0]) / d + 2);
  } else {
    hue = 60 * ((c[0] - c[1]) / d + 4);
  }
}

double HueDistance(double a, double b) {
  const double d = std::fabs(a - b);
  return std::min(d, 360 - d);
}

// The glTF palette: parts next to each other in the model take clearly
// different hues, none is white, grey or dark, and the eight first differ
// from each other by hue or brightness.
TEST(Palette, DistinctColoursForNeighbouringParts) {
  auto brightness = [](const Vec3& c) { return std::max({c[0], c[1], c[2]}); };
  for (int i = 0; i < 2000; ++i) {
    double hue = 0, saturation = 0, next_hue = 0, next_saturation = 0;
    const Vec3 c = DistinctColour(i);
    HueAndSaturation(c, hue, saturation);
    HueAndSaturation(DistinctColour(i + 1), next_hue, next_saturation);
    EXPECT_GE(saturation, 0.5) << i;
    EXPECT_GE(brightness(c), 0.6) << i;
    EXPECT_GE(HueDistance(hue, next_hue), 90.0) << i;
  }
  for (int i = 0; i < 8; ++i)
    for (int j = 0; j < i; ++j) {
      double hi = 0, hj = 0, s = 0;
      HueAndSaturation(DistinctColour(i), hi, s);
      HueAndSaturation(DistinctColour(j), hj, s);
      const double step = std::fabs(brightness(DistinctColour(i)) - brightness(DistinctColour(j)));
      EXPECT_TRUE(HueDistance(hi, hj) >= 20.0 || step >= 0.15) << i << " " << j;
    }
  EXPECT_EQ(DistinctColour(-3), DistinctColour(3));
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
  // Round-off beside the largest extent (below 1e-9 of it) is no thickness.
  EXPECT_DOUBLE_EQ(CharacteristicLength({4, 9, 3.6e-15, 0, 0, 0}), 6.0);
  EXPECT_DOUBLE_EQ(CharacteristicLength({0, 7e-16, 5, 0, 0, 0}), 5.0);
  EXPECT_DOUBLE_EQ(CharacteristicLength({1, 0.99e-9, 1, 0, 0, 0}), 1.0);
  EXPECT_NEAR(CharacteristicLength({1, 1e-9, 1, 0, 0, 0}), 1e-3, 1e-15) << "at the limit the extent counts";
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
