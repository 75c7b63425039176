#pragma once
// When the store-rating prompt may open: after the first win of a level that
// the configuration lists, once per listed level.
#include <string>

namespace ib {

class GameObject;

class Evaluation {
 public:
  /// The asset name of the listed level that `curLevel` is, when its prompt
  /// has not been offered yet; "" otherwise.
  std::string CanShowEvaluationView(const GameObject* curLevel) const;
  static std::string GetEvaluationMainKey(const std::string& levelName);
};

}  // namespace ib
