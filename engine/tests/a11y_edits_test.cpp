// The accessibility edits through the session: the ready-made fixes, alternate text, marking a
// figure decorative and bookmarks from the tagged headings, each one undo step, checked on the
// saved file by qpdf and mutool.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "edit_test_support.h"
#include "folvex/a11y/check.h"
#include "folvex/cos/document.h"
#include "folvex/engine/dates.h"
#include "folvex/engine/document.h"
#include "folvex/engine/session.h"

namespace folvex_engine_tests {
namespace a11y_edits_test {

using namespace folvex_engine;
using folvex_a11y::Rule;

// The tagged report its writer makes: three pages, headings, a link on page 1, three figures of
// which the one on page 2 (object 33) has no alternate text; object 21 is a paragraph.
folvex_cos::bytes::SharedBuffer tagged_report() {
  folvex_testing::TempDir dir;
  const auto writer = std::filesystem::path(FOLVEX_ENGINE_TESTS_DIR) / ".." / ".." / "a11y" /
                      "tests" / "tagged_report.py";
  const auto run = folvex_testing::run_tool(
      {"/usr/bin/python3", writer.string(), (dir / "report.pdf").string()}, true);
  // EXPECT is used because ASSERT needs a function returning void. The script's output is shown if
  // it fails.
  EXPECT_EQ(run.exit_code, 0) << run.output;
  return std::make_shared<const folvex_cos::bytes::Buffer>(
      folvex_testing::read_file(dir / "report.pdf"));
}
// These numbers follow from the order in which the report script writes its objects, so a change
// there can require a change here.
constexpr std::uint32_t bare_figure = 33;
constexpr std::uint32_t paragraph = 21;

// Opens the file again from disk, so the results describe what was saved and not the session's
// state. If it can't be opened the list is empty, and status_of then throws from at() instead of
// reading past the end.
std::vector<folvex_a11y::RuleResult> check_saved(const std::string &path) {
  auto doc = folvex_cos::document::Document::open_with_stream_limit(
      std::make_shared<const folvex_cos::bytes::Buffer>(folvex_testing::read_file(path)),
      std::nullopt, folvex_cos::document::max_stream_limit);
  EXPECT_TRUE(doc);
  return doc ? folvex_a11y::check(*doc, folvex_a11y::Options::default_options())
             : std::vector<folvex_a11y::RuleResult>{};
}

// Uses the rule's enumerator as an index, so it relies on the checker returning its results in the
// order of the Rule enum.
folvex_a11y::Status status_of(const std::vector<folvex_a11y::RuleResult> &results, Rule rule) {
  return results.at(static_cast<std::size_t>(rule)).status;
}

TEST(AccessibilityFix, TitleLanguageAndRulesWithoutAFix) {
  struct Case {
    std::string file;
    std::string catalog;
    std::vector<std::string> more;
    std::string trailer;
    std::optional<std::string> text;
    std::string title;
  };
  // With no text, or only blanks, the title comes from the file name, with ".pdf" removed in any
  // letter case and repeatedly: "a.pdf.pdf" gives "a". A title already in the file wins over the
  // name and keeps its trailing spaces. Given text wins over both and is trimmed, so " Given "
  // becomes "Given". The trailer's "5 0 R" relies on the first extra object being number 5.
  const std::vector<Case> cases = {
      {"Report.PDF", "", {}, "", std::nullopt, "Report"},
      {"a.pdf.pdf", "", {}, "", "  ", "a"},
      {"x.pdf", "", {"<< /Title (Kept  ) >>"}, "/Info 5 0 R", std::nullopt, "Kept  "},
      {"x.pdf", "", {"<< /Title (Kept) >>"}, "/Info 5 0 R", " Given ", "Given"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.file);
    Session session;
    const DocId id = open_bytes(session, buffer_of(one_page_pdf(c.catalog, "", c.more, c.trailer)),
                                std::nullopt, c.file);
    // Asking for a fix only returns an edit; nothing changes until that edit is passed to
    // session.apply.
    const auto fix = session.find(id)->accessibility_fix(Rule::Title, c.text);
    ASSERT_TRUE(fix) << fix.error();
    const auto &batch = std::get<edits::Batch>(fix->value);
    EXPECT_EQ(batch.label, "Set document title");
    ASSERT_EQ(batch.edits.size(), 2u);
    EXPECT_EQ(std::get<edits::SetDocumentInfo>(batch.edits[0].value).key, "Title");
    EXPECT_EQ(std::get<edits::SetDocumentInfo>(batch.edits[0].value).value, c.title);
    // The second edit makes the viewer show the title, which setting the Title entry alone would
    // not do.
    EXPECT_TRUE(std::get<edits::SetInitialView>(batch.edits[1].value).view.display_doc_title);
  }

  Session session;
  const DocId id = open_bytes(session, buffer_of(one_page_pdf()));
  const Document &record = *session.find(id);
  // Blank text and no text are refused alike, because a language has no fallback like the file
  // name that serves the title.
  for (const auto &blank : {std::optional<std::string>("  "), std::optional<std::string>()}) {
    const auto refused = record.accessibility_fix(Rule::PrimaryLanguage, blank);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error(), "give the document language (for example en-US)");
  }
  const auto language = record.accessibility_fix(Rule::PrimaryLanguage, " de-CH ");
  ASSERT_TRUE(language);
  EXPECT_EQ(std::get<edits::SetInitialView>(language->value).view.lang, "de-CH");
  // The message quotes the rule's display name. Alternate text is refused here too, although
  // SetAlternateText exists, since that edit needs wording and a figure's object number.
  const auto contrast = record.accessibility_fix(Rule::ColorContrast, std::nullopt);
  ASSERT_FALSE(contrast);
  EXPECT_EQ(contrast.error(), "\"Color contrast\" has no automatic fix");
  EXPECT_EQ(record.accessibility_fix(Rule::FiguresAltText, std::nullopt).error(),
            "\"Figures alternate text\" has no automatic fix");
}

TEST(AccessibilityFix, TheFixesSavedPassTheirRulesAndTabsAreStructureOrder) {
  Session session;
  const auto input = tagged_report();
  const DocId id = open_bytes(session, input, std::nullopt, "Annual.pdf");
  const auto tabs = session.find(id)->accessibility_fix(Rule::TabOrder, std::nullopt);
  ASSERT_TRUE(tabs);
  // Page indexes start at 0, and the fix names all three pages, including those without
  // annotations.
  EXPECT_EQ(std::get<edits::SetTabOrder>(tabs->value).pages, (PageList{0, 1, 2}));
  // Order 2 is the value that ends up as "/S" in the saved pages, as checked below.
  EXPECT_EQ(std::get<edits::SetTabOrder>(tabs->value).order, 2);
  ASSERT_TRUE(session.apply(id, *tabs));
  const auto title = session.find(id)->accessibility_fix(Rule::Title, std::nullopt);
  ASSERT_TRUE(title);
  ASSERT_TRUE(session.apply(id, *title));
  const auto saved = save_checked(session, id);
  // Every page that has annotations tabs in structure order.
  const auto pages = qpdf_key(saved->path, "pages");
  ASSERT_TRUE(pages.array());
  std::size_t with_annots = 0;
  // In qpdf's JSON the "qpdf" entry is an array whose second element maps keys such as "obj:33 0
  // R" to objects. The page's "object" string already has the "33 0 R" form, so only the prefix is
  // added.
  const auto objects = qpdf_key(saved->path, "qpdf");
  for (const auto &page : *pages.array()) {
    const auto key = "obj:" + string_at(page.find("object"));
    const auto *dict = (*objects.array())[1].find(key)->find("value");
    if (!dict->find("/Annots"))
      continue;
    ++with_annots;
    EXPECT_EQ(string_at(dict->find("/Tabs")), "/S") << key;
  }
  // Without this count the loop would pass even if no page had annotations. Only page 1 has one,
  // its link.
  EXPECT_EQ(with_annots, 1u);
  const auto results = check_saved(saved->path);
  EXPECT_EQ(status_of(results, Rule::TabOrder), folvex_a11y::Status::Passed);
  EXPECT_EQ(status_of(results, Rule::Title), folvex_a11y::Status::Passed);
  // No text was given, so the title is taken from the name "Annual.pdf" passed when the file was
  // opened.
  EXPECT_EQ(pdfinfo_field(folvex_testing::read_file(saved->path), "Title"), "Annual");
  // Two steps, because the title batch of two edits is undone as one.
  expect_undo_restores(session, id, input, 2);
}

TEST(FigureEdits, AlternateTextAndDecorativeAreOneUndoStepEach) {
  Session session;
  const auto input = tagged_report();
  const DocId id = open_bytes(session, input);
  // The padding checks that the text is trimmed before it is stored.
  ASSERT_TRUE(session.apply(id, edits::SetAlternateText{"  Sales by region  ", bare_figure}));
  EXPECT_EQ(session.find(id)->editor->undo.size(), 1u);
  EXPECT_EQ(session.find(id)->editor->undo.back().label, "Set alternate text");
  {
    const auto saved = save_checked(session, id);
    const auto objects = qpdf_key(saved->path, "qpdf");
    const auto *figure =
        (*objects.array())[1].find("obj:" + std::to_string(bare_figure) + " 0 R")->find("value");
    // The "u:" prefix is how qpdf's JSON marks a text string; it is not part of the alternate
    // text.
    EXPECT_EQ(string_at(figure->find("/Alt")), "u:Sales by region");
    // The rule covers the whole document, and it can pass after one edit because this was the only
    // figure lacking alternate text.
    EXPECT_EQ(status_of(check_saved(saved->path), Rule::FiguresAltText),
              folvex_a11y::Status::Passed);
  }
  ASSERT_TRUE(session.apply(id, edits::MarkFigureDecorative{bare_figure}));
  EXPECT_EQ(session.find(id)->editor->undo.back().label, "Mark figure as decorative");
  EXPECT_EQ(session.find(id)->editor->undo.size(), 2u);
  {
    const auto saved = save_checked(session, id);
    // "Results" is a heading on page 2, the page that holds the figure, so finding it shows that
    // the page's text is still extracted after the figure was marked.
    const auto text = folvex_testing::run_tool({"pdftotext", saved->path, "-"}).output;
    EXPECT_NE(text.find("Results"), std::string::npos);
  }
  // Undo gives back the file as it was after each step, and then as it was opened.
  // A save is dated to the second, so the two saves compared are taken within one second of
  // the clock; a round that crosses a second is done again.
  ASSERT_TRUE(session.undo(id));
  // The clock is read before the first save and after the second; equal readings mean both saves
  // fell in one second. Rounds 0 to 7 may be repeated, and round 8 compares whatever it has, so
  // the loop always ends. A repeat is harmless because each round's redo and undo cancel out.
  for (int round = 0;; ++round) {
    const std::int64_t first_second = folvex_engine::dates::clock_secs();
    const auto one = session.save_bytes(id);
    ASSERT_TRUE(one);
    ASSERT_TRUE(session.redo(id));
    ASSERT_TRUE(session.undo(id));
    const auto again = session.save_bytes(id);
    ASSERT_TRUE(again);
    if (folvex_engine::dates::clock_secs() != first_second && round < 8) continue;
    EXPECT_EQ(**one, **again);
    break;
  }
  // One step is left, the alternate text, since the decorative mark was undone above.
  expect_undo_restores(session, id, input, 1);
}

TEST(FigureEdits, RefusalsChangeNothing) {
  struct Case {
    const char *name;
    folvex_cos::bytes::SharedBuffer input;
    std::uint32_t object;
    std::string message;
  };
  // In the untagged file the expected message is about the document and not about object 3, so
  // missing tags are reported ahead of anything about the object.
  const std::vector<Case> cases = {
      {"untagged", buffer_of(one_page_pdf()), 3, "the document has no tags"},
      {"a paragraph", tagged_report(), paragraph,
       "object " + std::to_string(paragraph) + " is not a figure"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    Session session;
    const DocId id = open_bytes(session, c.input);
    // Both edits run in the same session, so the checks after the loop cover the two refusals
    // together.
    for (const Edit &edit : {Edit(edits::SetAlternateText{"x", c.object}),
                             Edit(edits::MarkFigureDecorative{c.object})}) {
      const auto done = session.apply(id, edit);
      ASSERT_FALSE(done);
      EXPECT_EQ(done.error().kind, EditError::Kind::Accessibility);
      EXPECT_EQ(done.error().message(), c.message);
    }
    EXPECT_TRUE(session.find(id)->editor->undo.empty());
    // Comparing the bytes catches changes that the empty undo list would not show; after refused
    // edits a save must give back the input exactly.
    EXPECT_EQ(**session.save_bytes(id), *c.input);
  }
}

TEST(BookmarksFromStructure, TheHeadingsNestedByLevelUnderUntitledNewestFirst) {
  if (!folvex_testing::require_tool("mutool"))
    return;
  Session session;
  const auto input = tagged_report();
  const DocId id = open_bytes(session, input);
  ASSERT_TRUE(session.apply(id, edits::BookmarksFromStructure{}));
  // The first group renamed, so that the second run shows where it puts its own.
  ASSERT_TRUE(session.apply(id, edits::RenameBookmark{{0}, "Earlier"}));
  ASSERT_TRUE(session.apply(id, edits::BookmarksFromStructure{}));
  const auto saved = save_checked(session, id);
  const auto outline = folvex_testing::run_tool({"mutool", "show", saved->path, "outline"});
  EXPECT_EQ(outline.exit_code, 0);
  // Two groups, each: Untitled > Annual Report > Introduction, Results > Details, Summary.
  // mutool writes a mark, one tab per level, the quoted title, a tab and the link.
  std::string shown;
  std::istringstream lines(outline.output);
  for (std::string line; std::getline(lines, line);) {
    // Lines without a quoted title are skipped, and the position of the quote gives the level. At
    // the top level the mark and one tab put it at index 2, for no indent; one level down it is at
    // 3, for two spaces.
    const auto quote = line.find('"');
    if (quote == std::string::npos)
      continue;
    const auto end = line.find('"', quote + 1);
    // The page number lies between "#page=", which is 6 characters long, and the next '&'. With
    // "#page=" at 20 and '&' at 27, the length is 27 - 20 - 6 = 1. An entry without a link, such
    // as "Untitled", is shown without a number.
    const auto page = line.find("#page=");
    shown +=
        std::string(2 * (quote - 2), ' ') + line.substr(quote + 1, end - quote - 1) +
        (page == std::string::npos ? "" : " " + line.substr(page + 6, line.find('&') - page - 6)) +
        "\n";
  }
  // Each line is indented two spaces per level and ends in the page number counted from 1.
  // "Details" sits deeper because its heading is below "Results".
  const std::string group = "  Annual Report 1\n"
                            "    Introduction 1\n"
                            "    Results 2\n"
                            "      Details 2\n"
                            "    Summary 3\n";
  EXPECT_EQ(shown, "Untitled\n" + group + "Earlier\n" + group) << outline.output;
  // The same outline is read through qpdf as well, so the result does not rest only on parsing
  // mutool's text.
  const auto outlines = qpdf_key(saved->path, "outlines");
  ASSERT_TRUE(outlines.array());
  ASSERT_EQ(outlines.array()->size(), 2u);
  EXPECT_EQ(string_at((*outlines.array())[0].find("title")), "Untitled");
  EXPECT_EQ(string_at((*outlines.array())[1].find("title")), "Earlier");
  for (const auto &top : *outlines.array()) {
    const auto *kids = top.find("kids");
    // Each group has a single child because every other heading is nested under "Annual Report".
    ASSERT_TRUE(kids && kids->array() && kids->array()->size() == 1);
    const auto &annual = (*kids->array())[0];
    EXPECT_EQ(string_at(annual.find("title")), "Annual Report");
    // Three and not four: Introduction, Results and Summary are direct children, while Details
    // belongs to Results.
    ASSERT_EQ(annual.find("kids")->array()->size(), 3u);
  }
  // Three steps: two bookmark runs and the rename between them.
  expect_undo_restores(session, id, input, 3);

  // A second session with an untagged page checks that the edit is refused with a message, rather
  // than adding an empty "Untitled" group.
  Session plain;
  const DocId none = open_bytes(plain, buffer_of(one_page_pdf()));
  const auto refused = plain.apply(none, edits::BookmarksFromStructure{});
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().message(),
            "this document has no tagged headings to make bookmarks from");
}

} // namespace a11y_edits_test
} // namespace folvex_engine_tests
