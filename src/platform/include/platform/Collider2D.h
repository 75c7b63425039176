#pragma once
// 2D colliders and the contact data handed to collision callbacks.
//
// A collider belongs to the nearest enabled Rigidbody2D on its object or above
// it (a drawn stroke is one body with many child box colliders); with no body
// anywhere above it is static. The collider's layer is its object's layer.
// Shapes are built from the collider's fields and its object's transform
// relative to the body (scale included). The setters take effect at once; a
// direct write to a field is picked up at the next physics step.
//
// Bad shapes (NaN or infinite numbers, zero or negative sizes, polygons with
// fewer than three distinct points, zero area or crossing edges) are logged
// with the object's path and leave the collider without a shape.
#include <cstddef>
#include <initializer_list>
#include <memory>
#include <vector>

#include "platform/GameObject.h"
#include "platform/Math.h"
#include "platform/Rigidbody2D.h"

class b2Body;
class b2Fixture;

namespace ib {

namespace physics {
struct ShapeList;
struct Pair;
}  // namespace physics

/// One point of a contact, seen from the receiving collider: `collider` is
/// the other one, `otherCollider` the receiver's own; `normal` points from
/// the other collider towards the receiver.
struct ContactPoint2D {
  Vector2 point, normal;
  Collider2D* collider = nullptr;
  Collider2D* otherCollider = nullptr;
};

/// The points of a Collision2D, used as a vector of ContactPoint2D. The world
/// works them out the first time they are looked at (their count is known
/// at once); a copy holds them all.
class ContactPoints2D {
 public:
  using value_type = ContactPoint2D;
  using iterator = std::vector<ContactPoint2D>::iterator;
  using const_iterator = std::vector<ContactPoint2D>::const_iterator;

  ContactPoints2D() = default;
  ContactPoints2D(std::initializer_list<ContactPoint2D> points) : points_(points) {}
  ContactPoints2D(const ContactPoints2D& o) : points_(o.points()) {}
  ContactPoints2D& operator=(const ContactPoints2D& o) {
    if (this != &o) {
      points_ = o.points();
      world_ = nullptr;
    }
    return *this;
  }
  ContactPoints2D& operator=(std::initializer_list<ContactPoint2D> points) {
    points_ = points;
    world_ = nullptr;
    return *this;
  }

  size_t size() const { return world_ ? count_ : points_.size(); }
  bool empty() const { return size() == 0; }
  const ContactPoint2D& operator[](size_t i) const { return points()[i]; }
  ContactPoint2D& operator[](size_t i) { return points()[i]; }
  const ContactPoint2D& front() const { return points().front(); }
  const ContactPoint2D& back() const { return points().back(); }
  iterator begin() { return points().begin(); }
  iterator end() { return points().end(); }
  const_iterator begin() const { return points().begin(); }
  const_iterator end() const { return points().end(); }
  void push_back(const ContactPoint2D& p) { points().push_back(p); }
  void clear() {
    world_ = nullptr;
    points_.clear();
  }

 private:
  friend class physics::World;
  std::vector<ContactPoint2D>& points() const {
    if (world_) Fill();
    return points_;
  }
  void Fill() const;
  mutable std::vector<ContactPoint2D> points_;
  // Until filled: the world and pair they come from, and whose side they are seen from.
  mutable physics::World* world_ = nullptr;
  physics::Pair* pair_ = nullptr;
  bool sideA_ = true;
  size_t count_ = 0;
};

/// What a collision callback receives. `collider` is the other collider,
/// `otherCollider` the receiver's own; `rigidbody` is the other's body (null
/// when static); `gameObject` is the other's body object, or the other
/// collider's object when it has no body. `relativeVelocity` is the other's
/// velocity minus the receiver's (taken before the step's solve for an
/// enter). Exit callbacks carry no contact points. Valid during the callback only.
struct Collision2D {
  Collider2D* collider = nullptr;
  Collider2D* otherCollider = nullptr;
  Rigidbody2D* rigidbody = nullptr;
  Rigidbody2D* otherRigidbody = nullptr;
  GameObject* gameObject = nullptr;
  ContactPoints2D contacts;
  Vector2 relativeVelocity;
  int contactCount() const { return static_cast<int>(contacts.size()); }
  const ContactPoint2D& GetContact(int i) const { return contacts[i]; }
};

/// Base of every 2D collider.
class Collider2D : public Component {
 public:
  ~Collider2D() override;

  /// A trigger reports overlaps (OnTrigger...) and does not push.
  bool isTrigger = false;
  /// Centre of the shape in the object's local space.
  Vector2 offset;
  /// kg per square world unit; gives the body's mass unless the mass is set.
  float density = 1.0f;
  /// The collider's own material; without one the body's, else the default.
  std::shared_ptr<PhysicsMaterial2D> sharedMaterial;

  void SetIsTrigger(bool t);
  void SetOffset(Vector2 o);
  void SetDensity(float d);
  void SetSharedMaterial(std::shared_ptr<PhysicsMaterial2D> m);

  /// The body the collider belongs to; null when static or not in the world.
  Rigidbody2D* attachedRigidbody() const { return attachedBody_; }
  /// True while the collider has a shape in the world.
  bool inWorld() const { return !fixtures_.empty(); }
  /// World-space bounding rectangle of the shape; empty when not in the world.
  Rect bounds() const;
  /// The world point lies inside the shape (edges contain no points).
  bool OverlapPoint(Vector2 worldPoint) const;
  /// The nearest point of the shape to `worldPoint`; the point itself when inside
  /// (or when the collider is not in the world).
  Vector2 ClosestPoint(Vector2 worldPoint) const;
  /// Distance between the surfaces of two colliders (0 when overlapping); negative when either has no shape.
  float Distance(const Collider2D* other) const;
  /// This collider and `other` touch (a contact or trigger overlap reported this step).
  bool IsTouching(const Collider2D* other) const;
  /// Number of convex pieces the shape was built from.
  int shapeCount() const { return static_cast<int>(fixtures_.size()); }

