// Find and redact on real page text: which hits a phrase, a list and a pattern give, one mark
// per hit in one undo step, the dialog's counts, and a refused edit that marks nothing. Files are
// made by reportlab; what is left after applying is read back with pdftotext.
#include <gtest/gtest.h>

#include <algorithm>
#include <regex>
#include <sstream>

#include "folvex/engine/session.h"
#include "folvex/ui/app/action_drafts.h"
#include "folvex/ui/canvas/doc_view.h"
#include "folvex/ui/dialogs/dialogs.h"
#include "folvex/render/raster/raster.h"
#include "folvex/ui/redact_ui/redact_dialogs.h"
#include "../support/frame_test_dialogs.h"

namespace redact_search_test {

using namespace folvex_ui_tests;
using folvex_ui::Dialog;
using Mode = folvex_ui::RedactSearchDraft::Mode;

// One page a list of lines at 72 pt from the left, 30 pt apart, from the top.
std::filesystem::path text_pages(const folvex_testing::TempDir& dir, std::string_view name,
                                 const std::string& pages_literal, int rotate = 0) {
  const auto path = dir / name;
  const std::string script = R"(import sys
from reportlab.pdfgen import canvas
c = canvas.Canvas(sys.argv[1], pagesize=(612, 792))
for lines in )" + pages_literal + R"(:
    c.setFont("Helvetica", 20)
    for i, line in enumerate(lines):
        c.drawString(72, 700 - 30 * i, line)
    c.setPageRotation()" + std::to_string(rotate) + R"()
    c.showPage()
c.save()
)";
  const auto run = folvex_testing::run_tool({"/usr/bin/python3", "-c", script, path.string()}, true);
  EXPECT_EQ(run.exit_code, 0) << run.output;
  return path;
}

const folvex_engine::Document& record_of(DialogUi& ui) {
  return *ui.h.app.session.find(ui.h.app.active()->doc);
}

// The number of values in each QuadPoints entry of the saved file, in object order.
std::vector<std::size_t> quad_values(const std::filesystem::path& path) {
  const std::string json = folvex_testing::run_tool({"qpdf", "--json=2", path.string()}).output;
  std::vector<std::size_t> out;
  const std::regex entry(R"re("/QuadPoints": \[([^\]]*)\])re");
  for (std::sregex_iterator it(json.begin(), json.end(), entry), end; it != end; ++it) {
    const std::string values = (*it)[1];
    out.push_back(static_cast<std::size_t>(std::count(values.begin(), values.end(), ',')) + 1);
  }
  return out;
}

void require_tools() {
  for (const char* tool : {"/usr/bin/python3", "pdftotext", "qpdf"})
    ASSERT_TRUE(folvex_testing::require_tool(tool));
}

// The lines mutool reads from the page without their outer blanks, blank ones left out.
std::vector<std::string> mutool_lines(const std::filesystem::path& path) {
  const auto run = folvex_testing::run_tool({"mutool", "draw", "-q", "-F", "txt", "-o", "-",
                                             path.string()});
  EXPECT_EQ(run.exit_code, 0) << run.output;
  std::vector<std::string> lines;
  std::istringstream in(run.output);
  for (std::string line; std::getline(in, line);)
    if (const auto first = line.find_first_not_of(" \t\r\f"); first != std::string::npos)
      lines.push_back(line.substr(first, line.find_last_not_of(" \t\r\f") + 1 - first));
  return lines;
}

// The characters pdftotext reads, white space left out.
std::size_t pdftotext_letters(const std::filesystem::path& path) {
  const std::string text = folvex_testing::run_tool({"pdftotext", path.string(), "-"}).output;
  return static_cast<std::size_t>(std::count_if(text.begin(), text.end(), [](unsigned char c) {
    return !std::isspace(c);
  }));
}

// Applies every mark through the Apply dialog and saves the file in place.
void apply_and_save(DialogUi& ui) {
  ui.h.app.execute("redact.apply");
  ui.frames();
  ui.click("Apply");
  ASSERT_TRUE(ui.h.app.save_view(0, false)) << toast_text(ui.h.app);
}

