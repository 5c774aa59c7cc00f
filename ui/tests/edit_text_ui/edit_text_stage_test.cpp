// The in-place tool in whole headless frames: scrolling a long document keeps the lists of the
// pages drawn lately only, and a page past the group selection's nesting limit offers nothing to
// grab while the same page within it opens its paragraph.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "folvex/edit/objects.h"
#include "folvex/testing/testing.h"
#include "../support/app_test_support.h"
#include "../support/canvas_test_support.h"
#include "../support/frame_test_support.h"

namespace edit_text_stage_test {
namespace {

using namespace folvex_ui_tests;
namespace w = folvex_platform::window;
using Kind = folvex_ui::PageTool::Kind;

// `pages` letter pages sharing one content stream: `prefix`, then a line of Helvetica at
// (72, 700).
std::string text_pages(std::size_t pages, const std::string& prefix) {
  const std::string content = prefix + "BT /F1 12 Tf 72 700 Td (Grab this line) Tj ET";
  std::string kids;
  std::vector<std::pair<std::uint32_t, std::string>> objects{
      {1, "<< /Type /Catalog /Pages 2 0 R >>"},
      {3, "<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content +
              "\nendstream"},
      {4, "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>"}};
  for (std::size_t i = 0; i < pages; ++i) {
    const auto number = static_cast<std::uint32_t>(5 + i);
    kids += std::to_string(number) + " 0 R ";
    objects.push_back({number, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] "
                               "/Contents 3 0 R /Resources << /Font << /F1 4 0 R >> >> >>"});
  }
  objects.insert(objects.begin() + 1,
                 {2, "<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(pages) + " >>"});
  return folvex_testing::pdf_with_objects(objects);
}

// Opens the text as a file with the in-place tool chosen.
void open_with_tool(FrameHarness& h, RecordingTextures& textures,
                    const folvex_testing::TempDir& dir, const std::string& text) {
  const auto path = dir / "pages.pdf";
  folvex_testing::write_file(path, text);
  h.app.texture_maker = &textures;
  h.start();
  h.open(path);
  h.app.page_tool = folvex_ui::PageTool::plain(Kind::EditText);
  for (int i = 0; i < 3; ++i) h.frame();
}

// A primary click on the user-space point of the first page drawn.
void click_user_point(FrameHarness& h, float ux, float uy) {
  const auto& view = *h.app.active();
  ASSERT_FALSE(view.page_xforms.empty());
  const auto& [page, xf] = view.page_xforms.front();
  const auto& box = h.app.session.find(view.doc)->info.pages.at(page).bounds;
  const float sx = xf.rect.x0 + (ux - box[0]) / (box[2] - box[0]) * xf.rect.width();
  const float sy = xf.rect.y0 + (box[3] - uy) / (box[3] - box[1]) * xf.rect.height();
  click_at(h, {sx, sy});
}

TEST(EditTextStage, ScrollingKeepsTheListsOfRecentlyDrawnPagesOnly) {
  folvex_testing::TempDir dir;
  FrameHarness h;
  RecordingTextures textures;
  constexpr std::size_t pages = 60;
  open_with_tool(h, textures, dir, text_pages(pages, ""));
  auto& view = *h.app.active();
  std::size_t most = 0;
  for (std::size_t p = 0; p < pages; p += 2) {
    view.go_to_page(p);
    h.frame();
    h.frame();
    most = std::max(most, view.inplace.content.pages.size());
    ASSERT_FALSE(view.inplace.content.pages.empty()) << "the lists of the pages on the screen";
  }
  // A window shows a few pages at a time: the lists never held more than those of a few frames.
  EXPECT_LE(most, 12u);
  EXPECT_FALSE(view.inplace.content.pages.contains(0)) << "the first page was left long ago";
  EXPECT_TRUE(view.inplace.content.pages.contains(view.page_xforms.front().first));
  // Another tool lets them go.
  h.app.page_tool = folvex_ui::PageTool::plain(Kind::Select);
  h.frame();
  EXPECT_TRUE(view.inplace.content.pages.empty());
}

TEST(EditTextStage, APagePastTheNestingLimitOffersNothingToGrab) {
  std::string saves;
  for (std::size_t i = 0; i <= folvex_edit::objects::max_open_saves; ++i) saves += "q ";
  struct Case {
    const char* what;
    std::string prefix;
    bool opens;
  };
  const Case cases[] = {{"within the limits", "", true}, {"1,025 saves open", saves, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    folvex_testing::TempDir dir;
    FrameHarness h;
    RecordingTextures textures;
    open_with_tool(h, textures, dir, text_pages(1, c.prefix));
    click_user_point(h, 100, 704);
    const auto& editor = h.app.active()->inplace.editor;
    ASSERT_EQ(editor.has_value(), c.opens);
    if (editor) EXPECT_EQ(editor->text, "Grab this line");
  }
}

}  // namespace
}  // namespace edit_text_stage_test
