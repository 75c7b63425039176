#pragma once
// The game's own screens (assets/screens) in a test's scene, whatever
// resource folder the test reads its levels from.
#include <gtest/gtest.h>

#include <fstream>
#include <optional>
#include <sstream>
#include <string>

#include "flow/GameController.h"
#include "platform/AssetBundles.h"
#include "platform/Prefab.h"
#include "platform/Resources.h"
#include "ui/UIBlack.h"
#include "ui/UIGameView.h"
#include "ui/UILogo.h"
#include "ui/UIMgr.h"
#include "ui/UIStartView.h"

namespace ib::test {

/// Instantiates the screen holder with its screens and hands it to `c` (when
/// given). The screen files stay cached for the rest of the test.
inline UIMgr* LoadScreens(GameController* c = nullptr) {
  // The game's assets behind the test's own while the screen files load.
  Resources::ByteSource own = Resources::byteSource();
  std::string root = Resources::root();
  Resources::SetByteSource([own, root](const std::string& path) -> std::optional<std::string> {
    if (own)
      if (auto bytes = own(path)) return bytes;
    for (const std::string& folder : {root, std::string(IB_SOURCE_DIR) + "/assets"}) {
      std::ifstream f(folder + "/" + path, std::ios::binary);
      if (!f) continue;
      std::stringstream ss;
      ss << f.rdbuf();
      return ss.str();
    }
    // Art drawn by the packer (the UI kit's sprites) exists only in the built bundles.
    static AssetBundleManager shipped(IB_STREAMING_DIR);
    return shipped.ReadResource(path, false);
  });
  auto prefab = Prefab::Load("screens/UI.prefab");
  Resources::SetByteSource(own);
  EXPECT_TRUE(prefab) << "screens/UI.prefab";
  if (!prefab) return nullptr;
  UIMgr* ui = prefab->Instantiate()->GetComponent<UIMgr>();
  if (c) c->uimgr = ui;
  return ui;
}

}  // namespace ib::test
