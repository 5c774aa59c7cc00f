/*
 * Checks corner ordering and the fitting of projective maps between two quads. The ordering tests
 * compare results exactly, since order_quad only rearranges the corners it is given. The
 * homography tests fit with from_points, send points through map and compare within small
 * tolerances. Shapes that cannot be used must come back as an empty result from either function.
 */
#include <algorithm>
#include <cmath>

#include <gtest/gtest.h>

#include "folvex/geom/perspective.h"

using folvex_geom::perspective::Homography;
using folvex_geom::perspective::order_quad;
using folvex_geom::perspective::Point;
using folvex_geom::perspective::Quad;

TEST(OrderQuad, PutsSquareCornersInCanonicalOrderFromAnyInputOrder) {
  const Quad canonical{Point{0, 0}, {10, 0}, {10, 10}, {0, 10}};
  std::array<int, 4> perm{0, 1, 2, 3};
  // next_permutation stops on wrapping round to sorted order, so perm has to start sorted for the
  // loop to reach the 24 input orders.
  do {
    Quad in{canonical[perm[0]], canonical[perm[1]], canonical[perm[2]], canonical[perm[3]]};
    auto out = order_quad(in);
    ASSERT_TRUE(out);
    EXPECT_EQ(*out, canonical);
  } while (std::next_permutation(perm.begin(), perm.end()));
}

TEST(OrderQuad, OrdersASkewedSheet) {
  // The corner sums x + y are 710, 70, 400 and 350, so {40, 30} leads and the rest follow by
  // angle.
  auto out = order_quad({Point{310, 400}, {40, 30}, {20, 380}, {300, 50}});
  ASSERT_TRUE(out);
  EXPECT_EQ(*out, (Quad{Point{40, 30}, {300, 50}, {310, 400}, {20, 380}}));
}

// The inside point {2, 2} sorts next to {0, 0} at the same angle and makes a turn of -20. A point
// on a line or a repeated corner makes a turn of 0.
TEST(OrderQuad, RefusesShapesThatAreNotStrictlyConvex) {
  struct Case {
    const char *name;
    Quad q;
  } cases[] = {
      {"collinear", {Point{0, 0}, {1, 1}, {2, 2}, {3, 3}}},
      {"one inside the others' triangle", {Point{0, 0}, {10, 0}, {0, 10}, {2, 2}}},
      {"three on a line", {Point{0, 0}, {5, 0}, {10, 0}, {5, 5}}},
      {"repeated corner", {Point{0, 0}, {0, 0}, {10, 10}, {0, 10}}},
      {"not finite", {Point{0, 0}, {NAN, 0}, {10, 10}, {0, 10}}},
      {"infinite", {Point{0, 0}, {INFINITY, 0}, {10, 10}, {0, 10}}},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_FALSE(order_quad(c.q));
  }
}

TEST(Homography, MapsEachSourcePointOntoItsDestinationAndBack) {
  const Quad from{Point{0, 0}, {800, 0}, {800, 600}, {0, 600}};
  const Quad to{Point{102.5, 40}, {700, 90.25}, {760, 580}, {60, 530}};
  auto h = Homography::from_points(from, to);
  ASSERT_TRUE(h);
  EXPECT_EQ(h->h[8], 1.0);
  auto back = Homography::from_points(to, from);
  ASSERT_TRUE(back);
  for (int i = 0; i < 4; ++i) {
    double w = 0;
    Point p = h->map(from[i].x, from[i].y, w);
    EXPECT_NEAR(p.x, to[i].x, 1e-9);
    EXPECT_NEAR(p.y, to[i].y, 1e-9);
  }
  // A point inside: forward then back returns it.
  double w = 0;
  Point mid = h->map(333, 222, w);
  Point again = back->map(mid.x, mid.y, w);
  // The tolerance is wider than above because the rounding of two fitted maps adds up.
  EXPECT_NEAR(again.x, 333, 1e-7);
  EXPECT_NEAR(again.y, 222, 1e-7);
}

TEST(Homography, RecoversAKnownProjectiveMap) {
  const Homography known{{1.2, 0.1, 30, -0.05, 0.9, 12, 0.0004, -0.0002, 1}};
  const Quad from{Point{0, 0}, {500, 0}, {500, 400}, {0, 400}};
  Quad to;
  for (int i = 0; i < 4; ++i) {
    double w = 0;
    to[i] = known.map(from[i].x, from[i].y, w);
  }
  auto h = Homography::from_points(from, to);
  ASSERT_TRUE(h);
  // Entries can be compared one by one only because both maps have h[8] equal to 1; scaling all
  // nine numbers would describe the same map.
  for (int i = 0; i < 9; ++i) EXPECT_NEAR(h->h[i], known.h[i], 1e-9) << i;
}

TEST(Homography, RefusesDegenerateAndNonFinitePoints) {
  const Quad rect{Point{0, 0}, {10, 0}, {10, 10}, {0, 10}};
  EXPECT_FALSE(Homography::from_points(rect, {Point{0, 0}, {1, 1}, {2, 2}, {3, 3}}));
  EXPECT_FALSE(Homography::from_points({Point{0, 0}, {1, 1}, {2, 2}, {3, 3}}, rect));
  EXPECT_FALSE(Homography::from_points(rect, {Point{0, 0}, {0, 0}, {0, 0}, {0, 0}}));
  EXPECT_FALSE(Homography::from_points(rect, {Point{0, 0}, {NAN, 0}, {10, 10}, {0, 10}}));
}
