#pragma once
// The rank client: registers the player (anonymously first, later with a
// nickname and an avatar), uploads progress after wins and fetches the
// level rank and the score rank with the player's own positions.
#include <string>
#include <vector>

#include "platform/Engine.h"

namespace ib {

struct RankInfo {
  struct RankUserInfo {
    int headId = 0;
    std::string nickName;
  };
  int rank = 0;  ///< 1-based; below 1: not ranked
  int score = 0;
  std::string userInfo;  ///< JSON text of a RankUserInfo, as the server sends it
  RankUserInfo userInfoTrue;
};

class RankDateMgr : public Component {
 public:
  static constexpr const char* anonymitykey = "anonymity";

  std::vector<RankInfo> ScoreRankInfos, LevelRankInfos;
  RankInfo SelfScoreRankInfo, SelfLevelRankInfo;

  void OnGetRankInfos();
  void OnSetRankInfo();
  void OnChangeUserInfo(const std::string& nickName, int headIndex);
  void SetLevelScore(int chapIndex, int levelIndex, int score);
  int GetLevelScore(int chapIndex, int levelIndex) const;
  /// Sum of the best scores of every non-story level of every chapter.
  int GetAllLevelScore() const;
  const std::vector<RankInfo>& GetScoreRankInfos() const { return ScoreRankInfos; }
  const std::vector<RankInfo>& GetLevelRankInfos() const { return LevelRankInfos; }
  const RankInfo& GetSelfScoreRankInfo() const { return SelfScoreRankInfo; }
  const RankInfo& GetSelfLevelRankInfo() const { return SelfLevelRankInfo; }

  std::string GetChangeRankNameUrl() const;
  std::string GetChangeNameUrl() const;
  std::string GetChangeRankInfoUrl() const;
  std::string GetGetRankInfoUrl() const;

  /// Applies a rank list answer; false (lists kept) when it holds none.
  bool OnRankAnswer(const std::string& text);
  /// Percent-encodes every byte but letters, digits and "-_.~" (UTF-8 stays UTF-8).
  static std::string EncodeQueryValue(const std::string& text);

  void Awake() override;

 private:
  std::string GetLevelScoreKey(int chapIndex, int levelIndex) const;
  // Sends a request whose answer is only logged; `onSuccess` runs on "success".
  void Send(const std::string& url, std::function<void()> onSuccess = nullptr);

  int _lastUpdateScore = 0;
  std::string _levelScoreKey = "levelScoreKey";
};

}  // namespace ib
