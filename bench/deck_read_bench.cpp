// quarvis-deck-bench: how fast a deck is read into its model in memory, the
// way Step 0 reads it: the layout probe, then the banner reader (count and
// read passes) or the keyword reader. The deck is read once before timing
// (its includes by the first run), so that every run reads it from the page
// cache; the model file is not written. Each run is a process of its own (fork), so that none reuses the
// memory of the one before and the peak memory is that one read's.
//
//   quarvis-deck-bench DECK [--repeat R] [--threads N] [--deck-layout auto|banner|keyword]

#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "bench_clock.h"
#include "common/input_error.h"
#include "common/worker_threads.h"
#include "deck/deck_model.h"
#include "deck/deck_reader.h"
#include "deck/keyword_reader.h"

namespace {

using quarvis::bench::Clock;
using quarvis::bench::PeakMiB;
using quarvis::bench::Seconds;

void IntoPageCache(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::vector<char> block(1 << 20);
  while (in.read(block.data(), static_cast<std::streamsize>(block.size())) || in.gcount() > 0) {
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: quarvis-deck-bench DECK [--repeat R] [--threads N] [--deck-layout auto|banner|keyword]\n");
    return 2;
  }
  const std::string deck = argv[1];
  long repeat = 3;
  std::string layout = "auto";
  for (int i = 2; i + 1 < argc; i += 2) {
    const std::string_view option = argv[i];
    if (option == "--repeat") repeat = std::atol(argv[i + 1]);
    else if (option == "--threads") quarvis::SetWorkerThreads(static_cast<unsigned>(std::atol(argv[i + 1])));
    else if (option == "--deck-layout") layout = argv[i + 1];
    else {
      std::fprintf(stderr, "unknown option %s\n", argv[i]);
      return 2;
    }
  }
  std::error_code ec;
  if (!std::filesystem::is_regular_file(deck, ec)) {
    std::fprintf(stderr, "%s: %s\n", deck.c_str(), ec ? ec.message().c_str() : "not a regular file");
    return 1;
  }
  IntoPageCache(deck);

  struct Run {
    double seconds = 0, probe = 0;
    long peak_mib = 0;
    std::size_t nodes = 0, elements = 0;
    std::uintmax_t bytes = 0;  // of the deck and the includes it read
    bool banner = false, ok = false;
  };
  Run best;
  best.seconds = 1e30;
  for (long r = 0; r < repeat; ++r) {
    int pipe_ends[2];
    if (::pipe(pipe_ends) != 0) return 1;
    const pid_t child = ::fork();
    if (child < 0) return 1;
    if (child == 0) {
      ::close(pipe_ends[0]);
      Run run;
      quarvis::DeckModel model;
      quarvis::InputError error;
      const auto start = Clock::now();
      run.banner = layout == "banner" || (layout == "auto" && quarvis::HasBannerSection(deck));
      run.probe = Seconds(start);
      if (run.banner) {
        quarvis::DeckCounts counts;
        run.ok = quarvis::CountDeck(deck, counts, error) && quarvis::ReadDeck(deck, counts, model, error);
      } else {
        quarvis::KeywordDeckSummary summary;
        run.ok = quarvis::ReadKeywordDeck(deck, model, summary, error);
      }
      run.seconds = Seconds(start);
      if (!run.ok) std::fprintf(stderr, "%s\n", error.Text().c_str());
      run.peak_mib = PeakMiB();
      run.nodes = model.nodes.size();
      run.elements = model.elements.size();
      run.bytes = std::filesystem::file_size(deck, ec);
      for (std::size_t f = 1; f < model.source_files.size(); ++f) run.bytes += std::filesystem::file_size(model.source_files[f], ec);
      const bool sent = ::write(pipe_ends[1], &run, sizeof run) == static_cast<ssize_t>(sizeof run);
      std::fflush(stderr);
      ::_exit(sent ? 0 : 1);
    }
    ::close(pipe_ends[1]);
    Run run;
    const bool received = ::read(pipe_ends[0], &run, sizeof run) == static_cast<ssize_t>(sizeof run);
    ::close(pipe_ends[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    if (!received || !run.ok) return 1;
    if (run.seconds < best.seconds) best = run;
  }
  const bool banner = best.banner;
  const std::size_t nodes = best.nodes, elements = best.elements;
  const double mb = static_cast<double>(best.bytes) / 1e6;
  std::printf("%s: %.1f MB, %s layout, %zu nodes, %zu elements\n", deck.c_str(), mb, banner ? "banner" : "keyword",
              nodes, elements);
  std::printf("read: %.3f s (probe %.3f s)  %.0f MB/s  peak memory %ld MiB\n", best.seconds, best.probe,
              mb / best.seconds, best.peak_mib);
  return 0;
}
