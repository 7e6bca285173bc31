#include "model/animation_frames.h"

#include <gtest/gtest.h>

#include "support/deck_text.h"
#include "support/temp_folder.h"

namespace quarvis {
namespace {

using namespace test;

class AnimationFramesTest : public InTempFolder {
 protected:
  // Node records 5 and 7 at (1, 0, 0) and (0, 2, 0); both on the surface.
  AnimationFramesTest() {
    model_.NNOD = 7;
    model_.NNOD_temp = 2;
    model_.node_numbers = {5, 7};
    model_.nodeXYZ = {{1, 0, 0}, {0, 2, 0}};
    model_.BuildIndexes();
  }
  bool Read(const std::string& history, std::int32_t ntim, double scale, std::vector<std::int32_t> spacing = {}) {
    model_.NTIM = ntim;
    model_.stepIncrement = spacing.empty() ? std::vector<std::int32_t>(ntim, 1) : spacing;
    WriteFile("h.tme", history);
    error_ = {};
    return ReadAnimationFrames("h.tme", model_, {0, 1}, scale, frames_, error_);
  }
  ModelTables model_;
  AnimationFrames frames_;
  InputError error_;
};

TEST_F(AnimationFramesTest, FirstStateAfterZeroAddsTheUndeformedFrame) {
  ASSERT_TRUE(Read(HistoryState("0.25", {" 5 1 0 0", " 9 5 5 5"}) + HistoryState("0.5", {" 7 0 1 0"}), 2, 10.0))
      << error_.Text();
  EXPECT_EQ(frames_.time, (std::vector<double>{0.0, 0.25, 0.5}));
  EXPECT_EQ(frames_.points[0], (std::vector<Vec3>{{1, 0, 0}, {0, 2, 0}}));
  EXPECT_EQ(frames_.points[1], (std::vector<Vec3>{{11, 0, 0}, {0, 2, 0}})) << "scaled ten times; node 7 unlisted";
  EXPECT_EQ(frames_.points[2], (std::vector<Vec3>{{11, 0, 0}, {0, 12, 0}})) << "node 5 keeps its frame-1 position";
}

TEST_F(AnimationFramesTest, FirstStateAtZeroAndOneStateShortRepeatsTheLast) {
  ASSERT_TRUE(Read(HistoryState("0.0", {" 5 0 0 0", " 7 0 0 0"}) + HistoryState("1.0", {" 5 1 1 1", " 5 2 2 2"}), 2,
                   1.0))
      << error_.Text();
  EXPECT_EQ(frames_.time, (std::vector<double>{0.0, 1.0, 1.0}));
  EXPECT_EQ(frames_.points[1][0], (Vec3{3, 2, 2})) << "a node listed twice keeps the later line";
  EXPECT_EQ(frames_.points[2], frames_.points[1]);
}

TEST_F(AnimationFramesTest, SpacingFactorPassesOverStates) {
  std::string h;
  for (int s = 0; s < 5; ++s) h += HistoryState(std::to_string(s), {" 5 " + std::to_string(s) + " 0 0", " 7 0 0 0"});
  ASSERT_TRUE(Read(h, 2, 1.0, {3, 1})) << error_.Text();
  EXPECT_EQ(frames_.time, (std::vector<double>{0, 3, 4}));
  EXPECT_EQ(frames_.points[1][0], (Vec3{4, 0, 0}));
}

TEST_F(AnimationFramesTest, ZeroStatesAndShortHistories) {
  // NTIM 0 with a first state after 0: the state has no frame of its own.
  ASSERT_TRUE(Read(HistoryState("0.5", {" 5 9 9 9"}), 0, 1.0)) << error_.Text();
  EXPECT_EQ(frames_.time, (std::vector<double>{0.0}));
  EXPECT_EQ(frames_.points[0][0], (Vec3{1, 0, 0}));

  EXPECT_FALSE(Read(HistoryState("0.5", {" 5 0 0 0"}), 3, 1.0));
  EXPECT_EQ(error_.expected, "3 states for the 4 frames");
  EXPECT_EQ(error_.found, "1");
  EXPECT_FALSE(Read(HistoryState("0.5", {" 5 0 x 0"}), 1, 1.0));
  EXPECT_EQ(error_.line, 5);
  EXPECT_FALSE(Read("", 1, 1.0));
}

}  // namespace
}  // namespace quarvis
