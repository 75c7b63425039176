/*
 * Draws the reward for a watched video and builds the action that pays it. GetADWALFAREType picks
 * a kind by weight; for a CATEGORY draw, GetCateWelfare leaves the chosen item in curCateType and
 * curCateIndex, and OnGiveCateRward reads that pair when the action runs. The pair is shared, so a
 * payment should run before the next CATEGORY draw replaces it. The weight tables are filled at
 * first use and kept until Reset, so a changed configuration is not seen before then.
 */
#include "ui/Welfare.h"

#include <optional>

#include "data/DataMgr.h"
#include "data/GameConfig.h"
#include "flow/GameController.h"
#include "platform/Log.h"
#include "ui/UIMgr.h"

namespace ib {

namespace {

using W = AdNode::ADWELFARE;

// Optional, so that a table not read yet differs from one that was read and is empty.
std::optional<RandomTable> gKinds;
std::optional<RandomTable> gAdCateDic;

const char* KindName(W kind) {
  switch (kind) {
    case W::CATEGORY:
      return "CATEGORY";
    case W::COIN:
      return "COIN";
    case W::IDEA:
      return "IDEA";
    case W::WHEEL:
      return "WHEEL";
    default:
      return "NONE";
  }
}

bool WheelInScene() {
  GameController* c = GameController::Instance.get();
  return c && c->uimgr && c->uimgr->wheelSurfView;
}

}  // namespace

const RandomTable& Welfare::prabilityDic() {
  if (!gKinds) {
    const AdRelate& a = GameConfigs::gameConfig().adRelate;
    gKinds = RandomTable{{static_cast<int32_t>(W::COIN), a.金币出现概率权值},
                         {static_cast<int32_t>(W::IDEA), a.提示出现概率权值},
                         {static_cast<int32_t>(W::CATEGORY), a.皮肤出现概率权值},
                         {static_cast<int32_t>(W::WHEEL), a.转盘出现概率权值}};
  }
  return *gKinds;
}

void Welfare::Reset() {
  gKinds.reset();
  gAdCateDic.reset();
  curCateType = curCateIndex = 0;
}

int Welfare::GetADWALFARECoinCount() { return GameConfigs::gameConfig().adRelate.看广告给的金币数; }
int Welfare::GetADWALFAREIdeaCount() { return GameConfigs::gameConfig().adRelate.看广告给的提示数; }

W Welfare::RandomADWALFAREType(W exclude) {
  // A copy, because the zeroed weights hold for this draw only: the cached table must keep the
  // wheel's weight for a scene that has one.
  RandomTable table = prabilityDic();
  // A kind that cannot be paid here is never offered: no reward items to
  // give, or no wheel to spin in this scene.
  for (auto& [kind, weight] : table) {
    if (kind == static_cast<int32_t>(W::CATEGORY) && GameConfigs::gameConfig().AdRwardItems.empty()) weight = 0;
    if (kind == static_cast<int32_t>(W::WHEEL) && !WheelInScene()) weight = 0;
  }
  return static_cast<W>(Utility::Random(table, static_cast<int32_t>(exclude)));
}

W Welfare::GetADWALFAREType(std::function<void()>& action) {
  // The daily try-out limit is asked but does not steer the draw.
  if (!DataMgr::GetCouldCategory().empty()) (void)DataMgr::CanGetCateAsLimit();
  W kind = RandomADWALFAREType(W::NONE);
  switch (kind) {
    case W::CATEGORY:
      GetCateWelfare();
      action = [] { OnGiveCateRward(); };
      return W::CATEGORY;
    case W::COIN:
      // The amount is read when the action runs, not when the kind is drawn.
      action = [] { DataMgr::AddCoin(GetADWALFARECoinCount(), ItemNode::GAIN_TYPE::AD); };
      return W::COIN;
    case W::WHEEL:
      action = [] { UIMgr::Absent("UiWheelSurf"); };
      return W::WHEEL;
    // Whatever else the draw returns is paid as ideas too, so the returned kind and the action
    // agree.
    default:
      action = [] { DataMgr::AddIdea(GetADWALFAREIdeaCount(), ItemNode::GAIN_TYPE::AD); };
      return W::IDEA;
  }
}

void Welfare::GetCateWelfare() {
  const GameConfig& config = GameConfigs::gameConfig();
  const auto& items = config.AdRwardItems;
  if (!gAdCateDic) {
    gAdCateDic = RandomTable{};
    for (const AdRwardItem& r : items) gAdCateDic->emplace_back(r.itemNo, r.hitWeight);
  }
  int no = Utility::Random(*gAdCateDic, -1);
  // The drawn item number doubles as the position in the list, so the configured numbers must
  // follow the list's order. With three items, 0 to 2 pass.
  if (no < 0 || no >= static_cast<int>(items.size())) {
    Log::Error("Welfare: reward item ", no, " is not among the ", items.size(), " configured");
    return;
  }
  const AdRwardItem& r = items[no];
  // Type 4 is a chip. For a random one, cateIndex names a chip whose CateType gives the category
  // to draw from, and the drawn chip's No is stored in its place.
  if (r.randomCateChip && r.cateType == 4) {
    const auto& chips = config.categories.chips;
    if (r.cateIndex >= 0 && r.cateIndex < static_cast<int>(chips.size())) {
      if (const auto* chip = DataMgr::GetRandomChipByCateType(chips[r.cateIndex].CateType)) {
        curCateType = 4;
        curCateIndex = chip->No;
        return;
      }
    }
    Log::Error("Welfare: reward item ", no, " names no chip to draw from");
  }
  // Reached by fixed rewards, and also after a failed random draw, which then keeps the item's own
  // type and index.
  curCateType = r.cateType;
  curCateIndex = r.cateIndex;
}

void Welfare::OnGiveCateRward() {
  const GameConfig& config = GameConfigs::gameConfig();
  if (curCateType == 4) {
    const auto& chips = config.categories.chips;
    if (curCateIndex < 0 || curCateIndex >= static_cast<int>(chips.size())) {
      Log::Error("Welfare: no chip ", curCateIndex);
      return;
    }
    const auto& chip = chips[curCateIndex];
    // Checked at payment, since the item may have been unlocked or its chips completed after the
    // draw.
    if (DataMgr::CheckShopItemUnlock(chip.CateType, chip.CateIndex) ||
        DataMgr::CheckShopItemChipFull(chip.CateType, chip.CateIndex)) {
      // A chip for a finished item is worth its coins.
      DataMgr::AddCoin(chip.coin, ItemNode::GAIN_TYPE::AD);
      return;
    }
    DataMgr::AddShopItemChipCount(chip.CateType, chip.CateIndex, 1);
    return;
  }
  if (!DataMgr::CheckShopItemUnlock(curCateType, curCateIndex)) {
    DataMgr::SetShopItemUnlock(curCateType, curCateIndex, true);
    return;
  }
  // Owned since the offer was drawn: the skin stays owned and its price is paid instead.
  if (const auto* item = config.categories.GetItem(curCateType, curCateIndex))
    DataMgr::AddCoin(item->coin, ItemNode::GAIN_TYPE::AD);
}

// Goes through the same draw as the game, so kinds that cannot be paid in this scene count 0. A
// kind holding a quarter of the total weight should come out near 2500.
void Welfare::TestRandom() {
  std::vector<std::pair<W, int>> counts = {{W::CATEGORY, 0}, {W::COIN, 0}, {W::IDEA, 0}, {W::WHEEL, 0}};
  for (int i = 0; i < 10000; ++i) {
    W k = RandomADWALFAREType(W::NONE);
    for (auto& [kind, n] : counts)
      if (kind == k) ++n;
  }
  for (auto& [kind, n] : counts) Log::Info(KindName(kind), "概率为:", n);
}

}  // namespace ib
