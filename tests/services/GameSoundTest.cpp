// The sound player: which clip every state plays on which source, muting,
// the lowered music, and the rules for not restarting what still sounds.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include "common/GameWorld.h"
#include "common/SoundPlayer.h"
#include "data/PrefKeys.h"
#include "platform/Prefs.h"
#include "services/GameSound.h"

namespace ib::test {
namespace {

using S = GameSound;

class GameSoundTest : public GameWorld {
 protected:
  void SetUp() override {
    GameWorld::SetUp();
    // One configuration fills all four places, so the outcome does not depend on which of them the
    // game picks.
    auto config = std::make_shared<GameConfig>();
    FillSound(config->gameSound, files_);
    GameConfigs::SetAbConfigs({config, config, config, config});
  }
  // Made on first use rather than in SetUp, so a test can first store preferences or swap the
  // configuration that the player will meet at its start. Later calls return the same player.
  GameSound* Player() {
    if (!player_) player_ = AddSoundPlayer();
    return player_;
  }
  static std::string ClipOf(const AudioSource* s) { return s && s->clip ? s->clip->name : ""; }
  GameSound* player_ = nullptr;
};

TEST_F(GameSoundTest, EveryStatePlaysItsOwnClipOnItsOwnSource) {
  struct Row {
    std::function<void(GameSound*)> play;
    // A pointer to member names the source, so the table can be built before any player exists;
    // s->*r.source resolves it per row.
    Ref<AudioSource> GameSound::*source;
    const char* clip;
    bool loops;
  };
  // FillSound gives each clip the name of its state, which is why the expected clip equals the
  // enumerator. Of the three music rows only BOOK does not loop.
  const std::vector<Row> rows = {
      {[](S* s) { s->BGMChange(S::STATE_BGM::MAIN); }, &S::bgmSource, "MAIN", true},
      {[](S* s) { s->BGMChange(S::STATE_BGM::CHALLENGEGAME); }, &S::bgmSource, "CHALLENGEGAME", true},
      {[](S* s) { s->BGMChange(S::STATE_BGM::BOOK); }, &S::bgmSource, "BOOK", false},
      {[](S* s) { s->EffectPlay(S::STATE_UI::BUTTON_CONFIRM); }, &S::uieffectSource, "BUTTON_CONFIRM", false},
      {[](S* s) { s->EffectPlay(S::STATE_UI::WIND); }, &S::uieffectSource, "WIND", false},
      {[](S* s) { s->EventPlay(S::STATE_EVENT::BREAKINGGLASS); }, &S::eventSource, "BREAKINGGLASS", false},
      {[](S* s) { s->EventPlay(S::STATE_EVENT::PENCIL); }, &S::eventSource, "PENCIL", false},
      {[](S* s) { s->EventPlay(S::STATE_EVENT::WHEEL); }, &S::eventSource, "WHEEL", false},
      {[](S* s) { s->settlementPlay(S::STATE_SETTLEMENT::WIN); }, &S::settlementSource, "WIN", false},
      {[](S* s) { s->settlementPlay(S::STATE_SETTLEMENT::BALL_PERFECT); }, &S::settlementSource, "BALL_PERFECT", false},
      {[](S* s) { s->boyAnimationPlay(S::STATE_BOYANIMATION::BOY_FALLDOWN); }, &S::boyAnimationSource, "BOY_FALLDOWN",
       false},
      {[](S* s) { s->boyAnimationPlay(S::STATE_BOYANIMATION::BOY_PARKOUR); }, &S::boyAnimationSource, "BOY_PARKOUR",
       false},
  };
  for (const Row& r : rows) {
    GameSound* s = Player();
    r.play(s);
    AudioSource* src = (s->*r.source).get();
    EXPECT_EQ(ClipOf(src), r.clip);
    EXPECT_TRUE(src->isPlaying()) << r.clip;
    EXPECT_EQ(src->loop, r.loops) << r.clip;
    // Each kind of sound has its own source, so one call must leave the other four silent.
    for (AudioSource* other : {s->bgmSource.get(), s->uieffectSource.get(), s->eventSource.get(),
                               s->settlementSource.get(), s->boyAnimationSource.get()})
      if (other != src) {
        EXPECT_FALSE(other->isPlaying()) << r.clip << " also started " << ClipOf(other);
      }
    // Looping music would go on into the next row and fail its check for silent sources.
    for (AudioSource* a : {s->bgmSource.get(), s->uieffectSource.get(), s->eventSource.get(), s->settlementSource.get(),
                           s->boyAnimationSource.get()})
      a->Stop();
  }
}

// Every state of the shipped configurations names a sound that is written here.
TEST_F(GameSoundTest, TheAuthoredConfigurationsHaveASoundForEveryState) {
  // Turns from the fixture's files to the repository's own assets. Root and byte source are
  // changed and the made-up configurations dropped before loading, so the lists checked are the
  // ones read from disk.
  Resources::SetRoot(IB_SOURCE_DIR "/assets");
  Resources::SetByteSource(nullptr);
  GameConfigs::Reset();
  ASSERT_TRUE(GameConfigs::LoadAbConfigs());
  for (const auto& c : GameConfigs::abConfigs()) {
    const Sound& s = c->gameSound;
    for (const auto& [array, states] : SoundStates()) {
      // The last branch takes any other array name as boyAnimation, so a new array in SoundStates
      // needs its own case here.
      const std::vector<AudioClipRef>& clips = array == "bgms"         ? s.bgms
                                               : array == "button"     ? s.button
                                               : array == "settlement" ? s.settlement
                                               : array == "events"     ? s.events
                                                                       : s.boyAnimation;
      // States pick their clip by index, so a missing or extra entry would shift sounds to the
      // wrong state. It is fatal because the loop indexes both lists together.
      ASSERT_EQ(clips.size(), states.size()) << array;
      for (size_t i = 0; i < clips.size(); ++i) {
        const std::string& p = clips[i].path;
        // "sounds/" has 7 characters and ".ogg" has 4, so a size above 11 demands a name between
        // them. It also keeps the subtraction in compare from going below zero.
        ASSERT_TRUE(p.rfind("sounds/", 0) == 0 && p.size() > 11 && p.compare(p.size() - 4, 4, ".ogg") == 0) << p;
        // The configuration names an .ogg, but the file looked for has the same name ending in
        // .sox: "sounds/a.ogg" needs assets/sounds/a.sox.
        EXPECT_TRUE(std::filesystem::exists(IB_SOURCE_DIR "/assets/" + p.substr(0, p.size() - 4) + ".sox"))
            << array << "[" << i << "] " << states[i] << ": " << p;
      }
    }
  }
}

TEST_F(GameSoundTest, TheStoredMuteIsAppliedAtStartToEverySourceButTheBoys) {
  // Must be stored before Player() creates the component, which applies it at its start.
  PlayerPrefs::SetInt(PrefKeys::isMute, 1);
  GameSound* s = Player();
  Frames(1);
  for (AudioSource* a : {s->bgmSource.get(), s->uieffectSource.get(), s->eventSource.get(), s->settlementSource.get()})
    EXPECT_TRUE(a->mute) << a->gameObject()->name;
  EXPECT_FALSE(s->boyAnimationSource->mute) << "the boy's sounds keep their own state";
  s->boyAnimationPlay(S::STATE_BOYANIMATION::BOY_RUN);
  EXPECT_TRUE(s->boyAnimationSource->isPlaying());

  // Takes effect at once and stores the choice in the same call, so no frame is needed before the
  // checks.
  s->ChangeMute(false);
  EXPECT_EQ(PlayerPrefs::GetInt(PrefKeys::isMute, -1), 0);
  EXPECT_FALSE(s->bgmSource->mute);
  s->ChangeMute(true);
  EXPECT_EQ(PlayerPrefs::GetInt(PrefKeys::isMute, -1), 1);
  EXPECT_TRUE(s->eventSource->mute);
}

TEST_F(GameSoundTest, MusicGoesOnWhileItPlaysAndTheBookPlaysOnce) {
  GameSound* s = Player();
  Frames(1);
  s->BGMChange(S::STATE_BGM::GAME);
  Seconds(0.2f);
  const float t = s->bgmSource->time();
  // Without this the comparison after the second call would prove nothing: with t at 0, restarted
  // music would pass too.
  ASSERT_GT(t, 0.1f);
  s->BGMChange(S::STATE_BGM::GAME);
  EXPECT_GE(s->bgmSource->time(), t) << "the same music is not started again";
  Seconds(1);
  EXPECT_TRUE(s->bgmSource->isPlaying()) << "music loops";

  s->BGMChange(S::STATE_BGM::BOOK);
  EXPECT_EQ(ClipOf(s->bgmSource.get()), "BOOK");
  Seconds(0.7f);
  EXPECT_FALSE(s->bgmSource->isPlaying()) << "the story's music plays once";
  // The same clip is left alone only while it is playing. Once it has ended, asking for it starts
  // it again, although the source still holds that clip.
  s->BGMChange(S::STATE_BGM::BOOK);
  EXPECT_TRUE(s->bgmSource->isPlaying()) << "stopped music of the same clip starts again";

  s->StopPlay(S::AUDIOCLASS::BGM);
  EXPECT_FALSE(s->bgmSource->isPlaying());
}

TEST_F(GameSoundTest, AnEventStillSoundingIsNotRestartedUnlessAnotherCameBetween) {
  GameSound* s = Player();
  Frames(1);
  // Collects the names of sounds started while it exists, in order, so it is created before the
  // first call to be counted.
  StartedSounds started;
  s->EventPlay(S::STATE_EVENT::COIN);
  Seconds(0.2f);
  s->EventPlay(S::STATE_EVENT::COIN);
  EXPECT_GT(s->eventSource->time(), 0.1f) << "still the first coin sound";
  // Both events share one source, so STAR_OK displaces the coin sound and the next COIN is a real
  // start. Of the five calls only the second is ignored, leaving four names in the list.
  s->EventPlay(S::STATE_EVENT::STAR_OK);
  s->EventPlay(S::STATE_EVENT::COIN);
  Seconds(0.7f);
  s->EventPlay(S::STATE_EVENT::COIN);  // the last one has ended: again
  EXPECT_EQ(started.names(), (std::vector<std::string>{"COIN", "STAR_OK", "COIN", "COIN"}));
  EXPECT_EQ(s->curPlayState(), S::STATE_EVENT::COIN);

  // Set by hand to show that stopping events also clears the loop flag; otherwise the next event
  // on this source would repeat without end.
  s->eventSource->loop = true;
  s->StopPlay(S::AUDIOCLASS::EVENT);
  EXPECT_FALSE(s->eventSource->isPlaying());
  EXPECT_FALSE(s->eventSource->loop);
}

TEST_F(GameSoundTest, WithoutSourcesOrClipsNothingPlaysAndEachMissingClipIsLoggedOnce) {
  GameObject* go = GameObject::Create("GameSound");
  // Added bare, without the sources AddSoundPlayer sets up. The calls below must come through
  // without any to play on.
  auto* bare = go->AddComponent<GameSound>();
  Frames(1);
  bare->BGMChange(S::STATE_BGM::GAME);
  bare->EventPlay(S::STATE_EVENT::COIN);
  bare->LowerBGMSound(true);
  bare->ChangeMute(true);
  EXPECT_EQ(PlayerPrefs::GetInt(PrefKeys::isMute, -1), 1) << "the choice is kept without sources";
  // Removed at once, not at the end of a frame, so the bare player is gone before the complete one
  // is created.
  DestroyImmediate(go);

  auto config = std::make_shared<GameConfig>();
  // A fresh configuration has no clips filled in. It replaces the one from SetUp before Player()
  // is first called.
  GameConfigs::SetAbConfigs({config, config, config, config});
  GameSound* s = Player();
  LogCapture log;
  // Three requests for the same missing clip must leave one warning, so a repeated sound cannot
  // flood the log.
  for (int i = 0; i < 3; ++i) s->settlementPlay(S::STATE_SETTLEMENT::WIN);
  EXPECT_FALSE(s->settlementSource->isPlaying());
  EXPECT_EQ(log.Count(LogLevel::Warning), 1) << log.Text();
}

}  // namespace
}  // namespace ib::test
