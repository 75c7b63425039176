// The black cover: its black step runs once the cover is opaque, never inside
// the animation event, and a newer request replaces one still pending.
#include <gtest/gtest.h>

#include "ScreensFixture.h"

namespace ib::test {
namespace {

class Black : public ScreensFixture {
 protected:
  float CoverAlpha() const { return ui->black->gameObject()->GetComponent<Image>()->color.a; }
};

TEST_F(Black, TheStepRunsOnceWhenOpaqueAndTheEndHidesTheCover) {
  Start();
  UIBlack* black = ui->black.get();
  std::vector<std::string> order;
  float alphaAtStep = -1;
  black->Play(
      [&] {
        order.push_back("black");
        alphaAtStep = CoverAlpha();
      },
      [&] { order.push_back("end"); });
  EXPECT_TRUE(black->gameObject()->activeSelf());
  for (int i = 0; i < 60 && black->gameObject()->activeSelf(); ++i) {
    Frames(1);
    if (order.empty()) {
      EXPECT_LT(i, 30) << "the cover is opaque within half a second";
    }
  }
  EXPECT_EQ(order, (std::vector<std::string>{"black", "end"}));
  EXPECT_GT(alphaAtStep, 0.95f);
  EXPECT_FALSE(black->gameObject()->activeSelf());
  Frames(30);
  EXPECT_EQ(order.size(), 2u) << "each step once";
}

TEST_F(Black, TheOpaqueMomentOnlySchedulesTheStep) {
  Start();
  UIBlack* black = ui->black.get();
  int steps = 0;
  black->Play([&] { ++steps; }, nullptr);
  black->OnBlack();  // as the animation event calls it
  EXPECT_EQ(steps, 0);
  Frames(1);
  EXPECT_EQ(steps, 1);
  black->OnBlack();  // the event of the animation itself finds nothing left to run
  Frames(40);
  EXPECT_EQ(steps, 1);
  EXPECT_FALSE(black->gameObject()->activeSelf());
}

TEST_F(Black, ASecondRequestBeforeTheOpaqueMomentRunsOnlyItsOwnStep) {
  Start();
  UIBlack* black = ui->black.get();
  std::vector<int> ran;
  black->Play([&] { ran.push_back(1); }, [&] { ran.push_back(-1); });
  Frames(5);
  black->Play([&] { ran.push_back(2); }, [&] { ran.push_back(-2); });
  UntilUncovered();
  EXPECT_EQ(ran, (std::vector<int>{2, -2}));
}

}  // namespace
}  // namespace ib::test
