#pragma once
// The boy's physical body. Once play starts a constant force pushes him along
// the ground; he turns at walls and when stuck, shows a falling and a landing
// pose, flies with balloons when a balloon level says so, and loses the level
// when he leaves the screen or touches a deadly object.
#include <string>
#include <vector>

#include "platform/Coroutine.h"
#include "platform/Physics2D.h"

namespace ib {

class Player;

class Ball : public Component {
 public:
  /// Layer mask of the sensing boxes: every layer but 8, the boy's own.
  static constexpr int kSenseMask = -257;
  /// Seconds a turn holds him before he runs the other way.
  static constexpr float kTurnTime = 0.2f;
  /// Seconds the landing pose holds him.
  static constexpr float kLandTime = 0.6f;
  /// Seconds from a loss to the black transition.
  static constexpr float kLoseDelay = 0.5f;

  // Authored.
  Ref<GameObject> hand;            ///< not read by the boy's logic
  Ref<GameObject> BallonCollider;  ///< box collider that carries him while flying with balloons
  /// Linear drag while the feet touch ground; taken from the body at start.
  float lineDrag = 0;
  /// Corners of the sensing boxes relative to the body, for a boy running to +x
  /// (the x of the turn and drop boxes is mirrored while he runs to -x).
  Vector3 turnBoxOffsetMin{0.5f, 1, 0}, turnBoxOffsetMax{0, 0, 0};
  Vector3 dropBoxOffsetMin{0.07f, -1, 0}, dropBoxOffsetMax{0.09f, 0, 0};
  Vector3 hitBoxOffsetMin{-0.01f, -0.65f, 0}, hitBoxOffsetMax{0.01f, 0, 0};
  /// Range of the landing blend value.
  float minRange = 0, maxRange = 1;

  // Run state.
  Ref<ConstantForce2D> _cf;
  Ref<Rigidbody2D> _rigi;
  Ref<CircleCollider2D> _ballCollider;
  float _lastrevTime = 0;  ///< game time of the last start, turn, fall or landing step
  Vector3 _lastPosition;
  bool dropAni = false;  ///< falling pose is playing
  bool droping = false;  ///< landing pose is playing
  bool slipAni = false;
  bool turnAni = false;
  bool flyAnim = false;

  void Awake() override;
  void Start() override;
  void FixedUpdate() override;
  void OnDestroy() override;

  /// Play starts: he runs in the direction of the run force.
  void StartPlay();
  /// Ends a turn or a landing; he runs on.
  void BeginRun();
  /// Loses the level; `finishlog` is the stage result's name ("FALLDOWN",
  /// "DEATHTRIGGER"). A deadly loss freezes him and shows the shock pictures.
  void BallLose(const std::string& finishlog);
  /// The electric-shock pictures; acts only for flag 1.
  void PlayBomb(int flag);
  /// Alternates the two shock pictures every two frames while the body exists.
  Coroutine Blink();
  /// He is below the bottom edge or beyond the side edge he is nearer to.
  bool CheckOutScreen() const;
  /// Any collider of `area` is solid (no trigger).
  static bool HasCollider(const std::vector<Collider2D*>& area);
  /// A wall is in `area`: a solid collider whose tag is none of the ones he runs through.
  static bool Canturn(const std::vector<Collider2D*>& area);
  /// Flight bookkeeping, each physics step.
  void Fly();
  void DoFlyBegin(bool toRight);
  void DoFlyTurn(bool toRight);
  void DoFlyEnd(bool toRight);
  void SetBlendRange(float min, float max);
  /// The run force points to +x.
  bool IsLeft() const;

  /// The shock pictures alternated so far (for the level's checks).
  int blinkCount() const { return blinkCount_; }

 private:
  std::vector<Collider2D*> Area(Vector2 p, Vector3 offMin, Vector3 offMax, bool mirror) const;
  void SetFoward(float value);
  bool lost_ = false;
  int blinkCount_ = 0;
};

}  // namespace ib
