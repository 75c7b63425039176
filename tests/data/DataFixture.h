/*
 * Gives each data test a repeatable starting point: the player data store runs over an in-memory
 * preference database, a temporary data folder, a clock that stands still until the test moves it,
 * and one configuration shared by the four A/B groups. Set-up clears process-wide state before it
 * installs the clock, the record sink and the configuration; tear-down takes them out again while
 * the fixture's members are still alive. Item records sent through ItemLog collect in the fixture
 * for comparison. Free helpers build ZIP files, chapters and shop lists.
 */
#pragma once
// Shared set-up of the data tests: a fresh preference store, a temp data
// folder, a settable clock and a small configuration made in code.
#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "common/TempDir.h"
#include "data/DataMgr.h"
#include "data/DateTime.h"
#include "data/GameConfig.h"
#include "data/ItemNode.h"
#include "platform/AppInfo.h"
#include "platform/AssetBundles.h"
#include "platform/Package.h"
#include "platform/Prefs.h"
#include "platform/Resources.h"

namespace ib::test {

/// Writes a ZIP of stored (uncompressed) entries: enough for bundles and packages.
inline void WriteZip(const std::string& path, const std::vector<std::pair<std::string, std::string>>& entries) {
  auto crc32 = [](const std::string& s) {
    uint32_t c = 0xFFFFFFFFu;
    // The bytes must be unsigned: a plain char of 0x80 or more could sign-extend and flip the
    // upper bits of the sum.
    for (unsigned char b : s) {
      c ^= b;
      // The subtraction makes a mask of all ones when the low bit is set and zero otherwise, so
      // the polynomial is mixed in without a branch.
      for (int k = 0; k < 8; ++k) c = (c >> 1) ^ (0xEDB88320u & (0u - (c & 1u)));
    }
    return ~c;
  };
  std::string out, central;
  // Numbers go out low byte first whatever the host's byte order: 0x21 becomes the bytes 21 00.
  auto u16 = [](std::string& s, uint32_t v) {
    s += static_cast<char>(v & 0xFF);
    s += static_cast<char>((v >> 8) & 0xFF);
  };
  auto u32 = [&](std::string& s, uint32_t v) {
    u16(s, v & 0xFFFF);
    u16(s, v >> 16);
  };
  for (const auto& [name, data] : entries) {
    // Taken before the entry's header is appended, so it points at that header; the central
    // directory stores it below.
    uint32_t offset = static_cast<uint32_t>(out.size()), crc = crc32(data);
    uint32_t size = static_cast<uint32_t>(data.size()), nameLen = static_cast<uint32_t>(name.size());
    u32(out, 0x04034b50);
    u16(out, 20), u16(out, 0), u16(out, 0), u16(out, 0), u16(out, 0x21);
    // The size is written twice because stored data is as long packed as unpacked.
    u32(out, crc), u32(out, size), u32(out, size);
    u16(out, nameLen), u16(out, 0);
    out += name + data;
    u32(central, 0x02014b50);
    u16(central, 20), u16(central, 20), u16(central, 0), u16(central, 0), u16(central, 0), u16(central, 0x21);
    u32(central, crc), u32(central, size), u32(central, size);
    u16(central, nameLen), u16(central, 0), u16(central, 0), u16(central, 0), u16(central, 0);
    u32(central, 0), u32(central, offset);
    central += name;
  }
  // Must be read before the directory is appended, while the end of the entries is still the
  // directory's start.
  uint32_t cdOffset = static_cast<uint32_t>(out.size()), cdSize = static_cast<uint32_t>(central.size());
  out += central;
  u32(out, 0x06054b50);
  u16(out, 0), u16(out, 0);
  u16(out, static_cast<uint32_t>(entries.size())), u16(out, static_cast<uint32_t>(entries.size()));
  u32(out, cdSize), u32(out, cdOffset), u16(out, 0);
  WriteFile(path, out);
}

/// Chapter with the given level paths (levels and LevelPath alike).
inline Capter MakeChapter(std::vector<std::string> paths) {
  Capter c;
  c.name = "test";
  for (const auto& p : paths) c.levels.push_back(LevelRef{p});
  // Moved last, because the loop above still reads the paths.
  c.LevelPath = std::move(paths);
  return c;
}

/// Shop lists of a few items; boy 2 is excluded from random rewards.
inline Categories MakeCategories() {
  Categories c;
  // Works for every item type; one without a chipCount member ignores the number.
  auto named = [](auto item, const char* name, int chips) {
    item.name = name;
    if constexpr (requires { item.chipCount; }) item.chipCount = chips;
    return item;
  };
  c.boy = {named(Categories::BoyItem{}, "b0", 0), named(Categories::BoyItem{}, "b1", 10),
           named(Categories::BoyItem{}, "b2", 10), named(Categories::BoyItem{}, "b3", 10)};
  c.boy[2].exclude = true;
  c.girl = {named(Categories::GirlItem{}, "g0", 0), named(Categories::GirlItem{}, "g1", 8)};
  c.pen = {named(Categories::PenItem{}, "p0", 0), named(Categories::PenItem{}, "p1", 6)};
  c.theme = {named(Categories::ThemeItem{}, "t0", 0), named(Categories::ThemeItem{}, "t1", 0)};
  // Pairs of category and item index: chips for boys 1 and 3 and for girl 1. Category 2 has none,
  // which tests rely on.
  for (auto [type, index] : std::vector<std::pair<int, int>>{{0, 1}, {0, 3}, {1, 1}}) {
    Categories::ChipItem chip;
    chip.No = static_cast<int32_t>(c.chips.size());
    chip.CateType = type;
    chip.CateIndex = index;
    c.chips.push_back(chip);
  }
  return c;
}

class DataTest : public ::testing::Test {
 protected:
  void SetUp() override {
    tmp_.emplace("ib-data");
    dir_ = tmp_->path();
    AppInfo::Reset();
    AppInfo::SetDataPath(dir_ + "/data");
    PlayerPrefs::Open(":memory:");
    GameConfigs::Reset();
    DataMgr::ResetRunState();
    // The sink and the clock callback hold this fixture's address, so TearDown has to remove both.
    ItemLog::SetSink([this](const ItemNode& n) { records_.push_back(n); });
    GameClock::SetUtcOffsetSeconds(0);
    SetNow(2024, 3, 10, 10, 0, 0);
    GameConfig config;
    config.categories = MakeCategories();
    UseConfig(config);
  }
  void TearDown() override {
    ItemLog::SetSink(nullptr);
    GameClock::SetNow(nullptr);
    GameClock::SetUtcOffsetSeconds(std::nullopt);
    GameConfigs::Reset();
    DataMgr::ResetRunState();
    // Moves the store off any file a test opened in the temporary folder before that folder is
    // deleted.
    PlayerPrefs::Open(":memory:");
    AppInfo::Reset();
    AssetBundleManager::ResetMain();
    Resources::SetRoot("assets");
    tmp_.reset();
  }

  /// Runs the tests' store and readers with `config` in every A/B group.
  void UseConfig(const GameConfig& config) {
    // Keeps a copy, so changing the caller's object later has no effect until UseConfig is called
    // again.
    config_ = std::make_shared<const GameConfig>(config);
    GameConfigs::SetAbConfigs({config_, config_, config_, config_});
    DataMgr::ResetRunState();
  }
  void SetNow(int y, int mo, int d, int h, int mi, int s) {
    // The parts must form a real date, as the result is dereferenced unchecked.
    now_ = *DateTime::FromParts(y, mo, d, h, mi, s);
    GameClock::SetNow([this] { return now_; });
  }

  std::optional<TempDir> tmp_;
  std::string dir_;
  DateTime now_;
  std::shared_ptr<const GameConfig> config_;
  std::vector<ItemNode> records_;
};

}  // namespace ib::test
