#pragma once
// What a watched video pays on the win panel: coins, ideas, a skin or chip,
// or a spin of the wheel, drawn by the configured weights. The draw hands
// back the action that pays, to be run once the video has been watched.
#include <functional>

#include "data/AdNode.h"
#include "data/Utility.h"

namespace ib {

class Welfare {
 public:
  Welfare() = delete;

  /// Draws a kind, prepares it and sets `action` to what pays it.
  static AdNode::ADWELFARE GetADWALFAREType(std::function<void()>& action);
  static int GetADWALFARECoinCount();
  static int GetADWALFAREIdeaCount();
  /// Logs how 10,000 draws fall.
  static void TestRandom();

  /// The skin or chip prepared by the last CATEGORY draw.
  inline static int curCateType = 0, curCateIndex = 0;

  /// The four kind weights, read from the configuration at first use.
  static const RandomTable& prabilityDic();
  /// Forgets the weights and the reward items read so far (a new run; tests).
  static void Reset();

 private:
  static AdNode::ADWELFARE RandomADWALFAREType(AdNode::ADWELFARE exclude);
  static void GetCateWelfare();
  static void OnGiveCateRward();
};

}  // namespace ib
