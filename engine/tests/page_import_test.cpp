// Duplicating, inserting and replacing pages through Session::apply on corpus files: the saved
// file is clean for qpdf, has the expected pages in order, and undo gives the file back.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "edit_test_support.h"

namespace folvex_engine_tests {
namespace {

using folvex_engine::DocId;
using folvex_engine::Edit;
using folvex_engine::Session;
namespace edits = folvex_engine::edits;

// pdftotext's text of every page of the bytes, trimmed.
std::vector<std::string> page_texts(const folvex_cos::bytes::Buffer &bytes) {
  folvex_testing::require_tool("pdftotext");
  folvex_testing::TempDir dir;
  folvex_testing::write_file(dir / "f.pdf", bytes);
  // The count comes from pdfinfo. If the field is missing, std::stoi throws and the test fails
  // there.
  const int count = std::stoi(pdfinfo_field(bytes, "Pages"));
  std::vector<std::string> texts;
  // The tool counts pages from 1, and the same number for -f and -l picks a single page, so
  // texts[0] is page 1.
  for (int page = 1; page <= count; ++page) {
    auto text = folvex_testing::run_tool({"pdftotext", "-q", "-f", std::to_string(page), "-l",
                                          std::to_string(page), (dir / "f.pdf").string(), "-"})
                    .output;
    // Strips the form feed pdftotext puts after a page along with line ends, so a page without
    // text gives an empty string. The cast is needed because std::isspace is undefined for
    // negative char values.
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back())))
      text.pop_back();
    texts.push_back(text);
  }
  return texts;
}

TEST(PageImportEdits, AppliedSavedCheckedAndUndone) {
  const auto lin9 = corpus_file("qpdf/lin9.pdf");
  const auto links = corpus_file("qpdf/link-annots.pdf");
  const auto potato = page_texts(*lin9);
  const auto linked = page_texts(*links);
  ASSERT_EQ(potato.size(), 5u);
  struct Case {
    const char *name;
    Edit edit;
    std::vector<std::string> expected;
  };
  // Page numbers in the edits count from 0. Duplicating {3, 1} puts both copies after page 3, the
  // highest one chosen, in page order and not in the order given. std::nullopt takes every source
  // page, and position 99 in a five-page file means the end.
  const std::vector<Case> cases = {
      {"duplicate [3, 1]", edits::DuplicatePages{{3, 1}},
       {potato[0], potato[1], potato[2], potato[3], potato[1], potato[3], potato[4]}},
      {"insert every page at 1", edits::InsertPagesFrom{"links.pdf", std::nullopt, links, 1},
       {potato[0], linked[0], linked[1], linked[2], linked[3], potato[1], potato[2], potato[3],
        potato[4]}},
      {"insert chosen pages past the end",
       edits::InsertPagesFrom{"links.pdf", std::vector<std::uint64_t>{2}, links, 99},
       {potato[0], potato[1], potato[2], potato[3], potato[4], linked[2]}},
      {"replace page 2", edits::ReplacePages{{1}, "links.pdf", {3}, links},
       {potato[0], linked[3], potato[2], potato[3], potato[4]}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    Session session;
    // Each case gets its own session, so no edit builds on another.
    const DocId id = open_bytes(session, lin9);
    // Saved before the edit as the baseline that the save after undo has to match byte for byte.
    const auto original = session.save_bytes(id);
    ASSERT_TRUE(original);
    const auto applied = session.apply(id, c.edit);
    ASSERT_TRUE(applied) << applied.error().message();
    const auto saved = session.save_bytes(id);
    ASSERT_TRUE(saved);
    const auto check = qpdf_check(**saved);
    EXPECT_EQ(check.exit_code, 0) << check.output;
    EXPECT_EQ(pdfinfo_field(**saved, "Pages"), std::to_string(c.expected.size()));
    EXPECT_EQ(page_texts(**saved), c.expected);
    ASSERT_TRUE(session.undo(id));
    const auto undone = session.save_bytes(id);
    ASSERT_TRUE(undone);
    EXPECT_EQ(**undone, **original);
  }
}

TEST(PageImportEdits, AnUnusableSourceIsRefusedWithItsName) {
  Session session;
  const DocId id = open_bytes(session, corpus_file("qpdf/lin9.pdf"));
  // This file needs a user password and the edit below passes none, so the source can't be opened.
  // The message uses the name given in the edit, not the corpus path.
  const auto locked = corpus_file("qpdf/enc-XI-R6,V5,U=view,O=master.pdf");
  const auto failed =
      session.apply(id, edits::InsertPagesFrom{"secret.pdf", std::nullopt, locked, 0});
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error().message(), "couldn't use secret.pdf: it is password-protected");
  // The source has four pages, 0 to 3, so index 4 is the first one out of range; the message
  // counts from 1 and calls it page 5.
  const auto bad_page = session.apply(id, edits::InsertPagesFrom{
                                              "links.pdf", std::vector<std::uint64_t>{4},
                                              corpus_file("qpdf/link-annots.pdf"), 0});
  ASSERT_FALSE(bad_page);
  EXPECT_EQ(bad_page.error().message(), "page 5 does not exist");
}

} // namespace
} // namespace folvex_engine_tests
