// quarvis-bench: throughput and peak memory of the quarvis commands on
// generated vehicle models of several sizes.
//
// Each model is generated once into the work folder and reused. Every stage
// runs as a child process; wait4() gives its peak resident set, a steady
// clock its wall time. A stage is a name and a command line built from the
// model's files, so a later command is one more entry in Stages().

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace fs = std::filesystem;

namespace {

struct Model {
  long long elements = 0;  // requested size
  std::string deck_kind;   // one of kDeckKinds
  std::string name;
  fs::path deck, history;
};

// The decks a model can be written as: the layout and numbering, and the
// generator's options for it.
struct DeckKind {
  std::string_view name;
  std::vector<std::string> options;
};
const std::vector<DeckKind> kDeckKinds = {
    {"banner", {}},
    {"banner-sparse", {"--sparse-ids"}},
    {"keyword", {"--layout", "keyword"}},
    {"keyword-sparse", {"--layout", "keyword", "--sparse-ids"}},
    // Most elements hexahedra: face matching dominates Step 1.
    {"solid-sparse", {"--sparse-ids", "--solid-percent", "85"}},
};

// A command to measure: its input files (for the throughput figure) and its
// command line, both from the model's files. Stages run in this order, so a
// stage may read what an earlier one wrote.
struct Stage {
  std::string name;
  std::function<std::vector<fs::path>(const Model&)> inputs;
  std::function<std::vector<std::string>(const Model&)> command;
  std::function<std::vector<fs::path>(const Model&)> outputs;  // for the output throughput
};

fs::path ModelFile(const Model& m) { return m.deck.parent_path() / (m.name + ".DAT"); }
fs::path SceneFile(const Model& m) { return m.deck.parent_path() / (m.name + ".wrl"); }

std::vector<Stage> Stages() {
  return {
      {"step0-deck", [](const Model& m) { return std::vector<fs::path>{m.deck}; },
       [](const Model& m) { return std::vector<std::string>{QUARVIS_CLI_PATH, "step0", m.deck.string()}; },
       [](const Model& m) { return std::vector<fs::path>{ModelFile(m)}; }},
      {"step0", [](const Model& m) { return std::vector<fs::path>{m.deck, m.history}; },
       [](const Model& m) {
         return std::vector<std::string>{QUARVIS_CLI_PATH, "step0", m.deck.string(), "--history", m.history.string()};
       },
       [](const Model& m) { return std::vector<fs::path>{ModelFile(m)}; }},
      {"step1-st", [](const Model& m) { return std::vector<fs::path>{ModelFile(m)}; },
       [](const Model& m) {
         return std::vector<std::string>{QUARVIS_CLI_PATH, "step1", (m.deck.parent_path() / m.name).string(),
                                         "--static"};
       },
       [](const Model& m) { return std::vector<fs::path>{SceneFile(m)}; }},
      {"step1", [](const Model& m) { return std::vector<fs::path>{ModelFile(m), m.history}; },
       [](const Model& m) {
         return std::vector<std::string>{QUARVIS_CLI_PATH, "step1", (m.deck.parent_path() / m.name).string(),
                                         "--history", m.history.string()};
       },
       [](const Model& m) { return std::vector<fs::path>{SceneFile(m)}; }},
  };
}

// Writes dirty pages out and empties the page cache, so that a run reads
// its inputs from the disk and finds free memory as on a fresh start; false
// when the system does not let this process (not root).
bool DropPageCache() {
  ::sync();
  std::FILE* f = std::fopen("/proc/sys/vm/drop_caches", "w");
  if (!f) return false;
  const bool ok = std::fputs("1\n", f) >= 0;
  return std::fclose(f) == 0 && ok;
}

// The load average of the last minute, as /proc/loadavg gives it.
std::string LoadAverage() {
  std::ifstream in("/proc/loadavg");
  std::string first;
  in >> first;
  return first.empty() ? "-" : first;
}

struct RunResult {
  bool ok = false;
  std::string load;  // before the run
  int exit_code = -1;
  double seconds = 0;
  double peak_mb = 0;  // resident set, MiB
  double cpu_seconds = 0;  // user and system time: the figure to compare on a shared machine
  std::string out;
};

// Runs argv with stdout captured and stderr sent to `error_file`.
RunResult Run(const std::vector<std::string>& argv, const fs::path& error_file) {
  RunResult r;
  int pipe_fd[2];
  if (pipe(pipe_fd) != 0) {
    std::perror("quarvis-bench: pipe");
    return r;
  }
  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);

