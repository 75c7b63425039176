// Sound over SDL2_mixer: clip headers, the mixer's lifetime and audio sources.
#include "platform/Audio.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <set>

#include "platform/ComponentRegistry.h"
#include "platform/Log.h"
#include "platform/Resources.h"

namespace ib {
namespace {

// Measures WAV and Ogg files from their headers and plays them through SDL2_mixer. A clip keeps
// its file bytes and is decoded only when a voice first needs it, after which the mixer state
// tracks it until it is freed. A source has one main voice and a list of one-shots, and Update
// ends them by their own clocks rather than by asking the mixer. Playback therefore keeps its
// timing even without a device. Channel numbers are reused, so a voice also records which opening
// of the mixer its channel came from.
constexpr int kChannels = 32;

struct MixerState {
  bool open = false;
  unsigned gen = 0;  // counts openings: a channel number from an earlier one means nothing
  // Clips that currently hold a decoded chunk. The pointers do not own the clips; Free takes a
  // clip out, and the clip's destructor calls Free.
  std::set<AudioClip*> decoded;
  // Limits the "every channel is busy" warning to one per opening of the mixer.
  bool warnedBusy = false;
};

// Never destroyed: cached clips may outlive every other static at exit.
MixerState& M() {
  static MixerState* m = new MixerState;
  return *m;
}

// Reads four bytes, lowest first: 44 AC 00 00 in hex is 44100. The casts through unsigned char
// stop bytes of 0x80 and above from being sign-extended. There is no bounds check, so the caller
// must ensure that at + 4 is within the buffer.
uint32_t U32(const std::string& b, size_t at) {
  return static_cast<uint32_t>(static_cast<unsigned char>(b[at])) |
         static_cast<uint32_t>(static_cast<unsigned char>(b[at + 1])) << 8 |
         static_cast<uint32_t>(static_cast<unsigned char>(b[at + 2])) << 16 |
         static_cast<uint32_t>(static_cast<unsigned char>(b[at + 3])) << 24;
}
uint16_t U16(const std::string& b, size_t at) {
  return static_cast<uint16_t>(static_cast<unsigned char>(b[at]) | static_cast<unsigned char>(b[at + 1]) << 8);
}

// Walks the chunks after the 12-byte RIFF header to find the format and the size of the sound
// data. It only measures; decoding is left to the mixer.
bool ReadWav(const std::string& b, AudioClip& c, std::string& why) {
  if (b.size() < 12 || b.compare(0, 4, "RIFF") != 0 || b.compare(8, 4, "WAVE") != 0)
    return why = "not a WAV file", false;
  bool haveFmt = false, haveData = false;
  uint16_t format = 0, blockAlign = 0;
  uint32_t rate = 0, byteRate = 0;
  uint64_t dataSize = 0;
  size_t pos = 12;
  while (pos + 8 <= b.size()) {
    std::string id = b.substr(pos, 4);
    uint64_t size = U32(b, pos + 4);
    size_t body = pos + 8;
    if (id == "fmt ") {
      // Checks both the declared size and the bytes really there, since the six reads below cover
      // the first 16 bytes of the body.
      if (size < 16 || body + 16 > b.size()) return why = "broken 'fmt ' chunk", false;
      format = U16(b, body);
      c.channels = U16(b, body + 2);
      rate = U32(b, body + 4);
      byteRate = U32(b, body + 8);
      blockAlign = U16(b, body + 12);
      haveFmt = true;
    } else if (id == "data") {
      // Files cut short still play what they hold.
      dataSize = std::min<uint64_t>(size, b.size() - body);
      haveData = true;
    }
    // Chunks are padded to an even length, so one of 5 bytes advances by 6. The step is capped at
    // the file size, which is already enough to end the loop when a chunk claims more than the
    // file holds.
    pos = body + static_cast<size_t>(std::min<uint64_t>(size + (size & 1), b.size()));
  }
  if (!haveFmt || !haveData) return why = "no 'fmt ' or 'data' chunk", false;
  if (c.channels <= 0 || rate == 0 || blockAlign == 0) return why = "zero channels, rate or block size", false;
  c.frequency = static_cast<int>(rate);
  bool framed = format == 1 || format == 3 || format == 0xFFFE;  // PCM, float, extensible
  // For these formats blockAlign is the size of one frame, and a trailing partial frame is dropped
  // by the integer division. With 176400 bytes, 4 per frame, at 44100 Hz, that is 44100 frames or
  // 1 second. Other formats fall back on the average byte rate.
  if (framed)
    c.length = static_cast<float>(static_cast<double>(dataSize / blockAlign) / rate);
  else if (byteRate)
    c.length = static_cast<float>(static_cast<double>(dataSize) / byteRate);
  else
    return why = "unknown sample format", false;
  return true;
}

// Takes channels and rate from the first packet, then the length from the last usable page of the
// same stream. The 28-byte minimum covers a page header and at least one byte after it.
bool ReadOgg(const std::string& b, AudioClip& c, std::string& why) {
  if (b.size() < 28 || b.compare(0, 4, "OggS") != 0) return why = "not an Ogg file", false;
  size_t start = 27 + static_cast<unsigned char>(b[26]);  // the first packet follows the segment table
  // Identifies the stream, so that pages belonging to another one in the same file are passed over
  // in the search below.
  uint32_t serial = U32(b, 14);
  double rate = 0;
  double skip = 0;
  if (start + 16 <= b.size() && b.compare(start, 7, "\x01vorbis") == 0) {
    c.channels = static_cast<unsigned char>(b[start + 11]);
    c.frequency = static_cast<int>(U32(b, start + 12));
    rate = c.frequency;
  } else if (start + 12 <= b.size() && b.compare(start, 8, "OpusHead") == 0) {
    c.channels = static_cast<unsigned char>(b[start + 9]);
    c.frequency = 48000;  // Opus positions count 48 kHz samples whatever the input rate
    rate = 48000;
    // Opus counts samples at the start that are to be discarded, and these must not add to the
    // length. An end position of 96312 with a skip of 312 leaves 96000 samples, or 2 seconds.
    skip = U16(b, start + 10);
  } else {
    return why = "an Ogg stream that is neither Vorbis nor Opus", false;
  }
  // Also catches a Vorbis rate too large for an int, which has turned negative by now.
  if (c.channels <= 0 || rate <= 0) return why = "zero channels or rate", false;
  // The last page of the stream carries the position of its last sample.
  for (size_t pos = b.size() >= 27 ? b.size() - 27 : 0;; --pos) {
    if (b.compare(pos, 4, "OggS") == 0 && U32(b, pos + 14) == serial) {
      uint64_t granule = static_cast<uint64_t>(U32(b, pos + 6)) | static_cast<uint64_t>(U32(b, pos + 10)) << 32;
      // All bits set means that no packet ends on the page, so it has no position to offer. The
      // page at offset 0 is ruled out because it holds only the header.
      if (granule != ~0ull && pos > 0) {
        c.length = static_cast<float>(std::max(0.0, (static_cast<double>(granule) - skip) / rate));
        return true;
      }
    }
    if (pos == 0) break;
  }
  return why = "no audio pages", false;
}

// Maps to the mixer's 0 to 128 scale: volume 0.5 with scale 0.5 gives 32. The product is clamped,
// not each factor, so a scale above 1 can make up for a low volume.
int VolumeOf(float volume, float scale, bool mute) {
  if (mute) return 0;
  return static_cast<int>(std::lround(std::clamp(volume * scale, 0.0f, 1.0f) * MIX_MAX_VOLUME));
}

}  // namespace

/// The mixer's decoded copy of a clip, made on first play.
struct AudioAccess {
  static Mix_Chunk* Chunk(AudioClip& c) {
    // A failed decode is remembered, so the error is logged once and not on each play. A closed
    // mixer is not recorded as a failure, so the clip can still be decoded after a later Init.
    if (c.chunk_ || c.decodeFailed_ || !M().open) return static_cast<Mix_Chunk*>(c.chunk_);
    SDL_RWops* rw = SDL_RWFromConstMem(c.bytes_.data(), static_cast<int>(c.bytes_.size()));
    // The 1 hands the reader over to the mixer, which closes it whether or not decoding succeeds.
    Mix_Chunk* chunk = rw ? Mix_LoadWAV_RW(rw, 1) : nullptr;
    if (!chunk) {
      c.decodeFailed_ = true;
      Log::Error("AudioClip '", c.path, "': the mixer cannot decode it: ", Mix_GetError());
      return nullptr;
    }
    c.chunk_ = chunk;
    M().decoded.insert(&c);
    return chunk;
  }
  static Mix_Chunk* Existing(const AudioClip& c) { return static_cast<Mix_Chunk*>(c.chunk_); }
  static void Free(AudioClip& c) {
    if (!c.chunk_) return;
    auto* chunk = static_cast<Mix_Chunk*>(c.chunk_);
    // Stops the channels that hold this chunk before its memory goes, so that none is left reading
    // it.
    if (M().open) {
      for (int ch = 0; ch < kChannels; ++ch)
        if (Mix_GetChunk(ch) == chunk) Mix_HaltChannel(ch);
      Mix_FreeChunk(chunk);
    }
    c.chunk_ = nullptr;
    M().decoded.erase(&c);
  }
};

// ---- the mixer ---------------------------------------------------------------

bool Audio::Init(bool enabled) {
  MixerState& m = M();
  // Calling it again while open changes nothing and reports true, even with enabled set to false.
  if (!enabled || m.open) return m.open;
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
    Log::Error("Audio: no audio device (", SDL_GetError(), "); the game stays silent");
    return false;
  }
  // Missing Ogg support is only a warning, because WAV clips can still play.
  if ((Mix_Init(MIX_INIT_OGG) & MIX_INIT_OGG) == 0)
    Log::Warning("Audio: no Ogg support in the mixer: ", Mix_GetError());
  if (Mix_OpenAudio(44100, MIX_DEFAULT_FORMAT, 2, 1024) != 0) {
    Log::Error("Audio: cannot open the mixer (", Mix_GetError(), "); the game stays silent");
    // Undoes the steps taken so far, in reverse order, so that Init can be tried again.
    Mix_Quit();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return false;
  }
  Mix_AllocateChannels(kChannels);
  m.open = true;
  // Makes channel numbers held by voices from an earlier opening invalid.
  m.gen++;
  m.warnedBusy = false;
  return true;
}

