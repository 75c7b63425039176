/*
 * Turns touches into falling line bodies. Each frame Update picks one finger or the mouse and
 * passes its position to HandleTouch, which opens a stroke through StartPainting if none is
 * running and appends accepted points, with a strip and a disabled box per segment. EndPainting
 * enables the boxes, sets the mass and lets gravity act. pointsList, line and totalLineLength
 * describe the current stroke, while totalUsedInk runs on across strokes. Hints are built by
 * CreatePrompt, traced by a looping pen from PromptCreating, and made solid or removed by
 * CheckFinishCreatePrompt once a stroke is finished.
 */
#include "drawing/PhysicsLinePainter.h"

#include "drawing/Intersect.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>

#include "actors/TriggerBase.h"
#include "data/DataMgr.h"
#include "data/GameConfig.h"
#include "data/Utility.h"
#include "flow/GameController.h"
#include "flow/GameHooks.h"
#include "flow/Level.h"
#include "platform/Animator.h"
#include "platform/Camera.h"
#include "platform/ComponentRegistry.h"
#include "platform/Input.h"
#include "platform/LineRenderer.h"
#include "platform/Log.h"
#include "platform/Particles.h"
#include "platform/Physics2D.h"
#include "platform/Prefab.h"
#include "platform/Prefs.h"
#include "platform/Sprite.h"
#include "platform/UIEventSystem.h"
#include "services/GameLog.h"
#include "services/GameSound.h"

