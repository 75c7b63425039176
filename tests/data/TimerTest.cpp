// Timer tasks driven by the frame loop as the game controller drives them:
// after every frame, and with every change of focus.
#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "data/TimerUtility.h"
#include "platform/Engine.h"
#include "platform/GameObject.h"
#include "platform/Log.h"

namespace ib {
namespace {

// Ties the static TimerUtility to the engine's frame loop. Tasks run in the LateUpdate step, so a
// task made between two Frames calls waits at least until the next frame. Focus changes made with
// engine.SetFocus reach the timers by the same route.
class TimerDriver : public Component {
 public:
  void LateUpdate() override { TimerUtility::OnUpdate(); }
  void OnApplicationFocus(bool focus) override { TimerUtility::OnApplicationFocus(focus); }
};

// Timer state is static and would carry over from one test to the next, so it is reset both before
// and after a test. The queued actions often capture the fixture itself, which is why the second
// reset comes in TearDown, while the members still exist.
class TimerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    TimerUtility::Reset();
    GameObject::Create("GameController")->AddComponent<TimerDriver>();
    TimerUtility::InitTimerTaskPool(20);
  }
  void TearDown() override { TimerUtility::Reset(); }
  // Sixty frames make one second of engine time; the tests turn their delays into frame counts on
  // that basis.
  void Frames(int n) { engine.RunFrames(n, 1.0 / 60); }

  Engine engine;
  std::vector<std::string> ran;
};

TEST_F(TimerTest, AZeroDelayRunsInTheNextStep) {
  TimerUtility::CreateTimerTask(
      0,
      [this] {
        ran.push_back("first");
        // Made during a step: it waits for the next one.
        TimerUtility::CreateTimerTask(
            0, [this] { ran.push_back("second"); }, "inner");
      },
      "outer");
  // Creating a task must not call its action on the spot, even with a delay of zero.
  EXPECT_TRUE(ran.empty());
  Frames(1);
  EXPECT_EQ(ran, (std::vector<std::string>{"first"}));
  Frames(1);
  EXPECT_EQ(ran, (std::vector<std::string>{"first", "second"}));
}

TEST_F(TimerTest, TasksRunInDueOrderAndEqualTimesInCreationOrder) {
  for (auto [delay, name] : std::vector<std::pair<float, std::string>>{
           {0.5f, "a"}, {0.2f, "b"}, {0.2f, "c"}, {0.1f, "d"}, {0.2f, "e"}, {0.0f, "f"}})
    TimerUtility::CreateTimerTask(
        delay, [this, name = name] { ran.push_back(name); }, name);
  // One second covers the longest delay, 0.5 s. The expected order is f at 0, d at 0.1, then b, c
  // and e, which share 0.2 and keep their creation order, then a.
  Frames(60);
  EXPECT_EQ(ran, (std::vector<std::string>{"f", "d", "b", "c", "e", "a"}));
  EXPECT_EQ(TimerUtility::PendingCount(), 0);
}

TEST_F(TimerTest, TheTimeScaleDoesNotSlowTimers) {
  // Counted in scaled time, one second would take 300 frames at this scale; the task is expected
  // after about 60.
  Time::SetTimeScale(0.2f);
  TimerUtility::CreateTimerTask(
      1, [this] { ran.push_back("due"); }, "scaled");
  // 59 frames give 0.983 s, just short of the delay. Two more give 1.017 s, which leaves a frame
  // for rounding in the summed time.
  Frames(59);
  EXPECT_TRUE(ran.empty());
  Frames(2);
  EXPECT_EQ(ran.size(), 1u);
}

TEST_F(TimerTest, TimeWithoutFocusDoesNotCount) {
  // Puts the creation at 1 s, so the delay has to count from there and not from the start of the
  // engine.
  Frames(60);
  float ranAt = -1;
  TimerUtility::CreateTimerTask(
      10, [&] { ranAt = Time::realtimeSinceStartup(); }, "reward");
  // Uses up one of the ten seconds; nine are left when focus returns.
  Frames(60);
  engine.SetFocus(false);
  Frames(60 * 60);  // a minute away; frames still run
  EXPECT_LT(ranAt, 0);
  engine.SetFocus(true);
  // Real time is now past 62 s, while creation time plus delay is 11 s. A clock that counted the
  // minute away would fire in this very frame.
  Frames(1);
  EXPECT_LT(ranAt, 0) << "ran at once on return";
  Frames(60 * 10);
  // 10 s of focused time after creation at 1 s, plus the minute away.
  EXPECT_NEAR(ranAt, 71.0f, 0.05f);
}

