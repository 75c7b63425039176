// Ray casts and overlap queries, the world's settings, and the PhysicsWorld system.
#include <algorithm>
#include <cmath>

#include "World.h"
#include "platform/Log.h"

namespace ib {
namespace physics {
namespace {

// Longest ray a query casts; "infinite" rays stop here.
constexpr float kMaxRayLength = 1e5f;
// Shapes closer than this count as touching in overlap tests.
constexpr float kTouch = 1e-5f;

// A collider can own several fixtures, and each may be reported; the result lists it once.
void AddUnique(std::vector<Collider2D*>& out, Collider2D* c) {
  if (std::find(out.begin(), out.end(), c) == out.end()) out.push_back(c);
}

unsigned SerialOf(const Collider2D* c) { return World::SerialOf(c); }

// Box2D reports fixtures in the order of its tree, which says nothing useful to callers. Sorting
// by serial gives a stable order and decides which collider is first.
void SortBySerial(std::vector<Collider2D*>& out) {
  std::sort(out.begin(), out.end(), [](const Collider2D* a, const Collider2D* b) { return SerialOf(a) < SerialOf(b); });
}

}  // namespace

// Collide includes triggers and UseGlobal follows the world's setting; with any other value they
// are left out.
bool World::HitsTriggers(QueryTriggers2D q) const {
  return q == QueryTriggers2D::Collide || (q == QueryTriggers2D::UseGlobal && queriesHitTriggers);
}

// The mask has one bit per layer: layer 3 passes when bit value 8 is set. A fixture without a
// collider is never accepted.
bool World::Accepts(const b2Fixture* f, int mask, bool triggers) const {
  const Collider2D* c = ColliderOf(f);
  return c && (mask & (1 << c->builtLayer_)) && (triggers || !f->IsSensor());
}

namespace {

// Collects ray hits in one of two modes: `first` keeps the nearest in `best`, otherwise each hit
// is appended to `out`, which may be null only in the first mode.
struct RayCallback : b2RayCastCallback {
  World* world;
  int mask;
  bool triggers, first;
  float length;
  std::vector<RaycastHit2D>* out;
  RaycastHit2D best;
  float ReportFixture(b2Fixture* f, const b2Vec2& point, const b2Vec2& normal, float fraction) override {
    Collider2D* c = ColliderOf(f);
    // For Box2D, -1 means that this fixture is ignored and the ray goes on at its present length.
    if (!world->Accepts(f, mask, triggers)) return -1;
    RaycastHit2D h{c, {point.x, point.y}, {normal.x, normal.y}, fraction * length, fraction};
    if (first) {
      best = h;
      // Returning the fraction shortens the ray to this hit, so `best` can only be replaced by
      // something nearer. With length 10 and fraction 0.4, the search goes on over the first 4
      // units.
      return fraction;  // only nearer hits from here on
    }
    out->push_back(h);
    // Keeps the ray at full length, so that hits further along are reported as well.
    return 1;
  }
};

struct PointCallback : b2QueryCallback {
  World* world;
  int mask;
  bool triggers;
  b2Vec2 point;
  std::vector<Collider2D*>* out;
  bool ReportFixture(b2Fixture* f) override {
    Collider2D* c = ColliderOf(f);
    // The tree query compares bounding boxes only, so the exact point test is still needed.
    if (world->Accepts(f, mask, triggers) && f->TestPoint(point)) AddUnique(*out, c);
    return true;
  }
};

// Finds the colliders that a convex shape touches. The shape sits in `proxy` in world coordinates,
// so it is measured with an identity transform.
struct ShapeCallback : b2QueryCallback {
  World* world;
  int mask;
  bool triggers;
  b2DistanceProxy proxy;
  std::vector<Collider2D*>* out;
  bool ReportFixture(b2Fixture* f) override {
    Collider2D* c = ColliderOf(f);
    if (!world->Accepts(f, mask, triggers)) return true;
    // Saves the distance calculation once another fixture of the same collider has matched.
    if (std::find(out->begin(), out->end(), c) != out->end()) return true;
    for (int child = 0; child < f->GetShape()->GetChildCount(); ++child) {
      b2Transform identity;
      identity.SetIdentity();
      b2DistanceOutput o = physics::ShapeDistance(proxy, identity, f, child);
      if (o.distance <= kTouch) {
        out->push_back(c);
        break;
      }
    }
    // True asks Box2D to continue with the next fixture; false would end the whole query.
    return true;
  }
};

}  // namespace

// Lists the colliders that contain the origin, then those the ray meets, by rising distance. Each
// collider appears once, and `out` is emptied first, also on bad input. With firstOnly the list
// has one entry at most.
void World::RaycastAll(Vector2 origin, Vector2 dir, float distance, int mask, QueryTriggers2D q, bool firstOnly,
                       std::vector<RaycastHit2D>& out) {
  out.clear();
  if (!Finite(origin) || !Finite(dir) || std::isnan(distance)) {
    Log::Error("Physics: ray cast from (", origin.x, ", ", origin.y, ") along (", dir.x, ", ", dir.y, ") over ",
               distance, ": not a finite ray; nothing is hit");
    return;
  }
  const bool triggers = HitsTriggers(q);
  float dirLen = dir.magnitude();
  Vector2 n = dirLen > 0 ? dir / dirLen : Vector2{};
  // Negative distances become 0 and infinity becomes kMaxRayLength, which keeps the ray's end
  // point finite. Only NaN is refused above.
  float length = std::min(std::max(distance, 0.0f), kMaxRayLength);
  if (dirLen <= 0) length = 0;
  // Colliders that contain the origin come first, at distance 0.
  std::vector<Collider2D*> inside;
  if (queriesStartInColliders) {
    PointCallback pc;
    pc.world = this;
    pc.mask = mask;
    pc.triggers = triggers;
    pc.point.Set(origin.x, origin.y);
    pc.out = &inside;
    // The query needs an area, so the box reaches b2_epsilon to each side of the point.
    b2AABB box;
    box.lowerBound.Set(origin.x - b2_epsilon, origin.y - b2_epsilon);
    box.upperBound.Set(origin.x + b2_epsilon, origin.y + b2_epsilon);
    world_.QueryAABB(&pc, box);
    SortBySerial(inside);
  }
  if (firstOnly && !inside.empty()) {
    out.push_back({inside.front(), origin, -n, 0, 0});
    return;
  }
  // There is no surface point to report from inside, so the hit sits at the origin with a normal
  // facing back along the ray.
  for (Collider2D* c : inside) out.push_back({c, origin, -n, 0, 0});
  b2Vec2 p1(origin.x, origin.y), p2(origin.x + n.x * length, origin.y + n.y * length);
  // The end points can coincide even with a positive length: far from the origin, a tiny step is
  // lost in float rounding. Box2D requires a ray of non-zero length.
  if (length <= 0 || b2DistanceSquared(p1, p2) <= 0) return;
  RayCallback rc;
  rc.world = this;
  rc.mask = mask;
  rc.triggers = triggers;
  rc.first = firstOnly;
  rc.length = length;
  // Entries before this index are the inside hits; the callback appends the raw ray hits after
  // them.
  size_t insideCount = out.size();
  rc.out = &out;
  world_.RayCast(&rc, p1, p2);
  if (firstOnly) {
    if (rc.best.collider) out.push_back(rc.best);
    return;
  }
  // One hit per collider (a shape of several pieces is hit where the ray first meets it).
  std::vector<RaycastHit2D> hits;
  for (size_t i = insideCount; i < out.size(); ++i) {
    const RaycastHit2D& h = out[i];
    // Already listed at distance 0; the ray may still meet another piece of the same collider.
    if (std::find(inside.begin(), inside.end(), h.collider) != inside.end()) continue;
    auto it = std::find_if(hits.begin(), hits.end(), [&](const RaycastHit2D& o) { return o.collider == h.collider; });
    if (it == hits.end())
      hits.push_back(h);
    else if (h.distance < it->distance)
      *it = h;
  }
  std::sort(hits.begin(), hits.end(), [](const RaycastHit2D& a, const RaycastHit2D& b) {
    // Serials break ties between equal distances, so the order does not depend on how Box2D walked
    // its tree.
    return a.distance != b.distance ? a.distance < b.distance : SerialOf(a.collider) < SerialOf(b.collider);
  });
  // Replaces the raw hits with the reduced and sorted ones. `hits` holds copies, so cutting `out`
  // short loses nothing.
  out.resize(insideCount);
  out.insert(out.end(), hits.begin(), hits.end());
}

// The nearest hit, or a hit without a collider when there is none. Works like RaycastAll with
// firstOnly, but builds no hit list and remembers the collider found at the origin between calls.
RaycastHit2D World::RaycastFirst(Vector2 origin, Vector2 dir, float distance, int mask, QueryTriggers2D q) {
  if (!Finite(origin) || !Finite(dir) || std::isnan(distance)) {
    Log::Error("Physics: ray cast from (", origin.x, ", ", origin.y, ") along (", dir.x, ", ", dir.y, ") over ",
               distance, ": not a finite ray; nothing is hit");
    return {};
  }
  const bool triggers = HitsTriggers(q);
  float dirLen = dir.magnitude();
  Vector2 n = dirLen > 0 ? dir / dirLen : Vector2{};
  if (queriesStartInColliders) {
    // A search casts many rays from one point: the collider holding it is asked for once.
    InsideCache& ic = inside_;
    // The cached answer holds for one world version, origin, mask and trigger choice. `triggers`
    // is the resolved value, so changing queriesHitTriggers also misses the cache under UseGlobal.
    if (ic.version != version_ || !(ic.point == origin) || ic.mask != mask || ic.triggers != triggers) {
      std::vector<Collider2D*> inside;
      OverlapPoint(origin, mask, triggers ? QueryTriggers2D::Collide : QueryTriggers2D::Ignore, true, inside);
      // A null collider is stored too, so an origin in open space is not looked up again for each
      // ray.
      ic = {version_, origin, mask, triggers, inside.empty() ? nullptr : inside.front()};
    }
    if (ic.collider) return {ic.collider, origin, -n, 0, 0};
  }
  float length = std::min(std::max(distance, 0.0f), kMaxRayLength);
  b2Vec2 p1(origin.x, origin.y), p2(origin.x + n.x * length, origin.y + n.y * length);
  // Checked after the inside test, so a ray without direction or length can still report the
  // collider around its origin.
  if (dirLen <= 0 || length <= 0 || b2DistanceSquared(p1, p2) <= 0) return {};
  RayCallback rc;
  rc.world = this;
  rc.mask = mask;
  rc.triggers = triggers;
  rc.first = true;
  rc.length = length;
  rc.out = nullptr;
  world_.RayCast(&rc, p1, p2);
  return rc.best;
}

// Finds the colliders within `radius` of the convex hull of `pts`, in serial order. The caller
// passes at least one point, as pts[0] is read at once, and the points must stay alive during the
// call because the proxy only refers to them.
void World::OverlapShape(const b2Vec2* pts, int count, float radius, int mask, QueryTriggers2D q, bool firstOnly,
                         std::vector<Collider2D*>& out) {
  out.clear();
  b2AABB box;
  box.lowerBound.Set(pts[0].x - radius, pts[0].y - radius);
  box.upperBound.Set(pts[0].x + radius, pts[0].y + radius);
  // Starts at 0 again so that the first point gets the finite check as well; the box is not used
  // before the loop has passed.
  for (int i = 0; i < count; ++i) {
    if (!std::isfinite(pts[i].x) || !std::isfinite(pts[i].y) || !std::isfinite(radius)) {
      Log::Error("Physics: overlap query with a point that is not a finite number; nothing is found");
      return;
    }
    // The box takes in the radius: a single point (2, 3) with radius 0.5 gives (1.5, 2.5) to (2.5,
    // 3.5).
    box.lowerBound = b2Min(box.lowerBound, pts[i] - b2Vec2(radius, radius));
    box.upperBound = b2Max(box.upperBound, pts[i] + b2Vec2(radius, radius));
  }
  ShapeCallback sc;
  sc.world = this;
  sc.mask = mask;
  sc.triggers = HitsTriggers(q);
  sc.proxy.m_vertices = pts;
  sc.proxy.m_count = count;
  sc.proxy.m_radius = radius;
  sc.out = &out;
  world_.QueryAABB(&sc, box);
  SortBySerial(out);
  // The cut comes after sorting, so the one kept has the lowest serial and is not merely the first
  // that the tree reported.
  if (firstOnly && out.size() > 1) out.erase(out.begin() + 1, out.end());
}

// Colliders whose shape contains p, by serial. RaycastFirst uses it for its cache, and passes
// firstOnly.
void World::OverlapPoint(Vector2 p, int mask, QueryTriggers2D q, bool firstOnly, std::vector<Collider2D*>& out) {
  out.clear();
  if (!Finite(p)) {
    Log::Error("Physics: OverlapPoint with a point that is not a finite number; nothing is found");
    return;
  }
  PointCallback pc;
  pc.world = this;
  pc.mask = mask;
  pc.triggers = HitsTriggers(q);
  pc.point.Set(p.x, p.y);
  pc.out = &out;
  b2AABB box;
  box.lowerBound.Set(p.x - b2_epsilon, p.y - b2_epsilon);
  box.upperBound.Set(p.x + b2_epsilon, p.y + b2_epsilon);
  world_.QueryAABB(&pc, box);
  SortBySerial(out);
  if (firstOnly && out.size() > 1) out.erase(out.begin() + 1, out.end());
}

}  // namespace physics

// ---- Physics2D -------------------------------------------------------------

using physics::World;

namespace {

// Corners of an axis-aligned box, dropping repeats when it is flat.
int BoxCorners(Vector2 a, Vector2 b, b2Vec2* pts) {
  // The two corners may come in any order: (3, 1) and (0, 2) span x from 0 to 3 and y from 1 to 2.
  float lx = std::min(a.x, b.x), hx = std::max(a.x, b.x), ly = std::min(a.y, b.y), hy = std::max(a.y, b.y);
  if (lx == hx && ly == hy) {
    pts[0].Set(lx, ly);
    return 1;
  }
  // With one side flat, the low and the high corner are the ends of the line.
  if (lx == hx || ly == hy) {
    pts[0].Set(lx, ly);
    pts[1].Set(hx, hy);
    return 2;
  }
  pts[0].Set(lx, ly);
  pts[1].Set(hx, ly);
  pts[2].Set(hx, hy);
  pts[3].Set(lx, hy);
  return 4;
}

// Writes the four corners of a box turned by `angle` degrees about its centre; negative sizes
// count as positive. Size (2, 1) at 90 degrees moves the corner (-1, -0.5) to (0.5, -1) relative
// to the centre.
void TurnedBox(Vector2 c, Vector2 size, float angle, b2Vec2* pts) {
  b2Rot r(angle * kDeg2Rad);
  float hx = std::fabs(size.x) * 0.5f, hy = std::fabs(size.y) * 0.5f;
  b2Vec2 corners[4] = {{-hx, -hy}, {hx, -hy}, {hx, hy}, {-hx, hy}};
  for (int i = 0; i < 4; ++i) pts[i] = b2Vec2(c.x, c.y) + b2Mul(r, corners[i]);
}

// The single-result queries below run the full search and take its front, which is the collider
// with the lowest serial.
Collider2D* First(const std::vector<Collider2D*>& v) { return v.empty() ? nullptr : v.front(); }

}  // namespace

RaycastHit2D Physics2D::Raycast(Vector2 origin, Vector2 direction, float distance, int layerMask,
                                QueryTriggers2D triggers) {
  World* w = World::Current(false);
  // Without a world a query finds nothing and raises no error; the other queries here do the same.
  return w ? w->RaycastFirst(origin, direction, distance, layerMask, triggers) : RaycastHit2D{};
}

std::vector<RaycastHit2D> Physics2D::RaycastAll(Vector2 origin, Vector2 direction, float distance, int layerMask,
                                                QueryTriggers2D triggers) {
  std::vector<RaycastHit2D> hits;
  if (World* w = World::Current(false)) w->RaycastAll(origin, direction, distance, layerMask, triggers, false, hits);
  return hits;
}

std::vector<Collider2D*> Physics2D::OverlapAreaAll(Vector2 a, Vector2 b, int layerMask, QueryTriggers2D triggers) {
  std::vector<Collider2D*> out;
  World* w = World::Current(false);
  if (!w) return out;
  b2Vec2 pts[4];
  // Two opposite corners become one, two or four points, so a flat area is searched as a point or
  // a line.
  int n = BoxCorners(a, b, pts);
  w->OverlapShape(pts, n, 0, layerMask, triggers, false, out);
  return out;
}

Collider2D* Physics2D::OverlapArea(Vector2 a, Vector2 b, int layerMask, QueryTriggers2D triggers) {
  return First(OverlapAreaAll(a, b, layerMask, triggers));
}

std::vector<Collider2D*> Physics2D::OverlapBoxAll(Vector2 center, Vector2 size, float angle, int layerMask,
                                                  QueryTriggers2D triggers) {
  std::vector<Collider2D*> out;
  World* w = World::Current(false);
  if (!w) return out;
  // Only size and angle are checked here. A bad centre ends up in the corners, where OverlapShape
  // catches it.
  if (!physics::Finite(size) || !physics::Finite(angle)) {
    Log::Error("Physics: OverlapBox with a size or angle that is not a finite number; nothing is found");
    return out;
  }
  b2Vec2 pts[4];
  TurnedBox(center, size, angle, pts);
  w->OverlapShape(pts, 4, 0, layerMask, triggers, false, out);
  return out;
}

Collider2D* Physics2D::OverlapBox(Vector2 center, Vector2 size, float angle, int layerMask, QueryTriggers2D triggers) {
  return First(OverlapBoxAll(center, size, angle, layerMask, triggers));
}

std::vector<Collider2D*> Physics2D::OverlapCircleAll(Vector2 center, float radius, int layerMask,
                                                     QueryTriggers2D triggers) {
  std::vector<Collider2D*> out;
  World* w = World::Current(false);
  if (!w) return out;
  b2Vec2 c(center.x, center.y);
  // A circle is a single point with a radius. A negative radius is raised to 0, which leaves a
  // plain point.
  w->OverlapShape(&c, 1, std::max(0.0f, radius), layerMask, triggers, false, out);
  return out;
}

Collider2D* Physics2D::OverlapCircle(Vector2 center, float radius, int layerMask, QueryTriggers2D triggers) {
  return First(OverlapCircleAll(center, radius, layerMask, triggers));
}

std::vector<Collider2D*> Physics2D::OverlapPointAll(Vector2 point, int layerMask, QueryTriggers2D triggers) {
  std::vector<Collider2D*> out;
  if (World* w = World::Current(false)) w->OverlapPoint(point, layerMask, triggers, false, out);
  return out;
}

Collider2D* Physics2D::OverlapPoint(Vector2 point, int layerMask, QueryTriggers2D triggers) {
  return First(OverlapPointAll(point, layerMask, triggers));
}

bool Physics2D::queriesHitTriggers() {
  World* w = World::Current(false);
  // The answer while there is no world to ask; queriesStartInColliders and gravity have such
  // fallbacks too.
  return w ? w->queriesHitTriggers : true;
}

void Physics2D::SetQueriesHitTriggers(bool hit) {
  if (World* w = World::Current(true)) w->queriesHitTriggers = hit;
}

bool Physics2D::queriesStartInColliders() {
  World* w = World::Current(false);
  return w ? w->queriesStartInColliders : true;
}

void Physics2D::SetQueriesStartInColliders(bool hit) {
  if (World* w = World::Current(true)) w->queriesStartInColliders = hit;
}

Vector2 Physics2D::gravity() {
  World* w = World::Current(false);
  if (!w) return {0, -9.81f};
  b2Vec2 g = w->b2().GetGravity();
  return {g.x, g.y};
}

// Refuses a vector that is not finite and leaves the old gravity in force.
void Physics2D::SetGravity(Vector2 g) {
  if (!physics::Finite(g)) {
    Log::Error("Physics: gravity (", g.x, ", ", g.y, ") is not a finite vector; it stays ", gravity().x, ", ",
               gravity().y);
    return;
  }
  if (World* w = World::Current(true)) {
    w->b2().SetGravity(b2Vec2(g.x, g.y));
    // Box2D skips sleeping bodies, so a resting one would stay where it is under the new gravity
    // unless woken.
    for (b2Body* b = w->b2().GetBodyList(); b; b = b->GetNext())
      if (b->GetType() == b2_dynamicBody) b->SetAwake(true);
  }
}

void Physics2D::IgnoreLayerCollision(int layer1, int layer2, bool ignore) {
  // Both values index the `ignore` table and must match the 32 bits of a layer mask.
  if (layer1 < 0 || layer1 > 31 || layer2 < 0 || layer2 > 31) {
    Log::Error("Physics: IgnoreLayerCollision(", layer1, ", ", layer2, "): layers are 0..31");
    return;
  }
  World* w = World::Current(true);
  // Nothing to do when the setting is unchanged, which saves refiltering the layers.
  if (!w || w->ignore[layer1][layer2] == ignore) return;
  // The table is kept symmetric, so a lookup may name the two layers in either order.
  w->ignore[layer1][layer2] = w->ignore[layer2][layer1] = ignore;
  w->RefilterLayers();
}

bool Physics2D::GetIgnoreLayerCollision(int layer1, int layer2) {
  World* w = World::Current(false);
  // Unlike the setter, this logs nothing for a layer out of range and answers false.
  if (!w || layer1 < 0 || layer1 > 31 || layer2 < 0 || layer2 > 31) return false;
  return w->ignore[layer1][layer2];
}

void Physics2D::SyncTransforms() {
  if (World* w = World::Current(false)) w->PullTransforms(true);
}

// ---- PhysicsWorld ----------------------------------------------------------

PhysicsWorld::PhysicsWorld() : impl_(std::make_unique<World>()) {}
// Defined here, where World is a complete type, because destroying the unique_ptr has to delete
// it.
PhysicsWorld::~PhysicsWorld() = default;

// Null when no engine is current. Otherwise this asks the engine to add the system if needed,
// while Find only looks for it and may return null.
PhysicsWorld* PhysicsWorld::Get() {
  Engine* e = Engine::Current();
  return e ? e->GetOrAddSystem<PhysicsWorld>() : nullptr;
}

PhysicsWorld* PhysicsWorld::Find() {
  Engine* e = Engine::Current();
  return e ? e->GetSystem<PhysicsWorld>() : nullptr;
}

// The system's hooks and counters pass straight through to the World it owns.
void PhysicsWorld::OnPhysicsStep(float dt) { impl_->Step(dt); }
void PhysicsWorld::OnObjectDestroyed(GameObject* go) { impl_->ObjectDestroyed(go); }
long long PhysicsWorld::stepCount() const { return impl_->steps(); }
int PhysicsWorld::bodyCount() const { return impl_->bodyCount(); }
int PhysicsWorld::colliderCount() const { return impl_->colliderCount(); }
int PhysicsWorld::touchingPairCount() const { return impl_->touchingPairs(); }

}  // namespace ib
