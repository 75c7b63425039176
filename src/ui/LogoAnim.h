#pragma once
// The title screen's little scene: the boy in the skin in use runs to the
// girl in hers and both cheer when they meet. Built afresh on every enable,
// so a skin bought in the shop shows on the next visit, and destroyed on
// disable. The scene lives in the world away from the levels; `LogoView`
// shows its camera's picture inside the title screen.
#include <memory>

#include "platform/Engine.h"
#include "platform/UIGraphic.h"

namespace ib {

class Animator;
class Camera;
class Prefab;
class Renderer;
class Texture2D;

/// On the girl's body in the title scene: notes when the boy's body touches it.
class LogoDetect : public Component {
 public:
  bool End = false;

  void OnEnable() override;
  void OnCollisionEnter2D(const Collision2D& c) override;
};

class LogoAnim : public Component {
 public:
  enum class EVENT_LOGO { WIN = 0, DEFAULT = 1 };

  /// Where the two characters stand.
  Ref<GameObject> Boy, Girl;
  /// The characters used when the skin in use is no boy (girl) record.
  std::shared_ptr<Prefab> DefaultBoy, DefaultGirl;
  /// The two instances and their state machines.
  Ref<GameObject> player, finish;
  Ref<Animator> boyAnim, girlAnim;
  Ref<GameObject> girlHeart;
  /// The boy's hand and the flower it carries.
  Ref<GameObject> leftHand, flower;
  Ref<LogoDetect> logoDetect;
  /// The two have met.
  bool end = false;

  void Awake() override;
  void OnEnable() override;
  void Update() override;
  /// After the animation posed the hand, so that the flower never trails it.
  void LateUpdate() override;
  void OnDisable() override;

 private:
  void BuildBoy();
  void BuildGirl();
  void HoldBoy();
  void SetFaces(EVENT_LOGO e);

  Ref<GameObject> _body, _visual;  // the boy's body and the picture that follows it
  Ref<Renderer> _boyFace, _girlFace;
};

/// A widget that shows what `sceneCamera` sees, drawn at the widget's own
/// pixel size each time the screen is drawn. The camera may stay disabled:
/// it is only read, so it never becomes the main camera.
class LogoView : public Graphic {
 public:
  Ref<Camera> sceneCamera;

  LogoView() { raycastTarget = false; }
  void Populate(const UIDrawContext& ctx) const override;

 private:
  mutable std::shared_ptr<Texture2D> _picture;
};

}  // namespace ib
