#include "deck/convert_deck_to_model.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <unistd.h>

#include "support/deck_text.h"
#include "support/temp_folder.h"

namespace quarvis {
namespace {

using namespace test;

// Solids, shells and a beam in three parts with a hole in the numbering; node
// 12 is used by no element, node 9 has values that need exponents.
std::string StaticDeck() {
  return "$ written by hand\n*KEYWORD\n" +
         PartSection({{"Bumper beam front", 1, true}, {"Hood.1 outer panel", 3}, {"Brace", 7}}) +
         DataSection(Banner::kNodes,
                     {"       1       0.0       0.0       0.0", "       2       1.0       0.0       0.0",
                      "       3       1.0       1.0       0.0", "       4       0.0       1.0       0.0",
                      "       5       0.0       0.0       1.0", "       6       1.0       0.0       1.0",
                      "       7       1.0       1.0       1.0", "       8       0.0       1.0       1.0",
                      "       9       2.5 1234567.0 -0.00001234", "      12       5.0       5.0       5.0"}) +
         DataSection(Banner::kShells, {"       1       3       1       2       3       4"}) +
         DataSection(Banner::kSolids, {"       1       1       1       2       3       4       5       6       7       8",
                                       "       2       1       1       2       3       4       5       5       8       8"}) +
         DataSection(Banner::kBeams, {"       1       7       8       9       5"}) + "*END\n";
}

const char* const kStaticModel =
    "** CONTROL PARAMETERS\n"
    "   NNOD, NNOD_temp, NELE, NPAT, NPAT_temp, NTIM,  NSEC\n"
    " 12 9 4 7 3   0   0\n"
    "** NODE INFORMATION\n"
    "         1              0              0              0\n"
    "         2              1              0              0\n"
    "         3              1              1              0\n"
    "         4              0              1              0\n"
    "         5              0              0              1\n"
    "         6              1              0              1\n"
    "         7              1              1              1\n"
    "         8              0              1              1\n"
    "         9            2.5    1.23457e+06     -1.234e-05\n"
    "** ELEMENT INFORMATION\n"
    " 4 3 1 2 3 4\n"
    " 8 1 1 2 3 4 5 6 7 8\n"
    " 6 1 1 2 3 4 5 5 8 8\n"
    " 2 7 8 9\n"
    "** PART INFORMATION\n"
    " Bumper         1   0  \n"
    " Hood.1         3   0  \n"
    " Brace         7   0  \n"
    "** TIME SPACING INFORMATION\n"
    "** SET for PARTS INFORMATION : blank / sameColor / (texture URL)\n";

// Two shells of Door (2), one of Roof (4) and a beam of Strut (5) over ten
// nodes; see HistoryText for what the four states do to them.
std::string HistoryDeck() {
  return DataSection(Banner::kShells, {" 1 2 1 2 3 4", " 2 2 2 5 6 3", " 3 4 7 8 9 10"}) +
         DataSection(Banner::kBeams, {" 4 5 1 7"}) +
         DataSection(Banner::kNodes, {" 1 0 0 0", " 2 1 0 0", " 3 1 1 0", " 4 0 1 0", " 5 2 0 0", " 6 2 1 0",
                                      " 7 0 0 2", " 8 1 0 2", " 9 1 1 2", " 10 0 1 2"}) +
         PartSection({{"Door", 2}, {"Roof", 4}, {"Strut", 5}});
}

// State 0: at rest. State 1: node 3 and node 9 move by (1, 1, 0), so the
// diagonals 1-3 of Door's first shell and 7-9 of Roof's shell reach a squared
// ratio of 4. State 2 lists only node 1: the others keep their positions.
// State 3: node 6 moves, tearing Door's second shell; the beam stretches to
// 1.8 times its length, which is below the index.
std::string HistoryText() {
  std::vector<std::string> rest;
  for (int n = 1; n <= 10; ++n) rest.push_back(" " + std::to_string(n) + " 0.0 0.0 0.0");
  return HistoryState("1.0000000E-03", rest) +
         HistoryState("2.0000000E-03", {"        3   1.0   1.0   0.0", "        9   1.0   1.0   0.0"}) +
         HistoryState("3.0000000E-03", {"        1   0.0   0.0   0.0"}) +
         HistoryState("4.0000000E-03", {"        6   1.0   1.0   0.0", "        7   0.0   0.0   1.6"});
}

std::string HistoryModel(const std::string& mode) {
  return "** CONTROL PARAMETERS\n"
         "   NNOD, NNOD_temp, NELE, NPAT, NPAT_temp, NTIM,  NSEC\n"
         " 10 10 4 8 6 4 2\n"
         "** NODE INFORMATION\n"
         "         1              0              0              0\n"
         "         2              1              0              0\n"
         "         3              1              1              0\n"
         "         4              0              1              0\n"
         "         5              2              0              0\n"
         "         6              2              1              0\n"
         "         7              0              0              2\n"
         "         8              1              0              2\n"
         "         9              1              1              2\n"
         "        10              0              1              2\n"
         "** ELEMENT INFORMATION\n"
         " 4 6 1 2 3 4\n"
         " 4 7 2 5 6 3\n"
         " 4 8 7 8 9 10\n"
         " 2 5 1 7\n"
         "** PART INFORMATION\n"
         " Door         2   0  \n"
         " Door_ts1         6    1  0.001\n"
         " Door_ts3         7    1  0.003\n"
         " Roof         4   0  \n"
         " Roof_ts1         8    1  0.001\n"
         " Strut         5   0  \n"
         "** TIME SPACING INFORMATION\n"
         " 1   1\n"
         " 2   1\n"
         " 3   1\n"
         " 4   1\n"
         "** SET for PARTS INFORMATION : blank / sameColor / (texture URL)\n"
         "3    Door_original   " + mode + "\n"
         "2 6 7\n"
         "2    Roof_original   " + mode + "\n"
         "4 8\n";
}

class ConvertDeckToModelTest : public InTempFolder {};

TEST_F(ConvertDeckToModelTest, StaticModelFileByteForByte) {
  WriteFile("car.dyn", StaticDeck());
  Step0Result r = ConvertDeckToModel("car.dyn", "", "car", 3.0, 1);
  ASSERT_TRUE(r.ok) << (r.messages.empty() ? "" : r.messages[0]);
  EXPECT_EQ(ReadFile("car.DAT"), kStaticModel);
  EXPECT_EQ(ReadFile("imsi.dbg"), "");
  EXPECT_EQ(r.parts, 3);
  EXPECT_EQ(r.nodes, 10);
  EXPECT_EQ(r.used_nodes, 9);
  EXPECT_EQ(r.elements, 4);
}

TEST_F(ConvertDeckToModelTest, HistoryModelFileByteForByteInBothColourModes) {
  WriteFile("door.dyn", HistoryDeck());
  WriteFile("door.tme", HistoryText());
  for (auto [option, mode] : {std::pair{1, "defaultSameColor"}, std::pair{2, "blank"}}) {
    Step0Result r = ConvertDeckToModel("door.dyn", "door.tme", "door", 3.0, option);
    ASSERT_TRUE(r.ok) << (r.messages.empty() ? "" : r.messages[0]);
    EXPECT_EQ(ReadFile("door.DAT"), HistoryModel(mode));
    EXPECT_EQ(r.time_steps, 4);
    EXPECT_EQ(r.deleted_elements, 3);
    EXPECT_EQ(r.deletion_groups, 3);
  }
}

TEST_F(ConvertDeckToModelTest, HistoryEdgeCases) {
  WriteFile("door.dyn", HistoryDeck());
  // No element exceeds a huge index: no groups, NTIM still counted.
  WriteFile("door.tme", HistoryText());
  ASSERT_TRUE(ConvertDeckToModel("door.dyn", "door.tme", "door", 100.0, 7).ok);
  std::string model = ReadFile("door.DAT");
  EXPECT_NE(model.find("\n 10 10 4 5 3 4 0\n"), std::string::npos) << model;
  EXPECT_NE(model.find("\n 4   1\n** SET for PARTS INFORMATION : blank / sameColor / (texture URL)\n"), std::string::npos);
  EXPECT_EQ(model.substr(model.size() - 14), "(texture URL)\n");

  // Index 0 deletes every element whose ratio is above 0 at the first step,
  // the beam included.
  ASSERT_TRUE(ConvertDeckToModel("door.dyn", "door.tme", "door", 0.0, 1).ok);
  model = ReadFile("door.DAT");
  EXPECT_NE(model.find(" Door_ts0         6    1    0.0\n"), std::string::npos) << model;
  EXPECT_NE(model.find(" Strut_ts0         8    1    0.0\n"), std::string::npos) << model;
  EXPECT_NE(model.find("\n 2 8 1 7\n"), std::string::npos) << model;

  // A history without states: the form with history and NTIM 0.
  WriteFile("empty.tme", "\n\n");
  ASSERT_TRUE(ConvertDeckToModel("door.dyn", "empty.tme", "door", 3.0, 1).ok);
  EXPECT_NE(ReadFile("door.DAT").find("\n 10 10 4 5 3 0 0\n"), std::string::npos);
}

TEST_F(ConvertDeckToModelTest, FileNamesMatchIgnoringCase) {
  WriteFile("DOOR.DYN", HistoryDeck());
  WriteFile("Door.Tme", HistoryText());
  Step0Result r = ConvertDeckToModel("door.dyn", "door.tme", "door", 3.0, 1);
  ASSERT_TRUE(r.ok) << (r.messages.empty() ? "" : r.messages[0]);
  EXPECT_EQ(ReadFile("door.DAT"), HistoryModel("defaultSameColor"));
}

// Every failure: the step log holds one clear message, no model file is
// written and an older one keeps its content.
TEST_F(ConvertDeckToModelTest, FailuresKeepTheOlderModelFile) {
  const std::string deck = HistoryDeck();
  struct Case {
    const char* what;
    std::string deck, history;
    int colour;
    std::string message;  // the start of the step log
  } cases[] = {
      {"missing deck", "", "", 1, "inDYN file open fail !!\n"},
      {"missing history", deck, "", 1, "inTME file open fail !!\n"},
      {"element with an undefined node", deck + DataSection(Banner::kSolids, {" 9 2 1 2 3 4 5 6 7 99"}), "-", 1,
       "m.dyn, line 54: expected node numbers that the node section defines, found node 99 (node 8 of the element)"},
      {"deck value that is not a number", DataSection(Banner::kNodes, {" 1 0 0 x"}), "-", 1,
       "m.dyn, line 6: expected a z coordinate, found \"x\""},
      {"history value that is not a number", deck, HistoryState("1.0", {" 1 0.0 zero 0.0"}), 1,
       "m.tme, line 5: expected a y displacement, found \"zero\""},
      {"history that ends inside a state", deck, "*KEYWORD\n$ TIME VALUE: 1.0\n$\n$\n 1 0 0 0\n", 1,
       "m.tme, line 5: expected a node line or a line beginning with \"*\" that ends the state, found the end of "
       "the file"},
      {"history time line without a time", deck, "*KEYWORD\n$ TIME VALUE:\n$\n$\n*END\n", 1,
       "m.tme, line 2: expected a time value after the 13-character label"},
      {"history with text where a state must begin", deck, HistoryText() + "garbage\n", 1,
       "m.tme, line 36: expected a line beginning with \"*KEYWORD\", found \"garbage\""},
      {"colour option other than 1 or 2 with deletion groups", deck, "-", 3,
       "deleted-part colour option: expected 1 (same colour) or 2 (other colour), found 3"},
  };
  for (const Case& c : cases) {
    std::filesystem::remove("m.dyn");
    std::filesystem::remove("m.tme");
    if (!c.deck.empty()) WriteFile("m.dyn", c.deck);
    std::string history_name;
    if (!c.history.empty()) {
      history_name = "m.tme";
      WriteFile("m.tme", c.history == "-" ? HistoryText() : c.history);
    } else if (c.message.rfind("inTME", 0) == 0) {
      history_name = "absent.tme";
    }
    WriteFile("m.DAT", "an older model file\n");
    Step0Result r = ConvertDeckToModel("m.dyn", history_name, "m", 3.0, c.colour);
    EXPECT_FALSE(r.ok) << c.what;
    EXPECT_EQ(ReadFile("imsi.dbg").substr(0, c.message.size()), c.message) << c.what;
    // An input that cannot be opened adds a line with its path and the reason.
    const bool open_fail = c.message.find("open fail") != std::string::npos;
    ASSERT_EQ(r.messages.size(), open_fail ? 2u : 1u) << c.what;
    if (open_fail) {
      EXPECT_NE(r.messages[1].find(": cannot open for reading: "), std::string::npos) << r.messages[1];
    }
    EXPECT_EQ(ReadFile("m.DAT"), "an older model file\n") << c.what;
  }
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator("."), std::filesystem::directory_iterator()), 4)
      << "no temporary file is left behind";
}

