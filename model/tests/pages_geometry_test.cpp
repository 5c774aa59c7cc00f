// Page geometry: rectangles, the shown box, rotation, user unit, the view matrix and the shown
// size.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "folvex/cos/parser.h"
#include "pages_test_support.h"

namespace folvex_model_tests {
namespace {

namespace pages = folvex_model::pages;
using folvex_cos::object::Array;
using folvex_cos::object::Dict;
using folvex_cos::object::Object;

Object parse(std::string_view text) {
  folvex_cos::parser::Lexer lexer(
      std::span(reinterpret_cast<const std::uint8_t *>(text.data()), text.size()));
  auto object = lexer.object();
  // EXPECT records the failure and goes on, so text that does not parse reaches the caller as an
  // empty Object.
  EXPECT_TRUE(object.has_value()) << text;
  return object ? std::move(*object) : Object();
}

// A document whose object 5 is 612 and object 6 is 180, for values given by reference.
Document numbers_document() {
  // Object 7 is a box whose third number is itself a reference, so reading it resolves twice: 7 0
  // R to the array, then 5 0 R to 612.
  return open_objects({{1, "<< /Type /Catalog /Pages 2 0 R >>"},
                       {2, "<< /Type /Pages /Kids [] /Count 0 >>"},
                       {5, "612"},
                       {6, "180"},
                       {7, "[0 0 5 0 R 792]"}});
}

// A page whose dictionary is the given text.
pages::Page page_of(std::string_view dict) {
  // Text that is not a dictionary gives a page without entries. The id 9 0 names no object of
  // numbers_document(), so the geometry has to come from the dictionary alone.
  const Object parsed = parse(dict);
  return pages::Page{parsed.as_dict() ? *parsed.as_dict() : Dict{}, {9, 0}};
}

TEST(PageGeometryTest, ReadsRectangles) {
  const Document doc = numbers_document();
  struct Case {
    std::string text;
    std::optional<pages::Rect> expected;
  };
  // Corners are sorted on each axis: [-10.5 20 30 -40] spans x from -10.5 to 30 and y from -40 to
  // 20. Exactly four numbers must remain: passing over /A leaves four, while (612) is a string and
  // leaves only three.
  const std::vector<Case> cases = {
      {"[0 0 612 792]", pages::Rect{0, 0, 612, 792}},
      {"[612 792 0 0]", pages::Rect{0, 0, 612, 792}},
      {"[-10.5 20 30 -40]", pages::Rect{-10.5, -40, 30, 20}},
      {"[0 0 /A 612 792]", pages::Rect{0, 0, 612, 792}},
      {"[0 0 5 0 R 792]", pages::Rect{0, 0, 612, 792}},
      {"7 0 R", pages::Rect{0, 0, 612, 792}},
      {"[0 0 612 792 1]", std::nullopt},
      {"[0 0 612]", std::nullopt},
      {"[0 0 (612) 792]", std::nullopt},
      {"/MediaBox", std::nullopt},
      {"99 0 R", std::nullopt},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.text);
    const Object value = parse(c.text);
    EXPECT_EQ(pages::rect(doc, &value), c.expected);
  }
  // A null pointer stands for an entry the page does not have.
  EXPECT_EQ(pages::rect(doc, nullptr), std::nullopt);
  // PDF text has no way to write infinity or NaN, so these arrays are built directly instead of
  // parsed.
  for (const double bad : {std::numeric_limits<double>::infinity(), std::nan("")}) {
    const Object value(Array{Object(0), Object(0), Object(bad), Object(792)});
    EXPECT_EQ(pages::rect(doc, &value), std::nullopt);
  }
}

TEST(PageGeometryTest, ShowsTheCropBoxWithinTheMediaBox) {
  const Document doc = numbers_document();
  struct Case {
    std::string dict;
    pages::Rect expected;
  };
  // The crop box is cut to the media box: [100 100 700 900] keeps its lower-left corner and ends
  // at 612 and 792. When nothing is left, the whole media box is shown; a crop box that starts at
  // x = 612 only touches the edge and counts as nothing. A malformed media box gives way to the
  // default one.
  const std::vector<Case> cases = {
      {"<< >>", {0, 0, 612, 792}},
      {"<< /MediaBox [0 0 200 300] >>", {0, 0, 200, 300}},
      {"<< /MediaBox [0 0 612 792 5] >>", {0, 0, 612, 792}},
      {"<< /MediaBox [0 0 612 792] /CropBox [100 100 700 900] >>", {100, 100, 612, 792}},
      {"<< /MediaBox [0 0 612 792] /CropBox [700 800 900 1000] >>", {0, 0, 612, 792}},
      {"<< /MediaBox [0 0 612 792] /CropBox [612 0 700 792] >>", {0, 0, 612, 792}},
      {"<< /MediaBox [0 0 612 792] /CropBox [10 20 30] >>", {0, 0, 612, 792}},
      {"<< /MediaBox 7 0 R /CropBox [50 50 60 60] >>", {50, 50, 60, 60}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.dict);
    EXPECT_EQ(page_of(c.dict).crop(doc), c.expected);
  }
}

TEST(PageGeometryTest, RotationIsAQuarterTurnMultiple) {
  const Document doc = numbers_document();
  struct Case {
    std::string rotate;
    int expected;
  };
  // Whole values are brought into 0 to 359 and then down to a quarter turn: 450 becomes 90, and -1
  // becomes 359 and so 270. A real number counts when it is whole, so 135.0 gives 90 but 90.5
  // gives 0. 3600000000090 does not fit 32 bits, so it must be reduced before it is narrowed to
  // int.
  const std::vector<Case> cases = {
      {"", 0},
      {"0", 0},
      {"90", 90},
      {"-90", 270},
      {"45", 0},
      {"450", 90},
      {"135.0", 90},
      {"90.5", 0},
      {"-1", 270},
      {"720", 0},
      {"/R90", 0},
      {"6 0 R", 180},
      {"3600000000090", 90},
      {"(90)", 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.rotate);
    // The empty case means no /Rotate entry at all, which differs from an entry of the wrong type.
    const std::string dict = c.rotate.empty() ? "<< >>" : "<< /Rotate " + c.rotate + " >>";
    EXPECT_EQ(page_of(dict).rotation(doc), c.expected);
  }
}

TEST(PageGeometryTest, UserUnitIsBetweenOneAndTheLimit) {
  const Document doc = numbers_document();
  struct Case {
    std::string unit;
    double expected;
  };
  // Values under 1 are raised to 1 and 100000 is cut to 75000; a value that is not a number counts
  // as 1.
  const std::vector<Case> cases = {
      {"", 1},  {"2", 2},          {"2.5", 2.5}, {"0.5", 1},
      {"1", 1}, {"100000", 75000}, {"/Two", 1},  {"5 0 R", 612},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.unit);
    const std::string dict = c.unit.empty() ? "<< >>" : "<< /UserUnit " + c.unit + " >>";
    EXPECT_EQ(page_of(dict).user_unit(doc), c.expected);
  }
  // NaN compares false with both limits, so a plain clamp would let it through.
  pages::Page nan_unit = page_of("<< >>");
  nan_unit.dict.set("UserUnit", Object(std::nan("")));
  EXPECT_EQ(nan_unit.user_unit(doc), 1);
}

