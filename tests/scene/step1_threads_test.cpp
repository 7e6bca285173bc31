// Step 1 parses the history's states in batches and formats the scene in
// pieces on its worker threads, and keeps large frames in a temporary file:
// the scene must be the same bytes whatever the number of threads and
// wherever the frames are kept, and no temporary file may stay behind.

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>

#include "common/worker_threads.h"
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

}  // namespace
}  // namespace quarvis
