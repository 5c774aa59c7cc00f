// What posting the note composer makes, by kind: trimmed text, the text box and callout boxes,
// the callout's knee, the caret's rectangle, the replacement and the edit of a comment's text.
#include <gtest/gtest.h>

#include <variant>

#include "folvex/ui/comments/composer.h"
#include "folvex/ui/comments/drawing.h"

namespace {

namespace cm = folvex_ui::comments;
namespace ed = folvex_engine::edits;
namespace sh = folvex_annot::shapes;

// Every composer sits on page 2, a value other than 0, so a page number lost on the way would be
// noticed.
cm::Composer composer_of(cm::ComposerKind kind, std::string text, cm::PagePoint at = {100, 500}) {
  cm::Composer c;
  c.kind = kind;
  c.text = std::move(text);
  c.page = 2;
  c.position = at;
  return c;
}

// Throws when there is no edit or when it is of another kind, which fails the test. The reference
// leads into the optional passed in, so the caller must keep that in a variable.
const folvex_annot::NewAnnotation& added(const std::optional<folvex_engine::Edit>& e) {
  return std::get<ed::AddComment>(e.value().value).request;
}

TEST(CommentComposer, TheCalloutKneeFacesTheTip) {
  // The knee's y is the middle of the box in all three cases, (200 + 240) / 2 = 220. Its x lies
  // outside the box on the tip's side, 70 or 210, and within the box's width when the tip is above
  // it.
  const cm::PageRect box{100, 200, 180, 240};
  struct Case {
    const char* where;
    cm::PagePoint tip;
    cm::PagePoint knee;
  };
  for (const Case& k : {Case{"left of the box", {40, 300}, {70, 220}},
                        Case{"right of the box", {240, 100}, {210, 220}},
                        Case{"above, within its width", {120, 300}, {130, 220}}}) {
    SCOPED_TRACE(k.where);
    EXPECT_EQ(cm::callout_knee(box, k.tip), k.knee);
  }
}

TEST(CommentComposer, PostingMakesEachKindsCommentWithTheTextTrimmedAtItsEnd) {
  auto prefs = cm::CommentPrefs::make_default();
  prefs.author = "Ada";
  // Stays empty throughout this test, as none of the kinds posted here needs marked text.
  std::optional<std::vector<cm::Quad>> quads;
  {
    SCOPED_TRACE("sticky note");
    const auto e = cm::post(composer_of(cm::ComposerKind::Note, "  Hello \n "), prefs, quads);
    EXPECT_EQ(added(e).contents, "  Hello") << "leading blanks stay";
    EXPECT_EQ(added(e).author, "Ada");
    EXPECT_EQ(added(e).page, 2u);
    EXPECT_EQ(std::get<sh::Note>(added(e).shape.value).at, (sh::Xy{100, 500}));
  }
  {
    SCOPED_TRACE("text box");
    const auto e = cm::post(composer_of(cm::ComposerKind::TextBox, "Box"), prefs, quads);
    const auto& box = std::get<sh::TextBox>(added(e).shape.value);
    EXPECT_EQ(box.font_size, 12);
    // The rectangle is worked out from the text and the font size, so both sides must use 12; the
    // callout below uses 10.
    EXPECT_EQ(box.rect, cm::text_box_rect({100, 500}, "Box", 12));
  }
  {
    SCOPED_TRACE("callout");
    auto c = composer_of(cm::ComposerKind::Callout, "Look");
    c.tip = {20, 520};
    const auto e = cm::post(c, prefs, quads);
    const auto& call = std::get<sh::Callout>(added(e).shape.value);
    const auto r = cm::text_box_rect({100, 500}, "Look", 10);
    EXPECT_EQ(call.rect, r);
    EXPECT_EQ(call.font_size, 10);
    EXPECT_EQ(call.tip, (sh::Xy{20, 520}));
    EXPECT_EQ(call.knee, cm::callout_knee(r, {20, 520}));
    EXPECT_EQ(call.start, folvex_annot::LineEnding::OpenArrow);
  }
  {
    SCOPED_TRACE("inserted text");
    const auto e = cm::post(composer_of(cm::ComposerKind::Insert, "ins"), prefs, quads);
    // The caret's box reaches 4 units to either side of the position and 8 below it: 100 gives 96
    // to 104, and 500 gives 492 to 500.
    EXPECT_EQ(std::get<sh::Caret>(added(e).shape.value).rect, (sh::Corners{96, 492, 104, 500}));
  }
  {
    SCOPED_TRACE("edit of a comment's text, emptied");
    // Trimming turns the three blanks into an empty text. Posting that is allowed for an edit,
    // while the note at the end of this test is refused for having only white space.
    auto c = composer_of(cm::ComposerKind::EditText, "   ");
    c.index = 7;
    EXPECT_TRUE(cm::can_post(c)) << "an edit may clear the text";
    const auto e = cm::post(c, prefs, quads);
    const auto& edit = std::get<ed::EditComment>(e.value().value);
    EXPECT_EQ(edit.text, "");
    EXPECT_EQ(edit.index, 7u);
  }
  EXPECT_FALSE(cm::can_post(composer_of(cm::ComposerKind::Note, " \n\t")));
}

TEST(CommentComposer, AReplacementTakesTheMarkedTextAndWithoutItMakesNothing) {
  auto prefs = cm::CommentPrefs::make_default();
  std::optional<std::vector<cm::Quad>> quads = std::vector<cm::Quad>{{1, 2, 3, 4, 5, 6, 7, 8}};
  // The marked text is passed by reference and moved out by posting, so the same quads cannot
  // serve a second replacement.
  const auto e = cm::post(composer_of(cm::ComposerKind::Replacement, "Tomato  "), prefs, quads);
  ASSERT_TRUE(e);
  const auto& r = std::get<ed::ReplaceText>(e->value);
  EXPECT_EQ(r.replacement, "Tomato");
  EXPECT_EQ(r.quads.size(), 1u);
  // A replacement is drawn as two marks, and each takes its colour from a different tool: the
  // strike from Replace, the insertion from Caret.
  EXPECT_EQ(r.strike_appearance.color, prefs.style_for(cm::CommentTool::Replace).color);
  EXPECT_EQ(r.insert_appearance.color, prefs.style_for(cm::CommentTool::Caret).color);
  EXPECT_FALSE(quads) << "the marked text is taken";
  // The first post emptied quads, so this one has nothing to strike out and returns no edit, even
  // though its text is valid.
  EXPECT_FALSE(cm::post(composer_of(cm::ComposerKind::Replacement, "Tomato"), prefs, quads));
}

}  // namespace
