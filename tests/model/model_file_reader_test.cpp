/*
 * Tests the model file reader by writing text to a file, reading it into ModelTables and checking
 * either the tables or the InputError it fills. The fixture's Read writes the text as m.dat,
 * clears the previous error and calls ReadModelFile, so each test checks model_ and error_ after
 * its own read. The cases cover every record kind, sections left empty, part names made safe for
 * the scene, integers written in unusual layouts, and broken files whose error must give the line
 * and what was expected and found.
 */
#include "model/model_file_reader.h"

#include <gtest/gtest.h>

#include "support/temp_folder.h"

namespace quarvis {
namespace {

using namespace test;

class ModelFileReaderTest : public InTempFolder {
 protected:
  ModelReadStatus Read(const std::string& text) {
    WriteFile("m.dat", text);
    // Cleared before every read, so a loop of cases checks only the error left by its own file.
    error_ = {};
    return ReadModelFile("m.dat", model_, error_);
  }
  ModelTables model_;
  InputError error_;
};

const char* const kHead = "** CONTROL PARAMETERS\n   NNOD, NNOD_temp, NELE, NPAT, NPAT_temp, NTIM,  NSEC\n";

TEST_F(ModelFileReaderTest, ReadsEveryRecordKind) {
  // Counts in order: NNOD 20, NNOD_temp 4, NELE 3, NPAT 10, NPAT_temp 4, NTIM 2, NSEC 3, matching
  // four node records, three elements, four part records, two time lines and three sets.
  ASSERT_EQ(Read(std::string(kHead) +
                 " 20 4 3 10 4 2 3\n"
                 "** NODE INFORMATION\n"
                 "        11              0              0              0\n"
                 "        12              1              0              0\n"
                 "        17      1.5e+02 -2 3\n"
                 "        11              9              9              9\n"  // the later record wins
                 "** ELEMENT INFORMATION\n"
                 " 8 2 11 12 17 11 12 17 11 11\n"
                 " 2 1 12 17\n"
                 " 4 10 11 12 17 17\n"
                 "** PART INFORMATION\n"
                 " Hood.1         3   0  \n"
                 " Door_ts2         10    1  0.25\n"
                 " Odd         2   2\n"
                 " Hood.1b         3   0  \n"
                 "** TIME SPACING INFORMATION\n"
                 " 1   1\n"
                 " 2   0\n"
                 "** SET for PARTS INFORMATION : blank / sameColor / (texture URL)\n"
                 "2    door   defaultSameColor\n4 9\n"
                 "1    g   givenSameColor 0.2 0.4 0.6\n5\n"
                 "1    b   blank\n3\n"),
            ModelReadStatus::kOk)
      << error_.Text();
  // Number 11 is carried by records 0 and 3 and the lookup gives 3; 13 is within NNOD but no
  // record carries it, so the lookup gives -1.
  EXPECT_EQ(model_.NodeRecord(11), 3);
  EXPECT_EQ(model_.NodeRecord(13), -1);
  // Node 17 is record 2, and its x field "1.5e+02" reads as 150.
  EXPECT_EQ(model_.nodeXYZ[2], (Vec3{150, -2, 3}));
  // File part numbers count from 1 and are stored from 0: part 2 becomes 1, and part 10 of the
  // third element becomes 9.
  EXPECT_EQ(model_.elements[0].kNOD, 6) << "kNOD 8 with node 7 = node 8";
  EXPECT_EQ(model_.elements[0].part, 1);
  EXPECT_EQ(model_.elements[1].kNOD, 2);
  // Element nodes are node records: number 11 is the later of its two.
  EXPECT_EQ((std::vector<std::int32_t>(model_.elements[0].nodes, model_.elements[0].nodes + 8)),
            (std::vector<std::int32_t>{3, 1, 2, 3, 1, 2, 3, 3}));
  // A beam uses two node slots; the third reads -1.
  EXPECT_EQ((std::vector<std::int32_t>(model_.elements[1].nodes, model_.elements[1].nodes + 3)),
            (std::vector<std::int32_t>{1, 2, -1}));
  EXPECT_EQ(model_.elements[2].part, 9);
  // Four part records give three parts: Hood.1 and Hood.1b both carry number 3 and only the later
  // stays. The parts come out ordered by number (2, 3, 10 stored as 1, 2, 9), not in file order.
  ASSERT_EQ(model_.parts.size(), 3u);
  EXPECT_EQ(model_.parts[0].index, 1);
  EXPECT_EQ(model_.parts[0].name, "part_Odd");
  // The third column of a part record becomes delete_flag and the optional fourth becomes
  // delete_time (0.25 for Door_ts2).
  EXPECT_EQ(model_.parts[0].delete_flag, 2);
  EXPECT_EQ(model_.parts[1].name, "part_Hood_1b");
  EXPECT_EQ(model_.parts[2].index, 9);
  EXPECT_EQ(model_.parts[2].delete_time, 0.25);
  EXPECT_EQ(model_.stepIncrement, (std::vector<std::int32_t>{1, 1}));
  ASSERT_EQ(model_.part_sets.size(), 3u);
  // Set members 4 and 9 are stored from 0 as 3 and 8; defaultSameColor gives white.
  EXPECT_EQ(model_.part_sets[0].members, (std::vector<std::int32_t>{3, 8}));
  EXPECT_EQ(model_.part_sets[0].colour, (Vec3{1, 1, 1}));
  EXPECT_EQ(model_.part_sets[1].colour, (Vec3{0.2, 0.4, 0.6}));
  // A blank set lists no colour and keeps the 0.2 0.4 0.6 of the set read before it.
  EXPECT_EQ(model_.part_sets[2].colour, (Vec3{0.2, 0.4, 0.6})) << "the last colour read carries over";
  EXPECT_EQ(model_.part_sets[2].mode, "blank");
}

// NELE and NTIM are 0, so the element and time headers are each followed directly by the next
// header, and the reader must stop at those headers instead of reading them as records.
TEST_F(ModelFileReaderTest, EmptySectionsDoNotSwallowTheNextHeader) {
  // A static model file, a part without elements, and sets added by hand.
  ASSERT_EQ(Read(std::string(kHead) +
                 " 2 2 0 2 2   0   1\n"
                 "** NODE INFORMATION\n         1 0 0 0\n         2 1 0 0\n"
                 "** ELEMENT INFORMATION\n"
                 "** PART INFORMATION\n A 1 0\n B 2 0\n"
                 "** TIME SPACING INFORMATION\n"
                 "** SET for PARTS INFORMATION : blank / sameColor / (texture URL)\n"
                 "2 s textures/steel.png\n1 2\n\n"),
            ModelReadStatus::kOk)
      << error_.Text();
  EXPECT_EQ(model_.parts.size(), 2u);
  // A mode word that is neither blank nor a colour keyword is kept as given, here a texture path.
  EXPECT_EQ(model_.part_sets[0].mode, "textures/steel.png");
}

// Names get the prefix part_ and each listed character, the dot included, becomes an underscore;
// hyphens and underscores stay.
TEST_F(ModelFileReaderTest, SceneNamesReplaceUnsafeCharacters) {
  EXPECT_EQ(SceneName("Hood.1"), "part_Hood_1");
  EXPECT_EQ(SceneName("A'b\"c#d,e[f]g{h}i<j>k&l\\m"), "part_A_b_c_d_e_f_g_h_i_j_k_l_m");
  EXPECT_EQ(SceneName("Plain_Name-2"), "part_Plain_Name-2");
}

TEST_F(ModelFileReaderTest, IntegersInAnyLayoutReadAlike) {
  // Tabs, a plus sign, leading zeros and CR line ends read as plain blanks
  // and digits do.
  ASSERT_EQ(Read(std::string(kHead) +
                 " 2 2 2 1 1 0 0\r\n** NODE INFORMATION\r\n 1 0 0 0\r\n\t02\t1 0 0\r\n"
                 "** ELEMENT INFORMATION\r\n\t2\t+1 001 2\r\n 000000002 1 2 1\r\n"
                 "** PART INFORMATION\r\n P 1 0\r\n** TIME SPACING INFORMATION\r\n"
                 "** SET for PARTS INFORMATION : blank / sameColor / (texture URL)\r\n"),
            ModelReadStatus::kOk)
      << error_.Text();
  // Node number 02 reads as 2, so its record sits at index 1.
  ASSERT_EQ(model_.node_numbers.size(), 2u);
  EXPECT_EQ(model_.node_numbers[1], 2);
  ASSERT_EQ(model_.elements.size(), 2u);
  // Element 0 ("2 +1 001 2") has nodes 0 then 1; element 1 ("000000002 1 2 1") lists them the
  // other way, so nodes[e] is 0 and nodes[1 - e] is 1 for both.
  for (int e = 0; e < 2; ++e) {
    EXPECT_EQ(model_.elements[e].kNOD, 2) << e;
    EXPECT_EQ(model_.elements[e].part, 0) << e;
    EXPECT_EQ(model_.elements[e].nodes[e], 0) << e;
    EXPECT_EQ(model_.elements[e].nodes[1 - e], 1) << e;
  }
}

TEST_F(ModelFileReaderTest, BrokenFilesNameTheLine) {
  const std::string nodes = "** NODE INFORMATION\n 1 0 0 0\n 2 1 0 0\n";
  const std::string rest =
      "** PART INFORMATION\n P 1 0\n** TIME SPACING INFORMATION\n"
      "** SET for PARTS INFORMATION : blank / sameColor / (texture URL)\n";
  // expected and found are matched as substrings of the error's fields, not in full.
  struct Case {
    const char* what;
    std::string text;
    long line;
    const char* expected;
    const char* found;
  } cases[] = {
      {"negative count", std::string(kHead) + " 2 -2 1 1 1   0   0\n", 3, "NNOD_temp of 0 or more", "\"-2\""},
      {"counts the file cannot hold", std::string(kHead) + " 2 2000000000 1 1 1   0   0\n", 3,
       "record counts that fit", "records"},
      {"node number above NNOD", std::string(kHead) + " 1 2 1 1 1   0   0\n" + nodes, 6, "a node number from 1 to NNOD",
       "\"2\""},
      {"element node without a record",
       std::string(kHead) + " 5 2 1 1 1   0   0\n" + nodes + "** ELEMENT INFORMATION\n 2 1 1 5\n" + rest, 8,
       "a node number that a node record carries", "node 5 (node 2 of the element)"},
      {"element part out of range",
       std::string(kHead) + " 2 2 1 1 1   0   0\n" + nodes + "** ELEMENT INFORMATION\n 2 3 1 2\n" + rest, 8,
       "a part number from 1 to NPAT", "\"3\""},
      {"unknown element code",
       std::string(kHead) + " 2 2 1 1 1   0   0\n" + nodes + "** ELEMENT INFORMATION\n 3 1 1 2 2\n" + rest, 8,
       "an element code", "\"3\""},
      {"more records than counted",
       std::string(kHead) + " 2 1 1 1 1   0   0\n" + nodes + "** ELEMENT INFORMATION\n 2 1 1 2\n" + rest, 6,
       "the header line \"** ELEMENT INFORMATION\"", "\" 2 1 0 0\""},
      {"fewer records than counted",
       std::string(kHead) + " 2 2 2 1 1   0   0\n" + nodes + "** ELEMENT INFORMATION\n 2 1 1 2\n" + rest, 9,
       "an element code", "\"**\""},
      {"number run into text",
       std::string(kHead) + " 2 2 1 1 1   0   0\n" + nodes + "** ELEMENT INFORMATION\n 2 1 1 2x\n" + rest, 8,
       "node 2 of the element", "\"2x\""},
      {"number beyond 32 bits",
       std::string(kHead) + " 2 2 1 1 1   0   0\n" + nodes + "** ELEMENT INFORMATION\n 2 1 1 12345678901\n" + rest,
       8, "node 2 of the element", "\"12345678901\""},
      {"not a number", std::string(kHead) + " 2 2 1 1 1   0   0\n** NODE INFORMATION\n 1 0 zero 0\n", 5,
       "a y coordinate", "\"zero\""},
      {"file ends early", std::string(kHead) + " 2 2 1 1 1   0   0\n" + nodes + "** ELEMENT INFORMATION\n 2 1", 8,
       "node 1 of the element", "the end of the file"},
      {"records after the last set", std::string(kHead) + " 2 2 1 1 1   0   0\n" + nodes +
                                         "** ELEMENT INFORMATION\n 2 1 1 2\n" + rest + "1 s blank\n1\n",
       13, "the end of the file after 0 part sets", "\"1\""},
      {"set member out of range", std::string(kHead) + " 2 2 1 1 1   0   1\n" + nodes +
                                      "** ELEMENT INFORMATION\n 2 1 1 2\n" + rest + "1 s blank\n7\n",
       14, "a part number from 1 to NPAT", "\"7\""},
  };
  // Each broken case must return kBroken and record the file name, the 1-based line, and both
  // texts.
  for (const Case& c : cases) {
    ASSERT_EQ(Read(c.text), ModelReadStatus::kBroken) << c.what;
    EXPECT_EQ(error_.file, "m.dat") << c.what;
    EXPECT_EQ(error_.line, c.line) << c.what << ": " << error_.Text();
    EXPECT_NE(error_.expected.find(c.expected), std::string::npos) << c.what << ": " << error_.Text();
    EXPECT_NE(error_.found.find(c.found), std::string::npos) << c.what << ": " << error_.Text();
  }
  // A file that cannot be opened is reported with its own status rather than as a broken file.
  EXPECT_EQ(ReadModelFile("absent.dat", model_, error_), ModelReadStatus::kCannotOpen);
}

}  // namespace
}  // namespace quarvis