TEST_F(TimerTest, RepeatedFocusReportsChangeNothing) {
  Frames(120);
  TimerUtility::OnApplicationFocus(true);  // already focused
  Frames(60);
  TimerUtility::OnApplicationFocus(true);
  // With focus held throughout, the timer clock and real time both stand at 3 s.
  EXPECT_NEAR(TimerUtility::TimerClock(), Time::realtimeSinceStartup(), 1e-4);
  TimerUtility::OnApplicationFocus(false);
  Frames(60);
  TimerUtility::OnApplicationFocus(false);  // the clock still stands where focus was lost
  Frames(60);
  TimerUtility::OnApplicationFocus(true);
  // Real time is 5 s and the clock 3 s. Had the second loss report, at 4 s, set a new mark, only
  // one second would be missing.
  EXPECT_NEAR(Time::realtimeSinceStartup() - TimerUtility::TimerClock(), 2.0f, 1e-3);
}

TEST_F(TimerTest, AThrowingActionIsLoggedAndTheOthersStillRun) {
  TimerUtility::CreateTimerTask(
      0, [] { throw std::runtime_error("boom"); }, "a");
  // An int is not a std::exception, so a handler for that type alone would let it escape and c
  // would not run.
  TimerUtility::CreateTimerTask(
      0, [] { throw 42; }, "b");
  TimerUtility::CreateTimerTask(
      0, [this] { ran.push_back("c"); }, "c");
  LogCapture log;
  Frames(1);
  EXPECT_EQ(ran, (std::vector<std::string>{"c"}));
  EXPECT_TRUE(log.Has(LogLevel::Error, "CreateTimerTask boom")) << log.Text();
  // One error for each throwing task, including the one that has no message text.
  EXPECT_EQ(log.Count(LogLevel::Error), 2);

  // A task used without the utility also catches what its action throws, and logs it under its own
  // prefix.
  TimerTask task;
  task.SetTimerTask(
      0, [] { throw std::runtime_error("direct"); }, "set by hand");
  task.OnAction();
  EXPECT_TRUE(log.Has(LogLevel::Error, "Timer OnAction Exception:direct")) << log.Text();
  bool called = false;
  task.SetTimerTask(
      0, [&] { called = true; }, "");
  // Cancelling drops the action, so a later OnAction has nothing to call.
  task.OnCancel();
  task.OnAction();
  EXPECT_FALSE(called);
}

TEST_F(TimerTest, ClearingTasks) {
  TimerTaskRef cleared = TimerUtility::CreateTimerTask(
      0.1f, [this] { ran.push_back("cleared"); }, "x");
  TimerTaskRef done = TimerUtility::CreateTimerTask(
      0, [this] { ran.push_back("done"); }, "y");
  TimerUtility::CreateTimerTask(
      0.5f, [this] { ran.push_back("later"); }, "z");
  TimerUtility::ClearTimerTask(cleared);
  Frames(1);
  // Clearing a finished or an empty handle must be harmless: "later" is still pending and has to
  // run.
  TimerUtility::ClearTimerTask(done);            // already ran
  TimerUtility::ClearTimerTask(TimerTaskRef());  // never scheduled
  Frames(60);
  EXPECT_EQ(ran, (std::vector<std::string>{"done", "later"}));

  TimerUtility::CreateTimerTask(
      1, [this] { ran.push_back("gone"); }, "");
  TimerUtility::Clear();
  // Two seconds, well past the dropped task's delay of one. The size stays at the two entries from
  // before.
  Frames(120);
  EXPECT_EQ(ran.size(), 2u);
}

// Tasks are reused: a handle kept after its task ran must not cancel the
// task's next, unrelated use.
TEST_F(TimerTest, AStaleHandleCannotCancelTheTasksNextUse) {
  // Drops the pool of 20 from SetUp. With a single pooled task the second creation has to reuse
  // the first one's object.
  TimerUtility::Reset();
  TimerUtility::InitTimerTaskPool(1);
  TimerTaskRef first = TimerUtility::CreateTimerTask(
      0, [this] { ran.push_back("first"); }, "");
  Frames(1);
  TimerTaskRef second = TimerUtility::CreateTimerTask(
      0.1f, [this] { ran.push_back("second"); }, "");
  EXPECT_EQ(TimerUtility::PoolCount(), 0);  // the same task again
  // Both handles refer to the same task object, yet only the one for its current use tests true.
  EXPECT_FALSE(first);
  EXPECT_TRUE(second);
  TimerUtility::ClearTimerTask(first);
  Frames(10);
  EXPECT_EQ(ran, (std::vector<std::string>{"first", "second"}));
}

