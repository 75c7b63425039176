#pragma once
// What a joint component needs to make its Box2D joint, and what it makes.
#include <box2d/box2d.h>

#include "platform/Math.h"

namespace ib::physics {

struct JointBuild {
  b2World* world = nullptr;
  b2Body* a = nullptr;       ///< the joint's own body
  b2Body* b = nullptr;       ///< the connected body, or the world's ground
  Vector2 localA, localB;    ///< the anchors in body space
  b2Joint* joint = nullptr;  ///< set by a successful build
};

}  // namespace ib::physics
