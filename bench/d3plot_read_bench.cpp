// quarvis-d3plot-bench: how fast the d3plot reader streams the states of a
// generated family, against `cat` of the same files and a plain C reader of
// the same words (bench/plain_d3plot_states.c, with its arrays on 4 KB pages
// as malloc gives them, and with --huge-pages on 2 MB pages as the reader's
// tables are), all from the page cache (the files are read once before
// timing) and in turn in each repeat: the positions and flags alone, then
// with the plastic strain, then with every element result. Prints the
// fastest of the repeats and their medians.
//
//   quarvis-d3plot-bench [--elements N] [--states S] [--word-size 4|8] [--repeat R] [--work DIR]

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "bench_clock.h"
#include "d3plot/d3plot_reader.h"

namespace {

namespace fs = std::filesystem;
using quarvis::bench::Clock;
using quarvis::bench::PeakMiB;
using quarvis::bench::Seconds;

}  // namespace

int main(int argc, char** argv) {
  long elements = 200000, states = 20, word_size = 4, repeat = 3;
  std::string work = QUARVIS_BENCH_WORK_DIR;
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string_view option = argv[i];
    const char* value = argv[i + 1];
    if (option == "--elements") elements = std::atol(value);
    else if (option == "--states") states = std::atol(value);
    else if (option == "--word-size") word_size = std::atol(value);
    else if (option == "--repeat") repeat = std::atol(value);
    else if (option == "--work") work = value;
    else {
      std::fprintf(stderr, "unknown option %s\n", argv[i]);
      return 2;
    }
  }
  const std::string folder =
      work + "/d3plot-" + std::to_string(elements) + "-" + std::to_string(states) + "-w" + std::to_string(word_size);
  const std::string root = folder + "/d3plot";
  if (!fs::exists(root)) {
    const std::string command = std::string("'") + QUARVIS_GENERATOR_PATH + "' d3plot '" + folder + "' --elements " +
                                std::to_string(elements) + " --states " + std::to_string(states) + " --word-size " +
                                std::to_string(word_size) + " --deletion";
    const auto start = Clock::now();
    if (std::system(command.c_str()) != 0) return 1;
    std::printf("generated %s in %.2f s\n", folder.c_str(), Seconds(start));
  }

  quarvis::InputError error;
  std::vector<std::string> members;
  std::size_t nodes = 0;
  {
    // Closed before the timed runs, so that the peak memory is one reader's.
    quarvis::D3plotReader reader;
    if (!reader.Open(root, quarvis::D3plotUse::kHistory, error)) {
      std::fprintf(stderr, "%s\n", error.Text().c_str());
      return 1;
    }
    members = reader.Members();
    nodes = reader.Geometry().coordinates.size();
  }
  std::uintmax_t bytes = 0;
  std::string cat = "cat";
  for (const std::string& m : members) {
    bytes += fs::file_size(m);
    cat += " '" + m + "'";
  }
  cat += " > /dev/null";
  if (std::system(cat.c_str()) != 0) return 1;  // into the page cache

  const char* const kModes[3] = {"", "plastic-strain", "von-mises,pressure,plastic-strain,thickness"};
  // The floor: the same reads in plain C (bench/plain_d3plot_states.c).
  const std::string plain = std::string("'") + QUARVIS_PLAIN_READER_PATH + "' '" + root + "' > /dev/null";
  const std::string plain_huge = std::string("'") + QUARVIS_PLAIN_READER_PATH + "' --huge-pages '" + root + "' > /dev/null";
  double best_cat = 1e30, best_plain = 1e30, best_huge = 1e30, best_open = 1e30, best_read[3] = {1e30, 1e30, 1e30};
  std::vector<double> cats, plains, huges, reads;  // every repeat's, for the medians
  std::size_t count = 0;
  long peak_positions = 0;
  for (long r = 0; r < repeat; ++r) {
    auto start = Clock::now();
    if (std::system(cat.c_str()) != 0) return 1;
    cats.push_back(Seconds(start));
    start = Clock::now();
    if (std::system(plain.c_str()) != 0) return 1;
    plains.push_back(Seconds(start));
    start = Clock::now();
    if (std::system(plain_huge.c_str()) != 0) return 1;
    huges.push_back(Seconds(start));
    best_cat = std::min(best_cat, cats.back());
    best_plain = std::min(best_plain, plains.back());
    best_huge = std::min(best_huge, huges.back());

    for (int mode = 0; mode < 3; ++mode) {
      start = Clock::now();
      quarvis::D3plotReader timed;
      if (!timed.Open(root, quarvis::D3plotUse::kHistory, error)) return 1;
      if (mode == 0) best_open = std::min(best_open, Seconds(start));
      std::vector<quarvis::ResultRequest> requests;
      std::string message;
      if (mode > 0 && !quarvis::ParseResultNames(kModes[mode], requests, message)) return 1;
      if (!timed.RequestResults(requests, message)) {
        std::fprintf(stderr, "%s\n", message.c_str());
        return 1;
      }
      // Positions as written (floats), as the scene's frames keep them.
      timed.KeepFloatPositions(true);
      quarvis::D3plotState state;
      count = 0;
      while (timed.NextState(state, error) == quarvis::D3plotReader::Status::kState) ++count;
      if (error.IsSet()) {
        std::fprintf(stderr, "%s\n", error.Text().c_str());
        return 1;
      }
      best_read[mode] = std::min(best_read[mode], Seconds(start));
      if (mode == 0) reads.push_back(Seconds(start));
      // The peak of the positions and flags alone: before any result is read.
      if (r == 0 && mode == 0) peak_positions = PeakMiB();
    }
  }
  const double mb = static_cast<double>(bytes) / 1e6;
  std::printf("family: %zu members, %.1f MB, %zu nodes, %zu states\n", members.size(), mb, nodes, count);
  std::printf("cat:    %.3f s  %.0f MB/s\n", best_cat, mb / best_cat);
  std::printf("plain C reader (fread into floats): %.3f s\n", best_plain);
  std::printf("plain C, huge pages: %.3f s\n", best_huge);
  std::printf("reader: %.3f s  %.0f MB/s (open with geometry and time table %.3f s)  %.2fx cat, %.2fx plain C\n",
              best_read[0], mb / best_read[0], best_open, best_read[0] / best_cat, best_read[0] / best_plain);
  for (int mode = 1; mode < 3; ++mode)
    std::printf("reader + %s: %.3f s  %.2fx the positions alone\n", kModes[mode], best_read[mode],
                best_read[mode] / best_read[0]);
  auto median = [](std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
  };
  std::printf("medians of %zu: cat %.3f s, plain C %.3f s, plain C huge pages %.3f s, reader %.3f s: %.2fx plain C, "
              "%.2fx plain C huge pages, %.2fx cat\n",
              reads.size(), median(cats), median(plains), median(huges), median(reads), median(reads) / median(plains),
              median(reads) / median(huges), median(reads) / median(cats));
  std::printf("peak memory: %ld MiB with geometry, positions and flags; %ld MiB with the results too\n",
              peak_positions, PeakMiB());
  return 0;
}
