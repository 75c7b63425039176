#pragma once
// The script on the root of every level resource: registers the level,
// prepares characters and props, counts flowers, and is the single place
// through which the boy's and the girl's animation requests reach their state
// machines and the sounds. Also carries the level's ink thresholds.
#include <map>
#include <string>
#include <vector>

#include "actors/Animations.h"
#include "platform/Engine.h"

namespace ib {

class Animator;
class Ball;
class GuideItem;
class Button;
class Player;
class Rigidbody2D;
class Switch;
class PlayableDirector;

/// A puzzle level (boy, girl, drawn lines) or, when the object's name starts
/// with "story", a story level played by a timeline.
class Level : public Component {
 public:
  Level();

  // Authored fields.
  int ink1 = 30;   ///< remaining ink above which 2 stars are earned
  int ink2 = 60;   ///< remaining ink above which 3 stars are earned
  int ink3 = 100;  ///< the ink budget; a win scores ink3 minus the used ink
  std::string levelName;
  Ref<Button> nextBtn;                    ///< story "skip" button
  Ref<Button> onClickBtn;                 ///< story tap area that speeds it up
  Ref<PlayableDirector> timeLine;         ///< the story's cut-scene
  std::vector<Ref<GuideItem>> guideItem;  ///< the level's tutorial tips

  // Found or counted at start.
  int flowerNeeds = 0;
  int flowerCount = 0;
  Ref<Rigidbody2D> ball;  ///< the boy's body
  Ref<Player> boy;
  Ref<Switch> girl;
  /// The boy's animation names by request.
  std::map<EAnimation, std::string> animationDic;

  /// The object's name starts with "story".
  bool storyLevel() const;
  bool GetEndState() const { return _gameEnd; }
  void SetEnd() { _gameEnd = true; }

  void StartPlay();
  void PlayBoyAnimation(EAnimation triggerName);
  void PlayBoyAudio(EAnimation triggerName);
  void BoyReRun();
  void PlayGirlAnimation(EAnimation_GIRL triggerName);
  void PlayGrilAudio(EAnimation_GIRL triggerName) {}
  /// Sets the float parameter `s` of the boy's state machine.
  void SetTrigger(const std::string& s, float value);
  /// 0 pauses the boy's state machine (guide pauses), 1 resumes it.
  void SetAnimatorSpeed(float value);
  void InitBoyHandFlower(bool isShow);
  void AddFlower();
  bool HasPass() const { return flowerCount >= flowerNeeds; }
  /// Stars that `usedInk` earns: the remaining ink (ink3 - used, not below 0)
  /// above ink2 gives 3, above ink1 gives 2, else 1.
  int StarsForInk(int usedInk) const;
  /// Every active body below the level sleeps and gets its x and y frozen.
  void StopAll();
  /// Every glass pane of the level may break from now on.
  void BoliBroke();
  /// End of a level's closing animation or of a story.
  void EndAnimation();
  bool CheckGuideing() const;
  bool CheckGuideTipsOver() const;
  void onSkipStory();
  void onAddStorySpeed();

  Animator* boyAnimator() const;

  void Start() override;

 private:
  bool _gameEnd = false;
  Ref<Animator> _boyAnimator;
};

}  // namespace ib
