#pragma once
// Turns the player's finger strokes into physical lines: lays down points,
// refuses parts that would pass through solid things, draws the stroke in the
// pen colour, counts the ink, and on release makes the stroke one falling
// body of thin boxes. Also shows a level's recorded hint strokes.
#include <climits>
#include <memory>
#include <string>
#include <vector>

#include "platform/Engine.h"
#include "platform/Tween.h"

namespace ib {

class Collider2D;
class LineRenderer;
class ParticleSystem;
class Rigidbody2D;
struct TextAsset;

class PhysicsLinePainter : public Component {
 public:
  static constexpr int kNoFinger = INT_MIN;
  /// Ink per world unit of stroke.
  static constexpr float kInkPerUnit = 10;
  /// Stroke and hint points stay within this many world units of the origin
  /// on each axis, far outside the play area: nothing out there can be hit,
  /// and lengths and ink stay finite.
  static constexpr float kPointLimit = 100;

  int fingerId = kNoFinger;
  bool isPainting = false;
  Ref<LineRenderer> line;            ///< the current stroke's "Line"
  std::vector<Vector3> pointsList;   ///< accepted points of the stroke, world, z = 0
  Ref<ParticleSystem> powderSystem;  ///< optional dust at the pen tip
  bool reportedFirstLine = false;
  bool reportedStartPainting = false;
  int stayTimes = 0;
  Ref<LineRenderer> tempLine;  ///< grey preview of a refused segment
  float totalLineLength = 0;
  float totalUsedInk = 0;
  bool useOffset = false;
  Ref<GameObject> _pen;
  std::vector<Ref<LineRenderer>> linelist;  ///< hint strokes
  bool promtWaitCollide = false;
  TweenPtr penmove;
  Ref<GameObject> penTween;  ///< the hint pen

  void Start() override;
  void Update() override;

  void HandleTouch(Vector3 position);
  bool StartPainting(Vector3 point);
  void EndPainting();
  void AddColliderToLine(Vector3 startPos, Vector3 endPos);
  Vector3 OffsetFinger(Vector3 vectPos) const;
  virtual bool IsPointInsideCollider(Vector3 point) const;
  bool IsPointInsideNavBar(Vector3 point) const;
  static bool IsCantContactTrigger(const Collider2D* collider);
  bool GetUseAssistPainting() const;
  void StartEmitPowder();
  void StopEmitPowder();
  virtual void ResetPen(Vector3 point);
  /// The pen's z rotation in degrees, from the touch calibration offset.
  float GetPenRptation() const;
  Color GetLineColor() const;
  virtual float CalculateMass(float length) const;
  Rigidbody2D* GetHeadRigidbody() const;
  int GetTotalUsedInk() const { return WholeInk(totalUsedInk); }
  void CreatePrompt(int chap, int level);
  void PromptCreating();
  void PenMoveFinish();
  void CheckFinishCreatePrompt();
  static float GetPromptLenth(float length) { return length < 0.5f ? 18.0f : 6.0f * length; }
  void AutoPrompt();

  /// The whole part of an ink amount, saturating at the ends of the int
  /// range (0 for NaN): converting a float beyond them to int is undefined.
  static int WholeInk(float ink);
  /// A point moved into the ±kPointLimit square; a NaN coordinate becomes 0.
  static Vector3 SanePoint(Vector3 p);
  /// Slope angle of a segment in degrees (-90..90; vertical is +90).
  static float SegmentAngle(Vector3 s, Vector3 e);
  /// Strokes of a hint record: "@" between strokes, "#" between points of a
  /// stroke (the first field unread), "x,y" per point. A point that does not
  /// parse, or is not finite, stays at (0, 0, 0) and is flagged invalid;
  /// the others are kept within ±kPointLimit.
  struct PromptStroke {
    std::vector<Vector3> points;
    std::vector<bool> valid;
  };
  static std::vector<PromptStroke> ParsePrompt(const std::string& text);
  /// The hint record's resource path for this level ("Prompt/" + level name).
  std::string PromptPath() const;

 protected:
  // Where the calibration screen's painter parts from this one.
  /// A level state that ends the stroke and skips input this frame.
  virtual bool LevelStopsPainting() const;
  /// A level state that refuses a new stroke (a guide tip showing).
  virtual bool LevelRefusesStroke() const;
  /// A paused game stays paused after the stroke ends.
  virtual bool KeepsPause() const { return true; }
  /// The segment from `last` by `d` (length `dist`) hits something solid.
  virtual bool SegmentBlocked(Vector3 last, Vector2 d, float dist) const;
  virtual bool TagsSegments() const { return true; }
  /// The first finished stroke starts play.
  virtual bool StartsPlay() const { return true; }
  virtual void CountInk(float added);
  virtual void PencilSound();
  /// A stroke has been finished and let fall.
  virtual void StrokeFinished();
  GameObject* LevelRoot() const;
  /// The sprite of the pen item in use on the pen's first sprite renderer.
  void DressPen() const;

 private:
  bool TestSceneMode() const;
  /// A replacement point near `wanted` reachable from `last` without hitting anything.
  Vector3 AssistSearch(Vector3 last, Vector3 wanted) const;
  void CountStill();
  LineRenderer* MakeStrip(GameObject* go, Color c, int corners, int caps) const;
};

}  // namespace ib
