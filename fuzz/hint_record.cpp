// A hint record read, shown in a drawing scene and crossed by a stroke.
#include "FuzzScene.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  ib::fuzz::SetUpOnce();
  std::string text(reinterpret_cast<const char*>(data), size);
  (void)ib::PhysicsLinePainter::ParsePrompt(text);
  ib::Resources::ClearCache();
  ib::Resources::SetByteSource([&text](const std::string& path) -> std::optional<std::string> {
    if (path == "Prompt/level0.txt") return text;
    return ib::fuzz::ReadAsset(path);
  });
  {
    ib::fuzz::DrawingScene scene;
    scene.painter->CreatePrompt(0, 0);
    scene.engine.RunFrames(2);
    // A stroke from one side of the play area to the other takes the hint up or drops it.
    ib::Camera* cam = ib::Camera::main();
    for (int i = 0; i <= 8; ++i) {
      ib::InputEvent e{};
      e.type = i == 0 ? ib::InputEvent::FingerDown : (i == 8 ? ib::InputEvent::FingerUp : ib::InputEvent::FingerMove);
      e.position = ib::Vector2(cam->WorldToScreenPoint({-4.0f + i, -4.0f + i, 0}));
      ib::Input::Push(e);
      scene.engine.Frame(1.0 / 60);
    }
    scene.engine.RunFrames(3);
  }
  ib::Resources::SetByteSource(nullptr);
  ib::Resources::ClearCache();
  return 0;
}
