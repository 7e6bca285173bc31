// Fuzzes step 0 with a history: the input is a deck, a separator line
// "#####", and a displacement history.
#include "deck/convert_deck_to_model.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  quarvis::fuzz::EnterScratchFolder();
  auto [deck, history] = quarvis::fuzz::SplitInput(data, size);
  quarvis::fuzz::WriteText("f.dyn", deck);
  quarvis::fuzz::WriteText("f.tme", history);
  const double index = size > 0 ? (data[0] % 5) * 0.75 : 3.0;
  quarvis::ConvertDeckToModel("f.dyn", "f.tme", "f", index, 1 + (size > 1 ? data[1] % 2 : 0));
  return 0;
}
