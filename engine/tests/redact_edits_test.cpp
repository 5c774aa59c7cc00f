// Redaction through the session: applying marks and clearing them, each failure leaving the
// document, its saved bytes and its undo list as they were, and undo giving back the file.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "edit_test_support.h"
#include "folvex/engine/session.h"
#include "folvex/filters/filters.h"
#include "folvex/redact/apply.h"

namespace folvex_engine_tests {
namespace {

using namespace folvex_engine;
using namespace folvex_engine::edits;

// Object 5 is a mark over "Hello" (72 700, Helvetica 24) and object 6 its pop-up; object 7 a
// mark elsewhere.
const std::string hello_mark = "<< /Type /Annot /Subtype /Redact /Rect [70 690 140 725] "
                               "/IC [0 0 0] /Popup 6 0 R >>";
// The mark and its pop-up refer to each other by object number, 5 and 6, so they must stay the
// first two extra objects in marked_pdf().
const std::string hello_popup = "<< /Type /Annot /Subtype /Popup /Rect [0 0 9 9] /Parent 5 0 R >>";
// Lies away from the text and has no pop-up: a mark that covers no word still counts and has to go
// as well.
const std::string other_mark = "<< /Type /Annot /Subtype /Redact /Rect [300 300 400 320] >>";

std::string marked_pdf() {
  return one_page_pdf("", "/Annots [5 0 R 6 0 R 7 0 R]", {hello_mark, hello_popup, other_mark});
}

// The same page whose content stream is Flate data damaged in the middle.
std::string damaged_pdf() {
  // Valid page content before packing, so that the damage done below is the only reason for the
  // refusal.
  const std::string content =
      "BT /F1 24 Tf 72 700 Td (Hello) Tj ET BT /F1 24 Tf 72 600 Td (Hi) Tj ET";
  auto packed = folvex_filters::flate::encode(
      std::span(reinterpret_cast<const std::uint8_t *>(content.data()), content.size()));
  // Overwriting bytes 6 to 11 leaves the two-byte zlib header and the length as they were. The
  // file still opens and /Length still fits; only decoding the content fails.
  for (std::size_t i = 6; i < 12 && i < packed.size(); ++i)
    packed[i] = 'z';
  // The position in this list is the object number: the page is 3, its content 4 and the single
  // mark 5.
  std::vector<std::string> bodies = {
      "<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 4 0 R /Annots [5 0 R] >>",
      "<< /Length " + std::to_string(packed.size()) + " /Filter /FlateDecode >>\nstream\n" +
          std::string(packed.begin(), packed.end()) + "\nendstream",
      hello_mark};
  return make_pdf(bodies);
}

// Holds the testing switch on for as long as the guard lives. The destructor turns it off even
// when an ASSERT returns early, so later tests redact normally.
struct SeamGuard {
  SeamGuard() { folvex_redact::skip_rewrite_for_testing(true); }
  ~SeamGuard() { folvex_redact::skip_rewrite_for_testing(false); }
};

// The three refusals come at different stages: nothing to apply, content that can't be read, and a
// check afterwards that still finds marked content because the rewrite was skipped.
TEST(RedactEdits, EveryFailureLeavesTheDocumentAndItsUndoListAlone) {
  struct Case {
    std::string name;
    std::string pdf;
    bool skip_rewrite;
    std::string message;
  };
  const std::vector<Case> cases = {
      {"no marks", one_page_pdf(), false, "there are no redaction marks to apply"},
      {"damaged", damaged_pdf(), false,
       "page 1 has content that can't be read, so it can't be redacted safely"},
      {"unverified", marked_pdf(), true,
       "redaction could not be verified: 5 item(s) were still found under the marks, so nothing "
       "was changed"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    Session session;
    const auto input = buffer_of(c.pdf);
    const DocId id = open_bytes(session, input);
    // 0, 1 and 2 marks for the three cases. The count is taken before the attempt and must be the
    // same after it.
    const std::size_t marks = session.find(id)->redaction_marks();
    // Handed to the helper, which needs the failing edit as a callable. An ASSERT inside it leaves
    // only the lambda, not the test.
    const auto fail = [&] {
      // Empty unless the case asks for it. Once filled, the guard lasts until the lambda returns,
      // so it covers the whole apply call and nothing after it.
      std::optional<SeamGuard> seam;
      if (c.skip_rewrite)
        seam.emplace();
      const auto applied = session.apply(id, ApplyRedactions{});
      ASSERT_FALSE(applied);
      EXPECT_EQ(applied.error().kind, EditError::Kind::Redact);
      EXPECT_EQ(applied.error().message(), c.message);
      EXPECT_EQ(session.find(id)->redaction_marks(), marks);
    };
    expect_failure_changes_nothing(session, id, input, fail);
  }
}

TEST(RedactEdits, ApplyingRemovesTheWordAndUndoGivesBackTheFile) {
  Session session;
  const auto input = buffer_of(marked_pdf());
  const DocId id = open_bytes(session, input);
  EXPECT_EQ(session.find(id)->redaction_marks(), 2u);
  // Page indices count from 0. Both marks are on this page, so the count falls from 2 to 0.
  ASSERT_TRUE(session.apply(id, ApplyRedactions{std::vector<std::uint64_t>{0}}));
  EXPECT_EQ(session.find(id)->redaction_marks(), 0u);
  const auto saved = save_checked(session, id);
  const auto text = folvex_testing::run_tool({"pdftotext", saved->path, "-"}).output;
  EXPECT_EQ(text.find("Hello"), std::string::npos) << text;
  // The whole file was written: the old content stream is gone from it.
  const auto qdf =
      folvex_testing::run_tool({"qpdf", "--qdf", "--object-streams=disable", saved->path, "-"});
  // qpdf --qdf writes the streams uncompressed. In the saved file itself the word could sit unseen
  // in packed data, and this search would prove nothing.
  EXPECT_EQ(qdf.output.find("(Hello)"), std::string::npos);
  EXPECT_EQ(qdf.output.find("/Subtype /Redact"), std::string::npos);
  expect_undo_restores(session, id, input, 1);
}

// Clearing drops the marks without applying them: the page text has to survive, unlike in the test
// above.
TEST(RedactEdits, ClearingTakesEveryMarkAndItsNoteAndUndoBringsThemBack) {
  Session session;
  const auto input = buffer_of(marked_pdf());
  const DocId id = open_bytes(session, input);
  ASSERT_TRUE(session.apply(id, RemoveRedactionMarks{}));
  EXPECT_EQ(session.find(id)->redaction_marks(), 0u);
  const auto saved = save_checked(session, id);
  // The page's array is empty; the text is still there.
  const auto page = folvex_testing::run_tool({"qpdf", "--show-object=3", saved->path}).output;
  // redaction_marks() doesn't count the pop-up, so a count of 0 wouldn't show one left behind.
  // Only the empty array proves that it went with its mark.
  EXPECT_NE(page.find("/Annots [ ]"), std::string::npos) << page;
  EXPECT_NE(folvex_testing::run_tool({"pdftotext", saved->path, "-"}).output.find("Hello"),
            std::string::npos);
  // A single undo brings back both marks, so clearing is one step in the undo list however many
  // marks it took.
  ASSERT_TRUE(session.undo(id));
  EXPECT_EQ(session.find(id)->redaction_marks(), 2u);

  // Without marks the edit fails with the redaction library's text.
  Session plain;
  const DocId none = open_bytes(plain, buffer_of(one_page_pdf()));
  const auto cleared = plain.apply(none, RemoveRedactionMarks{});
  ASSERT_FALSE(cleared);
  // The same text that applying gives for a document without marks.
  EXPECT_EQ(cleared.error().message(), "there are no redaction marks to apply");
}

} // namespace
} // namespace folvex_engine_tests