  const std::string load = LoadAverage();
  auto start = std::chrono::steady_clock::now();
  pid_t pid = fork();
  if (pid < 0) {
    std::perror("quarvis-bench: fork");
    return r;
  }
  if (pid == 0) {
    int err = open(error_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (err >= 0) dup2(err, STDERR_FILENO);
    dup2(pipe_fd[1], STDOUT_FILENO);
    close(pipe_fd[0]);
    close(pipe_fd[1]);
    execv(args[0], args.data());
    std::fprintf(stderr, "cannot run %s: %s\n", args[0], std::strerror(errno));
    _exit(127);
  }
  close(pipe_fd[1]);
  char buf[4096];
  ssize_t n;
  while ((n = read(pipe_fd[0], buf, sizeof buf)) > 0 || (n < 0 && errno == EINTR))
    if (n > 0) r.out.append(buf, static_cast<std::size_t>(n));
  close(pipe_fd[0]);
  int status = 0;
  struct rusage usage {};
  while (wait4(pid, &status, 0, &usage) < 0 && errno == EINTR) {
  }
  r.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  r.load = load;
  r.peak_mb = static_cast<double>(usage.ru_maxrss) / 1024.0;  // ru_maxrss is in KiB on Linux
  r.cpu_seconds = static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                  static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) * 1e-6;
  r.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  r.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
  return r;
}

// The number after `key` on the summary line that starts with it ("  elements  4600").
std::optional<long long> SummaryValue(std::string_view out, std::string_view key) {
  std::size_t pos = 0;
  while (pos < out.size()) {
    std::size_t end = out.find('\n', pos);
    if (end == std::string_view::npos) end = out.size();
    std::string_view line = out.substr(pos, end - pos);
    pos = end + 1;
    std::size_t first = line.find_first_not_of(' ');
    if (first == std::string_view::npos || line.substr(first, key.size()) != key) continue;
    std::string_view rest = line.substr(first + key.size());
    std::size_t digits = rest.find_first_not_of(' ');
    if (digits == std::string_view::npos || digits == 0) continue;  // "elements" must not match "elements2"
    long long v = 0;
    auto r = std::from_chars(rest.data() + digits, rest.data() + rest.size(), v);
    if (r.ec == std::errc()) return v;
  }
  return std::nullopt;
}

// Whether two files hold the same bytes.
bool SameBytes(const fs::path& a, const fs::path& b) {
  std::ifstream fa(a, std::ios::binary), fb(b, std::ios::binary);
  if (!fa || !fb) return false;
  std::vector<char> ba(1 << 20), bb(1 << 20);
  while (true) {
    fa.read(ba.data(), static_cast<std::streamsize>(ba.size()));
    fb.read(bb.data(), static_cast<std::streamsize>(bb.size()));
    if (fa.gcount() != fb.gcount()) return false;
    if (fa.gcount() == 0) return true;
    if (!std::equal(ba.begin(), ba.begin() + fa.gcount(), bb.begin())) return false;
  }
}

std::string Field(const std::optional<long long>& v) { return v ? std::to_string(*v) : "-"; }

