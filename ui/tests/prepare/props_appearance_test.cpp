// The Appearance tab of one field's properties drawn without a window: a field whose look was
// read shows the font, the colours and the borders; a draft without a look (what a document
// without its editable state gives) holds the font size alone.
#include <gtest/gtest.h>

#include <string_view>

#include "folvex/ui/app.h"
#include "../support/frame_test_dialogs.h"

namespace props_appearance_test {

using namespace folvex_ui_tests;

bool drawn(const DialogUi& ui, std::string_view label) {
  for (const auto& n : ui.nodes)
    if (n.label == label) return true;
  return false;
}

TEST(FieldAppearanceTab, WithoutALookOnlyTheSizeRowIsShown) {
  DialogUi ui;
  ui.h.start();
  const auto path = ui.dir / "field.pdf";
  folvex_testing::write_file(
      path, folvex_testing::pdf_with_objects(
                {{1, "<< /Type /Catalog /Pages 2 0 R /AcroForm << /Fields [4 0 R] >> >>"},
                 {2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>"},
                 {3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Annots [4 0 R] >>"},
                 {4, "<< /Type /Annot /Subtype /Widget /FT /Tx /T (name) /P 3 0 R "
                     "/Rect [72 700 272 720] /DA (/Helv 12 Tf 0 g) >>"}}));
  ui.h.open(path);
  for (const bool with_look : {true, false}) {
    SCOPED_TRACE(with_look ? "with a look" : "without a look");
    ui.h.app.open_field_props({"name", 0});
    ASSERT_TRUE(ui.h.app.dialog);
    ASSERT_EQ(ui.h.app.dialog->kind, folvex_ui::Dialog::Kind::FieldProps);
    ASSERT_TRUE(ui.h.app.field_draft->look);
    if (!with_look) ui.h.app.field_draft->look.reset();
    ui.frames();
    ui.click("Appearance", w::Role::Tab);
    EXPECT_TRUE(ui.find("Font Size:", w::Role::TextInput));
    for (const std::string_view row :
         {"Font:", "Text Color:", "Border Color:", "Fill Color:", "Line Thickness:", "Line Style:"})
      EXPECT_EQ(drawn(ui, row), with_look) << row;
    ui.click("Cancel");
    EXPECT_FALSE(ui.h.app.dialog);
  }
}

}  // namespace props_appearance_test
