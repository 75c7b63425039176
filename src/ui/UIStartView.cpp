/*
 * Builds and drives the level selection: one page per chapter, laid side by side on a strip, with
 * a tile per level. InitUI makes the pages once through CreateCapter and records the tiles in
 * itemlist, by which later refreshes find them. Buttons, swipes and the wheel only change
 * _currentChapIndex; Update then slides the strip towards that page frame by frame. After a win,
 * OnLevelWin refreshes just the tiles the result can affect. A tapped tile that is not locked
 * enters its level through UIBlack and the game controller.
 */
#include "ui/UIStartView.h"

#include <algorithm>
#include <cmath>

#include "data/DataMgr.h"
#include "flow/GameController.h"
#include "platform/ComponentRegistry.h"
#include "platform/Input.h"
#include "platform/Log.h"
#include "platform/Sprite.h"
#include "platform/UI.h"
#include "services/AdmobManager.h"
#include "services/GameSound.h"
#include "ui/UIBlack.h"
#include "ui/UILogo.h"
#include "ui/UIMgr.h"
#include "ui/UIPress.h"

namespace ib {

namespace {

RegisterComponent<StartItem> itemReg("StartItem", [](auto& f) {
  f.Field("star1", &StartItem::star1);
  f.Field("star2", &StartItem::star2);
  f.Field("star3", &StartItem::star3);
  f.Field("lockobj", &StartItem::lockobj);
  f.Field("complete", &StartItem::complete);
  f.Field("bg", &StartItem::bg);
  f.Field("BtnSelect", &StartItem::BtnSelect);
  f.Field("levelNo", &StartItem::levelNo);
  f.Field("UnLockObj", &StartItem::UnLockObj);
  f.Field("UnLockLevel", &StartItem::UnLockLevel);
  f.Field("chapterPictures", &StartItem::chapterPictures);
});

RegisterComponent<UIStartView> viewReg("UIStartView", [](auto& f) {
  f.Field("capterview", &UIStartView::capterview);
  f.Field("itemcopy", &UIStartView::itemcopy);
  f.Field("bg", &UIStartView::bg);
  f.Field("txtTotalStar", &UIStartView::txtTotalStar);
  f.Field("txtChapStar", &UIStartView::txtChapStar);
  f.Field("txtChapName", &UIStartView::txtChapName);
  f.Field("btnPrev", &UIStartView::btnPrev);
  f.Field("btnNext", &UIStartView::btnNext);
  f.Field("btnReturn", &UIStartView::btnReturn);
});

void SetShown(const Ref<GameObject>& go, bool on) {
  if (go) go->SetActive(on);
}
template <class C>
void SetShown(const Ref<C>& c, bool on) {
  if (c) c->gameObject()->SetActive(on);
}

// The separator keeps keys apart: chapter 1, level 12 gives "1_12" and chapter 11, level 2 gives
// "11_2", where bare digits would make both "112".
std::string TileKey(int chap, int level) { return std::to_string(chap) + "_" + std::to_string(level); }

// Gives -1 when there are no chapters: InitUI's loop then makes no pages, and SetCurrentChalLevel
// raises the limit to 0.
int LastChapter() { return static_cast<int>(DataMgr::GetAbCapter().size()) - 1; }

}  // namespace

// ---- tile ------------------------------------------------------------------

void StartItem::SetItemInfo(int chapIndex, int levelIndex, GameObject* parntRoot) {
  _chapIndex = chapIndex;
  _levelIndex = levelIndex;
  if (BtnSelect) {
    // Each call adds another listener, so a tile is to be set up once; later changes go through
    // UpdateInfo.
    BtnSelect->onClick.AddListener([self = Ref<StartItem>(this)] {
      if (self) self->OnBtnSelectClick();
    });
    UIPress::AddTo(BtnSelect->gameObject());
  }
  if (levelNo) levelNo->text = DataMgr::GetLevelName(chapIndex, levelIndex);
  gameObject()->name = std::to_string(levelIndex);
  gameObject()->SetActive(true);
  gameObject()->transform()->SetParent(parntRoot ? parntRoot->transform() : nullptr, false);
  gameObject()->transform()->localScale = {1, 1, 1};
  UpdateInfo();
}

void StartItem::UpdateInfo(bool picture) {
  // The picture saved at the last win; else the chapter's built-in one (the tile's own past the list).
  if (bg && picture) {
    // With picture false this block is skipped and the tile keeps the picture it has, while lock,
    // stars and hint are still refreshed.
    if (!DataMgr::GetLevelBgSource(_chapIndex, _levelIndex).file.empty())
      bg->overrideSprite = DataMgr::GetLevelBg(_chapIndex, _levelIndex);
    else if (_chapIndex >= 0 && _chapIndex < static_cast<int>(chapterPictures.size()))
      bg->overrideSprite = chapterPictures[_chapIndex];
  }
  const bool unlocked = DataMgr::GetLevelIsUnlocked(_chapIndex, _levelIndex);
  SetShown(lockobj, !unlocked);
  // Two stars light star1 and star2 and leave star3 dark; one star is enough for the complete
  // mark.
  const int s = DataMgr::GetLevelStar(_chapIndex, _levelIndex);
  SetShown(star1, s > 0);
  SetShown(star2, s > 1);
  SetShown(star3, s > 2);
  SetShown(complete, s > 0);
  const UnLockLevelInfo* info = DataMgr::GetUnLockLevelInfo(_chapIndex, _levelIndex);
  // The hint naming the level to pass appears only while this level is locked and has an unlock
  // rule.
  SetShown(UnLockObj, info && !unlocked);
  if (info && !unlocked && UnLockLevel)
    UnLockLevel->text = "Level " + DataMgr::GetLevelName(info->PassChapterIndex, info->PassLevelIndex);
}

void StartItem::OnBtnSelectClick() {
  // The lock picture decides, not a fresh query, so a newly opened level reacts to taps only after
  // UpdateInfo has run for its tile.
  if (lockobj && lockobj->activeSelf()) {
    GameSound::PlayUi(GameSound::STATE_UI::BUTTON_CANCEL);
    return;
  }
  GameSound::PlayUi(GameSound::STATE_UI::BUTTON_CONFIRM);
  // Copied so that the callback does not need the tile, which may be gone when it runs.
  const int chapIndex = _chapIndex, levelIndex = _levelIndex;
  UIBlack::Run([chapIndex, levelIndex] {
    GameController* c = GameController::Instance.get();
    if (!c) return;
    const int chapter = DataMgr::GetCurrentChapByChap(chapIndex, false);
    const int level = DataMgr::GetCurrentLevelByLevel(chapter, levelIndex, false);
    c->EnterLevel(chapter, level, true);
  });
}

// ---- view ------------------------------------------------------------------

void UIStartView::Awake() {
  _bInit = false;
  gameObject()->SetActive(false);
  if (btnPrev)
    btnPrev->onClick.AddListener([this] {
      // May ask for -1 on the first page; SetCurrentChalLevel brings the index back into range.
      SetCurrentChalLevel(_currentChapIndex - 1);
      GameSound::PlayUi(GameSound::STATE_UI::BUTTON_ONCLICK);
    });
  if (btnNext)
    btnNext->onClick.AddListener([this] {
      SetCurrentChalLevel(_currentChapIndex + 1);
      GameSound::PlayUi(GameSound::STATE_UI::BUTTON_ONCLICK);
    });
  if (btnReturn)
    btnReturn->onClick.AddListener([this] {
      UIMgr* ui = UIMgr::Current();
      if (ui && ui->logo)
        ui->logo->Show(true);
      else
        UIMgr::Absent("UILogo");
      Show(false);
      GameSound::PlayUi(GameSound::STATE_UI::BUTTON_CANCEL);
    });
  for (const Ref<Button>& b : {btnPrev, btnNext, btnReturn})
    if (b) UIPress::AddTo(b->gameObject());
}

float UIStartView::pageWidth() const {
  // The strip's width, each page's offset and the strip's resting place all use this value, so
  // they agree even on the fallback width.
  RectTransform* r = capterview ? capterview->rect() : nullptr;
  return r ? r->sizeDelta.x : 640.0f;
}

Coroutine UIStartView::InitUI() {
  if (_bInit) co_return;
  // Set before the building starts, so that a second run returns at once instead of making the
  // pages twice.
  _bInit = true;
  SetShown(itemcopy, false);
  SetShown(capterview, false);
  if (bg) {
    // Goes from the last child down, so that removing one cannot shift the indices still to be
    // visited.
    for (int i = bg->transform()->childCount() - 1; i >= 0; --i) Destroy(bg->transform()->GetChild(i)->gameObject());
    RectTransform& strip = UILayout::RectOf(bg.get());
    // Three chapters on pages 640 wide make a strip 1920 wide.
    strip.sizeDelta = {pageWidth() * static_cast<float>(DataMgr::GetAbCapter().size()), 0};
  }
  itemlist.clear();
  for (int i = 0; i <= LastChapter(); ++i) CreateCapter(i);
  SetCurrentChalLevel(0);
  // Reported only after the pages and tiles exist and the first chapter is selected.
  if (UIMgr* ui = UIMgr::Current()) ui->SetStartInitFinish();
  co_await NextFrame();
}

void UIStartView::CreateCapter(int index) {
  if (!capterview || !bg || !itemcopy) {
    Log::Error("UIStartView: the page or tile template is missing");
    return;
  }
  GameObject* page = Instantiate(capterview.get(), bg.get());
  page->name = "chapter" + std::to_string(index);
  page->SetActive(true);
  page->transform()->localScale = {1, 1, 1};
  Transform* content = page->transform()->Find("Viewport/Content");
  // Tiles go into the page's scroll content, or straight into the page when the template has none.
  GameObject* parent = content ? content->gameObject() : page;
  const auto& chapter = DataMgr::GetAbCapter()[index];
  GameController* c = GameController::Instance.get();
  const bool showStory = c && c->showDebugStory;
  for (int level = 0; level < static_cast<int>(chapter.LevelPath.size()); ++level) {
    // A skipped story level leaves a gap and the others keep their indices: if level 3 is a story,
    // the tiles run 2, 4. Item returns null for 3, which UpdateIcon ignores.
    if (!showStory && DataMgr::IsStoryLevel(index, level)) continue;
    GameObject* tile = Instantiate(itemcopy.get(), parent);
    StartItem* item = tile->GetComponent<StartItem>();
    if (!item) {
      Log::Error("UIStartView: the tile template has no StartItem");
      Destroy(tile);
      return;
    }
    item->SetItemInfo(index, level, parent);
    itemlist[TileKey(index, level)] = item;
  }
  RectTransform& r = UILayout::RectOf(page);
  // Page 2 at width 640 lies 1280 to the right of the template's position; Update moves the strip
  // to -1280 to bring it into view.
  r.anchoredPosition.x += pageWidth() * static_cast<float>(index);
}

void UIStartView::Show(bool isShow) {
  // The banner is the opposite of the screen: hidden while the levels are shown and back when they
  // close.
  if (AdmobManager::Instance) AdmobManager::Instance->ShowBannerAd(!isShow);
  gameObject()->SetActive(isShow);
  SetEnabled(isShow);
  placed_ = false;  // say where the strip rests once it is seen
  UpdateUI();
}

void UIStartView::SetCurrentChalLevel(int chapIndex, int) {
  // With five chapters, 5 becomes 4 and -1 becomes 0. Without chapters the result is 0, so
  // UpdateUI checks the index again before it reads a name.
  _currentChapIndex = std::clamp(chapIndex, 0, std::max(0, LastChapter()));
  UpdateUI();
}

void UIStartView::UpdateUI() {
  const auto& capters = DataMgr::GetAbCapter();
  if (txtChapStar) txtChapStar->text = DataMgr::GetChapStar(_currentChapIndex);
  if (txtTotalStar) txtTotalStar->text = DataMgr::GetTotalStar();
  SetShown(btnPrev, _currentChapIndex > 0);
  SetShown(btnNext, _currentChapIndex < LastChapter());
  if (txtChapName && _currentChapIndex < static_cast<int>(capters.size()))
    txtChapName->text = capters[_currentChapIndex].name;
}

StartItem* UIStartView::Item(int chapIndex, int levelIndex) const {
  auto it = itemlist.find(TileKey(chapIndex, levelIndex));
  return it == itemlist.end() ? nullptr : it->second.get();
}

void UIStartView::UpdateIcon(int chapIndex, int levelIndex, bool picture) {
  if (StartItem* item = Item(chapIndex, levelIndex)) item->UpdateInfo(picture);
}

void UIStartView::OnLevelWin() {
  GameController* c = GameController::Instance.get();
  if (!c) return;
  const int chap = c->GetCurrentChapIndex(), level = c->GetCurrentLevelIndex();
  // The level just won keeps its picture and only gets its stars and marks renewed.
  UpdateIcon(chap, level, false);
  const int curChap = DataMgr::GetCurrentChap(false);
  UpdateIcon(curChap, DataMgr::GetCurrentLevel(curChap, false));
  if (!DataMgr::CheckPassAllLevel() && chap < LastChapter()) {
    int nextChap = chap, next = DataMgr::GetCurrentLevel(chap, false);
    // If the chapter's current level is still the one just won, the refresh moves on: after level
    // 9 of chapter 0 with 9 still current, it is chapter 1's current level. The check against
    // LastChapter above keeps chap + 1 in range.
    if (next == level) {
      nextChap = chap + 1;
      next = DataMgr::GetCurrentLevel(nextChap, false);
    }
    UpdateIcon(nextChap, next);
  }
  // Passing this level may open one elsewhere through an unlock rule; its tile is refreshed too,
  // so that its lock goes.
  if (const UnLockLevelInfo* info = DataMgr::GetUnLockLevelInfoByPass(chap, level))
    UpdateIcon(info->UnLockChapterIndex, info->UnLockLevelIndex);
}

void UIStartView::Slip(float dx, float dy) {
  // Mostly vertical moves are ignored, so scrolling the tiles does not turn the page: dx 50 with
  // dy 80 does nothing, dx 80 with dy 50 goes to the previous chapter.
  if (std::fabs(dx) <= std::fabs(dy)) return;
  if (dx > 0 && _currentChapIndex > 0)
    SetCurrentChalLevel(_currentChapIndex - 1);
  else if (dx < 0 && _currentChapIndex < LastChapter())
    SetCurrentChalLevel(_currentChapIndex + 1);
}

void UIStartView::Update() {
  // While a finger is down the mouse is not read, so one gesture is not taken from both sources.
  if (Input::touchCount() > 0) {
    const Touch t = Input::GetTouch(0);
    if (t.phase == TouchPhase::Began) beginPos = t.position;
    if (t.phase == TouchPhase::Ended) {
      endPos = t.position;
      operate = true;
    }
  } else {
    if (Input::GetMouseButtonDown(0)) beginPos = Input::mousePosition();
    if (Input::GetMouseButtonUp(0)) {
      endPos = Input::mousePosition();
      operate = true;
    }
  }
  if (operate) {
    Slip(endPos.x - beginPos.x, endPos.y - beginPos.y);
    operate = false;
  }
  // A notch to the right is a swipe to the left (the next chapter); a smooth wheel adds up to a notch.
  wheel_ += Input::mouseScrollDelta().x;
  // Scrolling 0.4 a frame reaches 1.2 in the third frame, turns one page and starts again from 0;
  // the extra 0.2 is dropped.
  if (std::fabs(wheel_) >= 1) {
    Slip(wheel_ > 0 ? -1.0f : 1.0f, 0);
    wheel_ = 0;
  }
  if (!bg) return;
  RectTransform& strip = UILayout::RectOf(bg.get());
  // Chapter 2 at width 640 gives x = -1280; y is taken from the strip itself, so only x moves.
  const Vector2 target{-static_cast<float>(_currentChapIndex) * pageWidth(), strip.anchoredPosition.y};
  const Vector2 d = target - strip.anchoredPosition;
  if (std::sqrt(d.x * d.x + d.y * d.y) > 1) {
    // Covers a share of the remaining way: at 60 frames a second about a sixth each frame, so the
    // strip slows as it nears. The last unit is snapped below, since such steps alone would only
    // creep closer.
    strip.anchoredPosition = Vector2::Lerp(strip.anchoredPosition, target, 10 * Time::deltaTime());
    placed_ = false;
  } else {
    strip.anchoredPosition = target;
    // Logged once per arrival, as placed_ stays true until the strip moves or Show clears it.
    // Adding 0.0f turns the -0 of chapter 0 into a plain 0.
    if (!placed_) Log::Info("UIStartView: chapter ", _currentChapIndex, " in place at x ", target.x + 0.0f);
    placed_ = true;
  }
}

}  // namespace ib
