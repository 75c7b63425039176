// An input script parsed and fed, frame by frame, into a drawing scene.
#include <algorithm>

#include "FuzzScene.h"

namespace {
// Enough frames for a few strokes; a script's far frames are not played.
constexpr int kMaxFrames = 240;
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  ib::fuzz::SetUpOnce();
  ib::InputScript script;
  std::string error;
  if (!script.Parse(std::string(reinterpret_cast<const char*>(data), size), error)) return 0;
  ib::fuzz::DrawingScene scene;
  int last = std::min(script.lastFrame(), kMaxFrames);
  for (int f = 0; f <= last + 1; ++f) {
    script.Feed(f);
    scene.engine.Frame(1.0 / 60);
  }
  (void)scene.painter->GetTotalUsedInk();
  return 0;
}
