#pragma once
// The main scene's sound player for tests: the player with its five sources,
// clips for every sound state served from memory and named after the state
// ("BREAKINGGLASS"), and the order in which the player started them.
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "data/GameConfig.h"
#include "platform/Log.h"
#include "platform/Settings.h"
#include "services/GameSound.h"

namespace ib::test {

/// The state names of each clip array of the Sound record, in index order.
inline const std::map<std::string, std::vector<std::string>>& SoundStates() {
  static const std::map<std::string, std::vector<std::string>> names = {
      {"bgms", {"MAIN", "GAME", "CHALLENGEGAME", "BOOK"}},
      {"button", {"BUTTON_CONFIRM", "BUTTON_ONCLICK", "BUTTON_OTHER2", "BUTTON_CANCEL", "WIND"}},
      {"settlement", {"WIN", "LOSE", "STAR", "PROPS", "BALL_GREAT", "BALL_PERFECT"}},
      {"events",
       {"BREAKINGGLASS", "PENCIL", "ELECTRIC", "BLACKOUT_HARP1", "COIN", "STAR_OK", "BALL_FLY", "BALL_LAND", "BALL_1",
        "BALL_2", "GLASS_ONE", "BURST", "OPENBOX", "SHINING_FLY", "WHEEL"}},
      {"boyAnimation", {"BOY_FALLDOWN", "BOY_RUN", "BOY_PARKOUR"}},
  };
  return names;
}

/// A WAV file of `seconds` of silence, 8 kHz mono 8-bit.
inline std::string SilentWav(float seconds) {
  const uint32_t n = static_cast<uint32_t>(seconds * 8000);
  auto u32 = [](uint32_t v) { return std::string{char(v), char(v >> 8), char(v >> 16), char(v >> 24)}; };
  std::string w = "RIFF" + u32(36 + n) + "WAVEfmt " + u32(16);
  w += std::string{1, 0, 1, 0} + u32(8000) + u32(8000) + std::string{1, 0, 8, 0};
  return w + "data" + u32(n) + std::string(n, char(0x80));
}

/// Every array of `sound` gets one clip per state, "sounds/<STATE>.wav", `seconds` long, put in `files`.
inline void FillSound(Sound& sound, std::map<std::string, std::string>& files, float seconds = 0.5f) {
  for (const auto& [array, states] : SoundStates()) {
    std::vector<AudioClipRef>& clips = array == "bgms"         ? sound.bgms
                                       : array == "button"     ? sound.button
                                       : array == "settlement" ? sound.settlement
                                       : array == "events"     ? sound.events
                                                               : sound.boyAnimation;
    clips.clear();
    for (const std::string& s : states) {
      clips.push_back({"sounds/" + s + ".wav"});
      files["sounds/" + s + ".wav"] = SilentWav(seconds);
    }
  }
}

/// The sound player as the main scene holds it, telling what it starts.
inline GameSound* AddSoundPlayer() {
  GameObject* go = GameObject::Create("GameSound");
  go->SetActive(false);
  auto* player = go->AddComponent<GameSound>();
  auto source = [go](const char* name) { return GameObject::Create(name, go)->AddComponent<AudioSource>(); };
  player->bgmSource = source("bgm");
  player->uieffectSource = source("uieffect");
  player->eventSource = source("event");
  player->settlementSource = source("settlement");
  player->boyAnimationSource = source("boyAnimation");
  Settings::ApplyOverride("traceSound=1");
  go->SetActive(true);
  Settings::ApplyOverride("traceSound=0");
  return player;
}

/// The clips the sound player starts while this lives, by state name, in
/// order; all of them, or those of one clip array ("events").
class StartedSounds {
 public:
  std::vector<std::string> names(const std::string& array = "") const {
    std::vector<std::string> out;
    std::istringstream in(log_.Text());
    for (std::string line; std::getline(in, line);) {
      size_t at = line.find("sound: ");
      if (at == std::string::npos || (!array.empty() && line.compare(at + 7, array.size() + 1, array + " ") != 0))
        continue;
      size_t clip = line.find("sounds/", at), dot = line.find('.', clip);
      if (clip != std::string::npos && dot != std::string::npos) out.push_back(line.substr(clip + 7, dot - clip - 7));
    }
    return out;
  }

 private:
  LogCapture log_;
};

}  // namespace ib::test
