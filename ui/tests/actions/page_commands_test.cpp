// Which pages the page commands take: the organiser's selection while the organiser shows it,
// the page in view once it is closed, a selection made outside it only while its page is still
// current; and the toast that names the pages changed. The saved file is read by pdfinfo and
// pdftotext.
#include <gtest/gtest.h>

#include <cctype>
#include <regex>

#include "../support/app_test_support.h"
#include "folvex/ui/app.h"
#include "folvex/ui/app/page_changes.h"
#include "folvex/ui/i18n/i18n.h"

// Named, not anonymous: the tests are compiled in unity batches that share anonymous names.
namespace page_commands_test {

using folvex_ui::FolvexApp;
using folvex_ui_tests::toast_text;
namespace fs = std::filesystem;

// Three pages carrying the words "One", "Two" and "Three".
fs::path three_pages(const folvex_testing::TempDir& dir) {
  std::vector<std::pair<std::uint32_t, std::string>> objects{
      {1, "<< /Type /Catalog /Pages 2 0 R >>"},
      {2, "<< /Type /Pages /Kids [10 0 R 12 0 R 14 0 R] /Count 3 >>"},
      {3, "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>"}};
  const char* words[] = {"One", "Two", "Three"};
  for (std::uint32_t i = 0; i < 3; ++i) {
    const std::uint32_t page = 10 + 2 * i;
    const std::string text = std::string("BT /F1 24 Tf 20 150 Td (") + words[i] + ") Tj ET";
    objects.push_back({page, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 300] /Resources "
                             "<< /Font << /F1 3 0 R >> >> /Contents " +
                                 std::to_string(page + 1) + " 0 R >>"});
    objects.push_back({page + 1, "<< /Length " + std::to_string(text.size()) + " >>\nstream\n" +
                                     text + "\nendstream"});
  }
  const fs::path path = dir / "three.pdf";
  folvex_testing::write_file(path, folvex_testing::pdf_with_objects(objects));
  return path;
}

// pdfinfo's rotation of each page.
std::vector<int> rotations(const fs::path& path) {
  const auto run = folvex_testing::run_tool({"pdfinfo", "-f", "1", "-l", "100", path.string()});
  EXPECT_EQ(run.exit_code, 0) << run.output;
  std::vector<int> rots;
  const std::regex line(R"(Page +\d+ rot: +(\d+))");
  for (std::sregex_iterator it(run.output.begin(), run.output.end(), line), end; it != end; ++it)
    rots.push_back(std::stoi((*it)[1]));
  return rots;
}

// pdftotext's words, one entry a page.
std::vector<std::string> words(const fs::path& path) {
  std::vector<std::string> out;
  for (std::size_t page = 1; page <= rotations(path).size(); ++page) {
    const std::string n = std::to_string(page);
    auto text =
        folvex_testing::run_tool({"pdftotext", "-q", "-f", n, "-l", n, path.string(), "-"}).output;
    std::erase_if(text, [](char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; });
    out.push_back(text);
  }
  return out;
}

struct Want {
  const char* command;
  std::string toast;
  std::vector<int> rotations;
  std::vector<std::string> words;
};

struct PageCommands : ::testing::Test {
  void SetUp() override {
    for (const char* tool : {"pdfinfo", "pdftotext", "qpdf"})
      if (!folvex_testing::require_tool(tool)) GTEST_SKIP();
  }
  // A fresh copy of the three pages, open in its one tab.
  FolvexApp fresh() {
    path = three_pages(dir);
    return folvex_ui_tests::opened_app(path);
  }
  void run_and_check(FolvexApp& app, const Want& want) {
    SCOPED_TRACE(want.command);
    ASSERT_TRUE(app.execute(want.command)) << toast_text(app);
    EXPECT_EQ(toast_text(app), want.toast);
    ASSERT_TRUE(app.execute("file.save")) << toast_text(app);
    EXPECT_EQ(rotations(path), want.rotations);
    EXPECT_EQ(words(path), want.words);
    folvex_ui_tests::expect_clean(path);
  }
  folvex_testing::TempDir dir;
  fs::path path;
};

