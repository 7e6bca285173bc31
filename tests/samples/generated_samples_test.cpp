// The model generator and the bundled sample, exercised through the programs
// themselves: the generator must reproduce the committed sample byte for byte,
// and Step 0 must accept what it writes.

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace fs = std::filesystem;

namespace {

const fs::path kCommittedSample = fs::path(QUARVIS_SOURCE_DIR) / "samples" / "crash_tube";

// Temporary folder made unique by mkdtemp and deleted with all its contents when the object goes
// out of scope.
class TempFolder {
 public:
  TempFolder() {
    // mkdtemp replaces the trailing XXXXXX inside the string's own buffer and creates the folder,
    // which is why pattern.data() is passed and pattern is then kept as the path.
    std::string pattern = (fs::temp_directory_path() / "quarvis-samples-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
  }
  ~TempFolder() {
    std::error_code ec;
    // The error_code form of remove_all reports failure without throwing out of the destructor.
    fs::remove_all(path_, ec);
  }
  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
};

// exit_code stays -1 when the pipe cannot be made or the child does not exit normally.
struct Outcome {
  int exit_code = -1;
  std::string out;
};

// Runs a program with stdout captured; stderr goes to /dev/null.
Outcome RunProgram(const std::vector<std::string>& argv) {
  Outcome o;
  int fd[2];
  if (pipe(fd) != 0) return o;
  pid_t pid = fork();
  // In the child: stdout goes to the pipe and both pipe ends are then closed, so the only
  // remaining write end is the child's stdout.
  if (pid == 0) {
    dup2(fd[1], STDOUT_FILENO);
    int null = open("/dev/null", O_WRONLY);
    if (null >= 0) dup2(null, STDERR_FILENO);
    close(fd[0]);
    close(fd[1]);
    std::vector<char*> args;
    // execv takes a null-terminated char* array and does no PATH search, so argv[0] must be a full
    // path.
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    execv(args[0], args.data());
    // Reached only when execv fails; _exit ends the child without running the parent's exit
    // handlers or flushing its buffers.
    _exit(127);
  }
  // The parent must close its write end, or read would never see end-of-file after the child
  // exits.
  close(fd[1]);
  char buf[4096];
  ssize_t n;
  // Reads until end-of-file and retries a read interrupted by a signal; any other read error stops
  // collecting output.
  while ((n = read(fd[0], buf, sizeof buf)) > 0 || (n < 0 && errno == EINTR))
    if (n > 0) o.out.append(buf, static_cast<std::size_t>(n));
  close(fd[0]);
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  // A child killed by a signal reports -1, as a failed pipe does.
  o.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return o;
}

// Binary mode keeps the bytes unchanged, so the byte-for-byte comparison sees the real file
// contents.
std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// Empty when equal, else where the files first differ.
std::string FirstDifference(const std::string& a, const std::string& b) {
  std::size_t i = 0;
  while (i < a.size() && i < b.size() && a[i] == b[i]) ++i;
  if (i == a.size() && i == b.size()) return "";
  std::size_t line = 1 + static_cast<std::size_t>(std::count(a.begin(), a.begin() + static_cast<long>(i), '\n'));
  return "first difference on line " + std::to_string(line) + " (sizes " + std::to_string(a.size()) + " and " +
         std::to_string(b.size()) + ")";
}

// The Step 0 summary figures the samples are made to show.
struct Summary {
  long long elements = -1, time_steps = -1, deleted = -1, groups = -1, part_sets = -1;
};

// The first number after "  KEY" on the line that starts so, or -1.
long long Figure(const std::string& out, const std::string& key, std::size_t skip_words = 0) {
  std::istringstream lines(out);
  std::string line;
  while (std::getline(lines, line)) {
    // rfind with position 0 matches only at the start of the line: two spaces, the key, then a
    // space.
    if (line.rfind("  " + key + " ", 0) != 0) continue;
    std::istringstream rest(line.substr(2 + key.size()));
    std::string word;
    for (std::size_t i = 0; i < skip_words; ++i) rest >> word;
    long long v = -1;
    rest >> v;
    return v;
  }
  return -1;
}

Summary ParseSummary(const std::string& out) {
  Summary s;
  s.elements = Figure(out, "elements");
  s.time_steps = Figure(out, "time steps");
  s.deleted = Figure(out, "deleted elements");
  s.groups = Figure(out, "deletion groups");
  // "deletion groups   9 (in 5 part sets)"
  s.part_sets = Figure(out, "deletion groups", 2);
  return s;
}

Outcome RunStep0(const fs::path& folder, const std::string& name) {
  return RunProgram({QUARVIS_CLI_PATH, "step0", (folder / (name + ".dyn")).string(), "--history",
              (folder / (name + ".tme")).string()});
}

TEST(CrashTubeSample, RegeneratingGivesTheCommittedFilesByteForByte) {
  TempFolder temp;
  ASSERT_EQ(RunProgram({QUARVIS_GENERATOR_PATH, "crash-tube", temp.path().string()}).exit_code, 0);
  for (const char* file : {"crash_tube.dyn", "crash_tube.tme"}) {
    const std::string committed = ReadFile(kCommittedSample / file);
    ASSERT_FALSE(committed.empty()) << file << " is missing from samples/crash_tube";
    EXPECT_EQ(FirstDifference(ReadFile(temp.path() / file), committed), "") << file;
  }
  // Complete files only: the temporary names are renamed away.
  EXPECT_EQ(std::distance(fs::directory_iterator(temp.path()), fs::directory_iterator()), 2);
}

// The committed files are copied into a temporary folder because Step 0 writes crash_tube.DAT next
// to its input.
TEST(CrashTubeSample, Step0DeletesElementsInSeveralPartsAndSteps) {
  TempFolder temp;
  for (const char* file : {"crash_tube.dyn", "crash_tube.tme"})
    fs::copy_file(kCommittedSample / file, temp.path() / file);
  Outcome r = RunStep0(temp.path(), "crash_tube");
  ASSERT_EQ(r.exit_code, 0) << r.out;
  Summary s = ParseSummary(r.out);
  EXPECT_GE(s.elements, 2000) << r.out;
  EXPECT_LE(s.elements, 5000) << r.out;
  EXPECT_EQ(s.time_steps, 21) << r.out;
  EXPECT_GE(s.part_sets, 3) << r.out;
  // More groups than parts: some part loses elements at more than one step.
  EXPECT_GT(s.groups, s.part_sets) << r.out;
  EXPECT_GT(s.deleted, s.groups) << r.out;
  EXPECT_LT(s.deleted, s.elements / 10) << "the crush should tear a few elements, not the tube: " << r.out;
  EXPECT_TRUE(fs::exists(temp.path() / "crash_tube.DAT"));
}

// Two runs with the same arguments into separate folders must write identical files; the empty
// argument at argv[2] is replaced by each folder's path.
TEST(VehicleModel, IsReproducibleAndReadableAtTheRequestedSize) {
  TempFolder a, b;
  const std::vector<std::string> args = {"vehicle", "", "--elements", "3000", "--states", "6", "--name", "car"};
  for (const TempFolder* t : {&a, &b}) {
    std::vector<std::string> argv = {QUARVIS_GENERATOR_PATH};
    argv.insert(argv.end(), args.begin(), args.end());
    argv[2] = t->path().string();
    ASSERT_EQ(RunProgram(argv).exit_code, 0);
  }
  for (const char* file : {"car.dyn", "car.tme"})
    EXPECT_EQ(FirstDifference(ReadFile(a.path() / file), ReadFile(b.path() / file)), "") << file;

  Outcome r = RunStep0(a.path(), "car");
  ASSERT_EQ(r.exit_code, 0) << r.out;
  Summary s = ParseSummary(r.out);
  EXPECT_NEAR(s.elements, 3000, 300) << r.out;
  EXPECT_EQ(s.time_steps, 6) << r.out;
  EXPECT_GE(s.part_sets, 3) << r.out;
  EXPECT_GT(s.groups, s.part_sets) << r.out;
  EXPECT_LT(s.deleted, s.elements / 10) << r.out;
}

// Each argument list must exit with status 2 and leave the out folder uncreated; since the folder
// is checked after every case, no rejected run may create it.
TEST(Generator, RejectsBadArgumentsWithoutWritingFiles) {
  TempFolder temp;
  const std::string dir = (temp.path() / "out").string();
  const std::vector<std::vector<std::string>> cases = {
      {"boat", dir},
      {"crash-tube"},
      {"crash-tube", dir, "--elements", "1000"},
      {"vehicle", dir},
      {"vehicle", dir, "--elements", "12x"},
      {"vehicle", dir, "--elements", "99"},
      {"vehicle", dir, "--elements", "1000", "--states", "0"},
      {"vehicle", dir, "--elements", "1000", "--states"},
      {"vehicle", dir, "--elements", "1000", "--name", "a/b"},
      {"vehicle", dir, "--elements", "1000", "--colour", "red"},
  };
  for (const auto& c : cases) {
    std::vector<std::string> argv = {QUARVIS_GENERATOR_PATH};
    argv.insert(argv.end(), c.begin(), c.end());
    std::string shown;
    for (const std::string& s : c) shown += s + " ";
    EXPECT_EQ(RunProgram(argv).exit_code, 2) << shown;
    EXPECT_FALSE(fs::exists(dir)) << shown;
  }
}

}  // namespace
