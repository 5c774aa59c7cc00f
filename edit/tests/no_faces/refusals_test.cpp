// A build without the Japanese fallback face: text that needs it is refused with the message
// that says how to build it in, and nothing changes.
#include <gtest/gtest.h>

#include "edit_pages.h"
#include "folvex/edit/fallback_fonts.h"
#include "folvex/edit/rewrite.h"

namespace no_faces_refusals_test {
namespace {

const char* build_message =
    "this text needs Folvex's Japanese fallback font, which this build doesn't include "
    "(official releases do; to build it in, set QUARN_FONTS_DIR to a quarn-fonts checkout)";

TEST(EditWithoutFaces, JapaneseTextIsRefusedWithTheBuildMessage) {
  ASSERT_TRUE(folvex_fonts::quarn::document_faces().empty());
  auto doc = edit_pages::page_with("BT /F1 10 Tf 100 700 Td (Hello) Tj ET");
  const auto before = doc.modified_objects();
  const auto paragraph = folvex_edit::text::rewrite_block_with_limit(doc, 0, 0, "日本",
                                                                     folvex_edit::text::BlockStyle{});
  ASSERT_FALSE(paragraph);
  EXPECT_EQ(paragraph.error().message(), build_message);
  const auto line = folvex_edit::text::replace_line_with_limit(doc, 0, 0, "日本");
  ASSERT_FALSE(line);
  EXPECT_EQ(line.error().message(), build_message);
  EXPECT_EQ(doc.modified_objects(), before);
  // Text the standard fonts show still goes through.
  EXPECT_TRUE(folvex_edit::text::replace_line_with_limit(doc, 0, 0, "Hallo"));
}

TEST(EditWithoutFaces, AnEmptyTextIsRefusedFirst) {
  auto doc = folvex_cos::document::Document::new_empty();
  folvex_cos::object::Dict fonts;
  const auto empty = folvex_edit::text::type3_font(doc, fonts, "");
  ASSERT_FALSE(empty);
  EXPECT_EQ(empty.error().message(), "replacement text is empty");
  const auto japanese = folvex_edit::text::type3_font(doc, fonts, "日本");
  ASSERT_FALSE(japanese);
  EXPECT_EQ(japanese.error().message(), build_message);
  EXPECT_TRUE(fonts.empty());
}

}  // namespace
}  // namespace no_faces_refusals_test