bool ParseSizes(std::string_view text, std::vector<long long>& sizes) {
  sizes.clear();
  while (!text.empty()) {
    std::size_t comma = text.find(',');
    std::string_view item = text.substr(0, comma);
    long long v = 0;
    auto r = std::from_chars(item.data(), item.data() + item.size(), v);
    if (r.ec != std::errc() || r.ptr != item.data() + item.size() || v < 100) return false;
    sizes.push_back(v);
    text = comma == std::string_view::npos ? std::string_view{} : text.substr(comma + 1);
  }
  return !sizes.empty();
}

const char* const kUsage =
    "usage: quarvis-bench [--work DIR] [--sizes N,N,...] [--decks KIND,...] [--stages NAME,...] [--states S]\n"
    "                     [--repeat R] [--regenerate] [--baseline QUARVIS] [--threads N] [--drop-caches]\n"
    "\n"
    "  --work DIR     folder for the generated models and outputs (default " QUARVIS_BENCH_WORK_DIR ")\n"
    "  --sizes LIST   element counts of the models (default 10000,100000,1000000)\n"
    "  --decks LIST   decks of each model (default banner): banner, banner-sparse, keyword,\n"
    "                 keyword-sparse, solid-sparse (the keyword format in fixed columns;\n"
    "                 sparse: each part's ids in a range of its own; solid: 85 % of the\n"
    "                 elements hexahedra)\n"
    "  --stages LIST  stages to run, in their fixed order (default all:\n"
    "                 step0-deck,step0,step1-st,step1; step0-deck reads the deck alone)\n"
    "  --states S     history states of the models (default 20)\n"
    "  --repeat R     runs of each stage; the fastest is reported (default 1)\n"
    "  --regenerate   write the models again even when present\n"
    "  --baseline BIN another quarvis build (e.g. of an earlier commit): each stage runs\n"
    "                 with it and with this build in turn, a row each, and their outputs\n"
    "                 must be the same bytes\n"
    "  --threads N    passed to this build's commands (the baseline runs with its defaults)\n"
    "  --drop-caches  empty the page cache before every measured run (needs root)\n";

}  // namespace

