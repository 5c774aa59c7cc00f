// Page rotations followed in the summary in place: the records the refresh updates equal what
// summarising the whole edited file gives, on corpus files and on hand-made page trees with
// inherited, odd and negative rotations and user units; the whole summary is not made again.
#include <gtest/gtest.h>

#include <atomic>
#include <string>

#include "folvex/render/inspect/inspect.h"
#include "edit_test_support.h"
#include "refresh_support.h"

namespace folvex_engine_tests {
namespace {

using folvex_engine::DocId;
using folvex_engine::Session;
namespace edits = folvex_engine::edits;

// What pdfinfo reports as the rotation of a page of the bytes.
std::string pdfinfo_rotation(const folvex_cos::bytes::Buffer &bytes, std::size_t page) {
  folvex_testing::TempDir dir;
  folvex_testing::write_file(dir / "f.pdf", bytes);
  const std::string n = std::to_string(page);
  const auto run =
      folvex_testing::run_tool({"pdfinfo", "-f", n, "-l", n, (dir / "f.pdf").string()});
  const std::string key = "Page" + std::string(std::max<std::size_t>(1, 5 - n.size()), ' ') + n +
                          " rot:";
  const auto at = run.output.find(key);
  if (at == std::string::npos)
    return {};
  const auto start = run.output.find_first_not_of(' ', at + key.size());
  return run.output.substr(start, run.output.find('\n', start) - start);
}

// A rotation in degrees, 0 to 359, to the nearest quarter turn (halfway turns up).
int quarter_turn(const std::string &degrees) {
  const int value = std::stoi(degrees) % 360;
  return 90 * (((value < 0 ? value + 360 : value) + 45) / 90) % 360;
}

// Turns the given pages through the session and checks the summary, the saved file and undo.
void turn_and_check(Session &session, DocId id, const std::vector<std::uint64_t> &pages,
                    std::int64_t angle) {
  auto &record = *session.find(id);
  ASSERT_TRUE(session.refresh(record)); // a summary made the way the full refresh makes it
  const auto before = record.info;
  const auto count_before = record.info.pages.size();
  summaries = 0;
  {
    OpenHookGuard hook(&count_summary);
    ASSERT_TRUE(session.apply(id, edits::RotatePages{pages, angle}));
    // A file written whole (its index was rebuilt) is summarised again.
    const bool appended = !record.editor->doc.sections->empty();
    EXPECT_EQ(summaries.load(), appended ? 0 : 1) << "a rotation does not summarise the file";
  }
  EXPECT_EQ(record.info.pages.size(), count_before);
  const auto saved = session.save_bytes(id);
  ASSERT_TRUE(saved) << saved.error().message();
  const auto check = qpdf_check(**saved, record.password);
  EXPECT_NE(check.exit_code, 2) << check.output; // warnings of the input may stay
  if (!record.info.encrypted) {
    // pdfinfo shows /Rotate as the file has it; pages are drawn at the nearest quarter turn.
    for (const auto page : pages)
      EXPECT_EQ(quarter_turn(pdfinfo_rotation(**saved, page + 1)),
                record.info.pages[page].rotation);
  }
  expect_same_as_full_refresh(session, id);

  {
    OpenHookGuard hook(&count_summary);
    summaries = 0;
    ASSERT_TRUE(session.undo(id));
    EXPECT_EQ(summaries.load(), record.editor->doc.sections->empty() ? 1 : 0);
  }
  EXPECT_TRUE(record.info.pages == before.pages);
  expect_same_as_full_refresh(session, id);
  ASSERT_TRUE(session.redo(id));
  expect_same_as_full_refresh(session, id);
}

TEST(RefreshPages, TurnedPagesOfCorpusFilesMatchAFullSummary) {
  ASSERT_TRUE(folvex_testing::require_tool("qpdf"));
  ASSERT_TRUE(folvex_testing::require_tool("pdfinfo"));
  for (const char *file : {"qpdf/lin9.pdf", "qpdf/link-annots.pdf", "qpdf/V4.pdf",
                           "qpdf/hybrid-xref.pdf",
                           "qpdf/enc-XI-attachments-base.pdf", "qpdf/issue-202.pdf"}) {
    SCOPED_TRACE(file);
    Session session;
    const DocId id = open_bytes(session, corpus_file(file));
    const auto count = session.find(id)->info.pages.size();
    ASSERT_GE(count, 3u);
    turn_and_check(session, id, {0, count - 1}, 90);
    turn_and_check(session, id, {1}, -270);
    turn_and_check(session, id, {0, 1, 2}, 180);
  }
}

// Rotations inherited from a page-tree node, odd and negative values, a user unit, a crop box
// and a box too thin to show: each page's record after turning equals the full summary's.
TEST(RefreshPages, InheritedOddAndUnitRotationsMatchAFullSummary) {
  ASSERT_TRUE(folvex_testing::require_tool("qpdf"));
  ASSERT_TRUE(folvex_testing::require_tool("pdfinfo"));
  const std::string content = "BT /F1 24 Tf 72 700 Td (Hello) Tj ET";
  const std::string page = "/Type /Page /Parent 3 0 R /Contents 2 0 R";
  const std::string pdf = make_pdf({
      "<< /Type /Catalog /Pages 4 0 R >>",
      fmt::format("<< /Length {} >>\nstream\n{}\nendstream", content.size(), content),
      "<< /Type /Pages /Parent 4 0 R /Kids [5 0 R 6 0 R 7 0 R] /Count 3 /Rotate 90 "
      "/MediaBox [0 0 400 300] >>",
      "<< /Type /Pages /Kids [3 0 R 8 0 R 9 0 R 10 0 R] /Count 6 /MediaBox [0 0 612 792] >>",
      "<< " + page + " >>",
      "<< " + page + " /Rotate -90 /UserUnit 2.5 >>",
      "<< " + page + " /Rotate 135 /CropBox [50 50 250 200] >>",
      "<< /Type /Page /Parent 4 0 R /Contents 2 0 R /Rotate 450 >>",
      "<< /Type /Page /Parent 4 0 R /Contents 2 0 R /MediaBox [0 0 0 500] >>",
      "<< /Type /Page /Parent 4 0 R /Contents 2 0 R /UserUnit 0.5 /MediaBox [0 0 200.5 100.25] "
      ">>",
  });
  Session session;
  const DocId id = open_bytes(session, buffer_of(pdf));
  ASSERT_EQ(session.find(id)->info.pages.size(), 6u);
  turn_and_check(session, id, {0, 1, 2, 3, 4, 5}, 90);
  turn_and_check(session, id, {1, 3}, 270);
  turn_and_check(session, id, {2, 5}, -180);
}

TEST(RefreshPages, TurnedPagesKeepTheRestOfTheSummaryAndRebuildThePool) {
  Session session;
  const DocId id = open_bytes(session, buffer_of(one_page_pdf()));
  auto &record = *session.find(id);
  ASSERT_TRUE(session.apply(id, set_title("Kept")));
  const auto size_before = record.info.file_size;
  ASSERT_TRUE(session.apply(id, rotate_first(90)));
  EXPECT_EQ(record.info.title, "Kept");
  EXPECT_EQ(record.info.pages.at(0).rotation, 90);
  EXPECT_EQ(record.info.pages.at(0).view_width, 792.0f);
  EXPECT_EQ(record.info.pages.at(0).view_height, 612.0f);
  EXPECT_EQ(record.info.file_size, record.bytes->size());
  EXPECT_GT(record.info.file_size, size_before);
  EXPECT_EQ(record.display_bytes.get(), record.bytes.get());
  EXPECT_TRUE(record.unsaved);
}

} // namespace
} // namespace folvex_engine_tests