void Audio::Shutdown() {
  MixerState& m = M();
  if (!m.open) return;
  Mix_HaltChannel(-1);
  // Loops over a copy, because Free erases from m.decoded. 'open' must still be true here, or Free
  // would drop the chunks without releasing them.
  for (AudioClip* c : std::set<AudioClip*>(m.decoded)) AudioAccess::Free(*c);
  Mix_CloseAudio();
  Mix_Quit();
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
  m.open = false;
}

bool Audio::deviceOpen() { return M().open; }

// ---- clips -------------------------------------------------------------------

AudioClip::~AudioClip() { AudioAccess::Free(*this); }

// Builds a clip from the bytes of a whole file. The name is the path without folders and
// extension, so "sfx/hit.ogg" becomes "hit". Returns null and sets 'error' if the header cannot be
// read.
std::shared_ptr<AudioClip> AudioClip::FromBytes(const std::string& path, std::string bytes, std::string& error) {
  auto c = std::make_shared<AudioClip>();
  c->path = path;
  size_t slash = path.find_last_of('/');
  c->name = path.substr(slash == std::string::npos ? 0 : slash + 1);
  if (size_t dot = c->name.find_last_of('.'); dot != std::string::npos) c->name.resize(dot);
  std::string why;
  // The content decides the format, not the extension. Anything without the Ogg signature is tried
  // as WAV.
  bool ok = bytes.compare(0, 4, "OggS") == 0 ? ReadOgg(bytes, *c, why) : ReadWav(bytes, *c, why);
  if (!ok) {
    error = path + ": " + why;
    return nullptr;
  }
  // The bytes stay with the clip, because decoding waits until the first play and may happen again
  // after the mixer is reopened.
  c->bytes_ = std::move(bytes);
  return c;
}

