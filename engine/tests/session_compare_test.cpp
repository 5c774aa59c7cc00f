// Comparing open documents: word changes between a corpus file and an edited copy, the regions
// where two renderings differ mapped into the newer document's page space, the report, and the
// differences marked as comments on the newer document.
#include <gtest/gtest.h>

#include <regex>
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

TEST(SessionCompare, ReportIsATextPdfAndNoDifferencesMarkNothing) {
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

  // No differences: no marks, no undo step and nothing changed.
  const auto before = session.find(same_id)->changes;
  const auto none = session.mark_differences(old_id, same_id);
  ASSERT_TRUE(none.has_value()) << none.error().message();
  EXPECT_EQ(*none, 0u);
  EXPECT_EQ(session.find(same_id)->changes, before);
  EXPECT_TRUE(session.find(same_id)->editor->undo.empty());
  EXPECT_FALSE(session.find(same_id)->unsaved);
}

// One line of Helvetica words at (72, 700) on a US Letter page, turned by `page_extra`.
folvex_cos::bytes::SharedBuffer words_pdf(std::string_view words, std::string_view page_extra) {
  const std::string content = fmt::format("BT /F1 14 Tf 72 700 Td ({}) Tj ET", words);
  return buffer_of(make_pdf(
      {"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
       fmt::format("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] {} /Resources << /Font << "
                   "/F1 4 0 R >> >> /Contents 5 0 R >>",
                   page_extra),
       "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
       fmt::format("<< /Length {} >>\nstream\n{}\nendstream", content.size(), content)}));
}

// A word's box from pdftotext on the US Letter page, in page space: left, bottom, right, top.
// pdftotext measures the page as shown, from its top left: turned by 90 degrees, its x runs
// up the page and its y to the right.
std::array<double, 4> word_box(const std::string &path, std::string_view word, bool turned) {
  const auto xhtml = folvex_testing::run_tool({"pdftotext", "-bbox", path, "-"}).output;
  const std::regex token(
      R"re(<word xMin="([0-9.]+)" yMin="([0-9.]+)" xMax="([0-9.]+)" yMax="([0-9.]+)">([^<]*)</word>)re");
  for (std::sregex_iterator it(xhtml.begin(), xhtml.end(), token), end; it != end; ++it)
    if ((*it).str(5) == word) {
      const double x0 = std::stod((*it).str(1)), y0 = std::stod((*it).str(2));
      const double x1 = std::stod((*it).str(3)), y1 = std::stod((*it).str(4));
      if (turned)
        return {y0, x0, y1, x1};
      return {x0, 792 - y1, x1, 792 - y0};
    }
  ADD_FAILURE() << "no word " << word << " in " << xhtml;
  return {};
}

