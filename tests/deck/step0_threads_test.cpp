// Step 0 splits long runs of node and element cards, history states and the
// model file's records among its worker threads: the model file, and the
// first fault in a faulty input, must not depend on how many there are.

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "common/worker_threads.h"
#include "deck/convert_deck_to_model.h"
#include "support/run_command.h"
#include "support/temp_folder.h"

namespace quarvis {
namespace {

using namespace test;

class Step0ThreadsTest : public InTempFolder {
 protected:
  void TearDown() override {
    SetWorkerThreads(0);
    RefuseNewThreadsForTesting(false);
    InTempFolder::TearDown();
  }

  // A vehicle of 20,000 elements: node runs and states of about a megabyte.
  void Generate(const std::string& options, const std::string& name = "m") {
    const CommandResult g = RunCommand(std::string("'") + QUARVIS_GENERATOR_PATH +
                                       "' vehicle . --elements 20000 --states 3 --name " + name + " " + options);
    ASSERT_EQ(g.status, 0) << g.err;
  }

  // Step 0 with 1, 2 and 3 threads, then with 3 of which the system can
  // start none: the model file (or the last message) of each.
  std::vector<std::string> RunWithThreads(const std::string& deck, const std::string& history) {
    std::vector<std::string> outcomes;
    for (unsigned threads : {1u, 2u, 3u, 0u}) {
      SetWorkerThreads(threads == 0 ? 3 : threads);
      RefuseNewThreadsForTesting(threads == 0);
      const std::string base = "t" + std::to_string(threads);
      const Step0Result r = ConvertDeckToModel(deck, history, base, 3.0, 1);
      outcomes.push_back(r.ok ? ReadFile(base + ".DAT") : "failed: " + r.messages.back());
    }
    RefuseNewThreadsForTesting(false);
    return outcomes;
  }

  static std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t from = 0;
    while (from < text.size()) {
      std::size_t nl = text.find('\n', from);
      if (nl == std::string::npos) nl = text.size();
      lines.push_back(text.substr(from, nl - from));
      from = nl + 1;
    }
    return lines;
  }
  static std::string Join(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& l : lines) text += l + "\n";
    return text;
  }
  // Index of the line three quarters into the run of lines after the first
  // line that starts with start, up to the next line starting with "*" or "$ ".
  static std::size_t LateInRun(const std::vector<std::string>& lines, const std::string& start) {
    std::size_t first = 0;
    while (first < lines.size() && lines[first].rfind(start, 0) != 0) ++first;
    std::size_t end = first + 1;
    while (end < lines.size() && lines[end].rfind("*", 0) != 0 && lines[end].rfind("$ ", 0) != 0) ++end;
    return first + (end - first) * 3 / 4;
  }
};

TEST_F(Step0ThreadsTest, ModelFilesAreTheSameForAnyNumberOfThreads) {
  for (const std::string options : {"--sparse-ids", "--layout keyword --sparse-ids", "--layout keyword --format i10"}) {
    SCOPED_TRACE(options);
    Generate(options);
    for (const std::string history : {"", "m.tme"}) {
      const std::vector<std::string> outcomes = RunWithThreads("m.dyn", history);
      ASSERT_EQ(outcomes[0].rfind("failed", 0), std::string::npos) << outcomes[0];
      EXPECT_GT(outcomes[0].size(), 1000000u);
      EXPECT_EQ(outcomes[1], outcomes[0]) << "history: " << history;
      EXPECT_EQ(outcomes[2], outcomes[0]) << "history: " << history;
      EXPECT_EQ(outcomes[3], outcomes[0]) << "history: " << history << ", no thread started";
    }
  }
}

