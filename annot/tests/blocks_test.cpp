// The building blocks of appearance streams: readers of style entries and the path writers.
#include <gtest/gtest.h>

#include <cmath>

#include "folvex/annot/appearance.h"
#include "support.h"

namespace folvex_annot_tests {
namespace {

using namespace folvex_annot::appearance;
using folvex_annot::Colour;
using folvex_annot::Point;
using State = ColourEntry::State;

// nums reads the dictionary alone: a reference, a name or a mixed array gives nothing, while an
// empty array gives an empty list.
TEST(Blocks, NumsAndColours) {
  EXPECT_EQ(nums(dict_of("<< /K [1 2 (x)] >>"), "K"), std::nullopt);
  EXPECT_EQ(nums(dict_of("<< /K [] >>"), "K"), std::vector<double>{});
  EXPECT_EQ(nums(dict_of("<< /K /N >>"), "K"), std::nullopt);
  EXPECT_EQ(nums(dict_of("<< /K 1 0 R >>"), "K"), std::nullopt);
  struct Case {
    const char *dict;
    ColourEntry entry;
  };
  // The number of components picks the colour space: one is grey, three RGB, four CMYK. For
  // example, 1 0 0 0 is pure cyan and becomes (0, 1, 1). An empty array means no colour, whereas 2
  // or 5 components are an error that callers must tell apart. RGB values aren't clamped here.
  const Case cases[] = {
      {"<< >>", {State::Absent, {}}},
      {"<< /C [] >>", {State::Absent, {}}},
      {"<< /C [0.5] >>", {State::Colour, {0.5, 0.5, 0.5}}},
      {"<< /C [0 0] >>", {State::Invalid, {}}},
      {"<< /C [0 0 0 1] >>", {State::Colour, {0, 0, 0}}},
      {"<< /C [1 0 0 0] >>", {State::Colour, {0, 1, 1}}},
      {"<< /C [1 2 3] >>", {State::Colour, {1, 2, 3}}},
      {"<< /C [1 2 3 4 5] >>", {State::Invalid, {}}},
      {"<< /C /Red >>", {State::Invalid, {}}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.dict);
    EXPECT_EQ(color(dict_of(c.dict), "C"), c.entry);
  }
}

TEST(Blocks, BorderWidthAndDash) {
  EXPECT_EQ(border_width(dict_of("<< /BS << /W -2 >> >>")), 0);
  // A BS without W falls through to the third number of Border, unlike border_width_of in the
  // basics tests, which looks at BS only.
  EXPECT_EQ(border_width(dict_of("<< /BS << /S /D >> /Border [0 0 4] >>")), 4);
  EXPECT_EQ(border_width(dict_of("<< /Border [0 0 -4] >>")), 0);
  EXPECT_EQ(border_width(dict_of("<< >>")), 1);
  // A negative dash length throws away the whole list in favour of the default [3]. The D list
  // counts only when the style S is dashed.
  EXPECT_EQ(dash(dict_of("<< /BS << /S /D /D [2 -1] >> >>")), "[3] 0 d\n");
  EXPECT_EQ(dash(dict_of("<< /BS << /S /D /D [4 2] >> >>")), "[4 2] 0 d\n");
  EXPECT_EQ(dash(dict_of("<< /BS << /S /D >> >>")), "[3] 0 d\n");
  EXPECT_EQ(dash(dict_of("<< /BS << /S /S /D [4 2] >> >>")), "");
  EXPECT_EQ(dash(dict_of("<< >>")), "");
}

TEST(Blocks, DefaultAppearanceColourAndSize) {
  struct Case {
    const char *da;
    Colour colour;
    double size;
  };
  // The last colour operator wins, so a later 0 g overrides red. Size 0 becomes 12 and 900 is held
  // to 400, while an operand that doesn't parse leaves black at 12.
  const Case cases[] = {
      {"(/Helv 0 Tf 1 0 0 rg)", {1, 0, 0}, 12},
      {"(0.5 g /Helv 9 Tf)", {0.5, 0.5, 0.5}, 9},
      {"(/Helv 900 Tf 2 -1 0.5 rg)", {1, 0, 0.5}, 400},
      {"(0 0 0 1 k)", {0, 0, 0}, 12},
      {"(1 0 0 rg 0 g)", {0, 0, 0}, 12},
      {"(x 0 0 rg /Helv abc Tf)", {0, 0, 0}, 12},
      {"/NotAString", {0, 0, 0}, 12},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.da);
    const auto style = parse_da(dict_of(std::string("<< /DA ") + c.da + " >>"));
    EXPECT_EQ(style.colour, c.colour);
    EXPECT_EQ(style.size, c.size);
  }
}

TEST(Blocks, PictureTurnAndKnownEndings) {
  struct Case {
    const char *value;
    int turn;
  };
  // The angle is first brought into 0 to 359 and then rounded down to a quarter turn: -1 becomes
  // 359 and so 270, and 45 becomes 0. Fractions and strings give no turn.
  const Case cases[] = {{"-90", 270}, {"45", 0}, {"90.5", 0}, {"450", 90},
                        {"180.0", 180}, {"(90)", 0}, {"-1", 270}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.value);
    EXPECT_EQ(picture_turn(dict_of(std::string("<< /QvPictureRotate ") + c.value + " >>")), c.turn);
  }
  EXPECT_TRUE(known_ending("RClosedArrow"));
  EXPECT_FALSE(known_ending("Foo"));
  EXPECT_FALSE(known_ending("\xff"));
}

