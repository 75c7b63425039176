/*
 * Shows the rank service's level and score lists on two tabs that share one Tab structure and one
 * filling routine. Awake copies the bound widgets into the tabs, so it has to run before Refresh.
 * Each time the screen is enabled, Refresh fills both lists and the player's own rows, then calls
 * Select to show one tab and hide the other. The chosen tab is remembered in levelSelected_ and so
 * survives a refresh.
 */
#include "ui/UIRankView.h"

#include <algorithm>

#include "data/GameConfig.h"
#include "flow/GameController.h"
#include "platform/ComponentRegistry.h"
#include "platform/UI.h"
#include "services/AdmobManager.h"
#include "services/GameSound.h"
#include "services/RankDateMgr.h"
#include "ui/UIBlack.h"
#include "ui/UILogo.h"
#include "ui/UIMgr.h"
#include "ui/UIRankItem.h"

namespace ib {

namespace {
RegisterComponent<UIRankView> reg("UIRankView", [](auto& f) {
  f.Field("returnBtn", &UIRankView::returnBtn);
  f.Field("levelTabBtn", &UIRankView::levelTabBtn);
  f.Field("scoreTabBtn", &UIRankView::scoreTabBtn);
  f.Field("levelTabOn", &UIRankView::levelTabOn);
  f.Field("scoreTabOn", &UIRankView::scoreTabOn);
  f.Field("levelList", &UIRankView::levelList);
  f.Field("scoreList", &UIRankView::scoreList);
  f.Field("levelContent", &UIRankView::levelContent);
  f.Field("scoreContent", &UIRankView::scoreContent);
  f.Field("levelItem", &UIRankView::levelItem);
  f.Field("scoreItem", &UIRankView::scoreItem);
  f.Field("levelNoRank", &UIRankView::levelNoRank);
  f.Field("scoreNoRank", &UIRankView::scoreNoRank);
  f.Field("levelSelf", &UIRankView::levelSelf);
  f.Field("scoreSelf", &UIRankView::scoreSelf);
});

void Click() { GameSound::PlayUi(GameSound::STATE_UI::BUTTON_ONCLICK); }
void SetShown(const Ref<GameObject>& go, bool on) {
  if (go) go->SetActive(on);
}
}  // namespace

void UIRankView::Awake() {
  level_ = {levelList, levelContent, levelNoRank, levelItem, levelSelf, {}};
  score_ = {scoreList, scoreContent, scoreNoRank, scoreItem, scoreSelf, {}};
  // The row templates are only copied from, so they stay hidden; Fill activates the copies.
  for (Tab* t : {&level_, &score_})
    if (t->item) t->item->gameObject()->SetActive(false);
  if (levelTabBtn) levelTabBtn->onClick.AddListener([this] { Select(true); });
  if (scoreTabBtn) scoreTabBtn->onClick.AddListener([this] { Select(false); });
  if (returnBtn)
    returnBtn->onClick.AddListener([this] {
      Click();
      // The view may be gone by the time the callback runs, so it is held by a Ref and checked
      // there, not used through a bare this.
      Ref<UIRankView> self(this);
      UIBlack::Run([self] {
        if (self) self->Show(false);
        UIMgr* ui = UIMgr::Current();
        if (ui && ui->logo)
          ui->logo->Show(true);
        else
          UIMgr::Absent("UILogo");
      });
    });
}

void UIRankView::OnEnable() { Refresh(); }

void UIRankView::Show(bool isShow) {
  gameObject()->SetActive(isShow);
  if (isShow && AdmobManager::Instance) AdmobManager::Instance->ShowBannerAd(true);
}

void UIRankView::Refresh() {
  GameController* c = GameController::Instance.get();
  RankDateMgr* rank = c ? c->RankDateMgr.get() : nullptr;
  // Stands in for the list when there is no rank service; it is static because Fill takes it by
  // reference, like the service's own lists.
  static const std::vector<RankInfo> none;
  Fill(level_, rank ? rank->GetLevelRankInfos() : none, levelSelected_);
  Fill(score_, rank ? rank->GetScoreRankInfos() : none, !levelSelected_);
  const RankInfo unranked;
  if (level_.self) level_.self->InitMySelf(rank ? rank->GetSelfLevelRankInfo() : unranked, true);
  if (score_.self) score_.self->InitMySelf(rank ? rank->GetSelfScoreRankInfo() : unranked, false);
  Select(levelSelected_);
}

void UIRankView::Fill(Tab& tab, const std::vector<RankInfo>& infos, bool selected) {
  SetShown(tab.noRank, infos.empty() && selected);
  SetShown(tab.list, !infos.empty() && selected);
  // The cap is raised to 0 before the cast, as a negative setting would turn into a huge size_t.
  // With a cap of 50, a list of 80 entries gives 50 rows and a list of 20 gives 20.
  const size_t cap = static_cast<size_t>(std::max(GameConfigs::gameConfig().EnterRankNO, 0));
  const size_t shown = std::min(infos.size(), cap);
  for (size_t i = 0; i < shown; ++i) {
    // Rows from the last fill are reused; a new one is made only past the end of the vector or
    // where the old row has been destroyed.
    if (i >= tab.rows.size() || !tab.rows[i]) {
      if (!tab.item || !tab.content) break;
      UIRankItem* row = Instantiate(tab.item.get(), tab.content.get());
      row->transform()->SetLocalScale({1, 1, 1});
      if (i >= tab.rows.size())
        tab.rows.emplace_back(row);
      else
        tab.rows[i] = row;
    }
    tab.rows[i]->gameObject()->SetActive(true);
    tab.rows[i]->SetInfo(infos[i]);
  }
  // Rows past what this answer shows go.
  for (size_t i = shown; i < tab.rows.size(); ++i) {
    if (!tab.rows[i]) continue;
    tab.rows[i]->gameObject()->SetActive(false);
    Destroy(tab.rows[i]->gameObject());
  }
  // The check lets resize only shrink the vector. When a missing template ended the loop early
  // there are fewer rows than shown, and growing would add empty refs.
  if (tab.rows.size() > shown) tab.rows.resize(shown);
}

void UIRankView::Select(bool level) {
  // Compared before the field is overwritten, so that the click sounds only on a real change of
  // tab and the call from Refresh stays silent.
  if (level != levelSelected_) Click();
  levelSelected_ = level;
  GameController* c = GameController::Instance.get();
  RankDateMgr* rank = c ? c->RankDateMgr.get() : nullptr;
  for (bool isLevel : {true, false}) {
    Tab& t = isLevel ? level_ : score_;
    const bool on = isLevel == level;
    const bool any = rank && !(isLevel ? rank->GetLevelRankInfos() : rank->GetScoreRankInfos()).empty();
    SetShown(t.list, on && any);
    SetShown(t.noRank, on && !any);
    if (t.self) t.self->gameObject()->SetActive(on);
  }
  SetShown(levelTabOn, level);
  SetShown(scoreTabOn, !level);
}

}  // namespace ib
