#pragma once
// The rank list screen: the level rank and the score rank on two tabs, each
// with the player's own row under it.
#include <vector>

#include "platform/Engine.h"

namespace ib {

class Button;
class UIRankItem;
struct RankInfo;

class UIRankView : public Component {
 public:
  Ref<Button> returnBtn, levelTabBtn, scoreTabBtn;
  /// Marks of the selected tab.
  Ref<GameObject> levelTabOn, scoreTabOn;
  Ref<GameObject> levelList, scoreList;        ///< scroll views
  Ref<GameObject> levelContent, scoreContent;  ///< their contents
  Ref<UIRankItem> levelItem, scoreItem;        ///< row templates
  Ref<GameObject> levelNoRank, scoreNoRank;    ///< "no ranking yet" notes
  Ref<UIRankItem> levelSelf, scoreSelf;        ///< the player's own rows

  void Show(bool isShow);
  /// Fills both tabs from the rank client's last lists.
  void Refresh();

  void Awake() override;
  void OnEnable() override;

 private:
  struct Tab {
    Ref<GameObject> list, content, noRank;
    Ref<UIRankItem> item, self;
    std::vector<Ref<UIRankItem>> rows;
  };
  void Fill(Tab& tab, const std::vector<RankInfo>& infos, bool selected);
  void Select(bool level);
  Tab level_, score_;
  bool levelSelected_ = true;
};

}  // namespace ib