struct Point {
  double x;
  double y;
  // Exact comparison works because the cases use whole numbers and halves, which doubles hold
  // without rounding.
  friend bool operator==(const Point &, const Point &) = default;
};

// PDF's matrix order: a and b carry x, c and d carry y, and e and f are added last. Swapping b and
// c would turn the page the other way.
Point apply(const pages::Matrix &m, Point p) {
  return {m.a * p.x + m.c * p.y + m.e, m.b * p.x + m.d * p.y + m.f};
}

// The displayed page's corners land on the user-space corners a reader turning the page would
// expect: /Rotate 90 is a quarter turn clockwise, so the displayed lower-left corner is the
// user-space lower-right corner.
TEST(PageGeometryTest, ViewMatrixMapsTheDisplayedPageOntoUserSpace) {
  const Document doc = numbers_document();
  struct Case {
    int rotate;
    Point displayed_origin; // user space of the displayed lower-left corner
    Point displayed_far;    // user space of the displayed upper-right corner
    Point displayed_right;  // user space of the displayed lower-right corner
    // Width and height as displayed, so they change places at 90 and 270.
    std::pair<double, double> size;
  };
  // Box (10, 20) to (110, 220): 100 wide, 200 high.
  const std::vector<Case> cases = {
      {0, {10, 20}, {110, 220}, {110, 20}, {100, 200}},
      {90, {110, 20}, {10, 220}, {110, 220}, {200, 100}},
      {180, {110, 220}, {10, 20}, {10, 220}, {100, 200}},
      {270, {10, 220}, {110, 20}, {10, 20}, {200, 100}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.rotate);
    const pages::Page page =
        page_of("<< /MediaBox [10 20 110 220] /Rotate " + std::to_string(c.rotate) + " >>");
    // Three corners settle all six coefficients. For 90, the origin gives e = 110 and f = 20, the
    // lower-right corner gives a = 0 and b = 1, and the far corner then gives c = -1 and d = 0.
    const pages::Matrix m = page.view_matrix(doc);
    const auto [width, height] = page.display_size(doc);
    EXPECT_EQ(std::make_pair(width, height), c.size);
    EXPECT_EQ(apply(m, {0, 0}), c.displayed_origin);
    EXPECT_EQ(apply(m, {width, height}), c.displayed_far);
    EXPECT_EQ(apply(m, {width, 0}), c.displayed_right);
  }

  const pages::Page letter = page_of("<< /MediaBox [0 0 612 792] /Rotate 90 >>");
  EXPECT_EQ(letter.display_size(doc), std::make_pair(792.0, 612.0));
  EXPECT_EQ(apply(letter.view_matrix(doc), {0, 0}), (Point{612, 0}));
}

TEST(PageGeometryTest, UserUnitScalesTheShownSizeAndTheMatrix) {
  const Document doc = numbers_document();
  const pages::Page page = page_of("<< /MediaBox [10 20 110 220] /Rotate 90 /UserUnit 2 >>");
  // The box is 100 by 200; the quarter turn makes it 200 by 100 and the unit doubles both.
  EXPECT_EQ(page.display_size(doc), std::make_pair(400.0, 200.0));
  // The matrix runs from the shown page back to user space, so a unit of 2 appears as 0.5. For the
  // point (400, 200) below, x is 110 - 0.5 * 200 = 10 and y is 20 + 0.5 * 400 = 220.
  EXPECT_EQ(page.view_matrix(doc), (pages::Matrix{0, 0.5, -0.5, 0, 110, 20}));
  // A point of the shown page, in points, maps into the box.
  EXPECT_EQ(apply(page.view_matrix(doc), {400, 200}), (Point{10, 220}));
}

} // namespace
} // namespace folvex_model_tests
