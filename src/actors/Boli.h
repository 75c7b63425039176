#pragma once
// A glass pane that cracks and breaks a moment after anything touches it once
// play has started.
#include "platform/Physics2D.h"
#include "platform/Renderer.h"

namespace ib {

class Boli : public Component {
 public:
  /// Seconds from the first touch to the break (the second crack stage at half of it).
  float contTime = 2;
  /// The glass; its material has the crack stages "_mask01" and "_mask02".
  Ref<Renderer> boliRenderer;
  Ref<Renderer> wangkuangRenderer;  ///< the frame picture
  Ref<GameObject> boli;             ///< not read
  Ref<GameObject> boliAnim;         ///< the shatter animation, inactive until the break
  Ref<BoxCollider2D> boliCollider;  ///< the solid pane
  bool canbroke = false;
  bool broke = false;

  /// Play started: the pane may break from now on.
  void CanStartBroke() { canbroke = true; }
  /// A touch after play started cracks the pane (the first step of a contact counts too).
  void OnCollisionEnter2D(const Collision2D& c) override;
  void OnCollisionStay2D(const Collision2D& c) override;
  /// A 3D body staying in contact (the entry for 3D physics; the 2D game has
  /// none): it cracks the pane like a 2D touch but silently, and the girl's
  /// body shakes her while it rests on the pane.
  void OnCollisionStay(GameObject* other);
  void BoliBroke();
  /// Hides the glass and the frame and lets everything through.
  void Visiable();

 private:
  void Touched(bool sound);
};

}  // namespace ib
