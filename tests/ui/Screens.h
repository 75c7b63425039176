#pragma once
// The game's own screens (assets/screens) in a test's scene, whatever
// resource folder the test reads its levels from.
#include <gtest/gtest.h>

#include "flow/GameController.h"
#include "platform/Prefab.h"
#include "platform/Resources.h"
#include "ui/UIBlack.h"
#include "ui/UIGameView.h"
#include "ui/UIMgr.h"

namespace ib::test {

/// Instantiates the screen holder with its screens and hands it to `c` (when
/// given). The screen files stay cached for the rest of the test.
inline UIMgr* LoadScreens(GameController* c = nullptr) {
  std::string root = Resources::root();
  Resources::SetRoot(std::string(IB_SOURCE_DIR) + "/assets");
  auto prefab = Prefab::Load("screens/UI.prefab");
  Resources::SetRoot(root);
  EXPECT_TRUE(prefab) << "screens/UI.prefab";
  if (!prefab) return nullptr;
  UIMgr* ui = prefab->Instantiate()->GetComponent<UIMgr>();
  if (c) c->uimgr = ui;
  return ui;
}

}  // namespace ib::test
