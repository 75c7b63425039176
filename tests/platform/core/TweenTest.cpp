// Tweens: easing ends, sequences, loops, kill with target.
#include <gtest/gtest.h>

#include "platform/Engine.h"
#include "platform/Tween.h"

namespace ib {
namespace {

// Starts tweens on objects or plain variables, advances the engine by whole frames and compares
// the values reached with the easing and timing arithmetic. Frames are a sixtieth of a second, so
// 15 of them make 0.25 s. Checks in mid-flight allow a tolerance or a range, while checks at the
// end expect the target value. Each test that runs frames builds its own engine before it creates
// objects or tweens.
TEST(Tweens, EveryEaseStartsAtZeroAndEndsAtOne) {
  for (Ease e : {Ease::Linear, Ease::InQuad, Ease::OutQuad, Ease::InOutQuad, Ease::InCubic, Ease::OutCubic,
                 Ease::InOutCubic, Ease::InSine, Ease::OutSine, Ease::InOutSine, Ease::InBack, Ease::OutBack,
                 Ease::InOutBack, Ease::OutBounce, Ease::OutElastic}) {
    EXPECT_NEAR(Evaluate(e, 0), 0, 1e-5) << static_cast<int>(e);
    EXPECT_NEAR(Evaluate(e, 1), 1, 1e-5) << static_cast<int>(e);
  }
  // Out-quad is 1 - (1 - t)^2, so t = 0.5 gives 1 - 0.25 = 0.75.
  EXPECT_NEAR(Evaluate(Ease::OutQuad, 0.5f), 0.75f, 1e-6);
  EXPECT_GT(Evaluate(Ease::OutBack, 0.7f), 1.0f);  // overshoots before settling
}

TEST(Tweens, MoveReachesItsEndAndCallsCompleteOnce) {
  Engine engine;
  GameObject* g = GameObject::Create("g");
  int done = 0;
  Tweens::Move(g->transform(), {3, 0, 0}, 0.5f)->OnComplete([&] { ++done; });
  engine.RunFrames(15);
  float mid = g->transform()->position().x;
  EXPECT_GT(mid, 1.5f);  // out-quad is past half way at half time
  EXPECT_LT(mid, 3.0f);
  // Brings the total to 45 frames, or 0.75 s for a 0.5 s tween, so a completion that fired again
  // on later frames would be counted.
  engine.RunFrames(30);
  EXPECT_FLOAT_EQ(g->transform()->position().x, 3);
  EXPECT_EQ(done, 1);
  EXPECT_EQ(Tweens::ActiveCount(), 0);
}

TEST(Tweens, SequenceTimeline) {
  Engine engine;
  GameObject* a = GameObject::Create("a");
  GameObject* b = GameObject::Create("b");
  std::vector<std::string> log;
  auto s = Tweens::NewSequence();
  auto ma = Tweens::LocalMove(a->transform(), {1, 0, 0}, 0.5f);
  ma->SetEase(Ease::Linear);
  auto mb = Tweens::LocalMove(b->transform(), {0, 1, 0}, 0.5f);
  mb->SetEase(Ease::Linear);
  // The joined move starts together with the first and adds no length: both fill 0 to 0.5 s, the
  // interval reaches 0.75 s, and the callback sits at that point.
  s->Append(ma).Join(mb).AppendInterval(0.25f).AppendCallback([&] { log.push_back("cb"); });
  s->OnComplete([&] { log.push_back("done"); });
  EXPECT_NEAR(s->Duration(), 0.75f, 1e-6);
  engine.RunFrames(15);  // 0.25 s: both halfway, together
  EXPECT_NEAR(a->transform()->localPosition.x, 0.5f, 0.02f);
  EXPECT_NEAR(b->transform()->localPosition.y, 0.5f, 0.02f);
  // 45 frames come to 0.75 s, the whole length, so the callback and the completion both fall due
  // at the end and their order is what the log checks.
  engine.RunFrames(30);
  EXPECT_FLOAT_EQ(a->transform()->localPosition.x, 1);
  EXPECT_EQ(log, (std::vector<std::string>{"cb", "done"}));
}

TEST(Tweens, LoopsAndYoyo) {
  Engine engine;
  float v = 0;
  int completes = 0;
  auto t = Tweens::To([&] { return v; }, [&](float x) { v = x; }, 1.0f, 0.5f);
  // Two loops of 0.5 s make one trip out and one back: v peaks at 30 frames and is back at 0 by
  // 60. Completion belongs to the whole run, not to each loop.
  t->SetEase(Ease::Linear).SetLoops(2, LoopType::Yoyo).OnComplete([&] { ++completes; });
  engine.RunFrames(15);
  EXPECT_NEAR(v, 0.5f, 0.02f);
  engine.RunFrames(15);
  EXPECT_NEAR(v, 1.0f, 0.02f);
  engine.RunFrames(30);
  EXPECT_NEAR(v, 0.0f, 1e-5);  // yoyo comes back
  EXPECT_EQ(completes, 1);

  float w = 0;
  auto endless = Tweens::To([&] { return w; }, [&](float x) { w = x; }, 1.0f, 0.1f);
  endless->SetLoops(-1);
  // 120 frames are 2 s, enough for 20 rounds of 0.1 s.
  engine.RunFrames(120);
  EXPECT_TRUE(endless->IsActive());
  // The endless tween holds references to a local variable and would not finish by itself.
  endless->Kill();
  EXPECT_FALSE(endless->IsActive());
}

TEST(Tweens, IntegerCountAndUnscaledTime) {
  Engine engine;
  engine.timeScale = 0;
  int shown = 0;
  // With the time scale at 0, only a tween set to unscaled time can advance. It needs 30 frames,
  // and the test runs one more.
  Tweens::To([&] { return shown; }, [&](int x) { shown = x; }, 100, 0.5f)->SetUpdate(true);
  engine.RunFrames(31);
  EXPECT_EQ(shown, 100);  // real time moved on while the game was paused
}

TEST(Tweens, DieWithTheirTargetWithoutTouchingIt) {
  Engine engine;
  GameObject* g = GameObject::Create("g");
  bool completed = false;
  Tweens::Move(g->transform(), {5, 5, 0}, 1.0f)->OnComplete([&] { completed = true; });
  engine.RunFrames(5);
  DestroyImmediate(g);
  engine.RunFrames(100);  // would crash on a freed transform if it were touched
  EXPECT_FALSE(completed);
  EXPECT_EQ(Tweens::ActiveCount(), 0);

  GameObject* h = GameObject::Create("h");
  Tweens::Scale(h->transform(), 3, 1.0f);
  // The tween was made on the transform but is found through its GameObject. The result is the
  // number killed, and the scale reaches 3 without a frame being run.
  EXPECT_EQ(Tweens::Kill(h, true), 1);  // complete: jump to the end
  EXPECT_FLOAT_EQ(h->transform()->localScale.x, 3);
}

TEST(Tweens, PathAndShakeEndWhereTheyShould) {
  Engine engine;
  GameObject* g = GameObject::Create("g");
  // The path begins at the object's own position, the origin, so its two legs are each 1 long and
  // half the time ends at the corner (1, 0).
  Tweens::Path(g->transform(), {{1, 0, 0}, {1, 1, 0}}, 1.0f)->SetEase(Ease::Linear);
  engine.RunFrames(30);
  EXPECT_NEAR(g->transform()->position().x, 1, 0.02f);  // half of a path of length 2
  EXPECT_NEAR(g->transform()->position().y, 0, 0.02f);
  engine.RunFrames(40);
  EXPECT_FLOAT_EQ(g->transform()->position().y, 1);

  GameObject* s = GameObject::Create("s");
  // Set before the shake starts, because this is the position it has to return to. After 10 frames
  // it is still under way; after 40, about 0.67 s, it is over.
  s->transform()->localPosition = {2, 2, 0};
  Tweens::ShakePosition(s->transform(), 0.5f, {1, 1, 0});
  engine.RunFrames(10);
  EXPECT_NE(s->transform()->localPosition, (Vector3{2, 2, 0}));
  engine.RunFrames(30);
  EXPECT_EQ(s->transform()->localPosition, (Vector3{2, 2, 0}));
}

}  // namespace
}  // namespace ib
