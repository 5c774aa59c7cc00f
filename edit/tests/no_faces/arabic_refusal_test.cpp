// A build without the Arabic face refuses a text box with Arabic letters, when adding and when
// updating, with the message that says how to build it in; nothing changes.
#include <gtest/gtest.h>

#include "edit_pages.h"
#include "folvex/edit/added_writing.h"
#include "folvex/fonts/arabic.h"

namespace no_faces_arabic_test {
namespace {

TEST(EditWithoutFaces, ArabicBoxesAreRefusedWithTheBuildMessage) {
  ASSERT_FALSE(folvex_fonts::arabic::arabic_has(U'\u0645'));
  const std::string build_message =
      "Arabic text needs Folvex's Arabic font, which this build doesn't include (to build it in, "
      "set QUARN_FONTS_DIR to a quarn-fonts checkout that has an Arab face)";
  auto doc = edit_pages::page_with("0 0 m S");
  folvex_edit::added::Text box;
  box.text = "Hello";
  box.rect = {72, 700, 272, 720};
  ASSERT_TRUE(folvex_edit::added::add_content(doc, 0, {box}));
  const auto before = folvex_edit::added::list_added(doc);
  box.text = "\u0645\u0631\u062d\u0628\u0627";
  const auto added = folvex_edit::added::add_content(doc, 0, {box});
  ASSERT_FALSE(added);
  EXPECT_EQ(added.error().message(), build_message);
  const auto updated = folvex_edit::added::update_content(doc, 0, 0, {box});
  ASSERT_FALSE(updated);
  EXPECT_EQ(updated.error().message(), build_message);
  EXPECT_EQ(folvex_edit::added::list_added(doc), before);
}

}  // namespace
}  // namespace no_faces_arabic_test