// An action that schedules new tasks while other tasks of the same step
// still wait to run must not take those tasks over.
TEST_F(TimerTest, ActionsSchedulingMoreDoNotTakeOverWaitingTasks) {
  TimerUtility::Reset();  // an empty pool: every task is fresh, then recycled
  TimerUtility::CreateTimerTask(
      0,
      [this] {
        ran.push_back("x");
        // Made while y is due in the same step but has not run. If x's task were already free for
        // reuse here, one of these could overwrite y's action.
        TimerUtility::CreateTimerTask(
            5, [this] { ran.push_back("x1"); }, "");
        TimerUtility::CreateTimerTask(
            5, [this] { ran.push_back("x2"); }, "");
      },
      "x");
  TimerUtility::CreateTimerTask(
      0, [this] { ran.push_back("y"); }, "y");
  Frames(2);
  EXPECT_EQ(ran, (std::vector<std::string>{"x", "y"}));
  EXPECT_EQ(TimerUtility::PendingCount(), 2);
  // 300 frames on top of the earlier two pass the 5 s delay, and x1 and x2 run in creation order.
  Frames(60 * 5);
  EXPECT_EQ(ran, (std::vector<std::string>{"x", "y", "x1", "x2"}));
}

TEST_F(TimerTest, TheDelayCountsFromTheLastStepAndTasksComeBackToThePool) {
  Frames(30);
  EXPECT_EQ(TimerUtility::PoolCount(), 20);
  TimerTaskRef t = TimerUtility::CreateTimerTask(
      0.25f, [] {}, "ad reward");
  EXPECT_EQ(TimerUtility::PoolCount(), 19);
  // 30 frames put the last step at 0.5 s, so a delay of 0.25 falls due at 0.75. The task's comment
  // joins the given name with that 0.5.
  EXPECT_FLOAT_EQ(t->ActionTime, 0.75f);
  EXPECT_EQ(t->comment, "ad reward 0.5");
  Frames(20);
  EXPECT_EQ(TimerUtility::PoolCount(), 20);
}

// The ad network delivers its reward on its own thread.
TEST_F(TimerTest, TasksMadeOnAnotherThreadAllRunOnTheFrameLoop) {
  std::atomic<int> count{0};
  std::atomic<bool> stop{false};
  std::thread sdk([&] {
    // 300 tasks against a pool of 20, so creation also has to work once the pool is empty.
    for (int i = 0; i < 300; ++i)
      TimerUtility::CreateTimerTask(
          0.1f, [&count] { ++count; }, "reward");
    stop = true;
  });
  // Steps run while the other thread is still adding tasks. The cap of 2000 frames keeps a stuck
  // thread from looping here forever.
  for (int i = 0; i < 2000 && !stop; ++i) Frames(1);
  // Joined before the final frames, so all 300 tasks exist by then; half a second more covers the
  // last one's 0.1 s delay.
  sdk.join();
  Frames(30);
  EXPECT_EQ(count.load(), 300);
  EXPECT_EQ(TimerUtility::PendingCount(), 0);
}

TEST(BinaryChopTest, InsertionIndices) {
  using Chop = BinaryChopUtility<float>;
  const Chop::getProp key = [](const float& v) { return v; };
  struct Case {
    float dest;
    std::vector<float> list;
    int up, down;  // ascending list / the same list reversed
  };
  // The result is the place to insert at, after any equal values: 5 into {1, 5, 5, 8} gives 3, and
  // so does 5 into the reversed {8, 5, 5, 1}. Going in after equals is what keeps items of the
  // same value in order of arrival.
  const Case cases[] = {
      {5, {1, 5, 5, 8}, 3, 3},
      {5, {}, 0, 0},
      {5, {1, 2}, 2, 0},
      {0, {1, 2}, 0, 2},
      {3, {1, 2, 4, 8}, 2, 2},
      {1, {1, 1, 1}, 3, 3},
      {4, {1, 2, 3, 5, 6, 7, 9}, 3, 4},
      {2, {2, 3}, 1, 2},
      {7, {1, 3, 5, 7}, 4, 1},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.dest);
    EXPECT_EQ(Chop::BinaryChop(k.dest, k.list, key), k.up);
    std::vector<float> reversed(k.list.rbegin(), k.list.rend());
    EXPECT_EQ(Chop::BinaryChopMaxToMin(k.dest, reversed, key), k.down);
  }
  LogCapture log;
  // Without a key getter there is nothing to compare, so both searches log and return -1, which is
  // no valid index.
  EXPECT_EQ(Chop::BinaryChop(1, {1, 2}, nullptr), -1);
  EXPECT_EQ(Chop::BinaryChopMaxToMin(1, {2, 1}, nullptr), -1);
  EXPECT_TRUE(log.Has(LogLevel::Error, "BinaryChopUtility.BinaryChop getItem is Null!! "));
}

}  // namespace
}  // namespace ib
