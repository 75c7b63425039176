#pragma once
// The hint button of the in-level view: shows the level's recorded line for
// one idea, else for a rewarded video, else for coins; wobbles with a
// pulsing finger beside it when the player seems stuck (idle too long, or
// too many losses and retries); disabled from the first stroke on.
#include "platform/Engine.h"
#include "platform/Tween.h"

namespace ib {

class Button;
class Text;

class HintMgr : public Component {
 public:
  // Authored.
  Ref<Button> Hint;
  Ref<Text> HintNum;       ///< the player's ideas
  Ref<Text> HintCoin;      ///< coin price of one hint
  Ref<GameObject> state1;  ///< face: pay by video
  Ref<GameObject> state2;  ///< face: use an idea
  Ref<GameObject> state3;  ///< face: pay coins
  Ref<GameObject> finger;  ///< points at the button during the warning
  Ref<GameObject> icon;    ///< wobbles during the warning
  /// Says for a moment that the coin top-up is not there yet.
  Ref<GameObject> noCharge;

  // State.
  bool beginWarn = false;
  bool hintState = false;  ///< a rewarded video can pay for the hint
  int lastLevel = 0;       ///< level number the counters belong to
  float beginWarnTime = -1;
  int loseCount = 0;
  int resetCount = 0;
  TweenPtr fingerTweener, iconTweener;
  bool shakeEnd = true, scaleEnd = true;
  int shakeCount = 0;
  float lastShakeTime = 0;

  bool forbiddenHint() const { return _forbiddenHint; }
  /// Also switches the button on or off (and greys it when off).
  void SetForbiddenHint(bool value);
  bool isFree() const { return _isFree; }
  bool autoHint() const { return _autoHint; }

  void EnterLevel();
  void UpdateHintBtnState(bool updateBtnState);
  void UpdateDate();
  void OnClickHint();
  void OnStopShake(bool bResetForbiddenHint);
  void ResetWarnParam();
  void ResetLevel();
  void LoseLevel();
  bool CheckNeedAutoHint() const { return !_forbiddenHint && _autoHint; }
  void SetHintConfig(int hintResetMax, int hintLoseMax, int hintTimeMax, bool isFree);
  static bool HasConfig(int chap, int level);
  static bool GetHintState();
  static int GetLevelNo();
  /// The in-level view's hint button; null when the scene has none.
  static HintMgr* Current();

  void Awake() override;
  void Update() override;
  void OnDestroy() override;

 private:
  void OnCheckForbiddenHint();
  void CheckFreeHasHint();
  void ClearCounters();
  void OnShake();
  static void ShowHint();
  void ShowNoCharge();

  bool _isFree = false;
  bool _autoHint = true;
  int _hintResetMax = 2;
  int _hintLoseMax = 1;
  int _hintTimeMax = 60;
  bool _forbiddenHint = false;
};

}  // namespace ib
