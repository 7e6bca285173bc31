// Runs that end early: a missing model file, a missing history, a broken
// model file. Each leaves one message in the step log and writes neither a
// scene nor a page; a scene and a page from an earlier run stay as they were.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "scene/convert_model_to_scene.h"
#include "support/temp_folder.h"

namespace quarvis {
namespace {

using namespace test;

// One shell of part 1; NNOD 9 leaves node numbers 5 to 9 without records.
// Line 10 is the element record, line 11 the part section's title.
std::string PlateModel(const std::string& counts, const std::string& element) {
  return "** CONTROL PARAMETERS\n"
         "   NNOD, NNOD_temp, NELE, NPAT, NPAT_temp, NTIM,  NSEC\n" +
         counts +
         "\n"
         "** NODE INFORMATION\n"
         " 1 0 0 0\n"
         " 2 1 0 0\n"
         " 3 1 1 0\n"
         " 4 0 1 1\n"
         "** ELEMENT INFORMATION\n" +
         element +
         "\n"
         "** PART INFORMATION\n"
         " Plate         1   0  \n"
         "** TIME SPACING INFORMATION\n"
         " 1   1\n"
         "** SET for PARTS INFORMATION : blank / sameColor / (texture URL)\n";
}

struct FailureCase {
  const char* label;
  std::string model;  // empty: no model file
  int conversion_option;
  // The step log's only message; for a broken model file, pieces that it
  // must contain (file and line, the faulty value).
  std::string message;
  std::vector<std::string> message_parts;
};

std::vector<FailureCase> Cases() {
  const std::string good_counts = " 9 4 1 1 1 1 0";
  const std::string good_element = " 4 1 1 2 3 4";
  return {
      {"ModelFileMissing", "", 1, "inDAT file open fail !!", {}},
      {"HistoryMissing", PlateModel(good_counts, good_element), 2, "inTME file open fail !!", {}},
      {"ElementNamesNodeWithoutRecord", PlateModel(good_counts, " 4 1 1 2 3 7"), 1, "", {"plate.dat, line 10", "node 7"}},
      {"ElementCountAboveRecords", PlateModel(" 9 4 2 1 1 1 0", good_element), 1, "", {"plate.dat, line 11"}},
  };
}

class Step1Failure : public InTempFolder, public ::testing::WithParamInterface<FailureCase> {
 protected:
  Step1Result Run() {
    const FailureCase& c = GetParam();
    if (!c.model.empty()) WriteFile("plate.dat", c.model);
    return ConvertModelToScene("plate.tme", "plate", c.conversion_option, 1.0, 1.0, 1);
  }

  // One message; an input that cannot be opened adds a line naming the file
  // and the system's reason.
  void ExpectOneMessage(const Step1Result& result) {
    const FailureCase& c = GetParam();
    EXPECT_FALSE(result.ok);
    const bool open_fail = c.message.find("open fail") != std::string::npos;
    ASSERT_EQ(result.messages.size(), open_fail ? 2u : 1u);
    const std::string& message = result.messages[0];
    if (!c.message.empty()) {
      EXPECT_EQ(message, c.message);
    }
    for (const std::string& part : c.message_parts) EXPECT_NE(message.find(part), std::string::npos) << message;
    std::string tail = message + "\n";
    if (open_fail) {
      const std::string& reason = result.messages[1];
      const char* file = c.conversion_option == 2 ? "plate.tme" : "plate.dat";
      EXPECT_EQ(reason, std::string(file) + ": cannot open for reading: no such file or directory");
      tail += reason + "\n";
    }
    const std::string log = ReadFile("imsi.dbg");
    if (c.conversion_option == 2) {
      // The part dumps come before the history is opened.
      ASSERT_GE(log.size(), tail.size());
      EXPECT_EQ(log.substr(log.size() - tail.size()), tail);
      EXPECT_EQ(log.find(message), log.size() - tail.size());
    } else {
      EXPECT_EQ(log, tail);
    }
  }
};

TEST_P(Step1Failure, WritesNoSceneAndNoPage) {
  const Step1Result result = Run();
  ExpectOneMessage(result);
  EXPECT_FALSE(std::filesystem::exists("plate.wrl"));
  EXPECT_FALSE(std::filesystem::exists("plate.htm"));
}

TEST_P(Step1Failure, LeavesAnEarlierSceneAndPageAlone) {
  WriteFile("plate.wrl", "earlier scene\n");
  WriteFile("plate.htm", "earlier page\n");
  WriteFile("imsi.dbg", "earlier log\n");
  const Step1Result result = Run();
  ExpectOneMessage(result);  // the log of the earlier run is gone
  EXPECT_EQ(ReadFile("plate.wrl"), "earlier scene\n");
  EXPECT_EQ(ReadFile("plate.htm"), "earlier page\n");
}

INSTANTIATE_TEST_SUITE_P(Inputs, Step1Failure, ::testing::ValuesIn(Cases()),
                         [](const auto& info) { return std::string(info.param.label); });

}  // namespace
}  // namespace quarvis
