// Fuzzes step 1: the input is a model file, a separator line "#####", and a
// displacement history. Its last byte chooses the scene format and whether
// the scene is static or dynamic.
#include "fuzz_support.h"
#include "scene/convert_model_to_scene.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  quarvis::fuzz::EnterScratchFolder();
  auto [model, history] = quarvis::fuzz::SplitInput(data, size);
  quarvis::fuzz::WriteText("f.DAT", model);
  quarvis::fuzz::WriteText("f.tme", history);
  const std::uint8_t choice = size > 0 ? data[size - 1] : 0;
  const int conversion = 1 + (choice & 1);
  const int browser = 1 + ((choice >> 1) & 1);
  const double scale = (choice >> 2) % 4 * 0.5;
  quarvis::ConvertModelToScene("f.tme", "f", conversion, scale, 5.0, browser);
  return 0;
}
