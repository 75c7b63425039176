/*
 * Turns text descriptions of sounds into Ogg Vorbis bytes by running sox as a child process. Parse
 * splits a source into voices made of segments; RenderSound renders each segment to a float WAV,
 * joins them into voices, mixes those, applies the overall effects and then picks a gain from what
 * MeasureSound reports. ExpandSoundFiles drives this for a list of assets, going to the renderer
 * only when the cache has no file for the source's content. The steps hand their results on as
 * files in a shared work folder with fixed names, so two renders must not use one folder at the
 * same time.
 */
#include "SoundRender.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

extern char** environ;

namespace ib::pack {
namespace {

namespace fs = std::filesystem;

// Bumped whenever rendering changes, so that cached renders are made again.
constexpr const char* kRenderVersion = "sound-render-2";
// Parts are rendered and measured at this one rate, so sample counts convert to seconds by a plain
// division.
constexpr int kRate = 44100;

bool ReadAll(const std::string& path, std::string* bytes) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  // Tests the input stream, which has failed if the file could not be opened. An empty file still
  // succeeds, with no bytes.
  if (!in) return false;
  *bytes = s.str();
  return true;
}

bool EndsWith(const std::string& s, const std::string& tail) {
  return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

// Runs sox with `args` (no shell between); its output goes to `log`.
bool Sox(const std::vector<std::string>& args, const std::string& log, std::string* error) {
  // `all` owns the text that `argv` points into, so it must not change until the process has been
  // started.
  std::vector<std::string> all = {"sox"};
  all.insert(all.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (auto& a : all) argv.push_back(a.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  // Descriptor 1 is opened on the log first and then copied to 2, so both streams land in one
  // file. O_TRUNC means the log holds the latest command alone.
  posix_spawn_file_actions_addopen(&fa, 1, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_adddup2(&fa, 1, 2);
  pid_t pid = -1;
  int rc = posix_spawnp(&pid, "sox", &fa, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&fa);
  // posix_spawnp returns its error code directly; no child exists in this case, so there is
  // nothing to wait for.
  if (rc != 0) {
    *error = "cannot run sox (Debian: sox, libsox-fmt-all)";
    return false;
  }
  int status = 0;
  // Waiting here makes the output file complete before the caller's next step reads it.
  waitpid(pid, &status, 0);
  if (WIFEXITED(status) && WEXITSTATUS(status) == 0) return true;
  std::string out;
  ReadAll(log, &out);
  std::string cmd;
  for (auto& a : all) cmd += (cmd.empty() ? "" : " ") + a;
  *error = "sox failed: " + cmd + "\n" + out;
  return false;
}

std::vector<std::string> Words(const std::string& line) {
  std::istringstream in(line);
  std::vector<std::string> w;
  for (std::string t; in >> t;) w.push_back(t);
  return w;
}

// A letter from A to G, an optional '#' or 'b', then exactly one digit: "C4", "F#5" and "Bb3"
// pass, "C10" and "C#" do not.
bool IsNote(const std::string& t) {
  if (t.size() < 2 || t[0] < 'A' || t[0] > 'G') return false;
  size_t i = 1;
  if (t[i] == '#' || t[i] == 'b') ++i;
  return i + 1 == t.size() && std::isdigit(static_cast<unsigned char>(t[i]));
}

// Fixed notation with four decimals, so that no exponent ends up among sox's arguments.
std::string Num(double v) {
  char b[32];
  std::snprintf(b, sizeof b, "%.4f", v);
  return b;
}

// A parsed sound. Segments of a voice follow one another in time, voices sound together, and `mix`
// holds effects for the finished mixture.
struct Source {
  bool loop = false;
  double level = 0;                                           // dB from its kind's loudness
  std::vector<std::vector<std::vector<std::string>>> voices;  // voice -> segment -> effect words
  std::vector<std::string> mix;
};

// One segment per note or rest of a run: "notes STEP TYPE [EFFECT...] : C5 - E5 . G5".
bool ParseNotes(const std::vector<std::string>& w, std::vector<std::vector<std::string>>* segments, std::string* why) {
  // The colon must have the word "notes", the step and the type before it, so at least index 3;
  // effects are whatever lies between the type and the colon.
  auto colon = std::find(w.begin(), w.end(), ":");
  if (w.size() < 4 || colon == w.end() || colon - w.begin() < 3)
    return *why = "expected: notes STEP TYPE [EFFECT...] : NOTE...", false;
  char* end = nullptr;
  double step = std::strtod(w[1].c_str(), &end);
  // The range is written as a negated test so that "nan", which strtod accepts, is refused as
  // well.
  if (*end || !(step > 0 && step < 10)) return *why = "step '" + w[1] + "' is not a number of seconds", false;
  std::vector<std::string> fx(w.begin() + 3, colon);
  std::vector<std::string> tokens(colon + 1, w.end());
  for (size_t i = 0; i < tokens.size(); ++i) {
    const std::string& t = tokens[i];
    // Each "-" after a token makes it one step longer: at a step of 0.25, "C5 - E5" gives C5 held
    // = 2 and 0.5 s, then E5 0.25 s. A "-" with nothing before it reaches the error branch.
    size_t held = 1;
    while (i + held < tokens.size() && tokens[i + held] == "-") ++held;
    double len = step * static_cast<double>(held);
    if (t == ".") {
      // Sox runs segments on a null input, so trimming it to a length yields that much silence.
      segments->push_back({"trim", "0", Num(len)});
    } else if (IsNote(t)) {
      std::vector<std::string> s = {"synth", Num(len), w[2], t};
      s.insert(s.end(), fx.begin(), fx.end());
      // The short fade-in and the fade-out keep notes from starting or ending with a click. The
      // fade-out is 40% of the note but at most 0.12 s: 0.1 s for a 0.25 s note, 0.12 s for a 0.5
      // s one.
      for (const char* f : {"fade", "q", "0.005"}) s.push_back(f);
      s.push_back(Num(len));
      s.push_back(Num(std::min(0.12, len * 0.4)));
      segments->push_back(std::move(s));
    } else {
      return *why = "'" + t + "' is not a note (C4, F#5, Bb3), a rest '.' or a hold '-'", false;
    }
    // Skips the holds already counted; the loop's ++i moves past the note itself.
    i += held - 1;
  }
  return true;
}

bool Parse(const std::string& text, Source* src, std::string* error) {
  std::istringstream in(text);
  int n = 0;
  for (std::string line; std::getline(in, line);) {
    ++n;
    // In "notes 0.2 sine : F#5 # tune" the first '#' follows F and is passed over, and the second
    // follows a space and cuts the line there.
    if (size_t hash = line.find('#'); hash != std::string::npos) {
      // A '#' right after a note letter is a sharp, not a comment.
      size_t at = hash;
      while (at != std::string::npos && at > 0 && line[at - 1] >= 'A' && line[at - 1] <= 'G')
        at = line.find('#', at + 1);
      if (at != std::string::npos) line.resize(at);
    }
    std::vector<std::string> w = Words(line);
    if (w.empty()) continue;
    std::string why;
    if (w[0] == "loop" && w.size() == 1) {
      src->loop = true;
    } else if (w[0] == "level" && w.size() == 2) {
      char* end = nullptr;
      src->level = std::strtod(w[1].c_str(), &end);
      if (*end || !(src->level >= -8 && src->level <= 0)) why = "level is a number of dB from -8 to 0";
    } else if (w[0] == "voice" && w.size() == 1) {
      src->voices.emplace_back();
    } else if (w[0] == "mix") {
      // Several mix lines add up to one chain, in the order written. Like loop and level, they may
      // stand before the first voice.
      src->mix.insert(src->mix.end(), w.begin() + 1, w.end());
    } else if (src->voices.empty()) {
      why = "a voice starts with the line 'voice'";
    } else if (w[0] == "notes") {
      // The return value isn't needed: a failure leaves its reason in `why`, which is tested below
      // for all kinds of line.
      ParseNotes(w, &src->voices.back(), &why);
    } else {
      // Any other line is one segment made of sox effect words. They aren't checked here, so a
      // misspelt effect shows up when sox runs.
      src->voices.back().push_back(w);
    }
    if (!why.empty()) {
      *error = "line " + std::to_string(n) + ": " + why;
      return false;
    }
  }
  // RenderSound takes the first voice and its first segment without asking, and these two checks
  // are what allow it.
  for (const auto& v : src->voices)
    if (v.empty()) return *error = "a voice without segments", false;
  if (src->voices.empty()) return *error = "no voice", false;
  return true;
}

uint64_t Fnv(const std::string& s) {
  uint64_t h = 1469598103934665603ull;
  // Unsigned arithmetic wraps on overflow, which is defined. The result names cache files, so
  // changing this function makes existing renders unfindable.
  for (unsigned char c : s) h = (h ^ c) * 1099511628211ull;
  return h;
}

std::optional<long> Samples(const std::string& file, const std::string& log, std::string* error) {
  // A file of its own for the count, so the text parsed below is not mixed with the main log.
  std::string out = log + ".len";
  // "sox --i -s" prints the sample count.
  if (!Sox({"--i", "-s", file}, out, error)) return std::nullopt;
  std::string text;
  ReadAll(out, &text);
  long n = std::strtol(text.c_str(), nullptr, 10);
  // strtol gives 0 when there is no number, so unreadable output is refused together with an empty
  // sound.
  if (n <= 0) return *error = file + ": no samples", std::nullopt;
  return n;
}

}  // namespace

// Decodes the file to mono samples, then finds the highest peak, the level over the whole length
// and the level of the loudest window in one pass.
std::optional<SoundStats> MeasureSound(const std::string& file, std::string* error) {
  // sox decodes to raw mono floats; the levels are counted here.
  std::string raw = file + ".f32";
  if (!Sox({file, "-t", "f32", "-c", "1", "-r", std::to_string(kRate), raw}, file + ".log", error)) return std::nullopt;
  std::string bytes;
  ReadAll(raw, &bytes);
  std::error_code ec;
  fs::remove(raw, ec);
  fs::remove(file + ".log", ec);
  std::vector<float> x(bytes.size() / sizeof(float));
  std::memcpy(x.data(), bytes.data(), x.size() * sizeof(float));
  double peak = 0, sum = 0, window = 0, loudest = 0;
  // 44100 / 20 is 2205 samples.
  const size_t w = kRate / 20;  // 50 ms
  for (size_t i = 0; i < x.size(); ++i) {
    double v = x[i];
    peak = std::max(peak, std::fabs(v));
    sum += v * v;
    // The window's sum of squares slides along: the new sample is added and, once more than w have
    // been seen, the one that drops out is subtracted.
    window += v * v;
    if (i >= w) window -= static_cast<double>(x[i - w]) * x[i - w];
    // A window counts only when full. A sound shorter than that is its own window: with 1000
    // samples the test first holds at i = 999 and the sum is divided by 1000.
    if (i + 1 >= std::min(w, x.size()))
      loudest = std::max(loudest, window / static_cast<double>(std::min(w, x.size())));
  }
  // Refused here because a gain worked out from silence would be meaningless.
  if (x.empty() || peak <= 1e-6) return *error = file + ": silent", std::nullopt;
  // Full scale is 0 dB and half of it about -6; the floor of 1e-9 keeps the logarithm finite, at
  // -180.
  auto db = [](double a) { return 20 * std::log10(std::max(a, 1e-9)); };
  SoundStats s;
  s.seconds = static_cast<double>(x.size()) / kRate;
  s.peak = db(peak);
  s.rms = db(std::sqrt(sum / static_cast<double>(x.size())));
  s.rmsPeak = db(std::sqrt(std::max(loudest, 0.0)));
  return s;
}

std::optional<std::string> RenderSound(const std::string& text, const std::string& workDir, std::string* error) {
  Source src;
  if (!Parse(text, &src, error)) return std::nullopt;
  const std::string log = workDir + "/sox.log";
  auto part = [&](const std::string& name) { return workDir + "/" + name + ".wav"; };
  // Parts are 32-bit float so that nothing clips before the level is set.
  const std::vector<std::string> fmt = {"-r", std::to_string(kRate), "-c", "1", "-e", "floating-point", "-b", "32"};
  std::vector<std::string> voices;
  for (size_t v = 0; v < src.voices.size(); ++v) {
    std::vector<std::string> segs;
    for (size_t s = 0; s < src.voices[v].size(); ++s) {
      std::string out = part("v" + std::to_string(v) + "s" + std::to_string(s));
      // The null input: the segment's own effects generate the sound.
      std::vector<std::string> args = {"-n"};
      args.insert(args.end(), fmt.begin(), fmt.end());
      args.push_back(out);
      args.insert(args.end(), src.voices[v][s].begin(), src.voices[v][s].end());
      if (!Sox(args, log, error)) return std::nullopt;
      segs.push_back(out);
    }
    std::string joined = part("v" + std::to_string(v));
    segs.push_back(joined);
    // Two entries mean one segment plus the output name, so there is nothing to join and a rename
    // will do. Otherwise sox appends its input files in order and writes to the last name.
    if (segs.size() == 2) {
      fs::rename(segs[0], joined);
    } else if (!Sox(segs, log, error)) {
      return std::nullopt;
    }
    voices.push_back(joined);
  }
  std::string mixed = voices[0];
  if (voices.size() > 1) {
    mixed = part("mixed");
    // Sox mixes the inputs into one file and scales them down by their number; the gain chosen
    // later makes up for the lost level.
    std::vector<std::string> args = {"-m"};
    args.insert(args.end(), voices.begin(), voices.end());
    args.push_back(mixed);
    if (!Sox(args, log, error)) return std::nullopt;
  }
  std::string shaped = part("shaped");
  if (src.loop) {
    // Two passes through the effects, the second kept: tails wrap round the loop's seam.
    auto n = Samples(mixed, log, error);
    if (!n) return std::nullopt;
    std::string twice = part("twice");
    if (!Sox({mixed, mixed, twice}, log, error)) return std::nullopt;
    std::vector<std::string> args = {twice, shaped};
    args.insert(args.end(), src.mix.begin(), src.mix.end());
    for (const std::string& a : {std::string("trim"), std::to_string(*n) + "s", std::to_string(*n) + "s"})
      args.push_back(a);
    if (!Sox(args, log, error)) return std::nullopt;
  } else {
    std::vector<std::string> args = {mixed, shaped};
    args.insert(args.end(), src.mix.begin(), src.mix.end());
    if (!Sox(args, log, error)) return std::nullopt;
  }

  auto before = MeasureSound(shaped, error);
  if (!before) return std::nullopt;
  // Brings the measured loudness to the target plus the source's own level. An effect at level 0
  // with rmsPeak -30 asks for -16 + 30 = 14 dB; if its peak is -10, the limit below is -1 - 2.5 +
  // 10 = 6.5 dB and wins, so a spiky sound ends up quieter than the target.
  double gain = src.level + (src.loop ? kMusicLoudness - before->rms : kEffectLoudness - before->rmsPeak);
  // Vorbis overshoots the peaks a little: aim well below the ceiling.
  gain = std::min(gain, kPeakCeiling - 2.5 - before->peak);
  std::string ogg = workDir + "/out.ogg";
  // Every attempt encodes again from `shaped`, never from the previous Ogg, so losses don't pile
  // up. The encoded file is measured because encoding itself moves the peaks.
  for (int attempt = 0; attempt < 3; ++attempt) {
    if (!Sox({shaped, "-C", "5", ogg, "gain", Num(gain)}, log, error)) return std::nullopt;
    auto after = MeasureSound(ogg, error);
    if (!after) return std::nullopt;
    if (after->peak < kPeakCeiling - 0.3) {
      std::string bytes;
      if (!ReadAll(ogg, &bytes)) return *error = "cannot read " + ogg, std::nullopt;
      return bytes;
    }
    // Aims 1 dB under the ceiling: a peak of -0.8 lowers the gain by -0.8 - (-2) = 1.2 dB.
    gain -= after->peak - (kPeakCeiling - 1);
  }
  *error = "its peaks stay above " + Num(kPeakCeiling) + " dBFS";
  return std::nullopt;
}

// Works through the whole list even after a failure, so one run prints the problems of all sounds.
// A missing work folder is the exception and returns at once, leaving `files` as it was.
bool ExpandSoundFiles(const std::string& assetsDir, const std::string& cacheDir, std::vector<std::string>& files,
                      std::map<std::string, std::string>* made) {
  std::set<std::string> present(files.begin(), files.end());
  std::vector<std::string> kept;
  bool ok = true;
  std::string work;
  std::error_code ec;
  // Old renders are removed by comparing with this set. A source that could not be read has no
  // entry here, which is why that cleanup waits for a pass without failures.
  std::set<std::string> used;  // cache files of this pass
  for (const std::string& rel : files) {
    if (!EndsWith(rel, ".sox")) {
      kept.push_back(rel);
      continue;
    }
    std::string stem = rel.substr(0, rel.size() - 4), text, error;
    // Both files would ship under the same name, so neither is silently preferred.
    if (present.count(stem + ".ogg")) {
      std::fprintf(stderr, "inkbridge-pack: %s and %s.ogg both make the sound %s\n", rel.c_str(), stem.c_str(),
                   stem.c_str());
      ok = false;
      continue;
    }
    if (!ReadAll(assetsDir + "/" + rel, &text)) {
      std::fprintf(stderr, "inkbridge-pack: cannot read %s\n", rel.c_str());
      ok = false;
      continue;
    }
    char key[17];
    // Sixteen hex digits and the terminator fill the buffer. The key covers the version string and
    // the source text but not the loudness constants, so changing those needs a new version string
    // too.
    std::snprintf(key, sizeof key, "%016llx", static_cast<unsigned long long>(Fnv(kRenderVersion + text)));
    std::string cached = cacheDir + "/" + key + ".ogg", bytes;
    used.insert(std::string(key) + ".ogg");
    if (!ReadAll(cached, &bytes)) {
      // The work folder is made at the first cache miss, so a fully cached pass never creates one.
      // mkdtemp writes the chosen name over the X's in tmpl.
      if (work.empty()) {
        std::string tmpl = (fs::temp_directory_path() / "inkbridge-sounds-XXXXXX").string();
        if (!mkdtemp(tmpl.data())) {
          std::fprintf(stderr, "inkbridge-pack: cannot make a folder to render sounds in\n");
          return false;
        }
        work = tmpl;
      }
      auto ogg = RenderSound(text, work, &error);
      // Emptied after each sound, failed or not, because the next one uses the same part names.
      for (auto& e : fs::directory_iterator(work, ec)) fs::remove(e.path(), ec);
      if (!ogg) {
        std::fprintf(stderr, "inkbridge-pack: %s: %s\n", rel.c_str(), error.c_str());
        ok = false;
        continue;
      }
      bytes = std::move(*ogg);
      fs::create_directories(cacheDir, ec);
      std::ofstream(cached, std::ios::binary) << bytes;
    }
    (*made)[stem + ".ogg"] = std::move(bytes);
    kept.push_back(stem + ".ogg");
  }
  if (!work.empty()) fs::remove_all(work, ec);
  // Renders of sounds that changed or went away are dropped.
  if (ok)
    for (auto it = fs::directory_iterator(cacheDir, ec); !ec && it != fs::directory_iterator(); it.increment(ec))
      if (it->path().extension() == ".ogg" && !used.count(it->path().filename().string())) fs::remove(it->path(), ec);
  // Changed extensions can upset the order, so the list is sorted again. Sounds that failed are
  // missing from it.
  std::sort(kept.begin(), kept.end());
  files = std::move(kept);
  return ok;
}

}  // namespace ib::pack
