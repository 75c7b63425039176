#pragma once
// Sound: clips (resources from "*.wav" and "*.ogg" Vorbis files) and the audio
// source component that plays them. The mixer opens only when the app asks
// for it (a window run); without it every source keeps the same state as if
// it sounded, so headless runs behave the same, only silently.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/GameObject.h"

namespace ib {

/// The audio device and mixer, opened once by the app.
class Audio {
 public:
  /// Opens the mixer when `enabled` (a window run); false (logged) when no
  /// device can be opened, and then everything stays silent.
  static bool Init(bool enabled);
  /// Stops every sound and closes the mixer; clips stay usable.
  static void Shutdown();
  /// True while sound really reaches a device.
  static bool deviceOpen();
};

/// Encoded sound data with its length. Shared by path through Resources.
class AudioClip {
 public:
  ~AudioClip();
  std::string name;  // file name without folder and extension
  std::string path;
  float length = 0;   // seconds
  int frequency = 0;  // samples per second
  int channels = 0;
  /// Reads the header of WAV or Ogg Vorbis bytes; null with `error` naming the path when they are neither.
  static std::shared_ptr<AudioClip> FromBytes(const std::string& path, std::string bytes, std::string& error);
  static std::shared_ptr<AudioClip> Load(const std::string& path);

 private:
  friend struct AudioAccess;
  std::string bytes_;
  void* chunk_ = nullptr;  // the mixer's decoded copy, made on first play
  bool decodeFailed_ = false;
};

/// Plays clips on its object. isPlaying follows the clip's length on real
/// (unscaled) time, the same with or without a device; a looping clip plays
/// until stopped. Disabling the source or its object stops it.
class AudioSource : public Component {
 public:
  std::shared_ptr<AudioClip> clip;
  bool loop = false;
  bool mute = false;         // still plays (and counts time), at zero volume
  float volume = 1;          // 0..1
  bool playOnAwake = false;  // start `clip` whenever the source is enabled

  /// Starts `clip` from its beginning (restarting it if playing).
  void Play();
  /// Stops the clip and every one-shot sound.
  void Stop();
  void Pause();
  void UnPause();
  /// True while the clip or a one-shot sound plays (not while paused).
  bool isPlaying() const;
  /// True while a mixer channel really sounds the clip (never without a device).
  bool audible() const;
  /// Plays `c` once over whatever plays, at volume x volumeScale; leaves `clip` alone.
  void PlayOneShot(const std::shared_ptr<AudioClip>& c, float volumeScale = 1);
  /// Seconds into the playing clip.
  float time() const;

  ~AudioSource() override;
  void OnEnable() override;
  void Update() override;
  void OnDisable() override;

 private:
  struct Voice {
    std::shared_ptr<AudioClip> clip;
    float elapsed = 0;  // seconds into the current loop
    float scale = 1;
    bool loops = false;  // what the mixer was told
    int channel = -1;    // mixer channel, -1 when silent
    unsigned mixerGen = 0;
  };
  void StartVoice(Voice& v, bool loops);
  static void Halt(Voice& v);
  void ApplyVolume(Voice& v) const;
  std::optional<Voice> main_;  // the source's clip
  std::vector<Voice> shots_;   // PlayOneShot sounds
  bool paused_ = false;
  float appliedVolume_ = -1;  // the volume x mute the channels have
};

}  // namespace ib
