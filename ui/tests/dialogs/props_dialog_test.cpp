// The Document Properties dialog without a window: what its drafts change, the texts of its
// information rows, its permission rows against qpdf's reading of an encrypted file, and its
// revision buttons.
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>

#include "folvex/engine/edit.h"
#include "folvex/organize/info.h"
#include "folvex/ui/dialogs/dialogs.h"
#include "folvex/ui/dialogs/props_rows.h"
#include "../support/frame_test_dialogs.h"

namespace props_dialog_test {

using namespace folvex_ui_tests;
using folvex_ui::Dialog;
using folvex_ui::PropsTab;
namespace dialogs = folvex_ui::dialogs;
namespace ed = folvex_engine::edits;
using folvex_organize::view::Magnification;

std::vector<std::string> edit_kinds(const std::vector<folvex_engine::Edit>& edits) {
  std::vector<std::string> out;
  for (const auto& e : edits) {
    if (const auto* info = std::get_if<ed::SetDocumentInfo>(&e.value))
      out.push_back(info->key + "=" + info->value);
    else if (std::holds_alternative<ed::SetInitialView>(e.value))
      out.push_back("view");
  }
  return out;
}

TEST(PropertiesDrafts, WhatEachDraftChangeBecomes) {
  DialogUi ui;
  ui.h.start();
  ui.h.open(copy_of_minimal(ui.dir, "props.pdf"));
  // The document starts with a title and a view at 125 percent.
  folvex_organize::view::InitialView at125;
  at125.magnification = {Magnification::Percent, 125};
  ASSERT_TRUE(ui.h.app.apply_edit(ed::Batch{
      "setup", {ed::SetDocumentInfo{"Title", "Old"}, ed::SetInitialView{at125}}}))
      << toast_text(ui.h.app);
  const struct {
    std::string name;
    std::array<std::string, 4> texts;
    Magnification magnification;
    std::vector<std::string> edits;
  } cases[] = {
      {"unchanged", {"Old", "", "", ""}, {Magnification::Percent, 125}, {}},
      {"trailing blanks", {"Old  ", " ", "", ""}, {Magnification::Percent, 125}, {}},
      {"cleared", {"", "", "", ""}, {Magnification::Percent, 125}, {"Title="}},
      {"inner text as typed", {"Old", " Ada ", "", ""}, {Magnification::Percent, 125},
       {"Author= Ada "}},
      // Fit Page chosen and then 125 percent again: the draft is the document's view.
      {"preset back", {"Old", "", "", ""}, {Magnification::Percent, 125}, {}},
      {"view only", {"Old", "", "", ""}, {Magnification::FitPage, 125}, {"view"}},
  };
  ui.h.app.dialog = Dialog::properties(PropsTab::Description);
  ui.frames();
  ASSERT_TRUE(ui.h.app.info_draft && ui.h.app.view_draft);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ui.h.app.info_draft->texts = c.texts;
    ui.h.app.view_draft->view.magnification = c.magnification;
    const auto changes = dialogs::draft_changes(ui.h.app);
    ASSERT_TRUE(changes);
    EXPECT_EQ(edit_kinds(*changes), c.edits);
  }
  // A draft whose document closed holds nothing.
  ui.h.app.info_draft->doc = folvex_engine::DocId{999};
  EXPECT_FALSE(dialogs::draft_changes(ui.h.app));
}

TEST(PropertiesRows, FileSizesPageSizeAndFonts) {
  const struct {
    std::uint64_t bytes;
    std::string text;
  } sizes[] = {{512, "512 bytes (512 bytes)"},
               {1023, "1023 bytes (1023 bytes)"},
               {1024, "1.0 KB (1024 bytes)"},
               {1536, "1.5 KB (1536 bytes)"},
               {1048576, "1.0 MB (1048576 bytes)"}};
  for (const auto& c : sizes) EXPECT_EQ(dialogs::file_size_text(c.bytes), c.text);
  folvex_render::inspect::DocInfo info;
  EXPECT_EQ(dialogs::page_size_text(info), "") << "no page: the row shows a dash";
  info.pages.resize(1);
  info.pages[0].view_width = 612;
  info.pages[0].view_height = 792;
  EXPECT_EQ(dialogs::page_size_text(info), "8.50 \u00d7 11.00 in");
  folvex_render::inspect::FontInfo font{"Helvetica", "Type1", "WinAnsiEncoding", false, false};
  EXPECT_EQ(dialogs::font_text(font), "Type1 \u00b7 WinAnsiEncoding \u00b7 Not embedded (substituted)");
  font.encoding.reset();
  font.embedded = font.subset = true;
  EXPECT_EQ(dialogs::font_text(font), "Type1 \u00b7 Embedded subset");
}

TEST(PropertiesRows, PermissionMasks) {
  const struct {
    std::int32_t p;
    std::string printing;
    std::array<bool, 6> rows;  // in the order of permission_rows
  } cases[] = {
      {0x4, "Low resolution", {false, false, false, false, false, false}},
      {0x804, "High resolution", {false, false, false, false, false, false}},
      {0x400, "Not allowed", {false, true, false, false, false, false}},
      {0x100, "Not allowed", {false, false, false, false, false, true}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.p);
    EXPECT_EQ(dialogs::printing_text(false, c.p), c.printing);
    for (std::size_t i = 0; i < dialogs::permission_rows.size(); ++i)
      EXPECT_EQ(dialogs::allowed(false, c.p, dialogs::permission_rows[i].mask), c.rows[i])
          << dialogs::permission_rows[i].label;
    EXPECT_TRUE(dialogs::allowed(true, c.p, 0x8)) << "unrestricted allows everything";
  }
  EXPECT_EQ(dialogs::printing_text(true, 0), "High resolution");
}

