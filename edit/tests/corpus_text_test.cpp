// Page text of files written in unusual but valid syntax: every page reads, and its first
// paragraph can be re-typeset and read back.
#include <gtest/gtest.h>

#include "folvex/edit/rewrite.h"
#include "folvex/model/pages.h"
#include "folvex/testing/testing.h"

namespace corpus_text_test {
namespace {

TEST(EditCorpus, DialectsAndCompactedSyntaxReadAndRewrite) {
  // Counts the rewritten pages, so that the test can't pass merely because files were skipped or
  // had no text.
  std::size_t rewritten = 0;
  for (const char* folder : {"safedocs/Dialects", "safedocs/CompactedSyntax"}) {
    for (const auto& entry : std::filesystem::directory_iterator(folvex_testing::corpus_dir() / folder)) {
      if (entry.path().extension() != ".pdf") continue;
      SCOPED_TRACE(entry.path().string());
      auto doc = folvex_cos::document::Document::open_with_stream_limit(
          std::make_shared<const folvex_cos::bytes::Buffer>(folvex_testing::read_file(entry.path())),
          std::nullopt, folvex_cos::document::max_stream_limit);
      // A file that can't be opened is passed over; this test is about the text of files that do
      // open.
      if (!doc) continue;
      const std::size_t pages = folvex_model::pages::pages(*doc).size();
      for (std::size_t page = 0; page < pages; ++page) {
        // Read before the edit, this list gives the number of blocks to expect afterwards. Pages
        // are edited one after another in the same open document.
        const auto blocks = folvex_edit::text::text_blocks(*doc, page);
        ASSERT_TRUE(blocks) << blocks.error().message();
        ASSERT_TRUE(folvex_edit::text::reading_blocks(*doc, page));
        if (blocks->empty()) continue;
        const auto done = folvex_edit::text::rewrite_block_with_limit(
            *doc, page, 0, "Edited words", folvex_edit::text::BlockStyle{});
        ASSERT_TRUE(done) << done.error().message();
        const auto after = folvex_edit::text::text_blocks(*doc, page);
        ASSERT_TRUE(after);
        // Searches all blocks for the new text, since the edited one need not come first when the
        // page is read again.
        const bool found = std::any_of(after->begin(), after->end(), [](const auto& block) {
          return block.text == "Edited words";
        });
        EXPECT_TRUE(found);
        // Rewriting must neither split the paragraph nor merge it with a neighbour or lose one.
        EXPECT_EQ(after->size(), blocks->size());
        ++rewritten;
      }
    }
  }
  EXPECT_GE(rewritten, 5u);
}

}  // namespace
}  // namespace corpus_text_test
