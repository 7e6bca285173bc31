// Step 1 parses the history's states in batches and formats the scene in
// pieces on its worker threads, and keeps large frames in a temporary file:
// the scene must be the same bytes whatever the number of threads and
// wherever the frames are kept, and no temporary file may stay behind.

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <sstream>
#include <string>

#include "common/worker_threads.h"
#include "d3plot/d3plot_results.h"
#include "deck/convert_deck_to_model.h"
#include "scene/convert_model_to_scene.h"
#include "support/run_command.h"
#include "support/temp_folder.h"

namespace quarvis {
namespace {

using namespace test;

class Step1ThreadsTest : public InTempFolder {
 protected:
  void TearDown() override {
    SetWorkerThreads(0);
    RefuseNewThreadsForTesting(false);
    InTempFolder::TearDown();
  }

  static std::set<std::string> Files() {
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(".")) names.insert(entry.path().filename().string());
    return names;
  }
};

TEST_F(Step1ThreadsTest, ScenesAreTheSameForAnyNumberOfThreadsAndFramesInMemoryOrInAFile) {
  // A vehicle of 20,000 elements with sparse ids: states of about a megabyte.
  const CommandResult g = RunCommand(std::string("'") + QUARVIS_GENERATOR_PATH +
                                     "' vehicle . --elements 20000 --states 3 --sparse-ids --name m");
  ASSERT_EQ(g.status, 0) << g.err;
  ASSERT_TRUE(ConvertDeckToModel("m.dyn", "m.tme", "m", 3.0, 1).ok);
  for (int browser : {1, 2}) {
    for (int conversion : {1, 2}) {
      SCOPED_TRACE("browser option " + std::to_string(browser) + ", conversion option " + std::to_string(conversion));
      const std::string scene = browser == 1 ? "m.wrl" : "m.x3d";
      std::string first;
      // 0: three threads of which the system can start none.
      for (unsigned threads : {1u, 2u, 3u, 0u}) {
        for (std::uint64_t frame_memory : {std::uint64_t{1} << 30, std::uint64_t{0}}) {
          SetWorkerThreads(threads == 0 ? 3 : threads);
          RefuseNewThreadsForTesting(threads == 0);
          Step1Options options;
          options.frame_memory = frame_memory;
          const std::set<std::string> before = Files();
          const Step1Result r = ConvertModelToScene("m.tme", "m", conversion, 1.0, 5.0, browser, options);
          ASSERT_TRUE(r.ok) << (r.messages.empty() ? "" : r.messages.back());
          std::set<std::string> after = Files();
          after.erase(scene);
          after.erase("m.htm");
          std::set<std::string> expected = before;
          expected.erase(scene);
          expected.erase("m.htm");
          EXPECT_EQ(after, expected) << "files left behind";
          const std::string text = ReadFile(scene);
          if (first.empty()) {
            first = text;
            EXPECT_GT(first.size(), conversion == 2 ? 4000000u : 1000000u);
          } else {
            EXPECT_TRUE(text == first) << threads << " threads, frame memory " << frame_memory;
          }
        }
      }
    }
  }

  // A history that ends early stops the step with its frames in the file:
  // the earlier scene stays as it was and nothing is left beside it.
  RefuseNewThreadsForTesting(false);
  const std::string history = ReadFile("m.tme");
  WriteFile("short.tme", history.substr(0, history.find("*KEYWORD", 10)));
  const std::string scene = ReadFile("m.wrl");
  const std::set<std::string> before = Files();
  Step1Options options;
  options.frame_memory = 0;
  SetWorkerThreads(2);
  const Step1Result r = ConvertModelToScene("short.tme", "m", 2, 1.0, 5.0, 1, options);
  EXPECT_FALSE(r.ok);
  EXPECT_EQ(Files(), before);
  EXPECT_TRUE(ReadFile("m.wrl") == scene);
}

// The history of a VRML or X3D scene is read from the moment the model
// file's nodes are read and waits for the spacing factors, which come last.
// A model whose spacing passes over every other state, with a history that
// lists each state twice, gives the scene of the plain model and history,
// however it is read; a model file broken after its nodes stops the step
// with the model file's fault, the earlier scene kept.
TEST_F(Step1ThreadsTest, HistoryReadBesideTheModelFileWaitsForItsSpacingAndItsSoundness) {
  const CommandResult g = RunCommand(std::string("'") + QUARVIS_GENERATOR_PATH +
                                     "' vehicle . --elements 5000 --states 3 --sparse-ids --name m");
  ASSERT_EQ(g.status, 0) << g.err;
  ASSERT_TRUE(ConvertDeckToModel("m.dyn", "m.tme", "m", 3.0, 1).ok);
  SetWorkerThreads(2);
  ASSERT_TRUE(ConvertModelToScene("m.tme", "m", 2, 1.0, 5.0, 1).ok);
  const std::string plain = ReadFile("m.wrl");

  const std::string model = ReadFile("m.DAT"), history = ReadFile("m.tme");
  std::string doubled;
  for (std::size_t at = 0; at < history.size();) {
    std::size_t next = history.find("*KEYWORD", at + 1);
    if (next == std::string::npos) next = history.size();
    doubled += history.substr(at, next - at) + history.substr(at, next - at);
    at = next;
  }
  WriteFile("s.tme", doubled);
  const std::size_t spacing = model.find("** TIME SPACING INFORMATION\n");
  const std::size_t sets = model.find("** SET for PARTS");
  ASSERT_NE(spacing, std::string::npos);
  ASSERT_NE(sets, std::string::npos);
  std::string spaced = model.substr(0, spacing) + "** TIME SPACING INFORMATION\n";
  const std::string lines = model.substr(spacing + 28, sets - spacing - 28);
  for (std::size_t at = 0; at < lines.size();) {
    const std::size_t end = lines.find('\n', at);
    std::istringstream line(lines.substr(at, end - at));
    int step = 0, factor = 0;
    ASSERT_TRUE(line >> step >> factor) << lines.substr(at, end - at);
    spaced += " " + std::to_string(step) + "   2\n";
    at = end + 1;
  }
  WriteFile("s.DAT", spaced + model.substr(sets));
  for (unsigned threads : {1u, 2u}) {
    for (std::uint64_t frame_memory : {std::uint64_t{1} << 30, std::uint64_t{0}}) {
      SetWorkerThreads(threads);
      Step1Options options;
      options.frame_memory = frame_memory;
      const Step1Result r = ConvertModelToScene("s.tme", "s", 2, 1.0, 5.0, 1, options);
      ASSERT_TRUE(r.ok) << (r.messages.empty() ? "" : r.messages.back());
      EXPECT_TRUE(ReadFile("s.wrl") == plain) << threads << " threads, frame memory " << frame_memory;
    }
  }

  // An element line after the nodes that is not one.
  const std::size_t elements = model.find("** ELEMENT INFORMATION\n");
  ASSERT_NE(elements, std::string::npos);
  WriteFile("m.DAT", model.substr(0, elements + 23) + " x" + model.substr(elements + 23));
  for (unsigned threads : {1u, 2u}) {
    SetWorkerThreads(threads);
    const Step1Result r = ConvertModelToScene("m.tme", "m", 2, 1.0, 5.0, 1);
    EXPECT_FALSE(r.ok);
    ASSERT_FALSE(r.messages.empty());
    EXPECT_NE(r.messages.back().find("m.DAT"), std::string::npos) << r.messages.back();
    EXPECT_NE(r.messages.back().find("element code"), std::string::npos) << r.messages.back();
    EXPECT_TRUE(ReadFile("m.wrl") == plain);
  }
}

// The glTF writer takes each part's frames from the store, in memory or in
// its file: the same bytes either way, plain and compact, from a .tme history
// (frames as doubles) and from a d3plot family (4-byte positions kept as
// written, with a result and solver deletion), and nothing left behind.
TEST_F(Step1ThreadsTest, GltfScenesAreTheSameWithFramesInMemoryOrInAFile) {
  const CommandResult g = RunCommand(std::string("'") + QUARVIS_GENERATOR_PATH +
                                     "' vehicle . --elements 20000 --states 3 --sparse-ids --name m");
  ASSERT_EQ(g.status, 0) << g.err;
  ASSERT_TRUE(ConvertDeckToModel("m.dyn", "m.tme", "m", 3.0, 1).ok);
  const CommandResult d = RunCommand(std::string("'") + QUARVIS_GENERATOR_PATH +
                                     "' d3plot . --elements 20000 --states 4 --deletion --name d");
  ASSERT_EQ(d.status, 0) << d.err;
  const CommandResult s0 = RunCommand(Quarvis() + " step0 d --history d");
  ASSERT_EQ(s0.status, 0) << s0.err;
  struct Case {
    const char* base;
    const char* history;
    const char* results;
  };
  for (const Case& c : {Case{"m", "m.tme", ""}, Case{"d", "d", "plastic-strain"}}) {
    for (bool compact : {false, true}) {
      SCOPED_TRACE(std::string(c.base) + (compact ? " compact" : " plain"));
      const std::string scene = std::string(c.base) + ".glb";
      std::string first;
      for (unsigned threads : {1u, 2u}) {
        for (std::uint64_t frame_memory : {std::uint64_t{1} << 30, std::uint64_t{0}}) {
          SetWorkerThreads(threads);
          Step1Options options;
          options.frame_memory = frame_memory;
          options.compact = compact;
          std::string why;
          ASSERT_TRUE(*c.results == 0 || ParseResultNames(c.results, options.results, why)) << why;
          const std::set<std::string> before = Files();
          const Step1Result r = ConvertModelToScene(c.history, c.base, 2, 1.0, 5.0, 3, options);
          ASSERT_TRUE(r.ok) << (r.messages.empty() ? "" : r.messages.back());
          std::set<std::string> after = Files(), expected = before;
          for (const std::string& name : {scene, std::string(c.base) + ".htm"}) after.erase(name), expected.erase(name);
          EXPECT_EQ(after, expected) << "files left behind";
          const std::string bytes = ReadFile(scene);
          if (first.empty()) {
            first = bytes;
            EXPECT_GT(first.size(), 100000u);
          } else {
            EXPECT_TRUE(bytes == first) << threads << " threads, frame memory " << frame_memory;
          }
        }
      }
    }
  }

  // A history that ends early stops the step with frames in the file: the
  // earlier scene stays as it was and nothing is left beside it.
  const std::string history = ReadFile("m.tme");
  WriteFile("short.tme", history.substr(0, history.find("*KEYWORD", 10)));
  const std::string scene = ReadFile("m.glb");
  const std::set<std::string> before = Files();
  Step1Options options;
  options.frame_memory = 0;
  const Step1Result r = ConvertModelToScene("short.tme", "m", 2, 1.0, 5.0, 3, options);
  EXPECT_FALSE(r.ok);
  EXPECT_EQ(Files(), before);
  EXPECT_TRUE(ReadFile("m.glb") == scene);
}

}  // namespace
}  // namespace quarvis
