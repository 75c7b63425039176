// A prefab file: parsed, instantiated, a few frames run, destroyed.
#include "platform/Prefab.h"
#include "FuzzScene.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  ib::fuzz::SetUpOnce();
  std::string error;
  auto prefab = ib::Prefab::Parse(std::string(reinterpret_cast<const char*>(data), size), "fuzz.prefab", error);
  if (!prefab) return 0;
  ib::Engine engine;
  ib::GameObject* go = prefab->Instantiate();
  engine.RunFrames(3);
  if (go) ib::DestroyImmediate(go);
  engine.Frame(1.0 / 60);
  return 0;
}