TEST(RedactSearch, PhrasesAnyCaseInsideWordsAndSpacesAsTyped) {
  require_tools();
  DialogUi ui;
  ui.h.start();
  ui.h.app.executor = nullptr;  // commands run for real
  ui.h.open(text_pages(ui.dir, "words.pdf",
                       R"([["Public TopSecret Secret SECRETS end"], ["nothing here"],
                           ["a secret again"]])"));
  auto& d = ui.h.app.drafts.redact_search;
  const struct {
    const char* what;
    Mode mode;
    std::string text, list;
    std::size_t marks;
  } cases[] = {
      {"lower case finds every case, inside words too", Mode::Text, "secret", "", 4},
      {"spaces at both ends only between spaces", Mode::Text, " Secret ", "", 2},
      {"blank text searches nothing", Mode::Text, "   ", "", 0},
      {"a line twice is searched once; a part of a longer entry's hit is not marked again",
       Mode::WordList, "", "a secret\nsecret\nsecret\n", 4},
      {"an empty list searches nothing", Mode::WordList, "", "\n \n", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    d.mode = c.mode;
    d.text = c.text;
    d.word_list = c.list;
    EXPECT_EQ(folvex_ui::redact_ui::redact_search(ui.h.app), c.marks);
    // Each case searches the unmarked file.
    if (c.marks > 0) ui.h.app.execute("edit.undo");
    ASSERT_EQ(record_of(ui).redaction_marks(), 0u);
  }
}

// Searching a word and then a list that holds it marks each place once, and every mark keeps
// the text it covers.
TEST(RedactSearch, APlaceAlreadyMarkedIsNotMarkedAgain) {
  require_tools();
  DialogUi ui;
  ui.h.start();
  ui.h.app.executor = nullptr;  // commands run for real
  ui.h.open(text_pages(ui.dir, "twice.pdf", R"([["Public TopSecret Secret SECRETS end"],
                                                 ["a secret again"]])"));
  auto& d = ui.h.app.drafts.redact_search;
  d.mode = Mode::Text;
  d.text = "secret";
  ASSERT_EQ(folvex_ui::redact_ui::redact_search(ui.h.app), 4u);
  d.mode = Mode::WordList;
  d.word_list = "secret\nSECRET\nagain\n";
  EXPECT_EQ(folvex_ui::redact_ui::redact_search(ui.h.app), 1u) << "only \"again\" is new";
  EXPECT_EQ(d.last_already, 4u) << "two entries of the list find each place once";
  d.mode = Mode::Text;
  d.text = "secret";
  EXPECT_EQ(folvex_ui::redact_ui::redact_search(ui.h.app), 0u);
  EXPECT_EQ(d.last_already, 4u);
  EXPECT_EQ(record_of(ui).redaction_marks(), 5u);
  std::vector<std::string> texts;
  for (const auto& a : record_of(ui).info.annotations)
    if (a.subtype == "Redact") texts.push_back(a.contents.value_or(""));
  EXPECT_EQ(texts, (std::vector<std::string>{"Secret", "Secret", "SECRET", "secret", "again"}));
}

// A word hyphenated at a line end is found whole, and both its parts are marked and removed.
TEST(RedactSearch, AWordSplitByAHyphenAtALineEndIsFoundAndBothPartsGo) {
  require_tools();
  ASSERT_TRUE(folvex_testing::require_tool("mutool"));
  DialogUi ui;
  ui.h.start();
  ui.h.app.executor = nullptr;  // commands run for real
  const auto path = text_pages(ui.dir, "hyphen.pdf",
                               R"([["Lorem ipsum dolor sit amet, con-", "sectetuer adipiscing elit",
                                    "a well-known consectetuer"]])");
  ui.h.open(path);
  auto& d = ui.h.app.drafts.redact_search;
  d.mode = Mode::Text;
  d.text = "consectetuer";
  ASSERT_EQ(folvex_ui::redact_ui::redact_search(ui.h.app), 2u);
  d.text = "wellknown";
  EXPECT_EQ(folvex_ui::redact_ui::redact_search(ui.h.app), 0u) << "a hyphen inside a line stays";
  ASSERT_TRUE(ui.h.app.save_view(0, false)) << toast_text(ui.h.app);
  EXPECT_EQ(quad_values(path), (std::vector<std::size_t>{16, 8})) << "the split word has two parts";
  apply_and_save(ui);
  expect_clean(path);
  EXPECT_EQ(mutool_lines(path),
            (std::vector<std::string>{"Lorem ipsum dolor sit amet,", "adipiscing elit", "a well-known"}));
  const std::string text = folvex_testing::run_tool({"pdftotext", path.string(), "-"}).output;
  EXPECT_EQ(text.find("con"), std::string::npos) << text;
  EXPECT_EQ(text.find("sectetuer"), std::string::npos) << text;
}

