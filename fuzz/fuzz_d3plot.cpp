// Fuzzes the d3plot reader: the input is a family, its files separated by the
// line "#####" (the root, then d3plot01, d3plot02, ...). The family is opened
// as Step 0's deck (the geometry into a model), then as a history twice:
// strictly, and keeping the complete states of a last member cut short, with
// every state read: the first time keeping 4-byte positions as floats, the
// second time with every result the contents name.
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "d3plot/d3plot_contents.h"
#include "d3plot/d3plot_family.h"
#include "d3plot/d3plot_format.h"
#include "d3plot/d3plot_reader.h"
#include "deck/d3plot_deck.h"
#include "fuzz_support.h"

namespace {

constexpr int kMaxMembers = 4;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  quarvis::fuzz::EnterScratchFolder();
  const std::string_view all(reinterpret_cast<const char*>(data), size);
  static const std::string_view kSeparator = "\n#####\n";
  std::size_t begin = 0;
  int files = 0;
  for (; files <= kMaxMembers; ++files) {
    const std::size_t at = all.find(kSeparator, begin);
    const std::size_t end = at == std::string_view::npos ? all.size() : at;
    const std::string name = files == 0 ? "d3plot" : quarvis::D3plotMemberPath("d3plot", files);
    quarvis::fuzz::WriteBytes(name.c_str(), data + begin, end - begin);
    if (at == std::string_view::npos) break;
    begin = at + kSeparator.size();
  }
  // Members of an earlier input must not join this family.
  for (int k = files + 1; k <= kMaxMembers + 1; ++k)
    std::remove(quarvis::D3plotMemberPath("d3plot", k).c_str());

  quarvis::LooksLikeD3plot("d3plot");
  quarvis::InputError error;
  {
    quarvis::DeckModel model;
    quarvis::D3plotDeckNotes notes;
    quarvis::ReadD3plotDeck("d3plot", model, error, quarvis::D3plotCut::kKeepCompleteStates, &notes);
  }
  for (quarvis::D3plotCut cut : {quarvis::D3plotCut::kRefuse, quarvis::D3plotCut::kKeepCompleteStates}) {
    quarvis::D3plotReader reader;
    if (!reader.Open("d3plot", quarvis::D3plotUse::kHistory, error, cut)) continue;
    reader.KeepFloatPositions(cut == quarvis::D3plotCut::kRefuse);
    if (reader.CutShort()) reader.CutShort()->Notice();
    if (cut == quarvis::D3plotCut::kKeepCompleteStates) {
      std::string names, message;
      for (const std::string& n : quarvis::D3plotResultsOf(reader.Words(), reader.Geometry()).RequestNames())
        names += (names.empty() ? "" : ",") + n;
      std::vector<quarvis::ResultRequest> requests;
      if (quarvis::ParseResultNames(names, requests, message)) reader.RequestResults(requests, message);
    }
    quarvis::D3plotState state;
    while (reader.NextState(state, error) == quarvis::D3plotReader::Status::kState) {
    }
  }
  return 0;
}
