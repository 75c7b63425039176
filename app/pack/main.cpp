// inkbridge-pack: turns the assets folder into what the game ships, the
// asset bundles and the application package, so that every run reads
// exactly what a phone build would.
//
//   inkbridge-pack --assets DIR --out DIR [--package FILE] [--rules FILE]
//
// The rules (DIR/pack.json, see PackRules.h) say which files are left out,
// which go into the package as text tables and which bundle every other file
// lies in. Bundle dependencies come from the files themselves: a JSON asset
// (prefab, material, ...) whose string values name an asset of another bundle
// makes its bundle depend on that one; the rules may add more by hand.
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <nlohmann/json.hpp>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "PackRules.h"
#include "SoundRender.h"
#include "SvgRaster.h"
#include "ZipWriter.h"
#include "platform/PackageNames.h"

namespace fs = std::filesystem;
using nlohmann::json;

namespace ib::pack {
namespace {

constexpr const char* kAlwaysBundles[] = {kShaderBundleName, kResourcesBundleName};
// Assets whose text may name other assets.
const std::set<std::string> kJsonExtensions = {".prefab", ".json",  ".mat",      ".controller",
                                               ".anim",   ".asset", ".playable", ".physicmaterial"};

struct Options {
  std::string assets, out, package, rules;
};

void Usage() { std::fprintf(stderr, "usage: inkbridge-pack --assets DIR --out DIR [--package FILE] [--rules FILE]\n"); }

bool ReadFile(const fs::path& p, std::string* bytes) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  if (!in) return false;
  *bytes = s.str();
  return true;
}

std::string StripExtension(const std::string& path) {
  size_t slash = path.rfind('/');
  size_t dot = path.rfind('.');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return path;
  return path.substr(0, dot);
}

std::string AssetName(const std::string& path) {
  size_t slash = path.rfind('/');
  std::string file = slash == std::string::npos ? path : path.substr(slash + 1);
  return file.substr(0, file.find('.'));
}

// Deeper than any asset we write; past it the walk would run out of stack.
constexpr int kMaxJsonDepth = 256;

// Every string value in `j`; false when it nests deeper than kMaxJsonDepth.
bool CollectStrings(const json& j, std::vector<std::string>* out, int depth = 0) {
  if (j.is_string()) {
    std::string s = j.get<std::string>();
    for (char& c : s)
      if (c == '\\') c = '/';
    out->push_back(std::move(s));
  } else if (j.is_structured()) {
    if (depth >= kMaxJsonDepth) return false;
    for (const auto& v : j)
      if (!CollectStrings(v, out, depth + 1)) return false;
  }
  return true;
}

int Run(const Options& opt) {
  std::error_code ec;
  if (!fs::is_directory(opt.assets, ec)) {
    std::fprintf(stderr, "inkbridge-pack: no assets folder %s\n", opt.assets.c_str());
    return 1;
  }
  std::string rulesPath = opt.rules.empty() ? opt.assets + "/pack.json" : opt.rules;
  PackRules rules = PackRules::Defaults();
  if (fs::exists(rulesPath, ec)) {
    std::string error;
    auto loaded = PackRules::Load(rulesPath, &error);
    if (!loaded) {
      std::fprintf(stderr, "inkbridge-pack: %s: %s\n", rulesPath.c_str(), error.c_str());
      return 1;
    }
    rules = std::move(*loaded);
  }

  // Walk the folder in a stable order.
  std::vector<std::string> files;
  for (auto it = fs::recursive_directory_iterator(opt.assets, ec); !ec && it != fs::recursive_directory_iterator();
       it.increment(ec)) {
    if (!it->is_regular_file(ec)) continue;
    std::string rel = fs::relative(it->path(), opt.assets, ec).generic_string();
    if (!rules.Skips(rel)) files.push_back(rel);
  }
  if (ec) {
    std::fprintf(stderr, "inkbridge-pack: cannot list %s: %s\n", opt.assets.c_str(), ec.message().c_str());
    return 1;
  }
  std::sort(files.begin(), files.end());
  std::map<std::string, std::string> drawn;  // sprites rasterised from SVG art
  if (!ExpandSvgFiles(opt.assets, files, &drawn)) return 1;
  std::map<std::string, std::string> rendered;  // sounds rendered from their text sources
  if (!ExpandSoundFiles(opt.assets, opt.out + "/.sounds", files, &rendered)) return 1;

  std::map<std::string, std::map<std::string, std::string>> bundles;  // bundle -> path -> bytes
  std::map<std::string, std::string> package;                         // entry -> bytes
  std::map<std::string, std::string> packageSource;                   // entry -> path
  std::map<std::string, std::string> bundleOf;                        // path -> bundle
  for (const char* b : kAlwaysBundles) bundles[b];
  int failures = 0;
  for (const std::string& rel : files) {
    std::string bytes;
    if (auto d = drawn.find(rel); d != drawn.end()) {
      bytes = std::move(d->second);
    } else if (auto r = rendered.find(rel); r != rendered.end()) {
      bytes = std::move(r->second);
    } else if (!ReadFile(fs::path(opt.assets) / rel, &bytes)) {
      std::fprintf(stderr, "inkbridge-pack: cannot read %s\n", rel.c_str());
      ++failures;
      continue;
    }
    if (rules.InPackage(rel)) {
      std::string entry = PackageEntryName(rel);
      if (auto other = packageSource.find(entry); other != packageSource.end()) {
        std::fprintf(stderr, "inkbridge-pack: %s and %s both become package entry %s\n", other->second.c_str(),
                     rel.c_str(), entry.c_str());
        ++failures;
        continue;
      }
      packageSource[entry] = rel;
      package[entry] = std::move(bytes);
      continue;
    }
    std::string bundle = rules.BundleFor(rel);
    if (bundle.empty() || bundle == kManifestBundleName) {
      std::fprintf(stderr, "inkbridge-pack: no bundle rule places %s\n", rel.c_str());
      ++failures;
      continue;
    }
    bundleOf[rel] = bundle;
    bundles[bundle][rel] = std::move(bytes);
  }
  if (failures) return 1;

  // Loads by asset name need names that say which asset is meant.
  for (const auto& [bundle, assets] : bundles) {
    std::map<std::string, std::string> byName;
    for (const auto& [path, bytes] : assets) {
      auto [it, fresh] = byName.emplace(AssetName(path) + LowerExtension(path), path);
      if (!fresh)
        std::fprintf(stderr, "inkbridge-pack: warning: %s and %s share the asset name %s in %s\n", it->second.c_str(),
                     path.c_str(), AssetName(path).c_str(), bundle.c_str());
    }
  }

  // Dependencies named inside the assets, by full path or path without extension.
  std::map<std::string, std::string> byStem;
  for (const auto& [path, bundle] : bundleOf) byStem.emplace(StripExtension(path), bundle);
  std::map<std::string, std::set<std::string>> deps = rules.dependencies;
  for (const auto& [bundle, assets] : bundles) {
    for (const auto& [path, bytes] : assets) {
      if (!kJsonExtensions.count(LowerExtension(path))) continue;
      json j = json::parse(bytes, nullptr, false);
      if (j.is_discarded()) {
        std::fprintf(stderr, "inkbridge-pack: warning: %s is not valid JSON; not scanned\n", path.c_str());
        continue;
      }
      std::vector<std::string> strings;
      if (!CollectStrings(j, &strings)) {
        std::fprintf(stderr, "inkbridge-pack: %s nests JSON deeper than %d levels; its dependencies cannot be read\n",
                     path.c_str(), kMaxJsonDepth);
        return 1;
      }
      for (const std::string& s : strings) {
        auto hit = bundleOf.find(s);
        std::string other = hit != bundleOf.end() ? hit->second : "";
        if (other.empty())
          if (auto st = byStem.find(s); st != byStem.end()) other = st->second;
        if (!other.empty() && other != bundle) deps[bundle].insert(other);
      }
    }
  }
  for (const auto& [bundle, on] : deps) {
    if (!bundles.count(bundle)) {
      std::fprintf(stderr, "inkbridge-pack: dependencies given for unknown bundle %s\n", bundle.c_str());
      return 1;
    }
    for (const std::string& d : on)
      if (!bundles.count(d)) {
        std::fprintf(stderr, "inkbridge-pack: %s depends on unknown bundle %s\n", bundle.c_str(), d.c_str());
        return 1;
      }
  }

  fs::create_directories(opt.out, ec);
  if (ec) {
    std::fprintf(stderr, "inkbridge-pack: cannot create %s: %s\n", opt.out.c_str(), ec.message().c_str());
    return 1;
  }

  json manifest = {{"format", 1}, {"bundles", json::object()}};
  std::string error;
  for (auto& [bundle, assets] : bundles) {
    json info = {{"dependencies", deps[bundle]}, {"assets", json::array()}};
    for (const auto& [path, bytes] : assets) info["assets"].push_back(path);
    manifest["bundles"][bundle] = info;
    // Every bundle describes itself; the dot keeps the name clear of assets
    // and an empty bundle still makes a file.
    std::map<std::string, std::string> entries = assets;
    entries[".bundle.json"] =
        json({{"name", bundle}, {"dependencies", info["dependencies"]}, {"assets", info["assets"]}}).dump(1);
    if (!WriteZip(opt.out + "/" + bundle, entries, &error)) {
      std::fprintf(stderr, "inkbridge-pack: %s\n", error.c_str());
      return 1;
    }
  }
  if (!WriteZip(opt.out + "/" + kManifestBundleName, {{kManifestEntryName, manifest.dump(1)}}, &error)) {
    std::fprintf(stderr, "inkbridge-pack: %s\n", error.c_str());
    return 1;
  }
  json tables = json::object();
  for (const auto& [entry, path] : packageSource) tables[entry] = path;
  package[".package.json"] = json({{"entries", tables}}).dump(1);
  std::string packagePath = opt.package.empty() ? opt.out + "/inkbridge.pkg" : opt.package;
  if (!WriteZip(packagePath, package, &error)) {
    std::fprintf(stderr, "inkbridge-pack: %s\n", error.c_str());
    return 1;
  }

  // Bundles of assets that no longer exist would otherwise linger.
  std::vector<fs::path> stale;
  for (auto it = fs::directory_iterator(opt.out, ec); !ec && it != fs::directory_iterator(); it.increment(ec)) {
    std::string name = it->path().filename().string();
    if (it->path().extension() == ".assetbundle" && name != kManifestBundleName && !bundles.count(name))
      stale.push_back(it->path());
  }
  for (const fs::path& p : stale) fs::remove(p, ec);

  size_t assetCount = bundleOf.size();
  std::printf("inkbridge-pack: %zu assets in %zu bundles, %zu tables in %s\n", assetCount, bundles.size(),
              packageSource.size(), packagePath.c_str());
  return 0;
}

}  // namespace
}  // namespace ib::pack

int main(int argc, char** argv) {
  ib::pack::Options opt;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    std::string* target = a == "--assets"    ? &opt.assets
                          : a == "--out"     ? &opt.out
                          : a == "--package" ? &opt.package
                          : a == "--rules"   ? &opt.rules
                                             : nullptr;
    if (!target || i + 1 >= argc) {
      ib::pack::Usage();
      return 2;
    }
    *target = argv[++i];
  }
  if (opt.assets.empty() || opt.out.empty()) {
    ib::pack::Usage();
    return 2;
  }
  return ib::pack::Run(opt);
}
