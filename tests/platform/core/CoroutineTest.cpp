// Multi-frame logic on the frame loop.
#include <gtest/gtest.h>

#include "platform/Coroutine.h"
#include "platform/Engine.h"

namespace ib {
namespace {

// Pins down the frame on which each kind of wait resumes, and what happens to a waiting coroutine
// when its owner goes away. Script's coroutines log a tag with the frame count, the tests advance
// the engine by a known number of frames, and the log is then compared. Holder does the same for
// the lifetime of what a wait predicate captures.
struct Script : Component {
  std::vector<std::string> log;
  bool flag = false;

  Coroutine Inner() {
    log.push_back("inner-start");
    co_await NextFrame();
    log.push_back("inner-end");
  }
  Coroutine Run() {
    log.push_back("begin@" + std::to_string(Time::frameCount()));
    co_await NextFrame();
    log.push_back("frame@" + std::to_string(Time::frameCount()));
    co_await WaitFrames(3);
    log.push_back("3frames@" + std::to_string(Time::frameCount()));
    co_await Inner();
    log.push_back("after-inner@" + std::to_string(Time::frameCount()));
    co_await WaitUntil([this] { return flag; });
    log.push_back("flag@" + std::to_string(Time::frameCount()));
  }
  Coroutine Timed() {
    co_await WaitForSeconds(0.5f);
    log.push_back("game@" + std::to_string(Time::frameCount()));
  }
  Coroutine RealTimed() {
    co_await WaitForSecondsRealtime(0.5f);
    log.push_back("real@" + std::to_string(Time::frameCount()));
  }
};

TEST(Coroutines, WaitsResumeOnTheRightFrames) {
  Engine engine;
  auto* s = GameObject::Create("s")->AddComponent<Script>();
  s->StartCoroutine(s->Run());
  EXPECT_EQ(s->log, (std::vector<std::string>{"begin@0"}));  // runs at once to the first wait
  engine.RunFrames(10);
  s->flag = true;
  engine.RunFrames(1);
  // The three-frame wait runs from frame 1 to 4. Inner starts at once on 4, ends on 5, and its
  // caller goes on in that same frame. The flag, set after frame 10, is seen on 11.
  EXPECT_EQ(s->log, (std::vector<std::string>{"begin@0", "frame@1", "3frames@4", "inner-start", "inner-end",
                                              "after-inner@5", "flag@11"}));
}

TEST(Coroutines, GameTimeWaitsFollowTheTimeScaleAndRealTimeWaitsDoNot) {
  Engine engine;
  engine.timeScale = 0.5f;
  auto* s = GameObject::Create("s")->AddComponent<Script>();
  s->StartCoroutine(s->Timed());
  s->StartCoroutine(s->RealTimed());
  engine.RunFrames(70);
  // At 1/60 s a frame, half a real second is 30 frames. At scale 0.5 each frame adds only 1/120 s
  // of game time, so the other wait takes 60.
  EXPECT_EQ(s->log, (std::vector<std::string>{"real@30", "game@60"}));
}

TEST(Coroutines, EndWithTheirOwnerObject) {
  Engine engine;
  GameObject* g = GameObject::Create("s");
  auto* s = g->AddComponent<Script>();
  s->StartCoroutine(s->Run());
  engine.RunFrames(1);
  g->SetActive(false);  // deactivation stops them
  g->SetActive(true);
  engine.RunFrames(10);
  // Only "begin@0" and "frame@1": a surviving wait would have added more during the ten frames
  // after reactivation.
  EXPECT_EQ(s->log.size(), 2u);

  GameObject* h = GameObject::Create("t");
  auto* t = h->AddComponent<Script>();
  t->StartCoroutine(t->Run());
  DestroyImmediate(h);
  engine.RunFrames(10);  // nothing resumes into freed memory
  SUCCEED();
}

}  // namespace
}  // namespace ib

namespace ib {
namespace {

struct Holder : Component {
  std::shared_ptr<int> token = std::make_shared<int>(1);
  bool done = false;
  int frames = 0;
  Coroutine WaitOnCapture() {
    std::shared_ptr<int> t = token;
    // The inner parentheses keep the comma of the capture list from splitting the macro's
    // argument. The predicate turns true on its third check, within the five frames the test runs.
    IB_WAIT_UNTIL(([t, this] { return ++frames >= 3 && *t == 1; }));
    done = true;
  }
};

TEST(Coroutines, CapturingPredicatesKeepTheirCapturesIntact) {
  Engine engine;
  auto* h = GameObject::Create("h")->AddComponent<Holder>();
  h->StartCoroutine(h->WaitOnCapture());
  engine.RunFrames(5);
  EXPECT_TRUE(h->done);
  EXPECT_EQ(h->token.use_count(), 1);  // the coroutine's copies are gone, none freed twice
}

}  // namespace
}  // namespace ib
