#pragma once
// Tutorial tips placed in a level: panels that fade in one after another and
// move on with a tap. A guide starts with the level and ends when play
// starts, or starts when the boy enters its region (`GuideRegion`), then
// optionally freezing him while the tips show.
#include <vector>

#include "platform/Engine.h"
#include "platform/Tween.h"

namespace ib {

class CanvasGroup;
class Collider2D;

class GuideItem : public Component {
 public:
  // Authored.
  bool isLevelBeginTrigger = false;
  bool guidePause = false;   ///< a region guide freezes the boy while it shows
  bool bFirst = false;       ///< only on the player's current level
  float delayGuideTime = 0;  ///< seconds from entering the region to the first tip
  std::vector<Ref<CanvasGroup>> TipsCanvasGroup;
  float tipsShowTime = 0.3f;  ///< seconds of every fade
  float tipsHideTime = 0;
  Ref<GameObject> ballonManager;  ///< optional balloon frozen with the boy

  // State.
  bool bTrigger = false;
  bool bTriggerOver = false;
  bool tipsShowing = false;
  int curTipsIndex = 0;
  TweenPtr delayTriggerTweener, tipsShowTweener;
  bool isTouch = false;

  bool CheckTriggering() const { return bTrigger && !bTriggerOver; }
  /// False while tips are still to come after the one on screen.
  bool CheckTipsOver() const;
  bool CheckIsFirst() const;
  void TriggerEnter(Collider2D* other);
  void OnTrigger();
  void OnOverTrigger();
  void LevelStartPlay();
  void OnPause(bool value);

  void Start() override;
  void Update() override;
  void OnDestroy() override;

 private:
  void DoTipsShow(float to, float from, std::function<void()> complete = nullptr);
  void HideAllTips();
  CanvasGroup* Tip(int index) const;
  bool closing_ = false;
};

/// A trigger area that starts its guide when the boy enters it.
class GuideRegion : public Component {
 public:
  Ref<ib::GuideItem> GuideItem;
  void OnTriggerEnter2D(Collider2D* other) override;
};

}  // namespace ib
