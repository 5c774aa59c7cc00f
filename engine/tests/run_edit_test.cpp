// Carrying out edits on a parsed document: page edits and document information through the page
// library, checked in the written file by qpdf, pdfinfo and pdftotext; batches; and the refusal
// of edits whose library this version lacks.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <fmt/format.h>

#include "folvex/cos/document.h"
#include "folvex/cos/writer.h"
#include "folvex/engine/run_edit.h"
#include "folvex/organize/info.h"
#include "folvex/organize/page_tree.h"
#include "session_test_support.h"

namespace folvex_engine_tests {
namespace run_edit_test {

using folvex_cos::document::Document;
using namespace folvex_engine;
using namespace folvex_engine::edits;

// Pages whose only text is "One", "Two", "Three", …
std::string pages_pdf(const std::vector<std::string> &words) {
  // The bodies' places in this list must match the object numbers the references use: catalog 1,
  // page tree 2, then the n pages from 3, then their n content streams from 3 + n. For two words
  // the pages are 3 and 4 and their contents 5 and 6. Adding a body anywhere but at the end shifts
  // every later reference.
  std::vector<std::string> bodies = {"<< /Type /Catalog /Pages 2 0 R >>"};
  std::string kids;
  const std::size_t n = words.size();
  for (std::size_t i = 0; i < n; ++i)
    kids += fmt::format("{} 0 R ", 3 + i);
  bodies.push_back(fmt::format("<< /Type /Pages /Kids [{}] /Count {} >>", kids, n));
  for (std::size_t i = 0; i < n; ++i)
    bodies.push_back(fmt::format(
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents {} 0 R /Resources << "
        "/Font << /F1 << /Type /Font /Subtype /Type1 /BaseFont /Helvetica >> >> >> >>",
        3 + n + i));
  // The streams follow in the order of the pages, so that word i lands in object 3 + n + i. A word
  // goes into a PDF literal string unescaped, so it must hold no backslash or unbalanced
  // parenthesis.
  for (const auto &word : words) {
    const std::string content = fmt::format("BT /F1 24 Tf 72 700 Td ({}) Tj ET", word);
    bodies.push_back(
        fmt::format("<< /Length {} >>\nstream\n{}\nendstream", content.size(), content));
  }
  return make_pdf(bodies);
}

Document open(const std::string &text) {
  auto doc = Document::open_with_stream_limit(buffer_of(text), std::nullopt, 1073741824);
  EXPECT_TRUE(doc) << doc.error().message();
  return std::move(*doc);
}

// Writes the document whole into the folder and returns the file's path; qpdf must find it
// sound.
std::string write_checked(const Document &doc, const folvex_testing::TempDir &dir) {
  const auto bytes = folvex_cos::writer::write_full(doc, {});
  EXPECT_TRUE(bytes) << bytes.error().message();
  const auto path = (dir / "out.pdf").string();
  // After a failed write an empty file takes the document's place, so the path still exists and
  // qpdf reports a failure of its own instead of an empty result being dereferenced.
  folvex_testing::write_file(path, bytes ? *bytes : folvex_cos::bytes::Buffer{});
  const auto check = folvex_testing::run_tool({"qpdf", "--check", path});
  // qpdf exits with a nonzero code for warnings as well as for errors, so 0 also rules out damage
  // that it could repair.
  EXPECT_EQ(check.exit_code, 0) << check.output;
  return path;
}

// The value of one pdfinfo line ("Title", "Page    2 rot"), trimmed; empty when absent.
std::string pdfinfo_value(const std::string &path, int first, int last, const std::string &key) {
  // The page range makes pdfinfo print size and rotation lines for each page, numbered as in "Page
  // 2 rot:".
  const auto out = folvex_testing::run_tool(
                       {"pdfinfo", "-f", std::to_string(first), "-l", std::to_string(last), path})
                       .output;
  std::size_t start = 0;
  while (start < out.size()) {
    std::size_t end = out.find('\n', start);
    // A last line without a newline ends at the end of the output; start then moves past the size
    // and the loop stops.
    if (end == std::string::npos)
      end = out.size();
    const std::string line = out.substr(start, end - start);
    // The match must begin at position 0 and take in the colon, so the key "Page" would not match
    // the line "Pages: 4".
    if (line.rfind(key + ":", 0) == 0) {
      // For "Page    2 rot:  90" the rest after the colon is "  90", and dropping the leading
      // spaces gives "90". A value of spaces alone comes back empty, just like a missing line.
      const auto value = line.substr(key.size() + 1);
      const auto b = value.find_first_not_of(' ');
      return b == std::string::npos ? std::string() : value.substr(b);
    }
    start = end + 1;
  }
  return {};
}

std::string page_text(const std::string &path, int page) {
  // Pages count from 1 here, as the tool counts them, while the edits in these tests count from 0.
  const auto p = std::to_string(page);
  return folvex_testing::run_tool({"pdftotext", "-f", p, "-l", p, path, "-"}).output;
}

TEST(RunEdit, RotationAndTitleReachTheWrittenFile) {
  ASSERT_TRUE(folvex_testing::require_tool("qpdf"));
  ASSERT_TRUE(folvex_testing::require_tool("pdfinfo"));
  Document doc = open(pages_pdf({"One", "Two"}));
  EditCtx ctx;
  // Index 1 is the second page, so below the tool must report 90 for page 2 and still 0 for page
  // 1.
  ASSERT_TRUE(run_edit(doc, RotatePages{{1}, 90}, ctx));
  ASSERT_TRUE(run_edit(doc, SetDocumentInfo{"Title", "Quarterly report"}, ctx));

  folvex_testing::TempDir dir;
  const auto path = write_checked(doc, dir);
  EXPECT_EQ(pdfinfo_value(path, 1, 2, "Title"), "Quarterly report");
  EXPECT_EQ(pdfinfo_value(path, 1, 2, "Page    1 rot"), "0");
  EXPECT_EQ(pdfinfo_value(path, 1, 2, "Page    2 rot"), "90");
}

TEST(RunEdit, MovesPagesAndInsertsABlankPage) {
  ASSERT_TRUE(folvex_testing::require_tool("pdftotext"));
  ASSERT_TRUE(folvex_testing::require_tool("pdfinfo"));
  Document doc = open(pages_pdf({"One", "Two", "Three"}));
  EditCtx ctx;
  // Moving index 2 to the front gives Three, One, Two. The blank page then goes in at index 1,
  // which gives Three, blank, One, Two; the checks depend on this order of the two edits.
  ASSERT_TRUE(run_edit(doc, MovePages{{2}, 0}, ctx));
  ASSERT_TRUE(run_edit(doc, InsertBlankPage{1, 300, 400}, ctx));

  folvex_testing::TempDir dir;
  const auto path = write_checked(doc, dir);
  EXPECT_NE(page_text(path, 1).find("Three"), std::string::npos);
  // pdftotext ends a page with a form feed, so the output for a blank page isn't an empty string.
  EXPECT_EQ(page_text(path, 2).find_first_not_of(" \n\f"), std::string::npos); // blank
  EXPECT_NE(page_text(path, 3).find("One"), std::string::npos);
  EXPECT_NE(page_text(path, 4).find("Two"), std::string::npos);
  EXPECT_EQ(pdfinfo_value(path, 2, 2, "Page    2 size"), "300 x 400 pts");
  EXPECT_EQ(pdfinfo_value(path, 2, 2, "Pages"), "4");
}

TEST(RunEdit, PageLibraryRefusalsAreOrganizeErrors) {
  struct Case {
    Edit edit;
    std::string message;
  };
  // The messages count pages from 1, so index 3 is refused as "page 4". In that case index 0 does
  // exist, and the rotation check at the end of the loop shows that it was not left turned by the
  // refused edit.
  const std::vector<Case> cases = {
      {RotatePages{{0}, 45}, "rotation must be a multiple of 90 degrees"},
      {RotatePages{{0, 3}, 90}, "page 4 does not exist"},
      {MovePages{{7}, 0}, "page 8 does not exist"},
      {InsertBlankPage{0, 0, 792}, "the page width and height must be positive numbers"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.message);
    // Each case gets a fresh document, so one case can't affect the rotation that the next one
    // checks.
    Document doc = open(pages_pdf({"One", "Two"}));
    EditCtx ctx;
    const auto done = run_edit(doc, c.edit, ctx);
    ASSERT_FALSE(done);
    EXPECT_EQ(done.error().kind, EditError::Kind::Organize);
    EXPECT_EQ(done.error().message(), c.message);
    // The fallback of -1 is no page rotation, so a rotation that can't be read fails the check
    // instead of passing as 0.
    EXPECT_EQ(folvex_organize::page_rotation(doc, 0).value_or(-1), 0);
  }
}

TEST(RunEdit, BatchStopsAtItsFirstFailure) {
  Document doc = open(pages_pdf({"One"}));
  EditCtx ctx;
  std::vector<Edit> list;
  list.emplace_back(SetDocumentInfo{"Title", "First"});
  // Index 4 doesn't exist in a one-page document, so the failure falls between two edits that set
  // the same title; the title left at the end tells which of them ran.
  list.emplace_back(RotatePages{{4}, 90});
  list.emplace_back(SetDocumentInfo{"Title", "Third"});
  const auto done = run_edit(doc, Batch{"Several", std::move(list)}, ctx);
  ASSERT_FALSE(done);
  EXPECT_EQ(done.error().message(), "page 5 does not exist");
  // The edit before the failure changed the document; the one after it never ran.
  EXPECT_EQ(folvex_organize::info(doc, "Title"), "First");
}

TEST(RunEdit, NestedBatchesRunInOrder) {
  Document doc = open(pages_pdf({"One"}));
  EditCtx ctx;
  std::vector<Edit> inner;
  inner.emplace_back(SetDocumentInfo{"Title", "Inner"});
  inner.emplace_back(RotatePages{{0}, 90});
  std::vector<Edit> outer;
  outer.emplace_back(Batch{"Inner", std::move(inner)});
  // Rotation adds to what the page already has: 90 from the inner batch and 90 from here make the
  // 180 expected below. The empty batch after it must neither fail nor disturb the result.
  outer.emplace_back(RotatePages{{0}, 90});
  outer.emplace_back(Batch{"Empty", {}});
  ASSERT_TRUE(run_edit(doc, Batch{"Outer", std::move(outer)}, ctx));
  EXPECT_EQ(folvex_organize::info(doc, "Title"), "Inner");
  EXPECT_EQ(folvex_organize::page_rotation(doc, 0).value_or(-1), 180);
}

TEST(RunEdit, EmptyBatchSucceedsAndChangesNothing) {
  const std::string text = pages_pdf({"One"});
  Document doc = open(text);
  EditCtx ctx;
  ASSERT_TRUE(run_edit(doc, Batch{"Nothing", {}}, ctx));
  // An incremental write keeps the original bytes as a prefix and appends to them, so whatever the
  // batch had changed would show up as an object after that prefix.
  const auto written = folvex_cos::writer::write_incremental(doc, {});
  ASSERT_TRUE(written) << written.error().message();
  // Only an empty update section follows the original bytes: no object was written.
  const std::string out(written->begin(), written->end());
  ASSERT_EQ(out.substr(0, text.size()), text);
  EXPECT_EQ(out.substr(text.size()).find(" obj"), std::string::npos) << out.substr(text.size());
}

TEST(RunEdit, AFailedEditInsideABatchEndsIt) {
  Document doc = open(pages_pdf({"One"}));
  EditCtx ctx;
  std::vector<Edit> list;
  list.emplace_back(RotatePages{{0}, 90});
  // The document was built without encryption, so this edit is refused. The batch must hand on the
  // inner edit's own message, not one about the batch.
  list.emplace_back(RemoveSecurity{});
  const auto done = run_edit(doc, Batch{"Both", std::move(list)}, ctx);
  ASSERT_FALSE(done);
  EXPECT_EQ(done.error().message(), "the document isn't protected");
}

}  // namespace run_edit_test
} // namespace folvex_engine_tests
