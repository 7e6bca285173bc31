// A catalogue of bad inputs for the command line: each gives one clear
// message (file, line, what was expected, what was found), a non-zero exit
// status, no crash, and leaves earlier outputs as they were. Inputs that
// merely look unusual (CRLF line ends, odd characters in names) convert.

#include <gtest/gtest.h>

#include <filesystem>
#include <map>

#include "support/deck_text.h"
#include "support/run_command.h"
#include "support/temp_folder.h"

namespace quarvis {
namespace {

using namespace test;

std::string Deck(const std::string& part_heading = "Door", const std::string& node_line = " 4 0 1 0") {
  return PartSection({{part_heading, 1}}) +
         DataSection(Banner::kNodes, {" 1 0 0 0", " 2 1 0 0", " 3 1 1 0", node_line}) +
         DataSection(Banner::kShells, {" 1 1 1 2 3 4"});
}

// One state per step at time 0.001 * (s + 1), each moving node 3 by 0.1 in x and y; History(2)
// gives the times "0.001000" and "0.002000" through std::to_string.
std::string History(int states) {
  std::string h;
  for (int s = 0; s < states; ++s) h += HistoryState(std::to_string(0.001 * (s + 1)), {" 3 0.1 0.1 0.0"});
  return h;
}

const char* const kHead = "** CONTROL PARAMETERS\n   NNOD, NNOD_temp, NELE, NPAT, NPAT_temp, NTIM,  NSEC\n";
std::string Model(const std::string& control, const std::string& element = " 4 1 1 2 3 4") {
  return kHead + control +
         "\n** NODE INFORMATION\n 1 0 0 0\n 2 1 0 0\n 3 1 1 0\n 4 0 1 0\n** ELEMENT INFORMATION\n" + element +
         "\n** PART INFORMATION\n Door 1 0\n** TIME SPACING INFORMATION\n 1 1\n 2 1\n 3 1\n"
         "** SET for PARTS INFORMATION : blank / sameColor / (texture URL)\n";
}

// Puts a carriage return before each line feed, so "a\nb" becomes "a\r\nb"; text already holding
// CRLF would get a second carriage return.
std::string Crlf(const std::string& text) {
  std::string out;
  for (char c : text) {
    if (c == '\n') out += '\r';
    out += c;
  }
  return out;
}

// One command run in a fresh folder: the input files it starts with, the arguments, the expected
// exit status, and a piece of text that must occur in stdout on success or in stderr on failure.
struct Case {
  const char* what;
  std::map<std::string, std::string> files;
  std::string args;  // after "quarvis"
  int status;
  std::string message;  // expected in stderr (failures) or stdout (successes)
};

class BadInputs : public InTempFolder {};

TEST_F(BadInputs, Catalogue) {
  // 2 << 20 is 2,097,152 digits. As trailing text after a complete node line the deck still
  // converts; as the y field it fails, and the message quotes the field's start.
  const std::string long_line(2 << 20, '7');
  const Case cases[] = {
      {"empty deck", {{"m.dyn", ""}}, "step0 m.dyn", 1, "m.dyn: expected a keyword deck, found an empty file"},
      {"empty history", {{"m.dyn", Deck()}, {"m.tme", ""}}, "step0 m.dyn --history m.tme", 1,
       "m.tme: expected a displacement history, found an empty file"},
      {"empty model file", {{"m.DAT", ""}}, "step1 m", 1,
       "m.DAT: expected the header line \"** CONTROL PARAMETERS\", found the end of the file"},
      {"deck ending inside a block", {{"m.dyn", Deck().substr(0, Deck().size() - kRule.size() - 1)}}, "step0 m.dyn",
       1, "m.dyn, line 24: expected a comment line ending the shell element block, found the end of the file"},
      {"non-numeric field", {{"m.dyn", Deck("Door", " 4 0 one 0")}}, "step0 m.dyn", 1,
       "m.dyn, line 17: expected a y coordinate, found \"one\""},
      {"very long line", {{"m.dyn", Deck("Door", " 4 0 1 0 " + long_line + "x")}}, "step0 m.dyn", 0, "elements"},
      {"very long field", {{"m.dyn", Deck("Door", " 4 0 " + long_line + "x 0")}}, "step0 m.dyn", 1,
       "m.dyn, line 17: expected a y coordinate, found \"777777777777"},
      {"NaN coordinate", {{"m.dyn", Deck("Door", " 4 nan 1 0")}}, "step0 m.dyn", 1,
       "m.dyn, line 17: expected an x coordinate, found \"nan\""},
      {"infinite coordinate", {{"m.dyn", Deck("Door", " 4 1e999 1 0")}}, "step0 m.dyn", 1,
       "m.dyn, line 17: expected an x coordinate, found \"1e999\""},
      {"NaN displacement", {{"m.dyn", Deck()}, {"m.tme", HistoryState("0.1", {" 3 0 inf 0"})}},
       "step0 m.dyn --history m.tme", 1, "m.tme, line 5: expected a y displacement, found \"inf\""},
      {"element part number out of range", {{"m.dyn", Deck() + DataSection(Banner::kBeams, {" 9 0 1 2"})}},
       "step0 m.dyn", 1, "m.dyn, line 31: expected a part number of 1 or more, found \"0\""},
      {"element node number undefined", {{"m.dyn", Deck() + DataSection(Banner::kBeams, {" 9 1 1 99"})}},
       "step0 m.dyn", 1, "m.dyn, line 31: expected node numbers that the node section defines, found node 99"},
      {"negative count in the model file", {{"m.DAT", Model(" 4 4 -1 1 1 3 0")}}, "step1 m", 1,
       "m.DAT, line 3: expected NELE of 0 or more, found \"-1\""},
      {"count far larger than the file", {{"m.DAT", Model(" 4 4 1 1 1 2000000000 0")}}, "step1 m", 1,
       "m.DAT, line 3: expected record counts that fit in a file of"},
      {"node number out of range in the model file", {{"m.DAT", Model(" 4 4 1 1 1 3 0", " 4 1 1 2 3 5")}},
       "step1 m", 1, "m.DAT, line 10: expected a node number that a node record carries, found node 5"},
      {"part number out of range in the model file", {{"m.DAT", Model(" 4 4 1 1 1 3 0", " 4 2 1 2 3 4")}},
       "step1 m", 1, "m.DAT, line 10: expected a part number from 1 to NPAT = 1, found \"2\""},
      {"history with fewer states than the model file", {{"m.DAT", Model(" 4 4 1 1 1 3 0")}, {"m.tme", History(1)}},
       "step1 m --history m.tme", 1, "m.tme: expected 3 states for the 4 frames, found 1"},
      {"missing deck", {}, "step0 nope.dyn", 1,
       "nope.dyn: cannot open for reading: no such file or directory"},
      {"misspelt history", {{"m.dyn", Deck()}}, "step0 m.dyn --history m.tmee", 1,
       "m.tmee: cannot open for reading: no such file or directory"},
      {"a history given as the deck", {{"m.tme", History(2)}}, "convert m.tme", 1,
       "m.tme: expected a keyword deck with elements (*ELEMENT_SHELL, *ELEMENT_SOLID, *ELEMENT_BEAM …), found no "
       "elements"},
      {"keyword deck with a missing include", {{"m.k", "*KEYWORD\n*INCLUDE\nparts.k\n"}}, "step0 m.k", 1,
       "m.k, line 3: expected an include file that exists (searched /"},
      {"CRLF line ends", {{"m.dyn", Crlf(Deck())}, {"m.tme", Crlf(History(2))}},
       "convert m.dyn --history m.tme", 0, "m.wrl"},
      {"names with quotes and angle brackets", {{"m.dyn", Deck("Door\"<1>'&x")}}, "convert m.dyn --format x3d", 0,
       "m.x3d"},
  };
  // Each case gets its own folder case0, case1, …, so the last case, the quoted-name one, runs in
  // case22, which the check after the loop reads.
  int index = 0;
  for (const Case& c : cases) {
    const std::filesystem::path dir = Folder() / ("case" + std::to_string(index++));
    std::filesystem::create_directory(dir);
    for (const auto& [name, text] : c.files) WriteFile(dir / name, text);
    // Earlier outputs that a failure must leave alone.
    std::map<std::string, std::string> earlier;
    // Every output name the case does not supply as input is seeded with "earlier <name>" and
    // remembered, so a failed run can be shown to have left it untouched.
    for (const char* name : {"m.DAT", "m.wrl", "m.x3d", "m.htm"})
      if (!c.files.count(name)) WriteFile(dir / name, earlier[name] = std::string("earlier ") + name + "\n");

    // Running inside the case folder makes the relative file names in the arguments resolve there;
    // the folder path is single-quoted for the shell.
    CommandResult r = RunCommand("cd '" + dir.string() + "' && " + Quarvis() + " " + c.args);
    EXPECT_EQ(r.status, c.status) << c.what << "\n" << r.err;
    const std::string& text = c.status == 0 ? r.out : r.err;
    EXPECT_NE(text.find(c.message), std::string::npos) << c.what << "\n" << text;
    if (c.status != 0) {
      for (const auto& [name, content] : earlier) EXPECT_EQ(ReadFile(dir / name), content) << c.what << ": " << name;
      // After a failure the folder must hold the inputs, the seeded outputs and exactly one more
      // entry, the step log; any other new file or a removed one changes the count.
      std::size_t entries = 0;
      for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(dir)) ++entries;
      EXPECT_EQ(entries, c.files.size() + earlier.size() + 1) << c.what << ": only the step log is new";
    }
  }
  // The name Door"<1>'&x reaches the DEF with each of its five special characters turned into an
  // underscore and part_ in front: part_Door__1___x, then the _BodySwitch suffix.
  EXPECT_NE(ReadFile(Folder() / "case22" / "m.x3d").find("DEF=\"part_Door__1___x_BodySwitch\""), std::string::npos);
}

// A bare history name is the file beside the deck, never a namesake in the
// current folder; folders given as a deck or history are refused before any
// step runs (no step log anywhere).
TEST_F(BadInputs, HistoryLookupAndFolders) {
  // A folder named states.tme beside the deck, for the folder-as-history cases below.
  std::filesystem::create_directories(Folder() / "run" / "states.tme");
  WriteFile(Folder() / "run" / "m.dyn", Deck());
  WriteFile(Folder() / "run" / "m.tme", History(2));
  // A broken m.tme in the current folder: the run below succeeds only if the bare name m.tme is
  // taken from run/, beside the deck.
  WriteFile(Folder() / "m.tme", "stale and broken\n");
  CommandResult r = RunCommand(Quarvis() + " step0 run/m.dyn --history m.tme");
  EXPECT_EQ(r.status, 0) << r.err;
  // Two time steps match the History(2) file in run/, not the broken namesake.
  EXPECT_NE(r.out.find("time steps        2"), std::string::npos) << r.out;

  // The deck is the broken file in the current folder, taken as given, so the run fails with
  // status 1.
  r = RunCommand(Quarvis() + " step0 ./m.tme --history m.tme");  // a path with a folder is taken as given
  EXPECT_EQ(r.status, 1);
  // Removes the step log imsi.dbg that the failed run left in the current folder, so the loop's
  // checks start with none there.
  std::filesystem::remove(Folder() / "imsi.dbg");

  const std::pair<std::string, std::string> folders[] = {
      {"step0 run", "the deck run is a folder"},
      {"step0 run/ --output x", "the deck run/ is a folder"},
      {"convert run", "the deck run is a folder"},
      {"step0 run/m.dyn --history states.tme", "the history states.tme is a folder"},
      {"step1 run/m --history states.tme", "the history states.tme is a folder"},
  };
  // Clears any step log in run/ as well; the loop then proves the folder cases write no log in
  // either place.
  std::filesystem::remove(Folder() / "run" / "imsi.dbg");
  for (const auto& [args, message] : folders) {
    r = RunCommand(Quarvis() + " " + args);
    // Status 2, not the 1 of bad file content: a folder given as a deck or history is refused
    // before any step runs.
    EXPECT_EQ(r.status, 2) << args;
    EXPECT_NE(r.err.find(message), std::string::npos) << args << "\n" << r.err;
    EXPECT_FALSE(std::filesystem::exists(Folder() / "imsi.dbg")) << args;
    EXPECT_FALSE(std::filesystem::exists(Folder() / "run" / "imsi.dbg")) << args;
  }
}

}  // namespace
}  // namespace quarvis