namespace ib {

static RegisterComponent<PhysicsLinePainter> kReg("PhysicsLinePainter", [](auto& f) {
  f.Field("powderSystem", &PhysicsLinePainter::powderSystem);
});

namespace {

const Color kPromptColor{0.2f, 0.7f, 0.28f, 1};
const Color kTempLineColor{0.08627451f, 0.08627451f, 0.08627451f, 0.5f};
// Used both for the drawn strips and for the height of the collision boxes, so what the player
// sees is as thick as what collides.
constexpr float kLineWidth = 0.1f;

// Null while no controller exists; callers then fall back on defaults such as a black line.
GameConfig* Config() {
  GameController* gc = GameController::Instance.get();
  return gc ? gc->gameConfig() : nullptr;
}

std::shared_ptr<Material> LineMaterial() { return Resources::Load<Material>("materials/line"); }

// Cuts the last seven characters, the length of "(Clone)", without looking at them: "A1(Clone)"
// gives "A1". A shorter name comes back whole.
std::string LevelNameOf(const GameObject* go) {
  const std::string& n = go->name;
  return n.size() >= 7 ? n.substr(0, n.size() - 7) : n;
}

// A calibration value read from the store; a non-finite one (the store
// keeps NaN and infinities as they were set) counts as unset.
float FinitePref(const char* key, float defaultValue) {
  float v = PlayerPrefs::GetFloat(key, defaultValue);
  return std::isfinite(v) ? v : defaultValue;
}

void SetActiveAnimator(GameObject* go, bool on) {
  if (!go) return;
  if (Animator* a = go->GetComponentInChildren<Animator>(true)) a->SetEnabled(on);
}

}  // namespace

// ---- frame -----------------------------------------------------------------

GameObject* PhysicsLinePainter::LevelRoot() const { return gameObject(); }

bool PhysicsLinePainter::TestSceneMode() const {
  GameController* gc = GameController::Instance.get();
  return gc && gc->testscene;
}

void PhysicsLinePainter::Start() {
  // A player who has never stored the setting gets the offset switched on.
  useOffset = PlayerPrefs::GetInt("useoffset", 1) == 1;
  AutoPrompt();
}

void PhysicsLinePainter::Update() {
  // Returning here, before any input is read, also keeps a new stroke from starting once the level
  // is in its end state.
  if (LevelStopsPainting()) {
    if (isPainting) EndPainting();
    return;
  }
  if (Input::touchCount() == 0) {
    if (Input::GetMouseButton(0))
      HandleTouch(Vector3(Input::mousePosition()));
    else
      EndPainting();
  } else {
    const Touch* chosen = nullptr;
    Touch found;
    // A stroke belongs to the finger that opened it, and other fingers are ignored until
    // EndPainting clears fingerId. If that finger is gone from the list, chosen stays null and the
    // stroke ends below. A stroke begun with the mouse has no finger id, so it ends the same way
    // on the first frame with a touch.
    if (fingerId != kNoFinger) {
      for (const Touch& t : Input::touches())
        if (t.fingerId == fingerId) {
          found = t;
          chosen = &found;
          break;
        }
    } else if (!isPainting) {
      for (const Touch& t : Input::touches()) {
        if (t.phase == TouchPhase::Ended || t.phase == TouchPhase::Canceled) continue;
        // This only tests the place and sets up the stroke. The first entry of pointsList comes
        // from the HandleTouch call below, in the same frame.
        if (StartPainting(OffsetFinger(Vector3(t.position)))) {
          fingerId = t.fingerId;
          found = t;
          chosen = &found;
          break;
        }
      }
    }
    if (chosen) {
      if (chosen->phase == TouchPhase::Ended || chosen->phase == TouchPhase::Canceled)
        EndPainting();
      else
        // The drawn point sits a little up and left of the fingertip, where the player can see it.
        HandleTouch(Vector3(chosen->position) + Vector3{-1, 1, 0} * (7 * 0.15f));
    } else if (isPainting) {
      EndPainting();
    }
  }
  if (KeepsPause() && Time::timeScale() == 0) {
    EndPainting();
    Time::SetTimeScale(0);  // finishing a stroke restores the speed; a pause must stay a pause
  }
}

// Without a controller or a level nothing is stopped, and a test scene ignores the level's end
// state altogether.
bool PhysicsLinePainter::LevelStopsPainting() const {
  if (TestSceneMode()) return false;
  GameController* gc = GameController::Instance.get();
  Level* lv = gc ? gc->level() : nullptr;
  return lv && lv->GetEndState();
}

bool PhysicsLinePainter::LevelRefusesStroke() const {
  if (TestSceneMode()) return false;
  GameController* gc = GameController::Instance.get();
  Level* lv = gc ? gc->level() : nullptr;
  return lv && !lv->CheckGuideTipsOver();
}

// The stored offset is read on each call, so a new calibration applies from the next touch on:
// world (2, 3) with offset (0.5, 1) gives (2.5, 4). Without a main camera the screen position
// itself serves as the world position.
Vector3 PhysicsLinePainter::OffsetFinger(Vector3 vectPos) const {
  Camera* cam = Camera::main();
  Vector3 w = cam ? cam->ScreenToWorldPoint(vectPos) : vectPos;
  if (useOffset) w = w + Vector3{FinitePref("offsetx", 0), FinitePref("offsety", 0), 0};
  return w;
}

int PhysicsLinePainter::WholeInk(float ink) {
  if (std::isnan(ink)) return 0;
  // 2^31 is exact in float; every float below it converts.
  if (ink >= 2147483648.0f) return INT_MAX;
  // The lower bound itself equals INT_MIN, so it can share this branch. Values in between are cut
  // toward zero: 12.9 gives 12.
  if (ink <= -2147483648.0f) return INT_MIN;
  return static_cast<int>(ink);
}

Vector3 PhysicsLinePainter::SanePoint(Vector3 p) {
  // NaN has to be caught before the clamp, which would hand it through because its comparisons are
  // all false. An infinity does clamp: (250, NaN, -3) becomes (100, 0, -3).
  auto axis = [](float v) { return std::isnan(v) ? 0.0f : std::clamp(v, -kPointLimit, kPointLimit); };
  return {axis(p.x), axis(p.y), axis(p.z)};
}

bool PhysicsLinePainter::IsPointInsideCollider(Vector3 point) const {
  // The query includes triggers, so a trigger without the "Trigger" tag refuses a start just as a
  // solid collider does.
  for (Collider2D* c : Physics2D::OverlapPointAll(point, Physics2D::AllLayers, QueryTriggers2D::Collide))
    if (!c->CompareTag("Trigger")) return true;
  return false;
}

// The point plays no part: a touch over an interface object, as the event system reports it,
// refuses the stroke wherever the point lies.
bool PhysicsLinePainter::IsPointInsideNavBar(Vector3) const { return EventSystem::IsAnyTouchOverGameObject(); }

// False for solid colliders too, so callers must test isTrigger themselves. A TriggerBase on the
// object decides through its own flag; the "Finish" tag counts only where there is no such
// component.
bool PhysicsLinePainter::IsCantContactTrigger(const Collider2D* collider) {
  if (!collider || !collider->isTrigger) return false;
  if (TriggerBase* t = collider->GetComponent<TriggerBase>()) return t->CantContact;
  return collider->CompareTag("Finish");
}

bool PhysicsLinePainter::GetUseAssistPainting() const {
  GameConfig* c = Config();
  return c && c->HasAssistPainting;
}

// ---- strokes ---------------------------------------------------------------

LineRenderer* PhysicsLinePainter::MakeStrip(GameObject* go, Color c, int corners, int caps) const {
  auto* lr = go->AddComponent<LineRenderer>();
  lr->sharedMaterial = LineMaterial();
  lr->SetWidth(kLineWidth, kLineWidth);
  lr->SetColors(c, c);
  lr->numCornerVertices = corners;
  lr->numCapVertices = caps;
  // Positions are in the object's own space, so a strip moves along with its body when the stroke
  // falls.
  lr->useWorldSpace = false;
  return lr;
}

// The refusals come before any object is created, so a refused start leaves nothing behind to
// clean up.
bool PhysicsLinePainter::StartPainting(Vector3 point) {
  if (LevelRefusesStroke()) return false;
  // Must precede SanePoint, which would turn a NaN coordinate into 0 and start the stroke on an
  // axis.
  if (!std::isfinite(point.x) || !std::isfinite(point.y)) return false;
  point = SanePoint(point);
  if (IsPointInsideCollider(point) || IsPointInsideNavBar(point)) return false;

  GameObject* go = GameObject::Create("Line", LevelRoot());
  go->transform()->SetPosition({0, 0, 1});
  // This strip is transparent: it holds the whole point list, while the visible colour comes from
  // the "SubLine" strips added per segment.
  LineRenderer* lr = MakeStrip(go, Color::clear(), 2, 8);
  lr->alignment = LineAlignment::TransformZ;
  auto* body = go->AddComponent<Rigidbody2D>();
  // Without gravity and asleep, the body stays put while it is being drawn. EndPainting undoes
  // both.
  body->SetGravityScale(0);
  body->Sleep();
  line = lr;

  // ResetPen comes first because it creates the pen that StartEmitPowder then shows and animates.
  ResetPen(point);
  StartEmitPowder();
  stayTimes = 0;
  pointsList.clear();
  isPainting = true;
  totalLineLength = 0;
  reportedStartPainting = true;
  PenMoveFinish();
  return true;
}

void PhysicsLinePainter::CountStill() {
  // The eleventh call since stayTimes was last zeroed stops the dust and the pen's animation.
  if (++stayTimes > 10) StopEmitPowder();
}

void PhysicsLinePainter::HandleTouch(Vector3 position) {
  Vector3 p = OffsetFinger(position);
  if (!std::isfinite(p.x) || !std::isfinite(p.y)) return;  // no place to draw at
  p = SanePoint({p.x, p.y, 0});
  if (!isPainting && !StartPainting(p)) return;
  // The new point is compared with the whole stroke, not just its last point, so returning exactly
  // to an earlier point adds no segment and no ink.
  for (const Vector3& q : pointsList)
    if (q == p) {
      CountStill();
      return;
    }
  stayTimes = 0;
  // The first point has no segment to test and is accepted as it is.
  if (!pointsList.empty()) {
    Vector3 last = pointsList.back();
    Vector2 d = Vector2(p) - Vector2(last);
    float dist = (p - last).magnitude();
    if (SegmentBlocked(last, d, dist)) {
      // Without assistance the refused segment is only previewed in grey. pointsList is untouched,
      // so the stroke resumes from the same last point once a straight way from it to the finger
      // is clear.
      if (!GetUseAssistPainting()) {
        if (!tempLine) {
          GameObject* t = GameObject::Create("TempLine", LevelRoot());
          LineRenderer* tl = MakeStrip(t, kTempLineColor, 0, 0);
          tl->sortingOrder = 2;
          tl->SetPositionCount(2);
          tempLine = tl;
        }
        tempLine->SetPosition(0, last);
        tempLine->SetPosition(1, p);
        StopEmitPowder();
        return;
      }
      Vector3 q = AssistSearch(last, p);
      // AssistSearch returns its start when no candidate is better. Accepted points have z 0, as
      // its result has, so the comparison recognises that case.
      if (q == last) {
        CountStill();
        return;
      }
      p = q;
    }
  }
  if (powderSystem) powderSystem->transform()->SetPosition(p);
  if (_pen) _pen->transform()->SetPosition(p);
  StartEmitPowder();
  pointsList.push_back(p);
  if (tempLine) {
    DestroyImmediate(tempLine->gameObject());
    tempLine = nullptr;
  }
  if (line) {
    // The "Line" sits at (0, 0, 1): its local points are the world points.
    line->SetPositionCount(static_cast<int>(pointsList.size()));
    line->SetPosition(line->positionCount() - 1, line->transform()->InverseTransformPoint(p));
  }
  // Runs after the push, so the pair is the newest segment; n accepted points give n - 1 segments.
  if (pointsList.size() >= 2) AddColliderToLine(pointsList[pointsList.size() - 2], pointsList.back());
}

bool PhysicsLinePainter::SegmentBlocked(Vector3 last, Vector2 d, float dist) const {
  // All hits along the ray are examined, since a trigger that may be crossed can lie in front of
  // something solid. The direction is normalized, so the length has to be passed separately.
  for (const RaycastHit2D& h : Physics2D::RaycastAll(last, d.normalized(), dist)) {
    Collider2D* c = h.collider;
    if (c && c->isActiveAndEnabled() && (!c->isTrigger || IsCantContactTrigger(c))) return true;
  }
  return false;
}

// Tries 360 directions one degree apart, beginning with the one toward `wanted`, and walks up to
// 50 steps of 0.025 along each, so it reaches 1.25 units at most. The best candidate starts as
// `last` and is replaced only by a closer one with a clear ray, so the result is never farther
// from `wanted` than `last` was.
Vector3 PhysicsLinePainter::AssistSearch(Vector3 last, Vector3 wanted) const {
  Vector2 from = last, p = wanted;
  Vector2 dir = (p - from).normalized();
  Vector2 best = from;
  for (int a = 0; a < 360; ++a) {
    float r = static_cast<float>(a) * kDeg2Rad, cs = std::cos(r), sn = std::sin(r);
    Vector2 d{dir.x * cs - dir.y * sn, dir.x * sn + dir.y * cs};
    Vector2 c = from;
    for (int i = 0; i < 50; ++i) {
      c = c + d * 0.025f;
      if (Vector2::Distance(c, p) < Vector2::Distance(best, p)) {
        // A near candidate still needs 0.3 units of free space: one 0.1 away is tested with a ray
        // three times as long. The ray is cast only for candidates that improve the distance,
        // which spares most physics queries.
        float len = std::max(0.3f, Vector2::Distance(from, c));
        if (!Physics2D::Raycast(from, (c - from).normalized(), len, Physics2D::DefaultRaycastLayers,
                                QueryTriggers2D::Collide))
          best = c;
      }
    }
  }
  return {best.x, best.y, 0};
}

float PhysicsLinePainter::SegmentAngle(Vector3 s, Vector3 e) {
  // Absolute rise over run gives 0 to 90 degrees and the next line adds the sign, so (0, 0) to (1,
  // -1) yields -45 in either direction. A vertical segment divides by zero, and atan of infinity
  // gives 90; two equal points give 0 / 0, which is NaN.
  float a = std::atan(std::fabs(s.y - e.y) / std::fabs(s.x - e.x)) * 57.29578f;
  if ((e.y > s.y && e.x < s.x) || (e.y < s.y && e.x > s.x)) a = -a;
  return a;
}

// Adds one segment as two children of the "Line": a strip to see and a box to collide with. From
// (0, 0) to (3, 4) the box is 5 by 0.1, centred on (1.5, 2) and turned about 53 degrees, and the
// segment costs 50 ink.
void PhysicsLinePainter::AddColliderToLine(Vector3 startPos, Vector3 endPos) {
  if (!line) return;
  startPos = SanePoint(startPos);
  endPos = SanePoint(endPos);
  GameObject* lineGo = line->gameObject();
  Transform* lt = lineGo->transform();
  GameObject* sub = GameObject::Create("SubLine", lineGo);
  LineRenderer* sr = MakeStrip(sub, GetLineColor(), 2, 4);
  sr->sortingOrder = 2;
  sr->SetPositions({lt->InverseTransformPoint(startPos), lt->InverseTransformPoint(endPos)});

  float length = (endPos - startPos).magnitude();
  GameObject* seg = GameObject::Create("Segment", lineGo);
  if (TagsSegments()) seg->tag = "Line";
  seg->transform()->SetPosition((startPos + endPos) * 0.5f + Vector3{0, 0, 1});
  float angle = SegmentAngle(startPos, endPos);  // NaN for a segment of no length
  seg->transform()->SetEulerAngles({0, 0, std::isnan(angle) ? 0.0f : angle});
  auto* box = seg->AddComponent<BoxCollider2D>();
  box->SetEnabled(false);  // the stroke in progress never blocks itself
  box->SetSize({length, kLineWidth});

  totalLineLength += length;
  CountInk(length * kInkPerUnit);
}

void PhysicsLinePainter::CountInk(float added) {
  // The controller hears only of changes in the whole amount: from 9.8, adding 0.1 is silent and
  // adding 0.3 reports 10. totalUsedInk is updated after the call, so a listener must use the
  // argument, because GetTotalUsedInk still gives the old value.
  int before = WholeInk(totalUsedInk), after = WholeInk(totalUsedInk + added);
  if (before != after) {
    if (GameController* gc = GameController::Instance.get()) gc->OnInkChanged(after);
  }
  totalUsedInk += added;
}

void PhysicsLinePainter::EndPainting() {
  // Update calls this on each frame without a pressed button, so without a stroke it must leave
  // the time scale and the pen alone.
  if (!isPainting) return;
  if (tempLine) {
    DestroyImmediate(tempLine->gameObject());
    tempLine = nullptr;
  }
  if (powderSystem && powderSystem->isPlaying()) powderSystem->Stop();
  if (_pen) _pen->SetActive(false);
  // Undoes the slowdown set by StartEmitPowder, whatever the speed was before the stroke.
  Time::SetTimeScale(1);

  Rigidbody2D* body = GetHeadRigidbody();
  if (line) {
    line->alignment = LineAlignment::View;
    GameObject* lineGo = line->gameObject();
    std::shared_ptr<PhysicsMaterial2D> mat;
    if (GameConfig* c = Config(); c && !c->physicsMaterial.empty())
      mat = Resources::Load<PhysicsMaterial2D>(c->physicsMaterial.path);
    // Only the "Segment" children carry boxes. Each gets its material before it is switched on, so
    // it never collides without it.
    for (auto& ch : lineGo->children()) {
      if (ch->name != "Segment") continue;
      if (auto* box = ch->GetComponent<BoxCollider2D>()) {
        if (mat) box->SetSharedMaterial(mat);
        box->SetEnabled(true);
      }
    }
    lineGo->tag = "Line";
    // Needs totalLineLength, which is reset just below.
    if (body) body->SetMass(CalculateMass(totalLineLength));
  }
  isPainting = false;
  totalLineLength = 0;
  // isPainting and the flag are both settled before StartPlaying runs, so a call back into this
  // method can neither end the stroke twice nor start play twice.
  bool first = !reportedFirstLine;
  reportedFirstLine = true;
  if (first && StartsPlay())
    if (GameController* gc = GameController::Instance.get()) gc->StartPlaying();
  if (body) {
    body->SetGravityScale(1);
    body->WakeUp();  // a finished stroke falls even after play has started
  }
  fingerId = kNoFinger;
  // Comes last and relies on line and pointsList, which keep the finished stroke until the next
  // StartPainting.
  StrokeFinished();
}

void PhysicsLinePainter::StrokeFinished() { CheckFinishCreatePrompt(); }

Rigidbody2D* PhysicsLinePainter::GetHeadRigidbody() const { return line ? line->GetComponent<Rigidbody2D>() : nullptr; }

// Also reports the length to the log, so call it once per stroke. Despite its name GetPromptLenth
// returns the mass: 3 units weigh 18, and anything under 0.5 units weighs 18 as well.
float PhysicsLinePainter::CalculateMass(float length) const {
  GameLog::SetLineData(length);
  return GetPromptLenth(length);
}

// ---- pen and dust ----------------------------------------------------------

void PhysicsLinePainter::StartEmitPowder() {
  if (powderSystem && !powderSystem->isPlaying()) powderSystem->Play();
  if (_pen) {
    if (!_pen->activeSelf()) _pen->SetActive(true);
    SetActiveAnimator(_pen, true);
  }
  GameConfig* c = Config();
  // The world runs slowly while drawing, at 0.2 when there is no config. StopEmitPowder does not
  // restore the speed; only EndPainting does.
  Time::SetTimeScale(c ? c->绘画中的播放速度 : 0.2f);
  PencilSound();
}

void PhysicsLinePainter::PencilSound() {
  if (GameSound* s = GameSound::Instance()) s->EventPlay(GameSound::STATE_EVENT::PENCIL);
}

void PhysicsLinePainter::StopEmitPowder() {
  if (powderSystem && powderSystem->isPlaying()) powderSystem->Stop();
  // The pen stays visible and merely stops moving; EndPainting hides it.
  if (_pen && _pen->activeSelf()) SetActiveAnimator(_pen, false);
}

Color PhysicsLinePainter::GetLineColor() const {
  GameConfig* c = Config();
  if (!c || c->categories.pen.empty()) return Color::black();
  int i = DataMgr::GetCurUseItemIndex(static_cast<int>(ECategoriesType::pen));
  // An index outside the configured list falls back to the first pen, which the check above
  // guarantees to exist.
  if (i < 0 || i >= static_cast<int>(c->categories.pen.size())) i = 0;
  return c->categories.pen[i].penColor;
}

void PhysicsLinePainter::ResetPen(Vector3 point) {
  // The template is chosen once. A later change of useOffset does not replace an existing pen,
  // while its position and angle are renewed for each stroke.
  if (!_pen) {
    auto tmpl = Prefab::Load(useOffset ? "prefabs/redpen1" : "prefabs/redpen");
    if (tmpl) {
      _pen = tmpl->Instantiate(LevelRoot());
      DressPen();
    }
  }
  if (!_pen) return;
  _pen->transform()->SetPosition(point);
  _pen->transform()->SetEulerAngles({0, 0, GetPenRptation()});
}

void PhysicsLinePainter::DressPen() const {
  GameConfig* c = Config();
  if (!_pen || !c || c->categories.pen.empty()) return;
  int i = DataMgr::GetCurUseItemIndex(static_cast<int>(ECategoriesType::pen));
  if (i < 0 || i >= static_cast<int>(c->categories.pen.size())) i = 0;
  const std::string& sp = c->categories.pen[i].sprite.path;
  if (auto* sr = _pen->GetComponentInChildren<SpriteRenderer>(true); sr && !sp.empty())
    if (auto s = Resources::Load<Sprite>(sp)) sr->sprite = s;
}

float PhysicsLinePainter::GetPenRptation() const {
  Vector2 o{FinitePref("offsetx", 0), FinitePref("offsety", 0)};
  float deflection = FinitePref("offsetdeflection", 0.5f);
  float om = o.magnitude();
  // Keeps the division below away from zero and its ratio at 1 or less, where asin is defined for
  // a positive deflection. Such offsets get a fixed angle.
  if (om == 0 || deflection > om) return -15;
  float cosA = Mathf::Clamp(o.y / om, -1.0f, 1.0f);  // angle to up (0, 1)
  float a = std::acos(cosA) * kRad2Deg;
  if (0 * o.y - 1 * o.x < 0) a = -a;  // z of up x o
  // With deflection 0.5, offset (0, 1) has a = 0 and b = 30, giving -116.5. Offset (-1, 0) has a =
  // 90 and b = 30, giving -26.5. For offsets to the right both a and b are negative.
  float b = std::asin(deflection / om) * kRad2Deg;
  if (o.x > 0) b = -b;
  return a - 146.5f + b;
}

// ---- hints -----------------------------------------------------------------

std::vector<PhysicsLinePainter::PromptStroke> PhysicsLinePainter::ParsePrompt(const std::string& text) {
  // "0#1,2#3,4@0#5,x" gives two strokes: one with the points (1, 2) and (3, 4), and one with a
  // single invalid point.
  std::vector<PromptStroke> out;
  size_t start = 0;
  while (start <= text.size()) {
    size_t at = text.find('@', start);
    std::string piece = text.substr(start, at == std::string::npos ? std::string::npos : at - start);
    // Going one past the end is what stops the loop after the last piece. Empty pieces, as after a
    // trailing "@", are skipped.
    start = at == std::string::npos ? text.size() + 1 : at + 1;
    if (piece.empty()) continue;
    std::vector<std::string> fields;
    size_t f = 0;
    while (true) {
      size_t h = piece.find('#', f);
      fields.push_back(piece.substr(f, h == std::string::npos ? std::string::npos : h - f));
      if (h == std::string::npos) break;
      f = h + 1;
    }
    PromptStroke s;
    for (size_t i = 1; i < fields.size(); ++i) {
      const std::string& fld = fields[i];
      size_t comma = fld.find(',');
      Vector3 v;
      bool ok = false;
      if (comma != std::string::npos) {
        std::string xs = fld.substr(0, comma), ys = fld.substr(comma + 1);
        char *ex = nullptr, *ey = nullptr;
        float x = std::strtof(xs.c_str(), &ex), y = std::strtof(ys.c_str(), &ey);
        // Both numbers must use up their whole text, so "1.5a" fails. Empty text needs its own
        // test, because strtof stops at once on the terminator and would look complete.
        ok = !xs.empty() && !ys.empty() && *ex == 0 && *ey == 0 && std::isfinite(x) && std::isfinite(y);
        if (ok) v = SanePoint({x, y, 0});
      }
      // A failed point is still stored, which keeps both lists the same length and lets
      // CreatePrompt use one index for them.
      s.points.push_back(v);
      s.valid.push_back(ok);
    }
    out.push_back(std::move(s));
  }
  return out;
}

std::string PhysicsLinePainter::PromptPath() const { return "Prompt/" + LevelNameOf(gameObject()); }

// Builds each recorded stroke as a body without gravity whose boxes are disabled, so the hint
// blocks nothing while it is only shown. Without a record the old list is still cleared and an
// error is logged.
void PhysicsLinePainter::CreatePrompt(int chap, int level) {
  linelist.clear();
  auto rec = Resources::Load<TextAsset>(PromptPath());
  if (!rec) {
    Log::Error("请先记录此关的提示");
    return;
  }
  GameObject* prompt = GameObject::Create("Prompt", gameObject());
  prompt->transform()->localPosition = {0, 0, 0};
  for (const PromptStroke& s : ParsePrompt(rec->text)) {
    GameObject* lg = GameObject::Create("Line", prompt);
    lg->tag = "Line";
    auto* body = lg->AddComponent<Rigidbody2D>();
    body->SetGravityScale(0);
    LineRenderer* lr = MakeStrip(lg, kPromptColor, 0, 0);
    lr->useWorldSpace = true;
    lr->SetPositions(s.points);
    float length = 0;
    for (size_t k = 1; k < s.points.size(); ++k) {
      if (!s.valid[k]) continue;  // no segment ends at a point that did not parse
      Vector3 q = s.points[k - 1], r = s.points[k];
      float d = Vector2::Distance(q, r);
      GameObject* seg = GameObject::Create("segment", lg);
      seg->tag = "Line";
      seg->transform()->SetPosition((q + r) * 0.5f);
      float ang = SegmentAngle(q, r);
      if (std::isfinite(ang) && ang > 0) seg->transform()->SetEulerAngles({0, 0, ang});
      auto* box = seg->AddComponent<BoxCollider2D>();
      box->SetEnabled(false);
      box->SetSize({d, kLineWidth});
      GameObject* sub = GameObject::Create("SubLine", lg);
      LineRenderer* sr = MakeStrip(sub, kPromptColor, 2, 4);
      sr->sortingOrder = 2;
      sr->SetPositions({q, r});
      // Dashes: ten segments shown, ten hidden.
      if (((k - 1) / 10) % 2 == 1) sr->SetEnabled(false);
      length += d;
    }
    body->SetMass(GetPromptLenth(length));
    // The full-length strip is hidden but keeps its points: PromptCreating takes the pen's path
    // from it, and CheckFinishCreatePrompt tests it for a crossing.
    lr->SetEnabled(false);
    linelist.emplace_back(lr);
  }
  // From here on the next finished stroke decides what becomes of the hint.
  promtWaitCollide = true;
  PromptCreating();
}

void PhysicsLinePainter::PromptCreating() {
  if (penmove) penmove->Kill();
  auto seq = Tweens::NewSequence();
  penmove = seq;
  if (!penTween) {
    if (auto tmpl = Prefab::Load("prefabs/redpen")) {
      penTween = tmpl->Instantiate(gameObject());
      SetActiveAnimator(penTween, false);
    }
  }
  if (!penTween) return;
  // The strokes are joined into one path, so the pen also glides straight from the end of one to
  // the start of the next.
  std::vector<Vector3> forward;
  for (auto& l : linelist)
    if (l)
      for (const Vector3& p : l->GetPositions()) forward.push_back(p);
  if (forward.empty()) return;
  penTween->transform()->SetPosition(forward.front());
  seq->SetTarget(penTween.get());
  // The hint pen is reused, and PenMoveFinish may have shrunk it to nothing, so the sequence first
  // restores its size.
  seq->Append(Tweens::Scale(penTween->transform(), Vector3{1, 1, 1}, 0));
  std::vector<Vector3> backward(forward.rbegin(), forward.rend());
  auto fw = Tweens::Path(penTween->transform(), forward, 1.0f);
  fw->SetEase(Ease::Linear);
  auto bw = Tweens::Path(penTween->transform(), backward, 1.0f);
  bw->SetEase(Ease::Linear);
  seq->Append(fw).Append(bw);
  // -1 repeats the forward and backward runs without end, until penmove is killed.
  seq->SetLoops(-1);
}

void PhysicsLinePainter::PenMoveFinish() {
  // Called at the start of each stroke but acts only while a hint is waiting and its pen is
  // moving. The pen is scaled to zero, not destroyed, so it can be used again.
  if (promtWaitCollide && penmove && penmove->IsPlaying()) {
    if (penTween) penTween->transform()->localScale = {0, 0, 0};
    penmove->Kill();
  }
}

// Takes the player's stroke as the straight line between its first and last points and tests it
// against the end points of each hint strip, full strokes and single dashes alike. A crossing
// swaps the player's line for the hint; otherwise the hint goes and the line stays. A stroke from
// (0, 0) to (4, 0) crosses a strip from (2, -1) to (2, 1).
void PhysicsLinePainter::CheckFinishCreatePrompt() {
  if (!promtWaitCollide) return;
  GameObject* prompt = gameObject()->FindChild("Prompt");
  if (!prompt) {
    promtWaitCollide = false;
    return;
  }
  std::vector<LineRenderer*> all = prompt->GetComponentsInChildren<LineRenderer>(true);
  Vector3 a = pointsList.empty() ? Vector3{} : pointsList.front();
  Vector3 b = pointsList.empty() ? Vector3{} : pointsList.back();
  bool crossed = false;
  for (LineRenderer* r : all) {
    if (r->positionCount() < 1) continue;
    Vector3 s = r->GetPosition(0), e = r->GetPosition(r->positionCount() - 1);
    if (Intersect::CheckLineIntersection(s.x, s.y, e.x, e.y, a.x, a.y, b.x, b.y)) {
      crossed = true;
      break;
    }
  }
  if (!crossed) {
    Destroy(prompt);
    promtWaitCollide = false;
    return;
  }
  if (line) Destroy(line->gameObject());  // its ink stays counted
  Color pen = GetLineColor();
  for (auto& l : linelist) {
    if (!l) continue;
    l->SetColors(pen, pen);
    l->SetEnabled(false);
  }
  for (LineRenderer* r : all) {
    for (BoxCollider2D* box : r->gameObject()->GetComponentsInChildren<BoxCollider2D>(true)) box->SetEnabled(true);
    for (LineRenderer* lr : r->gameObject()->GetComponentsInChildren<LineRenderer>(true)) {
      lr->SetColors(pen, pen);
      // Fills the gaps between the dashes. The full-length strips are named "Line", so they stay
      // hidden.
      if (!lr->enabled() && lr->name().find("SubLine") != std::string::npos) lr->SetEnabled(true);
    }
  }
  GameLog::HintCreate();
  promtWaitCollide = false;
}

void PhysicsLinePainter::AutoPrompt() {
  if (TestSceneMode()) return;
  GameConfig* c = Config();
  if (!c) return;
  for (const std::string& p : c->prompt.LevelsPath)
    if (gameObject()->name == Utility::GetAssetName(p) + "(Clone)") {
      GameController* gc = GameController::Instance.get();
      CreatePrompt(gc ? gc->GetCurrentChapIndex() : 0, gc ? gc->GetCurrentLevelIndex() : 0);
      return;
    }
}

}  // namespace ib