TEST_F(ConvertDeckToModelTest, ModelFileThatCannotBeWritten) {
  WriteFile("car.dyn", StaticDeck());
  std::filesystem::create_directory("car.DAT");  // in the way even for root
  Step0Result r = ConvertDeckToModel("car.dyn", "", "car", 3.0, 1);
  EXPECT_FALSE(r.ok);
  EXPECT_EQ(ReadFile("imsi.dbg").substr(0, 41), "outDAT file open fail !!\ncar.DAT: cannot ");
  EXPECT_TRUE(std::filesystem::is_directory("car.DAT"));

  if (::geteuid() != 0) {  // root writes through permission bits
    std::filesystem::remove("car.DAT");
    WriteFile("car.DAT", "protected\n");
    std::filesystem::permissions("car.DAT", std::filesystem::perms::owner_read);
    r = ConvertDeckToModel("car.dyn", "", "car", 3.0, 1);
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(ReadFile("imsi.dbg").substr(0, 41), "outDAT file open fail !!\ncar.DAT: cannot ");
    EXPECT_EQ(ReadFile("car.DAT"), "protected\n");
  }
}

TEST_F(ConvertDeckToModelTest, EachRunRecreatesTheStepLog) {
  ConvertDeckToModel("absent.dyn", "", "x", 3.0, 1);
  EXPECT_EQ(ReadFile("imsi.dbg"),
            "inDYN file open fail !!\nabsent.dyn: cannot open for reading: no such file or directory\n");
  WriteFile("car.dyn", StaticDeck());
  EXPECT_TRUE(ConvertDeckToModel("car.dyn", "", "car", 3.0, 1).ok);
  EXPECT_EQ(ReadFile("imsi.dbg"), "");
}

}  // namespace
}  // namespace quarvis