  void OnEnable() override;
  void OnDisable() override;
  void OnDestroy() override;

 protected:
  Collider2D() = default;
  /// Marks the shape as changed; rebuilt at once when in the world.
  void ShapeChanged();

 private:
  friend class physics::World;
  friend struct ShapeBuilder;
  /// Appends the shape's convex pieces, with points mapped by `toBody` from
  /// the object's local space into the body's space. Returns false on bad data (logged).
  virtual bool BuildShapes(const Affine2& toBody, physics::ShapeList& out) const = 0;
  /// True when a shape field differs from what was last built.
  virtual bool ShapeFieldsChanged() const = 0;
  virtual void RememberShapeFields() = 0;

  // What the world checks for every collider each step comes first, beside
  // the public fields, so that the check reads few cache lines.
  Rigidbody2D* attachedBody_ = nullptr;
  bool attached_ = false;
  bool badShapeLogged_ = false;
  bool badPoseLogged_ = false;
  int hearSlot_ = -1;  // the world's note of which callbacks this collider's receivers implement
  // Last built state, to notice direct field writes and moves relative to the body.
  bool builtTrigger_ = false;
  Vector2 builtOffset_;
  float builtDensity_ = 1;
  int builtLayer_ = 0;
  const PhysicsMaterial2D* builtMaterial_ = nullptr;
  // Colliders on a body's child objects: the local transform (direct children).
  Vector3 builtLocalPos_, builtLocalEuler_, builtLocalScale_;

  std::vector<b2Fixture*> fixtures_;
  b2Body* staticBody_ = nullptr;  // own body when static
  physics::World* world_ = nullptr;
  int worldIndex_ = -1;  // in the body's collider list or the world's static list
  unsigned serial_ = 0;
  // Static colliders: the object's world pose. Colliders deeper below their
  // body: the chain of local transforms up to the body.
  Affine2 builtPose_;
  float builtAngle_ = 0;
};

/// A rectangle of `size` centred on `offset`.
class BoxCollider2D : public Collider2D {
 public:
  Vector2 size{1, 1};
  void SetSize(Vector2 s);

 private:
  bool BuildShapes(const Affine2& toBody, physics::ShapeList& out) const override;
  bool ShapeFieldsChanged() const override { return size != builtSize_; }
  void RememberShapeFields() override { builtSize_ = size; }
  Vector2 builtSize_;
};

/// A circle; the radius scales with the larger of the object's x and y scale.
class CircleCollider2D : public Collider2D {
 public:
  float radius = 0.5f;
  void SetRadius(float r);

 private:
  bool BuildShapes(const Affine2& toBody, physics::ShapeList& out) const override;
  bool ShapeFieldsChanged() const override { return radius != builtRadius_; }
  void RememberShapeFields() override { builtRadius_ = radius; }
  float builtRadius_ = 0;
};

enum class CapsuleDirection2D { Vertical, Horizontal };

/// A rectangle with round ends: `size` is the full extent; the ends have a
/// radius of half the smaller side along `direction`.
class CapsuleCollider2D : public Collider2D {
 public:
  Vector2 size{0.5f, 1};
  CapsuleDirection2D direction = CapsuleDirection2D::Vertical;
  void SetSize(Vector2 s);
  void SetDirection(CapsuleDirection2D d);

 private:
  bool BuildShapes(const Affine2& toBody, physics::ShapeList& out) const override;
  bool ShapeFieldsChanged() const override { return size != builtSize_ || direction != builtDirection_; }
  void RememberShapeFields() override { builtSize_ = size, builtDirection_ = direction; }
  Vector2 builtSize_;
  CapsuleDirection2D builtDirection_ = CapsuleDirection2D::Vertical;
};

/// One or more simple polygons ("paths", points in the object's local space,
/// either winding). Each path is solid on its own and is split into convex
/// pieces (ear clipping, then merged up to eight corners a piece).
class PolygonCollider2D : public Collider2D {
 public:
  int pathCount() const { return static_cast<int>(paths_.size()); }
  const std::vector<Vector2>& GetPath(int index) const;
  void SetPath(int index, std::vector<Vector2> points);
  /// Grows (with empty paths) or shrinks the path list.
  void SetPathCount(int count);
  const std::vector<std::vector<Vector2>>& paths() const { return paths_; }
  void SetPaths(std::vector<std::vector<Vector2>> paths);
  /// Total number of points of all paths.
  int GetTotalPointCount() const;

 private:
  friend struct PolygonFields;
  bool BuildShapes(const Affine2& toBody, physics::ShapeList& out) const override;
  bool ShapeFieldsChanged() const override { return version_ != builtVersion_; }
  void RememberShapeFields() override { builtVersion_ = version_; }
  std::vector<std::vector<Vector2>> paths_;
  int version_ = 0, builtVersion_ = -1;
};

/// An open chain of line segments through `points` (solid from both sides).
class EdgeCollider2D : public Collider2D {
 public:
  std::vector<Vector2> points{{-0.5f, 0}, {0.5f, 0}};
  void SetPoints(std::vector<Vector2> p);
  int edgeCount() const { return points.size() < 2 ? 0 : static_cast<int>(points.size()) - 1; }

 private:
  bool BuildShapes(const Affine2& toBody, physics::ShapeList& out) const override;
  bool ShapeFieldsChanged() const override { return points != builtPoints_; }
  void RememberShapeFields() override { builtPoints_ = points; }
  std::vector<Vector2> builtPoints_;
};

}  // namespace ib
