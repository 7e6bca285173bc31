// d3plot databases on the command line as runs leave them: a history of
// another model, a family cut short, states without positions, a member given
// for the root, damaged roots and titles with other ids.

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <limits>
#include <string>

#include "d3plot/tiny_d3plot.h"
#include "support/deck_text.h"
#include "support/run_command.h"
#include "support/temp_folder.h"

namespace quarvis {
namespace {

using namespace test;
namespace fs = std::filesystem;

const std::string kReal = std::string(QUARVIS_SOURCE_DIR) + "/tests/data/realdata/";
constexpr std::size_t kStateBytes = 4 * kTinyStateWords;

// A keyword deck of two shells on the tiny root's nodes (ids 1..10);
// the second shell's last node can be 11, which the root lacks, and node 5
// can stand elsewhere than in the root.
std::string TinyDeck(bool extra_node, int nodes_moved = 0) {
  std::string deck = "*KEYWORD\n*PART\nplate\n1\n*NODE\n";
  for (int n = 0; n < kTinyNodes; ++n)
    deck += std::to_string(n + 1) + "," + std::to_string(TinyX(n, -1)) + "," + std::to_string(TinyY(n)) + "," +
            std::to_string(n < nodes_moved ? 9.0 : TinyZ(n)) + "\n";
  if (extra_node) deck += "11,5,5,0\n";
  deck += "*ELEMENT_SHELL\n1,1,1,2,4,3\n2,1,5,6,8,";
  deck += extra_node ? "11\n" : "7\n";
  return deck + "*END\n";
}

// The tiny root with its second state cut short after 100 bytes.
std::string CutRoot() {
  const std::string root = TinyRoot({});
  return root.substr(0, TinyStatesEnd(root, 4) - kStateBytes + 100);
}

CommandResult Cli(const std::string& args) { return RunCommand(Quarvis() + " " + args); }

class D3plotRunsTest : public InTempFolder {};

// A d3plot database lacking a node the deck's elements use is another
// model's: refused at Step 0 and at Step 1, saying how many nodes it holds.
TEST_F(D3plotRunsTest, HistoryOfAnotherModelIsRefused) {
  WriteFile("d3plot", TinyRoot({}));
  WriteFile("own.k", TinyDeck(false));
  WriteFile("other.k", TinyDeck(true));
  WriteFile("moved.k", TinyDeck(false, 5));
  WriteFile("one_moved.k", TinyDeck(false, 1));
  CommandResult r = Cli("step0 own.k --history d3plot");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("time steps        2"), std::string::npos) << r.out;

  r = Cli("step0 other.k --history d3plot");
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("d3plot: expected a d3plot database of the deck's model, holding every node its elements use "
                       "where the deck puts it, found 7 of the deck's 8 nodes used by elements (node 11 is missing): "
                       "the history of another model"),
            std::string::npos)
      << r.err;
  EXPECT_FALSE(fs::exists("other.DAT"));
  // One node moved (by a keyword the reader does not apply) is the same
  // model; most of them moved is another.
  r = Cli("step0 one_moved.k --history d3plot");
  EXPECT_EQ(r.status, 0) << r.err;
  r = Cli("step0 moved.k --history d3plot");
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("found 3 of the deck's 8 nodes used by elements (node 1 is at (0.000000, 0.000000, 0.000000) "
                       "in the database, (0.000000, 0.000000, 9.000000) in the model)"),
            std::string::npos)
      << r.err;

  // Step 1 given the database as the history of a model file it does not fit.
  ASSERT_EQ(Cli("step0 other.k").status, 0);
  r = Cli("step1 other --history d3plot");
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("found 7 of the model's 8 nodes (node 11 is missing): the history of another model"),
            std::string::npos)
      << r.err;
  EXPECT_FALSE(fs::exists("other.wrl"));

  // Real decks with the projectile run: ids that overlap by chance, and none
  // in common.
  const std::string projectile = kReal + "ansys__example-data/result_files/d3plot_projectile/d3plot";
  for (const char* deck : {"ansys__pydyna/src/ansys/dyna/core/pre/examples/explicit/belted_dummy/belted_dummy.k",
                           "ansys__pydyna/src/ansys/dyna/core/pre/examples/implicit/camry_rc/"
                           "501_RIG_BAR_roof_crush_platen5.key"}) {
    fs::copy_file(kReal + deck, fs::path(deck).filename());
    r = Cli("step0 " + fs::path(deck).filename().string() + " --history '" + projectile + "' --output real");
    EXPECT_EQ(r.status, 1) << deck;
    EXPECT_NE(r.err.find("nodes used by elements (node "), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("the history of another model"), std::string::npos) << r.err;
    EXPECT_FALSE(fs::exists("real.DAT"));
  }
}

