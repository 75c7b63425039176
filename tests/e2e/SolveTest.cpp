// The level check: every level of the configuration is won by replaying its
// hint as touches in the headless game, exactly as recorded, and no puzzle
// level is won without its line.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <future>
#include <iterator>
#include <nlohmann/json.hpp>
#include <optional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "common/TempDir.h"
#include "platform/Prefs.h"

namespace {

namespace fs = std::filesystem;
using Json = nlohmann::json;

struct GameRun {
  int exitCode = -1;
  std::string out;         // stdout
  Json result;             // the last JSON line
  std::string finalState;  // the log's hash of every body's final pose
  std::string log;         // the game's log
};

GameRun Play(int chap, int level, const std::string& extra = "", int ideas = 0) {
  ib::test::TempDir tmp("inkbridge-e2e");
  fs::path dir = tmp.path();
  if (ideas > 0) {  // a player who has ideas to spend
    ib::PlayerPrefs::Open((dir / "prefs.db").string());
    ib::PlayerPrefs::SetInt("idea", ideas);
    ib::PlayerPrefs::Close();
  }
  std::string cmd = std::string(IB_BINARY_DIR) + "/app/inkbridge --headless --play " + std::to_string(chap) + " " +
                    std::to_string(level) + " --data-dir " + dir.string() + " " + extra + " 2>" +
                    (dir / "stderr.txt").string();
  GameRun r;
  FILE* p = ::popen(cmd.c_str(), "r");
  if (!p) return r;
  char buf[4096];
  while (size_t n = std::fread(buf, 1, sizeof buf, p)) r.out.append(buf, n);
  int status = ::pclose(p);
  r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  std::istringstream lines(r.out);
  for (std::string line; std::getline(lines, line);) {
    Json j = Json::parse(line, nullptr, false);
    if (!j.is_discarded() && j.is_object() && j.contains("result")) r.result = j;
  }
  std::ifstream log(dir / "inkbridge.log");
  for (std::string line; std::getline(log, line);) {
    if (size_t at = line.find("play: final state"); at != std::string::npos) r.finalState = line.substr(at);
    r.log += line + "\n";
  }
  return r;
}

/// Plays a level with touches from `script` (the runner's script format, world units).
GameRun PlayScript(int chap, int level, const std::string& script, int ideas = 0) {
  ib::test::TempDir tmp("inkbridge-e2e-script");
  std::string file = tmp / "script.txt";
  std::ofstream(file) << script;
  return Play(chap, level, "--input " + file, ideas);
}

using Stroke = std::vector<std::pair<float, float>>;

/// The strokes of a hint record: "@" between strokes, "#" between fields, an unread first field.
std::vector<Stroke> ReadHint(const std::string& levelName) {
  std::ifstream f(std::string(IB_SOURCE_DIR) + "/assets/Prompt/" + levelName + ".txt");
  std::string text((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
  std::vector<Stroke> strokes;
  std::istringstream pieces(text);
  for (std::string piece; std::getline(pieces, piece, '@');) {
    Stroke s;
    std::istringstream fields(piece);
    std::string field;
    std::getline(fields, field, '#');  // the unread first field
    while (std::getline(fields, field, '#')) {
      float x = 0, y = 0;
      if (std::sscanf(field.c_str(), "%f,%f", &x, &y) == 2) s.push_back({x, y});
    }
    if (!s.empty()) strokes.push_back(s);
  }
  return strokes;
}

/// Strokes drawn the way the runner draws a hint (down at frame 1, a point a
/// frame, up at the end, 10 frames between strokes), shifted by (dx, dy).
std::string StrokeScript(const std::vector<Stroke>& strokes, float dx, float dy) {
  std::ostringstream out;
  int frame = 1;
  for (const Stroke& s : strokes) {
    out << frame << " down " << s[0].first + dx << " " << s[0].second + dy << "\n";
    for (size_t i = 1; i < s.size(); ++i)
      out << ++frame << " move " << s[i].first + dx << " " << s[i].second + dy << "\n";
    out << ++frame << " up " << s.back().first + dx << " " << s.back().second + dy << "\n";
    frame += 11;
  }
  return out.str();
}

struct LevelRef {
  int chap, level;
  std::string name;  // the asset name, which is also the hint record's
};

// Every level of the configuration, puzzle levels or story levels, from the
// first configuration; the other three must list the same levels.
std::vector<LevelRef> Levels(std::optional<bool> story) {
  std::vector<LevelRef> out;
  std::vector<Json> configs;
  for (int g = 0; g < 4; ++g) {
    std::ifstream f(std::string(IB_SOURCE_DIR) + "/assets/config/gameconfig_ab" + std::to_string(g) + ".json");
    configs.push_back(Json::parse(f, nullptr, false));
  }
  for (int g = 1; g < 4; ++g) EXPECT_EQ(configs[g]["capters"], configs[0]["capters"]) << "config " << g;
  const Json& chapters = configs[0]["capters"];
  for (size_t c = 0; c < chapters.size(); ++c) {
    const Json& paths = chapters[c]["LevelPath"];
    for (size_t l = 0; l < paths.size(); ++l) {
      std::string path = paths[l].get<std::string>();
      if (!story || (path.find("story") != std::string::npos) == *story)
        out.push_back({static_cast<int>(c), static_cast<int>(l), fs::path(path).stem().string()});
    }
  }
  return out;
}

// The recorded outcome of every level under its hint (a story: watched to its
// end). Playing the levels must give the same table; a change shows up even
// when the level is still won, so an unintended change to physics, the
// painter or a level is caught. After an intended change, record it again:
//   IB_RECORD_REPLAYS=1 build/tests/e2e_tests --gtest_filter=LevelCheck.EveryLevelPlaysAsRecorded
const char* kReplays = IB_SOURCE_DIR "/tests/e2e/replays.json";

Json Outcome(const LevelRef& l, const GameRun& r) {
  Json o = Json::object();
  o["chapter"] = l.chap;
  o["level"] = l.level;
  for (const char* k : {"result", "stars", "ink", "frames"})
    o[k] = r.result.is_object() ? r.result.value(k, Json()) : Json();
  const std::string tag = "final state of ";
  size_t at = r.finalState.find(tag);
  o["state"] = at == std::string::npos ? "" : r.finalState.substr(at + tag.size());
  return o;
}

TEST(LevelCheck, EveryLevelPlaysAsRecorded) {
  auto levels = Levels(std::nullopt);
  ASSERT_FALSE(levels.empty());
  Json now = Json::object();
  for (const LevelRef& l : levels) {
    GameRun r = Play(l.chap, l.level, "--solve");
    ASSERT_TRUE(r.result.is_object()) << l.name << ": " << r.out << r.log;
    EXPECT_EQ(r.result["result"], "WIN") << l.name << ": " << r.result.dump();
    if (r.result["result"] == "WIN") {
      EXPECT_GE(r.result["stars"].get<int>(), 1) << l.name;
    }
    now[l.name] = Outcome(l, r);
  }
  if (std::getenv("IB_RECORD_REPLAYS")) {
    std::ofstream(kReplays) << now.dump(1) << "\n";
    GTEST_SKIP() << "recorded " << now.size() << " levels in " << kReplays;
  }
  std::ifstream f(kReplays);
  Json recorded = Json::parse(f, nullptr, false);
  ASSERT_TRUE(recorded.is_object()) << kReplays << " is missing or broken; record it (see above)";
  for (auto& [name, o] : now.items()) {
    if (!recorded.contains(name)) {
      ADD_FAILURE() << name << " is not in " << kReplays << "; record the table again";
      continue;
    }
    for (auto& [key, value] : o.items())
      EXPECT_EQ(recorded[name].value(key, Json()), value)
          << name << " (chapter " << o["chapter"] << " level " << o["level"] << "): " << key << " was "
          << recorded[name].value(key, Json()) << ", now " << value;
  }
  for (auto& [name, o] : recorded.items())
    EXPECT_TRUE(now.contains(name)) << name << " is recorded but no configuration lists it any more";
}

// Every level is won by its hint on phones from 9 : 21 to 9 : 20 and on a 3 : 4
// tablet too: the camera keeps the reference width in view and touches land
// where they did. A level's three screens are played side by side.
TEST(LevelCheck, EveryLevelIsWonOnPhoneAndTabletScreens) {
  const char* const screens[] = {"1080x2340", "720x1600", "1536x2048"};
  auto levels = Levels(std::nullopt);
  ASSERT_FALSE(levels.empty());
  for (const LevelRef& l : levels) {
    std::vector<std::future<GameRun>> runs;
    for (const char* screen : screens)
      runs.push_back(std::async(std::launch::async, [&l, screen] {
        return Play(l.chap, l.level, std::string("--solve --resolution ") + screen);
      }));
    for (size_t i = 0; i < runs.size(); ++i) {
      GameRun r = runs[i].get();
      EXPECT_EQ(r.result.value("result", ""), "WIN") << l.name << " at " << screens[i] << ": " << r.out << r.log;
      EXPECT_EQ(r.exitCode, r.result.value("result", "") == "WIN" ? 0 : 1) << l.name << " at " << screens[i];
    }
  }
}

// A level must need its line: a short dash high in the sky starts play and
// helps nobody, and with it alone no puzzle level is won.
TEST(LevelCheck, NoPuzzleLevelIsWonWithoutItsLine) {
  auto levels = Levels(false);
  ASSERT_FALSE(levels.empty());
  for (const LevelRef& l : levels) {
    GameRun r = PlayScript(l.chap, l.level, "1 down -0.3 7.6\n2 move 0 7.6\n3 move 0.3 7.6\n4 up 0.3 7.6\n");
    ASSERT_TRUE(r.result.is_object()) << l.name << ": " << r.out;
    EXPECT_GT(r.result["ink"].get<int>(), 0) << l.name << ": the dash was not drawn";
    EXPECT_NE(r.result["result"], "WIN") << l.name << " is won without its line";
  }
}

TEST(LevelCheck, ASolvedLevelReplaysExactly) {
  GameRun a = Play(0, 0, "--solve"), b = Play(0, 0, "--solve");
  ASSERT_TRUE(a.result.is_object() && b.result.is_object()) << a.out << b.out;
  EXPECT_EQ(a.result["result"], "WIN") << a.out;
  EXPECT_EQ(a.result, b.result);  // frames and ink alike
  EXPECT_FALSE(a.finalState.empty());
  EXPECT_EQ(a.finalState, b.finalState);  // and every body where it ended
}

// What a player sees of a hint: dashes of 10 segments with gaps of 10. A
// player traces the dashes and crosses each gap straight, at the pace of the
// strokes (about a quarter unit a frame).
std::vector<Stroke> VisibleDashes(const std::vector<Stroke>& hint) {
  std::vector<Stroke> out;
  for (const Stroke& s : hint) {
    Stroke traced;
    auto shown = [](size_t segment) { return (segment / 10) % 2 == 0; };
    for (size_t i = 0; i < s.size(); ++i) {
      bool onDash = (i > 0 && shown(i - 1)) || (i + 1 < s.size() && shown(i));
      if (!onDash) continue;
      if (!traced.empty() && !shown(i - 1)) {  // across a gap
        auto [ax, ay] = traced.back();
        auto [bx, by] = s[i];
        int steps = std::max(1, static_cast<int>(std::hypot(bx - ax, by - ay) / 0.25f));
        for (int k = 1; k < steps; ++k) traced.push_back({ax + (bx - ax) * k / steps, ay + (by - ay) * k / steps});
      }
      traced.push_back(s[i]);
    }
    if (!traced.empty()) out.push_back(traced);
  }
  return out;
}

// A winning hint that needs luck is a bad level: the same strokes a little
// off in any direction win too, and so does tracing only what the hint shows.
TEST(LevelCheck, TheHintShiftedALittleOrTracedByItsDashesStillWins) {
  auto levels = Levels(false);
  ASSERT_FALSE(levels.empty());
  struct Variant {
    const char* what;
    float dx, dy;
    bool dashesOnly;
  };
  const Variant variants[] = {{"moved by (-0.2, -0.2)", -0.2f, -0.2f, false},
                              {"moved by (-0.2, 0.2)", -0.2f, 0.2f, false},
                              {"moved by (0.2, -0.2)", 0.2f, -0.2f, false},
                              {"moved by (0.2, 0.2)", 0.2f, 0.2f, false},
                              {"traced by its visible dashes", 0, 0, true}};
  for (const LevelRef& l : levels) {
    auto hint = ReadHint(l.name);
    ASSERT_FALSE(hint.empty()) << l.name;
    for (const Variant& v : variants) {
      GameRun r = PlayScript(l.chap, l.level, StrokeScript(v.dashesOnly ? VisibleDashes(hint) : hint, v.dx, v.dy));
      EXPECT_EQ(r.result.value("result", ""), "WIN")
          << l.name << " with the hint " << v.what << ": " << r.result.dump();
    }
  }
}

// A line that helps nobody: play starts, the boy walks off his floor into
// the gap and out of the screen, and the level starts again.
TEST(LevelCheck, AUselessStrokeLetsTheBoyFallAndTheLevelRestarts) {
  GameRun r = PlayScript(0, 0, "1 down -0.8 6\n2 move -0.4 6\n3 move 0 6\n4 up 0 6\n");
  ASSERT_TRUE(r.result.is_object()) << r.out << r.log;
  EXPECT_EQ(r.result["result"], "LOSE");
  EXPECT_EQ(r.result["reason"], "FALLDOWN");
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_GT(r.result["ink"].get<int>(), 0);
  size_t fall = r.log.find("stage FALLDOWN level 0");
  ASSERT_NE(fall, std::string::npos) << r.log;
  EXPECT_NE(r.log.find("entering chapter 0 level 0", fall), std::string::npos) << "no restart after the fall:\n"
                                                                               << r.log;
}

// A story plays by itself to its end (5 to 15 seconds) and counts as won; a
// tap shows the skip button, which ends it at once.
TEST(LevelCheck, EveryStoryEndsByItselfOrWhenSkipped) {
  auto stories = Levels(true);
  ASSERT_FALSE(stories.empty());
  for (const LevelRef& l : stories) {
    GameRun watched = Play(l.chap, l.level);
    EXPECT_EQ(watched.result.value("result", ""), "WIN") << l.name << ": " << watched.out << watched.log;
    int frames = watched.result.value("frames", 0);
    EXPECT_GE(frames, 5 * 60) << l.name;
    EXPECT_LE(frames, 15 * 60) << l.name;

    // A tap anywhere, then the skip button in the top right corner.
    GameRun skipped = PlayScript(l.chap, l.level, "30 down 0 0\n31 up 0 0\n45 down 3.7 8.9\n46 up 3.7 8.9\n");
    EXPECT_EQ(skipped.result.value("result", ""), "WIN") << l.name << ": " << skipped.out;
    EXPECT_LT(skipped.result.value("frames", 1000), 90) << l.name;
  }
}

// The hint taken as a player takes it: one idea spent on the hint button (in
// the bottom-left corner), then a short stroke across the line it shows,
// which turns the whole hint into the player's lines. The stroke goes where
// it can be drawn: across the middle of the first hint stroke, else nearer
// its start, where the player's own line would begin.
TEST(LevelCheck, EveryLevelIsWonByTheHintTakenThroughTheButton) {
  std::ifstream f(std::string(IB_SOURCE_DIR) + "/assets/config/gameconfig_ab0.json");
  Json config = Json::parse(f, nullptr, false);
  std::vector<std::string> selfPlaying;
  for (const Json& p : config["prompt"]["LevelsPath"]) selfPlaying.push_back(fs::path(p.get<std::string>()).stem());
  for (const LevelRef& l : Levels(false)) {
    if (std::find(selfPlaying.begin(), selfPlaying.end(), l.name) != selfPlaying.end()) continue;  // no button
    auto hint = ReadHint(l.name);
    ASSERT_FALSE(hint.empty() || hint[0].size() < 3) << l.name;
    const Stroke& s = hint[0];
    std::optional<GameRun> drawn;
    for (size_t at : {s.size() / 2, size_t{2}, size_t{1}}) {
      // At right angles to the segment that ends at point `at`, 0.3 long.
      auto [ax, ay] = s[at - 1];
      auto [bx, by] = s[at];
      float len = std::hypot(bx - ax, by - ay), mx = (ax + bx) / 2, my = (ay + by) / 2;
      float nx = -(by - ay) / len * 0.15f, ny = (bx - ax) / len * 0.15f;
      std::ostringstream script;
      script << "2 screen down 60 170\n3 screen up 60 170\n"
             << "20 down " << mx - nx << " " << my - ny << "\n21 move " << mx << " " << my << "\n22 move " << mx + nx
             << " " << my + ny << "\n23 up " << mx + nx << " " << my + ny << "\n";
      GameRun r = PlayScript(l.chap, l.level, script.str(), 1);
      if (r.result.is_object() && r.result.value("ink", 0) > 0) {
        drawn = r;
        break;
      }
    }
    ASSERT_TRUE(drawn) << l.name << ": no stroke across the hint could be drawn";
    EXPECT_EQ(drawn->result.value("result", ""), "WIN") << l.name << ": " << drawn->result.dump();
  }
}

}  // namespace
