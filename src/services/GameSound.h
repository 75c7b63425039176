#pragma once
// The main scene's sound player: music, interface sounds, game events,
// result jingles and the boy's sounds, each on its own audio source, with
// clips picked by sound state from the configuration's Sound record.
#include <memory>
#include <set>
#include <string>
#include <utility>

#include "platform/Audio.h"
#include "platform/Engine.h"

namespace ib {

struct Sound;

class GameSound : public Component {
 public:
  enum class AUDIOCLASS : int { BGM = 0, EFFECT = 1, EVENT = 2 };
  enum class STATE_BGM : int { MAIN = 0, GAME = 1, CHALLENGEGAME = 2, BOOK = 3 };
  enum class STATE_UI : int { BUTTON_CONFIRM = 0, BUTTON_ONCLICK = 1, BUTTON_OTHER2 = 2, BUTTON_CANCEL = 3, WIND = 4 };
  enum class STATE_SETTLEMENT : int { WIN = 0, LOSE = 1, STAR = 2, PROPS = 3, BALL_GREAT = 4, BALL_PERFECT = 5 };
  enum class STATE_EVENT : int {
    BREAKINGGLASS = 0,
    PENCIL = 1,
    ELECTRIC = 2,
    BLACKOUT_HARP1 = 3,
    COIN = 4,
    STAR_OK = 5,
    BALL_FLY = 6,
    BALL_LAND = 7,
    BALL_1 = 8,
    BALL_2 = 9,
    GLASS_ONE = 10,
    BURST = 11,
    OPENBOX = 12,
    SHINING_FLY = 13,
    WHEEL = 14,
    COUNT = 15,  ///< no clip: no event sound started yet
  };
  enum class STATE_BOYANIMATION : int { BOY_FALLDOWN = 0, BOY_RUN = 1, BOY_PARKOUR = 2 };

  // Authored fields.
  Ref<AudioSource> bgmSource, uieffectSource, eventSource, settlementSource, boyAnimationSource;
  float lowerValue = 0.5f;  ///< music volume while lowered

  /// The player of the running scene, or null. Callers that may run without
  /// it skip their sound; the first such miss of a run is logged.
  static GameSound* Instance();
  /// Plays an interface sound on the running scene's player, if there is one.
  static void PlayUi(STATE_UI state);

  void StartAudio();
  /// Mutes or unmutes every source but the boy's and stores "isMute".
  void ChangeMute(bool isMute);
  void BGMChange(STATE_BGM state);
  void EffectPlay(STATE_UI state);
  void EventPlay(STATE_EVENT state);
  void settlementPlay(STATE_SETTLEMENT state);
  void boyAnimationPlay(STATE_BOYANIMATION state);
  void StopPlay(AUDIOCLASS c);
  void LowerBGMSound(bool isLower);

  STATE_EVENT curPlayState() const { return _curPlayState; }

  void Awake() override;
  void Start() override;
  void OnDestroy() override;

 private:
  /// The clip of `index` in one of the Sound record's arrays; null (logged once per player) when absent.
  std::shared_ptr<AudioClip> Clip(const char* array, int index);
  /// Sets `clip` without looping when it differs, then plays from the start.
  void PlayJingle(AudioSource* source, const char* array, int index);
  void Started(const char* what, int index, const AudioSource* source) const;

  STATE_EVENT _curPlayState = STATE_EVENT::COUNT;
  bool trace_ = false;
  std::set<std::pair<std::string, int>> missing_;  // clips already logged as missing
};

}  // namespace ib
