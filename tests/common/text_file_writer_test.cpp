#include "common/text_file_writer.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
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
  WriteFile("out.txt", "old\n");
  pid_t pid = ::fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    ::signal(SIGXFSZ, SIG_IGN);
    rlimit limit{64 * 1024, 64 * 1024};
    ::setrlimit(RLIMIT_FSIZE, &limit);
    TextFileWriter w("out.txt");
    if (!w.Open()) ::_exit(3);
    w.Put(std::string(4 << 20, 'z'));
    ::_exit(w.Commit() ? 0 : (w.Error().empty() ? 4 : 1));
  }
  int status = 0;
  ASSERT_EQ(::waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 1);
  EXPECT_EQ(ReadFile("out.txt"), "old\n");
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator("."), std::filesystem::directory_iterator()), 1);
}

}  // namespace
}  // namespace quarvis
