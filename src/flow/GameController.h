#pragma once
// The main scene's game controller: start-up, the choice between the title
// screen and direct entry, and the single entry point through which screens,
// the line painter and the characters enter, start, win and leave a level.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "data/DataMgr.h"
#include "data/GameConfig.h"
#include "flow/GameLevelMgr.h"
#include "platform/Coroutine.h"
#include "platform/Engine.h"
#include "ui/UIMgr.h"

namespace ib {

class Level;
class RankDateMgr;

/// Lives on one object of the main scene and is reached through `Instance`.
/// Owns the puzzle-level manager and the screen holder; services are reached
/// through GameHooks until their modules provide them.
class GameController : public Component {
 public:
  enum class EFunctionSwitch { eShop = 1, eAd = 2 };

  // Authored fields.
  int testABType = 0;  ///< editor value; the flow does not read it
  /// One configuration per A/B group (index 0 to 3, DataMgr::GetDeviceAbType); all four must be set.
  std::vector<std::shared_ptr<GameConfig>> abConfigs;
  bool showDebugStory = false;  ///< the level-select view lists story levels too
  /// No screens, no level entry, no switch request, no logging, no win bookkeeping.
  bool testscene = false;
  int TargetFrameRate = 60;  ///< frames a second, applied on creation
  /// Off when the caller picks the first level itself (a level played from the command line).
  bool enterLevelAtStart = true;

  /// The controller of the running scene; null when there is none.
  static Ref<GameController> Instance;

  /// Created on creation of the controller.
  std::unique_ptr<ib::GameLevelMgr> GameLevelMgr;
  /// The screen holder of the main scene.
  Ref<UIMgr> uimgr;
  /// The rank client, added to the controller's object on creation.
  Ref<ib::RankDateMgr> RankDateMgr;

  // Derived state.
  Level* level() const;
  void SetLevel(Level* l);
  /// The configuration in effect: abConfigs[DataMgr::GetDeviceAbType()]; null (logged) when missing.
  GameConfig* gameConfig() const;
  int CurrStar() const;
  void SetCurrStar(int star);

  // Screens (each does nothing in test-scene mode).
  void OnGameStart();
  void ShowStart();
  void ShowNickName();
  /// `beforview`: the screen to return to (Mission 0, Setting 1).
  void ShowAdjust(int beforview);
  /// `eBeforView`: the screen to return to (home 0, mission 1, shop 2, iceLevel 3).
  void ShowCharge(int eBeforView);

  // Level flow.
  void UnloadCurrentLevel();
  void EnterLevel(int chapindex, int levelindex, bool blogEnter);
  void EnterCurrentLevel(bool blogEnter);
  void EnterNextLevel();
  int GetCurLevelNo() const;
  int GetCurrentChapIndex() const;
  int GetCurrentLevelIndex() const;
  /// Every active story prop below the level shows its before-play look.
  void Begin();
  /// Play starts with the first finished stroke.
  void StartPlaying();
  void Win();
  int GetLevelScore() const;
  /// Writes the won level's thumbnail (see GameLevelMgr::CaptureScreen).
  bool CaptureScreen(bool dev);
  /// Plays the recorded hint line of the current level.
  void CreatePrompt();
  /// The painter's ink report: the in-level view turns used ink into stars.
  void OnInkChanged(int ink);

  /// The one way to ask for an advertisement. `type` is the reward kind
  /// (0 NONE: a plain interstitial whose `complete` is never run; 1..7 a
  /// rewarded video whose `complete` runs when the reward is earned, before
  /// the ad record is sent); `level` the level number or -1.
  void PlayAds(int type, std::function<void()> complete, int level);
  /// Shows the per-level offer screen, then runs `callback` at once if set.
  void Push(std::function<void()> callback);

  // Remote function switches.
  std::string GetSwitchURL() const;
  void RequestSwichtData();
  bool CheckFunSwitch(EFunctionSwitch type) const;
  SwitchData& switchData() { return _switchData; }
  /// Applies a switch answer; false (logged, defaults kept) when it is not a switch record.
  bool OnSwitchAnswer(const std::string& text);

  /// Runs a multi-frame step (level loading) on the controller's frame loop.
  void RunSequence(Coroutine co);

  void Awake() override;
  void Start() override;
  void LateUpdate() override;
  void OnApplicationFocus(bool focus) override;
  void OnDestroy() override;

 private:
  SwitchData _switchData;
};

}  // namespace ib