// A ".tme" history that names none of the deck's nodes is another model's;
// one that names some of them is read as before.
TEST_F(D3plotRunsTest, TmeHistoryNamingNoDeckNodeIsRefused) {
  WriteFile("m.k", TinyDeck(false));
  WriteFile("other.tme", HistoryState("0.1", {" 91 0.1 0 0", " 92 0.1 0 0"}) + HistoryState("0.2", {" 91 0.2 0 0"}));
  WriteFile("some.tme", HistoryState("0.1", {" 91 0.1 0 0", " 3 0.1 0 0"}));
  CommandResult r = Cli("step0 m.k --history other.tme");
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("other.tme: expected node numbers of the deck's nodes in the history, found none of its 3 "
                       "node lines names one (the first names node 91): the history of another model"),
            std::string::npos)
      << r.err;
  r = Cli("step0 m.k --history some.tme");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("time steps        1"), std::string::npos) << r.out;
  ASSERT_EQ(Cli("step1 m --history some.tme").status, 0);

  // Step 1 given the model file and the other model's history.
  r = Cli("step1 m --history other.tme");
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("other.tme: expected node numbers of the model's nodes in the history, found none of its 2 "
                       "node lines read names one (the first names node 91): the history of another model"),
            std::string::npos)
      << r.err;
}

// A family whose last member is cut short gives its complete states, saying
// so on stderr and in the step log; --strict refuses it at every step.
TEST_F(D3plotRunsTest, CutShortFamilyKeepsItsCompleteStates) {
  WriteFile("d3plot", CutRoot());
  const std::string notice = "note: d3plot is cut short at byte " + std::to_string(CutRoot().size()) +
                             " (a state of " + std::to_string(kStateBytes) + " bytes begins at byte " +
                             std::to_string(CutRoot().size() - 100) +
                             "): the run was stopped or is still running; 1 complete state kept";
  CommandResult r = Cli("step0 d3plot --history d3plot");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.err.find("quarvis step0: " + notice), std::string::npos) << r.err;
  EXPECT_NE(ReadFile("imsi.dbg").find(notice), std::string::npos);
  EXPECT_NE(r.out.find("time steps        1"), std::string::npos) << r.out;

  r = Cli("step1 d3plot --history d3plot");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.err.find("quarvis step1: " + notice), std::string::npos) << r.err;
  EXPECT_NE(ReadFile("imsi.dbg").find(notice), std::string::npos);
  r = Cli("convert d3plot --output whole");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_NE(ReadFile("imsi.dbg").find("d3plot is cut short"), std::string::npos);
  EXPECT_NE(r.err.find(notice.substr(notice.find("d3plot is cut short"))), std::string::npos) << r.err;
  EXPECT_EQ(r.err.rfind("quarvis convert: note: ", 0), 0u) << r.err;

  for (const char* args : {"step0 d3plot --history d3plot --strict --output strict",
                           "step1 d3plot --history d3plot --strict", "convert d3plot --strict --output strict"}) {
    const std::string before = ReadFile("d3plot.wrl");
    r = Cli(args);
    EXPECT_EQ(r.status, 1) << args;
    EXPECT_NE(r.err.find("d3plot: expected a state of " + std::to_string(kStateBytes) + " bytes"), std::string::npos)
        << args << "\n" << r.err;
    EXPECT_FALSE(fs::exists("strict.DAT")) << args;
    EXPECT_EQ(ReadFile("d3plot.wrl"), before) << args;
  }
}

// IU = 0: the states hold no node positions, and the scene is static for
// that reason, which --dynamic is told.
TEST_F(D3plotRunsTest, StatesWithoutPositionsMakeAStaticSceneAndSaySo) {
  TinyOptions o;
  o.iu = 0;
  WriteFile("d3plot", TinyRoot(o));
  CommandResult r = Cli("convert d3plot");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.err.find("quarvis convert: note: d3plot: the database's 2 states hold no node positions (IU = 0, word "
                       "20), so the model is static"),
            std::string::npos)
      << r.err;
  r = Cli("convert d3plot --dynamic");
  EXPECT_EQ(r.status, 2);
  EXPECT_NE(r.err.find("--dynamic: the database's 2 states hold no node positions (IU = 0), so the scene is static"),
            std::string::npos)
      << r.err;
  EXPECT_EQ(r.err.find("needs --history"), std::string::npos) << r.err;
}

