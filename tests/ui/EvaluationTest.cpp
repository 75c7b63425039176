// The store-rating prompt: which levels may offer it, once each, never again
// once answered, and the host's rating call.
#include <gtest/gtest.h>

#include "ScreensFixture.h"
#include "data/PrefKeys.h"
#include "platform/HostActivity.h"
#include "ui/Evaluation.h"
#include "ui/UIEvaluation.h"

namespace ib::test {
namespace {

// Checks the rating prompt from the rule that picks a level up to the buttons the player presses.
// A host that only counts stands in for the platform's rating call, so a press can be seen as a
// number. WinAt plays one win through to its win screen, and the tests then look at the prompt,
// the counter and the stored keys.
struct CountingHost : HostActivity {
  explicit CountingHost(int* calls) : calls(calls) {}
  void DoEvaluation() override { ++*calls; }
  int* calls;
};

class EvaluationPrompt : public ScreensFixture {
 protected:
  // The host keeps a pointer to this fixture's counter, so it goes in after the base set-up and is
  // removed in TearDown before the fixture dies.
  void SetUp() override {
    ScreensFixture::SetUp();
    HostActivity::Set(std::make_unique<CountingHost>(&rated));
  }
  void TearDown() override {
    HostActivity::Set(nullptr);
    ScreensFixture::TearDown();
  }
  // Sets the old stars to 0 and the new ones to 3, so each call is a fresh three-star win, then
  // waits until the cover is gone and the prompt can be judged.
  void WinAt(int level) {
    Enter(c, 0, level);
    view->SetOldStarValue(0);
    c->SetCurrStar(3);
    c->Win();
    view->ShowWin();
    UntilUncovered();
  }
  bool PromptShown() { return ui->evaluation->gameObject()->activeSelf(); }
  int rated = 0;
};

TEST_F(EvaluationPrompt, ListedLevelsNotYetOfferedAreNamed) {
  Start(1);
  // A listed path is matched by its file name without folder or extension. The empty entry must
  // match nothing, not even an object with an empty name.
  config->evaluationPath = {"levels/chapter0/level1.prefab", "", "levels/chapter1/level3.prefab"};
  struct Case {
    const char* object;
    bool offered;
    const char* expected;
  } cases[] = {
      {"level1", false, "level1"},
      {"level1(Clone)", false, "level1"},
      {"level3", false, "level3"},
      {"level1", true, ""},
      {"level2", false, ""},
      {"alevel1", false, ""},
      {"", false, ""},
  };
  Evaluation rule;
  EXPECT_EQ(rule.CanShowEvaluationView(nullptr), "");
  for (const Case& k : cases) {
    SCOPED_TRACE(k.object);
    // Clears the mark left by an earlier case; level1 is the only name these cases mark as
    // offered.
    PlayerPrefs::DeleteKey("evaluationlevel1");
    if (k.offered) PlayerPrefs::SetInt(Evaluation::GetEvaluationMainKey("level1"), 1);
    GameObject* go = GameObject::Create(k.object);
    EXPECT_EQ(rule.CanShowEvaluationView(go), k.expected);
    DestroyImmediate(go);
  }
}

TEST_F(EvaluationPrompt, OpensOncePerListedLevelUntilAnswered) {
  Start(4);
  config->evaluationPath = {"levels/chapter0/level1.prefab", "levels/chapter0/level2.prefab",
                            "levels/chapter0/level3.prefab"};
  UITestDriver driver(*engine_);
  ASSERT_FALSE(PromptShown());

  WinAt(0);
  EXPECT_FALSE(PromptShown()) << "not listed";
  WinAt(1);
  ASSERT_TRUE(PromptShown());
  EXPECT_TRUE(PlayerPrefs::HasKey("evaluationlevel1"));
  ASSERT_TRUE(driver.Click("UIEvaluation/panel/cancelBtn"));
  EXPECT_FALSE(PromptShown());
  EXPECT_EQ(rated, 0);
  // Cancelling uses up this level's offer but does not count as an answer, so a later listed level
  // may still ask.
  EXPECT_FALSE(DataMgr::CheckEvaluationInfo());

  WinAt(1);
  EXPECT_FALSE(PromptShown()) << "this level's offer is used up";
  WinAt(2);
  ASSERT_TRUE(PromptShown()) << "the next listed level offers it again";
  ASSERT_TRUE(driver.Click("UIEvaluation/panel/evaluationBtn"));
  EXPECT_FALSE(PromptShown());
  EXPECT_EQ(rated, 1);
  EXPECT_TRUE(DataMgr::CheckEvaluationInfo());

  WinAt(3);
  EXPECT_FALSE(PromptShown()) << "answered: never again";
  // Once answered, a listed level is not even marked as offered.
  EXPECT_FALSE(PlayerPrefs::HasKey("evaluationlevel3"));
}

}  // namespace
}  // namespace ib::test
