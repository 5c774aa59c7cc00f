// Generated widget appearances: the number writer, default appearances, boxes, frames and the
// text layouts of comb, list, password and multiline fields, and check-box states.
#include <gtest/gtest.h>

#include "folvex/forms/appearance.h"
#include "folvex/forms/read.h"
#include "support.h"

namespace folvex_forms_tests {
namespace {

namespace ap = folvex_forms::appearance;
using folvex_cos::object::Dict;

// Decoding is given a limit of 1 << 20. A failed decode is reported here and comes back as an
// empty string, so the caller can still go on to its own checks.
std::string appearance_text(const folvex_cos::object::Stream &s) {
  const auto bytes = s.decoded_within(1 << 20);
  EXPECT_TRUE(bytes);
  return bytes ? std::string(bytes->begin(), bytes->end()) : std::string();
}

// A one-page form with one widget-field (object 5) of the given dictionary entries.
folvex_cos::document::Document one_widget_form(const std::string &entries) {
  // Object 5 is listed both in /Fields and in the page's annotations. The entries are spliced in
  // before the closing brackets, so they must be plain key and value pairs.
  return form_doc("<< /Fields [5 0 R] >>", {"[5 0 R]"},
                  {{5, "<< /Type /Annot /Subtype /Widget /T (f) /P 3 0 R " + entries + " >>"}});
}

// Draws the first widget from the values passed in, so the entries need no /V. With no field found
// it returns early, before the indexing below.
std::string drawn(const std::string &entries, std::vector<std::string> values) {
  const auto doc = one_widget_form(entries);
  const auto fields = folvex_forms::fields_with_adopted(doc);
  EXPECT_EQ(fields.fields.size(), 1u);
  if (fields.fields.empty())
    return {};
  const auto &f = fields.fields[0];
  return appearance_text(ap::field_appearance_as(doc, f, f.widgets[0], values, true));
}

TEST(AppearanceNumbers, WritesThreeDecimalsAtMostWithoutTrailingZeros) {
  // 1.2004 rounds to 1.200 and loses its zeros. 0.0625 is exact in binary, a true tie at three
  // decimals, and goes to the even digit, 0.062. -0.0004 becomes zero without a minus sign. 1e300
  // * 1e300 overflows to infinity, which PDF cannot express, and is written as 0.
  const std::vector<std::pair<double, std::string>> cases = {
      {12, "12"}, {0.5, "0.5"}, {1.0 / 3, "0.333"}, {1.2004, "1.2"}, {-0.0004, "0"},
      {-2.5, "-2.5"}, {0.0625, "0.062"}, {1e300 * 1e300, "0"}};
  for (const auto &[x, text] : cases)
    EXPECT_EQ(ap::n(x), text) << x;
}

TEST(AppearanceDefaults, ParsesFontSizeAndColourWithLaterOperatorsWinning) {
  struct Case {
    std::string da, font, color;
    double size;
  };
  // Sizes are held between 0 and 300: -5 gives 0 and 500 gives 300, while inf or a Tf without a
  // font name leaves 0. The stroke operator G does not replace the fill colour set by k, and x g
  // has no number, so the default 0 g stays.
  const std::vector<Case> cases = {
      {"/F1 -5 Tf 0.2 g", "F1", "0.2 g", 0},
      {"/F1 500 Tf", "F1", "0 g", 300},
      {"/Helv 9 Tf 0 g 1 0 0 rg", "Helv", "1 0 0 rg", 9},
      {"12 Tf", "Helv", "0 g", 0},
      {"//Cour 10 Tf 0 0 0 1 k 0.5 G", "Cour", "0 0 0 1 k", 10},
      {"/F inf Tf x g", "F", "0 g", 0},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.da);
    const auto da = ap::parse_da(c.da);
    EXPECT_EQ(da.font, c.font);
    EXPECT_EQ(da.color, c.color);
    EXPECT_EQ(da.size, c.size);
  }
  // The fill operator becomes its upper-case stroke twin with the operands kept; text that is no
  // colour becomes black.
  EXPECT_EQ(ap::stroke_op("0 0 1 rg"), "0 0 1 RG");
  EXPECT_EQ(ap::stroke_op("0.5 g"), "0.5 G");
  EXPECT_EQ(ap::stroke_op("junk"), "0 G");
}

TEST(AppearanceBoxes, RotationTurnsTheDrawingSpace) {
  struct Case {
    std::string r;
    double w, h;
    std::optional<std::array<double, 6>> matrix;
  };
  // The rectangle is 100 by 20, so a quarter turn swaps the drawing space to 20 by 100. 450 counts
  // as 90 and 89.6 is rounded to it, while 45 leaves the box unturned. The matrix for 90 sends (x,
  // y) to (100 - y, x), so the far corner (20, 100) lands on (0, 20), within the rectangle.
  const std::vector<Case> cases = {
      {"450", 20, 100, std::array<double, 6>{0, 1, -1, 0, 100, 0}},
      {"-90", 20, 100, std::array<double, 6>{0, -1, 1, 0, 0, 20}},
      {"45", 100, 20, std::nullopt},
      {"89.6", 20, 100, std::array<double, 6>{0, 1, -1, 0, 100, 0}},
      {"180", 100, 20, std::array<double, 6>{-1, 0, 0, -1, 100, 20}},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.r);
    const auto doc = one_widget_form("/FT /Tx /Rect [0 0 100 20] /MK << /R " + c.r + " >>");
    const auto fields = folvex_forms::fields_with_adopted(doc);
    const auto widget = doc.get(5);
    const auto box = ap::widget_box(doc, *widget->as_dict(), fields.fields[0].widgets[0].rect);
    EXPECT_EQ(box, (ap::FormBox{c.matrix, c.w, c.h}));
  }
}