// A fault late in a long run (in the last thread's piece) is reported at its
// line, and a fault before it wins over faults after it.
TEST_F(Step0ThreadsTest, TheFirstFaultInTheFileIsReported) {
  Generate("--layout keyword --sparse-ids");
  const std::vector<std::string> deck = Lines(ReadFile("m.dyn"));
  const std::vector<std::string> history = Lines(ReadFile("m.tme"));
  const std::size_t node = LateInRun(deck, "*NODE"), shell = LateInRun(deck, "*ELEMENT_SHELL");
  // The third state's node lines: after its "*KEYWORD" line and three more.
  std::size_t state = 0;
  for (int seen = 0; state < history.size(); ++state)
    if (history[state].rfind("*KEYWORD", 0) == 0 && ++seen == 3) break;
  const std::size_t moved = state + 4 + (history.size() - state - 5) * 3 / 4;

  struct Case {
    const char* what;
    std::vector<std::pair<std::size_t, std::string>> deck_edits, history_edits;
    std::size_t line;  // 0-based line of the fault reported
    const char* message;
  } cases[] = {
      {"a coordinate that is no number", {{node, deck[node].substr(0, 8) + "     1.0.0"}}, {}, node, "an x coordinate"},
      {"a duplicate node id, before a bad coordinate",
       {{node, deck[node - 5].substr(0, 8) + deck[node].substr(8)}, {node + 3, deck[node].substr(0, 8) + "  x"}},
       {},
       node,
       "a node id not defined before"},
      {"an element without its nodes", {{shell, deck[shell].substr(0, 16)}}, {}, shell, "node 1 of the shell element"},
      {"elements naming nodes that are not defined",
       {{shell, deck[shell].substr(0, 16) + "99999999" + deck[shell].substr(24)},
        {shell + 9, deck[shell + 9].substr(0, 16) + "99999998" + deck[shell + 9].substr(24)}},
       {},
       shell,
       "node ids that a *NODE defines"},
      {"a displacement that is no number", {}, {{moved, history[moved].substr(0, 20) + " 1e+"}}, moved, "a y displacement"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<std::string> d = deck, h = history;
    for (const auto& [line, text] : c.deck_edits) d[line] = text;
    for (const auto& [line, text] : c.history_edits) h[line] = text;
    WriteFile("bad.k", Join(d));
    WriteFile("bad.tme", Join(h));
    const std::vector<std::string> outcomes = RunWithThreads("bad.k", "bad.tme");
    const std::string where = (c.history_edits.empty() ? "bad.k" : "bad.tme") + std::string(", line ") +
                              std::to_string(c.line + 1) + ": expected " + c.message;
    EXPECT_NE(outcomes[0].find(where), std::string::npos) << outcomes[0];
    EXPECT_EQ(outcomes[1], outcomes[0]);
    EXPECT_EQ(outcomes[2], outcomes[0]);
    EXPECT_EQ(outcomes[3], outcomes[0]);
  }

  // The banner layout: the first of two elements that name no deck node.
  Generate("--sparse-ids", "b");
  std::vector<std::string> banner = Lines(ReadFile("b.dyn"));
  std::size_t solid = banner.size() - 1;
  while (solid > 0 && (banner[solid].rfind("$", 0) == 0 || banner[solid].rfind("*", 0) == 0)) --solid;
  solid -= 10;  // an element line near the end, then one after it: node 1 of each replaced
  for (std::size_t line : {solid, solid + 5}) {
    std::istringstream fields(banner[line]);
    std::string id, part, node;
    fields >> id >> part >> node;
    std::string rest;
    std::getline(fields, rest);
    banner[line] = " " + id + " " + part + " 987654321" + rest;
  }
  WriteFile("bad.dyn", Join(banner));
  const std::vector<std::string> outcomes = RunWithThreads("bad.dyn", "");
  EXPECT_NE(outcomes[0].find("bad.dyn, line " + std::to_string(solid + 1) + ": expected node numbers that the node section defines"),
            std::string::npos)
      << outcomes[0];
  EXPECT_EQ(outcomes[1], outcomes[0]);
  EXPECT_EQ(outcomes[2], outcomes[0]);
  EXPECT_EQ(outcomes[3], outcomes[0]);
}

}  // namespace
}  // namespace quarvis
