// The edits the comment tools make, applied by the engine to a copy of a corpus file and saved:
// qpdf finds the file sound and shows each comment as the tool made it; the eraser's batch
// rubs out three drawings in one undo step even when one of them goes entirely, and records
// nothing when it meets no stroke.
#include <gtest/gtest.h>

#include <map>

#include "folvex/engine/session.h"
#include "folvex/testing/testing.h"
#include "folvex/ui/comments/drawing.h"
#include "../support/app_test_support.h"
#include "../support/comments_test_support.h"

namespace {

using namespace folvex_ui::comments;
namespace fx = folvex_ui_tests::comments_fixture;
namespace json = folvex_platform::json;
namespace s = folvex_annot::shapes;

// A session holding one open document made from the corpus file's bytes, so the file on disk is
// not changed. The tests apply edits to it and then look at the saved result.
struct OpenCopy {
  folvex_engine::Session session;
  folvex_engine::DocId id;
  OpenCopy() {
    const auto bytes = folvex_testing::read_file(folvex_ui_tests::corpus_file("minimal-1.pdf"));
    auto opened = session.open("minimal-1.pdf", std::nullopt,
                               std::make_shared<const folvex_cos::bytes::Buffer>(bytes),
                               std::nullopt);
    EXPECT_TRUE(opened);
    if (opened) id = *opened;
  }
  // Looks the document up again on each call, so a caller sees its state after the edits applied
  // so far.
  const fx::DocInfo& info() { return session.find(id)->info; }
  void apply(folvex_engine::Edit edit) {
    // The label is read first because the edit is moved into the session on the next line and
    // could not name itself in the failure message afterwards.
    const auto label = edit.label();
    const auto done = session.apply(id, std::move(edit));
    EXPECT_TRUE(done) << label << ": " << (done ? "" : done.error().message());
  }
  // The saved file's annotation dictionaries in the page's order, as qpdf reads them.
  std::vector<json::Value> saved_annotations(const folvex_testing::TempDir& dir) {
    const auto bytes = session.save_bytes(id);
    EXPECT_TRUE(bytes);
    if (!bytes) return {};
    const auto path = (dir / "saved.pdf").string();
    folvex_testing::write_file(path, std::vector<std::uint8_t>((*bytes)->begin(), (*bytes)->end()));
    // The soundness check runs before the JSON is read, so a damaged file is reported with qpdf's
    // own output and not just as missing comments.
    const auto check = folvex_testing::run_tool({"qpdf", "--check", path});
    EXPECT_EQ(check.exit_code, 0) << check.output;
    const auto report =
        json::parse(folvex_testing::run_tool({"qpdf", "--json=2", "--json-key=qpdf", path}).output, 256);
    EXPECT_TRUE(report);
    if (!report) return {};
    const auto& objects = report->find("qpdf")->array()->at(1);
    // qpdf writes a reference as text such as 5 0 R and files the object under obj:5 0 R. The
    // result is null for an unknown reference and for a stream, which has no plain value.
    const auto value_of = [&](const std::string& ref) -> const json::Value* {
      const auto* obj = objects.find("obj:" + ref);
      return obj ? obj->find("value") : nullptr;
    };
    std::vector<json::Value> out;
    // Going through the page's /Annots array, not through all objects, is what gives the order in
    // which the comments were added; object numbers need not follow it.
    for (const auto& [key, obj] : *objects.object()) {
      const auto* v = obj.find("value");
      if (!v || !v->find("/Type") || *v->find("/Type") != json::Value("/Page")) continue;
      if (const auto* annots = v->find("/Annots"); annots && annots->array()) {
        for (const auto& ref : *annots->array()) {
          // Only annotations held as indirect references are followed; an entry that is not a
          // string in the JSON is passed over.
          if (const auto* a = ref.string() ? value_of(*ref.string()) : nullptr) out.push_back(*a);
        }
      }
    }
    return out;
  }
};

// Anything but an array yields an empty list, so a missing key shows up as a wrong length in
// expect_numbers.
std::vector<double> numbers(const json::Value* v) {
  std::vector<double> out;
  if (v && v->array())
    for (const auto& n : *v->array()) out.push_back(n.number());
  return out;
}

void expect_numbers(const json::Value& dict, const char* key, const std::vector<double>& want) {
  const auto got = numbers(dict.find(key));
  // The length is asserted before the elements are read, since a shorter list would be read past
  // its end. The assertion leaves only this helper, and the test goes on.
  ASSERT_EQ(got.size(), want.size()) << key;
  // Coordinates and colours go through decimal text in the file, so they are compared to within
  // 0.001. The message joins key and position, for example /C1 for the second colour component.
  for (std::size_t i = 0; i < want.size(); ++i) EXPECT_NEAR(got[i], want[i], 1e-3) << key << i;
}

TEST(CommentToolEdits, EachToolsCommentIsSavedAsItWasDrawn) {
  ASSERT_TRUE(folvex_testing::require_tool("qpdf"));
  OpenCopy doc;
  CommentPrefs prefs;
  prefs.author = "Ann Example";
  prefs.styles = default_styles();
  using T = CommentTool;
  struct Drawn {
    T tool;
    std::vector<PagePoint> points;
  };
  // The order matters: each gesture's position here is its index in the saved list, from 0 for the
  // ink to 7 for the connected lines. The highlight and the text box added afterwards take 8 and
  // 9.
  const std::vector<Drawn> drawn = {
      {T::Ink, {{100, 100}, {120, 130}, {140, 100}}},
      {T::Line, {{100, 200}, {200, 220}}},
      {T::Arrow, {{100, 300}, {180, 340}}},
      {T::Square, {{300, 100}, {360, 150}}},
      {T::Circle, {{300, 200}, {360, 250}}},
      {T::Polygon, {{300, 300}, {360, 300}, {330, 350}}},
      {T::Cloud, {{400, 300}, {460, 300}, {430, 350}}},
      {T::PolyLine, {{400, 400}, {460, 420}}},
  };
  for (const auto& d : drawn) {
    auto shape = drawn_shape(d.tool, d.points);
    // Making a shape can fail, so the tool is named and the test stops before an empty shape is
    // moved from.
    ASSERT_TRUE(shape) << tool_id(d.tool);
    doc.apply(new_comment(0, prefs, d.tool, std::move(*shape), ""));
  }
  // The corners run upper left, upper right, lower left, lower right, and must come back from the
  // file in this same order.
  const s::Quad word{72, 712, 140, 712, 72, 700, 140, 700};
  doc.apply(new_comment(0, prefs, T::Highlight, {s::Markup{0, {word}}}, ""));
  // The box is measured for the same text and the same font size 12 that the comment is made with,
  // and its rectangle is compared with the saved one at the end.
  const PageRect box = text_box_rect({100, 600}, "Hello there", 12);
  doc.apply(new_comment(0, prefs, T::FreeText, {s::TextBox{12, box}}, "Hello there"));

  folvex_testing::TempDir dir;
  std::vector<json::Value> annots;
  // Pop-up windows are annotations of their own in the page's list, so they are left out to keep
  // one entry per gesture.
  for (auto& a : doc.saved_annotations(dir))
    if (*a.find("/Subtype") != json::Value("/Popup")) annots.push_back(a);
  ASSERT_EQ(annots.size(), 10u) << "one comment per gesture";
  // Line and arrow share one PDF subtype, and so do polygon and cloud. The subtype alone cannot
  // tell them apart, so the checks after the loop look at /LE and /IT.
  const std::vector<std::pair<const char*, T>> kinds = {
      {"/Ink", T::Ink},       {"/Line", T::Line},         {"/Line", T::Arrow},
      {"/Square", T::Square}, {"/Circle", T::Circle},     {"/Polygon", T::Polygon},
      {"/Polygon", T::Cloud}, {"/PolyLine", T::PolyLine}, {"/Highlight", T::Highlight},
      {"/FreeText", T::FreeText}};
  for (std::size_t i = 0; i < kinds.size(); ++i) {
    const auto& [subtype, tool] = kinds[i];
    SCOPED_TRACE(tool_id(tool));
    const auto& a = annots[i];
    EXPECT_EQ(*a.find("/Subtype"), json::Value(subtype));
    ASSERT_NE(a.find("/T"), nullptr);
    EXPECT_EQ(*a.find("/T"), json::Value("u:Ann Example"));
    if (tool != T::FreeText) {
      const auto c = prefs.style_for(tool).color;
      expect_numbers(a, "/C", {c[0], c[1], c[2]});
    }
  }
  EXPECT_EQ(annots[1].find("/LE"), nullptr) << "a line has no endings";
  ASSERT_NE(annots[2].find("/LE"), nullptr);
  // The two names belong to the start and the end of the line, so the open arrowhead sits at 180,
  // 340, where the gesture ended.
  EXPECT_EQ(*annots[2].find("/LE"), (json::Value(json::Array{"/None", "/OpenArrow"})));
  expect_numbers(annots[2], "/L", {100, 300, 180, 340});
  expect_numbers(annots[5], "/Vertices", {300, 300, 360, 300, 330, 350});
  EXPECT_EQ(annots[5].find("/IT"), nullptr);
  ASSERT_NE(annots[6].find("/IT"), nullptr);
  EXPECT_EQ(*annots[6].find("/IT"), json::Value("/PolygonCloud"));
  expect_numbers(annots[7], "/Vertices", {400, 400, 460, 420});
  expect_numbers(annots[8], "/QuadPoints", std::vector<double>(word.begin(), word.end()));
  EXPECT_EQ(*annots[9].find("/Contents"), json::Value("u:Hello there"));
  expect_numbers(annots[9], "/Rect", {box[0], box[1], box[2], box[3]});
}

// Ink strokes of a saved drawing.
std::size_t strokes_of(const json::Value& a) {
  // /InkList holds one array of points per stroke. A drawing without the list counts as 0 strokes,
  // which the final comparison would show.
  const auto* list = a.find("/InkList");
  return list && list->array() ? list->array()->size() : 0;
}

TEST(CommentToolEdits, TheEraserBatchRubsOutThreeDrawingsInOneStep) {
  ASSERT_TRUE(folvex_testing::require_tool("qpdf"));
  OpenCopy doc;
  CommentPrefs prefs = CommentPrefs::make_default();
  // Each call adds one drawing with a single stroke, in the order in which the eraser and the
  // saved file meet them.
  const auto ink = [&](std::vector<PagePoint> points) {
    doc.apply(new_comment(0, prefs, CommentTool::Ink, *drawn_shape(CommentTool::Ink, points), ""));
  };
  ink({{100, 99}, {101, 101}});             // wholly under the eraser: deleted
  ink({{150, 50}, {150, 150}});             // crossed: split in two
  ink({{200, 50}, {200, 150}});             // crossed: split in two
  ink({{400, 600}, {450, 650}});            // elsewhere
  const auto cx = fx::context_for(doc.info(), 0);
  // The eraser moves along y = 100 from x = 90 to x = 210. That covers the first drawing and
  // crosses the two upright strokes at x = 150 and x = 200, but stays far from the one beginning
  // at 400, 600.
  const std::vector<PagePoint> across = {{90, 100}, {210, 100}};
  const auto edit = erase(cx, across);
  ASSERT_TRUE(edit);
  // One deletion and two splits, gathered in a single batch; the fourth drawing adds no edit.
  EXPECT_EQ(std::get<folvex_engine::edits::Batch>(edit->value).edits.size(), 3u);
  // The counter is taken just before applying, since each of the four added drawings has already
  // been counted as a change.
  const auto before = doc.session.find(doc.id)->changes;
  doc.apply(*edit);
  EXPECT_EQ(doc.session.find(doc.id)->changes, before + 1) << "one undo step";

  // Within the last drawing's box but far from its diagonal stroke: nothing to record.
  const auto again = fx::context_for(doc.info(), 0);
  // The stroke runs from 400, 600 to 450, 650, so on it y is x + 200. At x = 447 it passes y =
  // 647, 44 above the eraser, or about 31 units away measured straight across.
  const std::vector<PagePoint> corner = {{447, 603}};
  // The context is built afresh after the first batch, because that batch deleted one drawing and
  // changed two others.
  const auto missed = erase(again, corner);
  // A miss still returns an edit, not an empty result, so it is the applying that has to leave the
  // change counter alone.
  ASSERT_TRUE(missed);
  const auto unchanged = doc.session.find(doc.id)->changes;
  doc.apply(*missed);
  EXPECT_EQ(doc.session.find(doc.id)->changes, unchanged) << "no undo entry, no unsaved mark";

  folvex_testing::TempDir dir;
  std::vector<std::size_t> strokes;
  for (const auto& a : doc.saved_annotations(dir))
    if (*a.find("/Subtype") == json::Value("/Ink")) strokes.push_back(strokes_of(a));
  // The deleted drawing is absent, the two crossed ones have two strokes each and the last keeps
  // its one. Had the deletion shifted the batch's later edits onto the wrong drawings, these
  // numbers would differ.
  EXPECT_EQ(strokes, (std::vector<std::size_t>{2, 2, 1}));
}

}  // namespace