TEST(Blocks, ReadingRulesOfNumberListsAndStrokes) {
  using V = std::vector<double>;
  // The extra fifth number refuses the line instead of being dropped, and so does an infinite one.
  EXPECT_EQ(line_points(V{1, 2, 3, 4, 5}), std::nullopt);
  EXPECT_EQ(line_points(V{1, 2, INFINITY, 4}), std::nullopt);
  EXPECT_EQ(line_points(V{1, 2, 3, 4}), (V{1, 2, 3, 4}));
  // An odd count can't be split into points, so the list is refused.
  EXPECT_EQ(vertices(V{1, 2, 3}), std::nullopt);
  EXPECT_EQ(vertices(V{1, 2, 3, 4, 5, 6}), (V{1, 2, 3, 4, 5, 6}));
  // Insets must be finite and not negative; zero is allowed. A picture size, in contrast, must be
  // above zero.
  EXPECT_EQ(insets(V{1, -1, 0, 0}), std::nullopt);
  EXPECT_EQ(insets(V{1, NAN, 0, 0}), std::nullopt);
  EXPECT_EQ(insets(V{0, 0, 0, 0}), (V{0, 0, 0, 0}));
  EXPECT_EQ(picture_size(V{0, 100}), std::nullopt);
  EXPECT_EQ(picture_size(V{10, 100}), (V{10, 100}));
  // A missing LE stands for two None endings, but a wrong count or an element that isn't a name is
  // an error.
  EXPECT_EQ(two_endings(dict_of("<< >>")), (std::array<std::string, 2>{"None", "None"}));
  EXPECT_EQ(two_endings(dict_of("<< /LE [/None /Square /Circle] >>")), std::nullopt);
  EXPECT_EQ(two_endings(dict_of("<< /LE [/None (x)] >>")), std::nullopt);
  EXPECT_TRUE(has_bad_ending({"None", "Foo"}));
  EXPECT_FALSE(has_bad_ending({"None", "Slash"}));
  const auto strokes = dict_of("<< /A [[10 20] [1 2 3 4 5] [1 (x)]] >>");
  const auto &items = *strokes.get("A")->as_array();
  EXPECT_EQ(ink_strokes(folvex_cos::object::Array{items[0]}), "10 20 m\n10.01 20 l\nS\n");
  // The unpaired fifth number is dropped. Two points are joined by a straight line; curves start
  // with three.
  EXPECT_EQ(ink_strokes(folvex_cos::object::Array{items[1]}), "1 2 m\n3 4 l\nS\n");
  EXPECT_EQ(ink_strokes(folvex_cos::object::Array{items[2]}), std::nullopt);
  // Elements that aren't numbers are skipped here, whereas ink_strokes refuses them.
  EXPECT_EQ(contour_numbers(*dict_of("<< /A [1 null 2] >>").get("A")->as_array()), (V{1, 2}));
  EXPECT_EQ(icon_text(dict_of("<< >>"), default_note_icon), "Note");
  EXPECT_EQ(icon_text(dict_of("<< /Name /Key >>"), default_note_icon), "Key");
  EXPECT_EQ(curve_segment({{1, 2}, {3, 4.5}, {5, 6}}), "1 2 3 4.5 5 6 c\n");
  EXPECT_EQ(folvex_cos::object::Object(stamp_font("Helvetica-Bold")),
            folvex_cos::object::Object(dict_of(
                "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica-Bold /Encoding /WinAnsiEncoding >>")));
}

