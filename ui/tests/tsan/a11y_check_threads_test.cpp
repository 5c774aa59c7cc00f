// The accessibility check's thread reads its clone of the document while the UI thread edits
// the original: the clone shares the object layer's caches, which must stay consistent.
#include <gtest/gtest.h>


#include "folvex/engine/edit.h"
#include "folvex/testing/testing.h"
#include "folvex/ui/app.h"
#include "folvex/ui/canvas/doc_view.h"

namespace {

// Builds a PDF whose object numbers follow from the page index: 1 is the catalog, 2 the page tree,
// 3 the font every page shares, then page i takes 4 + 2i and its content 5 + 2i. So page 0 is
// objects 4 and 5, and page 19 is 42 and 43; the /Kids loop and the object loop must keep the same
// formula.
std::string twenty_pages() {
  std::vector<std::pair<std::uint32_t, std::string>> objects;
  std::string kids;
  for (int i = 0; i < 20; ++i) kids += std::to_string(4 + 2 * i) + " 0 R ";
  objects.emplace_back(1, "<< /Type /Catalog /Pages 2 0 R >>");
  objects.emplace_back(2, "<< /Type /Pages /Kids [" + kids + "] /Count 20 >>");
  objects.emplace_back(3, "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>");
  for (int i = 0; i < 20; ++i) {
    const std::string content = "BT /F1 24 Tf 72 700 Td (Page " + std::to_string(i + 1) + ") Tj ET";
    objects.emplace_back(4 + 2 * i, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] "
                                    "/Resources << /Font << /F1 3 0 R >> >> /Contents " +
                                        std::to_string(5 + 2 * i) + " 0 R >>");
    // /Length counts the content bytes alone, not the line feed before endstream.
    objects.emplace_back(5 + 2 * i, "<< /Length " + std::to_string(content.size()) +
                                        " >>\nstream\n" + content + "\nendstream");
  }
  return folvex_testing::pdf_with_objects(objects);
}

TEST(AccessibilityCheckThreads, UiThreadEditsWhileTheCheckReadsItsClone) {
  folvex_testing::TempDir dir;
  const auto path = dir / "pages.pdf";
  folvex_testing::write_file(path, twenty_pages());
  auto app = folvex_ui::FolvexApp::make();
  app.open_path(path);
  ASSERT_EQ(app.views.size(), 1u);
  app.settle_document(app.views[0].doc);
  for (int round = 0; round < 3; ++round) {
    app.run_accessibility_check();
    // Rotates pages 0, 4, 8, 12 and 16 between starting the check and settling it, which is what
    // lets the edits overlap the reading thread.
    for (std::size_t page = 0; page < 20; page += 4)
      EXPECT_TRUE(app.apply_edit(folvex_engine::edits::RotatePages{{page}, 90}));
    // The results are looked at only after settling; each round then starts its check on a
    // document the previous round has edited.
    app.settle_accessibility_check();
    ASSERT_TRUE(app.a11y.results);
    EXPECT_EQ(app.a11y.results->size(), folvex_a11y::rule_count);
  }
}

}  // namespace
