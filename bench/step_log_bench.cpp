// quarvis-step-log-bench: the step log's writing rate against the model
// file's, in one process on the same model. The model file: a banner deck
// read, then its model file written (WriteModelFile into the file, as Step 0
// writes it). The step log: that model file read and its parts built, then
// every part's dump (DebugOUT, as Step 1 writes it) into a log file. Each
// writing is timed alone, alternately, into a file made afresh (not one
// emptied, which may wait for the writing out of its old pages), and the
// medians are reported.
//
// Usage: quarvis-step-log-bench DECK WORK_FOLDER [REPEAT]

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "bench_clock.h"
#include "common/input_error.h"
#include "common/text_file_writer.h"
#include "deck/deck_model.h"
#include "deck/deck_reader.h"
#include "deck/model_file_writer.h"
#include "deck/node_table.h"
#include "model/model_file_reader.h"
#include "model/step_log_entries.h"
#include "scene/convert_model_to_scene.h"

namespace {

using quarvis::bench::Clock;
using quarvis::bench::Seconds;

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0.0 : v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: %s DECK WORK_FOLDER [REPEAT]\n", argv[0]);
    return 2;
  }
  const std::string deck_path = argv[1];
  const std::filesystem::path work = argv[2];
  const int repeat = argc > 3 ? std::max(1, std::atoi(argv[3])) : 5;
  std::filesystem::create_directories(work);
  const std::string model_path = (work / "step-log-bench.DAT").string();
  const std::string log_path = (work / "step-log-bench.dbg").string();

  quarvis::DeckModel deck;
  quarvis::DeckCounts counts;
  quarvis::InputError error;
  if (!quarvis::CountDeck(deck_path, counts, error) || !quarvis::ReadDeck(deck_path, counts, deck, error)) {
    std::fprintf(stderr, "%s\n", error.Text().c_str());
    return 1;
  }
  const quarvis::NodeTable nodes(deck.nodes);
  std::vector<std::int32_t> slots(deck.elements.size() * 8, 0);
  for (std::size_t e = 0; e < deck.elements.size(); ++e)
    for (int i = 0; i < quarvis::NodeFieldCount(deck.elements[e].code); ++i) {
      slots[8 * e + i] = nodes.Slot(deck.elements[e].nodes[i]);
      if (slots[8 * e + i] < 0) {
        std::fprintf(stderr, "%s: element %zu names a node the deck lacks\n", deck_path.c_str(), e + 1);
        return 1;
      }
    }
  const std::vector<std::int64_t> usage = quarvis::CountNodeUsage(deck.elements, slots, nodes.Size());

  auto write_model_file = [&] {
    quarvis::TextFileWriter out(model_path);
    if (!out.Open()) return false;
    quarvis::WriteModelFile(out, deck, nodes, usage, nullptr);
    return out.Commit();
  };
  if (!write_model_file()) {
    std::fprintf(stderr, "cannot write %s\n", model_path.c_str());
    return 1;
  }
  quarvis::ModelTables model;
  if (quarvis::ReadModelFile(model_path, model, error) != quarvis::ModelReadStatus::kOk) {
    std::fprintf(stderr, "%s\n", error.Text().c_str());
    return 1;
  }
  std::vector<quarvis::PartGeometry> parts;
  {
    quarvis::StepLog scratch(log_path);
    parts = quarvis::BuildPartGeometry(model, scratch);
  }

  std::vector<double> model_seconds, log_seconds;
  for (int r = 0; r < repeat; ++r) {
    std::filesystem::remove(model_path);
    auto start = Clock::now();
    if (!write_model_file()) return 1;
    model_seconds.push_back(Seconds(start));
    std::filesystem::remove(log_path);
    start = Clock::now();
    {
      quarvis::StepLog log(log_path);
      for (const quarvis::PartGeometry& part : parts) quarvis::DebugOUT(log.Text(), part);
    }  // written out and closed here
    log_seconds.push_back(Seconds(start));
  }
  const double model_mb = static_cast<double>(std::filesystem::file_size(model_path)) / 1e6;
  const double log_mb = static_cast<double>(std::filesystem::file_size(log_path)) / 1e6;
  const double model_s = Median(model_seconds), log_s = Median(log_seconds);
  std::printf("model file: %.1f MB in %.3f s, %.0f MB/s\n", model_mb, model_s, model_mb / model_s);
  std::printf("step log: %.1f MB in %.3f s, %.0f MB/s\n", log_mb, log_s, log_mb / log_s);
  std::filesystem::remove(model_path);
  std::filesystem::remove(log_path);
  return 0;
}
