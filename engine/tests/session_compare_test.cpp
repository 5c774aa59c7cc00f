// Comparing open documents: word changes between a corpus file and an edited copy, the regions
// where two renderings differ mapped into the newer document's page space, and the report and
// marks that wait for their neighbouring libraries.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "edit_test_support.h"
#include "session_test_support.h"

namespace folvex_engine_tests {
namespace {

using folvex_engine::DocId;
using folvex_engine::EditError;
using folvex_engine::Session;
using folvex_engine::VisualDifference;

TEST(SessionCompare, EditedCorpusFileGivesTheKnownChange) {
  const auto lin9 = corpus_file("qpdf/lin9.pdf");
  Session session;
  const DocId old_id = open_bytes(session, lin9);
  // The new document lacks the old page 3: its words are one deletion.
  const std::size_t kept[] = {0, 1, 3, 4};
  const DocId new_id = [&] {
    Session scratch;
    const DocId source = open_bytes(scratch, lin9);
    return open_bytes(session, *scratch.extract(source, kept));
  }();
  const auto result = session.compare(old_id, new_id);
  ASSERT_TRUE(result.has_value());
  ASSERT_EQ(result->changes.size(), 1u);
  EXPECT_EQ(result->changes[0].kind, folvex_compare::Change::Kind::Deleted);
  EXPECT_EQ(result->changes[0].old_side.page, 2u);
  EXPECT_EQ(result->changes[0].new_side.page, 2u);
  const auto text = folvex_compare::report(*result, "old.pdf", "new.pdf");
  EXPECT_EQ(text.rfind("Compare Report\n\nOld file: old.pdf\nNew file: new.pdf\n\n1 changes: 0 "
                       "replaced, 0 inserted, 1 deleted.\n\n1. Deleted (old page 3, new page 3)\n"
                       "   Old: ",
                       0),
            0u)
      << text;
  EXPECT_EQ(session.compare(old_id, DocId{new_id.value + 1000}).error(),
            EditError::no_such_document());
}

TEST(SessionCompare, ReportIsATextPdfAndMarksWaitForTheirLibrary) {
  const auto lin9 = corpus_file("qpdf/lin9.pdf");
  Session session;
  const DocId old_id = open_bytes(session, lin9);
  const DocId same_id = open_bytes(session, lin9);
  const std::size_t kept[] = {0, 1, 3, 4};
  const DocId new_id = open_bytes(session, *session.extract(old_id, kept));

  const auto report = session.compare_report(old_id, new_id);
  ASSERT_TRUE(report.has_value()) << report.error().message();
  EXPECT_EQ(pdfinfo_field(**report, "Title"), "Compare Report");
  {
    folvex_testing::TempDir dir;
    folvex_testing::write_file(dir / "report.pdf", **report);
    const auto text = folvex_testing::run_tool({"pdftotext", (dir / "report.pdf").string(), "-"});
    const std::string expected =
        folvex_compare::report(*session.compare(old_id, new_id), session.find(old_id)->name,
                               session.find(new_id)->name);
    // The report's first line comes back from the page.
    EXPECT_NE(text.output.find(expected.substr(0, expected.find('\n'))), std::string::npos)
        << text.output;
  }
  EXPECT_EQ(session.compare_report(old_id, DocId{999}).error(), EditError::no_such_document());

  // No differences: no marks and nothing changed.
  const auto before = session.find(same_id)->changes;
  const auto none = session.mark_differences(old_id, same_id);
  ASSERT_TRUE(none.has_value()) << none.error().message();
  EXPECT_EQ(*none, 0u);
  EXPECT_EQ(session.find(same_id)->changes, before);
  // Differences to mark are refused, the document unchanged.
  const auto changes = session.find(new_id)->changes;
  const auto marks = session.mark_differences(old_id, new_id);
  ASSERT_FALSE(marks.has_value());
  EXPECT_EQ(marks.error().message(), "marking the differences isn't available in this version");
  EXPECT_EQ(session.find(new_id)->changes, changes);
  EXPECT_FALSE(session.find(new_id)->unsaved);
}

// Pages of the given size and page entries, each drawing its content.
std::string pages_pdf(const std::vector<std::string> &contents, std::string_view page_extra = "",
                      std::string_view media = "0 0 200 100") {
  const std::size_t n = contents.size();
  std::string kids;
  for (std::size_t i = 0; i < n; ++i)
    kids += fmt::format("{} 0 R ", 3 + i);
  std::vector<std::string> bodies = {"<< /Type /Catalog /Pages 2 0 R >>",
                                     fmt::format("<< /Type /Pages /Kids [{}] /Count {} >>", kids, n)};
  for (std::size_t i = 0; i < n; ++i)
    bodies.push_back(fmt::format("<< /Type /Page /Parent 2 0 R /MediaBox [{}] /Contents {} 0 R {} >>",
                                 media, 3 + n + i, page_extra));
  for (const auto &content : contents)
    bodies.push_back(
        fmt::format("<< /Length {} >>\nstream\n{}\nendstream", content.size(), content));
  return make_pdf(bodies);
}

// The difference lies around the drawn square, at most one 8-pixel cell beyond it.
void expect_around(const std::array<double, 4> &rect, const std::array<double, 4> &square,
                   double cell) {
  EXPECT_LE(rect[0], square[0]);
  EXPECT_LE(rect[1], square[1]);
  EXPECT_GE(rect[2], square[2]);
  EXPECT_GE(rect[3], square[3]);
  EXPECT_GE(rect[0], square[0] - cell);
  EXPECT_GE(rect[1], square[1] - cell);
  EXPECT_LE(rect[2], square[2] + cell);
  EXPECT_LE(rect[3], square[3] + cell);
}

TEST(SessionCompareVisual, RegionsLieWhereTheNewPageDiffersTurnedPagesToo) {
  const std::string square = "0 0 0 rg 10 50 20 20 re f"; // x 10–30, y 50–70 of a 200 × 100 box
  Session session;
  for (const std::string_view rotate : {"", "/Rotate 90", "/Rotate 180", "/Rotate 270"}) {
    SCOPED_TRACE(std::string(rotate));
    const DocId old_id = open_bytes(session, buffer_of(pages_pdf({""}, rotate)));
    const DocId new_id = open_bytes(session, buffer_of(pages_pdf({square}, rotate)));
    const auto regions = session.compare_visual(old_id, new_id, 72);
    ASSERT_TRUE(regions.has_value()) << regions.error().message();
    ASSERT_EQ(regions->size(), 1u);
    EXPECT_EQ((*regions)[0].page, 0u);
    expect_around((*regions)[0].rect, {10, 50, 30, 70}, 8);
  }
  // A box that does not start at the origin: the regions are in its coordinates.
  const DocId old_id = open_bytes(session, buffer_of(pages_pdf({""}, "/Rotate 90", "100 200 300 300")));
  const DocId new_id = open_bytes(
      session, buffer_of(pages_pdf({"0 0 0 rg 110 250 20 20 re f"}, "/Rotate 90", "100 200 300 300")));
  const auto moved = session.compare_visual(old_id, new_id, 72);
  ASSERT_TRUE(moved.has_value());
  ASSERT_EQ(moved->size(), 1u);
  expect_around((*moved)[0].rect, {110, 250, 130, 270}, 8);
  EXPECT_TRUE(session.compare_visual(old_id, old_id, 72)->empty());
  EXPECT_EQ(session.compare_visual(old_id, DocId{999}, 72).error(), EditError::no_such_document());
}

TEST(SessionCompareVisual, OnlySharedPagesAndClampedResolution) {
  const std::string square = "0 0 0 rg 10 50 20 20 re f";
  Session session;
  // Five old pages against three new ones, every page different: pages 1 to 3 only.
  const DocId five = open_bytes(session, buffer_of(pages_pdf({"", "", "", "", ""})));
  const DocId three = open_bytes(session, buffer_of(pages_pdf({square, square, square})));
  const auto regions = session.compare_visual(five, three, 72);
  ASSERT_TRUE(regions.has_value());
  ASSERT_EQ(regions->size(), 3u);
  for (std::size_t page = 0; page < 3; ++page)
    EXPECT_EQ((*regions)[page].page, page);

  // The cells are 8 pixels at the resolution used: 300 dpi renders as 150, 10 as 18.
  const auto at = [&](float dpi) { return *session.compare_visual(five, three, dpi); };
  const auto fine = at(150);
  const auto coarse = at(18);
  EXPECT_NE(fine, coarse);
  EXPECT_EQ(at(300), fine);
  EXPECT_EQ(at(10), coarse);
  EXPECT_EQ(at(std::numeric_limits<float>::quiet_NaN()), coarse);
  expect_around(fine[0].rect, {10, 50, 30, 70}, 8 * 72.0 / 150);
  expect_around(coarse[0].rect, {10, 50, 30, 70}, 8 * 72.0 / 18);
}

} // namespace
} // namespace folvex_engine_tests