TEST(AppearanceFrames, BorderStylesGiveTheirInsets) {
  struct Case {
    std::string entries, inset_clip; // the clip rectangle starts at the border width
    std::string contains;
  };
  // A stroke is centred on its line: at width 1 the border is 0.5 0.5 99 19 and the clip 1 1 98
  // 18. A bevel takes its width twice, so width 2 clips at 4 and leaves 92 by 12. Two components
  // make no colour, hence no border and the full clip. An underline of width 3 lies at height 1.5.
  const std::vector<Case> cases = {
      {"/MK << /BG [1] >>", "0 0 100 20 re W n", "1 g\n0 0 100 20 re f\n"},
      {"/MK << /BC [0 0 1] >>", "1 1 98 18 re W n", "0 0 1 RG\n1 w\n0.5 0.5 99 19 re S\n"},
      {"/MK << /BC [0] >> /BS << /S /B /W 2 >>", "4 4 92 12 re W n", "1 g\n2 2 m 2 18 l"},
      {"/MK << /BC [0 0] >>", "0 0 100 20 re W n", "/Tx BMC"},
      {"/MK << /BC [1 /X 0 0] >> /BS << /S /D >>", "1 1 98 18 re W n", "[3] 0 d\n"},
      {"/MK << /BC [0] >> /BS << /S /U /W 3 >>", "3 3 94 14 re W n", "0 1.5 m 100 1.5 l S"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.entries);
    const std::string text = drawn("/FT /Tx /DA (/Helv 10 Tf 0 g) /Rect [0 0 100 20] " +
                                       c.entries,
                                   {"x"});
    EXPECT_NE(text.find(c.inset_clip), std::string::npos) << text;
    EXPECT_NE(text.find(c.contains), std::string::npos) << text;
  }
  // The text of the beveled field starts at its inset of 6.
  EXPECT_NE(drawn("/FT /Tx /DA (/Helv 10 Tf 0 g) /Rect [0 0 100 20] /MK << /BC [0] >> "
                  "/BS << /S /B /W 2 >>",
                  {"x"})
                .find("1 0 0 1 6 "),
            std::string::npos);
}

