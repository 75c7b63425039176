/*
 * Helpers that search a level's object tree for bodies, glass, characters or the line painter and
 * act on what they find. FindBoyBody and FindCharacters supply the references kept in Level, and
 * most character helpers then work through those instead of searching again. A missing part
 * usually makes a call do nothing or return an empty result, so callers need not check first.
 */
#include "flow/LevelBodies.h"

#include "actors/Ball.h"
#include "actors/Boli.h"
#include "actors/Player.h"
#include "actors/Switch.h"
#include "drawing/PhysicsLinePainter.h"
#include "flow/Level.h"
#include "platform/Animator.h"
#include "platform/Collider2D.h"
#include "platform/Log.h"
#include "platform/Resources.h"
#include "platform/Rigidbody2D.h"

namespace ib {

// ---- Bodies -------------------------------------------------------------------

void ReleaseBodies(GameObject* root) {
  if (!root) return;
  for (Rigidbody2D* body : root->GetComponentsInChildren<Rigidbody2D>()) {
    body->WakeUp();
    body->SetGravityScale(1);
    body->SetConstraints(body->constraints() & ~RigidbodyConstraints2D::FreezePosition);
  }
}

// Adds back the position freeze that ReleaseBodies removes, but leaves the gravity scale as it is.
void StopBodies(GameObject* root) {
  if (!root) return;
  for (Rigidbody2D* body : root->GetComponentsInChildren<Rigidbody2D>()) {
    body->Sleep();
    body->SetConstraints(body->constraints() | RigidbodyConstraints2D::FreezePosition);
  }
}

void GiveStaticBodiesMaterial(GameObject* root, const std::string& materialPath) {
  // An empty path means no material is configured, and the level keeps what it has.
  if (!root || materialPath.empty()) return;
  auto material = Resources::Load<PhysicsMaterial2D>(materialPath);
  if (!material) return;  // the loader has said why
  // Inactive objects are included, so parts switched on later already have the material. A
  // material that is already set is kept.
  for (Rigidbody2D* body : root->GetComponentsInChildren<Rigidbody2D>(true))
    if (body->bodyType == RigidbodyType2D::Static && !body->sharedMaterial) body->SetSharedMaterial(material);
  // Level geometry without a body of its own is static too.
  for (Collider2D* collider : root->GetComponentsInChildren<Collider2D>(true))
    if (!collider->sharedMaterial && !collider->gameObject()->GetComponentInParent<Rigidbody2D>(true))
      collider->SetSharedMaterial(material);
}

void SetRunForce(GameObject* character, float x) {
  if (!character) return;
  // Replaces the whole force vector, so a y component set earlier is lost.
  if (auto* force = character->GetComponentInChildren<ConstantForce2D>(true)) force->force = Vector2(x, 0);
}

// ---- Line painter ---------------------------------------------------------------

void EnsureLinePainter(GameObject* levelRoot) {
  if (levelRoot && !levelRoot->GetComponent<PhysicsLinePainter>()) levelRoot->AddComponent<PhysicsLinePainter>();
}

int UsedInk(GameObject* levelRoot) {
  auto* painter = levelRoot ? levelRoot->GetComponent<PhysicsLinePainter>() : nullptr;
  return painter ? painter->GetTotalUsedInk() : 0;
}

void CreatePrompt(GameObject* levelRoot, int chapIndex, int levelIndex) {
  auto* painter = levelRoot ? levelRoot->GetComponent<PhysicsLinePainter>() : nullptr;
  if (!painter) {
    Log::Warning("CreatePrompt: the level has no line painter");
    return;
  }
  painter->CreatePrompt(chapIndex, levelIndex);
}

std::vector<std::vector<Vector2>> HintStrokes(Level* level) {
  auto* painter = level ? level->GetComponent<PhysicsLinePainter>() : nullptr;
  if (!painter) return {};
  // The painter supplies the path of the record, so a level without a painter has no strokes even
  // if a record exists.
  auto record = Resources::Load<TextAsset>(painter->PromptPath());
  if (!record) return {};
  std::vector<std::vector<Vector2>> strokes;
  for (const auto& s : PhysicsLinePainter::ParsePrompt(record->text)) {
    std::vector<Vector2> points;
    // A point without an entry in valid counts as valid: with four points and the entries true,
    // false, the points 0, 2 and 3 are kept.
    for (size_t i = 0; i < s.points.size(); ++i)
      if (i >= s.valid.size() || s.valid[i]) points.emplace_back(s.points[i].x, s.points[i].y);
    // Strokes left without points are dropped, so each returned stroke has at least one.
    if (!points.empty()) strokes.push_back(std::move(points));
  }
  return strokes;
}

// ---- Characters -----------------------------------------------------------------

namespace {

// Goes through the body stored in level->ball, so it gives null until Level::Start has set that.
Ball* BoyBall(const Level* level) {
  Rigidbody2D* body = level ? level->ball.get() : nullptr;
  return body ? body->GetComponent<Ball>() : nullptr;
}

}  // namespace

// The body must sit on the same object as the Ball; one on a parent or child is not found.
Rigidbody2D* FindBoyBody(GameObject* root) {
  Ball* ball = root ? root->GetComponentInChildren<Ball>() : nullptr;
  return ball ? ball->GetComponent<Rigidbody2D>() : nullptr;
}

// Needs a non-null level. The state machine is looked for below the Player's object only, so
// another character's is not picked up; without a Player it becomes null.
void FindCharacters(Level* level, Ref<Animator>& boyAnimator) {
  GameObject* root = level->gameObject();
  level->boy = root->GetComponentInChildren<Player>();
  boyAnimator = level->boy ? level->boy->gameObject()->GetComponentInChildren<Animator>() : nullptr;
  level->girl = root->GetComponentInChildren<Switch>();
}

// False means either that the boy faces the other way or that there is no ball.
bool BoyIsLeft(const Level* level) {
  Ball* ball = BoyBall(level);
  return ball && ball->IsLeft();
}

void SetBoyFace(Level* level, int face) {
  // Searches the tree afresh instead of using level->boy, so it does not need FindCharacters to
  // have run.
  if (Player* boy = level->gameObject()->GetComponentInChildren<Player>()) boy->SetBiaoqing(face);
}

void SetBoyIdle(Level* level, bool idle) {
  if (Player* boy = level->boy.get()) boy->SetIdleState(idle);
}

void ShowBoyFlower(Level* level, bool show) {
  if (Player* boy = level->boy.get()) boy->ShowFlower(show);
}

void PlayGirlAnim(Level* level, EAnimation_GIRL anim) {
  if (Switch* girl = level->girl.get()) girl->PlayGirlAnim(anim, false);
}

void AllowGlassToBreak(GameObject* root) {
  if (!root) return;
  // Includes inactive panes, so one activated during play can break too.
  for (Boli* glass : root->GetComponentsInChildren<Boli>(true)) glass->CanStartBroke();
}

void StartBoy(Level* level) {
  if (Ball* ball = BoyBall(level)) ball->StartPlay();
}

GameObject* FindGirlVisual(GameObject* character) {
  // Finds the girl even while her object is inactive.
  Switch* girl = character ? character->GetComponentInChildren<Switch>(true) : nullptr;
  return girl ? girl->gameObject() : nullptr;
}

}  // namespace ib
