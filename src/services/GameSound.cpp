/*
 * Plays the scene's sounds by turning a state value into an index in one of the clip arrays of the
 * configuration's Sound record and starting that clip on the matching audio source. The static
 * pointer set in Awake lets other code reach the player without holding it. Each play method takes
 * its source, asks Clip for the sound and returns when either is missing; they differ in what
 * happens while the same sound is still running. Awake publishes the player and reads the trace
 * switch, then Start applies the stored mute preference.
 */
#include "services/GameSound.h"

#include <set>
#include <utility>

#include "data/GameConfig.h"
#include "data/PrefKeys.h"
#include "platform/ComponentRegistry.h"
#include "platform/Log.h"
#include "platform/Prefs.h"
#include "platform/Resources.h"
#include "platform/Settings.h"

namespace ib {

namespace {

RegisterComponent<GameSound> reg("GameSound", [](auto& f) {
  f.Field("bgmSource", &GameSound::bgmSource);
  f.Field("uieffectSource", &GameSound::uieffectSource);
  f.Field("eventSource", &GameSound::eventSource);
  f.Field("settlementSource", &GameSound::settlementSource);
  f.Field("boyAnimationSource", &GameSound::boyAnimationSource);
  f.Field("lowerValue", &GameSound::lowerValue);
});

Ref<GameSound> gInstance;
// Limits the message to one per stretch without a player: finding one clears the flag, so a later
// absence is logged again.
bool gMissLogged = false;

// Maps a record field name to its array. The same names appear in the warnings and traces, and an
// unknown name gives null, which Clip reports like a missing clip.
const std::vector<AudioClipRef>* Array(const Sound& s, const std::string& name) {
  if (name == "bgms") return &s.bgms;
  if (name == "button") return &s.button;
  if (name == "settlement") return &s.settlement;
  if (name == "events") return &s.events;
  if (name == "boyAnimation") return &s.boyAnimation;
  return nullptr;
}

template <class E>
int I(E e) {
  return static_cast<int>(e);
}

}  // namespace

GameSound* GameSound::Instance() {
  GameSound* s = gInstance.get();
  if (!s && !gMissLogged) {
    gMissLogged = true;
    Log::Info("GameSound: no sound player in the scene; the game plays without sound");
  }
  if (s) gMissLogged = false;
  return s;
}

void GameSound::PlayUi(STATE_UI state) {
  if (GameSound* s = Instance()) s->EffectPlay(state);
}

void GameSound::Awake() {
  gInstance = this;
  _curPlayState = STATE_EVENT::COUNT;
  trace_ = Settings::GetBool("traceSound");
}

void GameSound::Start() { StartAudio(); }

void GameSound::OnDestroy() {
  StopPlay(AUDIOCLASS::BGM);
  StopPlay(AUDIOCLASS::EFFECT);
  StopPlay(AUDIOCLASS::EVENT);
  // A newer player may already have taken the pointer in its Awake, so only the current holder
  // clears it.
  if (gInstance.get() == this) gInstance.reset();
}

void GameSound::StartAudio() { ChangeMute(PlayerPrefs::GetInt(PrefKeys::isMute, 0) == 1); }

void GameSound::ChangeMute(bool isMute) {
  // The boy's sounds keep their own state.
  for (AudioSource* s : {bgmSource.get(), uieffectSource.get(), eventSource.get(), settlementSource.get()})
    if (s) s->mute = isMute;
  PlayerPrefs::SetInt(PrefKeys::isMute, isMute ? 1 : 0);
}

std::shared_ptr<AudioClip> GameSound::Clip(const char* array, int index) {
  const std::vector<AudioClipRef>* clips = Array(GameConfigs::gameConfig().gameSound, array);
  std::shared_ptr<AudioClip> clip;
  if (clips && index >= 0 && index < static_cast<int>(clips->size()) && !(*clips)[index].empty())
    clip = Resources::Load<AudioClip>((*clips)[index].path);
  // emplace reports true only the first time a name and index pair goes in, so a sound requested
  // repeatedly warns once.
  if (!clip && missing_.emplace(array, index).second)
    Log::Warning("GameSound: no clip for gameSound.", array, "[", index, "]; that sound stays silent");
  return clip;
}

void GameSound::Started(const char* what, int index, const AudioSource* source) const {
  if (!trace_ || !source) return;
  Log::Info("sound: ", what, " ", index, " ", source->clip ? source->clip->path : "-",
            source->audible() ? " heard" : " silent");
}

void GameSound::BGMChange(STATE_BGM state) {
  AudioSource* src = bgmSource.get();
  if (!src) return;
  auto clip = Clip("bgms", I(state));
  if (!clip) return;
  // Asking for the music that is already playing changes nothing, so it doesn't restart; the same
  // clip is started again only if it has stopped.
  if (src->clip != clip) {
    src->clip = clip;
    // BOOK music plays through once; the other states loop.
    src->loop = state != STATE_BGM::BOOK;
    src->Play();
  } else if (!src->isPlaying()) {
    src->Play();
  } else {
    return;
  }
  Started("bgms", I(state), src);
}

void GameSound::EffectPlay(STATE_UI state) {
  AudioSource* src = uieffectSource.get();
  if (!src) return;
  auto clip = Clip("button", I(state));
  if (!clip) return;
  src->loop = false;
  src->clip = clip;
  src->Play();
  Started("button", I(state), src);
}

void GameSound::EventPlay(STATE_EVENT state) {
  AudioSource* src = eventSource.get();
  if (!src || state == STATE_EVENT::COUNT) return;
  if (state != _curPlayState) {
    auto clip = Clip("events", I(state));
    if (!clip) return;
    // Recorded only once a clip is found, so a state without a clip leaves the previous event as
    // the current one.
    _curPlayState = state;
    src->clip = clip;
    src->loop = false;
    src->Play();
  } else if (!src->isPlaying()) {
    src->Play();
  } else {
    return;
  }
  Started("events", I(state), src);
}

void GameSound::PlayJingle(AudioSource* src, const char* array, int index) {
  if (!src) return;
  auto clip = Clip(array, index);
  if (!clip) return;
  if (src->clip != clip) {
    src->clip = clip;
    src->loop = false;
  }
  // Unlike EventPlay, a repeated request while the jingle is running plays it again.
  src->Play();
  Started(array, index, src);
}

void GameSound::settlementPlay(STATE_SETTLEMENT state) { PlayJingle(settlementSource.get(), "settlement", I(state)); }

void GameSound::boyAnimationPlay(STATE_BOYANIMATION state) {
  PlayJingle(boyAnimationSource.get(), "boyAnimation", I(state));
}

void GameSound::StopPlay(AUDIOCLASS c) {
  AudioSource* src = c == AUDIOCLASS::BGM      ? bgmSource.get()
                     : c == AUDIOCLASS::EFFECT ? uieffectSource.get()
                     : c == AUDIOCLASS::EVENT  ? eventSource.get()
                                               : nullptr;
  if (!src) return;
  if (c != AUDIOCLASS::BGM) src->loop = false;
  src->Stop();
}

void GameSound::LowerBGMSound(bool isLower) {
  if (AudioSource* src = bgmSource.get()) src->volume = isLower ? lowerValue : 1.0f;
}

}  // namespace ib
