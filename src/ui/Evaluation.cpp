/*
 * Finds the first listed level that matches the current one by name and has no stored key yet; the
 * key is only read here, not written.
 */
#include "ui/Evaluation.h"

#include "data/GameConfig.h"
#include "data/PrefKeys.h"
#include "data/Utility.h"
#include "platform/GameObject.h"
#include "platform/Prefs.h"

namespace ib {

std::string Evaluation::CanShowEvaluationView(const GameObject* curLevel) const {
  if (!curLevel) return "";
  for (const std::string& path : GameConfigs::gameConfig().evaluationPath) {
    std::string name = Utility::GetAssetName(path);
    // A prefix is enough: an entry "a1" also matches an object named "a1(Clone)".
    if (name.empty() || curLevel->name.rfind(name, 0) != 0) continue;
    if (!PlayerPrefs::HasKey(GetEvaluationMainKey(name))) return name;
  }
  return "";
}

std::string Evaluation::GetEvaluationMainKey(const std::string& levelName) {
  return std::string(PrefKeys::evaluation) + levelName;
}

}  // namespace ib
