// The panel's vocabulary and small computations: type labels, initials, avatar tints, colour
// keys, badges, the swatches' rings and where the add box puts its note.
#include <gtest/gtest.h>

#include <variant>

#include "folvex/ui/comments/swatches.h"
#include "folvex/ui/comments_panel/labels.h"
#include "folvex/ui/comments_panel/panel.h"

namespace {

using namespace folvex_ui::comments_panel;

// An intent counts on an exact match: "FreeTextCallout" gives "Callout", while "freetextcallout"
// is ignored and the label comes from the subtype, "Text box". The icon is looked up by subtype
// alone, so callout, text box and typewriter share "type". "Redact" and "Sound" have no wording of
// their own and return unchanged as labels; "Sound" takes the same icon as a note.
TEST(CommentLabels, IntentsAreExactAndSubtypesMapOrPassThrough) {
  struct Case {
    const char* subtype;
    std::optional<std::string> intent;
    const char* label;
    const char* icon;
  };
  const Case cases[] = {
      {"Polygon", "PolygonCloud", "Cloud", "pen-tool"},
      {"FreeText", "FreeTextCallout", "Callout", "type"},
      {"FreeText", "freetextcallout", "Text box", "type"},
      {"FreeText", "FreeTextTypeWriter", "Typewriter", "type"},
      {"Text", std::nullopt, "Note", "message-square-text"},
      {"Ink", std::nullopt, "Drawing", "pencil"},
      {"StrikeOut", std::nullopt, "Strikethrough", "strikethrough"},
      {"FileAttachment", std::nullopt, "Attachment", "paperclip"},
      {"Highlight", std::nullopt, "Highlight", "highlighter"},
      {"Redact", std::nullopt, "Redact", "rectangle-horizontal"},
      {"Sound", std::nullopt, "Sound", "message-square-text"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.subtype);
    Annotation a;
    a.subtype = c.subtype;
    a.intent = c.intent;
    EXPECT_EQ(kind_label(a), c.label);
    EXPECT_EQ(kind_icon(a.subtype), c.icon);
  }
}

// Words are split at runs of spaces or tabs, so "  ada  byron lovelace " gives A and B and the
// third word is dropped. Upper-casing can lengthen a letter: "ßen" is one word, yet gives "SS". A
// blank author and a missing one both give "?".
TEST(CommentLabels, InitialsOfTheFirstTwoWordsUpperCasedInFull) {
  struct Case {
    std::optional<std::string> author;
    const char* initials;
  };
  const Case cases[] = {
      {"  ada  byron lovelace ", "AB"}, {"ßen", "SS"}, {"   ", "?"}, {std::nullopt, "?"},
      {"émile\tzola", "ÉZ"},            {"cher", "C"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.author.value_or("(none)"));
    EXPECT_EQ(initials(c.author), c.initials);
  }
}

TEST(CommentLabels, BrightIconColoursDarkenOnlyInTheLightTheme) {
  using folvex_ui::theme::Color;
  // Both non-zero channels shrink by about the same factor, 140/255 and 123/224 being roughly
  // 0.55, so the hue survives the darkening.
  EXPECT_EQ(avatar_tint({255, 224, 0, 255}, false), (Color{140, 123, 0, 255}));
  EXPECT_EQ(avatar_tint({255, 224, 0, 255}, true), (Color{255, 224, 0, 255}));
  // Luminance 150 and below is kept, alpha included.
  EXPECT_EQ(avatar_tint({0, 120, 214, 200}, false), (Color{0, 120, 214, 200}));
}

TEST(CommentLabels, ColourKeysTruncateAndBadgesFollowTheFiveStates) {
  EXPECT_EQ(colour_key(std::nullopt), "");
  // 0.94 × 255 is 239.7, cut to 239 (EF); rounding would give F0 and a different key.
  EXPECT_EQ(colour_key(std::array{1.0f, 0.94f, 0.0f}), "FFEF00");
  // Channels outside 0 to 1 are limited to that range and NaN counts as 0, so the key still has
  // six digits.
  EXPECT_EQ(colour_key(std::array{2.0f, -1.0f, std::nanf("")}), "FF0000");
  // The products 254.7, 0.99 and 127.5 are cut to 254, 0 and 127; rounding would give FF0180.
  EXPECT_EQ(colour_key(std::array{0.999f, 0.0039f, 0.5f}), "FE007F");
  EXPECT_FALSE(badge_for("None"));
  EXPECT_FALSE(badge_for("Reviewed"));
  EXPECT_EQ(badge_for("Rejected")->icon, "thumbs-down");
  EXPECT_EQ(badge_for("Completed")->icon, "check");
}

TEST(Swatches, RingedWithinTwoHundredthsInEveryChannel) {
  using folvex_ui::comments::rings;
  const folvex_ui::comments::Rgb blue{0.0, 0.47, 0.84};
  EXPECT_TRUE(rings(blue, blue));
  // Each channel is 0.019 away from the blue, just inside the tolerance.
  EXPECT_TRUE(rings(folvex_ui::comments::Rgb{0.019, 0.451, 0.859}, blue));
  // The blue's red channel is 0, so the difference is 0.02 itself: the limit is excluded, and one
  // channel reaching it is enough to lose the ring.
  EXPECT_FALSE(rings(folvex_ui::comments::Rgb{0.02, 0.47, 0.84}, blue));
  EXPECT_FALSE(rings(folvex_ui::comments::Rgb{0.0, 0.47, 0.86}, blue));
  EXPECT_FALSE(rings(std::nullopt, blue));
  EXPECT_EQ(folvex_ui::comments::swatches[8].name, "Gray");
  EXPECT_EQ(painted(folvex_ui::comments::swatches[8].rgb), (folvex_ui::theme::Color{128, 128, 128, 255}));
}

// The offsets are measured on the page as displayed, then turned back into page space, where y
// grows upwards. Unturned, the corner is (612 - 44, 792 - 24) = (568, 768). At 90 the displayed
// width is 792, so the corner is 748 across and 24 down, which is x 24, y 748 on the page.
TEST(AddBox, TheNoteSitsFortyFourFromTheRightAndTwentyFourFromTheTopAsDisplayed) {
  namespace s = folvex_annot::shapes;
  struct Case {
    std::uint16_t rotation;
    double x, y;  // the note icon's top-left corner in page space
  };
  // A 612 × 792 page: unturned, and turned a quarter (its displayed top is the page's left).
  const Case cases[] = {{0, 568, 768}, {90, 24, 748}, {180, 44, 24}, {270, 588, 44}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.rotation);
    folvex_render::inspect::DocInfo info;
    folvex_render::inspect::PageInfo page;
    page.bounds = {0, 0, 612, 792};
    // A quarter turn swaps the displayed sides while the bounds stay unturned, so the view size
    // has to be set to match the rotation.
    const bool across = c.rotation % 180 != 0;
    page.view_width = across ? 792 : 612;
    page.view_height = across ? 612 : 792;
    page.rotation = c.rotation;
    info.pages = {page};
    folvex_ui::comments::CommentPrefs prefs;
    prefs.author = "Ada";
    const auto edit = add_box_note(info, 5, prefs, "  Check totals \n");
    ASSERT_TRUE(edit);
    const auto& add = std::get<folvex_engine::edits::AddComment>(edit->value);
    EXPECT_EQ(add.request.page, 0u) << "the current page is limited to the last";
    EXPECT_EQ(add.request.contents, "Check totals");
    EXPECT_EQ(add.request.author, "Ada");
    const auto& note = std::get<s::Note>(add.request.shape.value);
    EXPECT_NEAR(note.at[0], c.x, 1e-6);
    EXPECT_NEAR(note.at[1], c.y, 1e-6);
    // No style for the note tool: the fallback's yellow.
    EXPECT_EQ(add.request.color, (std::array<double, 3>{1.0, 0.82, 0.0}));
  }
  folvex_render::inspect::DocInfo no_pages;
  EXPECT_FALSE(add_box_note(no_pages, 0, {}, "text"));
  folvex_render::inspect::DocInfo one;
  // With a page present, the refusal can come only from the text, which is blank once trimmed.
  one.pages.resize(1);
  EXPECT_FALSE(add_box_note(one, 0, {}, " \t "));
}

}  // namespace
