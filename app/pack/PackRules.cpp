/*
 * Decides from its path where an asset goes: left out, into the application package, or into a
 * named bundle. Load starts from Defaults and lets the keys present in a JSON rules file replace
 * the matching lists, reporting a malformed file through `error`. Skips and InPackage run the glob
 * matcher over their pattern lists, while BundleFor walks the bundle rules in order and takes the
 * first that fits. The three queries are independent of each other, so the caller chooses the
 * order in which they count.
 */
#include "PackRules.h"

#include <algorithm>
#include <cctype>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "platform/PackageNames.h"

namespace ib::pack {
namespace {

// Matches the pattern from pi against the path from si. Plain characters advance in the loop; a
// star tries each length it could take and recurses for the rest of the pattern, so a wrong guess
// is simply followed by the next one.
bool MatchFrom(const std::string& p, size_t pi, const std::string& s, size_t si) {
  while (pi < p.size()) {
    // Must be tested before the single star, which would otherwise take the first '*' and stop at
    // a folder boundary.
    if (p.compare(pi, 2, "**") == 0) {
      size_t next = pi + 2;
      // "**/" also matches no folder at all.
      if (next < p.size() && p[next] == '/' && MatchFrom(p, next + 1, s, si)) return true;
      // The end of the path is included, so "**" can also take nothing or all that is left.
      for (size_t k = si; k <= s.size(); ++k)
        if (MatchFrom(p, next, s, k)) return true;
      return false;
    }
    if (p[pi] == '*') {
      for (size_t k = si; k <= s.size(); ++k) {
        if (MatchFrom(p, pi + 1, s, k)) return true;
        if (k < s.size() && s[k] == '/') break;
      }
      return false;
    }
    if (si >= s.size()) return false;
    if (p[pi] == '?' ? s[si] == '/' : p[pi] != s[si]) return false;
    ++pi;
    ++si;
  }
  return si == s.size();
}

bool AnyMatch(const std::vector<std::string>& patterns, const std::string& path) {
  return std::any_of(patterns.begin(), patterns.end(), [&](const std::string& p) { return GlobMatch(p, path); });
}

std::string Lower(std::string s) {
  // tolower is undefined for negative values, which a plain char above 127 can have.
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// A missing key counts as success and leaves `out` alone, which is how defaults survive; a value
// of the wrong type fails and names the key.
template <class T>
bool Take(const nlohmann::json& j, const char* key, T& out, std::string* error) {
  auto it = j.find(key);
  if (it == j.end()) return true;
  try {
    out = it->get<T>();
    return true;
  } catch (const nlohmann::json::exception&) {
    *error = std::string("\"") + key + "\" has the wrong type";
    return false;
  }
}

}  // namespace

bool GlobMatch(const std::string& pattern, const std::string& path) { return MatchFrom(pattern, 0, path, 0); }

std::string LowerExtension(const std::string& path) {
  size_t slash = path.rfind('/');
  size_t dot = path.rfind('.');
  // A dot before the last slash belongs to a folder, so "v1.2/readme" has no extension.
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return "";
  return Lower(path.substr(dot));
}

PackRules PackRules::Defaults() {
  PackRules r;
  r.skip = {"pack.json", "**/README.md", "**/.*"};
  r.package = {"tables/**"};
  // Order matters: the last rule has neither extensions nor a path condition and so takes whatever
  // the earlier ones let pass.
  r.bundles = {
      {{".prefab"}, "mission", "{folder}.assetbundle"},
      {{".shader", ".cginc", ".shadervariants"}, "", kShaderBundleName},
      {{}, "", kResourcesBundleName},
  };
  return r;
}

std::optional<PackRules> PackRules::Load(const std::string& path, std::string* error) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    *error = "cannot read " + path;
    return std::nullopt;
  }
  std::stringstream text;
  text << in.rdbuf();
  // With exceptions turned off, bad JSON comes back as a discarded value, which the next test
  // catches.
  nlohmann::json j = nlohmann::json::parse(text.str(), nullptr, false);
  if (j.is_discarded() || !j.is_object()) {
    *error = path + " is not a JSON object";
    return std::nullopt;
  }
  PackRules r = Defaults();
  if (!Take(j, "skip", r.skip, error) || !Take(j, "package", r.package, error)) return std::nullopt;
  // A "skip" list in the file replaces the default one, so the rules file itself is added again. A
  // duplicate entry does no harm.
  r.skip.push_back("pack.json");
  if (auto b = j.find("bundles"); b != j.end()) {
    if (!b->is_array()) {
      *error = "\"bundles\" must be an array of rules";
      return std::nullopt;
    }
    // The file's rules replace the default ones as a whole; an empty array leaves none, and
    // BundleFor then returns "".
    r.bundles.clear();
    for (const auto& rule : *b) {
      BundleRule br;
      if (!rule.is_object() || !Take(rule, "extensions", br.extensions, error) ||
          !Take(rule, "pathContains", br.pathContains, error) || !Take(rule, "bundle", br.bundle, error))
        return std::nullopt;
      // An empty name can't be allowed, because BundleFor uses "" to say that no rule matched.
      if (br.bundle.empty()) {
        *error = "a bundle rule names no bundle";
        return std::nullopt;
      }
      // BundleFor compares with a lower-cased extension, so ".PNG" in a rule would otherwise never
      // match.
      for (std::string& e : br.extensions) e = Lower(e);
      r.bundles.push_back(std::move(br));
    }
  }
  if (!Take(j, "dependencies", r.dependencies, error)) return std::nullopt;
  return r;
}

bool PackRules::Skips(const std::string& path) const { return AnyMatch(skip, path); }

bool PackRules::InPackage(const std::string& path) const { return AnyMatch(package, path); }

std::string PackRules::BundleFor(const std::string& path) const {
  std::string ext = LowerExtension(path);
  for (const BundleRule& r : bundles) {
    if (!r.extensions.empty() && std::find(r.extensions.begin(), r.extensions.end(), ext) == r.extensions.end())
      continue;
    if (!r.pathContains.empty() && path.find(r.pathContains) == std::string::npos) continue;
    std::string name = r.bundle;
    if (size_t at = name.find("{folder}"); at != std::string::npos) {
      size_t slash = path.rfind('/');
      if (slash == std::string::npos || slash == 0) continue;  // no folder to name it after
      // Finds the slash before the last one to cut out the folder name. For "mission/m1/a.prefab"
      // slash is 10 and the earlier one is at 7, so start is 8 and the two characters "m1" replace
      // the 8 of "{folder}". With a single slash the name starts at 0.
      size_t start = path.rfind('/', slash - 1);
      start = start == std::string::npos ? 0 : start + 1;
      name.replace(at, 8, path.substr(start, slash - start));
    }
    return name;
  }
  return "";
}

}  // namespace ib::pack
