#pragma once
// How the level flow reaches the bodies of a level, its line painter and the
// characters' components: the few places where flow meets physics, drawing
// and actors, kept together.
#include <string>
#include <vector>

#include "actors/Animations.h"
#include "platform/Math.h"
#include "platform/Object.h"

namespace ib {

class Animator;
class GameObject;
class Level;
class Rigidbody2D;

// ---- Bodies ----
/// Play starts: every active body below `root` wakes with gravity scale 1 and
/// loses its x and y position freezes (a rotation freeze stays).
void ReleaseBodies(GameObject* root);
/// Every active body below `root` sleeps and gets the x and y freezes added.
void StopBodies(GameObject* root);
/// Static bodies below `root` without a physics material (static bodies, and
/// colliders that belong to no body) get the one at `materialPath`.
void GiveStaticBodiesMaterial(GameObject* root, const std::string& materialPath);
/// Sets the x of the first constant force in a placed character to `x` (y 0).
void SetRunForce(GameObject* character, float x);

// ---- Line painter ----
/// Adds a line painter to a puzzle level's root when it has none.
void EnsureLinePainter(GameObject* levelRoot);
/// The painter's total used ink; 0 when the level has no painter (nothing was drawn).
int UsedInk(GameObject* levelRoot);
/// Plays the recorded hint line of a level through its painter.
void CreatePrompt(GameObject* levelRoot, int chapIndex, int levelIndex);
/// The strokes of a level's hint record in world units; empty without one.
std::vector<std::vector<Vector2>> HintStrokes(Level* level);

// ---- Characters ----
/// The rigid body of the boy's Ball below `root`, or null.
Rigidbody2D* FindBoyBody(GameObject* root);
/// boy = the first Player, its first state machine, girl = the first Switch.
void FindCharacters(Level* level, Ref<Animator>& boyAnimator);
/// The boy's run force points to +x.
bool BoyIsLeft(const Level* level);
void SetBoyFace(Level* level, int face);
void SetBoyIdle(Level* level, bool idle);
void ShowBoyFlower(Level* level, bool show);
void PlayGirlAnim(Level* level, EAnimation_GIRL anim);
/// Every glass pane below `root` may break from now on.
void AllowGlassToBreak(GameObject* root);
/// The boy starts to run (Ball.StartPlay on the level's boy body).
void StartBoy(Level* level);
/// The girl's visual (the object with a Switch) in a placed character, or null.
GameObject* FindGirlVisual(GameObject* character);

}  // namespace ib
