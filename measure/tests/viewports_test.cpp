// Scales of page viewports and the conversions between the displayed page and user space.
#include <gtest/gtest.h>

#include <cmath>

#include "folvex/measure/scale.h"
#include "support.h"

namespace folvex_measure_tests {
namespace {

using folvex_cos::object::Object;
using folvex_cos::object::ObjRef;
using folvex_measure::Point;
using folvex_measure::Scale;

// A viewport with a box and a scale of `factor` feet per point.
std::string viewport(const std::string &box, double factor) {
  // std::to_string writes fixed notation with six decimals, so 2 becomes 2.000000. PDF numbers
  // have no exponent form, so a factor written as 1e-05 would not parse.
  const std::string f = std::to_string(factor);
  return "<< /Type /Viewport /BBox " + box + " /Measure << /Subtype /RL /X [<< /U (ft) /C " + f +
         " >>] /D [<< /U (ft) /C 1 >>] /A [<< /U (ft^2) /C 1 >>] >> >>";
}

// The default scale is UserUnit / 72 inches per unit. A value below 1, or one that is not a
// number, counts as 1, and a huge one is held at 75000. The last row reads the value through a
// reference to object 10, which holds 3.
TEST(ScaleAt, DefaultScaleAndUserUnit) {
  struct Case {
    std::string entries;
    double factor;
  };
  const std::vector<Case> cases = {
      {"", 1.0 / 72},
      {"/UserUnit 2", 2.0 / 72},
      {"/UserUnit 0.5", 1.0 / 72},
      {"/UserUnit /Big", 1.0 / 72},
      {"/UserUnit 100000", 75000.0 / 72},
      {"/UserUnit 10 0 R", 3.0 / 72},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.entries);
    const auto doc = one_page(c.entries, {"3"});
    const auto scale = folvex_measure::scale_at(doc, 0, {10, 10});
    ASSERT_TRUE(scale) << scale.error().message();
    // The comparison is exact, so the factor has to come out as the same double as UserUnit / 72.
    // A different order of operations could round differently and fail here.
    EXPECT_EQ(scale->x_factor, c.factor);
    EXPECT_EQ(scale->unit, "in");
    EXPECT_EQ(scale->area_unit, "in^2");
    EXPECT_EQ(scale->precision, 2);
  }
  const auto doc = one_page("");
  // The ratio text carries the full digits of 1/72, although the scale's display precision is 2.
  EXPECT_EQ(folvex_measure::scale_at(doc, 0, {0, 0})->ratio, "1 pt = 0.013888888888888888 in");
}

// The last viewport whose box holds the point decides. Edges count as inside, and reversed corners
// are put in order. A viewport with a malformed box is skipped, so the earlier one answers with 2.
// Once a box matches, though, a bad or absent measure is an error and does not fall back to the
// default scale. The default shows as 0.013889, which is 1/72 to six decimals.
TEST(ScaleAt, ViewportLookupTable) {
  struct Case {
    std::string name;
    std::string vp;
    Point point;
    std::string expected; // the factor, or the error
  };
  const std::vector<Case> cases = {
      {"on the edge", "[" + viewport("[0 0 100 100]", 2) + "]", {100, 0}, "2"},
      {"reversed box", "[" + viewport("[100 100 0 0]", 2) + "]", {50, 50}, "2"},
      {"outside", "[" + viewport("[0 0 100 100]", 2) + "]", {101, 50}, "0.013889"},
      {"later one wins", "[" + viewport("[0 0 100 100]", 2) + viewport("[50 50 200 200]", 3) + "]", {60, 60}, "3"},
      {"five numbers skipped", "[" + viewport("[0 0 100 100]", 2) + viewport("[0 0 100 100 5]", 3) + "]", {60, 60}, "2"},
      {"a name in the box skipped", "[" + viewport("[0 0 100 100]", 2) + viewport("[0 0 /x 100]", 3) + "]", {60, 60}, "2"},
      {"box by reference", "[<< /BBox 10 0 R /Measure 11 0 R >>]", {5, 5}, "4"},
      {"unreadable measure", "[<< /BBox [0 0 10 10] /Measure << /Subtype /GEO >> >>]", {5, 5}, "only rectilinear measurement scales are supported"},
      {"no measure", "[<< /BBox [0 0 10 10] >>]", {5, 5}, "viewport has no measurement scale"},
      {"not an array", "<< >>", {5, 5}, "invalid page viewports"},
      {"non-dictionaries skipped", "[1 (x) null]", {5, 5}, "0.013889"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    // Every case gets objects 10 and 11, a box and a measure with factor 4, but only the row with
    // references uses them.
    const auto doc = one_page("/VP " + c.vp, {"[0 0 10 10]",
                                              "<< /X [<< /U (m) /C 4 >>] /D [<< /U (m) /C 1 >>] "
                                              "/A [<< /U (m2) /C 1 >>] >>"});
    const auto scale = folvex_measure::scale_at(doc, 0, c.point);
    std::string got;
    if (scale) {
      got = std::to_string(scale->x_factor);
      // Trailing zeros go first and then a bare point: 2.000000 becomes "2." and then "2". The
      // point stops the erasing, so zeros of the whole part would survive.
      got.erase(got.find_last_not_of('0') + 1);
      if (got.back() == '.')
        got.pop_back();
    } else {
      got = scale.error().message();
    }
    EXPECT_EQ(got, c.expected);
  }
}

TEST(ScaleAt, RefusesBadPointsAndPages) {
  const auto doc = one_page("");
  EXPECT_EQ(folvex_measure::scale_at(doc, 0, {NAN, 0}).error().message(),
            folvex_measure::geometry_message);
  // This point is finite but beyond the coordinate range, and it gets the same message as NaN.
  EXPECT_EQ(folvex_measure::scale_at(doc, 0, {0, -1.5e9}).error().message(),
            folvex_measure::geometry_message);
  // Page indexes start at 0, so 1 is already past the end of a one-page document.
  EXPECT_EQ(folvex_measure::scale_at(doc, 1, {0, 0}).error().message(),
            "measurement page does not exist");
}

TEST(SetScale, AppendsViewportsAndTheNewestWins) {
  auto doc = one_page("");
  const Scale two = *Scale::make("ft", 1, 2);
  const Scale three = *Scale::make("m", 3, 3);
  ASSERT_TRUE(folvex_measure::set_scale(doc, 0, {0, 0, 100, 100}, "Plan", two));
  ASSERT_TRUE(folvex_measure::set_scale(doc, 0, {0, 0, 100, 100}, "Plan", three));
  // Both viewports cover the same box, so the answer depends on order alone: set_scale appends,
  // and the lookup prefers the later entry. An error result would not compare equal to a Scale, so
  // this also checks that the lookup succeeded.
  EXPECT_EQ(folvex_measure::scale_at(doc, 0, {50, 50}), three);
  // Object 3 is the page that one_page builds. Reading its VP array directly shows that the older
  // viewport is still stored in front, though scale_at no longer picks it here.
  const auto stored = doc.get(3);
  const auto *vp = stored->as_dict()->get("VP")->as_array();
  ASSERT_NE(vp, nullptr);
  ASSERT_EQ(vp->size(), 2u);
  const auto *first = vp->front().as_dict();
  EXPECT_EQ(first->name("Type"), "Viewport");
  EXPECT_EQ(first->get("Name")->as_string()->to_text(), "Plan");
  // Box numbers are stored as reals even when they are whole, as 100 is here.
  EXPECT_EQ(first->get("BBox")->as_array()->at(2).kind(), Object::Kind::Real);
  // Reading the stored measure back gives a Scale equal to the one passed in, so writing and
  // reading must stay in step.
  EXPECT_EQ(Scale::read(doc, *first->get("Measure")), two);
}

TEST(SetScale, RefusalsTable) {
  const Scale scale = *Scale::make("ft", 1, 2);
  struct Case {
    std::string name;
    std::array<double, 4> box;
    std::string viewport_name;
    std::size_t page;
    std::string expected;
  };
  // The first two rows also name a missing page, 7, and still get the viewport message, so the box
  // and name are checked before the page is looked up. The name limit is inclusive: 256 bytes pass
  // and 257 do not.
  const std::vector<Case> cases = {
      {"zero width", {0, 0, 0, 10}, "a", 7, "viewport needs a positive rectangle and a name of at most 256 bytes"},
      {"long name", {0, 0, 10, 10}, std::string(257, 'n'), 7, "viewport needs a positive rectangle and a name of at most 256 bytes"},
      {"NaN", {0, NAN, 10, 10}, "a", 0, folvex_measure::geometry_message},
      {"no such page", {0, 0, 10, 10}, "a", 7, "measurement page does not exist"},
      {"name of 256", {0, 0, 10, 10}, std::string(256, 'n'), 0, "ok"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    auto doc = one_page("");
    const auto set = folvex_measure::set_scale(doc, c.page, c.box, c.viewport_name, scale);
    EXPECT_EQ(set ? std::string("ok") : set.error().message(), c.expected);
  }
  // Scale is a plain value that can be changed after `make` has checked it, so set_scale checks it
  // again before writing.
  Scale bad = scale;
  bad.unit.clear();
  auto doc = one_page("");
  EXPECT_EQ(folvex_measure::set_scale(doc, 0, {0, 0, 1, 1}, "a", bad).error().message(),
            "unit labels must be 1 to 24 printable characters");
  auto not_array = one_page("/VP 5");
  EXPECT_EQ(folvex_measure::set_scale(not_array, 0, {0, 0, 1, 1}, "a", scale).error().message(),
            "invalid page viewports");
}

// The limit counts entries in the array, not usable scales: these 1024 viewports have no measure
// at all, yet they leave no room for another.
TEST(SetScale, PageOf1024ViewportsIsFull) {
  std::string many = "[";
  for (int i = 0; i < 1024; ++i)
    many += "<< /BBox [0 0 1 1] >> ";
  many += "]";
  auto doc = one_page("/VP " + many);
  const Scale scale = *Scale::make("ft", 1, 2);
  EXPECT_EQ(folvex_measure::set_scale(doc, 0, {0, 0, 1, 1}, "a", scale).error().message(),
            "page has too many measurement viewports");
}

TEST(SetScale, ViewportsByReferenceKeepTheReference) {
  auto doc = one_page("/VP 10 0 R", {"[]"});
  const Scale scale = *Scale::make("ft", 1, 2);
  ASSERT_TRUE(folvex_measure::set_scale(doc, 0, {0, 0, 10, 10}, "a", scale));
  // The new viewport goes into object 10, and the page keeps its reference. Writing a direct array
  // into the page instead would leave anything else that refers to object 10 with the old list.
  EXPECT_EQ(doc.get(3)->as_dict()->get("VP")->as_ref(), (ObjRef{10, 0}));
  EXPECT_EQ(doc.get(10)->as_array()->size(), 1u);
  EXPECT_EQ(folvex_measure::scale_at(doc, 0, {5, 5}), scale);
}

TEST(ViewConversions, RoundTripOnTurnedPages) {
  for (int rotate : {0, 90, 180, 270}) {
    SCOPED_TRACE(rotate);
    const auto doc = one_page("/CropBox [10 20 310 520] /Rotate " + std::to_string(rotate));
    // The crop box is 300 by 500, so the view is 500 by 300 on a quarter turn. These points fit
    // both shapes, which is why the user-space x must fall between 10 and 310 for every rotation.
    for (const Point view : {Point{0, 0}, Point{12.5, 40.25}, Point{299, 1}}) {
      const auto user = folvex_measure::view_to_user(doc, 0, view);
      ASSERT_TRUE(user);
      EXPECT_GE(user->x, 10 - 1e-9);
      EXPECT_LE(user->x, 310 + 1e-9);
      const auto back = folvex_measure::user_to_view(doc, 0, *user);
      ASSERT_TRUE(back);
      EXPECT_NEAR(back->x, view.x, 1e-9);
      EXPECT_NEAR(back->y, view.y, 1e-9);
    }
  }
  // The top-left corner of an unrotated page is the crop box's upper-left corner.
  const auto plain = one_page("/CropBox [10 20 310 520]");
  EXPECT_EQ(folvex_measure::view_to_user(plain, 0, {0, 0}), (Point{10, 520}));
  const auto turned = one_page("/CropBox [10 20 310 520] /Rotate 90");
  // A quarter turn clockwise brings the lower-left corner of the crop box to the top left of the
  // view.
  EXPECT_EQ(folvex_measure::view_to_user(turned, 0, {0, 0}), (Point{10, 20}));
  EXPECT_EQ(folvex_measure::view_to_user(plain, 0, {INFINITY, 0}).error().message(),
            folvex_measure::geometry_message);
  EXPECT_EQ(folvex_measure::user_to_view(plain, 3, {0, 0}).error().message(),
            "measurement page does not exist");
}

TEST(ViewConversions, UserUnitScalesTheView) {
  const auto doc = one_page("/UserUnit 2");
  const auto user = folvex_measure::view_to_user(doc, 0, {100, 0});
  ASSERT_TRUE(user);
  // One user unit covers two view units, so 100 across is 50 in user space. The view's top edge is
  // y = 792, the top of the media box, because this page has no crop box.
  EXPECT_EQ(*user, (Point{50, 792}));
  EXPECT_EQ(folvex_measure::user_to_view(doc, 0, *user), (Point{100, 0}));
}

} // namespace
} // namespace folvex_measure_tests
