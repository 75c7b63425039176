/*
 * Fills one row of a rank list. SetInfo takes the whole row from a rank entry, while InitMySelf
 * takes only the position from it and reads name, avatar and result from local data. Both share
 * ShowRank and ShowHead, and widgets the row lacks are skipped.
 */
#include "ui/UIRankItem.h"

#include "data/DataMgr.h"
#include "data/GameConfig.h"
#include "data/PrefKeys.h"
#include "flow/GameController.h"
#include "platform/ComponentRegistry.h"
#include "platform/Prefs.h"
#include "platform/Resources.h"
#include "platform/Sprite.h"
#include "platform/UI.h"
#include "services/RankDateMgr.h"

namespace ib {

namespace {
RegisterComponent<UIRankItem> reg("UIRankItem", [](auto& f) {
  f.Field("rankText", &UIRankItem::rankText);
  f.Field("rankImage", &UIRankItem::rankImage);
  f.Field("headImage", &UIRankItem::headImage);
  f.Field("nameText", &UIRankItem::nameText);
  f.Field("resultText", &UIRankItem::resultText);
  f.Field("bg", &UIRankItem::bg);
  f.Field("topThreeSprites", &UIRankItem::topThreeSprites);
  f.Field("bgSprite", &UIRankItem::bgSprite);
});

constexpr const char* kNone = "——";
}  // namespace

void UIRankItem::ShowRank(int rank) {
  // With three medal sprites, rank 3 shows topThreeSprites[2] and rank 4 its number. The size
  // check makes rank 3 fall back to its number when only two sprites are set.
  const bool medal = rank >= 1 && rank <= 3 && rank <= static_cast<int>(topThreeSprites.size());
  if (rankImage) {
    rankImage->gameObject()->SetActive(medal);
    if (medal) rankImage->sprite = topThreeSprites[rank - 1];
  }
  if (rankText) {
    rankText->gameObject()->SetActive(!medal);
    rankText->text = rank < 1 ? kNone : std::to_string(rank);
  }
}

void UIRankItem::ShowHead(int headId) {
  const auto& heads = GameConfigs::gameConfig().UserInfoConfig.HeadSprites;
  if (!headImage || heads.empty()) return;
  // An avatar this build does not have shows the first one.
  const auto& ref = heads[headId >= 0 && headId < static_cast<int>(heads.size()) ? headId : 0].RankHeadSprite;
  if (!ref.path.empty())
    if (auto sprite = Resources::Load<Sprite>(ref.path)) headImage->sprite = sprite;
}

void UIRankItem::SetInfo(const RankInfo& info) {
  ShowRank(info.rank);
  if (nameText) nameText->text = info.userInfoTrue.nickName;
  ShowHead(info.userInfoTrue.headId);
  if (resultText) resultText->text = std::to_string(info.score);
  if (!bg) return;
  // A reused row keeps the template's background for odd ranks.
  if (!plainKept_) plainBg_ = bg->sprite, plainKept_ = true;
  // Rank 2 gets bgSprite and rank 3 the plain background. The plain one is kept before the first
  // change, since a reused row may already wear the even one.
  bg->sprite = info.rank % 2 == 0 && bgSprite ? bgSprite : plainBg_;
}

void UIRankItem::InitMySelf(const RankInfo& info, bool isLevelRank) {
  ShowRank(info.rank);
  if (nameText)
    nameText->text = PlayerPrefs::HasKey(PrefKeys::nickNmaeKey) ? PlayerPrefs::GetString(PrefKeys::nickNmaeKey) : kNone;
  ShowHead(PlayerPrefs::GetInt(PrefKeys::iconKey, 0));
  int result = 0;
  // The level tab shows the highest level, the other tab the total score, which stays 0 without a
  // controller or rank service.
  if (isLevelRank) {
    result = DataMgr::GetMaxLevel();
  } else if (GameController* c = GameController::Instance.get(); c && c->RankDateMgr) {
    result = c->RankDateMgr->GetAllLevelScore();
  }
  if (resultText) resultText->text = std::to_string(result);
}

}  // namespace ib
