#include "common/line_reader.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/temp_folder.h"

namespace quarvis {
namespace {

using test::InTempFolder;

class LineReaderTest : public InTempFolder {
 protected:
  std::vector<std::string> ReadAll(const std::string& text) {
    test::WriteFile("f.txt", text);
    LineReader in;
    EXPECT_TRUE(in.Open("f.txt"));
    std::vector<std::string> lines;
    std::string_view line;
    while (in.Next(line)) {
      lines.emplace_back(line);
      EXPECT_EQ(in.LineNumber(), static_cast<long>(lines.size()));
    }
    EXPECT_FALSE(in.Failed());
    return lines;
  }
};

TEST_F(LineReaderTest, SplitsLinesWithAnyLineEnd) {
  using V = std::vector<std::string>;
  EXPECT_EQ(ReadAll("a\nb\n"), (V{"a", "b"}));
  EXPECT_EQ(ReadAll("a\r\nb\r\n"), (V{"a", "b"}));
  EXPECT_EQ(ReadAll("a\n\nlast"), (V{"a", "", "last"}));
  EXPECT_EQ(ReadAll(""), V{});
  EXPECT_EQ(ReadAll("\n"), V{""});
}

TEST_F(LineReaderTest, LinesLongerThanTheBufferComeWhole) {
  std::string longline(3 * 1024 * 1024 + 17, 'x');
  auto lines = ReadAll("short\n" + longline + "\nend\n");
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[1], longline);
  EXPECT_EQ(lines[2], "end");
}

TEST_F(LineReaderTest, MissingFileAndFolderDoNotOpen) {
  LineReader in;
  EXPECT_FALSE(in.Open("absent.txt"));
  EXPECT_FALSE(in.Open("."));
}

}  // namespace
}  // namespace quarvis