TEST_F(PageCommands, AfterTheOrganiserClosesTheyTakeThePageInViewNotItsSelection) {
  const Want cases[] = {
      {"page.rotate", "Rotated page 2", {0, 90, 0}, {"One", "Two", "Three"}},
      {"page.rotate_ccw", "Rotated page 2", {0, 270, 0}, {"One", "Two", "Three"}},
      {"page.delete", "Deleted page 2", {0, 0}, {"One", "Three"}},
      {"page.duplicate", "Duplicated page 2", {0, 0, 0, 0}, {"One", "Two", "Two", "Three"}},
  };
  for (const Want& want : cases) {
    auto app = fresh();
    ASSERT_TRUE(app.execute("page.organize"));
    auto& view = app.views[0];
    ASSERT_TRUE(view.organize);
    view.click_page(0, {}, false);  // a click on page 1's cell
    ASSERT_TRUE(app.execute("page.organize"));
    ASSERT_FALSE(view.organize);
    view.go_to_page(1);
    run_and_check(app, want);
  }
}

TEST_F(PageCommands, InsideTheOrganiserTheyTakeItsSelectionAgainOnceItIsShownAgain) {
  const Want cases[] = {
      {"page.rotate", "Rotated pages 1, 3", {90, 0, 90}, {"One", "Two", "Three"}},
      {"page.delete", "Deleted pages 1, 3", {0}, {"Two"}},
      {"page.duplicate", "Duplicated pages 1, 3", {0, 0, 0, 0, 0},
       {"One", "Two", "Three", "One", "Three"}},
  };
  for (const Want& want : cases) {
    auto app = fresh();
    auto& view = app.views[0];
    ASSERT_TRUE(app.execute("page.organize"));
    view.click_page(0, {}, false);
    view.click_page(2, {.command = true}, false);
    // Closed, moved on in the page view, opened again: the grid shows the selection once more.
    ASSERT_TRUE(app.execute("page.organize"));
    view.go_to_page(1);
    ASSERT_TRUE(app.execute("page.organize"));
    ASSERT_EQ(view.command_pages(), (std::vector<std::size_t>{0, 2}));
    run_and_check(app, want);
  }
}

TEST_F(PageCommands, ASelectionMadeInThePageViewCountsUntilAnotherPageIsCurrent) {
  auto app = fresh();
  auto& view = app.views[0];
  // Pages the program selects outside the organiser (pasted or inserted ones, the automation's
  // "select"): the first is current, and a command right then takes them all.
  view.select_pages({1, 2});
  run_and_check(app, {"page.rotate", "Rotated pages 2, 3", {0, 90, 90}, {"One", "Two", "Three"}});
  view.go_to_page(0);
  EXPECT_FALSE(view.selection_in_sight());
  run_and_check(app, {"page.rotate", "Rotated page 1", {90, 90, 90}, {"One", "Two", "Three"}});
  // Back on page 2 the old selection does not come back to life: the user moved on.
  view.go_to_page(1);
  EXPECT_EQ(view.command_pages(), (std::vector<std::size_t>{1}));
  // The organiser changing the selection behind the page view's back does not count either.
  view.select_pages({1, 2});
  view.selected_pages = {2};
  EXPECT_EQ(view.command_pages(), (std::vector<std::size_t>{1}));
}

