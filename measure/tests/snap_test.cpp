// Collecting a page's geometry and snapping to it.
#include <gtest/gtest.h>

#include <cmath>

#include "folvex/measure/snap.h"
#include "support.h"

namespace folvex_measure_tests {
namespace {

using folvex_measure::Point;
using folvex_measure::snap::Geometry;
using folvex_measure::snap::Snap;
using folvex_measure::snap::SnapKind;
using folvex_measure::snap::SnapOptions;

// Turns content-stream text into a one-page document, runs the geometry walk over page index 0 and
// hands back the collected Geometry. The content becomes object 10 and the strings in `more`
// become objects 11, 12 and so on, which is why the callers' resources name forms from 11 up. If
// the walk returns an error, the test is marked failed and an empty Geometry comes back, so the
// caller's later checks run without reading a missing value.
Geometry collect(const std::string &content, const std::string &page_entries = "",
                 std::vector<std::string> more = {}) {
  std::vector<std::string> objects{stream_object(content)};
  for (auto &o : more)
    objects.push_back(std::move(o));
  const auto doc = one_page("/Contents 10 0 R " + page_entries, objects);
  auto geometry = folvex_measure::snap::geometry(doc, 0);
  EXPECT_TRUE(geometry);
  return geometry ? std::move(*geometry) : Geometry{};
}

// Each collected straight edge adds two endpoints and one midpoint, shared corners being repeated,
// so three edges give 6 and 3. A fill closes every open subpath: `m l l f` has three edges, and
// two such subpaths have six. The `s` operator closes only the last subpath, giving 2 + 3 = 5. In
// the bad operands row the faulty `l` is skipped and the current point stays at 0 0, so one edge
// runs to 2 2. With surplus operands the last two count.
TEST(SnapGeometry, PathsAndPaintingTable) {
  struct Case {
    std::string name;
    std::string content;
    std::size_t segments, endpoints, midpoints;
  };
  const std::vector<Case> cases = {
      {"filled rectangle", "10 10 50 20 re f", 4, 8, 4},
      {"clipped rectangle", "10 10 50 20 re W n", 0, 0, 0},
      {"stroked m l l", "0 0 m 10 0 l 10 10 l S", 2, 4, 2},
      {"filled m l l", "0 0 m 10 0 l 10 10 l f", 3, 6, 3},
      {"closed and stroked", "0 0 m 10 0 l 10 10 l s", 3, 6, 3},
      {"two subpaths filled", "0 0 m 10 0 l 10 10 l 20 20 m 30 20 l 30 30 l f", 6, 12, 6},
      {"two subpaths closed by s", "0 0 m 10 0 l 10 10 l 20 20 m 30 20 l 30 30 l s", 5, 10, 5},
      {"never painted", "0 0 m 10 0 l", 0, 0, 0},
      {"line without a start", "10 0 l S", 0, 0, 0},
      {"flat curve", "0 0 m 1 0 2 0 3 0 c S", 1, 2, 1},
      {"degenerate edge", "5 5 m 5 5 l S", 0, 0, 0},
      {"text and images passed over", "BT /F1 12 Tf (x) Tj ET /Im1 Do 0 0 m 1 1 l S", 1, 2, 1},
      {"bad operands passed over", "0 0 m /x 1 l 2 2 l S", 1, 2, 1},
      {"surplus leading operands", "9 9 0 0 m 1 0 l S", 1, 2, 1},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    const Geometry g = collect(c.content);
    EXPECT_EQ(g.segments.size(), c.segments);
    EXPECT_EQ(g.endpoints.size(), c.endpoints);
    EXPECT_EQ(g.midpoints.size(), c.midpoints);
    EXPECT_FALSE(g.truncated);
  }
}

// Chords stand in for the curve among the segments, but joints between chords are not snap points:
// only the curve's two ends and one middle point are. The middle is the curve at parameter one
// half: x = (0 + 3*0 + 3*100 + 100) / 8 = 50 and y = (0 + 3*100 + 3*100 + 0) / 8 = 75.
TEST(SnapGeometry, CurvesAreFlattenedAndKeepTheirSnapPoints) {
  const Geometry g = collect("0 0 m 0 100 100 100 100 0 c S");
  EXPECT_GT(g.segments.size(), 8u);
  ASSERT_EQ(g.endpoints.size(), 2u);
  EXPECT_EQ(g.endpoints[1], (Point{100, 0}));
  ASSERT_EQ(g.midpoints.size(), 1u);
  EXPECT_EQ(g.midpoints[0], (Point{50, 75}));
  // Every chord lies on the curve within the flatness.
  for (const auto &s : g.segments)
    EXPECT_LE(std::hypot(s[1].x - s[0].x, s[1].y - s[0].y), 30);
}

TEST(SnapGeometry, MatricesAndForms) {
  const Geometry g = collect(
      "q 2 0 0 2 10 10 cm 0 0 m 5 0 l S Q 0 0 m 1 0 l S /Fm1 Do", "/Resources << /XObject << /Fm1 11 0 R >> >>",
      {stream_object("0 0 m 0 1 l S", "/Type /XObject /Subtype /Form /Matrix [1 0 0 1 100 0]")});
  ASSERT_EQ(g.segments.size(), 3u);
  EXPECT_EQ(g.segments[0][0], (Point{10, 10}));
  EXPECT_EQ(g.segments[0][1], (Point{20, 10}));
  EXPECT_EQ(g.segments[1][1], (Point{1, 0}));
  EXPECT_EQ(g.segments[2][0], (Point{100, 0}));
}

TEST(SnapGeometry, SelfDrawingFormsEnd) {
  // Form 11 draws itself and form 12, which draws 11 again.
  const Geometry g = collect(
      "/A Do", "/Resources << /XObject << /A 11 0 R >> >>",
      {stream_object("0 0 m 1 0 l S /A Do /B Do", "/Subtype /Form /Resources << /XObject << /A 11 0 R /B 12 0 R >> >>"),
       stream_object("0 0 m 0 1 l S /A Do", "/Subtype /Form /Resources << /XObject << /A 11 0 R >> >>")});
  // One line comes from form 11 and one from form 12. A form that is already being drawn is passed
  // over when it is met again, and that does not count as reaching a cap, so `truncated` stays
  // false.
  EXPECT_EQ(g.segments.size(), 2u);
  EXPECT_FALSE(g.truncated);
}

TEST(SnapGeometry, CapsEndWithTruncated) {
  std::string lines;
  for (int i = 0; i < 20100; ++i)
    lines += "0 " + std::to_string(i) + " m 10 " + std::to_string(i) + " l S\n";
  // Each straight edge brings three snap points, so the 40,000-point cap ends these first.
  const Geometry many = collect(lines);
  // An edge goes in with all three of its points or not at all: 13,333 * 3 = 39,999, and one more
  // edge would make 40,002.
  EXPECT_EQ(many.segments.size(), 13333u);
  EXPECT_EQ(many.endpoints.size() + many.midpoints.size(), 39999u);
  EXPECT_TRUE(many.truncated);

  // Curves bring many chords and three points each: the 20,000-segment cap ends these.
  std::string curves;
  // 2000 curves bring only 6000 snap points, far below the point cap, so the segment cap is the
  // one that stops this walk.
  for (int i = 0; i < 2000; ++i)
    curves += "0 0 m 0 100 100 100 100 0 c S\n";
  const Geometry chords = collect(curves);
  // The path whose chords reach the cap is dropped whole when it is painted.
  EXPECT_LE(chords.segments.size(), 20000u);
  // The curve that would cross the cap is lost with all its chords, so the total may stop a little
  // short of 20,000. The lower bound leaves room for that without fixing the number of chords per
  // curve.
  EXPECT_GE(chords.segments.size(), 19900u);
  EXPECT_TRUE(chords.truncated);

  // A path painted after the cap is reached is dropped whole.
  std::string big_path = "0 0 m";
  // All 20,005 edges belong to one path with a single `S` at the end, so nothing had been painted
  // before the cap was passed and no segment remains.
  for (int i = 1; i <= 20005; ++i)
    big_path += " " + std::to_string(i) + " 0 l";
  big_path += " S";
  const Geometry dropped = collect(big_path);
  EXPECT_EQ(dropped.segments.size(), 0u);
  EXPECT_TRUE(dropped.truncated);

  std::string nested;
  // 257 unmatched `q` operators go past the allowed nesting of saved states. The walk stops there,
  // before it reaches the line that follows them.
  for (int i = 0; i < 257; ++i)
    nested += "q ";
  nested += "0 0 m 1 0 l S";
  const Geometry deep = collect(nested);
  EXPECT_TRUE(deep.truncated);
  EXPECT_TRUE(deep.segments.empty());

  // Forms nested 40 deep: the walk stops at depth 32.
  std::vector<std::string> forms;
  // Form i becomes object 11 + i and draws object 12 + i, its successor. The last form names an
  // object that does not exist, but the depth limit ends the walk long before that.
  for (int i = 0; i < 40; ++i)
    forms.push_back(stream_object("0 " + std::to_string(i) + " m 1 " + std::to_string(i) + " l S /F Do",
                                  "/Subtype /Form /Resources << /XObject << /F " + std::to_string(12 + i) + " 0 R >> >>"));
  const Geometry chain = collect("/F Do", "/Resources << /XObject << /F 11 0 R >> >>", forms);
  EXPECT_TRUE(chain.truncated);
  // The page's own content takes the first of the 32 levels and paints nothing itself, leaving 31
  // forms with one line each.
  EXPECT_EQ(chain.segments.size(), 31u);
}

TEST(SnapGeometry, StreamCountAndUnreadableStreams) {
  // The streams of a Contents array are gathered into one buffer; an undecodable one is counted
  // and a missing one skipped.
  std::string refs = "[";
  std::vector<std::string> objects;
  for (int i = 0; i < 3; ++i) {
    refs += std::to_string(11 + i) + " 0 R ";
    objects.push_back(stream_object("0 " + std::to_string(i) + " m 1 " + std::to_string(i) + " l S"));
  }
  objects.push_back("<< /Length 4 /Filter /NoSuchFilter >>\nstream\njunk\nendstream");
  refs += "14 0 R 99 0 R]";
  // The null takes number 10, so the streams start at 11 and match the numbers already written
  // into `refs`.
  std::vector<std::string> all{"null"};
  for (auto &o : objects)
    all.push_back(o);
  const auto doc = one_page("/Contents " + refs, all);
  const auto g = folvex_measure::snap::geometry(doc, 0);
  ASSERT_TRUE(g);
  EXPECT_EQ(g->segments.size(), 3u);
  // Only object 14, with its unknown filter, is counted. The reference to the absent object 99
  // leaves no trace in the count, and neither of them stops the three good streams from being
  // collected.
  EXPECT_EQ(g->unreadable, 1u);
  EXPECT_EQ(folvex_measure::snap::geometry(doc, 1).error().message(), "measurement page does not exist");

  // A form drawn 5000 times: the 4096-stream cap stops the walk.
  const Geometry repeated = collect(
      [] {
        std::string s;
        for (int i = 0; i < 5000; ++i)
          s += "/F Do\n";
        return s;
      }(),
      "/Resources << /XObject << /F 11 0 R >> >>", {stream_object("0 0 m 1 0 l S", "/Subtype /Form")});
  EXPECT_TRUE(repeated.truncated);
  // The page's content stream uses one of the 4096, so 4095 drawings of the form remain, each
  // adding one segment. Drawing a form again after it has ended is not recursion, so the repeats
  // all count.
  EXPECT_EQ(repeated.segments.size(), 4095u);
}

// A one-page document whose Contents array holds Flate streams of the given decoded sizes, each
// beginning with one painted line.
folvex_cos::document::Document flate_pages(const std::vector<std::size_t> &sizes) {
  using folvex_cos::object::Array;
  using folvex_cos::object::Dict;
  using folvex_cos::object::Object;
  using folvex_cos::object::Stream;
  auto doc = folvex_cos::document::Document::new_empty();
  Array contents;
  for (std::size_t size : sizes) {
    std::string content = "0 0 m 1 0 l S\n";
    // Spaces only separate tokens in a content stream, so the padding raises the decoded size
    // without adding geometry.
    content.resize(size, ' ');
    const std::span<const std::uint8_t> bytes(
        reinterpret_cast<const std::uint8_t *>(content.data()), content.size());
    contents.push_back(Object(doc.add(Object(Stream::flate(Dict{}, bytes)))));
  }
  Dict page;
  page.set("Type", Object::name("Page"));
  page.set("MediaBox", Object(Array{Object(0), Object(0), Object(100), Object(100)}));
  page.set("Contents", Object(std::move(contents)));
  const auto page_ref = doc.add(Object(page));
  Dict pages;
  pages.set("Type", Object::name("Pages"));
  pages.set("Kids", Object(Array{Object(page_ref)}));
  pages.set("Count", Object(1));
  const auto pages_ref = doc.add(Object(pages));
  // Page and page tree refer to each other. The page is added first so that `Kids` can name it,
  // and its `Parent` is filled in once the tree has a reference of its own.
  EXPECT_TRUE(doc.update_dict(page_ref, [&](Dict &d) { d.set("Parent", Object(pages_ref)); }));
  Dict catalog;
  catalog.set("Type", Object::name("Catalog"));
  catalog.set("Pages", Object(pages_ref));
  doc.trailer.set("Root", Object(doc.add(Object(catalog))));
  return doc;
}

TEST(SnapGeometry, DecodedContentCap) {
  constexpr std::size_t mib = 1u << 20;
  // Two streams fill the 16 MiB allowance exactly (with their line feeds): the third is not read.
  const auto full = folvex_measure::snap::geometry(flate_pages({8 * mib - 1, 8 * mib - 1, 10}), 0);
  ASSERT_TRUE(full);
  EXPECT_EQ(full->segments.size(), 2u);
  EXPECT_TRUE(full->truncated);
  // A stream that would go over what is left is counted as unreadable; the rest is collected.
  const auto over = folvex_measure::snap::geometry(flate_pages({9 * mib, 9 * mib}), 0);
  ASSERT_TRUE(over);
  EXPECT_EQ(over->segments.size(), 1u);
  EXPECT_EQ(over->unreadable, 1u);
}

TEST(Snap, ExamplesTable) {
  Geometry line;
  line.edge({0, 0}, {10, 0});
  // The four flags are endpoints, midpoints, intersections and paths, in that order. The path
  // point {1, 0} is only 1 away, yet the endpoint at 1.414 wins, because paths are tried only when
  // nothing else is in reach.
  const auto both = line.snap({1, 1}, {true, false, false, true}, 6);
  ASSERT_TRUE(both && *both);
  EXPECT_EQ(**both, (Snap{{0, 0}, 1.4142135623730951, SnapKind::Endpoint}));
  const auto path = line.snap({1, 1}, {false, false, false, true}, 6);
  ASSERT_TRUE(path && *path);
  EXPECT_EQ(**path, (Snap{{1, 0}, 1, SnapKind::Path}));

  // An endpoint 5.0000000005 away beats a later midpoint 5 away; a midpoint 4 away wins.
  Geometry points;
  points.endpoints = {{5.0000000005, 0}};
  points.midpoints = {{0, 5}};
  // A later candidate must be nearer by more than 1e-9 to replace an earlier one. Here the gain is
  // 5e-10, so the endpoint, looked at first, stays.
  const auto near_tie = points.snap({0, 0}, {true, true, false, false}, 6);
  EXPECT_EQ((*near_tie)->kind, SnapKind::Endpoint);
  points.midpoints = {{0, 4}};
  EXPECT_EQ((*points.snap({0, 0}, {true, true, false, false}, 6))->kind, SnapKind::Midpoint);

  Geometry cross;
  cross.edge({-10, 0}, {10, 0});
  cross.edge({0, -10}, {0, 10});
  const auto hit = cross.snap({0.5, 0.5}, {false, false, true, true}, 2);
  // The nearest path points are 0.5 away and the crossing about 0.707, but a crossing within the
  // tolerance keeps paths from being considered.
  EXPECT_EQ(**hit, (Snap{{0, 0}, std::hypot(0.5, 0.5), SnapKind::Intersection}));

  // Nothing in reach is a successful but empty answer, unlike the errors below. The second query
  // shows that the tolerance is inclusive: a distance of 0 passes a tolerance of 0.
  EXPECT_FALSE(*line.snap({3, 0.5}, {true, true, true, false}, 0));
  EXPECT_TRUE(*line.snap({0, 0}, {true, false, false, false}, 0));
  for (double bad : {-1.0, 10000.5, std::nan("")}) {
    SCOPED_TRACE(bad);
    EXPECT_EQ(line.snap({0, 0}, {}, bad).error().message(),
              "snap tolerance must be between 0 and 10000 user units");
  }
  EXPECT_EQ(line.snap({NAN, 0}, {}, 1).error().message(), folvex_measure::geometry_message);
}

TEST(Snap, IntersectionLimit) {
  Geometry g;
  EXPECT_FALSE(g.intersection_limited({0, 0}, 5));
  // At x = 0 the lines pass at heights from 0.5 to 0.756, so all 257 are within 5 of the pointer.
  // The limit is 256, so removing one segment is enough to clear the flag.
  for (int i = 0; i < 257; ++i)
    g.edge({-10, i * 0.001}, {10, i * 0.001 + 1});
  EXPECT_TRUE(g.intersection_limited({0, 0}, 5));
  g.segments.pop_back();
  EXPECT_FALSE(g.intersection_limited({0, 0}, 5));
}

TEST(Snap, Constrain) {
  // The segment turns to the nearest permitted direction and keeps its length. {10, 4} lies at
  // about 21.8 degrees, just under halfway to the diagonal, so it goes flat with length sqrt(116)
  // = 10.77. {3, 3.2}, at about 46.8 degrees, goes to the diagonal.
  EXPECT_EQ(folvex_measure::snap::constrain({0, 0}, {10, 4}), (Point{10.770329614269007, 0}));
  const Point diagonal = folvex_measure::snap::constrain({0, 0}, {3, 3.2});
  EXPECT_NEAR(diagonal.x, diagonal.y, 1e-12);
  EXPECT_NEAR(std::hypot(diagonal.x, diagonal.y), std::hypot(3, 3.2), 1e-12);
  // The offset from the start is {0.1, -4}, almost straight down. The result therefore keeps x at
  // 5, up to rounding, and y stays below the start.
  const Point up = folvex_measure::snap::constrain({5, 5}, {5.1, 1});
  EXPECT_NEAR(up.x, 5, 1e-12);
  EXPECT_LT(up.y, 5);
}

} // namespace
} // namespace folvex_measure_tests
