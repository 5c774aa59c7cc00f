// Pages put in another order followed in the summary in place: after moves, rotations, undo and
// redo the summary and the link list equal what a full refresh gives, on corpus files and on a
// file of many pages with comments, links, a bookmark, a field, an attachment and labels; a move
// the records can follow summarises nothing, one they cannot follow summarises the file.
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "folvex/render/inspect/inspect.h"
#include "edit_test_support.h"
#include "refresh_support.h"

namespace folvex_engine_tests {
namespace {

using folvex_engine::DocId;
using folvex_engine::Session;
namespace edits = folvex_engine::edits;

// How many times the edit made the session summarise the file.
int summaries_of(const std::function<void()> &change) {
  OpenHookGuard hook(&count_summary);
  summaries = 0;
  change();
  return summaries.load();
}

// Every page's size (width, height) as pdfinfo reports it, in page order.
std::vector<std::pair<double, double>> pdfinfo_sizes(const folvex_cos::bytes::Buffer &bytes,
                                                     std::size_t count) {
  folvex_testing::TempDir dir;
  folvex_testing::write_file(dir / "f.pdf", bytes);
  const auto run = folvex_testing::run_tool(
      {"pdfinfo", "-f", "1", "-l", std::to_string(count), (dir / "f.pdf").string()});
  std::vector<std::pair<double, double>> sizes;
  std::istringstream lines(run.output);
  for (std::string line; std::getline(lines, line);) {
    const auto at = line.find(" size: ");
    if (!line.starts_with("Page") || at == std::string::npos)
      continue;
    std::istringstream size(line.substr(at + 7));
    double width = 0, height = 0;
    std::string by;
    size >> width >> by >> height;
    sizes.emplace_back(width, height);
  }
  return sizes;
}

// The saved file's pages have the sizes of the summary's, in its order.
void expect_sizes_of(const folvex_cos::bytes::Buffer &bytes,
                     const folvex_render::inspect::DocInfo &info) {
  const auto sizes = pdfinfo_sizes(bytes, info.pages.size());
  ASSERT_EQ(sizes.size(), info.pages.size());
  for (std::size_t i = 0; i < sizes.size(); ++i) {
    const auto &bounds = info.pages[i].bounds;
    // pdfinfo writes two decimals.
    EXPECT_NEAR(sizes[i].first, bounds[2] - bounds[0], 0.01) << "page " << i + 1;
    EXPECT_NEAR(sizes[i].second, bounds[3] - bounds[1], 0.01) << "page " << i + 1;
  }
}

// Applies the edit, checks the summary against a full refresh and the saved file against qpdf
// and pdfinfo, then undoes and redoes it with the same checks. The number of summaries the
// edit made.
int apply_and_check(Session &session, DocId id, const folvex_engine::Edit &edit) {
  auto &record = *session.find(id);
  const auto before = record.info;
  int made = 0;
  made = summaries_of([&] {
    const auto applied = session.apply(id, edit);
    EXPECT_TRUE(applied) << applied.error().message();
  });
  EXPECT_EQ(record.info.pages.size(), before.pages.size());
  const auto saved = session.save_bytes(id);
  EXPECT_TRUE(saved);
  if (!saved)
    return made;
  const auto check = qpdf_check(**saved, record.password);
  EXPECT_NE(check.exit_code, 2) << check.output; // warnings of the input may stay
  if (!record.info.encrypted)
    expect_sizes_of(**saved, record.info);
  expect_same_as_full_refresh(session, id);

  const int undone = summaries_of([&] { EXPECT_TRUE(session.undo(id)); });
  EXPECT_EQ(undone, made) << "undo refreshes as the edit did";
  EXPECT_TRUE(record.info.pages == before.pages);
  EXPECT_TRUE(record.info.annotations == before.annotations);
  expect_same_as_full_refresh(session, id);
  EXPECT_TRUE(session.redo(id));
  expect_same_as_full_refresh(session, id);
  return made;
}

TEST(RefreshOrder, MovedPagesOfCorpusFilesMatchAFullSummary) {
  ASSERT_TRUE(folvex_testing::require_tool("qpdf"));
  ASSERT_TRUE(folvex_testing::require_tool("pdfinfo"));
  int in_place = 0;
  for (const char *file : {"qpdf/lin9.pdf", "qpdf/link-annots.pdf", "qpdf/V4.pdf"}) {
    SCOPED_TRACE(file);
    Session session;
    const DocId id = open_bytes(session, corpus_file(file));
    const auto count = session.find(id)->info.pages.size();
    ASSERT_GE(count, 4u);
    // The first move may push what the tree passes down into the pages; later ones only
    // reorder.
    for (const auto &edit : std::vector<folvex_engine::Edit>{
             edits::MovePages{{0}, 2}, edits::RotatePages{{1}, 90}, edits::MovePages{{3}, 2},
             edits::MovePages{{2, 3}, 5}, edits::MovePages{{count - 1}, 1}}) {
      SCOPED_TRACE(edit.label());
      const bool move = edit.kind() == folvex_engine::EditKind::MovePages;
      if (apply_and_check(session, id, edit) == 0 && move)
        ++in_place;
    }
  }
  EXPECT_GT(in_place, 0) << "no move was followed in place";
}

// A file of 240 pages, each its own width, sharing one font resource except pages 50..55,
// with a comment on every page, labels, links by page reference and by page number, a bookmark,
// a form field and a file attachment.
std::string many_pages_pdf() {
  constexpr std::size_t pages = 240;
  constexpr std::uint32_t first_page = 20; // pages are objects 20, 22, ...; comments 21, 23, ...
  const auto page_num = [](std::size_t i) { return first_page + 2 * i; };
  std::vector<std::string> bodies(first_page - 1 + 2 * pages);
  const auto set = [&](std::uint32_t num, std::string body) { bodies[num - 1] = std::move(body); };
  std::string kids;
  for (std::size_t i = 0; i < pages; ++i)
    kids += fmt::format("{} 0 R ", page_num(i));
  set(1, fmt::format("<< /Type /Catalog /Pages 2 0 R /Outlines 3 0 R /AcroForm << /Fields [9 0 R] "
                     ">> /PageLabels << /Nums [0 << /S /r >> 3 << /S /D /P (A-) >>] >> >>"));
  set(2, fmt::format("<< /Type /Pages /Kids [{}] /Count {} >>", kids, pages));
  set(3, "<< /Type /Outlines /First 4 0 R /Last 4 0 R /Count 1 >>");
  set(4, fmt::format("<< /Title (Chapter) /Parent 3 0 R /Dest [{} 0 R /Fit] >>", page_num(150)));
  const std::string content = "BT /F1 12 Tf 72 720 Td (Page) Tj ET";
  set(5, fmt::format("<< /Length {} >>\nstream\n{}\nendstream", content.size(), content));
  set(6, fmt::format("<< /Type /Annot /Subtype /Link /Rect [10 10 50 50] /Dest [{} 0 R /Fit] >>",
                     page_num(100)));
  set(7, "<< /Type /Annot /Subtype /Link /Rect [10 60 50 90] /Dest [5 /XYZ 0 0 0] >>");
  const std::string data = "attached";
  set(8, fmt::format("<< /Type /EmbeddedFile /Length {} >>\nstream\n{}\nendstream", data.size(),
                     data));
  set(9, fmt::format("<< /FT /Tx /T (name) /V (Ann) /Type /Annot /Subtype /Widget "
                     "/Rect [100 100 200 120] /P {} 0 R >>",
                     page_num(200)));
  set(10, "<< /Type /Filespec /F (note.txt) /UF (note.txt) /EF << /F 8 0 R >> >>");
  set(11, "<< /Type /Annot /Subtype /FileAttachment /Rect [60 10 80 30] /FS 10 0 R "
          "/Contents (file) >>");
  for (std::uint32_t num = 12; num < first_page; ++num)
    set(num, "null");
  for (std::size_t i = 0; i < pages; ++i) {
    const char *font = i >= 50 && i <= 55 ? "Times-Roman" : "Helvetica";
    std::string annots = fmt::format("{} 0 R", page_num(i) + 1);
    if (i == 10)
      annots += " 6 0 R";
    if (i == 11)
      annots += " 7 0 R";
    if (i == 20)
      annots += " 11 0 R";
    if (i == 200)
      annots += " 9 0 R";
    set(page_num(i),
        fmt::format("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 {} 500] {} /Contents 5 0 R "
                    "/Resources << /Font << /F1 << /Type /Font /Subtype /Type1 /BaseFont /{} >> "
                    ">> >> /Annots [{}] >>",
                    300 + i, i % 7 == 3 ? "/Rotate 90" : "", font, annots));
    set(page_num(i) + 1,
        fmt::format("<< /Type /Annot /Subtype /Text /Rect [20 {} 40 {}] /Contents (note {}) "
                    "/NM (n{}) /T (Ann) >>",
                    400 - i % 5 * 10, 420 - i % 5 * 10, i + 1, i));
  }
  return make_pdf(bodies);
}

TEST(RefreshOrder, MovesOfManyPagesFollowTheirRecordsOrSummariseWhenTheyCannot) {
  ASSERT_TRUE(folvex_testing::require_tool("qpdf"));
  ASSERT_TRUE(folvex_testing::require_tool("pdfinfo"));
  Session session;
  const DocId id = open_bytes(session, buffer_of(many_pages_pdf()));
  auto &record = *session.find(id);
  ASSERT_EQ(record.info.pages.size(), 240u);
  ASSERT_EQ(record.info.pages[4].label, "A-2");
  ASSERT_GE(record.info.annotations.size(), 240u);
  ASSERT_EQ(record.info.links.size(), 2u);
  ASSERT_EQ(record.links.size(), 2u);
  ASSERT_EQ(record.info.attachments.size(), 1u);
  ASSERT_EQ(record.info.fields.size(), 1u);
  ASSERT_EQ(record.info.outline.size(), 1u);
  expect_same_as_full_refresh(session, id);

  struct Case {
    folvex_engine::Edit edit;
    bool in_place;
  };
  const std::vector<Case> cases = {
      {edits::MovePages{{0}, 2}, true},
      // The links' pages move: their records follow.
      {edits::MovePages{{12}, 8}, true},
      {edits::MovePages{{10, 11, 20}, 40}, true},
      {edits::RotatePages{{3}, 90}, true},
      // Fonts first used in the same order (pages 50..55 use their own).
      {edits::MovePages{{52}, 59}, true},
      // Fonts first used in another order.
      {edits::MovePages{{56}, 50}, false},
      // A link to page number 6 (not to a page object): its page cannot be told in place.
      {edits::MovePages{{99}, 0}, false},
      // The bookmark's page and the field's page move.
      {edits::MovePages{{150}, 149}, false},
      {edits::MovePages{{200}, 210}, false},
      {edits::MovePages{{239}, 220}, true},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.edit.label());
    EXPECT_EQ(apply_and_check(session, id, c.edit), c.in_place ? 0 : 1);
  }
}

// A tree whose nodes pass sizes and turns down: the first move writes them into the pages and
// still follows the records in place; pages listed twice are made separate and summarised.
TEST(RefreshOrder, InheritedEntriesAndSharedPagesMatchAFullSummary) {
  ASSERT_TRUE(folvex_testing::require_tool("qpdf"));
  ASSERT_TRUE(folvex_testing::require_tool("pdfinfo"));
  const std::string content = "BT /F1 24 Tf 72 700 Td (Hello) Tj ET";
  const std::string page = "/Type /Page /Contents 2 0 R";
  const std::string nested = make_pdf({
      "<< /Type /Catalog /Pages 4 0 R >>",
      fmt::format("<< /Length {} >>\nstream\n{}\nendstream", content.size(), content),
      "<< /Type /Pages /Parent 4 0 R /Kids [5 0 R 6 0 R 7 0 R] /Count 3 /Rotate 90 "
      "/MediaBox [0 0 400 300] >>",
      "<< /Type /Pages /Kids [3 0 R 8 0 R 9 0 R] /Count 5 /MediaBox [0 0 612 792] >>",
      "<< " + page + " /Parent 3 0 R >>",
      "<< " + page + " /Parent 3 0 R /CropBox [10 10 200 200] >>",
      "<< " + page + " /Parent 3 0 R /Rotate 0 >>",
      "<< " + page + " /Parent 4 0 R >>",
      "<< " + page + " /Parent 4 0 R /MediaBox [0 0 100 700] >>",
  });
  {
    Session session;
    const DocId id = open_bytes(session, buffer_of(nested));
    ASSERT_EQ(session.find(id)->info.pages.size(), 5u);
    EXPECT_EQ(apply_and_check(session, id, edits::MovePages{{4}, 0}), 0);
    EXPECT_EQ(apply_and_check(session, id, edits::MovePages{{1, 2}, 5}), 0);
    EXPECT_EQ(apply_and_check(session, id, edits::RotatePages{{0}, 180}), 0);
  }
  const std::string shared = make_pdf({
      "<< /Type /Catalog /Pages 2 0 R >>",
      "<< /Type /Pages /Kids [3 0 R 4 0 R 3 0 R] /Count 3 /MediaBox [0 0 500 500] >>",
      "<< /Type /Page /Parent 2 0 R /Contents 5 0 R >>",
      "<< /Type /Page /Parent 2 0 R /Contents 5 0 R /MediaBox [0 0 300 400] >>",
      fmt::format("<< /Length {} >>\nstream\n{}\nendstream", content.size(), content),
  });
  Session session;
  const DocId id = open_bytes(session, buffer_of(shared));
  ASSERT_EQ(session.find(id)->info.pages.size(), 3u);
  EXPECT_EQ(apply_and_check(session, id, edits::MovePages{{0}, 2}), 1);
  EXPECT_EQ(apply_and_check(session, id, edits::MovePages{{2}, 0}), 0);
}

} // namespace
} // namespace folvex_engine_tests
