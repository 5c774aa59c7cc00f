// The application's side of comment properties on a copy of a corpus file: opening the dialog
// for a comment, making a highlight's look the highlight tool's default with its notice, and a
// new highlight without text opening its card's editor.
#include <gtest/gtest.h>

#include "folvex/testing/testing.h"
#include "folvex/ui/app.h"
#include "folvex/ui/canvas/doc_view.h"
#include "folvex/ui/comments/drawing.h"
#include "../support/app_test_support.h"

namespace {

namespace s = folvex_annot::shapes;
using folvex_ui::comments::CommentTool;

// The word "Potato" of minimal-1.pdf as a quadrilateral.
constexpr s::Quad props_potato{72, 737, 141, 737, 72, 715, 141, 715};

folvex_engine::Edit props_highlight(const folvex_ui::FolvexApp& app, std::string text) {
  folvex_ui::comments::CommentPrefs prefs = app.comment_prefs;
  prefs.entry_for(CommentTool::Highlight)->opacity = 0.5;
  return folvex_ui::comments::new_comment(0, prefs, CommentTool::Highlight,
                                          folvex_annot::Shape{s::Markup{0, {props_potato}}},
                                          std::move(text));
}

TEST(CommentPropsApp, AHighlightWithoutTextOpensItsEditorAndOneWithTextDoesNot) {
  folvex_testing::TempDir dir;
  auto app = folvex_ui_tests::opened_app(folvex_ui_tests::copy_of_minimal(dir, "props.pdf"));
  auto& cv = app.active()->comments;
  ASSERT_TRUE(app.apply_edit(props_highlight(app, "noted")));
  EXPECT_FALSE(cv.edit_draft);
  ASSERT_TRUE(app.apply_edit(props_highlight(app, "")));
  ASSERT_TRUE(cv.selection);
  ASSERT_TRUE(cv.edit_draft);
  EXPECT_EQ(std::pair(cv.edit_draft->page, cv.edit_draft->index), *cv.selection);
  EXPECT_EQ(cv.edit_draft->text, "");
  // An editor already open keeps its comment.
  const auto open = *cv.edit_draft;
  ASSERT_TRUE(app.apply_edit(props_highlight(app, "")));
  EXPECT_EQ(*cv.edit_draft, open);
}

TEST(CommentPropsApp, OpensForAReadableCommentAndMakesItsLookTheDefault) {
  folvex_testing::TempDir dir;
  auto app = folvex_ui_tests::opened_app(folvex_ui_tests::copy_of_minimal(dir, "props.pdf"));
  ASSERT_TRUE(app.apply_edit(props_highlight(app, "noted")));
  const auto [page, index] = *app.active()->comments.selection;
  app.open_comment_props(page, index + 40);
  EXPECT_FALSE(app.dialog) << "no such comment: nothing";
  app.open_comment_props(page, index);
  ASSERT_TRUE(app.dialog);
  EXPECT_EQ(app.dialog->kind, folvex_ui::Dialog::Kind::CommentProps);
  ASSERT_TRUE(app.props_draft);
  EXPECT_EQ(app.props_draft->edited.subtype, "Highlight");
  EXPECT_EQ(app.props_draft->tab, 0);

  const auto before = *app.comment_prefs.entry_for(CommentTool::Highlight);
  ASSERT_NE(before.opacity, 0.5);
  app.make_comment_default(page, index);
  const auto after = *app.comment_prefs.entry_for(CommentTool::Highlight);
  EXPECT_DOUBLE_EQ(after.opacity, 0.5);
  EXPECT_EQ(after.fill, before.fill);
  EXPECT_EQ(folvex_ui_tests::toast_text(app), "New highlight comments will look like this one");
}

}  // namespace
