#include <gtest/gtest.h>

#include <filesystem>

#include "support/deck_text.h"
#include "support/run_command.h"
#include "support/temp_folder.h"

namespace quarvis {
namespace {

using namespace test;

class Step1CommandTest : public InTempFolder {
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

TEST_F(Step1CommandTest, ConvertWritesModelSceneAndPage) {
  CommandResult r = RunCommand("QUARVIS_PLUGIN_PAGE='https://example.org/get?a=1&b=2' " + Quarvis() +
                               " convert models/frame.dyn --history models/frame.tme");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("models/frame.DAT"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("models/frame.wrl"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("models/frame.htm"), std::string::npos) << r.out;
  const std::string scene = ReadFile("models/frame.wrl");
  EXPECT_EQ(scene.rfind("#VRML V2.0 utf8\n", 0), 0u);
  EXPECT_NE(scene.find("DEF part_Rail_ts0_Morph CoordinateInterpolator"), std::string::npos);
  EXPECT_NE(ReadFile("models/frame.htm").find("PLUGINSPAGE=\"https://example.org/get?a=1&amp;b=2\">"),
            std::string::npos);

  // step1 alone, static, with its own size and the option's address.
  r = RunCommand(Quarvis() + " step1 models/frame --static --object-size 2 --plugin-page http://plugins.test/");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(ReadFile("models/frame.wrl").find("CoordinateInterpolator"), std::string::npos);
  EXPECT_NE(ReadFile("models/frame.htm").find("PLUGINSPAGE=\"http://plugins.test/\">"), std::string::npos);
}

TEST_F(Step1CommandTest, FailuresAndUsage) {
  ASSERT_EQ(RunCommand(Quarvis() + " step0 models/frame.dyn").status, 0);
  WriteFile("models/frame.wrl", "older scene\n");
  CommandResult r = RunCommand(Quarvis() + " step1 models/frame --history models/absent.tme");
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("inTME file open fail !!"), std::string::npos) << r.err;
  EXPECT_EQ(ReadFile("models/frame.wrl"), "older scene\n");

  r = RunCommand(Quarvis() + " step1 models/nothing");
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("inDAT file open fail !!"), std::string::npos) << r.err;

  struct Case {
    const char* args;
    const char* text;
  } usage[] = {
      {"step1 models/frame --dynamic", "a dynamic scene needs --history"},
      {"step1 models/frame --static --dynamic", "choose one of --static and --dynamic"},
      {"step1 models/frame --format obj", "option --format expects vrml, x3d or gltf"},
      {"step1 models/frame --compact", "--compact applies to --format gltf only"},
      {"step1 models/frame --object-size 0", "--object-size expects a size above 0"},
      {"convert models/frame.dyn --scale-factor big", "expects a number, found \"big\""},
      {"convert models/frame.dyn --threads many", "--threads expects a whole number from 1 to 1024, found \"many\""},
  };
  for (const Case& c : usage) {
    r = RunCommand(Quarvis() + " " + c.args);
    EXPECT_EQ(r.status, 2) << c.args;
    EXPECT_NE(r.err.find(c.text), std::string::npos) << c.args << "\n" << r.err;
  }
}

}  // namespace
}  // namespace quarvis