// A numbered member given as the deck or the history is told to give the
// root.
TEST_F(D3plotRunsTest, MemberGivenAsTheDeckNamesTheRoot) {
  fs::create_directory("run");
  const std::string root = TinyRoot({});
  WriteFile("run/d3plot", root);
  for (const char* member : {"d3plot01", "d3plot05", "d3plot100"}) {
    WriteFile(std::string("run/") + member, root.substr(TinyStatesEnd(root, 4) - kStateBytes));
    const CommandResult r = Cli(std::string("step0 run/") + member);
    EXPECT_EQ(r.status, 1) << member;
    EXPECT_NE(r.err.find(std::string(member) +
                         ": expected a deck or the root file of a d3plot family, found a member of the family of "
                         "d3plot: give the root file d3plot as the deck"),
              std::string::npos)
        << r.err;
  }
  WriteFile("run/m.k", TinyDeck(false));
  ASSERT_EQ(Cli("step0 run/m.k --output run/m0").status, 0);
  for (const char* step : {"step0 run/m.k", "step1 run/m0"}) {
    const CommandResult r = Cli(std::string(step) + " --history d3plot01");
    EXPECT_EQ(r.status, 1) << step;
    EXPECT_NE(r.err.find("d3plot01: expected a displacement history or the root file of a d3plot family, found a "
                         "member of the family of "),
              std::string::npos)
        << r.err;
    EXPECT_NE(r.err.find("d3plot: give the root file "), std::string::npos) << r.err;
  }
}

// Damaged databases are reported as databases, and coordinates that are not
// finite numbers are refused at Step 0, naming the node and the file.
TEST_F(D3plotRunsTest, DamagedDatabasesAreRefusedAtStep0) {
  std::string negative = TinyRoot({});
  const std::int32_t minus_one = -1;
  std::memcpy(&negative[4 * 16], &minus_one, 4);
  std::string nan_state = TinyRoot({});
  const float nan = std::numeric_limits<float>::quiet_NaN();
  std::memcpy(&nan_state[TinyStatesEnd(nan_state, 4) - kStateBytes + 4 * (1 + 6 + 3 * 9 + 2)], &nan, 4);
  const std::pair<std::string, std::string> cases[] = {
      {negative, "d3plot: expected a count of zero or more in word 16 (NUMNP) at byte 64, found -1"},
      {TinyRoot({}).substr(0, 100), "d3plot: expected the control words (256 bytes) at byte 0"},
      {nan_state, "d3plot: expected a finite z coordinate of node 10 in the state at time 0.250000"},
  };
  for (const auto& [bytes, message] : cases) {
    WriteFile("d3plot", bytes);
    const CommandResult r = Cli("convert d3plot");
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find(message), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find("keyword deck"), std::string::npos) << r.err;
    EXPECT_FALSE(fs::exists("d3plot.DAT"));
  }
}

// Titles whose ids differ from the parts' are paired in order, with a
// warning on stderr and in the step log.
TEST_F(D3plotRunsTest, TitlesWithOtherIdsArePairedWithAWarning) {
  TinyOptions o;
  o.title_ids = {1, 2, 7};
  WriteFile("d3plot", TinyRoot(o));
  const CommandResult r = Cli("step0 d3plot");
  EXPECT_EQ(r.status, 0) << r.err;
  const std::string warning = "warning: d3plot: the part titles carry ids 1, 2, 7";
  EXPECT_NE(r.err.find("quarvis step0: " + warning), std::string::npos) << r.err;
  EXPECT_NE(ReadFile("imsi.dbg").find(warning), std::string::npos);
  EXPECT_NE(ReadFile("d3plot.DAT").find(" part_3 "), std::string::npos) << ReadFile("d3plot.DAT");
  EXPECT_EQ(ReadFile("d3plot.DAT").find("Part_3"), std::string::npos) << ReadFile("d3plot.DAT");
}

}  // namespace
}  // namespace quarvis