TEST(Blocks, EllipseAndColourOperators) {
  EXPECT_EQ(rg({1, 0.5, 0}), "1 0.5 0 rg\n");
  EXPECT_EQ(rg_stroke({0, 0.47, 0.84}), "0 0.47 0.84 RG\n");
  // The arguments are two opposite corners, so the centre is (10, 5) and the radii are 10 and 5.
  // Control points sit at 0.5523 of a radius: 5 + 5 · 0.5523 = 7.761. The path starts at the right
  // and runs counter-clockwise.
  EXPECT_EQ(ellipse(0, 0, 20, 10),
            "20 5 m\n20 7.761 15.523 10 10 10 c\n4.477 10 0 7.761 0 5 c\n0 2.239 4.477 0 10 0 c\n"
            "15.523 0 20 2.239 20 5 c\nh\n");
}

// Counts occurrences of an operator line ending.
std::size_t count(const std::string &text, std::string_view what) {
  std::size_t n = 0;
  // Moves on by one character after a match, so overlapping matches would be counted too.
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
    ++n;
  return n;
}

TEST(Blocks, CloudBumpsAreSizedByTheRadiusAndBulgeOutwards) {
  // One 100-long edge with r = 5 gets 10 bumps.
  const std::string open = cloud_path({{0, 0}, {100, 0}}, 5);
  EXPECT_EQ(open.substr(0, 6), "0 0 m\n");
  EXPECT_EQ(count(open, " c\n"), 20u); // there and back
  // An edge of almost no length gets no bumps, which avoids dividing by it. The move and the close
  // are still written.
  EXPECT_EQ(cloud_path({{0, 0}, {0.0000001, 0}}, 5), "0 0 m\nh\n");
  EXPECT_EQ(cloud_path({}, 5), "h\n");
  EXPECT_EQ(cloud_path({{3, 4}}, 5), "3 4 m\nh\n");
  // Both windings bulge outwards: below the bottom edge of the counter-clockwise square, left
  // of the first edge of the clockwise one.
  const std::string ccw = cloud_path({{0, 0}, {10, 0}, {10, 10}, {0, 10}}, 5);
  const std::string cw = cloud_path({{0, 0}, {0, 10}, {10, 10}, {10, 0}}, 5);
  // One bump covers the 10-long edge. Its control points lie 4/3 of half the bump's length
  // outside: 5 · 4/3 = 6.667.
  EXPECT_TRUE(ccw.starts_with("0 0 m\n0 -6.667 10 -6.667 10 0 c\n16.667 0 16.667 10 10 10 c\n")) << ccw;
  EXPECT_NE(cw.find("0 0 m\n-6.667 0 -6.667 10 0 10 c\n"), std::string::npos) << cw;
  // A long edge is capped at 10,000 bumps.
  EXPECT_EQ(count(cloud_path({{0, 0}, {1e6, 0}}, 1), " c\n"), 20000u);
}

TEST(Blocks, SmoothSegmentsRunThroughThePoints) {
  EXPECT_TRUE(smooth_segments({}).empty());
  EXPECT_TRUE(smooth_segments({{1, 1}}).empty());
  const auto s = smooth_segments({{0, 0}, {6, 0}, {12, 6}});
  ASSERT_EQ(s.size(), 2u);
  // Each inner control point is a sixth of the distance between its neighbours away: at (6, 0)
  // that is (12, 6) / 6 = (2, 1), which gives (4, -1) before it and (8, 1) after it. An end point
  // stands in for its missing neighbour.
  EXPECT_EQ(s[0], (Segment{{1, 0}, {4, -1}, {6, 0}}));
  EXPECT_EQ(s[1], (Segment{{8, 1}, {11, 5}, {12, 6}}));
  EXPECT_EQ(smooth_curve({{0, 0}, {6, 0}, {12, 6}}), "1 0 4 -1 6 0 c\n8 1 11 5 12 6 c\n");
}

