#pragma once
// Sounds are written as text (".sox": voices of sox effect chains and note
// runs, see assets/sounds/README.md) and shipped as Ogg Vorbis files of the
// same name, rendered with sox and brought to one loudness per kind.
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace ib::pack {

/// Target loudness in dBFS: effects by their loudest 50 ms, music over the whole loop.
constexpr double kEffectLoudness = -16, kMusicLoudness = -20;
/// The rendered file's peaks stay below this (dBFS).
constexpr double kPeakCeiling = -1;

/// What sox measures of a sound file.
struct SoundStats {
  double seconds = 0, peak = 0, rms = 0, rmsPeak = 0;  // dBFS but seconds
};
/// Nullopt with `error` set when sox cannot read it.
std::optional<SoundStats> MeasureSound(const std::string& file, std::string* error);

/// Ogg bytes for one sound source; nullopt with `error` set (line number
/// included) when it does not parse or sox fails. `workDir` holds the parts.
std::optional<std::string> RenderSound(const std::string& source, const std::string& workDir, std::string* error);

/// Replaces every "a/b.sox" among `files` by "a/b.ogg", whose bytes go into
/// `made`; renders are kept by content in `cacheDir` so an unchanged sound is
/// not rendered again. False when one fails, each failure printed.
bool ExpandSoundFiles(const std::string& assetsDir, const std::string& cacheDir, std::vector<std::string>& files,
                      std::map<std::string, std::string>* made);

}  // namespace ib::pack
