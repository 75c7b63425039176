// Audio clips and sources: clip headers, the state a source keeps with or
// without a device, and the mixer path on SDL's silent dummy device.
#include <gtest/gtest.h>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "common/TempDir.h"
#include "platform/Audio.h"
#include "platform/Engine.h"
#include "platform/Log.h"
#include "platform/Resources.h"

namespace ib {
namespace {

// Builds small WAV and Ogg files as byte strings, so that lengths, rates and error messages can be
// checked against known headers. The helpers stack up: the Put functions write integers, Wav and
// OggPage lay out the containers, Ogg joins pages into a stream, and Clip turns a silent WAV into
// a clip for the source tests. Those tests advance the engine by frames and check the playing
// state with no device open. The last test repeats the main steps on SDL's dummy device, then
// closes the mixer while a source is playing.
void Put32(std::string& s, uint32_t v) {
  // Low byte first, as both WAV and Ogg store their integers: 0x1234 becomes 34 12 00 00.
  for (int i = 0; i < 4; ++i) s.push_back(static_cast<char>(v >> (8 * i)));
}
void Put16(std::string& s, uint16_t v) {
  s.push_back(static_cast<char>(v));
  s.push_back(static_cast<char>(v >> 8));
}

// A PCM WAV file of silence; `claimExtra` declares more data bytes than it holds (a cut file).
std::string Wav(uint32_t rate, uint16_t channels, uint16_t bits, double seconds, uint32_t claimExtra = 0) {
  // Bytes for one sample of every channel: stereo 8-bit and mono 16-bit both give 2.
  uint16_t block = static_cast<uint16_t>(channels * bits / 8);
  // The frame count is cut to a whole number before multiplying, so the data never ends inside a
  // block.
  uint32_t data = static_cast<uint32_t>(rate * seconds) * block;
  std::string s = "RIFF";
  // The RIFF size leaves out its own 8-byte header: 4 for "WAVE", 24 for the fmt chunk and 8 for
  // the data chunk's header make 36.
  Put32(s, 36 + data);
  s += "WAVEfmt ";
  Put32(s, 16);
  // Format tag 1 means plain PCM.
  Put16(s, 1);
  Put16(s, channels);
  Put32(s, rate);
  Put32(s, rate * block);
  Put16(s, block);
  Put16(s, bits);
  s += "data";
  Put32(s, data + claimExtra);
  // 8-bit WAV samples are unsigned with silence at the middle, 0x80; 16-bit ones are signed with
  // silence at 0.
  s.append(data, bits == 8 ? '\x80' : '\0');
  return s;
}

// Writes a page of one segment, whose length is a single byte. Packets must stay under 255 bytes,
// because 255 would mean that the packet continues in another segment.
std::string OggPage(uint8_t type, uint64_t granule, uint32_t seq, const std::string& packet) {
  std::string s = "OggS";
  s.push_back('\0');
  s.push_back(static_cast<char>(type));
  Put32(s, static_cast<uint32_t>(granule));
  Put32(s, static_cast<uint32_t>(granule >> 32));
  Put32(s, 0x1234);  // stream serial
  Put32(s, seq);
  Put32(s, 0);  // checksum (not read)
  s.push_back('\1');
  s.push_back(static_cast<char>(packet.size()));
  return s + packet;
}

// The pages of an Ogg stream that the length is read from: the codec header and the last page.
std::string Ogg(const std::string& codec, uint8_t channels, uint32_t rate, uint64_t lastGranule, uint16_t preSkip = 0) {
  std::string head;
  if (codec == "vorbis") {
    head = std::string("\x01vorbis", 7);
    // Vorbis version, which must be 0.
    Put32(head, 0);
    head.push_back(static_cast<char>(channels));
    Put32(head, rate);
    // The three bitrate fields, left at 0. The block sizes and the framing bit follow and complete
    // the 30-byte header.
    head.append(12, '\0');
    head += "\xB8\x01";
  } else {
    head = codec;  // "OpusHead" or anything else
    head.push_back('\1');
    head.push_back(static_cast<char>(channels));
    Put16(head, preSkip);
    Put32(head, rate);
    // Output gain and channel mapping family, both 0.
    head.append(3, '\0');
  }
  // Type 2 marks the first page of a stream and 4 the last. The last page's granule is the sample
  // count that the length comes from.
  return OggPage(2, 0, 0, head) + OggPage(0, 0, 1, std::string(20, 'x')) + OggPage(4, lastGranule, 2, "tail");
}

TEST(AudioClipTest, ReadsLengthsFromWavAndOggHeaders) {
  struct Case {
    const char* what;
    std::string bytes;
    float length;
    int frequency, channels;
  };
  // The cut file claims 104000 data bytes but holds 4000, which at 16000 bytes a second is 0.25 s.
  // Vorbis gives 88200 / 44100 = 2 s. Opus gives (48312 - 312) / 48000 = 1 s, and reports 48000
  // rather than the 16000 in its header, which only records the input rate.
  const Case cases[] = {
      {"mono 16-bit wav", Wav(22050, 1, 16, 0.5), 0.5f, 22050, 1},
      {"stereo 8-bit wav", Wav(44100, 2, 8, 1.25), 1.25f, 44100, 2},
      {"cut wav plays what it holds", Wav(8000, 1, 16, 0.25, 100000), 0.25f, 8000, 1},
      {"vorbis", Ogg("vorbis", 2, 44100, 88200), 2.0f, 44100, 2},
      {"opus counts 48 kHz after the pre-skip", Ogg("OpusHead", 1, 16000, 48000 + 312, 312), 1.0f, 48000, 1},
  };
  for (const Case& c : cases) {
    std::string err;
    // The Ogg cases also go in under a .wav name, so the format has to be told from the bytes.
    auto clip = AudioClip::FromBytes("sfx/x.wav", c.bytes, err);
    ASSERT_TRUE(clip) << c.what << ": " << err;
    EXPECT_NEAR(clip->length, c.length, 1e-4f) << c.what;
    EXPECT_EQ(clip->frequency, c.frequency) << c.what;
    EXPECT_EQ(clip->channels, c.channels) << c.what;
    EXPECT_EQ(clip->name, "x");
  }
}

TEST(AudioClipTest, RejectsBrokenFilesNamingThem) {
  std::string noData = Wav(8000, 1, 16, 0.1);
  // Offset 36 is the id of the data chunk, after 12 bytes of RIFF header and 24 of fmt chunk.
  // Renaming it hides the samples.
  noData.replace(36, 4, "junk");
  std::string zeroRate = Wav(8000, 1, 16, 0.1);
  // Offset 24 is the sample rate: 12 bytes of RIFF header, 8 of chunk header, then 2 each for
  // format and channels.
  zeroRate.replace(24, 4, std::string(4, '\0'));
  // The Vorbis stream cut to 80 bytes keeps its whole first page of 58 but ends inside the header
  // of the second, so no page is left to read a length from.
  const std::string cases[][2] = {
      {"", "not a WAV file"},
      {"hello, this is no sound at all", "not a WAV file"},
      {noData, "no 'fmt ' or 'data' chunk"},
      {zeroRate, "zero channels, rate or block size"},
      {Ogg("Speex   ", 1, 8000, 8000), "neither Vorbis nor Opus"},
      {Ogg("vorbis", 1, 8000, 8000).substr(0, 80), "no audio pages"},
      {std::string("OggS") + std::string(10, '\0'), "not an Ogg file"},
  };
  for (auto& c : cases) {
    std::string err;
    EXPECT_FALSE(AudioClip::FromBytes("sfx/bad.ogg", c[0], err));
    EXPECT_NE(err.find("sfx/bad.ogg"), std::string::npos) << err;
    EXPECT_NE(err.find(c[1]), std::string::npos) << err;
  }
}

TEST(AudioClipTest, LoadsByPathAndLogsMissingOrBrokenOnes) {
  namespace fs = std::filesystem;
  test::TempDir tmp("ib-audio");
  fs::path dir = tmp.path();
  fs::create_directories(dir / "sfx");
  // The temporary stream closes at the end of the statement, so the file is complete before it is
  // loaded.
  std::ofstream(dir / "sfx/coin.wav", std::ios::binary) << Wav(11025, 1, 16, 0.2);
  std::ofstream(dir / "sfx/broken.ogg", std::ios::binary) << "OggS and then nothing";
  // The resource root and cache are shared by the whole process. The old root is put back at the
  // end and the cache cleared on both sides, so clips do not leak between tests.
  std::string oldRoot = Resources::root();
  Resources::SetRoot(dir.string());
  Resources::ClearCache();
  {
    // Given without an extension: the loader finds coin.wav here and broken.ogg below.
    auto coin = AudioClip::Load("sfx/coin");
    ASSERT_TRUE(coin);
    EXPECT_NEAR(coin->length, 0.2f, 1e-4f);
    EXPECT_EQ(AudioClip::Load("sfx/coin.wav"), AudioClip::Load("sfx/coin.wav")) << "cached";
    LogCapture log;
    EXPECT_FALSE(AudioClip::Load("sfx/broken"));
    EXPECT_TRUE(log.Has(LogLevel::Error, "sfx/broken.ogg"));
    EXPECT_FALSE(AudioClip::Load("sfx/none"));
    EXPECT_TRUE(log.Has(LogLevel::Error, "sfx/none"));
  }
  Resources::SetRoot(oldRoot);
  Resources::ClearCache();
}

std::shared_ptr<AudioClip> Clip(float seconds) {
  std::string err;
  auto c = AudioClip::FromBytes("sfx/tone.wav", Wav(8000, 1, 16, seconds), err);
  EXPECT_TRUE(c) << err;
  return c;
}

class AudioSourceTest : public ::testing::Test {
 protected:
  Engine engine;
  GameObject* go = GameObject::Create("sound");
  AudioSource* source = go->AddComponent<AudioSource>();
};

TEST_F(AudioSourceTest, PlaysForTheClipsLengthUnlessLooping) {
  // With no device open, the playing state can only come from the engine's frames, which the
  // counts below rely on.
  ASSERT_FALSE(Audio::deviceOpen());
  source->clip = Clip(0.5f);
  EXPECT_FALSE(source->isPlaying());
  source->Play();
  EXPECT_TRUE(source->isPlaying());
  engine.RunFrames(27);  // 0.45 s
  EXPECT_TRUE(source->isPlaying());
  EXPECT_NEAR(source->time(), 0.45f, 1e-3f);
  // 33 frames in all, 0.55 s, which is past the end of the clip.
  engine.RunFrames(6);
  EXPECT_FALSE(source->isPlaying());

  source->loop = true;
  source->Play();
  // Two seconds, or four passes of the clip, so the time must have wrapped to stay below 0.5.
  engine.RunFrames(120);
  EXPECT_TRUE(source->isPlaying());
  EXPECT_LT(source->time(), 0.5f);
  source->Stop();
  EXPECT_FALSE(source->isPlaying());
}

TEST_F(AudioSourceTest, PauseHoldsTheTimeAndPlayRestarts) {
  source->clip = Clip(1);
  source->Play();
  engine.RunFrames(30);
  source->Pause();
  EXPECT_FALSE(source->isPlaying());
  // Two seconds of pause would outlast the 1 s clip if paused frames counted.
  engine.RunFrames(120);
  source->UnPause();
  EXPECT_TRUE(source->isPlaying());
  EXPECT_NEAR(source->time(), 0.5f, 1e-3f);
  // Play on a source that is already playing starts over from 0, where UnPause carried on.
  source->Play();
  EXPECT_EQ(source->time(), 0);
}

TEST_F(AudioSourceTest, MuteAndVolumeChangeNothingButLoudness) {
  source->clip = Clip(0.5f);
  source->mute = true;
  source->volume = 0;
  source->Play();
  // Silent for 0.33 s, then loud for as long again: the 0.5 s clip must end on time in spite of
  // both changes.
  engine.RunFrames(20);
  EXPECT_TRUE(source->isPlaying());
  source->mute = false;
  source->volume = 3;  // out of range: heard at full volume, no harm
  engine.RunFrames(20);
  EXPECT_FALSE(source->isPlaying());
}

TEST_F(AudioSourceTest, OneShotsPlayOverTheClipAndCountAsPlaying) {
  auto longClip = Clip(1);
  source->clip = longClip;
  source->PlayOneShot(Clip(0.25f));
  EXPECT_TRUE(source->isPlaying());
  EXPECT_EQ(source->clip, longClip);
  // 0.33 s outlasts the 0.25 s one-shot but not the 1 s clip, so stopping here shows that
  // PlayOneShot did not start the source's own clip.
  engine.RunFrames(20);
  EXPECT_FALSE(source->isPlaying());
  source->Play();
  source->PlayOneShot(Clip(0.25f));
  source->Stop();  // stops both
  EXPECT_FALSE(source->isPlaying());
}

TEST_F(AudioSourceTest, RunsOnRealTimeAndStopsWhenSwitchedOff) {
  source->clip = Clip(0.5f);
  source->Play();
  engine.timeScale = 0;  // a paused game still hears its sound end
  engine.RunFrames(40);
  EXPECT_FALSE(source->isPlaying());
  source->Play();
  // Switching the object off stops the sound at once, with no frame run in between.
  go->SetActive(false);
  EXPECT_FALSE(source->isPlaying());
  source->playOnAwake = true;
  go->SetActive(true);
  EXPECT_TRUE(source->isPlaying()) << "playOnAwake starts the clip on enable";
}

TEST_F(AudioSourceTest, PlayingNothingIsAWarningNotACrash) {
  LogCapture log;
  source->Play();
  source->PlayOneShot(nullptr);
  EXPECT_FALSE(source->isPlaying());
  EXPECT_EQ(log.Count(LogLevel::Warning), 2);
  EXPECT_TRUE(log.Has(LogLevel::Warning, "sound"));  // names the object
}

TEST(AudioMixerTest, DummyDeviceKeepsTheSameStateAndSurvivesBadData) {
  EXPECT_FALSE(Audio::Init(false));
  EXPECT_FALSE(Audio::deviceOpen());
  ::setenv("SDL_AUDIODRIVER", "dummy", 1);
  if (!Audio::Init(true)) GTEST_SKIP() << "SDL has no dummy audio driver here";
  EXPECT_TRUE(Audio::deviceOpen());
  // Init can be called again while the mixer is open and still reports success.
  EXPECT_TRUE(Audio::Init(true)) << "a second call keeps the open mixer";
  {
    Engine engine;
    auto* source = GameObject::Create("music")->AddComponent<AudioSource>();
    source->clip = Clip(0.5f);
    source->Play();
    source->volume = 0.5f;
    engine.RunFrames(10);
    // No frame runs between the pause and the resume, so no time is lost: 10 + 30 frames are 0.67
    // s, past both the clip and the one-shot.
    source->Pause();
    source->UnPause();
    source->PlayOneShot(Clip(0.1f), 0.5f);
    engine.RunFrames(30);
    EXPECT_FALSE(source->isPlaying());

    // Vorbis headers with no real audio behind them: the mixer cannot decode it.
    std::string err;
    // Accepted because loading reads only the headers: 4000 / 8000 gives 0.5 s.
    auto fake = AudioClip::FromBytes("sfx/fake.ogg", Ogg("vorbis", 1, 8000, 4000), err);
    ASSERT_TRUE(fake) << err;
    LogCapture log;
    source->clip = fake;
    source->Play();
    // The second Play of the same undecodable clip must not log the error again.
    source->Play();
    EXPECT_EQ(log.Count(LogLevel::Error), 1);
    EXPECT_TRUE(log.Has(LogLevel::Error, "sfx/fake.ogg"));
    // A clip that the mixer cannot play still keeps its state, and runs out after its 0.5 s like a
    // silent one.
    EXPECT_TRUE(source->isPlaying());
    engine.RunFrames(40);
    EXPECT_FALSE(source->isPlaying());

    // Closing the mixer under playing sources: they go on silently.
    source->clip = Clip(1);
    // Looping keeps the source playing however many frames pass, so only Stop can end it.
    source->loop = true;
    source->Play();
    Audio::Shutdown();
    EXPECT_FALSE(Audio::deviceOpen());
    engine.RunFrames(10);
    EXPECT_TRUE(source->isPlaying());
    // Stop has to work with the mixer already closed.
    source->Stop();
  }
  ::unsetenv("SDL_AUDIODRIVER");
}

}  // namespace
}  // namespace ib