TEST(RedactSearch, OneUndoStepAcrossPagesAndTheWordIsGoneOnceApplied) {
  require_tools();
  DialogUi ui;
  ui.h.start();
  ui.h.app.executor = nullptr;  // commands run for real
  const auto path = text_pages(ui.dir, "three.pdf",
                               R"([["Alpha Zebra one"], ["Beta two"], ["Gamma Zebra three"]])");
  ui.h.open(path);
  ui.h.app.execute("redact.search");
  ui.frames();
  ui.set("Text to find", "zebra");
  ui.click("Mark all");
  ASSERT_TRUE(ui.h.app.dialog) << "the dialog stays open";
  EXPECT_TRUE(ui.shown("2 match(es) marked for redaction."));
  const auto& record = record_of(ui);
  EXPECT_EQ(record.redaction_marks(), 2u);
  ASSERT_EQ(record.editor->undo.size(), 1u);
  EXPECT_EQ(record.editor->undo.back().label, "Mark for redaction");
  ui.click("Cancel");
  EXPECT_FALSE(ui.h.app.dialog);
  ui.h.app.execute("redact.apply");
  ui.frames();
  ui.click("Apply");
  ASSERT_TRUE(ui.h.app.save_view(0, false)) << toast_text(ui.h.app);
  expect_clean(path);
  const std::string text = folvex_testing::run_tool({"pdftotext", path.string(), "-"}).output;
  EXPECT_EQ(text.find("Zebra"), std::string::npos) << text;
  EXPECT_NE(text.find("Alpha"), std::string::npos) << text;
  EXPECT_NE(text.find("Gamma"), std::string::npos) << text;
}

TEST(RedactSearch, APhoneNumberOverTwoLinesIsOneMarkWithTwoQuadrilaterals) {
  require_tools();
  DialogUi ui;
  ui.h.start();
  ui.h.app.executor = nullptr;  // commands run for real
  ui.h.open(text_pages(ui.dir, "phone.pdf", R"x([["Call us at (555)", "123-4567 today"]])x"));
  auto& d = ui.h.app.drafts.redact_search;
  d.mode = Mode::Patterns;
  d.pattern = 0;
  ASSERT_EQ(folvex_ui::redact_ui::redact_search(ui.h.app), 1u);
  ASSERT_TRUE(ui.h.app.save_view(0, false)) << toast_text(ui.h.app);
  EXPECT_EQ(quad_values(ui.dir / "phone.pdf"), std::vector<std::size_t>{16}) << "two quadrilaterals";
}