TEST(Blocks, LineEndings) {
  struct Case {
    const char *name;
    Point tip;
    Point other;
    double width;
    bool ok;
    const char *text;
  };
  // Wings are 6 long at width 0 and 12 at width 2. At 30° the first gives 6 · 0.866 = 5.196 along
  // the line. An arrow whose two points coincide has no direction, so it succeeds and draws
  // nothing, while an unknown name or an infinite point fails.
  const Case cases[] = {
      {"None", {0, 0}, {10, 0}, 1, true, ""},
      {"Foo", {0, 0}, {10, 0}, 1, false, ""},
      {"OpenArrow", {5, 5}, {5, 5}, 1, true, ""},
      // Width 2: wings 12 long at ±30° from the line, pointing back into it.
      {"OpenArrow", {100, 0}, {0, 0}, 2, true, "89.608 -6 m 100 0 l 89.608 6 l S\n"},
      {"ClosedArrow", {0, 0}, {10, 0}, 0, true, "5.196 3 m 0 0 l 5.196 -3 l h B\n"},
      {"ROpenArrow", {0, 0}, {10, 0}, 0, true, "-5.196 -3 m 0 0 l -5.196 3 l S\n"},
      {"Square", {10, 10}, {20, 20}, 0, true, "7 7 6 6 re h B\n"},
      {"Diamond", {0, 0}, {10, 0}, 0, true, "3 0 m 0 3 l -3 0 l 0 -3 l h B\n"},
      {"Butt", {0, 0}, {10, 0}, 0, true, "0 -3 m 0 3 l S\n"},
      {"Slash", {0, 0}, {10, 0}, 0, true, "2.121 -2.121 m -2.121 2.121 l S\n"},
      {"Circle", {0, 0}, {10, 0}, 0, true,
       "3 0 m\n3 1.657 1.657 3 0 3 c\n-1.657 3 -3 1.657 -3 0 c\n-3 -1.657 -1.657 -3 0 -3 c\n"
       "1.657 -3 3 -1.657 3 0 c\nh\nB\n"},
      {"Butt", {0, 0}, {INFINITY, 0}, 0, false, ""},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(std::string(c.name) + " " + c.text);
    std::string out;
    EXPECT_EQ(line_end(out, c.name, c.tip, c.other, c.width), c.ok);
    // Checked for failures as well: a refused ending must not leave half a path in the output.
    EXPECT_EQ(out, c.text);
  }
}

TEST(Blocks, IconsFallBackCaseSensitively) {
  const std::string key = note_icon("Key", {1, 0.82, 0});
  // The given colour only fills the note icon; its outline is a fixed dark grey.
  EXPECT_TRUE(key.starts_with("1 0.82 0 rg\n0.25 0.25 0.25 RG 0.8 w 1 j 1 J\n3 19 m 13 19 l")) << key;
  EXPECT_NE(note_icon("Comment", {0, 0, 0}).find("4.5 15 m 15.5 15 l"), std::string::npos);
  const std::string pin = attach_icon("pushpin", {0, 0.47, 0.84});
  // A name in the wrong case still yields the pin, so an attachment always shows something. Here
  // the given colour is used for both fill and stroke.
  EXPECT_EQ(pin, "0 0.47 0.84 rg\n0 0.47 0.84 RG\n1.2 w 1 j 1 J\n10 2 m 10 9 l S\n6 9 m 14 9 l 14 "
                 "11 l 12 12 l 12 16 l 13.5 17 l 13.5 18.5 l 6.5 18.5 l 6.5 17 l 8 16 l 8 12 l 6 "
                 "11 l h f\n");
  EXPECT_NE(attach_icon("Graph", {0, 0, 0}).find("5 3 3 6 re"), std::string::npos);
}

TEST(Blocks, FormIsACompressedFormXObject) {
  folvex_cos::object::Dict resources;
  resources.set("Font", folvex_cos::object::Object(folvex_cos::object::Dict{}));
  const auto stream = form({0, 1, 2, 3}, "0 0 m\n", resources);
  EXPECT_EQ(stream.dict.name("Type"), std::optional<std::string_view>("XObject"));
  EXPECT_EQ(stream.dict.name("Subtype"), std::optional<std::string_view>("Form"));
  EXPECT_EQ(*stream.dict.get("FormType"), folvex_cos::object::Object(1));
  EXPECT_EQ(stream.dict.name("Filter"), std::optional<std::string_view>("FlateDecode"));
  // form leaves Matrix out; a turned picture gets one in addition from build.
  EXPECT_FALSE(stream.dict.contains("Matrix"));
  EXPECT_EQ(*stream.dict.get("Resources"), folvex_cos::object::Object(resources));
  // content_of has to undo the Flate filter to give back the text that was passed in.
  EXPECT_EQ(content_of(stream), "0 0 m\n");
}

} // namespace
} // namespace folvex_annot_tests
