/*
 * Connects the 2D collider components to the Box2D world. Enabling a collider attaches it to the
 * current World, and disabling or destroying it detaches it. Setters store the new value and then
 * call ShapeChanged, which asks the world to refresh the collider if it is attached. The geometric
 * queries read fixtures_ and not the component's fields, so they answer for the shape as built,
 * and a collider without fixtures gets a neutral answer. The last part registers the component
 * types with their loadable fields, and the loader for .physmat files.
 */
#include "platform/Collider2D.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "World.h"
#include "platform/ComponentRegistry.h"
#include "platform/FileReader.h"
#include "platform/Log.h"

namespace ib {

using physics::CoreProxy;
using physics::ShapeDistance;
using physics::World;

namespace {

// The distance functions work on one child shape at a time, so their callers loop up to this
// count.
int ChildCount(const b2Fixture* f) { return f->GetShape()->GetChildCount(); }

}  // namespace

Collider2D::~Collider2D() {
  // Last chance to leave the world: a collider deleted while still attached must not leave its
  // pointer behind.
  if (attached_ && world_) world_->Forget(this);
}

void Collider2D::OnEnable() {
  // Without a world the collider stays unattached, which is why the other methods test attached_
  // and world_ before using them.
  if (World* w = World::Current(true)) w->AttachCollider(this);
}

void Collider2D::OnDisable() {
  if (attached_ && world_) world_->DetachCollider(this);
}

void Collider2D::OnDestroy() {
  if (attached_ && world_) world_->DetachCollider(this);
}

// The fields are public, and assigning one directly does not come through here; the setters do.
void Collider2D::ShapeChanged() {
  if (attached_ && world_) world_->RefreshCollider(this);
}

void Collider2D::SetIsTrigger(bool t) {
  isTrigger = t;
  ShapeChanged();
}

void Collider2D::SetOffset(Vector2 o) {
  offset = o;
  ShapeChanged();
}

void Collider2D::SetDensity(float d) {
  density = d;
  ShapeChanged();
}

void Collider2D::SetSharedMaterial(std::shared_ptr<PhysicsMaterial2D> m) {
  sharedMaterial = std::move(m);
  ShapeChanged();
}

// World-space box around all fixtures, as corner plus size. A circle at (2, 3) with radius 1 gives
// {1, 2, 2, 2}. Without fixtures the result is an empty Rect.
Rect Collider2D::bounds() const {
  if (fixtures_.empty()) return {};
  // The limits start inverted, so the first point added sets all four of them.
  float lx = std::numeric_limits<float>::max(), ly = lx, hx = -lx, hy = -lx;
  auto add = [&](b2Vec2 p, float r) {
    lx = std::min(lx, p.x - r);
    ly = std::min(ly, p.y - r);
    hx = std::max(hx, p.x + r);
    hy = std::max(hy, p.y + r);
  };
  for (const b2Fixture* f : fixtures_) {
    const b2Transform& xf = f->GetBody()->GetTransform();
    const b2Shape* s = f->GetShape();
    switch (s->GetType()) {
      case b2Shape::e_circle: {
        auto* c = static_cast<const b2CircleShape*>(s);
        add(b2Mul(xf, c->m_p), c->m_radius);
        break;
      }
      case b2Shape::e_polygon: {
        auto* p = static_cast<const b2PolygonShape*>(s);
        for (int i = 0; i < p->m_count; ++i) add(b2Mul(xf, p->m_vertices[i]), 0);
        break;
      }
      case b2Shape::e_edge: {
        auto* e = static_cast<const b2EdgeShape*>(s);
        add(b2Mul(xf, e->m_vertex1), 0);
        add(b2Mul(xf, e->m_vertex2), 0);
        break;
      }
      default:
        break;
    }
  }
  return {lx, ly, hx - lx, hy - ly};
}

// Box2D's point test is false for edge shapes, which have no inside, so only circles and polygons
// can contain the point.
bool Collider2D::OverlapPoint(Vector2 p) const {
  if (!physics::Finite(p)) return false;
  for (const b2Fixture* f : fixtures_)
    if (f->TestPoint(b2Vec2(p.x, p.y))) return true;
  return false;
}

// Returns p itself when it is not finite, already inside, or when there is no shape to measure
// against; otherwise the nearest surface point over all child shapes.
Vector2 Collider2D::ClosestPoint(Vector2 p) const {
  if (fixtures_.empty() || !physics::Finite(p) || OverlapPoint(p)) return p;
  b2Vec2 point(p.x, p.y);
  b2DistanceProxy pointProxy;
  // The proxy only borrows the address of `point`, which must therefore outlive the loop below.
  pointProxy.m_vertices = &point;
  pointProxy.m_count = 1;
  pointProxy.m_radius = 0;
  float best = std::numeric_limits<float>::max();
  Vector2 out = p;
  for (const b2Fixture* f : fixtures_) {
    for (int child = 0; child < ChildCount(f); ++child) {
      // The point is already in world space, so its side of the distance test gets no transform.
      b2Transform identity;
      identity.SetIdentity();
      b2DistanceOutput o = ShapeDistance(pointProxy, identity, f, child);
      if (o.distance < best) {
        best = o.distance;
        out = {o.pointB.x, o.pointB.y};
      }
    }
  }
  return out;
}

// Smallest gap between any child shape of this collider and any of the other's. -1 means that one
// side has nothing to measure, so callers must tell it apart from 0, which means touching or
// overlapping.
float Collider2D::Distance(const Collider2D* other) const {
  if (!other || fixtures_.empty() || other->fixtures_.empty()) return -1;
  float best = std::numeric_limits<float>::max();
  for (const b2Fixture* f : fixtures_)
    for (int ca = 0; ca < ChildCount(f); ++ca)
      for (const b2Fixture* g : other->fixtures_)
        for (int cb = 0; cb < ChildCount(g); ++cb) {
          b2DistanceOutput o = ShapeDistance(CoreProxy(f, ca), f->GetBody()->GetTransform(), g, cb);
          best = std::min(best, o.distance);
        }
  return std::max(best, 0.0f);
}

// A pair can be on record without contact, so finding it is not enough: its touching count must be
// above zero.
bool Collider2D::IsTouching(const Collider2D* other) const {
  if (!world_) return false;
  const physics::Pair* p = world_->FindPair(this, other);
  return p && p->touching > 0;
}

// ---- shapes ----------------------------------------------------------------

void BoxCollider2D::SetSize(Vector2 s) {
  size = s;
  ShapeChanged();
}

void CircleCollider2D::SetRadius(float r) {
  radius = r;
  ShapeChanged();
}

void CapsuleCollider2D::SetSize(Vector2 s) {
  size = s;
  ShapeChanged();
}

void CapsuleCollider2D::SetDirection(CapsuleDirection2D d) {
  direction = d;
  ShapeChanged();
}

const std::vector<Vector2>& PolygonCollider2D::GetPath(int index) const {
  // Static, because the method returns a reference that has to stay valid after the call.
  static const std::vector<Vector2> kEmpty;
  if (index < 0 || index >= pathCount()) {
    Log::Error("Physics: '", gameObject()->Path(), "': PolygonCollider2D has no path ", index);
    return kEmpty;
  }
  return paths_[index];
}

void PolygonCollider2D::SetPath(int index, std::vector<Vector2> points) {
  if (index < 0) {
    Log::Error("Physics: '", gameObject()->Path(), "': PolygonCollider2D path index ", index, " is negative");
    return;
  }
  // Grows the list when needed and leaves empty paths in between: with one path, setting index 3
  // makes four, of which 1 and 2 are empty.
  if (index >= pathCount()) paths_.resize(index + 1);
  paths_[index] = std::move(points);
  // Each write to paths_ in this file, loading and copying included, also raises version_; keep
  // the two together.
  ++version_;
  ShapeChanged();
}

void PolygonCollider2D::SetPathCount(int count) {
  // A negative count is taken as 0. Growing adds empty paths, shrinking drops the last ones.
  paths_.resize(std::max(0, count));
  ++version_;
  ShapeChanged();
}

void PolygonCollider2D::SetPaths(std::vector<std::vector<Vector2>> paths) {
  paths_ = std::move(paths);
  ++version_;
  ShapeChanged();
}

int PolygonCollider2D::GetTotalPointCount() const {
  int n = 0;
  for (auto& p : paths_) n += static_cast<int>(p.size());
  return n;
}

void EdgeCollider2D::SetPoints(std::vector<Vector2> p) {
  points = std::move(p);
  ShapeChanged();
}

// ---- registration ----------------------------------------------------------

template <class T>
void ColliderFields(ComponentFields<T>& f) {
  // The fields shared by the collider types, registered once per type T through pointers to the
  // base class members.
  f.Field("isTrigger", &Collider2D::isTrigger);
  f.Field("offset", &Collider2D::offset);
  f.Field("density", &Collider2D::density);
  f.Field("sharedMaterial", &Collider2D::sharedMaterial);
}

// The paths need custom read and copy functions because version_ has to change with them, which a
// plain Field would not do.
struct PolygonFields {
  static void Register(ComponentFields<PolygonCollider2D>& f) {
    f.Custom(
        "paths",
        [](PolygonCollider2D& c, const Json& j, LoadContext& ctx, std::string& err) {
          // Reads into a local list first, so a failed read leaves the component's paths and
          // version_ as they were.
          std::vector<std::vector<Vector2>> paths;
          if (!FieldTraits<std::vector<std::vector<Vector2>>>::Read(j, paths, ctx, err)) return false;
          c.paths_ = std::move(paths);
          ++c.version_;
          return true;
        },
        [](PolygonCollider2D& d, const PolygonCollider2D& s) {
          d.paths_ = s.paths_;
          ++d.version_;
        });
  }
};

static RegisterComponent<BoxCollider2D> regBox("BoxCollider2D", [](auto& f) {
  ColliderFields(f);
  f.Field("size", &BoxCollider2D::size);
});

static RegisterComponent<CircleCollider2D> regCircle("CircleCollider2D", [](auto& f) {
  ColliderFields(f);
  f.Field("radius", &CircleCollider2D::radius);
});

static RegisterComponent<CapsuleCollider2D> regCapsule("CapsuleCollider2D", [](auto& f) {
  ColliderFields(f);
  f.Field("size", &CapsuleCollider2D::size);
  f.Enum("direction", &CapsuleCollider2D::direction,
         {{"Vertical", CapsuleDirection2D::Vertical}, {"Horizontal", CapsuleDirection2D::Horizontal}});
});

static RegisterComponent<PolygonCollider2D> regPolygon("PolygonCollider2D", [](auto& f) {
  ColliderFields(f);
  PolygonFields::Register(f);
});

static RegisterComponent<EdgeCollider2D> regEdge("EdgeCollider2D", [](auto& f) {
  ColliderFields(f);
  f.Field("points", &EdgeCollider2D::points);
});

// Physics materials: {"friction": 0.4, "bounciness": 0} in a .physmat file.
static std::shared_ptr<PhysicsMaterial2D> ParsePhysicsMaterial(const std::string& text, const std::string& path,
                                                               std::string& error) {
  return ReadJsonFile<PhysicsMaterial2D>(
      text, path, "a physics material", error, [&](FileReader& r, const Json& j) -> std::shared_ptr<PhysicsMaterial2D> {
        auto m = std::make_shared<PhysicsMaterial2D>();
        m->name = FileReader::Stem(path);
        for (auto& [key, value] : j.items()) {
          // Picks the member that the key names. Keys that are absent keep the material's default,
          // so {"friction": 0.4} leaves bounciness alone; an unknown key fails the whole file.
          float* slot = key == "friction" ? &m->friction : key == "bounciness" ? &m->bounciness : nullptr;
          if (!slot) return r.Fail("", "unknown field '" + key + "'"), nullptr;
          if (!r.NonNegative(j, key.c_str(), *slot, "")) return nullptr;
        }
        return m;
      });
}
// The comma expression runs the registration during static initialisation; the bool exists only to
// give it a place to run.
static const bool kMaterialLoader =
    (RegisterFileLoader<PhysicsMaterial2D>({".physmat"}, "physics material", ParsePhysicsMaterial), true);

}  // namespace ib
