// The content interpreter on paths, clips, shadings, inline images, optional content and
// operators split across streams; and its small readers.
#include "folvex/redact/interp.h"

#include <gtest/gtest.h>

#include <cmath>

#include "interp_fixture.h"

namespace folvex_redact::walk_test {
namespace {

using folvex_cos::object::Dict;
using folvex_cos::object::Object;
using folvex_cos::object::ObjRef;
using test::run;

// The even-odd clip that keeps (x0, y0, x1, y1) widened by 10 minus the mark, as written.
std::string clip(const std::string &outer, const std::string &mark) {
  // Both arguments hold a subpath with no closing h, so the h is added here. A point under the
  // mark lies inside both outlines, which W* counts as outside, so nothing is painted there; n
  // then ends the path without painting it.
  return outer + "h\n" + mark + "h\nW*\nn\n";
}

// Marks are in page space. A path whose box lies inside a mark loses its painting, one that shares
// area with a mark is clipped, and one that only touches a mark stays. An expected "" is a stream
// rewritten to nothing; "unchanged" is a stream that was not rewritten.
TEST(InterpPaths, RemovesCoversOrClipsEachPaintingAsItsBoxLiesUnderTheMarks) {
  // The box of the painted square, 0 to 100, widened by 10 on each side: -10 to 110.
  const std::string outer = "-10 -10 m\n110 -10 l\n110 110 l\n-10 110 l\n";
  const std::string left = "0 0 m\n0 100 l\n50 100 l\n50 0 l\n";
  const std::string top = "0 60 m\n0 100 l\n100 100 l\n100 60 l\n";
  // Two cases turn on numbers. The curve peaks at y = 150, where its mark begins, but the control
  // points lift its box to 200, so it is clipped. Under the matrix 2 0 0 2 the outer -10 to 110 is
  // written as -5 to 55 and the 50 by 100 mark as 25 by 50, because the clip operators run under
  // that matrix too.
  struct Case {
    std::string name, content;
    std::vector<Rect> rects;
    // A path that both fills and clips appears twice when it is partly covered: Q undoes whatever
    // clip was set inside q, so the path follows once more with W n for the operators after it.
    std::string expected;
    // Paths are counted, not marks: two marks over one fill give clipped = 1. The fill under the
    // singular matrix also counts as clipped, although it is dropped from the stream.
    std::uint64_t removed, clipped;
  } cases[] = {
      {"a mark exactly over the fill removes it",
       "0 0 100 100 re f",
       {{0, 0, 100.005, 100}},
       "",
       1,
       0},
      {"half covered: the fill goes inside q, the clip and Q",
       "0 0 100 100 re f",
       {{0, 0, 50, 100}},
       "q\n" + clip(outer, left) + "0 0 100 100 re\nf\nQ\n",
       0,
       1},
      {"two marks give two clips inside one q and Q",
       "0 0 100 100 re f",
       {{0, 0, 50, 100}, {0, 60, 100, 100}},
       "q\n" + clip(outer, left) + clip(outer, top) + "0 0 100 100 re\nf\nQ\n",
       0,
       1},
      {"a covered clip path stays in force, its painting goes",
       "10 10 20 20 re W f",
       {{0, 0, 100, 100}},
       "10 10 20 20 re\nW\nn\n",
       1,
       0},
      {"a partly covered clipping fill is clipped, then its clip is set again",
       "0 0 100 100 re W f",
       {{0, 0, 50, 100}},
       "q\n" + clip(outer, left) + "0 0 100 100 re\nf\nQ\n0 0 100 100 re\nW\nn\n",
       0,
       1},
      {"a clipping path under a mark is kept",
       "10 10 20 20 re W n",
       {{0, 0, 100, 100}},
       "unchanged",
       0,
       0},
      {"a mark merely touching the box leaves the path",
       "0 0 100 100 re S",
       {{100, 0, 150, 50}},
       "unchanged",
       0,
       0},
      {"control points count toward the box",
       "0 0 m 50 200 100 200 100 0 c S",
       {{0, 150, 300, 300}},
       "q\n-10 -10 m\n110 -10 l\n110 210 l\n-10 210 l\nh\n0 150 m\n0 300 l\n300 300 l\n300 150 "
       "l\nh\nW*\nn\n0 0 m\n50 200 100 200 100 0 c\nS\nQ\n",
       0,
       1},
      {"the clip is written in the user space of the path",
       "2 0 0 2 0 0 cm 0 0 50 50 re f",
       {{0, 0, 50, 100}},
       "2 0 0 2 0 0 cm\nq\n-5 -5 m\n55 -5 l\n55 55 l\n-5 55 l\nh\n0 0 m\n0 50 l\n25 50 l\n25 0 "
       "l\nh\nW*\nn\n0 0 50 50 re\nf\nQ\n",
       0,
       1},
      {"a singular matrix can't be clipped: the partly covered fill goes",
       "1 0 0 0.0000000000001 0 0 cm 0 0 100 100 re f",
       {{0, 0, 50, 1}},
       "1 0 0 0.0000000000001 0 0 cm\n",
       0,
       1},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    auto doc = test::page_document("<< >>", c.content);
    const auto r = run(doc, {c.content}, c.rects);
    EXPECT_EQ(r.stream(), c.expected);
    EXPECT_EQ(r.stats.paths_removed, c.removed);
    EXPECT_EQ(r.stats.paths_clipped, c.clipped);
  }
}

// The mark covers the small square and half of the large one, yet neither shows up in found or in
// the statistics; inline images, by contrast, are counted in this mode.
TEST(InterpPaths, CountOnlyChangesNoPath) {
  auto doc = test::page_document("<< >>", "");
  const auto r =
      run(doc, {"0 0 100 100 re f 0 0 10 10 re f"}, {{0, 0, 50, 100}}, {.count_only = true});
  EXPECT_EQ(r.stream(), "unchanged");
  EXPECT_EQ(r.stats, RedactStats{});
  EXPECT_EQ(r.rewrite.found, 0u);
}

TEST(InterpShading, EveryShadingIsPaintedWithTheMarksCutOut) {
  auto doc = test::page_document("<< >>", "");
  // The sh operator has no path to take a box from and paints the whole current clip, so the outer
  // rectangle reaches about a million units each way.
  const std::string far = "-1000010 -1000010 m\n1000010 -1000010 l\n1000010 1000010 l\n"
                          "-1000010 1000010 l\nh\n";
  EXPECT_EQ(run(doc, {"/Sh0 sh"}, {{10, 20, 30, 40}}).stream(),
            "q\n" + far + "10 20 m\n10 40 l\n30 40 l\n30 20 l\nh\nW*\nn\n/Sh0 sh\nQ\n");
  // Without marks no clip is written, but the shading is still wrapped in q and Q, so this stream
  // counts as rewritten.
  EXPECT_EQ(run(doc, {"/Sh0 sh"}, {}).stream(), "q\n/Sh0 sh\nQ\n");
  EXPECT_EQ(run(doc, {"/Sh0 sh"}, {{10, 20, 30, 40}}, {.count_only = true}).stream(), "unchanged");
}

// Sharing an edge is not enough, since the common area is then zero. An overlap at one corner
// takes the whole image.
TEST(InterpInlineImages, RemovesOnlyImagesAMarkOverlapsWithArea) {
  // An image fills the unit square, so this matrix places it over (20, 20) to (30, 30); the mark
  // starting at x = 30 only touches it.
  const std::string image = "q 10 0 0 10 20 20 cm BI /W 1 /H 1 /BPC 8 /CS /G ID \x7f EI Q";
  struct Case {
    std::string name;
    Rect mark;
    bool removed;
  } cases[] = {
      {"overlapping a corner", {25, 25, 40, 40}, true},
      {"touching its right edge", {30, 20, 40, 30}, false},
      {"beside it", {31, 20, 40, 30}, false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    auto doc = test::page_document("<< >>", image);
    const auto r = run(doc, {image}, {c.mark});
    // Only BI to EI goes. The q, cm and Q around it stay, so the graphics state remains balanced.
    EXPECT_EQ(r.stream(), c.removed ? "q\n10 0 0 10 20 20 cm\nQ\n" : "unchanged");
    EXPECT_EQ(r.stats.images_removed, c.removed ? 1u : 0u);
    const auto counted = run(doc, {image}, {c.mark}, {.count_only = true});
    EXPECT_EQ(counted.stream(), "unchanged");
    EXPECT_EQ(counted.rewrite.found, c.removed ? 1u : 0u);
  }
}

// No mark is needed for a rewrite here: the operands 10 10 end one stream and their operator l
// begins the next, so they have to be brought together.
TEST(InterpStreams, AnOperatorSplitAcrossStreamsRewritesBothIntoTheLaterOne) {
  auto doc = test::page_document("<< >>", "");
  const auto r = run(doc, {"0 0 m 10 10", "l S 20 20 m 30 30 l S"}, {});
  EXPECT_EQ(r.stream(0), "0 0 m\n");
  EXPECT_EQ(r.stream(1), "10 10 l\nS\n20 20 m\n30 30 l\nS\n");
  // The graphics state runs on from one stream into the next; an untouched stream stays.
  const auto moved =
      run(doc, {"q 1 0 0 1 100 100 cm", "0 0 10 10 re f", "Q"}, {{95, 95, 115, 115}});
  // The cm in the first stream moves the square to (100, 100) to (110, 110), inside the mark. Were
  // the matrix lost between streams, the square would lie at 0 to 10 and miss it.
  EXPECT_EQ(moved.stream(0), "unchanged");
  EXPECT_EQ(moved.stream(1), "");
  EXPECT_EQ(moved.stream(2), "unchanged");
  EXPECT_EQ(moved.stats.paths_removed, 1u);
}

// The path is built in one stream and painted in the other, so whether its re may stay is known
// only once f has been reached. Unlike a split operator, this leaves both streams alone when
// nothing is marked.
TEST(InterpStreams, APathPaintedInTheNextStreamIsJudgedWhole) {
  auto doc = test::page_document("<< >>", "");
  struct Case {
    std::string name;
    std::vector<Rect> rects;
    // In the clipped case the re leaves the first stream and is written again after the clip in
    // the second. The first of the two closing Q ends the clip, the other is the page's own.
    std::string first, second;
  } cases[] = {
      {"no mark: both streams stay", {}, "unchanged", "unchanged"},
      {"covered: the path goes from both", {{0, 0, 100, 100}}, "q\n", "Q\n"},
      {"partly covered: the clipped path goes into the later stream",
       {{0, 0, 50, 100}},
       "q\n",
       "q\n-10 -10 m\n110 -10 l\n110 110 l\n-10 110 l\nh\n0 0 m\n0 100 l\n50 100 l\n50 0 "
       "l\nh\nW*\nn\n0 0 100 100 re\nf\nQ\nQ\n"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    const auto r = run(doc, {"q 0 0 100 100 re", "f Q"}, c.rects);
    EXPECT_EQ(r.stream(0), c.first);
    EXPECT_EQ(r.stream(1), c.second);
  }
}

// A square whose upright box lies inside the box of a mark turned by 45 degrees, though its
// corners stick out of the mark itself: it is clipped around the mark's own area, not removed.
TEST(InterpPaths, APathUnderATurnedMarkLosesOnlyTheMarksArea) {
  auto doc = test::page_document("<< >>", "");
  // The corners are left, top, bottom and right, the order QuadPoints uses. The area is |x - 50| +
  // |y - 50| up to 60: the corner (0, 0) gives 100 and sticks out, while (40, 40) gives 20 and
  // lies inside.
  const Quad diamond{-10, 50, 50, 110, 50, -10, 110, 50};
  const auto r = run(doc, {"0 0 100 100 re f"}, {{-10, -10, 110, 110}}, {.quads = {diamond}});
  EXPECT_EQ(r.stats.paths_removed, 0u);
  EXPECT_EQ(r.stats.paths_clipped, 1u);
  // The clip follows the diamond's outline, bottom, right, top, left, and not the order in which
  // the quad stores its corners; that order would make the outline cross itself.
  EXPECT_EQ(r.stream(), "q\n-10 -10 m\n110 -10 l\n110 110 l\n-10 110 l\nh\n50 -10 m\n110 50 l\n"
                        "50 110 l\n-10 50 l\nh\nW*\nn\n0 0 100 100 re\nf\nQ\n");
  // A square inside the turned area itself goes.
  const auto inside = run(doc, {"40 40 20 20 re f"}, {{-10, -10, 110, 110}}, {.quads = {diamond}});
  EXPECT_EQ(inside.stats.paths_removed, 1u);
  EXPECT_EQ(inside.stream(), "");
}

// Hidden content goes without any mark over it, as the empty list of marks shows. A membership
// dictionary hides its content here only when none of its groups is visible.
TEST(InterpOptionalContent, HiddenSectionsAndXObjectsGoWithEverythingInside) {
  const std::string resources =
      "<< /Properties << /Hid 10 0 R /Vis 11 0 R /Both 12 0 R /Mixed 13 0 R >> "
      "/XObject << /Im 14 0 R >> >>";
  const test::Objects objects = {
      {10, "<< /Type /OCG /Name (hidden) >>"},
      {11, "<< /Type /OCG /Name (visible) >>"},
      {12, "<< /Type /OCMD /OCGs [10 0 R 15 0 R] >>"},
      {13, "<< /Type /OCMD /OCGs [10 0 R 11 0 R] >>"},
      {14, "<< /Type /XObject /Subtype /Image /Width 1 /Height 1 /ColorSpace /DeviceGray "
           "/BitsPerComponent 8 /OC 10 0 R /Length 1 >>\nstream\n\x7f\nendstream"},
      {15, "<< /Type /OCG /Name (also hidden) >>"},
  };
  struct Case {
    // Nesting has to be tracked: the inner EMC closes the visible section, not the hidden one
    // around it, so S is still dropped and only 5 5 m survives. An EMC that closes nothing is
    // kept.
    std::string name, content, expected;
    std::uint64_t removed;
  } cases[] = {
      {"a hidden section goes with its nested sections, counted once",
       "/OC /Hid BDC 0 0 m /OC /Vis BDC 1 1 l EMC S EMC 5 5 m", "5 5 m\n", 1},
      {"a membership dictionary whose groups are all hidden", "/OC /Both BDC (a) Tj EMC (b) Tj",
       "(b) Tj\n", 1},
      {"a membership with a visible group stays", "/OC /Mixed BDC (a) Tj EMC", "unchanged", 0},
      {"a visible section stays", "/OC /Vis BDC (a) Tj EMC", "unchanged", 0},
      {"an image in a hidden group is not painted", "q /Im Do Q", "q\nQ\n", 1},
      {"an unmatched EMC stays", "EMC /OC /Hid BDC EMC", "EMC\n", 1},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    auto doc = test::page_document(resources, c.content, objects);
    // Groups 10 and 15 are hidden, 11 is not; so 12, which lists 10 and 15, is hidden, and 13,
    // which lists 10 and 11, is shown.
    const auto r = run(doc, {c.content}, {}, {.hidden = {ObjRef{10, 0}, ObjRef{15, 0}}});
    EXPECT_EQ(r.stream(), c.expected);
    EXPECT_EQ(r.hidden_removed, c.removed);
  }
}

TEST(InterpReaders, CoveredAllowsAHundredthOfAPointAndFailsOnNaN) {
  const std::vector<Rect> rects = {{0, 0, 10, 10}, {20, 0, 30, 10}};
  // This box sticks out by 0.01 on the left and on the right, which still counts as covered; 0.02
  // does not.
  EXPECT_TRUE(interp::Scope::covered(rects, {-0.01, 0, 10.01, 10}));
  EXPECT_FALSE(interp::Scope::covered(rects, {-0.02, 0, 10, 10}));
  EXPECT_TRUE(interp::Scope::covered(rects, {21, 1, 29, 9}));
  EXPECT_FALSE(interp::Scope::covered(rects, {5, 1, 25, 9})); // across both, inside neither
  // Comparisons with NaN are false, so a box that could not be computed must not come out as
  // covered.
  EXPECT_FALSE(interp::Scope::covered(rects, {std::nan(""), 1, 2, 2}));
  EXPECT_FALSE(interp::Scope::covered({}, {1, 1, 2, 2}));
}

TEST(InterpReaders, FreshNamesSkipTakenAndPresentNames) {
  RedactStats stats;
  interp::Scope scope{.stats = stats};
  Dict xobjects;
  xobjects.set("QvRedacted1", Object(ObjRef{9, 0}));
  EXPECT_EQ(interp::fresh_name(scope, xobjects), "QvRedacted2");
  // The name returned before was never entered in xobjects, so the scope itself has to remember
  // what it handed out.
  EXPECT_EQ(interp::fresh_name(scope, xobjects), "QvRedacted3");
  scope.taken = {"QvRedacted2"};
  // QvRedacted1 is neither taken nor present, yet is not returned: the name is sure to be free,
  // not to be the lowest free one.
  EXPECT_EQ(interp::fresh_name(scope, {}), "QvRedacted3");
}

TEST(InterpReaders, XObjectEntriesAreReadOnlyWhenWellFormed) {
  auto doc = test::page_document("<< /Font 6 0 R /XObject 7 >>", "",
                                 {{6, "<< /F1 8 0 R >>"}, {8, "[1 0 0 1 5 5]"}});
  const Dict res = test::resources_of(doc);
  EXPECT_EQ(interp::res_dict(doc, res, "Font").size(), 1u);
  // An entry of the wrong type, here the number 7, reads as an empty dictionary, just as a missing
  // one does.
  EXPECT_TRUE(interp::res_dict(doc, res, "XObject").empty());
  EXPECT_TRUE(interp::res_dict(doc, res, "Properties").empty());
  const Object ref(ObjRef{8, 0});
  // The six numbers are reached through a reference, which the reader resolves.
  EXPECT_EQ(interp::xobject::matrix(doc, &ref), (interp::Matrix{1, 0, 0, 1, 5, 5}));
  const Object box(folvex_cos::object::Array{Object(10), Object(20.5), Object(0), Object(0)});
  // Corners in reverse order are sorted: 10 20.5 0 0 becomes 0 0 10 20.5.
  EXPECT_EQ(interp::xobject::bbox(doc, &box), (Rect{0, 0, 10, 20.5}));
  const Object three(folvex_cos::object::Array{Object(1), Object(2), Object(3)});
  EXPECT_FALSE(interp::xobject::bbox(doc, &three));
  EXPECT_FALSE(interp::xobject::matrix(doc, &three));
  // Object 8 is an array, so it can't serve as resources even though it reads well as a matrix.
  EXPECT_FALSE(interp::xobject::resources(doc, &ref));
}

} // namespace
} // namespace folvex_redact::walk_test
