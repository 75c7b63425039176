#pragma once
// Splitting simple polygons into convex pieces for the physics shapes:
// clean-up (duplicate and collinear corners), validation (enough points,
// area, no crossing edges), ear clipping, then merging neighbouring triangles
// into convex pieces of a bounded number of corners.
#include <string>
#include <vector>

#include "platform/Math.h"

namespace ib::physics {

/// Splits the polygon `points` (either winding, closed implicitly) into convex
/// counter-clockwise pieces of at most `maxCorners` corners. Corners closer
/// than `weld` are merged first. Returns false with a reason in `error` when
/// the polygon is degenerate or its edges cross.
bool ConvexPieces(const std::vector<Vector2>& points, int maxCorners, float weld,
                  std::vector<std::vector<Vector2>>& out, std::string& error);

/// Ear clipping of a simple counter-clockwise polygon without duplicate or
/// collinear corners: triangles as index triples into `points`.
bool EarClip(const std::vector<Vector2>& points, std::vector<int>& triangles);

}  // namespace ib::physics