// Marks the differences of two versions of a line, saves and reads the marks back with qpdf.
void expect_marked(bool turned) {
  SCOPED_TRACE(turned ? "turned by 90 degrees" : "upright");
  Session session;
  const std::string_view rotate = turned ? "/Rotate 90" : "";
  const auto older = words_pdf("one two three four five six seven eight nine ten", rotate);
  const DocId old_id = open_bytes(session, older);
  const auto newer = words_pdf("one two extra three four five seven eight NINE ten", rotate);
  const DocId new_id = open_bytes(session, newer);
  const auto marks = session.mark_differences(old_id, new_id);
  ASSERT_TRUE(marks.has_value()) << marks.error().message();
  EXPECT_EQ(*marks, 3u);
  const auto &undo = session.find(new_id)->editor->undo;
  ASSERT_EQ(undo.size(), 1u);
  EXPECT_EQ(undo.back().label, "Mark differences");
  EXPECT_TRUE(session.find(old_id)->editor->undo.empty());

  const auto saved = save_checked(session, new_id);
  const json_support::Value objects = qpdf_key(saved->path, "qpdf");
  ASSERT_TRUE(objects.array() && objects.array()->size() == 2) << "no objects";
  struct Found {
    std::string subtype, contents, author;
    std::vector<double> quads, rect, colour;
  };
  std::vector<Found> found;
  const auto numbers = [](const json_support::Value *v) {
    std::vector<double> out;
    if (v && v->array())
      for (const auto &n : *v->array())
        out.push_back(n.number());
    return out;
  };
  for (const auto &[key, object] : *(*objects.array())[1].object()) {
    const json_support::Value *dict = object.find("value");
    // A note's pop-up window is part of the note.
    if (!dict || string_at(dict->find("/Type")) != "/Annot" ||
        string_at(dict->find("/Subtype")) == "/Popup")
      continue;
    found.push_back({string_at(dict->find("/Subtype")), string_at(dict->find("/Contents")),
                     string_at(dict->find("/T")), numbers(dict->find("/QuadPoints")),
                     numbers(dict->find("/Rect")), numbers(dict->find("/C"))});
  }
  std::ranges::sort(found, {}, &Found::contents);
  ASSERT_EQ(found.size(), 3u);
  // Replaced and inserted words are highlighted where pdftotext finds them; the deleted one
  // has no word on the new side and gets a note.
  const struct {
    std::string contents, subtype, word;
    std::vector<double> colour;
  } expected[] = {
      {"u:Deleted: \"six\"", "/Text", "", {0.9, 0.25, 0.25}},
      {"u:Inserted: \"extra\"", "/Highlight", "extra", {0.2, 0.75, 0.3}},
      {"u:Replaced: \"nine\" with \"NINE\"", "/Highlight", "NINE", {0.2, 0.45, 0.95}},
  };
  for (std::size_t i = 0; i < 3; ++i) {
    SCOPED_TRACE(expected[i].contents);
    EXPECT_EQ(found[i].contents, expected[i].contents);
    EXPECT_EQ(found[i].subtype, expected[i].subtype);
    EXPECT_EQ(found[i].author, "u:Compare");
    ASSERT_EQ(found[i].colour.size(), 3u);
    for (std::size_t c = 0; c < 3; ++c)
      EXPECT_NEAR(found[i].colour[c], expected[i].colour[c], 0.01);
    if (expected[i].word.empty())
      continue;
    // The quadrilateral's corners: (left, top), (right, top), (left, bottom), (right, bottom).
    const auto box = word_box(saved->path, expected[i].word, turned);
    ASSERT_EQ(found[i].quads.size(), 8u);
    const auto &q = found[i].quads;
    EXPECT_EQ(q[1], q[3]);
    EXPECT_EQ(q[5], q[7]);
    EXPECT_EQ(q[0], q[4]);
    EXPECT_EQ(q[2], q[6]);
    // The word's box within the quadrilateral's, give or take a point of rounding.
    EXPECT_NEAR(q[0], box[0], 1.5);
    EXPECT_NEAR(q[2], box[2], 1.5);
    EXPECT_LE(q[5], box[1] + 1.5);
    EXPECT_GE(q[1], box[3] - 1.5);
    EXPECT_GT(q[1], q[5]);
  }
  // Undone, the file is the one opened.
  expect_undo_restores(session, new_id, newer, 1);
}

TEST(SessionCompare, MarksAreOneUndoStepOfHighlightsAndNotesByCompare) {
  expect_marked(false);
  // The words' rectangles are in page space whatever way the page is shown.
  expect_marked(true);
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


TEST(SessionCompareVisual, ManyPagesGiveEachPagesRegionsInPageOrder) {
  // More pages than there are threads drawing them: one square, two apart, or nothing changed,
  // by turns. Each page pair compared alone, as a pair of one-page documents, is the oracle.
  const std::string one = "0 0 0 rg 10 50 20 20 re f";
  const std::string two = "0 0 0 rg 10 50 20 20 re f 150 10 20 20 re f";
  std::vector<std::string> older, newer;
  for (std::size_t page = 0; page < 40; ++page) {
    older.push_back(page % 5 == 4 ? one : "");
    newer.push_back(page % 3 == 0 ? one : page % 3 == 1 ? two : "");
  }
  Session session;
  const DocId old_id = open_bytes(session, buffer_of(pages_pdf(older)));
  const DocId new_id = open_bytes(session, buffer_of(pages_pdf(newer)));
  const auto regions = session.compare_visual(old_id, new_id, 72);
  ASSERT_TRUE(regions.has_value()) << regions.error().message();
  std::vector<VisualDifference> expected;
  for (std::size_t page = 0; page < older.size(); ++page) {
    const DocId old_page = open_bytes(session, buffer_of(pages_pdf({older[page]})));
    const DocId new_page = open_bytes(session, buffer_of(pages_pdf({newer[page]})));
    const auto alone = session.compare_visual(old_page, new_page, 72);
    ASSERT_TRUE(alone.has_value());
    for (VisualDifference found : *alone) {
      found.page = page;
      expected.push_back(found);
    }
  }
  EXPECT_EQ(*regions, expected);
  // Most of the pages differ, so the places come from every part of the document.
  EXPECT_GT(expected.size(), 20u);
}

} // namespace
} // namespace folvex_engine_tests
