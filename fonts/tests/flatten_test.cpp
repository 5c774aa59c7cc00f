// The flattening pen on its own: transform, curve steps, the 3-point rule and the point budget.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "folvex/fonts/script.h"

namespace {

using folvex_fonts::script::Flatten;
using folvex_fonts::script::Point;

// Sets the budget alone. Tests that do not set a transform rely on the defaults of scale 1, no
// shear and no offset.
Flatten pen_with_budget(std::size_t max_points) {
  Flatten pen;
  pen.max_points = max_points;
  return pen;
}

TEST(Flatten, MapsFontUnitsWithScaleShearAndOffset) {
  struct Case {
    double scale, shear, x_offset;
    float x, y;
    Point want;
  };
  // In the third case x is 10 + 0.5 * 4 + 0.5 * 0.25 * 8 = 13: shear acts on the scaled height,
  // while the offset is added unscaled.
  const Case cases[] = {
      {1, 0, 0, 3, 4, {3, 4}},
      {0.5, 0, 0, 4, -8, {2, -4}},
      {0.5, 0.25, 10, 4, 8, {10 + 2 + 1, 4}},  // x_offset + s*x + s*shear*y, s*y
      {0.001, 0.21, 0.6, 0, 1000, {0.6 + 0.21, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "scale " << c.scale << " shear " << c.shear);
    Flatten pen = pen_with_budget(10);
    pen.scale = c.scale;
    pen.shear = c.shear;
    pen.x_offset = c.x_offset;
    pen.move_to(c.x, c.y);
    // The mapped point is visible in current at once, without a close().
    ASSERT_EQ(pen.current.size(), 1u);
    EXPECT_NEAR(pen.current[0].x, c.want.x, 1e-12);
    EXPECT_NEAR(pen.current[0].y, c.want.y, 1e-12);
  }
}

// Closed forms of the two test curves, independent of the Bernstein sums the pen evaluates.
TEST(Flatten, CurvesBecomeEightPointsOnTheCurve) {
  // At t = 1/2 the quadratic passes through (50, 50) and the cubic through (50, 75).
  struct Case {
    const char* name;
    std::function<void(Flatten&)> draw;
    std::function<Point(double)> at;
  };
  const Case cases[] = {
      {"quadratic", [](Flatten& p) { p.quad_to(50, 100, 100, 0); },
       [](double t) {
         return Point{100 * t, 200 * t * (1 - t)};
       }},
      {"cubic", [](Flatten& p) { p.curve_to(0, 100, 100, 100, 100, 0); },
       [](double t) {
         return Point{100 * t * t * (3 - 2 * t), 300 * t * (1 - t)};
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Flatten pen = pen_with_budget(100);
    pen.move_to(0, 0);
    c.draw(pen);
    // The move's point sits at index 0, so step i of the curve, at t = i/8, is at index i.
    ASSERT_EQ(pen.current.size(), 9u);
    for (int i = 1; i <= 8; ++i) {
      const Point want = c.at(i / 8.0);
      EXPECT_NEAR(pen.current[i].x, want.x, 1e-9) << "step " << i;
      EXPECT_NEAR(pen.current[i].y, want.y, 1e-9) << "step " << i;
    }
    EXPECT_EQ(pen.points, 9u);
  }
}

TEST(Flatten, CurveOnAnEmptyContourStartsAtTheGlyphOrigin) {
  Flatten pen = pen_with_budget(100);
  pen.x_offset = 5;
  pen.quad_to(5, 100, 10, 0);  // font units; scale 1, so control points at (10, 100), (15, 0)
  // Eight points and not nine: the implied start is used to evaluate the curve but is not stored.
  ASSERT_EQ(pen.current.size(), 8u);
  // From (5, 0): at t = 1/2 the curve is at (5 + 5, 50).
  EXPECT_NEAR(pen.current[3].x, 10, 1e-9);
  // Index 3 holds step 4, since no start point precedes the steps here.
  EXPECT_NEAR(pen.current[3].y, 50, 1e-9);
}

TEST(Flatten, CloseKeepsOnlyContoursOfThreePointsOrMore) {
  for (int n = 0; n <= 4; ++n) {
    SCOPED_TRACE(n);
    Flatten pen = pen_with_budget(100);
    for (int i = 0; i < n; ++i) {
      if (i == 0) {
        pen.move_to(0, 0);
      } else {
        // The points (1, 1), (2, 4), (3, 9) lie on a parabola, so no three are in line and only
        // their number can decide the outcome.
        pen.line_to(static_cast<float>(i), static_cast<float>(i * i));
      }
    }
    // With n = 0 this closes a contour that was never begun, which must leave nothing behind.
    pen.close();
    EXPECT_TRUE(pen.current.empty());
    ASSERT_EQ(pen.contours.size(), n >= 3 ? 1u : 0u);
    if (n >= 3) {
      EXPECT_EQ(pen.contours[0].size(), static_cast<std::size_t>(n));  // no closing point
    }
  }
}

TEST(Flatten, MoveToFinishesThePreviousContour) {
  Flatten pen = pen_with_budget(100);
  pen.move_to(0, 0);
  pen.line_to(1, 0);
  pen.line_to(1, 1);
  pen.move_to(5, 5);  // keeps the triangle
  pen.line_to(6, 5);
  pen.move_to(9, 9);  // drops the two-point contour
  ASSERT_EQ(pen.contours.size(), 1u);
  EXPECT_EQ(pen.contours[0].size(), 3u);
  // The last contour stays in current, outside contours, until another move or a close ends it.
  ASSERT_EQ(pen.current.size(), 1u);
  EXPECT_EQ(pen.current[0], (Point{9, 9}));
}

// Overflow is raised by the first refused point, not by reaching the limit: a budget of 9 holds
// all 9 points and stays clear. With 8, the move and the first seven curve steps are kept, so a
// curve can be cut short.
TEST(Flatten, BudgetRefusesPointsBeyondTheMaximum) {
  struct Case {
    std::size_t max_points;
    std::size_t want_points;
    bool want_overflow;
  };
  // One move and one curve want 9 points.
  const Case cases[] = {{9, 9, false}, {8, 8, true}, {1, 1, true}, {0, 0, true}, {100, 9, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.max_points);
    Flatten pen = pen_with_budget(c.max_points);
    pen.move_to(0, 0);
    pen.curve_to(0, 10, 10, 10, 10, 0);
    EXPECT_EQ(pen.points, c.want_points);
    EXPECT_EQ(pen.current.size(), c.want_points);
    EXPECT_EQ(pen.overflow, c.want_overflow);
  }
}

// The budget spans the whole glyph: finishing the square does not free its four points, so the
// later move and line are refused as well.
TEST(Flatten, DrawingAfterOverflowHasNoEffect) {
  Flatten pen = pen_with_budget(4);
  pen.move_to(0, 0);
  pen.line_to(1, 0);
  pen.line_to(1, 1);
  pen.line_to(0, 1);
  pen.line_to(0, 2);  // refused
  // Even when its own point is refused, a move must still finish the contour before it, or the
  // square would be lost.
  pen.move_to(5, 5);  // closes the square; the new point is refused
  pen.line_to(6, 6);
  // Nothing was stored since the move, so this adds no second contour.
  pen.close();
  EXPECT_TRUE(pen.overflow);
  EXPECT_EQ(pen.points, 4u);
  ASSERT_EQ(pen.contours.size(), 1u);
  EXPECT_EQ(pen.contours[0].size(), 4u);
}

}  // namespace
