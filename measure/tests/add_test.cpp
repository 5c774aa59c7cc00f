// Creating measurement annotations.
#include <gtest/gtest.h>

#include "folvex/measure/measurement.h"
#include "support.h"

namespace folvex_measure_tests {
namespace {

using folvex_cos::object::Object;
using folvex_measure::MeasureKind;
using folvex_measure::Point;

// Builds measurement requests, adds them to a fresh one-page document and compares the stored
// annotation, or the refusal message, with a table. The helper fills in a valid scale of 1/72 in
// per point, a label and an author, so a case changes just the field it is about. Successful
// additions are looked up again by the index that add returns, and the first test also reads them
// back through the listing.
folvex_measure::NewMeasurement request(MeasureKind kind, std::vector<Point> points) {
  folvex_measure::NewMeasurement m;
  m.kind = kind;
  m.points = std::move(points);
  m.scale = *folvex_measure::Scale::make("in", 2, 1.0 / 72);
  m.label = "lbl";
  m.author = "Ann";
  return m;
}

// Shared by all the tests here; its first string must come back as the name of the listed
// measurement.
const folvex_annot::Meta meta{"id-1", "D:20260101000000Z"};

TEST(AddMeasurement, KeysOfEachKind) {
  struct Case {
    MeasureKind kind;
    std::vector<Point> points;
    std::string subtype, intent, value, vertex_key;
  };
  // At 1/72 in per point, one 72 point edge reads 1.00 in, two edges read 2.00 in, and the 72 by
  // 72 square reads 1.00 in^2.
  const std::vector<Case> cases = {
      {MeasureKind::Distance, {{100, 100}, {172, 100}}, "Line", "LineDimension", "1.00 in", "L"},
      {MeasureKind::Perimeter, {{100, 100}, {172, 100}, {172, 172}}, "PolyLine", "PolyLineDimension", "2.00 in", "Vertices"},
      {MeasureKind::Area, {{100, 100}, {172, 100}, {172, 172}, {100, 172}}, "Polygon", "PolygonDimension", "1.00 in^2", "Vertices"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.intent);
    // A new document per case, since the listing below must hold exactly one measurement.
    auto doc = one_page("");
    const auto index = folvex_measure::add(doc, request(c.kind, c.points), meta);
    ASSERT_TRUE(index) << index.error().message();
    const auto found = folvex_measure::annot(doc, 0, *index);
    ASSERT_TRUE(found);
    const auto &dict = found->second;
    EXPECT_EQ(dict.name("Subtype"), c.subtype);
    EXPECT_EQ(dict.name("IT"), c.intent);
    // The formatted reading is stored twice, under its own key and as the annotation's contents;
    // both must agree.
    EXPECT_EQ(folvex_measure::text(dict, "QvMeasureValue"), c.value);
    EXPECT_EQ(folvex_measure::text(dict, "Contents"), c.value);
    EXPECT_EQ(folvex_measure::text(dict, "QvMeasureLabel"), "lbl");
    EXPECT_EQ(folvex_measure::text(dict, "Subj"), std::string(folvex_measure::kind_word(c.kind)));
    EXPECT_TRUE(dict.contains(c.vertex_key));
    // The caption key belongs to distances and must be absent from the other two kinds.
    EXPECT_EQ(dict.contains("Cap"), c.kind == MeasureKind::Distance);
    EXPECT_EQ(dict.contains("AP"), true);
    const auto listing = folvex_measure::list(doc);
    ASSERT_EQ(listing.measurements.size(), 1u);
    EXPECT_EQ(listing.measurements[0].reading.text, c.value);
    EXPECT_EQ(listing.measurements[0].name, "id-1");
  }
}

TEST(AddMeasurement, CaptionRoomWidensTheRect) {
  auto doc = one_page("");
  // A short vertical distance: 10 points, "0.14 in" is 7 bytes: 42 points of caption.
  const auto index = folvex_measure::add(doc, request(MeasureKind::Distance, {{100, 100}, {100, 110}}), meta);
  ASSERT_TRUE(index);
  const auto found = folvex_measure::annot(doc, 0, *index);
  const auto *rect = found->second.get("Rect")->as_array();
  ASSERT_NE(rect, nullptr);
  // Middle of the rectangle in x, to show that the caption room is spread to both sides of the
  // line at x = 100.
  const double cx = (*rect->at(0).as_f64() + *rect->at(2).as_f64()) / 2;
  // The line is vertical and adds no width of its own, so the caption accounts for the full 42
  // points.
  EXPECT_NEAR(*rect->at(2).as_f64() - *rect->at(0).as_f64(), 42, 1e-9);
  EXPECT_NEAR(cx, 100, 2);
}

TEST(AddMeasurement, RefusalsBeforeTheDocumentIsTouched) {
  struct Case {
    std::string name;
    folvex_measure::NewMeasurement request;
    std::string expected;
  };
  // These points pass the geometry check; it is the zero area that gets them refused.
  auto collinear = request(MeasureKind::Area, {{0, 0}, {1, 0}, {2, 0}});
  auto long_label = request(MeasureKind::Distance, {{0, 0}, {1, 0}});
  // 513 is one byte past the limit, and the 512 byte label below must still be accepted.
  long_label.label = std::string(513, 'l');
  auto label512 = request(MeasureKind::Distance, {{0, 0}, {1, 0}});
  label512.label = std::string(512, 'l');
  auto no_page = request(MeasureKind::Distance, {{0, 0}, {1, 0}});
  // The document has a single page, and the message repeats the number as it was passed in.
  no_page.page = 4;
  const std::vector<Case> cases = {
      {"collinear", collinear, "measurement must have a positive length or area"},
      {"label of 513", long_label, "measurement label and author must be at most 512 bytes"},
      {"label of 512", label512, "ok"},
      {"three points", request(MeasureKind::Distance, {{0, 0}, {1, 0}, {2, 0}}), "distance needs exactly two points"},
      {"no such page", no_page, "page 4 does not exist"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    auto doc = one_page("");
    const auto done = folvex_measure::add(doc, c.request, meta);
    // Success is folded into the word ok, so accepted and refused cases share one table.
    EXPECT_EQ(done ? std::string("ok") : done.error().message(), c.expected);
  }
}

} // namespace
} // namespace folvex_measure_tests
