// Measurements created through the engine, saved, reopened, listed, exported and drawn.
#include <gtest/gtest.h>

#include "edit_test_support.h"
#include "folvex/engine/session.h"
#include "folvex/measure/measurement.h"

namespace folvex_engine_tests {
namespace {

using folvex_engine::DocId;
using folvex_engine::Edit;
using folvex_engine::Session;
using folvex_measure::MeasureKind;
using folvex_measure::Point;
namespace edits = folvex_engine::edits;

folvex_measure::NewMeasurement request(MeasureKind kind, std::vector<Point> points,
                                       std::string label) {
  folvex_measure::NewMeasurement m;
  m.kind = kind;
  m.points = std::move(points);
  m.scale = *folvex_measure::Scale::make("in", 2, 1.0 / 72);
  m.label = std::move(label);
  m.author = "Ann";
  m.color = {0, 0, 1};
  return m;
}

TEST(MeasurementEdits, EachKindSavedReopenedListedAndDrawn) {
  ASSERT_TRUE(folvex_testing::require_tool("qpdf"));
  ASSERT_TRUE(folvex_testing::require_tool("mutool"));
  Session session;
  const DocId id = open_bytes(session, buffer_of(one_page_pdf()));
  ASSERT_TRUE(session.apply(id, Edit{edits::AddMeasurement{request(MeasureKind::Distance, {{100, 100}, {244, 100}}, "=1+2")}}));
  ASSERT_TRUE(session.apply(id, Edit{edits::AddMeasurement{request(MeasureKind::Perimeter, {{100, 200}, {172, 200}, {172, 272}}, "walls")}}));
  ASSERT_TRUE(session.apply(id, Edit{edits::AddMeasurement{request(MeasureKind::Area, {{300, 300}, {372, 300}, {372, 372}, {300, 372}}, "")}}));
  const auto refused = session.apply(id, Edit{edits::AddMeasurement{request(MeasureKind::Area, {{0, 0}, {1, 0}, {2, 0}}, "")}});
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().kind, folvex_engine::EditError::Kind::Measure);
  EXPECT_EQ(refused.error().message(), "measurement must have a positive length or area");

  const auto saved = session.save_bytes(id);
  ASSERT_TRUE(saved) << saved.error().message();
  EXPECT_EQ(qpdf_check(**saved).exit_code, 0);
  folvex_testing::TempDir dir;
  const auto path = dir / "measured.pdf";
  folvex_testing::write_file(path, **saved);
  const std::string json =
      folvex_testing::run_tool({"qpdf", "--json=2", "--json-key=qpdf", path.string()}).output;
  for (const char *key : {"\"/IT\": \"/LineDimension\"", "\"/IT\": \"/PolyLineDimension\"",
                          "\"/IT\": \"/PolygonDimension\"", "\"/QvMeasureValue\": \"u:2.00 in\"",
                          "\"/QvMeasureValue\": \"u:2.00 in\"", "\"/QvMeasureValue\": \"u:1.00 in^2\"",
                          "\"/QvMeasureLabel\": \"u:=1+2\"", "\"/Subtype\": \"/RL\"",
                          "\"/CP\": \"/Top\"", "\"/Subj\": \"u:distance\""})
    EXPECT_NE(json.find(key), std::string::npos) << key;

  Session again;
  const DocId reopened = open_bytes(again, *saved);
  auto *record = again.find(reopened);
  const auto listing = folvex_measure::list(record->editor->doc);
  ASSERT_EQ(listing.measurements.size(), 3u);
  EXPECT_TRUE(listing.unsupported.empty());
  EXPECT_EQ(listing.measurements[0].reading.text, "2.00 in");
  EXPECT_EQ(listing.measurements[1].reading.text, "2.00 in");
  EXPECT_EQ(listing.measurements[2].reading.text, "1.00 in^2");
  EXPECT_EQ(listing.measurements[0].label, "=1+2");
  EXPECT_EQ(listing.measurements[0].author, "Ann");
  // The distance's Rect is widened for its caption: 40 points wide at least, 16 higher.
  const auto [ref, dict] = *folvex_measure::annot(record->editor->doc, 0, listing.measurements[0].index);
  const auto *rect = dict.get("Rect")->as_array();
  ASSERT_NE(rect, nullptr);
  EXPECT_GE(*rect->at(3).as_f64() - *rect->at(1).as_f64(), 16);
  const std::string csv = folvex_measure::csv(listing.measurements);
  EXPECT_NE(csv.find("1,1,distance,2,\"in\",\"'=1+2\",\"Ann\",\"1 pt = 0.013888888888888888 in\"\r\n"),
            std::string::npos)
      << csv;
  EXPECT_NE(csv.find(",area,1,\"in^2\",\"\",\"Ann\","), std::string::npos) << csv;

  const auto drawn = folvex_testing::run_tool({"mutool", "draw", "-F", "txt", "-o", "-", path.string(), "1"});
  EXPECT_NE(drawn.output.find("2.00 in"), std::string::npos) << drawn.output;
  EXPECT_NE(drawn.output.find("1.00 in^2"), std::string::npos) << drawn.output;
}

} // namespace
} // namespace folvex_engine_tests
