// Geometry checks, readings, reading measurements back and the CSV export.
#include <gtest/gtest.h>

#include "folvex/measure/measurement.h"
#include "support.h"

namespace folvex_measure_tests {
namespace {

using folvex_measure::MeasureKind;
using folvex_measure::Point;
using folvex_measure::Scale;

// Checks the geometry rules, the computed readings, the listing of annotations, the lookup of a
// single annotation and the CSV export. Geometry and reading tests work on bare point lists, while
// listing and lookup parse small documents whose annotations are written out as text. The helper
// here turns a validation result into ok or its message, so that one table can hold both outcomes.
std::string check(MeasureKind kind, std::vector<Point> points) {
  const auto result = folvex_measure::validate_geometry(kind, points);
  return result ? std::string("ok") : result.error().message();
}

TEST(ValidateGeometry, Table) {
  struct Case {
    std::string name;
    MeasureKind kind;
    std::vector<Point> points;
    std::string expected;
  };
  // Neighbouring points differ, so the number of vertices is the sole thing wrong with this path.
  std::vector<Point> many(2049, Point{0, 0});
  for (std::size_t i = 0; i < many.size(); ++i)
    many[i] = {static_cast<double>(i), 0};
  // In the bow tie, the edges (0, 0)-(10, 10) and (10, 0)-(0, 10) cross at (5, 5). In the touching
  // case, vertex (5, 0) lies on the first edge, which is refused as well. A last point equal to
  // the first is accepted for an area, and so are collinear points: zero area is not a matter for
  // this check.
  const std::vector<Case> cases = {
      {"distance", MeasureKind::Distance, {{0, 0}, {1, 0}}, "ok"},
      {"same two points", MeasureKind::Distance, {{0, 0}, {0, 0}}, "adjacent measurement vertices must be distinct"},
      {"three points", MeasureKind::Distance, {{0, 0}, {1, 0}, {2, 0}}, "distance needs exactly two points"},
      {"perimeter of one", MeasureKind::Perimeter, {{0, 0}}, "perimeter needs at least two points"},
      {"area of two", MeasureKind::Area, {{0, 0}, {1, 0}}, "area needs at least three points"},
      {"closing duplicate", MeasureKind::Area, {{0, 0}, {10, 0}, {0, 10}, {0, 0}}, "ok"},
      {"collinear area", MeasureKind::Area, {{0, 0}, {1, 0}, {2, 0}}, "ok"},
      {"bow tie", MeasureKind::Area, {{0, 0}, {10, 10}, {10, 0}, {0, 10}}, "area boundary must not intersect itself"},
      {"touching vertex", MeasureKind::Area, {{0, 0}, {10, 0}, {10, 10}, {5, 0}, {0, 10}}, "area boundary must not intersect itself"},
      {"square", MeasureKind::Area, {{0, 0}, {10, 0}, {10, 10}, {0, 10}}, "ok"},
      {"NaN", MeasureKind::Perimeter, {{0, 0}, {NAN, 1}}, folvex_measure::geometry_message},
      {"too far", MeasureKind::Perimeter, {{0, 0}, {1e9 + 1, 1}}, folvex_measure::geometry_message},
      {"at the limit", MeasureKind::Perimeter, {{0, 0}, {1e9, -1e9}}, "ok"},
      {"2049 vertices", MeasureKind::Perimeter, many, folvex_measure::geometry_message},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(check(c.kind, c.points), c.expected);
  }
}

TEST(Reading, DefaultScaleExamples) {
  const Scale inches = *Scale::make("in", 2, 1.0 / 72);
  const auto distance = folvex_measure::reading(MeasureKind::Distance, std::vector<Point>{{0, 0}, {72, 0}}, inches);
  ASSERT_TRUE(distance);
  // Compared exactly: 72 points times 1/72 must give 1 without a rounding error.
  EXPECT_EQ(distance->value, 1);
  EXPECT_EQ(distance->text, "1.00 in");
  EXPECT_EQ(distance->dx, 1);
  EXPECT_EQ(distance->dy, 0);
  EXPECT_EQ(distance->angle, 0);
  EXPECT_EQ(distance->unit, "in");

  // 72 by 72 points is 5184 square points; times 1/72 twice, that is 1 in^2.
  const std::vector<Point> square{{0, 0}, {72, 0}, {72, 72}, {0, 72}};
  const auto area = folvex_measure::reading(MeasureKind::Area, square, inches);
  ASSERT_TRUE(area);
  EXPECT_EQ(area->text, "1.00 in^2");
  EXPECT_EQ(area->unit, "in^2");
  EXPECT_EQ(area->length, 3); // the open path: no closing edge
  const auto perimeter = folvex_measure::reading(MeasureKind::Perimeter, square, inches);
  EXPECT_EQ(perimeter->value, 3);
  // The angle runs from the first vertex to the last, here (0, 0) to (0, 72). The first edge alone
  // would give 0 and the last edge 180.
  EXPECT_EQ(perimeter->angle, 90);

  // With no decimals, the decimal point goes away too.
  const Scale whole = *Scale::make("in", 0, 1.0 / 72);
  EXPECT_EQ(folvex_measure::reading(MeasureKind::Distance, std::vector<Point>{{0, 0}, {72, 0}}, whole)->text, "1 in");

  // An empty path is read as zero and not refused; vertex counts are left to validate_geometry.
  const auto none = folvex_measure::reading(MeasureKind::Distance, {}, inches);
  ASSERT_TRUE(none);
  EXPECT_EQ(none->value, 0);
  EXPECT_EQ(none->text, "0.00 in");
  EXPECT_EQ(none->angle, 0);
}

TEST(Reading, RoundsTiesToEven) {
  struct Case {
    double value;
    std::string text;
  };
  // 0.125 and 0.375 are exact in binary, so both are true ties: 0.12 and 0.38 end in the even
  // digit. 0.1 + 0.2 lies slightly above 0.3 and must not show that in the text.
  const std::vector<Case> cases = {{0.125, "0.12 u"}, {0.375, "0.38 u"}, {0.1 + 0.2, "0.30 u"}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.text);
    // A distance of one point under a scale of `value` units per point.
    const Scale scale = *Scale::make("u", 2, c.value);
    EXPECT_EQ(folvex_measure::reading(MeasureKind::Distance, std::vector<Point>{{0, 0}, {1, 0}}, scale)->text, c.text);
  }
}

TEST(Reading, LargeValuesStayFiniteAndBadScaleIsRefused) {
  Scale huge = *Scale::make("u", 2, 1e12);
  // Set by hand, because make puts the whole conversion in the x and y factors and leaves this one
  // at 1.
  huge.distance_factor = 1e12;
  // There and back is 4e9 points; times 1e12 twice, that is 4e33.
  const auto large = folvex_measure::reading(MeasureKind::Perimeter,
                                                std::vector<Point>{{-1e9, 0}, {1e9, 0}, {-1e9, 0}}, huge);
  EXPECT_TRUE(large);
  huge.area_factor = 1e12;
  huge.y_factor = 1e12;
  const std::vector<Point> big{{-1e9, -1e9}, {1e9, -1e9}, {1e9, 1e9}, {-1e9, 1e9}};
  const auto area = folvex_measure::reading(MeasureKind::Area, big, huge);
  ASSERT_TRUE(area); // 4e18 · 1e36: still finite
  Scale bad = huge;
  // The fields are public, so a scale can turn invalid after make; reading has to check it again.
  bad.precision = 8;
  EXPECT_EQ(folvex_measure::reading(MeasureKind::Area, big, bad).error().message(),
            "precision must be between 0 and 6 decimal places");
}

std::string measure_dict(const std::string &intent, const std::string &rest) {
  return "<< /Type /Annot /Subtype /Line /IT /" + intent + " " + rest + " >>";
}

// One unit per point, so expected values can be read straight off the coordinates.
const std::string measure_entry =
    "/Measure << /Subtype /RL /R (1 pt = 1 u) /X [<< /U (u) /C 1 >>] /D [<< /U (u) /C 1 >>] "
    "/A [<< /U (u^2) /C 1 >>] >>";

TEST(List, MeasurementsAndUnsupportedOnes) {
  // The strings become objects 10 to 17 in order, matching the references in Annots.
  const auto doc = one_page(
      "/Annots [10 0 R 11 0 R 12 0 R 13 0 R 14 0 R 15 0 R 16 0 R 17 0 R]",
      {
          measure_dict("LineDimension", measure_entry + " /L [0 0 3 4] /NM (n1) /T (me) /QvMeasureLabel (wall)"),
          measure_dict("LineDimension", "/L [0 0 3 4]"),
          "<< /Subtype /Line /L [0 0 3 4] >>",
          measure_dict("linedimension", measure_entry + " /L [0 0 3 4]"),
          measure_dict("PolygonDimension", measure_entry + " /Vertices [0 0 10 0 10 10]"),
          measure_dict("PolyLineDimension", measure_entry + " /Vertices [0 0 10 0 10]"),
          measure_dict("PolyLineDimension", measure_entry + " /Vertices [0 0 10 (x)]"),
          measure_dict("LineDimension", measure_entry),
      });
  const auto listing = folvex_measure::list(doc);
  EXPECT_FALSE(listing.truncated);
  // Two of the eight are readable and four are reported below. The remaining two, one without an
  // intent and one with its intent in lower case, appear in neither list, as they do not count as
  // measurements.
  ASSERT_EQ(listing.measurements.size(), 2u);
  const auto &first = listing.measurements[0];
  EXPECT_EQ(first.name, "n1");
  EXPECT_EQ(first.author, "me");
  EXPECT_EQ(first.label, "wall");
  // The offsets 3 and 4 give a length of 5.
  EXPECT_EQ(first.reading.value, 5);
  EXPECT_EQ(first.reading.kind, MeasureKind::Distance);
  EXPECT_EQ(first.index, 0u);
  // Triangle (0, 0), (10, 0), (10, 10): half of 10 by 10.
  EXPECT_EQ(listing.measurements[1].reading.value, 50);
  // The index is the position in Annots, not in the listing, so it can be handed to annot().
  EXPECT_EQ(listing.measurements[1].index, 4u);
  struct Expected {
    std::size_t index;
    std::string message;
  };
  // In order: no Measure entry, five numbers that do not pair up, a string in place of a number,
  // and no L array.
  const std::vector<Expected> unsupported = {
      {1, "measurement has no scale"},
      {5, "invalid measurement vertex count"},
      {6, "invalid vertex"},
      {7, "measurement has no vertices"},
  };
  ASSERT_EQ(listing.unsupported.size(), unsupported.size());
  for (std::size_t i = 0; i < unsupported.size(); ++i) {
    EXPECT_EQ(listing.unsupported[i].index, unsupported[i].index);
    EXPECT_EQ(listing.unsupported[i].message, unsupported[i].message);
  }
}

TEST(Annot, LookupRefusals) {
  // Position 0 is a dictionary written inline, 1 refers to a dictionary and 2 refers to the number
  // 5.
  const auto doc = one_page("/Annots [<< /Subtype /Line >> 10 0 R 11 0 R]", {"<< /Subtype /Line >>", "5"});
  const auto none = one_page("");
  struct Case {
    // A pointer, so that cases can share the two documents.
    const folvex_cos::document::Document *doc;
    std::size_t page, index;
    std::string expected;
  };
  // Index 3 equals the length of the array and is the first one out of range.
  const std::vector<Case> cases = {
      {&none, 0, 0, "page has no annotations"},
      {&doc, 1, 0, "measurement page does not exist"},
      {&doc, 0, 3, "measurement annotation does not exist"},
      {&doc, 0, 0, "inline measurement annotations cannot be edited yet"},
      {&doc, 0, 2, "invalid annotation dictionary"},
      {&doc, 0, 1, "ok"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.expected);
    const auto found = folvex_measure::annot(*c.doc, c.page, c.index);
    EXPECT_EQ(found ? std::string("ok") : found.error().message(), c.expected);
  }
}

TEST(Csv, RowsAndQuotedCells) {
  const Scale inches = *Scale::make("in", 2, 1.0 / 72);
  folvex_measure::Measurement third;
  // 24 points is a third of an inch. The export must carry the full value, not the 0.33 of the
  // display text.
  third.reading = *folvex_measure::reading(MeasureKind::Distance, std::vector<Point>{{0, 0}, {24, 0}}, inches);
  third.scale = inches;
  third.label = "=1+2";
  third.author = "say \"hi\"";
  third.page = 0;
  third.index = 4;
  folvex_measure::Measurement area;
  // A right triangle with legs of 72 points, so half a square inch.
  area.reading = *folvex_measure::reading(MeasureKind::Area, std::vector<Point>{{0, 0}, {72, 0}, {72, 72}}, inches);
  area.scale = inches;
  area.label = "";
  area.author = " @x";
  area.page = 2;
  area.index = 0;
  const std::vector<folvex_measure::Measurement> rows{third, area};
  // Page and index are stored from zero and exported from one: page 0, index 4 becomes 1,5. Quotes
  // inside a cell are doubled. Text that starts like a formula gets an apostrophe in front, so a
  // spreadsheet shows it as text; the leading space in the second author does not hide the sign.
  EXPECT_EQ(folvex_measure::csv(rows),
            "Page,Index,Type,Value,Unit,Label,Author,Scale\r\n"
            "1,5,distance,0.3333333333333333,\"in\",\"'=1+2\",\"say \"\"hi\"\"\",\"1 pt = 0.013888888888888888 in\"\r\n"
            "3,1,area,0.5,\"in^2\",\"\",\"' @x\",\"1 pt = 0.013888888888888888 in\"\r\n");
  struct Case {
    std::string label;
    std::string cell;
  };
  // A tab, a carriage return or a no-break space in front also leads to the apostrophe. An equals
  // sign further inside, as in a=b, does not.
  const std::vector<Case> cells = {
      {"-5", "\"'-5\""}, {"+", "\"'+\""}, {"\tx", "\"'\tx\""}, {"\rx", "\"'\rx\""}, {"a=b", "\"a=b\""},
      {"\xc2\xa0=x", "\"'\xc2\xa0=x\""},
  };
  for (const Case &c : cells) {
    SCOPED_TRACE(c.label);
    folvex_measure::Measurement m = third;
    m.label = c.label;
    m.author = "";
    const std::string text = folvex_measure::csv(std::vector<folvex_measure::Measurement>{m});
    // The neighbouring cells are part of the search text, so stray characters around the label
    // would make it fail.
    EXPECT_NE(text.find(",\"in\"," + c.cell + ",\"\","), std::string::npos) << text;
  }
}

} // namespace
} // namespace folvex_measure_tests