TEST_F(PageCommands, CopyPasteExtractAndTheRotateDialogFollowTheSameRule) {
  auto app = fresh();
  auto& view = app.views[0];
  ASSERT_TRUE(app.execute("page.organize"));
  view.click_page(2, {}, false);
  ASSERT_TRUE(app.execute("page.organize"));
  view.go_to_page(0);

  ASSERT_TRUE(app.execute("page.copy"));
  EXPECT_EQ(toast_text(app), "Copied 1 page");
  ASSERT_TRUE(app.page_clip);
  EXPECT_EQ(app.page_clip->pages, (std::vector<std::size_t>{0}));
  ASSERT_TRUE(app.execute("page.paste"));  // after page 1, the page in view
  ASSERT_TRUE(app.execute("file.save")) << toast_text(app);
  EXPECT_EQ(words(path), (std::vector<std::string>{"One", "One", "Two", "Three"}));

  // The pasted page is selected and current: the Rotate Pages dialog offers the selection. Once
  // another page is current it offers none, and its pages in play are the page in view.
  ASSERT_TRUE(app.execute("page.rotate_dialog"));
  EXPECT_TRUE(app.drafts.rotate_pages.has_selection);
  view.go_to_page(3);
  ASSERT_TRUE(app.execute("page.rotate_dialog"));
  EXPECT_FALSE(app.drafts.rotate_pages.has_selection);
  app.drafts.rotate_pages.which = folvex_ui::RotatePagesDraft::Which::InPlay;
  app.dialog.reset();
  app.rotate_with_draft();
  EXPECT_EQ(toast_text(app), "Rotated page 4");
  ASSERT_TRUE(app.execute("file.save")) << toast_text(app);
  EXPECT_EQ(rotations(path), (std::vector<int>{0, 0, 0, 90}));

  view.go_to_page(2);
  app.extract = {"Part", false, false};
  app.extract_selection();
  ASSERT_EQ(app.views.size(), 2u);
  const auto* part = app.session.find(app.views[1].doc);
  ASSERT_TRUE(part);
  EXPECT_EQ(toast_text(app), "Extracted 1 page");
  const auto bytes = app.session.save_bytes(app.views[1].doc);
  ASSERT_TRUE(bytes) << bytes.error().message();
  const fs::path extracted = dir / "part.pdf";
  folvex_testing::write_file(extracted, std::string((*bytes)->begin(), (*bytes)->end()));
  EXPECT_EQ(words(extracted), (std::vector<std::string>{"Two"}));
}

TEST(PageChangeText, NamesThePagesOneBasedWithRunsOfThreeJoined) {
  const std::string dash = "\xE2\x80\x93";
  struct Case {
    std::vector<std::size_t> pages;
    std::string numbers;
  };
  const Case cases[] = {
      {{}, ""},
      {{1}, "2"},
      {{0, 1}, "1, 2"},
      {{0, 1, 2, 4}, "1" + dash + "3, 5"},
      {{9, 4, 0, 2, 1, 1}, "1" + dash + "3, 5, 10"},
      {{3, 4, 5, 6, 8, 9, 10}, "4" + dash + "7, 9" + dash + "11"},
  };
  for (const Case& c : cases) EXPECT_EQ(folvex_ui::page_numbers_text(c.pages), c.numbers);

  using folvex_ui::PageChange;
  using folvex_ui::page_change_text;
  const std::vector<std::size_t> one{1}, three{0, 1, 2};
  std::vector<std::size_t> twenty_one(21);
  for (std::size_t i = 0; i < twenty_one.size(); ++i) twenty_one[i] = i;
  EXPECT_EQ(page_change_text(PageChange::Rotated, one), "Rotated page 2");
  EXPECT_EQ(page_change_text(PageChange::Deleted, three), "Deleted pages 1" + dash + "3");
  // The form tells one page from several in the catalog's language; 21 pages are several even
  // where the count 21 takes the singular.
  namespace i18n = folvex_ui::i18n;
  i18n::CURRENT = *i18n::Lang::from_code("de");
  EXPECT_EQ(page_change_text(PageChange::Rotated, one), "Seite 2 gedreht");
  EXPECT_EQ(page_change_text(PageChange::Duplicated, three), "Seiten 1" + dash + "3 dupliziert");
  i18n::CURRENT = *i18n::Lang::from_code("pl");
  EXPECT_EQ(page_change_text(PageChange::Deleted, std::vector<std::size_t>{0, 1}),
            "Usunięto strony 1, 2");
  i18n::CURRENT = *i18n::Lang::from_code("ru");
  EXPECT_EQ(page_change_text(PageChange::Rotated, twenty_one),
            "Повёрнуты страницы 1" + dash + "21");
  i18n::CURRENT = i18n::Lang{};
}

}  // namespace page_commands_test
