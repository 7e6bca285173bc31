#include "common/text_file_writer.h"

#include <gtest/gtest.h>

#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <string>
#include <vector>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include "support/temp_folder.h"

namespace quarvis {
namespace {

using test::InTempFolder;
using test::ReadFile;
using test::WriteFile;

class TextFileWriterTest : public InTempFolder {};

TEST_F(TextFileWriterTest, ReplacesTargetOnlyOnCommit) {
  WriteFile("out.txt", "old\n");
  {
    TextFileWriter w("out.txt");
    ASSERT_TRUE(w.Open());
    w.Put("x=");
    w.PutInt(42, 5);
    w.PutReal(0.5, 6);
    w.Put('\n');
    EXPECT_EQ(ReadFile("out.txt"), "old\n");
    ASSERT_TRUE(w.Commit()) << w.Error();
  }
  EXPECT_EQ(ReadFile("out.txt"), "x=   42   0.5\n");
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator("."), std::filesystem::directory_iterator()), 1);
}

TEST_F(TextFileWriterTest, BlocksOfEverySizeKeepTheirPlaceAmongSmallPuts) {
  // Small blocks go through the buffer, large ones straight to the file:
  // either way the text stays in the order it was put. Past the cache the
  // text is written in aligned blocks of 8 MB: blocks that straddle one, fill
  // one exactly, and a last partial one.
  const std::vector<std::size_t> sizes = {10,        65535,         65536, 70000, std::size_t{3} << 20,
                                          (std::size_t{8} << 20) - 70000 - (std::size_t{3} << 20) - 65535 - 65536 - 10 - 12,
                                          std::size_t{9} << 20, 4096, 1};
  for (const auto caching : {TextFileWriter::Caching::kPageCache, TextFileWriter::Caching::kBypass}) {
    SCOPED_TRACE(caching == TextFileWriter::Caching::kBypass ? "past the cache" : "through the cache");
    std::string expected;
    {
      TextFileWriter w("out.txt", caching);
      ASSERT_TRUE(w.Open());
      char fill = 'a';
      for (std::size_t size : sizes) {
        w.Put("<");
        const std::string block(size, fill++);
        w.PutBlock(block);
        w.Put(">");
        expected += "<" + block + ">";
      }
      w.PutReal(0.25, 6);
      expected += "  0.25";
      ASSERT_TRUE(w.Commit()) << w.Error();
    }
    EXPECT_TRUE(ReadFile("out.txt") == expected);
  }
}

TEST_F(TextFileWriterTest, AbandonedWriterLeavesOldFileAndNoTemporary) {
  WriteFile("out.txt", "old\n");
  {
    TextFileWriter w("out.txt");
    ASSERT_TRUE(w.Open());
    w.Put(std::string(3 << 20, 'y'));  // past the flush threshold: bytes reach the temporary
  }
  EXPECT_EQ(ReadFile("out.txt"), "old\n");
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator("."), std::filesystem::directory_iterator()), 1);
}

TEST_F(TextFileWriterTest, TargetThatCannotBeWrittenFailsToOpen) {
  std::filesystem::create_directory("out.txt");
  TextFileWriter w("out.txt");
  EXPECT_FALSE(w.Open());
  EXPECT_FALSE(w.Commit());
  TextFileWriter nowhere("no/such/folder/out.txt");
  EXPECT_FALSE(nowhere.Open());
}

TEST_F(TextFileWriterTest, WriteErrorIsReportedAndOldFileKept) {
  // A file size limit makes writes fail part way, as a full disk would. The
  // limit applies to the whole process, so the writing happens in a child.
  for (const auto caching : {TextFileWriter::Caching::kPageCache, TextFileWriter::Caching::kBypass}) {
    WriteFile("out.txt", "old\n");
    pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      ::signal(SIGXFSZ, SIG_IGN);
      rlimit limit{64 * 1024, 64 * 1024};
      ::setrlimit(RLIMIT_FSIZE, &limit);
      TextFileWriter w("out.txt", caching);
      if (!w.Open()) ::_exit(3);
      w.Put(std::string(20 << 20, 'z'));
      ::_exit(w.Commit() ? 0 : (w.Error().empty() ? 4 : 1));
    }
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 1);
    EXPECT_EQ(ReadFile("out.txt"), "old\n");
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator("."), std::filesystem::directory_iterator()), 1);
  }
}

TEST_F(TextFileWriterTest, AppendsAnotherFilesContentsInPlace) {
  // Larger than one buffer, not a multiple of it, with every byte value.
  std::string contents(3 * (1 << 20) + 12345, '\0');
  for (std::size_t i = 0; i < contents.size(); ++i) contents[i] = static_cast<char>((i * 7919) % 256);
  WriteFile("part.bin", contents);
  const int part = ::open("part.bin", O_RDONLY);
  ASSERT_GE(part, 0);
  TextFileWriter w("out.bin");
  ASSERT_TRUE(w.Open());
  w.Put("head");
  std::string read_error;
  // In two pieces, the second from an offset inside a block.
  EXPECT_TRUE(w.PutFileContents(part, 0, 1000, read_error)) << read_error;
  EXPECT_TRUE(w.PutFileContents(part, 1000, contents.size() - 1000, read_error)) << read_error;
  w.Put("tail");
  // Asking for more than the file holds is the reader's fault, reported as such.
  EXPECT_FALSE(w.PutFileContents(part, 0, contents.size() + 1, read_error));
  EXPECT_EQ(read_error, "it ended early");
  ::close(part);
  ASSERT_TRUE(w.Commit()) << w.Error();
  const std::string written = ReadFile("out.bin");
  ASSERT_EQ(written.size(), 4 + contents.size() + 4 + contents.size());
  EXPECT_EQ(written.substr(0, 4), "head");
  EXPECT_TRUE(written.compare(4, contents.size(), contents) == 0);
  EXPECT_EQ(written.substr(4 + contents.size(), 4), "tail");
  EXPECT_TRUE(written.compare(8 + contents.size(), contents.size(), contents) == 0);
}

}  // namespace
}  // namespace quarvis