// "Test 1" … "Test 19" set around a circle (circle_words.py): the upright box of any one word
// takes in parts of its neighbours. The word is marked by Find text and redact, and by selecting
// it and choosing Redact text.
TEST(RedactSearch, AWordOnATurnedLineIsMarkedAlongItsSlantAndItsNeighboursStay) {
  require_tools();
  ASSERT_TRUE(folvex_testing::require_tool("mutool"));
  const std::string script =
      (std::filesystem::path(FOLVEX_REDACT_UI_TESTS_DIR) / "circle_words.py").string();
  for (const bool selected : {false, true}) {
    SCOPED_TRACE(selected ? "the selected word" : "found by the search");
    DialogUi ui;
    ui.h.start();
    ui.h.app.executor = nullptr;  // commands run for real
    const auto path = ui.dir / "circle.pdf";
    const auto made =
        folvex_testing::run_tool({"/usr/bin/python3", script, path.string()}, true);
    ASSERT_EQ(made.exit_code, 0) << made.output;
    std::vector<std::string> before = mutool_lines(path);
    ASSERT_EQ(before.size(), 19u);
    const std::size_t letters = pdftotext_letters(path);
    ui.h.open(path);
    if (selected) {
      // The page's text as the view reads it, and the word selected in it.
      const auto& record = record_of(ui);
      folvex_render::raster::PageRenderer renderer(record.bytes, {});
      auto text = renderer.render({0, 0, std::nullopt, 1.0f, folvex_render::raster::RenderKind::Text}).text;
      ASSERT_TRUE(text);
      const auto found = folvex_render::text::find_opts(*text, "Test 3", false, false);
      ASSERT_EQ(found.size(), 1u);
      auto& view = *ui.h.app.active();
      view.page_texts[0] = std::make_shared<const folvex_render::text::PageText>(*text);
      view.selection = {{0, folvex_ui::canvas::Selection::text_range(found[0].start,
                                                                      found[0].end - 1)}};
      ui.h.app.execute("redact.mark");
      ui.frames();
      ASSERT_EQ(record_of(ui).redaction_marks(), 1u) << toast_text(ui.h.app);
    } else {
      auto& d = ui.h.app.drafts.redact_search;
      d.mode = Mode::Text;
      d.text = "Test 3";
      ASSERT_EQ(folvex_ui::redact_ui::redact_search(ui.h.app), 1u);
    }
    apply_and_save(ui);
    expect_clean(path);
    std::erase(before, "Test 3");
    EXPECT_EQ(mutool_lines(path), before) << "only the marked words are gone";
    EXPECT_EQ(pdftotext_letters(path), letters - 5) << "the five letters of \"Test3\"";
  }
}

TEST(RedactSearch, WordListCountsInTheDialog) {
  DialogUi ui;
  ui.h.start();
  ui.h.app.executor = nullptr;  // commands run for real
  ui.h.open(copy_of_minimal(ui.dir, "one.pdf"));
  ui.h.app.execute("redact.search");
  ui.frames();
  ui.click("Multiple words or phrases", w::Role::CheckBox);
  ui.set("One word or phrase per line", "same\nsame\n");
  EXPECT_TRUE(ui.shown("1 word(s) or phrase(s)"));
  std::string many;
  for (int i = 0; i < 1200; ++i) many += "entry " + std::to_string(i) + "\n";
  ui.set("One word or phrase per line", many);
  EXPECT_TRUE(ui.shown("1000 word(s) or phrase(s)"));
}

TEST(RedactSearch, ARefusedEditMarksNothingAndSaysNoMatches) {
  require_tools();
  DialogUi ui;
  ui.h.start();
  ui.h.app.executor = nullptr;  // commands run for real
  const auto plain = text_pages(ui.dir, "plain.pdf", R"([["Zebra crossing"]])");
  const auto locked = ui.dir / "locked.pdf";
  const auto run = folvex_testing::run_tool({"qpdf", "--encrypt", "", "owner", "256",
                                             "--modify=none", "--annotate=n", "--", plain.string(),
                                             locked.string()},
                                            true);
  ASSERT_EQ(run.exit_code, 0) << run.output;
  ui.h.open(locked);
  // The command itself is refused on such a file; a dialog left open meets the engine's refusal.
  ui.h.app.dialog = Dialog::plain(Dialog::Kind::RedactSearch);
  ui.frames();
  ui.set("Text to find", "zebra");
  ui.click("Mark all");
  EXPECT_TRUE(ui.shown("No matches."));
  EXPECT_TRUE(toast_text(ui.h.app).starts_with("Mark for redaction failed: ")) << toast_text(ui.h.app);
  EXPECT_EQ(record_of(ui).redaction_marks(), 0u);
}

}  // namespace redact_search_test
