// A d3plot database as Step 0's history and as its deck, with the solver's
// deletion flags, and as Step 1's frames.

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <map>
#include <sstream>
#include <unistd.h>

#include "d3plot/d3plot_reader.h"
#include "d3plot/tiny_d3plot.h"
#include "deck/convert_deck_to_model.h"
#include "model/animation_frames.h"
#include "model/model_file_reader.h"
#include "scene/convert_model_to_scene.h"
#include "support/run_command.h"
#include "support/temp_folder.h"

namespace quarvis {
namespace {

using namespace test;
namespace fs = std::filesystem;

const std::string kReal = std::string(QUARVIS_SOURCE_DIR) + "/tests/data/realdata/";

// Deleted elements per state, cumulative, from a model file: each deletion
// group part is named "<part>_ts<k>" and its elements carry its number.
std::vector<int> DeletedPerState(const std::string& model_file, int states, std::vector<std::string>* part_names) {
  std::istringstream in(ReadFile(model_file));
  std::string line;
  std::map<int, int> elements_of_part;
  std::map<int, int> state_of_part;
  enum { kOther, kElements, kParts } section = kOther;
  while (std::getline(in, line)) {
    if (line.rfind("**", 0) == 0) {
      section = line.find("ELEMENT INFORMATION") != std::string::npos ? kElements
                : line.find("PART INFORMATION") != std::string::npos  ? kParts
                                                                       : kOther;
      continue;
    }
    std::istringstream fields(line);
    if (section == kElements) {
      int code = 0, part = 0;
      fields >> code >> part;
      ++elements_of_part[part];
    } else if (section == kParts) {
      std::string name;
      int number = 0, flag = 0;
      fields >> name >> number >> flag;
      const std::size_t ts = name.rfind("_ts");
      if (flag == 1 && ts != std::string::npos) state_of_part[number] = std::stoi(name.substr(ts + 3));
      else if (part_names) part_names->push_back(name);
    }
  }
  std::vector<int> per_state(static_cast<std::size_t>(states), 0);
  for (const auto& [part, state] : state_of_part)
    for (int s = state; s < states; ++s) per_state[static_cast<std::size_t>(s)] += elements_of_part[part];
  return per_state;
}

class D3plotHistoryTest : public InTempFolder {
 protected:
  void SetUp() override {
    InTempFolder::SetUp();
    fs::copy(kReal + "ansys__example-data/result_files/d3plot_projectile", "run");
    for (const char* deck : {"elem.k", "projectile.k"})
      fs::copy(kReal + "ansys__pydyna/tests/testfiles/run/case-keywords/" + deck, deck);
  }
};

const std::vector<int> kProjectileDeleted = {0, 0, 18, 53, 93, 137, 187, 259, 353, 441, 514, 570, 605, 614, 614, 614};

// The projectile deck with its database as the history, and the database
// alone: the solver's deletions, state by state, as the fact sheet counts
// them; the same model file either way but for where the names come from.
TEST_F(D3plotHistoryTest, SolverDeletionFromTheProjectileRun) {
  Step0Result deck_run = ConvertDeckToModel("projectile.k", "run/d3plot", "from_deck", 3.0, 1);
  ASSERT_TRUE(deck_run.ok) << deck_run.messages.back();
  EXPECT_EQ(deck_run.deletion_rule, "solver");
  EXPECT_EQ(deck_run.time_steps, 16);
  EXPECT_EQ(deck_run.deleted_elements, 614);
  std::vector<std::string> parts;
  EXPECT_EQ(DeletedPerState("from_deck.DAT", 16, &parts), kProjectileDeleted);
  EXPECT_EQ(parts, (std::vector<std::string>{"Projectile", "Plate"}));

  Step0Result alone = ConvertDeckToModel("run/d3plot", "run/d3plot", "alone", 3.0, 1);
  ASSERT_TRUE(alone.ok) << alone.messages.back();
  EXPECT_EQ(alone.deck_layout, "d3plot");
  EXPECT_EQ(alone.elements, 5664);
  EXPECT_EQ(alone.nodes, 7668);
  parts.clear();
  EXPECT_EQ(DeletedPerState("alone.DAT", 16, &parts), kProjectileDeleted);
  EXPECT_EQ(parts, (std::vector<std::string>{"Projectile", "Plate"}));
  EXPECT_EQ(ReadFile("alone.DAT"), ReadFile("from_deck.DAT"));

  // The deformation ratio instead, on the same positions.
  Step0Result ratio = ConvertDeckToModel("projectile.k", "run/d3plot", "ratio", 3.0, 1, {}, DeckLayout::kAuto,
                                         DeletionRule::kRatio);
  ASSERT_TRUE(ratio.ok);
  EXPECT_EQ(ratio.deletion_rule, "ratio");
  EXPECT_NE(ratio.deleted_elements, 614);
}

// Step 1 on the database: every frame holds the state's node positions, and
// the eroded groups become parts of the dynamic scene.
TEST_F(D3plotHistoryTest, FramesAreTheDatabaseStates) {
  ASSERT_TRUE(ConvertDeckToModel("projectile.k", "run/d3plot", "p", 3.0, 1).ok);
  ModelTables model;
  InputError error;
  ASSERT_EQ(ReadModelFile("p.DAT", model, error), ModelReadStatus::kOk) << error.Text();
  std::vector<std::int32_t> all(model.nodeXYZ.size());
  for (std::size_t r = 0; r < all.size(); ++r) all[r] = static_cast<std::int32_t>(r);
  AnimationFrames frames;
  ASSERT_TRUE(ReadAnimationFrames("run/d3plot", model, all, 1.0, frames, error)) << error.Text();

  D3plotReader reader;
  ASSERT_TRUE(reader.Open("run/d3plot", D3plotUse::kHistory, error)) << error.Text();
  const std::size_t first = reader.Times()[0] > 0.0 ? 1 : 0;
  ASSERT_EQ(frames.points.size(), 17u);  // NTIM + 1
  D3plotState state;
  for (std::size_t s = 0; s < 16; ++s) {
    ASSERT_EQ(reader.NextState(state, error), D3plotReader::Status::kState);
    EXPECT_DOUBLE_EQ(frames.time[s + first], state.time);
    for (std::size_t n : {std::size_t{0}, std::size_t{1234}, std::size_t{7667}}) {
      const std::int32_t r = model.NodeRecord(static_cast<std::int32_t>(reader.Geometry().node_ids[n]));
      ASSERT_GE(r, 0);
      for (int k = 0; k < 3; ++k) EXPECT_DOUBLE_EQ(frames.points[s + first][static_cast<std::size_t>(r)][k], state.positions[n][k]);
    }
  }

  Step1Result scene = ConvertModelToScene("run/d3plot", "p", 2, 1.0, 5.0, 1);
  ASSERT_TRUE(scene.ok) << scene.messages.back();
  const std::string wrl = ReadFile("p.wrl");
  EXPECT_NE(wrl.find("DEF part_Plate_ts3_BodySwitch"), std::string::npos);
  EXPECT_NE(wrl.find("DEF part_Projectile_ts13_BodySwitch"), std::string::npos);
}

// Frames kept as the states wrote them give, point for point, the doubles
// the reading computes: scaled, with the undeformed model as frame 0 (the
// first state after time 0), and in the other byte order with the last
// state repeated.
TEST_F(D3plotHistoryTest, FramesKeptAsWrittenGiveTheComputedPoints) {
  for (bool big_endian : {false, true}) {
    TinyOptions o;
    o.big_endian = big_endian;
    std::string root = TinyRoot(o);
    if (!big_endian) {
      const float first_time = 0.125f;  // the first state's time word
      std::memcpy(&root[TinyStatesEnd(root, 4) - 2 * 4 * kTinyStateWords], &first_time, 4);
    }
    WriteFile("tiny", root);
    ASSERT_TRUE(ConvertDeckToModel("tiny", "tiny", "tiny", 3.0, 1).ok);
    ModelTables model;
    InputError error;
    ASSERT_EQ(ReadModelFile("tiny.DAT", model, error), ModelReadStatus::kOk) << error.Text();
    std::vector<std::int32_t> all(model.nodeXYZ.size());
    for (std::size_t r = 0; r < all.size(); ++r) all[r] = static_cast<std::int32_t>(r);
    AnimationFrames computed;
    ASSERT_TRUE(ReadAnimationFrames("tiny", model, all, 2.5, computed, error)) << error.Text();

    AnimationFrames kept = computed;
    kept.points.assign(computed.points.size(), {});
    kept.written.assign(computed.points.size(), {});
    kept.initial = model.nodeXYZ;
    kept.scale = 2.5;
    std::vector<bool> as_written;
    FrameStateReading reading;
    reading.written = true;
    ASSERT_TRUE(ReadAnimationFrameStates(
        "tiny", model, all, 2.5, kept.time,
        [&](std::size_t t, const std::vector<Vec3>& points, const FrameState& s) {
          as_written.push_back(s.written != nullptr);
          if (s.written) kept.written[t] = *s.written;
          else kept.points[t] = points;
          return true;
        },
        reading, error))
        << error.Text();
    // Three frames: the undeformed model and the two states; or, from time
    // 0, the two states and the last repeated (one state short).
    EXPECT_EQ(as_written, big_endian ? (std::vector<bool>{true, true, true}) : (std::vector<bool>{false, true, true}));
    EXPECT_EQ(kept.time, computed.time);
    for (std::size_t f = 0; f < computed.points.size(); ++f)
      for (std::size_t n = 0; n < all.size(); ++n) EXPECT_EQ(kept.Point(f, n), computed.points[f][n]) << f << " " << n;
  }
}

// The glTF writer's store keeps a 4-byte family's frames as written and
// computes their points when it reads them: the scene is the bytes of the
// same values from an 8-byte family (frames kept as points), scaled, with
// the undeformed model as frame 0, plain and compact, with the frames in
// memory and in the store's file.
TEST_F(D3plotHistoryTest, FramesKeptAsWrittenGiveTheSceneOfThePoints) {
  for (int word_size : {4, 8}) {
    TinyOptions o;
    o.word_size = word_size;
    std::string root = TinyRoot(o);
    const std::size_t first = TinyStatesEnd(root, word_size) - 2 * static_cast<std::size_t>(word_size) * kTinyStateWords;
    const float first_time = 0.125f;  // the first state's time word: frame 0 is the undeformed model
    const double wide_time = first_time;
    if (word_size == 4) std::memcpy(&root[first], &first_time, 4);
    else std::memcpy(&root[first], &wide_time, 8);
    WriteFile("tiny" + std::to_string(word_size), root);
  }
  ASSERT_TRUE(ConvertDeckToModel("tiny4", "tiny4", "tiny", 3.0, 1).ok);
  for (bool compact : {false, true}) {
    std::string reference;
    for (const char* history : {"tiny8", "tiny4"})
      for (std::uint64_t frame_memory : {std::uint64_t{1} << 30, std::uint64_t{0}}) {
        SCOPED_TRACE(std::string(history) + (compact ? " compact" : " plain") + ", frame memory " +
                     std::to_string(frame_memory));
        Step1Options options;
        options.compact = compact;
        options.frame_memory = frame_memory;
        const Step1Result r = ConvertModelToScene(history, "tiny", 2, 2.5, 5.0, 3, options);
        ASSERT_TRUE(r.ok) << r.messages.back();
        ASSERT_EQ(r.frames, 3);
        const std::string glb = ReadFile("tiny.glb");
        if (reference.empty()) reference = glb;
        else EXPECT_TRUE(glb == reference);
      }
  }
}

// A history whose states carry no deletion flags cannot delete by the
// solver; a banner deck has no element ids to match them.
TEST_F(D3plotHistoryTest, SolverDeletionNeedsFlagsItCanMatch) {
  WriteFile("plate.k",
            "*NODE\n1,0,0,0\n2,1,0,0\n3,1,1,0\n4,0,1,0\n*ELEMENT_SHELL\n1,1,1,2,3,4\n");
  WriteFile("plate.tme", "*KEYWORD\n$TIME_VALUE = 1.0\n$\n$\n 3 0.5 0.5 0.0\n*END\n");
  Step0Result r = ConvertDeckToModel("plate.k", "plate.tme", "plate", 3.0, 1, {}, DeckLayout::kAuto,
                                     DeletionRule::kSolver);
  EXPECT_FALSE(r.ok);
  EXPECT_NE(r.messages.back().find("deletion flags that match the deck's elements"), std::string::npos)
      << r.messages.back();
  r = ConvertDeckToModel("plate.k", "plate.tme", "plate", 3.0, 1);
  ASSERT_TRUE(r.ok) << r.messages.back();
  EXPECT_EQ(r.deletion_rule, "ratio");
}

// Generated families in both word sizes and byte orders convert to the same
// model file and scene, with the generator's deletions.
TEST(D3plotGeneratedConvert, WordSizesAndByteOrdersConvertAlike) {
  const fs::path dir = fs::temp_directory_path() / ("quarvis-d3conv-" + std::to_string(::getpid()));
  fs::create_directories(dir);
  const std::vector<std::string> variants = {"--word-size 4", "--word-size 8", "--word-size 4 --big-endian",
                                             "--word-size 8 --big-endian"};
  std::string reference_model, reference_scene, reference_glb;
  for (std::size_t v = 0; v < variants.size(); ++v) {
    const fs::path out = dir / ("v" + std::to_string(v));
    CommandResult g = RunCommand(std::string("'") + QUARVIS_GENERATOR_PATH + "' d3plot '" + out.string() +
                                 "' --elements 3000 --states 6 --deletion --member-words 20000 " + variants[v]);
    ASSERT_EQ(g.status, 0) << g.err;
    CommandResult c = RunCommand(Quarvis() + " convert '" + (out / "d3plot").string() + "'");
    ASSERT_EQ(c.status, 0) << c.err;
    EXPECT_NE(c.out.find("the solver's deletion flags"), std::string::npos) << c.out;
    // The glTF scene's frames: 4-byte coordinates kept as written, 8-byte
    // ones as doubles; scaled, so that the frames are not the states.
    c = RunCommand(Quarvis() + " step1 '" + (out / "d3plot").string() + "' --history '" + (out / "d3plot").string() +
                   "' --format gltf --scale-factor 2.5");
    ASSERT_EQ(c.status, 0) << c.err;
    const std::string model = ReadFile(out / "d3plot.DAT");
    const std::string scene = ReadFile(out / "d3plot.wrl");
    const std::string glb = ReadFile(out / "d3plot.glb");
    EXPECT_NE(model.find("_ts"), std::string::npos) << "no deletion groups";
    if (v == 0) {
      reference_model = model;
      reference_scene = scene;
      reference_glb = glb;
    } else {
      EXPECT_EQ(model, reference_model) << variants[v];
      EXPECT_EQ(scene, reference_scene) << variants[v];
      EXPECT_TRUE(glb == reference_glb) << variants[v];
    }
  }
  // --static: the database as a model only.
  CommandResult c = RunCommand(Quarvis() + " convert '" + (dir / "v0" / "d3plot").string() + "' --static --output '" +
                               (dir / "v0" / "still").string() + "'");
  EXPECT_EQ(c.status, 0) << c.err;
  EXPECT_NE(c.out.find("static"), std::string::npos) << c.out;
  EXPECT_TRUE(fs::exists(dir / "v0" / "still.wrl"));
  fs::remove_all(dir);
}

}  // namespace
}  // namespace quarvis
