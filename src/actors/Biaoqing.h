#pragma once
// A character's face: one renderer whose material floats choose one of seven
// expressions. Shared by the boy's and the girl's visuals.
#include "platform/Engine.h"

namespace ib {

class Renderer;

/// The face. Expressions: 1 neutral, 2 smiling, 3 crying (tears), 4 and 5 the
/// two effort frames, 6 dazed, 7 surprised.
class Biaoqing : public Component {
 public:
  /// The face renderer; without one expression changes are ignored. Its own
  /// material copy is changed, so faces sharing a material file stay apart.
  Ref<Renderer> biaoqing;

  /// Sets the face's six floats for expression `i` (1..7). 4 and 5 are refused
  /// while the face smiles or cries ("_a_bc1" or "_b_c1" at 1); other numbers change nothing.
  void SetBiaoqing(int i);
};

}  // namespace ib
