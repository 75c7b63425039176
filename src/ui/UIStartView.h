#pragma once
// Level select: one page of level tiles per chapter on a horizontal strip.
// A swipe, a sideways turn of the mouse wheel (or Shift and the wheel) or the
// arrow buttons pick the chapter and the strip glides to it.
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/Coroutine.h"
#include "platform/Engine.h"

namespace ib {

class Button;
class Image;
class Sprite;
class Text;

/// One level tile.
class StartItem : public Component {
 public:
  Ref<GameObject> star1, star2, star3;
  Ref<GameObject> lockobj;
  Ref<GameObject> complete;
  Ref<Image> bg;
  Ref<Button> BtnSelect;
  Ref<Text> levelNo;
  Ref<GameObject> UnLockObj;
  Ref<Text> UnLockLevel;
  /// Each chapter's own picture, for levels without a saved win picture.
  std::vector<std::shared_ptr<Sprite>> chapterPictures;

  void SetItemInfo(int chapIndex, int levelIndex, GameObject* parntRoot);
  void UpdateInfo();
  void OnBtnSelectClick();
  int chapIndex() const { return _chapIndex; }
  int levelIndex() const { return _levelIndex; }

 private:
  int _chapIndex = 0, _levelIndex = 0;
};

class UIStartView : public Component {
 public:
  Ref<GameObject> capterview;
  Ref<GameObject> itemcopy;
  Ref<GameObject> bg;
  Ref<Text> txtTotalStar, txtChapStar, txtChapName;
  Ref<Button> btnPrev, btnNext, btnReturn;

  /// Builds every page once; a sequence that the screen holder starts.
  Coroutine InitUI();
  void Show(bool isShow);
  /// Picks the chapter page (limited to the chapters there are); the level is not used.
  void SetCurrentChalLevel(int chapIndex, int levelIndex = 0);
  void UpdateUI();
  /// Redraws one tile; a level without a tile (story levels) is skipped.
  void UpdateIcon(int chapIndex, int levelIndex);
  /// Redraws the tiles a win of the current level can change.
  void OnLevelWin();
  /// A finished press moved by (dx, dy): a mostly horizontal one flips the chapter.
  void Slip(float dx, float dy);

  int currentChapIndex() const { return _currentChapIndex; }
  bool built() const { return _bInit; }
  StartItem* Item(int chapIndex, int levelIndex) const;
  /// Page width in canvas units.
  float pageWidth() const;

  void Awake() override;
  void Update() override;

 private:
  void CreateCapter(int index);

  bool _bInit = false;
  std::map<std::string, Ref<StartItem>> itemlist;
  int _currentChapIndex = 0;
  bool operate = false;
  Vector2 beginPos, endPos;
  float wheel_ = 0;      // sideways wheel motion not yet spent on a flip
  bool placed_ = false;  // the strip rests on the chosen page
};

}  // namespace ib
