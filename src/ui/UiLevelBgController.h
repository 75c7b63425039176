#pragma once
// The backgrounds of the theme in use: the screen and level pictures and the
// effect behind a level chosen per chapter (or per level), the title screen's
// picture and effect, and the fill tint of rectangle shapes.
#include <vector>

#include "challenge/LevelType.h"
#include "data/GameConfig.h"
#include "platform/Engine.h"

namespace ib {

class Image;
class FlatPicture;
class FlatBackdrop;

class UiLevelBgController : public Component {
 public:
  static Ref<UiLevelBgController> Instance;

  /// Screen pictures (level select, win panel, the rest) are drawn on their
  /// canvases; the level's picture is drawn in the world behind the level.
  Ref<FlatPicture> Bg, WinBg;
  Ref<FlatBackdrop> LevelBg;
  Ref<Image> LogoIcon;
  Ref<GameObject> BgEffectRoot, LogoEffectRoot;
  std::vector<Ref<FlatPicture>> OtherBgImages;
  std::vector<Ref<FlatBackdrop>> OtherLevelBgImages;

  void SetLevelBg(int levelBgNo, bool bgEffectShow);
  void EnterLevel(ELEVELTYPE type);
  void OnShowOrHideBgEffect(bool v);
  void OnHideBgEffect();
  void OnRecoverBgEffect();
  void OnShowOrHideLogoEffect(bool v);
  /// The shape colour of the current background; clear without one.
  Color GetRectColor() const;

  void Awake() override;
  void Start() override;
  void OnDestroy() override;

 private:
  void UpdateLevelBg(ELEVELTYPE type);
  void UpdateLogoEffect();
  const LevelBgItem* getCurLevelBgItem(int chap, int level) const;

  LevelBgGroup _levelBgGroup;
  bool _hasGroup = false;
  int _lastChapIndex = -1, _lastLevelIndex = -1;
  bool _lastBgEffectState = false;
};

/// Repeats one picture over several images.
class UIBgChange : public Component {
 public:
  Ref<Image> Reference;
  std::vector<Ref<Image>> Bgs;
  void Start() override;
};

}  // namespace ib
