// A game configuration file read into its records.
#include "FuzzScene.h"
#include "data/GameConfig.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  ib::fuzz::SetUpOnce();
  ib::GameConfig config;
  if (!ib::GameConfig::Parse(std::string_view(reinterpret_cast<const char*>(data), size), "fuzz.json", config))
    return 0;
  // Lookups that index into what was read.
  for (int cate = -1; cate <= 5; ++cate) {
    (void)config.categories.GetItemCount(cate);
    (void)config.categories.GetItem(cate, 0);
  }
  (void)config.GetHintChapter(0, 0);
  (void)config.GetPush(0, 0);
  return 0;
}
