#pragma once
// The in-level view: the HUD over a puzzle level (title, coins, flowers, ink
// bar and its stars, retry, home, the settings drawer) and the win panel with
// its video offers and the one-time panels that may follow a win.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "challenge/LevelType.h"
#include "data/AdNode.h"
#include "platform/Engine.h"

namespace ib {

class Text;
class Image;
class Button;
class Toggle;
class InputField;
class Evaluation;
class HintMgr;
class StarlRwardBoxLogo;
class LevelRwardBoxLogo;

class UIGameView : public Component {
 public:
  // HUD.
  Ref<Text> txtLevelName1;
  Ref<Text> txtMoneyCount;
  Ref<Text> txtFlowerCount;
  Ref<Button> btnRetry1;
  Ref<Button> btnHome;
  Ref<Button> btnSetting;
  Ref<HintMgr> hintMgr;
  Ref<StarlRwardBoxLogo> starBox;
  Ref<LevelRwardBoxLogo> levelBox;
  // Settings drawer.
  Ref<Image> SetOn, SetOff;
  Ref<Toggle> btnShake;
  Ref<Toggle> btnMute;
  Ref<Image> muteImage;
  // The vibration toggle's off icon, shown while vibration is off (as muteImage is for sound).
  Ref<Image> shakeImage;
  Ref<Button> btnFeel;
  // Ink bar: the track's size is the bar's scale; the two markers sit at the thresholds.
  Ref<GameObject> processBg3;
  Ref<GameObject> processBg1;
  Ref<GameObject> processBg2;
  Ref<GameObject> processFg;
  Ref<Text> txtPenValue;
  std::vector<Ref<GameObject>> gamestars;
  // Win panel.
  Ref<GameObject> winview;
  Ref<Text> txtLevelName;
  std::vector<Ref<GameObject>> stars;
  std::vector<Ref<Image>> starsbg;
  Ref<Text> txtTotalStar;
  Ref<Text> score;
  Ref<Button> btnBack, btnOK, btnRetry;
  // Three-star offer.
  Ref<GameObject> winviewAD;
  std::vector<Ref<GameObject>> adStars;
  Ref<Button> collect;
  Ref<Image> collectIcon;
  Ref<Button> skip;
  // Video reward offer.
  Ref<Button> btnAds;
  Ref<Image> coinImage, ideaImage, adImage, wheelImage;
  Ref<Image> coinText, ideaText;
  Ref<Text> adCoin;
  // Nickname prompt.
  Ref<GameObject> nickNamePanel;
  Ref<InputField> editorName;
  Ref<Button> nickOKBtn, notNowBtn, randomNameBtn;
  Ref<Text> errorText;
  // Challenge notice.
  Ref<GameObject> unlockChallengePanel;
  Ref<Button> closeBtn, goPlayChallenge;

  // State.
  ELEVELTYPE _eleveltype = ELEVELTYPE::COMMON_LEVEL;
  bool isSetOn = false;
  std::vector<Ref<Image>> flyImg;
  int oldStarValue = 0;
  AdNode::ADWELFARE curwelfaretype = AdNode::ADWELFARE::NONE;
  std::function<void()> curGetWelFale;
  std::unique_ptr<Evaluation> mEvaluation;

  static constexpr const char* ismute = "isMute";
  static constexpr const char* isShake = "isShake";
  static constexpr const char* isLockChallgeLevelKey = "isLockChallgeLevelKey";

  UIGameView();
  ~UIGameView() override;

  void Show(bool isShow, const std::string& titleStr, ELEVELTYPE eleveltype);
  /// Redraws the ink bar for the ink used so far; returns the stars it is worth (1 to 3).
  int UpdateProcessBar(int ink);
  void UpdateMoney();
  void ShowFlower(bool isShow, int count, int max);
  void ShowBox();

  void OnClickSet();
  void OnClickShake(bool on);
  void OnClickMute(bool isMute);
  void OnClickFeel();
  void OnClickRetry();
  void OnClickHome();

  // Win panel.
  void SetOldStarValue(int oldStar) { oldStarValue = oldStar; }
  void ShowWin();
  void ShowBeforeWin();
  void ShowRealWin();
  void ShowStar();
  void ShowAds();
  void OnClickCollect();
  void OnClickSkip();
  void OnClickAd();
  void OnClickBack();
  void OnClickNext();
  void OnNickNameBtn();
  void OnChangeNickNameOkBtn();
  void OnRandomName();
  void ShowErrorText();
  void OnGoChallenge();
  bool CheckNeedShowUserInfoBtn();
  static bool CheckUnlockChallengeLevel();
  void TryShowEvaluationView();
  /// The chapter and level that the next button leads to.
  static std::pair<int, int> NextLevelOf(int chap, int level);

  void Awake() override;
  void Start() override;
  void OnEnable() override;
  void Update() override;

 private:
  void Bind(Button* b, std::function<void()> fn);
  void GrayXing(Image* image);
  /// Counts a number up on a label, then leaves `to` followed by `suffix`.
  static void CountUp(const Ref<Text>& label, int from, int to, const std::string& suffix);
  void FlyStar();
  /// The stars and the total, once the win is on disk (the store may take a frame or so).
  void ShowKeptStars();
  bool starsWaitForDisk_ = false;
};

}  // namespace ib
