#include "model/animation_frames.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "common/worker_threads.h"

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
  EXPECT_TRUE(frames_.last_repeats);
  // With every frame's state present nothing repeats.
  ASSERT_TRUE(Read(HistoryState("0.0", {" 5 0 0 0"}) + HistoryState("1.0", {" 5 1 1 1"}) +
                       HistoryState("2.0", {" 5 2 2 2"}),
                   2, 1.0))
      << error_.Text();
  EXPECT_FALSE(frames_.last_repeats);
}

TEST_F(AnimationFramesTest, SpacingFactorPassesOverStates) {
  std::string h;
  for (int s = 0; s < 5; ++s) h += HistoryState(std::to_string(s), {" 5 " + std::to_string(s) + " 0 0", " 7 0 0 0"});
  ASSERT_TRUE(Read(h, 2, 1.0, {3, 1})) << error_.Text();
  EXPECT_EQ(frames_.time, (std::vector<double>{0, 3, 4}));
  EXPECT_EQ(frames_.points[1][0], (Vec3{4, 0, 0}));
}

// A reading begun before the model file's spacing factors are read asks
// for them once, before it passes over any state: the factors it then finds
// are those it uses; a refusal stops the reading.
TEST_F(AnimationFramesTest, SpacingIsAskedForBeforeItIsUsed) {
  std::string h;
  for (int s = 0; s < 5; ++s) h += HistoryState(std::to_string(s), {" 5 " + std::to_string(s) + " 0 0", " 7 0 0 0"});
  WriteFile("h.tme", h);
  model_.NTIM = 2;
  for (bool ready : {true, false}) {
    model_.stepIncrement = {0, 0};  // not read yet
    int asked = 0;
    FrameStateReading reading;
    reading.spacing_ready = [&] {
      ++asked;
      model_.stepIncrement = {3, 1};
      return ready;
    };
    std::vector<double> time;
    std::vector<Vec3> last;
    const bool read = ReadAnimationFrameStates(
        "h.tme", model_, {0, 1}, 1.0, time,
        [&](std::size_t, const std::vector<Vec3>& points, const FrameState&) {
          last = points;
          return true;
        },
        reading, error_);
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(read, ready);
    if (ready) {
      EXPECT_EQ(time, (std::vector<double>{0, 3, 4}));
      EXPECT_EQ(last[0], (Vec3{5, 0, 0})) << "the last frame: state 4";
    }
  }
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

// Displacements in every spelling the general parser takes give the same
// doubles (those near the limits of the short way and beyond them too).
TEST_F(AnimationFramesTest, DisplacementsReadAsTheGeneralParserReadsThem) {
  const std::vector<std::string> tokens = {
      "1.2345678E-03", "-6.9825000E+02", "0.0000000E+00", "-0.0000000E+00", "+2.5e-3",  "7",
      ".5",            "5.",             "-.125",         "1e22",           "1e23",     "9.87654321012345E-22",
      "123456789012345", "1234567890123456789", "0.1000000000000000055511151231257827", "4.9406564584124654E-324",
      "1.7976931348623157e308", "0.30000000000000004", "000012.5000", "3.14159265358979323846",
      // The solver's layout, d.dddddddE+xx, at the ends of the short way and past them.
      "9.9999999E+22", "-9.9999999E+29", "1.0000001E-15", "1.0000000E-16", "-4.0000000E-99", "5.5000000E+30",
      "1.2345678E+0", "7.1234567e+01", "0.0000001E-15", "0.0000000E+99"};
  std::string history;
  for (std::size_t t = 0; t < tokens.size(); ++t)
    history += HistoryState(std::to_string(t), {" 5 " + tokens[t] + " 0 0"});
  ASSERT_TRUE(Read(history, static_cast<std::int32_t>(tokens.size()) - 1, 3.0)) << error_.Text();
  for (std::size_t t = 0; t < tokens.size(); ++t)
    EXPECT_EQ(frames_.points[t][0][0], std::strtod(tokens[t].c_str(), nullptr) * 3.0 + 1.0) << tokens[t];
}

// A state of many lines is parsed in batches on the worker threads: the
// frames, and the line of the first fault, are the same for any number, with
// line feeds or carriage returns and line feeds as line ends. The lines are
// as wide as in the files written by the solver, so that a state spans
// several batches (a node listed twice lies in two of them).
TEST_F(AnimationFramesTest, LongStatesReadTheSameWithAnyNumberOfThreads) {
  const std::int32_t nodes = 150000;
  model_.NNOD = model_.NNOD_temp = nodes;
  model_.node_numbers.clear();
  model_.nodeXYZ.clear();
  std::vector<std::int32_t> surface;
  for (std::int32_t n = 0; n < nodes; ++n) {
    model_.node_numbers.push_back(n + 1);
    model_.nodeXYZ.push_back({static_cast<double>(n), 1.0, 2.0});
    if (n % 3 != 1) surface.push_back(n);
  }
  model_.BuildIndexes();
  std::vector<std::string> lines;
  for (std::int32_t n = 0; n < nodes; ++n)
    lines.push_back("   " + std::to_string(n + 1) + "            " + std::to_string(n % 97) + ".25E-01           -" +
                    std::to_string(n % 13) + ".5              1");
  lines.push_back(" 100000 9 9 9");  // listed twice: the later line wins
  const std::string good = HistoryState("0.0", lines) + HistoryState("1.0", {" 7 1 1 1"});
  std::vector<std::string> bad_lines = lines;
  bad_lines[140000] = " 140001 1 y 1";
  bad_lines[145000] = " x";
  const std::string bad = HistoryState("0.0", {" 3 0 0 0"}) + HistoryState("1.0", bad_lines);
  const auto crlf = [](std::string text) {
    std::string out;
    for (char c : text) {
      if (c == '\n') out += '\r';
      out += c;
    }
    return out;
  };
  std::vector<std::vector<Vec3>> first_points;
  for (unsigned threads : {1u, 2u, 3u}) {
    for (bool cr : {false, true}) {
      SCOPED_TRACE(std::to_string(threads) + " threads" + (cr ? ", CR LF" : ""));
      SetWorkerThreads(threads);
      model_.NTIM = 1;
      model_.stepIncrement = {1};
      WriteFile("h.tme", cr ? crlf(good) : good);
      AnimationFrames frames;
      ASSERT_TRUE(ReadAnimationFrames("h.tme", model_, surface, 2.0, frames, error_)) << error_.Text();
      if (first_points.empty()) {
        first_points = frames.points;
        EXPECT_EQ(frames.points[0][66666], (Vec3{99999 + 18, 19, 20})) << "node 100000, slot 66666";
        EXPECT_EQ(frames.points[0][1], (Vec3{0.225 * 2.0 + 2.0, -2.5 * 2.0 + 1.0, 1.0 * 2.0 + 2.0})) << "node 3";
        EXPECT_EQ(frames.points[1][66666], (Vec3{99999 + 18, 19, 20})) << "unlisted in the second state";
      }
      EXPECT_EQ(frames.points, first_points);
      WriteFile("h.tme", cr ? crlf(bad) : bad);
      EXPECT_FALSE(ReadAnimationFrames("h.tme", model_, surface, 2.0, frames, error_));
      EXPECT_EQ(error_.line, 6 + 4 + 140000 + 1);
      EXPECT_EQ(error_.expected, "three displacements after the node number");
      EXPECT_EQ(error_.found, QuoteFound(" 140001 1 y 1")) << "without the CR";
      // A history that ends inside a state, its last line without a line end.
      std::string cut = good.substr(0, good.rfind("*END"));
      cut.pop_back();
      WriteFile("h.tme", cr ? crlf(cut) : cut);
      EXPECT_FALSE(ReadAnimationFrames("h.tme", model_, surface, 2.0, frames, error_));
      EXPECT_EQ(error_.line, 4 + static_cast<long>(lines.size()) + 1 + 4 + 1) << "the last line of the second state";
      EXPECT_EQ(error_.found, "the end of the file");
    }
  }
  SetWorkerThreads(0);
}

}  // namespace
}  // namespace quarvis
