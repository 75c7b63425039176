/*
 * Stages a small physics scene with the game's character prefabs and shows it through its own
 * camera. LogoAnim switches its object off in Awake; each enable then builds both characters,
 * removes their gameplay components and pushes the boy towards the girl. LogoDetect, added to the
 * girl's body, records the contact; Update polls it and starts the cheering, and disabling
 * destroys both characters. LogoView stands apart from that flow: it renders the camera into a
 * texture whenever it is drawn.
 */
#include "ui/LogoAnim.h"

#include <algorithm>
#include <cmath>

#include "actors/Ball.h"
#include "actors/Flower.h"
#include "actors/GirlBall.h"
#include "actors/Player.h"
#include "actors/Switch.h"
#include "data/DataMgr.h"
#include "data/GameConfig.h"
#include "platform/Animator.h"
#include "platform/Camera.h"
#include "platform/ComponentRegistry.h"
#include "platform/Log.h"
#include "platform/Prefab.h"
#include "platform/Render.h"
#include "platform/Renderer.h"
#include "platform/Rigidbody2D.h"
#include "platform/Sprite.h"

namespace ib {

namespace {

RegisterComponent<LogoDetect> regDetect("LogoDetect", [](auto& f) { f.Field("End", &LogoDetect::End); });

RegisterComponent<LogoAnim> regAnim("LogoAnim", [](auto& f) {
  f.Field("Boy", &LogoAnim::Boy);
  f.Field("Girl", &LogoAnim::Girl);
  f.Field("DefaultBoy", &LogoAnim::DefaultBoy);
  f.Field("DefaultGirl", &LogoAnim::DefaultGirl);
});

RegisterComponent<LogoView> regView("LogoView", [](auto& f) {
  f.Field("color", &LogoView::color);
  f.Field("sceneCamera", &LogoView::sceneCamera);
});

// The visual boy stands this much below his body's centre in the scene.
constexpr float kBoyDrop = 0.05f;

/// The template of the skin in use of `cate` (0 boy, 1 girl) when its record
/// is of that kind and its prefab carries the character; null otherwise.
template <class ItemT, class A, class B>
std::shared_ptr<Prefab> SkinInUse(int cate) {
  const auto items = GameConfigs::gameConfig().categories.GetItems(cate);
  const int index = DataMgr::GetCurUseItemIndex(cate);
  // An index out of range and a record of another kind both end as null here, so one test covers
  // the two cases.
  const auto* item =
      index >= 0 && index < static_cast<int>(items.size()) ? dynamic_cast<const ItemT*>(items[index]) : nullptr;
  if (!item) {
    Log::Warning("LogoAnim: skin ", index, " of category ", cate, " is no record of its kind; the default stands in");
    return nullptr;
  }
  if (item->prefab.path.empty()) {
    Log::Info("LogoAnim: skin ", index, " of category ", cate, " names no character; the default stands in");
    return nullptr;
  }
  std::shared_ptr<Prefab> p = Prefab::Load(item->prefab.path);
  if (!p || !p->root()) return nullptr;
  // The prefab must carry both types, inactive children included, or the caller falls back to its
  // default.
  if (!p->root()->GetComponentInChildren<A>(true) || !p->root()->GetComponentInChildren<B>(true)) {
    Log::Warning("LogoAnim: '", item->prefab.path, "' is not the character its record names");
    return nullptr;
  }
  return p;
}

GameObject* Place(const std::shared_ptr<Prefab>& tmpl, GameObject* under, const char* what) {
  if (!tmpl || !under) {
    Log::Error("LogoAnim: no ", what, tmpl ? " anchor" : " template", "; the title scene goes without");
    return nullptr;
  }
  GameObject* go = tmpl->Instantiate(under);
  if (!go) return nullptr;
  go->transform()->localPosition = Vector3(0, 0, 0);
  // An inactive anchor would start the character later, undoing its set-up.
  if (!go->activeInHierarchy()) Log::Warning("LogoAnim: the ", what, " anchor '", under->Path(), "' is inactive");
  return go;
}

// Uses DestroyImmediate, unlike OnDisable, so that the components are gone before they can start
// running game logic on the title screen.
template <class T>
void Strip(GameObject* root) {
  for (T* c : root->GetComponentsInChildren<T>(true)) DestroyImmediate(c);
}

void SetFace(Renderer* face, float a_bc1, float b_c1, float run) {
  if (!face) return;
  Material* m = face->material();
  m->SetFloat("_a_bc1", a_bc1);
  m->SetFloat("_b_c1", b_c1);
  m->SetFloat("_run", run);
  m->SetFloat("_run_2", run);
}

}  // namespace

// ---- LogoDetect ----------------------------------------------------------------

void LogoDetect::OnEnable() { End = false; }

// The tag belongs to the object, so it still matches after BuildBoy has stripped the Player
// component. End stays true until the next enable.
void LogoDetect::OnCollisionEnter2D(const Collision2D& c) {
  if (c.collider && c.collider->CompareTag("Player")) End = true;
}

// ---- LogoAnim --------------------------------------------------------------------

void LogoAnim::Awake() { gameObject()->SetActive(false); }

void LogoAnim::OnEnable() {
  // Building comes first because it fills the references used below; a missing template or anchor
  // leaves them empty, hence the tests.
  BuildBoy();
  BuildGirl();
  if (Animator* a = boyAnim.get()) {
    a->SetFloat("Foward", -1);
    a->Play("Run");
  }
  if (Animator* a = girlAnim.get()) a->Play("Idle");
  SetFaces(EVENT_LOGO::DEFAULT);
  if (GameObject* body = _body.get())
    if (auto* rb = body->GetComponent<Rigidbody2D>()) {
      // Constraints are lifted first, as a frozen body would not respond to the push. The force is
      // applied once per enable, towards negative x.
      rb->SetConstraints(RigidbodyConstraints2D::None);
      rb->AddForce({-20, 0});
    }
  end = false;
  // The body returns to its local origin before HoldBoy copies its position to the picture.
  if (GameObject* body = _body.get()) body->transform()->localPosition = Vector3(0, 0, 0);
  HoldBoy();
}

void LogoAnim::BuildBoy() {
  std::shared_ptr<Prefab> tmpl = SkinInUse<Categories::BoyItem, Ball, Player>(0);
  if (!tmpl) tmpl = DefaultBoy;
  GameObject* boy = Place(tmpl, Boy.get(), "boy");
  player = boy;
  if (!boy) return;
  // Read what the gameplay parts point at, then take them out before they start.
  if (Player* p = boy->GetComponentInChildren<Player>(true)) {
    _visual = p->gameObject();
    _boyFace = p->biaoqing;
  }
  if (FlowerPick* pick = boy->GetComponentInChildren<FlowerPick>(true)) {
    leftHand = pick->lefthand;
    flower = pick->flower;
  }
  Strip<Player>(boy);
  Strip<Ball>(boy);
  Strip<FlowerPick>(boy);
  auto* rb = boy->GetComponentInChildren<Rigidbody2D>(true);
  _body = rb ? rb->gameObject() : nullptr;
  boyAnim = boy->GetComponentInChildren<Animator>(true);
  // The flower keeps the drawing order its rig gives it: over his body, under the hand that holds it.
  if (GameObject* f = flower.get()) {
    f->SetActive(true);
    f->transform()->localScale = Vector3(-1, 1, 1);
  }
}

void LogoAnim::BuildGirl() {
  std::shared_ptr<Prefab> tmpl = SkinInUse<Categories::GirlItem, Switch, GirlBall>(1);
  if (!tmpl) tmpl = DefaultGirl;
  GameObject* girl = Place(tmpl, Girl.get(), "girl");
  finish = girl;
  if (!girl) return;
  if (Switch* s = girl->GetComponentInChildren<Switch>(true)) {
    girlHeart = s->heart;
    _girlFace = s->biaoqing;
  }
  // GirlBall marks the object that collides, so the detector has to be added before Strip removes
  // that component.
  if (GirlBall* body = girl->GetComponentInChildren<GirlBall>(true))
    logoDetect = body->gameObject()->AddComponent<LogoDetect>();
  Strip<Switch>(girl);
  Strip<GirlBall>(girl);
  girlAnim = girl->GetComponentInChildren<Animator>(true);
  girl->transform()->localScale = Vector3(-1, 1, 1);
  if (GameObject* h = girlHeart.get()) h->SetActive(false);
}

void LogoAnim::HoldBoy() {
  GameObject* body = _body.get();
  GameObject* visual = _visual.get();
  // Position alone is copied, so the picture does not turn with a rolling body. A body at y = 2
  // puts the picture at 1.95.
  if (body && visual) visual->transform()->SetPosition(body->transform()->position() - Vector3(0, kBoyDrop, 0));
}

void LogoAnim::SetFaces(EVENT_LOGO e) {
  // WIN gives the boy's face 1, 0, 0 and DEFAULT gives it 0, 0, 1; the girl's run value is 0 in
  // both.
  const float smile = e == EVENT_LOGO::WIN ? 1.0f : 0.0f;
  SetFace(_boyFace.get(), smile, 0, 1 - smile);
  SetFace(_girlFace.get(), smile, 0, 0);
}

void LogoAnim::Update() {
  // After the meeting the picture no longer follows the body, and the cheer is not restarted every
  // frame.
  if (end) return;
  HoldBoy();
  LogoDetect* d = logoDetect.get();
  // Without a detector, as when the girl could not be built, the scene goes on with no ending.
  if (!d || !d->End) return;
  if (Animator* a = boyAnim.get()) a->Play("Happy2");
  if (Animator* a = girlAnim.get()) a->Play("Happy2");
  SetFaces(EVENT_LOGO::WIN);
  if (GameObject* h = girlHeart.get()) h->SetActive(true);
  end = true;
}

void LogoAnim::LateUpdate() {
  GameObject* f = flower.get();
  GameObject* hand = leftHand.get();
  // There is no test of `end` here, so the flower also follows the hand through the cheer.
  if (f && hand) f->transform()->SetPosition(hand->transform()->position());
}

void LogoAnim::OnDisable() {
  if (GameObject* p = player.get()) Destroy(p);
  if (GameObject* f = finish.get()) Destroy(f);
  player = nullptr;
  finish = nullptr;
}

// ---- LogoView -------------------------------------------------------------------

void LogoView::Populate(const UIDrawContext& ctx) const {
  const Camera* cam = sceneCamera.get();
  auto* render = Engine::Current() ? Engine::Current()->GetSystem<RenderSystem>() : nullptr;
  const Color c = DrawColor(ctx.alpha);
  // A fully transparent widget returns before the camera is rendered, which is the costly step.
  if (!cam || !render || c.a <= 0) return;
  const Rect r = ctx.local;
  const Vector2 a = ctx.toScreen.Apply({r.x, r.y}), b = ctx.toScreen.Apply({r.xMax(), r.yMax()});
  // The transform may flip an axis, hence the absolute values. Corners at x 100.2 and 420.6 are
  // 320.4 apart and give a width of 320 pixels.
  const int w = static_cast<int>(std::lround(std::fabs(b.x - a.x)));
  const int h = static_cast<int>(std::lround(std::fabs(b.y - a.y)));
  if (w <= 0 || h <= 0) return;
  PixelImage picture = render->RenderCamera(cam, w, h);
  // The texture is created on the first draw and afterwards just given a new image; _picture is
  // mutable because this method is const.
  if (!_picture) {
    _picture = std::make_shared<Texture2D>(std::move(picture));
    _picture->filter = Texture2D::Filter::Point;  // drawn pixel for pixel
  } else {
    _picture->SetImage(std::move(picture));
  }
  // Corners run (x, y), (xMax, y), (xMax, yMax), (x, yMax), with matching texture coordinates from
  // 0 to 1; the two triangles share the diagonal from a to b.
  std::vector<DrawVertex> v = {{a, {0, 0}, c},
                               {ctx.toScreen.Apply({r.xMax(), r.y}), {1, 0}, c},
                               {b, {1, 1}, c},
                               {ctx.toScreen.Apply({r.x, r.yMax()}), {0, 1}, c}};
  ctx.out->Triangles(v, {0, 1, 2, 0, 2, 3}, _picture);
}

}  // namespace ib
