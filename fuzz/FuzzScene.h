#pragma once
// What the fuzz targets share: one set-up per run (the game's assets as the
// resource root, a store in memory, a quiet log) and a small drawing scene.
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>

#include "drawing/PhysicsLinePainter.h"
#include "platform/Camera.h"
#include "platform/Collider2D.h"
#include "platform/Engine.h"
#include "platform/Input.h"
#include "platform/Log.h"
#include "platform/Prefs.h"
#include "platform/Resources.h"

namespace ib::fuzz {

inline void SetUpOnce() {
  static const bool done = [] {
    PlayerPrefs::Open(":memory:");
    Resources::SetRoot(IB_ASSETS_DIR);
    // Broken input is logged on every run; the log's stdio stream goes
    // nowhere, while the sanitizers and the fuzzer keep writing to fd 2.
    Log::SetStderrLevel(LogLevel::Error);
    if (std::FILE* null = std::fopen("/dev/null", "w")) stderr = null;
    return true;
  }();
  (void)done;
}

/// A file of the game's assets, as the default byte source reads it.
inline std::optional<std::string> ReadAsset(const std::string& path) {
  std::string out;
  std::FILE* f = std::fopen((std::string(IB_ASSETS_DIR) + "/" + path).c_str(), "rb");
  if (!f) return std::nullopt;
  char buf[4096];
  for (size_t n; (n = std::fread(buf, 1, sizeof buf, f)) > 0;) out.append(buf, n);
  std::fclose(f);
  return out;
}

/// A camera, a level root with the line painter, a wall and a trigger.
struct DrawingScene {
  Engine engine;
  GameObject* level = nullptr;
  PhysicsLinePainter* painter = nullptr;

  DrawingScene() {
    Input::Reset();
    GameObject* cam = GameObject::Create("Main Camera");
    cam->tag = "MainCamera";
    cam->AddComponent<Camera>();
    level = GameObject::Create("level0(Clone)");
    painter = level->AddComponent<PhysicsLinePainter>();
    GameObject* wall = GameObject::Create("wall", level);
    wall->transform()->SetPosition({1, 0, 0});
    wall->AddComponent<BoxCollider2D>()->SetSize({0.2f, 6});
    GameObject* finish = GameObject::Create("finish", level);
    finish->tag = "Finish";
    finish->transform()->SetPosition({-2, -2, 0});
    auto* box = finish->AddComponent<BoxCollider2D>();
    box->SetSize({1, 1});
    box->SetIsTrigger(true);
    engine.Frame(1.0 / 60);
  }
  ~DrawingScene() { Input::Reset(); }
};

}  // namespace ib::fuzz