std::shared_ptr<AudioClip> AudioClip::Load(const std::string& path) { return Resources::Load<AudioClip>(path); }

static const bool kClipLoader = [] {
  Resources::RegisterLoader<AudioClip>({".ogg", ".wav"}, [](const std::string& p, const std::string& bytes) {
    std::string err;
    auto c = AudioClip::FromBytes(p, bytes, err);
    if (!c) Log::Error("AudioClip: ", err);
    return c;
  });
  return true;
}();

// ---- sources -----------------------------------------------------------------

namespace {
// Tells whether a voice may still act on its channel. The mixer hands finished channels to other
// sounds, so the number alone proves nothing: the opening must match, and the channel must still
// hold this clip's chunk and be active.
bool Owns(int channel, unsigned gen, const AudioClip& clip) {
  Mix_Chunk* chunk = AudioAccess::Existing(clip);
  return M().open && gen == M().gen && channel >= 0 && chunk && Mix_GetChunk(channel) == chunk &&
         (Mix_Playing(channel) || Mix_Paused(channel));
}
}  // namespace

// Puts a voice on a free channel. With no device, no decoded chunk or no free channel, the voice
// keeps channel -1 and makes no sound, but Update still runs its clock.
void AudioSource::StartVoice(Voice& v, bool loops) {
  v.loops = loops;
  v.channel = -1;
  if (!M().open) return;
  Mix_Chunk* chunk = AudioAccess::Chunk(*v.clip);
  if (!chunk) return;
  // The last argument counts repeats after the first pass: -1 loops without end and 0 plays once.
  v.channel = Mix_PlayChannel(-1, chunk, loops ? -1 : 0);
  v.mixerGen = M().gen;
  if (v.channel < 0) {
    if (!M().warnedBusy) Log::Warning("Audio: every mixer channel is busy; '", v.clip->path, "' is not heard");
    M().warnedBusy = true;
    return;
  }
  ApplyVolume(v);
  // A sound started while the source is paused must wait for UnPause like the others.
  if (paused_) Mix_Pause(v.channel);
}

