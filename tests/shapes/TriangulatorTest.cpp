/*
 * Checks that polygons are cut into triangles that cover them exactly, and that outlines which
 * can't be cut give an empty list with a reason. The small geometry helpers here work
 * independently of the triangulator, and the tiling check combines them: it tests indices, winding
 * and total area, then counts how many triangles hold each point of a sample grid. The good
 * polygons go through that check, most of them in both directions, while the bad ones only have to
 * come back empty. Triangles are expected clockwise whichever way the outline runs.
 */
#include "shapes/Triangulator.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace ib {
namespace {

// Twice the signed area of the triangle: positive when a, b, c turn counter-clockwise, negative
// when clockwise, zero on one line. For (0, 0), (0, 2), (2, 2) it is 0 * 2 - 2 * 2 = -4, a
// clockwise triangle of area 2. The coordinates are widened before subtracting, so the differences
// are not rounded to float.
double Cross(Vector2 a, Vector2 b, Vector2 c) {
  return (static_cast<double>(b.x) - a.x) * (static_cast<double>(c.y) - a.y) -
         (static_cast<double>(b.y) - a.y) * (static_cast<double>(c.x) - a.x);
}

// Even-odd test: counts the edges crossed by a ray going right from the point, and an odd count
// means inside. It works for either winding.
bool InsidePolygon(const std::vector<Vector2>& poly, double x, double y) {
  bool in = false;
  // The index j trails i by one and starts at the last point, so the closing edge is included.
  for (size_t i = 0, j = poly.size() - 1; i < poly.size(); j = i++) {
    double xi = poly[i].x, yi = poly[i].y, xj = poly[j].x, yj = poly[j].y;
    // The first condition holds only for edges with one end above y and the other not, so yj - yi
    // can't be zero in the division.
    if ((yi > y) != (yj > y) && x < (xj - xi) * (y - yi) / (yj - yi) + xi) in = !in;
  }
  return in;
}

bool StrictlyInTriangle(Vector2 a, Vector2 b, Vector2 c, Vector2 p) {
  double d1 = Cross(a, b, p), d2 = Cross(b, c, p), d3 = Cross(c, a, p);
  // Accepts either winding. A point on an edge gives a zero and counts as outside, so a sample on
  // an edge shared by two triangles would be found in neither.
  return (d1 < 0 && d2 < 0 && d3 < 0) || (d1 > 0 && d2 > 0 && d3 > 0);
}

std::vector<Vector2> Reversed(std::vector<Vector2> v) {
  std::reverse(v.begin(), v.end());
  return v;
}

// The triangles must tile the polygon: same total area, every triangle
// clockwise, and every sample point inside the polygon in exactly one
// triangle while points outside are in none.
void ExpectTiles(const std::vector<Vector2>& poly, const std::vector<int>& tris, const char* name) {
  SCOPED_TRACE(name);
  ASSERT_FALSE(tris.empty());
  ASSERT_EQ(tris.size() % 3, 0u);
  double sum = 0;
  for (size_t t = 0; t < tris.size(); t += 3) {
    // Indices are checked before they are used to read the polygon below; a fatal failure leaves
    // this helper at once.
    for (int k = 0; k < 3; ++k) ASSERT_TRUE(tris[t + k] >= 0 && tris[t + k] < static_cast<int>(poly.size()));
    double a2 = Cross(poly[tris[t]], poly[tris[t + 1]], poly[tris[t + 2]]);
    EXPECT_LT(a2, 0) << "triangle " << t / 3 << " is not clockwise";
    sum += -a2 / 2;
  }
  // The area's sign depends on the winding, hence the absolute value. A gap and an overlap of
  // equal size would cancel out in this sum, which is why the samples below are needed as well.
  EXPECT_NEAR(sum, std::fabs(Triangulator::Area(poly)), 1e-9);

  float minX = poly[0].x, maxX = minX, minY = poly[0].y, maxY = minY;
  for (auto p : poly)
    minX = std::min(minX, p.x), maxX = std::max(maxX, p.x), minY = std::min(minY, p.y), maxY = std::max(maxY, p.y);
  // The 37 by 37 grid covers the bounding box widened by 0.5 on each side, so points outside the
  // polygon are tried too.
  for (int i = 0; i < 37; ++i) {
    for (int j = 0; j < 37; ++j) {
      // Odd fractions keep the samples off the polygon's edges and diagonals.
      double x = minX - 0.5 + (maxX - minX + 1) * (i + 0.3173) / 37;
      double y = minY - 0.5 + (maxY - minY + 1) * (j + 0.4591) / 37;
      int hits = 0;
      for (size_t t = 0; t < tris.size(); t += 3)
        hits += StrictlyInTriangle(poly[tris[t]], poly[tris[t + 1]], poly[tris[t + 2]],
                                   {static_cast<float>(x), static_cast<float>(y)});
      EXPECT_EQ(hits, InsidePolygon(poly, x, y) ? 1 : 0) << "at (" << x << ", " << y << ")";
    }
  }
}

TEST(Triangulator, TilesConvexAndConcavePolygonsInBothWindings) {
  const std::vector<Vector2> square{{0, 0}, {0, 2}, {2, 2}, {2, 0}};
  const std::vector<Vector2> hexagon{{1, 0}, {0.5f, 0.87f}, {-0.5f, 0.87f}, {-1, 0}, {-0.5f, -0.87f}, {0.5f, -0.87f}};
  const std::vector<Vector2> ell{{0, 0}, {3, 0}, {3, 1}, {1, 1}, {1, 3}, {0, 3}};
  const std::vector<Vector2> comb{{0, 0}, {5, 0}, {5, 3}, {4, 3}, {4, 1}, {3, 1},
                                  {3, 3}, {2, 3}, {2, 1}, {1, 1}, {1, 3}, {0, 3}};
  const std::vector<Vector2> star{{0, 3},     {0.7f, 1},      {2.9f, 0.9f},   {1.1f, -0.4f}, {1.8f, -2.4f},
                                  {0, -1.2f}, {-1.8f, -2.4f}, {-1.1f, -0.4f}, {-2.9f, 0.9f}, {-0.7f, 1}};
  // A straight corner in the middle of an edge, and a deep notch whose tip nearly reaches the far side.
  const std::vector<Vector2> straight{{0, 0}, {1, 0}, {2, 0}, {2, 2}, {0, 2}};
  const std::vector<Vector2> notch{{0, 0}, {4, 0}, {4, 4}, {2.1f, 4}, {2, 0.05f}, {1.9f, 4}, {0, 4}};
  struct Case {
    const char* name;
    const std::vector<Vector2>* poly;
  } cases[] = {{"square", &square}, {"hexagon", &hexagon},   {"ell", &ell},    {"comb", &comb},
               {"star", &star},     {"straight", &straight}, {"notch", &notch}};
  for (auto& c : cases) {
    std::string problem;
    ExpectTiles(*c.poly, Triangulator::Triangulate(*c.poly, &problem), c.name);
    EXPECT_EQ(problem, "") << c.name;
    auto rev = Reversed(*c.poly);
    ExpectTiles(rev, Triangulator::Triangulate(rev), (std::string(c.name) + " reversed").c_str());
  }
  // A simple polygon with n corners is cut into n - 2 triangles: the comb has 12 corners, so 10
  // triangles and 30 indices.
  EXPECT_EQ(Triangulator::Triangulate(comb).size(), 3u * (comb.size() - 2));
}

TEST(Triangulator, ReadsXAndYOfSpacePoints) {
  // The differing z values must have no effect: seen from the front this is a unit square, giving
  // two triangles.
  std::vector<Vector3> pts{{0, 0, 5}, {0, 1, -2}, {1, 1, 0}, {1, 0, 9}};
  auto tris = Triangulator::Triangulate(pts);
  ASSERT_EQ(tris.size(), 6u);
  std::vector<Vector2> flat(pts.begin(), pts.end());
  ExpectTiles(flat, tris, "square in space");
}

TEST(Triangulator, BadPolygonsGiveNoTrianglesAndAReason) {
  struct Case {
    const char* name;
    std::vector<Vector2> poly;
  } cases[] = {
      {"empty", {}},
      {"one", {{1, 1}}},
      {"two", {{0, 0}, {1, 1}}},
      {"all one point", {{1, 1}, {1, 1}, {1, 1}}},
      {"on one line", {{0, 0}, {1, 1}, {3, 3}, {2, 2}}},
      {"bow tie", {{0, 0}, {2, 2}, {2, 0}, {0, 2}}},
      {"figure eight through one corner", {{0, 0}, {1, 1}, {2, 0}, {2, 2}, {1, 1}, {0, 2}}},
      {"corner on an edge", {{0, 0}, {4, 0}, {4, 4}, {2, 0}, {0, 4}}},
      {"doubling back", {{0, 0}, {3, 0}, {1, 0}, {1, 2}}},
      {"not a number", {{0, 0}, {1, 0}, {NAN, 1}}},
  };
  for (auto& c : cases) {
    // A fresh string for each row, so a reason left by the row before can't pass for this one's.
    std::string problem;
    EXPECT_TRUE(Triangulator::Triangulate(c.poly, &problem).empty()) << c.name;
    EXPECT_NE(problem, "") << c.name;
  }
}

TEST(Triangulator, RepeatedNeighboursAreSkippedButIndicesStayTheCallers) {
  // Without the repeats, including the last point that closes onto the first, four corners remain
  // and give 6 indices. These must still count positions in the seven points passed in, since the
  // caller looks its vertices up with them.
  const std::vector<Vector2> poly{{0, 0}, {0, 0}, {0, 2}, {2, 2}, {2, 2}, {2, 0}, {0, 0}};
  auto tris = Triangulator::Triangulate(poly);
  ASSERT_EQ(tris.size(), 6u);
  ExpectTiles(poly, tris, "square with repeats");
}

TEST(Triangulator, LargeCrossingOutlineEndsWithoutFill) {
  // A many-pointed zigzag that crosses itself everywhere: must come back, empty.
  std::vector<Vector2> poly;
  for (int i = 0; i < 400; ++i) {
    float a = static_cast<float>(i) * 2.39996f;
    // The two distances cycle separately, 1 to 7 for x and 1 to 5 for y, so successive points jump
    // in and out as well as around.
    poly.push_back({std::cos(a) * (1 + (i % 7)), std::sin(a) * (1 + (i % 5))});
  }
  EXPECT_TRUE(Triangulator::Triangulate(poly).empty());
}

}  // namespace
}  // namespace ib
