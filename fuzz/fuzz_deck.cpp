// Fuzzes step 0 on the deck alone: any bytes as a keyword deck.
#include "deck/convert_deck_to_model.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  quarvis::fuzz::EnterScratchFolder();
  quarvis::fuzz::WriteBytes("f.dyn", data, size);
  quarvis::ConvertDeckToModel("f.dyn", "", "f", 3.0, 1);
  return 0;
}
