#include <gtest/gtest.h>

#include <filesystem>

#include "support/deck_text.h"
#include "support/run_command.h"
#include "support/temp_folder.h"

namespace quarvis {
namespace {

using namespace test;

class Step0CommandTest : public InTempFolder {
 protected:
  void SetUp() override {
    InTempFolder::SetUp();
    std::filesystem::create_directory("models");
    WriteFile("models/frame.dyn",
              PartSection({{"Rail", 3}}) + DataSection(Banner::kNodes, {" 1 0 0 0", " 2 1 0 0", " 3 1 1 0", " 4 0 1 0"}) +
                  DataSection(Banner::kShells, {" 1 3 1 2 3 4"}));
    WriteFile("models/frame.tme", HistoryState("0.01", {" 3 2.0 2.0 0.0"}));
  }
};

TEST_F(Step0CommandTest, WritesTheModelFileInTheDecksFolderAndSummarises) {
  CommandResult r = RunCommand(Quarvis() + " step0 models/frame.dyn --history models/frame.tme");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("parts             1"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("nodes             4 (4 used by elements)"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("time steps        1"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("deleted elements  1"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("deletion groups   1 (in 1 part set)"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("models/frame.DAT"), std::string::npos) << r.out;
  EXPECT_NE(ReadFile("models/frame.DAT").find(" Rail_ts0         4    1    0.0\n"), std::string::npos);
  EXPECT_TRUE(std::filesystem::exists("models/imsi.dbg"));
  EXPECT_FALSE(std::filesystem::exists("imsi.dbg"));
  EXPECT_EQ(r.err, "") << "no progress display when stderr is not a terminal";

  // Options: output base (relative to the current folder), index and colour;
  // a bare history name is looked up in the deck's folder.
  r = RunCommand(Quarvis() +
                 " step0 models/frame.dyn --history frame.tme --output other --deformation-index 10 "
                 "--deleted-part-color=2");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(ReadFile("other.DAT").find("\n 4 4 1 3 1 1 0\n"), std::string::npos);
}

TEST_F(Step0CommandTest, FailedStepExitsNonZeroWithTheStepLog) {
  WriteFile("models/frame.DAT", "older\n");
  CommandResult r = RunCommand(Quarvis() + " step0 models/frame.dyn --history models/missing.tme");
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("inTME file open fail !!"), std::string::npos) << r.err;
  EXPECT_EQ(ReadFile("models/frame.DAT"), "older\n");
}

TEST_F(Step0CommandTest, UsageErrorsAndInformation) {
  struct Case {
    const char* args;
    int status;
    const char* text;  // in stdout for status 0, in stderr otherwise
  } cases[] = {
      {"--version", 0, "quarvis 1.0"},
      {"--help", 0, "step0 DECK"},
      {"step0 --help", 0, "--deleted-part-color 1|2"},
      {"", 2, "usage: quarvis COMMAND"},
      {"frobnicate", 2, "unknown command \"frobnicate\""},
      {"step0", 2, "expected one deck file"},
      {"step0 models/frame.dyn --colour 1", 2, "unknown option --colour"},
      {"step0 models/frame.dyn --deleted-part-color 3", 2, "expects 1 or 2, found 3"},
      {"step0 models/frame.dyn --deformation-index abc", 2, "expects a number, found \"abc\""},
      {"step0 models/frame.dyn --history", 2, "needs a value"},
      {"step0 models/frame.dyn --threads 0", 2, "--threads expects a whole number from 1 to 1024, found \"0\""},
  };
  for (const Case& c : cases) {
    CommandResult r = RunCommand(Quarvis() + " " + c.args);
    EXPECT_EQ(r.status, c.status) << c.args;
    EXPECT_NE((c.status == 0 ? r.out : r.err).find(c.text), std::string::npos) << c.args << "\n" << r.out << r.err;
  }
  EXPECT_FALSE(std::filesystem::exists("models/frame.DAT")) << "usage errors write nothing";
}

}  // namespace
}  // namespace quarvis