void AudioSource::Halt(Voice& v) {
  if (Owns(v.channel, v.mixerGen, *v.clip)) Mix_HaltChannel(v.channel);
  v.channel = -1;
}

void AudioSource::ApplyVolume(Voice& v) const {
  if (Owns(v.channel, v.mixerGen, *v.clip)) Mix_Volume(v.channel, VolumeOf(volume, v.scale, mute));
}

void AudioSource::Play() {
  if (!clip) {
    Log::Warning("AudioSource on '", gameObject()->Path(), "': no clip to play");
    return;
  }
  if (main_) Halt(*main_);
  // Has to be cleared before StartVoice, which would otherwise pause the new voice at once.
  paused_ = false;
  for (auto& s : shots_)
    if (s.channel >= 0 && M().open && s.mixerGen == M().gen) Mix_Resume(s.channel);
  // The voice holds its own reference to the clip, so assigning another clip to the source does
  // not disturb the one playing.
  main_ = Voice{clip, 0, 1, loop, -1, 0};
  StartVoice(*main_, loop);
  appliedVolume_ = static_cast<float>(VolumeOf(volume, 1, mute));
}

void AudioSource::PlayOneShot(const std::shared_ptr<AudioClip>& c, float volumeScale) {
  if (!c) {
    Log::Warning("AudioSource on '", gameObject()->Path(), "': PlayOneShot without a clip");
    return;
  }
  // One-shots overlap freely, with each other and with the main voice, and always play once,
  // whatever 'loop' says.
  shots_.push_back(Voice{c, 0, volumeScale, false, -1, 0});
  StartVoice(shots_.back(), false);
}