int main(int argc, char** argv) {
  fs::path work = QUARVIS_BENCH_WORK_DIR;
  std::vector<long long> sizes = {10000, 100000, 1000000};
  int states = 20, repeat = 1;
  bool regenerate = false, drop_caches = false;
  fs::path baseline;
  int threads = 0;
  std::vector<std::string> selected;  // stage names; empty: all
  std::vector<std::string> decks = {"banner"};
  for (int i = 1; i < argc; ++i) {
    std::string_view a = argv[i];
    bool has_value = i + 1 < argc;
    if (a == "--help" || a == "-h") {
      std::fputs(kUsage, stdout);
      return 0;
    } else if (a == "--regenerate") {
      regenerate = true;
    } else if (a == "--drop-caches") {
      drop_caches = true;
    } else if (a == "--baseline" && has_value) {
      baseline = fs::absolute(argv[++i]);
    } else if (a == "--threads" && has_value) {
      threads = std::atoi(argv[++i]);
      if (threads < 1) {
        std::fprintf(stderr, "quarvis-bench: --threads expects a positive number\n");
        return 2;
      }
    } else if (a == "--work" && has_value) {
      work = argv[++i];
    } else if (a == "--sizes" && has_value) {
      if (!ParseSizes(argv[++i], sizes)) {
        std::fprintf(stderr, "quarvis-bench: --sizes expects element counts of at least 100, e.g. 10000,100000\n");
        return 2;
      }
    } else if ((a == "--stages" || a == "--decks") && has_value) {
      std::vector<std::string>& names = a == "--stages" ? selected : decks;
      names.clear();
      std::string_view list = argv[++i];
      while (!list.empty()) {
        std::size_t comma = list.find(',');
        names.emplace_back(list.substr(0, comma));
        list = comma == std::string_view::npos ? std::string_view{} : list.substr(comma + 1);
      }
      for (const std::string& d : a == "--decks" ? decks : std::vector<std::string>{}) {
        if (std::none_of(kDeckKinds.begin(), kDeckKinds.end(), [&](const DeckKind& k) { return k.name == d; })) {
          std::fprintf(stderr, "quarvis-bench: unknown deck kind %s\n%s", d.c_str(), kUsage);
          return 2;
        }
      }
    } else if ((a == "--states" || a == "--repeat") && has_value) {
      int v = std::atoi(argv[++i]);
      if (v < 1) {
        std::fprintf(stderr, "quarvis-bench: %s expects a positive number\n", argv[i - 1]);
        return 2;
      }
      (a == "--states" ? states : repeat) = v;
    } else {
      std::fprintf(stderr, "quarvis-bench: unexpected argument %s\n%s", argv[i], kUsage);
      return 2;
    }
  }
  std::error_code ec;
  fs::create_directories(work, ec);
  work = fs::absolute(work, ec);
  if (ec) {
    std::fprintf(stderr, "quarvis-bench: cannot use work folder %s: %s\n", work.c_str(), ec.message().c_str());
    return 1;
  }

  std::printf(
      "work folder %s, %d states\n"
      "input MB: 10^6 bytes of the stage's input (step0: deck + history, step1: model file + history)\n"
      "out MB: 10^6 bytes written (model file or scene); step1-st is the static scene, step1 the dynamic one\n"
      "cpu s: user and system time of the stage; MB/s: input MB over wall time (over cpu s in brackets)\n"
      "peak MB: maximum resident set in MiB; elements, deleted: from the command's summary\n"
      "load: the load average of the last minute before the run reported%s\n\n",
      work.c_str(), states, drop_caches ? "; the page cache emptied before every run" : "");
  std::printf("%-10s %-14s %10s %10s %9s %8s %8s %9s %9s %9s %10s %9s %6s %s\n", "stage", "deck", "model", "input MB",
              "wall s", "cpu s", "MB/s", "(cpu)", "out MB", "peak MB", "elements", "deleted", "load",
              baseline.empty() ? "" : "build");
  std::fflush(stdout);
  int failures = 0;
  for (long long size : sizes) {
    for (const std::string& deck_kind : decks) {
      Model m;
      m.elements = size;
      m.deck_kind = deck_kind;
      m.name = "vehicle_" + std::to_string(size) + "_s" + std::to_string(states) +
               (deck_kind == "banner" ? "" : "_" + deck_kind);
      m.deck = work / (m.name + ".dyn");
      m.history = work / (m.name + ".tme");
      if (regenerate || !fs::exists(m.deck) || !fs::exists(m.history)) {
        std::vector<std::string> command = {QUARVIS_GENERATOR_PATH, "vehicle", work.string(), "--elements",
                                            std::to_string(size), "--states", std::to_string(states), "--name", m.name};
        for (const DeckKind& k : kDeckKinds)
          if (k.name == deck_kind) command.insert(command.end(), k.options.begin(), k.options.end());
        RunResult g = Run(command, work / (m.name + ".generate.err"));
        if (!g.ok) {
          std::fprintf(stderr, "quarvis-bench: generating %s failed (exit %d), see %s\n", m.name.c_str(), g.exit_code,
                       (work / (m.name + ".generate.err")).c_str());
          ++failures;
          continue;
        }
        double mb = static_cast<double>(fs::file_size(m.deck) + fs::file_size(m.history)) / 1e6;
        std::printf("%-10s %-14s %10lld %10.1f %9.2f %8.2f %8.1f %9.1f %9s %9.1f %10s %9s %6s\n", "generate",
                    deck_kind.c_str(), size, mb, g.seconds, g.cpu_seconds, mb / g.seconds, mb / g.cpu_seconds, "-",
                    g.peak_mb, "-", "-", g.load.c_str());
        std::fflush(stdout);
      }
      for (const Stage& stage : Stages()) {
        if (!selected.empty() && std::find(selected.begin(), selected.end(), stage.name) == selected.end()) continue;
        std::uintmax_t input_bytes = 0;
        bool inputs_present = true;
        for (const fs::path& p : stage.inputs(m)) {
          std::uintmax_t size = fs::file_size(p, ec);
          if (ec) {
            std::fprintf(stderr, "quarvis-bench: %s on %s skipped: %s is missing\n", stage.name.c_str(), m.name.c_str(),
                         p.c_str());
            inputs_present = false;
            break;
          }
          input_bytes += size;
        }
        if (!inputs_present) {
          ++failures;
          continue;
        }
        const double input_mb = static_cast<double>(input_bytes) / 1e6;
        const fs::path err = work / (m.name + "." + stage.name + ".err");
        // With a baseline the two builds take turns, so that load from other
        // jobs falls on both; the baseline's outputs are kept as NAME.before
        // and compared with the build's byte for byte.
        std::optional<RunResult> best, best_before;
        std::vector<std::string> command = stage.command(m);
        if (threads > 0) command.insert(command.end(), {"--threads", std::to_string(threads)});
        // Each run writes its outputs afresh: replacing an earlier scene of
        // hundreds of megabytes costs the rename a fraction of a second of
        // freeing its blocks, which would fall on whichever build ran after
        // the other's outputs were left in place.
        auto drop = [&] {
          for (const fs::path& p : stage.outputs(m)) fs::remove(p, ec);
          if (drop_caches && !DropPageCache()) {
            std::fprintf(stderr, "quarvis-bench: cannot empty the page cache (not root?): runs go on without\n");
            drop_caches = false;
          }
        };
        for (int r = 0; r < repeat; ++r) {
          if (!baseline.empty()) {
            drop();
            std::vector<std::string> before_command = stage.command(m);
            before_command[0] = baseline.string();
            RunResult run = Run(before_command, err.string() + ".before");
            if (!run.ok) {
              std::fprintf(stderr, "quarvis-bench: the baseline's %s on %s failed (exit %d), see %s.before\n",
                           stage.name.c_str(), m.name.c_str(), run.exit_code, err.c_str());
              best_before.reset();
              ++failures;
              break;
            }
            for (const fs::path& p : stage.outputs(m)) fs::rename(p, p.string() + ".before", ec);
            if (!best_before || run.seconds < best_before->seconds) best_before = std::move(run);
          }
          drop();
          RunResult run = Run(command, err);
          if (!run.ok) {
            std::fprintf(stderr, "quarvis-bench: %s on %s failed (exit %d), see %s\n", stage.name.c_str(),
                         m.name.c_str(), run.exit_code, err.c_str());
            best.reset();
            ++failures;
            break;
          }
          if (!best || run.seconds < best->seconds) best = std::move(run);
        }
        if (!best) continue;
        std::uintmax_t output_bytes = 0;
        for (const fs::path& p : stage.outputs(m)) output_bytes += fs::file_size(p, ec);
        const double output_mb = static_cast<double>(output_bytes) / 1e6;
        auto print_row = [&](const RunResult& run, const char* build) {
          std::printf("%-10s %-14s %10lld %10.1f %9.2f %8.2f %8.1f %9.1f %9.1f %9.1f %10s %9s %6s %s\n",
                      stage.name.c_str(), deck_kind.c_str(), size, input_mb, run.seconds, run.cpu_seconds,
                      input_mb / run.seconds, input_mb / run.cpu_seconds, output_mb, run.peak_mb,
                      Field(SummaryValue(run.out, "elements")).c_str(),
                      Field(SummaryValue(run.out, "deleted elements")).c_str(), run.load.c_str(), build);
        };
        if (best_before) {
          bool same = true;
          for (const fs::path& p : stage.outputs(m)) same = same && SameBytes(p, p.string() + ".before");
          if (!same) ++failures;
          print_row(*best_before, "before");
          print_row(*best, same ? "after, same output" : "after, OUTPUT DIFFERS");
        } else {
          print_row(*best, "");
        }
        std::fflush(stdout);
      }
    }
  }
  return failures == 0 ? 0 : 1;
}