TEST(PropertiesRows, RevisionButtons) {
  const auto twenty = dialogs::revision_buttons(20);
  ASSERT_EQ(twenty.size(), 12u);
  EXPECT_EQ(twenty.front(), 19u);
  EXPECT_EQ(twenty.back(), 8u);
  EXPECT_EQ(dialogs::revision_buttons(3), (std::vector<std::size_t>{2, 1}));
  EXPECT_TRUE(dialogs::revision_buttons(1).empty());
}

// The permission rows of a file opened with its user password agree with qpdf's reading.
TEST(PropertiesSecurity, RowsAgreeWithQpdfForTheUserPassword) {
  ASSERT_TRUE(folvex_testing::require_tool("qpdf"));
  DialogUi ui;
  ui.h.start();
  const auto path = ui.dir / "enc.pdf";
  std::filesystem::copy_file(corpus_file("enc-R3,V2,U=view,O=master.pdf"), path);
  ui.h.app.open_path(path);
  ui.frames();
  ASSERT_TRUE(ui.h.app.password_prompt);
  ui.type("view");
  ui.key(w::Key::Enter);
  ASSERT_EQ(ui.h.app.views.size(), 1u) << toast_text(ui.h.app);
  ui.h.app.dialog = Dialog::properties(PropsTab::Security);
  ui.frames();
  EXPECT_TRUE(ui.shown("User password"));
  const auto qpdf = folvex_testing::run_tool(
      {"qpdf", "--show-encryption", "--password=view", path.string()}, true);
  // qpdf names: extract for accessibility, extract for any purpose, print low resolution,
  // modify document assembly, modify forms, modify annotations, modify other.
  const auto says = [&](std::string_view what) {
    const auto at = qpdf.output.find(std::string(what) + ": ");
    EXPECT_NE(at, std::string::npos) << what << "\n" << qpdf.output;
    return qpdf.output.compare(at + what.size() + 2, 7, "allowed") == 0;
  };
  const struct {
    std::string_view row;
    std::string_view qpdf;
  } rows[] = {{"Changing the document", "modify other"},
              {"Document assembly", "modify document assembly"},
              {"Content copying", "extract for any purpose"},
              {"Content copying for accessibility", "extract for accessibility"},
              {"Commenting", "modify annotations"},
              {"Filling of form fields", "modify forms"}};
  // The value cell is the label drawn right after the row's label.
  for (const auto& r : rows) {
    SCOPED_TRACE(std::string(r.row));
    std::string value;
    for (std::size_t i = 0; i + 1 < ui.nodes.size(); ++i)
      if (ui.nodes[i].label == r.row) value = ui.nodes[i + 1].label;
    EXPECT_EQ(value, says(r.qpdf) ? "Allowed" : "Not allowed");
  }
  // Read-only Description rows: the title is not a field.
  ui.h.app.dialog = Dialog::properties(PropsTab::Description);
  ui.frames();
  EXPECT_FALSE(ui.find("Title", w::Role::TextInput));
}

// Each font the Fonts tab lists is one pdffonts lists, with the same embedding.
TEST(PropertiesFonts, RowsAgreeWithPdffonts) {
  ASSERT_TRUE(folvex_testing::require_tool("pdffonts"));
  DialogUi ui;
  ui.h.start();
  const auto path = ui.dir / "fonts.pdf";
  std::filesystem::copy_file(corpus_file("minimal-signed-restricted.pdf"), path);
  ui.h.open(path);
  ui.h.app.dialog = Dialog::properties(PropsTab::Fonts);
  ui.frames();
  std::vector<std::string> expected, shown;
  std::istringstream lines(folvex_testing::run_tool({"pdffonts", path.string()}).output);
  std::string line;
  std::getline(lines, line);
  std::getline(lines, line);
  while (std::getline(lines, line)) {
    std::istringstream words(line);
    std::string name;
    words >> name;
    if (name.size() > 7 && name[6] == '+') name = name.substr(7);
    const bool subset = line.find(" yes yes ") != std::string::npos;
    const bool embedded = subset || line.find(" yes no ") != std::string::npos;
    expected.push_back(name + (subset     ? " \u00b7 Embedded subset"
                               : embedded ? " \u00b7 Embedded"
                                          : " \u00b7 Not embedded (substituted)"));
  }
  const auto* record = ui.h.app.session.find(ui.h.app.views[0].doc);
  ASSERT_TRUE(record);
  // The rows' texts (the tab draws the rows in sight of a long list), and the first row drawn.
  for (const auto& font : record->info.fonts) {
    const std::string value = dialogs::font_text(font);
    shown.push_back(font.name + value.substr(value.rfind(" \u00b7 ")));
  }
  ASSERT_FALSE(record->info.fonts.empty());
  bool drawn = false;
  for (std::size_t i = 0; i + 1 < ui.nodes.size(); ++i)
    drawn = drawn || (ui.nodes[i].label == record->info.fonts[0].name &&
                      ui.nodes[i + 1].label == dialogs::font_text(record->info.fonts[0]));
  EXPECT_TRUE(drawn);
  // pdffonts also lists the fonts of the signature's appearance, which the pages do not use.
  for (const auto& row : shown)
    EXPECT_NE(std::find(expected.begin(), expected.end(), row), expected.end()) << row;
}

}  // namespace props_dialog_test
