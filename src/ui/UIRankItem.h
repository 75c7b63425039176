#pragma once
// One row of a rank list: position (a medal for the first three), avatar,
// name and the ranked value.
#include <memory>
#include <vector>

#include "platform/Engine.h"

namespace ib {

class Image;
class Sprite;
class Text;
struct RankInfo;

class UIRankItem : public Component {
 public:
  Ref<Text> rankText;
  Ref<Image> rankImage;
  Ref<Image> headImage;
  Ref<Text> nameText;
  Ref<Text> resultText;
  Ref<Image> bg;
  std::vector<std::shared_ptr<Sprite>> topThreeSprites;
  std::shared_ptr<Sprite> bgSprite;

  void SetInfo(const RankInfo& info);
  /// The player's own row: position from the server, everything else local.
  void InitMySelf(const RankInfo& info, bool isLevelRank);

 private:
  void ShowRank(int rank);
  void ShowHead(int headId);
  std::shared_ptr<Sprite> plainBg_;
  bool plainKept_ = false;
};

}  // namespace ib