// Channels are halted before the voices are dropped, since the voices are the source's only record
// of them.
void AudioSource::Stop() {
  if (main_) Halt(*main_);
  for (auto& s : shots_) Halt(s);
  main_.reset();
  shots_.clear();
  paused_ = false;
}

void AudioSource::Pause() {
  if (paused_) return;
  paused_ = true;
  auto pause = [](Voice& v) {
    if (v.channel >= 0 && M().open && v.mixerGen == M().gen) Mix_Pause(v.channel);
  };
  if (main_) pause(*main_);
  for (auto& s : shots_) pause(s);
}

void AudioSource::UnPause() {
  if (!paused_) return;
  paused_ = false;
  auto resume = [](Voice& v) {
    if (v.channel >= 0 && M().open && v.mixerGen == M().gen) Mix_Resume(v.channel);
  };
  if (main_) resume(*main_);
  for (auto& s : shots_) resume(s);
}

// Goes by the voices, not the mixer, so it is true for a sound that found no channel or device.
// audible() is the one that asks the mixer.
bool AudioSource::isPlaying() const { return !paused_ && (main_ || !shots_.empty()); }

bool AudioSource::audible() const { return main_ && !paused_ && Owns(main_->channel, main_->mixerGen, *main_->clip); }

float AudioSource::time() const { return main_ ? main_->elapsed : 0; }

void AudioSource::Update() {
  // Changed volume or mute reach the channels at once.
  float want = static_cast<float>(VolumeOf(volume, 1, mute));
  // Compares the rounded mixer level, so changes too small to alter it cause no work.
  if (want != appliedVolume_) {
    appliedVolume_ = want;
    if (main_) ApplyVolume(*main_);
    for (auto& s : shots_) ApplyVolume(s);
  }
  // Clocks stand still while paused, but the volume change above has already gone through.
  if (paused_) return;
  // Sound runs on real time: a paused game (time scale 0) still hears its music.
  float dt = Time::unscaledDeltaTime();
  if (main_) {
    Voice& v = *main_;
    v.elapsed += dt;
    float len = v.clip->length;
    if (v.elapsed >= len) {
      // Reads the live setting rather than the one from Play. Switching 'loop' off lets the
      // current pass finish, and Halt then stops a channel that would repeat forever.
      if (!loop) {
        Halt(v);
        main_.reset();
      } else {
        // Keeps the overshoot: 2.5 seconds into a 2-second clip becomes 0.5. A clip of zero length
        // would make fmod return NaN, so it gets 0.
        v.elapsed = len > 0 ? std::fmod(v.elapsed, len) : 0;
        // Looping switched on after Play: the mixer played it once; start it again, looping.
        if (!v.loops) {
          Halt(v);
          StartVoice(v, true);
        }
      }
    }
  }
  for (auto& s : shots_) s.elapsed += dt;
  shots_.erase(std::remove_if(shots_.begin(), shots_.end(),
                              [](Voice& s) {
                                // A one-shot is over once its clock reaches the clip's length,
                                // whether or not it was ever heard.
                                if (s.elapsed < s.clip->length) return false;
                                Halt(s);
                                return true;
                              }),
               shots_.end());
}

void AudioSource::OnEnable() {
  // Runs each time OnEnable is called, not just the first, and starts from the beginning because
  // OnDisable has stopped everything.
  if (playOnAwake && clip) Play();
}

void AudioSource::OnDisable() { Stop(); }

// Without this, a looping channel would play on with no source left to stop it.
AudioSource::~AudioSource() { Stop(); }

static ib::RegisterComponent<AudioSource> regAudioSource("AudioSource", [](auto& f) {
  f.Field("clip", &AudioSource::clip);
  f.Field("loop", &AudioSource::loop);
  f.Field("mute", &AudioSource::mute);
  f.Field("volume", &AudioSource::volume);
  f.Field("playOnAwake", &AudioSource::playOnAwake);
});

}  // namespace ib