TEST(AppearanceText, LaysOutCombListPasswordAndMultilineFields) {
  struct Case {
    std::string name, entries;
    std::vector<std::string> values;
    std::vector<std::string> present, absent;
  };
  // The comb splits 100 points into five cells of 20. A Helvetica digit is 5.56 wide at 10 points,
  // so the first starts at (20 - 5.56) / 2 = 7.22 and the fifth at 80 + 7.22; the sixth has no
  // cell and is dropped. The list's first visible row is 11.5 high and begins 2 below the top: 60
  // - 2 - 11.5 = 46.5. The password is six bytes of UTF-8 but five characters.
  const std::vector<Case> cases = {
      {"comb of five cells over six digits",
       "/FT /Tx /Ff 16777216 /MaxLen 5 /DA (/Helv 10 Tf 0 g) /Rect [0 0 100 20]",
       {"123456"},
       {"1 0 0 1 7.22 7.445 Tm (1) Tj", "1 0 0 1 87.22 7.445 Tm (5) Tj"},
       {"(6) Tj"}},
      {"comb without MaxLen is a single line", "/FT /Tx /Ff 16777216 /DA (/Helv 10 Tf 0 g) "
                                               "/Rect [0 0 100 20]",
       {"123456"},
       {"(123456) Tj"},
       {}},
      {"list scrolled by its top index",
       "/FT /Ch /Opt [(a) (b) (c) (d)] /TI 2 /DA (/Helv 10 Tf 0 g) /Rect [0 0 100 60]",
       {"c"},
       {"0.6 0.75 0.86 rg\n0 46.5 100 11.5 re f\n/Tx", "2 49 Tm (c) Tj", "(d) Tj"},
       {"(a) Tj", "(b) Tj"}},
      {"list scrolled past its options", "/FT /Ch /Opt [(a) (b)] /TI 2 /Rect [0 0 100 60]",
       {},
       {},
       {"Tj"}},
      {"password shows asterisks per character",
       "/FT /Tx /Ff 8192 /DA (/Helv 10 Tf 0 g) /Rect [0 0 100 20]",
       {"caf\xc3\xa9s"},
       {"(*****) Tj"},
       {"caf"}},
      {"multiline that fits nowhere is drawn at 4 points",
       "/FT /Tx /Ff 4096 /DA (/Helv 0 Tf 0 g) /Rect [0 0 60 14]",
       {"one two three four five six seven eight nine ten eleven twelve"},
       {"/Helv 4 Tf"},
       {}},
      {"combo shows display texts", "/FT /Ch /Ff 131072 /Opt [[(a) (Apple)] [(b) (Banana)]] "
                                    "/DA (/Helv 10 Tf 0 g) /Rect [0 0 100 20]",
       {"b"},
       {"(Banana) Tj"},
       {}},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    const std::string text = drawn(c.entries, c.values);
    for (const auto &p : c.present)
      EXPECT_NE(text.find(p), std::string::npos) << p << "\n" << text;
    for (const auto &a : c.absent)
      EXPECT_EQ(text.find(a), std::string::npos) << a << "\n" << text;
  }
}

TEST(AppearanceChecks, StatesCarryTheFrameAndTheMark) {
  // Not const, because check_box_states adds the state streams to it. The /N entries it returns
  // are references, to be looked up in this same document.
  auto doc = one_widget_form("/FT /Btn /Rect [0 0 20 20] /MK << /BC [0] /CA (8) >>");
  const auto fields = folvex_forms::fields_with_adopted(doc);
  const auto &w = fields.fields[0].widgets[0];
  const Dict ap_dict = ap::check_box_states(doc, w, folvex_forms::FieldKind::CheckBox, "Yes");
  const Dict *states = ap_dict.get("N")->as_dict();
  ASSERT_NE(states, nullptr);
  ASSERT_EQ(states->size(), 2u);
  const auto on = doc.get(states->get("Yes")->as_ref()->num);
  const auto off = doc.get(states->get("Off")->as_ref()->num);
  const std::string on_text = appearance_text(*on->as_stream());
  EXPECT_NE(on_text.find("0 G\n2 w 1 J\n5 5 m 15 15 l S\n5 15 m 15 5 l S\n"), std::string::npos)
      << on_text;
  EXPECT_EQ(appearance_text(*off->as_stream()), "0 G\n1 w\n0.5 0.5 19 19 re S\n[] 0 d\n");

  // A state named "Off" leaves one entry, the frame without a mark.
  auto bare = one_widget_form("/FT /Btn /Rect [0 0 20 20]");
  const auto bare_fields = folvex_forms::fields_with_adopted(bare);
  const Dict off_only = ap::check_box_states(bare, bare_fields.fields[0].widgets[0],
                                             folvex_forms::FieldKind::CheckBox, "Off");
  const Dict *only = off_only.get("N")->as_dict();
  ASSERT_EQ(only->size(), 1u);
  // Without /MK there is neither a background nor a border to draw, so the stream is empty.
  EXPECT_EQ(appearance_text(*bare.get(only->get("Off")->as_ref()->num)->as_stream()), "");

  // The captions are ZapfDingbats characters; q matches none of the known marks and falls back to
  // Check, the default of a check box.
  const std::vector<std::pair<std::string, folvex_forms::author::CheckStyle::Value>> styles = {
      {"4", folvex_forms::author::CheckStyle::Check}, {"l", folvex_forms::author::CheckStyle::Circle},
      {"u", folvex_forms::author::CheckStyle::Diamond}, {"n", folvex_forms::author::CheckStyle::Square},
      {"H", folvex_forms::author::CheckStyle::Star}, {"q", folvex_forms::author::CheckStyle::Check}};
  for (const auto &[caption, style] : styles) {
    const auto d = one_widget_form("/FT /Btn /Rect [0 0 20 20] /MK << /CA (" + caption + ") >>");
    const auto widget = d.get(5);
    EXPECT_EQ(folvex_forms::author::CheckStyle::of_widget(d, *widget->as_dict(),
                                                          folvex_forms::FieldKind::CheckBox)
                  .value,
              style)
        << caption;
  }
}

} // namespace
} // namespace folvex_forms_tests
