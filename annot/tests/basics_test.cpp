// Readers of annotation dictionaries, the colour writer, the skeleton of a new annotation and the
// bounding-box rule.
#include <gtest/gtest.h>

#include <cmath>

#include "folvex/annot/basics.h"
#include "folvex/cos/document.h"
#include "folvex/fonts/text.h"
#include "support.h"

namespace folvex_annot_tests {
namespace {

using folvex_cos::object::Object;
using namespace folvex_annot;

// Components are clamped one by one: 1.5 becomes 1, -0.2 becomes 0, and 0.5 passes unchanged.
TEST(Basics, RgbClampsEachComponent) {
  const Object out = rgb({1.5, -0.2, 0.5});
  const auto &a = *out.as_array();
  ASSERT_EQ(a.size(), 3u);
  EXPECT_EQ(a[0], Object(1.0));
  EXPECT_EQ(a[1], Object(0.0));
  EXPECT_EQ(a[2], Object(0.5));
}

// F may be an integer, a real with no fraction, or a reference to a number. Anything else reads as
// 0, including 4.5, which is not rounded.
TEST(Basics, FlagsReadIntegersWholeRealsAndReferences) {
  auto doc = folvex_cos::document::Document::new_empty();
  const auto whole = doc.add(Object(dict_of("<< /F 4.0 >>")));
  const auto half = doc.add(Object(dict_of("<< /F 4.5 >>")));
  const auto value = doc.add(Object(132));
  // The reference is built from the number and generation of the object just added, so the test
  // doesn't depend on how the document numbers objects.
  const auto by_ref = doc.add(Object(dict_of(fmt::format("<< /F {} {} R >>", value.num, value.gen))));
  const auto none = doc.add(Object(dict_of("<< >>")));
  const auto not_dict = doc.add(Object(7));
  EXPECT_EQ(flags(doc, whole), 4);
  EXPECT_EQ(flags(doc, half), 0);
  EXPECT_EQ(flags(doc, by_ref), 132);
  EXPECT_EQ(flags(doc, none), 0);
  EXPECT_EQ(flags(doc, not_dict), 0);
  // An object that isn't a dictionary gives an empty one, so callers can look up keys without
  // checking first.
  EXPECT_TRUE(annot_dict(doc, not_dict).empty());
  EXPECT_EQ(annot_dict(doc, whole), dict_of("<< /F 4.0 >>"));
}

TEST(Basics, TextValueTrimsNulsAndSpaces) {
  const auto doc = folvex_cos::document::Document::new_empty();
  struct Case {
    const char *dict;
    std::optional<std::string> text;
  };
  // Names and strings are both accepted. The second case is a NUL, two spaces, Note and a NUL; the
  // last starts with the UTF-16 byte order mark. Text with nothing left after trimming counts as
  // absent, not as an empty string.
  const Case cases[] = {
      {"<< /K /Comment >>", "Comment"},
      {"<< /K <0020204E6F746500> >>", "Note"},
      {"<< /K (   ) >>", std::nullopt},
      {"<< /K <0000> >>", std::nullopt},
      {"<< /K 3 >>", std::nullopt},
      {"<< >>", std::nullopt},
      {"<< /K <FEFF00480069> >>", "Hi"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.dict);
    EXPECT_EQ(text_value(doc, dict_of(c.dict), "K"), c.text);
  }
}

// The reader gets no document, so it can't follow a reference: BS as 9 0 R gives the default of 1,
// as does a W that isn't a number. A negative width becomes 0.
TEST(Basics, BorderWidthOnlyFromADirectBorderStyle) {
  auto doc = folvex_cos::document::Document::new_empty();
  EXPECT_EQ(border_width_of(dict_of("<< /BS 9 0 R >>")), 1);
  EXPECT_EQ(border_width_of(dict_of("<< /BS << /W -2 >> >>")), 0);
  EXPECT_EQ(border_width_of(dict_of("<< /BS << /W 2.5 >> >>")), 2.5);
  EXPECT_EQ(border_width_of(dict_of("<< /BS << /W /x >> >>")), 1);
  EXPECT_EQ(border_width_of(dict_of("<< >>")), 1);
}

TEST(Basics, LineEndingsOfLinesAndCallouts) {
  using E = std::vector<LineEnding>;
  // A missing LE on a line means None at both ends, but an LE that is present must hold two known
  // names or the whole result is refused.
  EXPECT_EQ(line_endings_of(dict_of("<< /Subtype /Line >>")), (E{LineEnding::None, LineEnding::None}));
  EXPECT_EQ(line_endings_of(dict_of("<< /Subtype /PolyLine /LE [/Circle /OpenArrow] >>")),
            (E{LineEnding::Circle, LineEnding::OpenArrow}));
  EXPECT_EQ(line_endings_of(dict_of("<< /Subtype /Line /LE [/None /Foo] >>")), std::nullopt);
  EXPECT_EQ(line_endings_of(dict_of("<< /Subtype /Line /LE [/None] >>")), std::nullopt);
  // Free text counts as a callout only when it has CL, and then it has one ending, with None as
  // the default.
  EXPECT_EQ(line_endings_of(dict_of("<< /Subtype /FreeText /CL [1 2 3 4] >>")), (E{LineEnding::None}));
  EXPECT_EQ(line_endings_of(dict_of("<< /Subtype /FreeText /CL [1 2 3 4] /LE /Slash >>")),
            (E{LineEnding::Slash}));
  EXPECT_EQ(line_endings_of(dict_of("<< /Subtype /FreeText /CL [1 2 3 4] /LE /Bad >>")), std::nullopt);
  EXPECT_EQ(line_endings_of(dict_of("<< /Subtype /FreeText >>")), std::nullopt);
  EXPECT_EQ(line_endings_of(dict_of("<< /Subtype /Square >>")), std::nullopt);
  const auto pair = ending_pair(LineEnding::None, LineEnding::OpenArrow);
  EXPECT_EQ(pair, Object(folvex_cos::object::Array{Object::name("None"), Object::name("OpenArrow")}));
}

TEST(Basics, PairPointsAndNumberArrays) {
  using P = std::vector<Point>;
  // The string is skipped before pairing, so 1 2 and 3 4 still form two points. An odd count or a
  // single pair is refused.
  EXPECT_EQ(pair_points(dict_of("<< /V [1 2 (x) 3 4] >>"), "V"), (P{{1, 2}, {3, 4}}));
  EXPECT_EQ(pair_points(dict_of("<< /V [1 2 3] >>"), "V"), std::nullopt);
  EXPECT_EQ(pair_points(dict_of("<< /V [1 2] >>"), "V"), std::nullopt);
  EXPECT_EQ(pair_points(dict_of("<< /V 3 >>"), "V"), std::nullopt);
  EXPECT_EQ(number_array_of(dict_of("<< /V [] >>"), "V"), std::vector<double>{});
  EXPECT_EQ(number_array_of(dict_of("<< /V [1 2.5] >>"), "V"), (std::vector<double>{1, 2.5}));
  // Stricter than pair_points: one element that isn't a number refuses the whole array, while an
  // empty array is a valid empty list.
  EXPECT_EQ(number_array_of(dict_of("<< /V [1 /x] >>"), "V"), std::nullopt);
}

TEST(Basics, BaseDictWritesOnlyWhatItHas) {
  const auto page = folvex_cos::object::ObjRef{3, 0};
  // Empty author and empty Meta leave out T, M, CreationDate and NM. Contents is still written
  // when empty.
  const auto bare = base_dict("Square", {1, 2, 3, 4}, page, "", "", Meta{});
  std::vector<std::string> keys;
  for (const auto &e : bare.iter())
    keys.push_back(e.key);
  EXPECT_EQ(keys, (std::vector<std::string>{"Type", "Subtype", "Rect", "Contents", "P", "F"}));
  const auto full = base_dict("Text", {1, 2, 3, 4}, page, "hi", "Ann",
                              Meta{"e220a839-7b1d-4daf-ae78-9e6aa1b965f4", "D:20240101"});
  keys.clear();
  for (const auto &e : full.iter())
    keys.push_back(e.key);
  // Order matters here, since the optional keys go between Contents and P and are not appended at
  // the end.
  EXPECT_EQ(keys, (std::vector<std::string>{"Type", "Subtype", "Rect", "Contents", "T", "M",
                                            "CreationDate", "NM", "P", "F"}));
  EXPECT_EQ(*full.get("M"), Object::string("D:20240101"));
  EXPECT_EQ(*full.get("F"), Object(4));
}

TEST(Basics, BoundsFoldsPointsAndIgnoresNan) {
  EXPECT_EQ(bounds({}), std::nullopt);
  const Point one[] = {{5, 6}};
  EXPECT_EQ(bounds(one), (Box{5, 6, 5, 6}));
  // A NaN drops only its own coordinate: the 2 beside it still sets the lowest y, and the 3 is
  // folded into the x range.
  const Point many[] = {{5, 6}, {-1, 10}, {NAN, 2}, {3, NAN}};
  EXPECT_EQ(bounds(many), (Box{-1, 2, 5, 10}));
}

// Lookups are case-sensitive and return nothing for an unknown name, so a caller has to handle the
// miss itself.
TEST(Kinds, NamesAreExactAndStampSizesFollowTheirLabels) {
  EXPECT_EQ(LineEnding::parse("OpenArrow"), LineEnding(LineEnding::OpenArrow));
  EXPECT_EQ(LineEnding::parse("openarrow"), std::nullopt);
  EXPECT_EQ(NoteIcon::from_name("NewParagraph"), NoteIcon(NoteIcon::NewParagraph));
  EXPECT_EQ(NoteIcon(NoteIcon::Key).name(), "Key");
  EXPECT_EQ(StampKind::from_name("approved"), std::nullopt);
  EXPECT_EQ(StampKind::from_name("QvDynRevised"), StampKind(StampKind::QvDynRevised));
  EXPECT_EQ(StampKind(StampKind::QvVoid).size(), std::make_pair(80.0, 30.0));
  EXPECT_EQ(StampKind(StampKind::QvDynReceived).size().second, 42.0);
  // Walks the kinds by number, so the enum values must run from 0 to count - 1 without gaps.
  // Adding a kind in the middle shifts the index ranges tested below.
  for (std::size_t i = 0; i < StampKind::count; ++i) {
    const StampKind kind(static_cast<StampKind::Value>(i));
    SCOPED_TRACE(kind.name());
    EXPECT_EQ(StampKind::from_name(kind.name()), kind);
    // The width is the label at size 16, stretched by 1.12, plus 24 for the margins.
    const double label = folvex_fonts::helvetica_width(kind.label(), 16) * 1.12 + 24;
    // Kinds 12 to 16 get 14 more. The minimum of 80 is applied last, so a short label may show no
    // difference.
    const double expected = std::max(label + (i >= 12 && i <= 16 ? 14 : 0), 80.0);
    EXPECT_DOUBLE_EQ(kind.size().first, expected);
    // From index 17 on the stamps are 42 high instead of 30.
    EXPECT_EQ(kind.size().second, i >= 17 ? 42.0 : 30.0);
  }
  // A long label is wider than the minimum: NOT FOR PUBLIC RELEASE.
  EXPECT_GT(StampKind(StampKind::NotForPublicRelease).size().first, 200.0);
}

} // namespace
} // namespace folvex_annot_tests
