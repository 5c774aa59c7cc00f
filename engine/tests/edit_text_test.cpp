// Editing page text through the session: a paragraph re-typeset or a line replaced on pages
// written by reportlab and ghostscript and on a corpus file, then saved as an update and checked
// with qpdf, pdftotext, pdffonts and mutool's renderings.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <sstream>

#include "edit_test_support.h"
#include "render_compare.h"
#include "folvex/engine/session.h"
#include "folvex/testing/pnm.h"

namespace edit_text_test {
namespace {

using folvex_engine::DocId;
using folvex_engine::Edit;
using folvex_engine::Session;
using folvex_engine_tests::open_bytes;
using render_compare::expect_changes_within;
using render_compare::render;
namespace edits = folvex_engine::edits;
using Box = std::array<double, 4>;

folvex_cos::bytes::SharedBuffer file_bytes(const std::filesystem::path& path) {
  return std::make_shared<const folvex_cos::bytes::Buffer>(folvex_testing::read_file(path));
}

// The reportlab pages (two pages of paragraphs in the standard fonts).
folvex_cos::bytes::SharedBuffer reportlab_pages(const folvex_testing::TempDir& dir) {
  const auto out = dir / "paragraphs.pdf";
  const auto run = folvex_testing::run_tool(
      {"/usr/bin/python3", std::string(FOLVEX_ENGINE_TESTS_DIR) + "/reportlab_paragraphs.py",
       out.string()},
      true);
  EXPECT_EQ(run.exit_code, 0) << run.output;
  return file_bytes(out);
}

// The DejaVu Sans page, the font embedded as a subset by ghostscript.
folvex_cos::bytes::SharedBuffer dejavu_page(const folvex_testing::TempDir& dir) {
  const auto out = dir / "dejavu.pdf";
  const auto run = folvex_testing::run_tool(
      {"gs", "-q", "-dNOPAUSE", "-dBATCH", "-sDEVICE=pdfwrite",
       "-sFONTPATH=/usr/share/fonts/truetype/dejavu", "-sOutputFile=" + out.string(),
       std::string(FOLVEX_ENGINE_TESTS_DIR) + "/dejavu_paragraphs.ps"},
      true);
  EXPECT_EQ(run.exit_code, 0) << run.output;
  return file_bytes(out);
}

std::vector<std::string> layout_lines(const std::string& path, std::size_t page) {
  const std::string number = std::to_string(page + 1);
  const auto run =
      folvex_testing::run_tool({"pdftotext", "-layout", "-f", number, "-l", number, path, "-"});
  std::vector<std::string> out;
  std::istringstream in(run.output);
  for (std::string line; std::getline(in, line);) {
    const auto start = line.find_first_not_of(" \f");
    if (start == std::string::npos) continue;
    line = line.substr(start);
    while (!line.empty() && line.back() == ' ') line.pop_back();
    out.push_back(line);
  }
  return out;
}

std::size_t page_count(const std::string& path) {
  const auto run = folvex_testing::run_tool({"qpdf", "--show-npages", path});
  return static_cast<std::size_t>(std::stoul(run.output));
}

Box unite(const Box& a, const Box& b) {
  return {std::min(a[0], b[0]), std::min(a[1], b[1]), std::max(a[2], b[2]), std::max(a[3], b[3])};
}

struct Outcome {
  std::unique_ptr<folvex_testing::TempDir> dir;
  std::filesystem::path saved;
  std::vector<folvex_edit::text::TextBlock> blocks;  // of the edited page, after the edit
};

// Applies the edit, saves it as an update and runs the checks that hold for every text edit:
// qpdf, the input's bytes first, the page's other lines in order, the rendering changed only
// inside the box and the other pages unchanged, and undo back to the input's bytes.
struct TextEditCheck {
  folvex_cos::bytes::SharedBuffer input;
  std::size_t page = 0;
  Edit edit{edits::EditTextLine{}};
  std::string new_text;                 // its words show in the page's text
  std::vector<std::string> old_lines;   // the edited lines' texts, gone afterwards
  Box old_box{};                        // what the edit replaced
  std::string new_box_text;             // a text of the new block or line, to find its box
  bool by_line = false;                 // look the new text up among lines, not paragraphs
  // Around the boxes: a standard font without widths is measured with approximate widths, so
  // its ink may reach a little past the box this build computes.
  double margin = 3;
};

Outcome run_check(const TextEditCheck& check) {
  Outcome outcome;
  folvex_testing::TempDir dir;
  const std::string input_path = (dir / "input.pdf").string();
  folvex_testing::write_file(input_path, *check.input);
  Session session;
  const DocId id = open_bytes(session, check.input);
  const auto applied = session.apply(id, check.edit);
  EXPECT_TRUE(applied) << applied.error().message();
  if (!applied) return outcome;
  outcome.blocks = session.find(id)->text_blocks(check.page);
  // Saved as an update: qpdf finds nothing the input did not already have.
  const auto saved = session.save_bytes(id);
  EXPECT_TRUE(saved) << saved.error().message();
  if (!saved) return outcome;
  outcome.dir = std::make_unique<folvex_testing::TempDir>();
  outcome.saved = *outcome.dir / "saved.pdf";
  folvex_testing::write_file(outcome.saved, **saved);
  const auto checked_input = folvex_testing::run_tool({"qpdf", "--check", input_path}, true);
  const auto checked = folvex_testing::run_tool({"qpdf", "--check", outcome.saved.string()}, true);
  EXPECT_EQ(checked.exit_code, checked_input.exit_code) << checked.output;
  EXPECT_EQ(checked.output.find("ERROR"), std::string::npos) << checked.output;
  const auto& saved_bytes = **saved;
  EXPECT_GT(saved_bytes.size(), check.input->size());
  EXPECT_TRUE(std::equal(check.input->begin(), check.input->end(), saved_bytes.begin()))
      << "the update does not start with the input's bytes";

  // The text: the new words where the paragraph stood, every other line unchanged, in order.
  const auto before = layout_lines(input_path, check.page);
  const auto after = layout_lines(outcome.saved.string(), check.page);
  std::string joined;
  for (const auto& line : after) joined += line + "\n";
  std::istringstream words(check.new_text);
  for (std::string word; words >> word;)
    EXPECT_NE(joined.find(word), std::string::npos) << word << " missing from\n" << joined;
  std::vector<std::string> kept;
  for (const auto& line : before) {
    const bool edited = std::any_of(check.old_lines.begin(), check.old_lines.end(),
                                    [&](const std::string& old) { return line.find(old) != std::string::npos; });
    if (!edited) kept.push_back(line);
  }
  std::size_t at = 0;
  for (const auto& line : after)
    if (at < kept.size() && line.find(kept[at]) != std::string::npos) ++at;
  EXPECT_EQ(at, kept.size()) << "a line that was not edited changed or moved:\n" << joined;

  // The rendering: changes only inside the old box and the new block's box.
  Box new_box = check.old_box;
  bool found = false;
  if (check.by_line) {
    auto lines = folvex_edit::text::text_lines(session.find(id)->editor->doc, check.page);
    if (lines)
      for (const auto& line : *lines)
        if (line.text.find(check.new_box_text) != std::string::npos) {
          new_box = line.bbox;
          found = true;
        }
  } else {
    for (const auto& block : outcome.blocks)
      if (block.text.find(check.new_box_text) != std::string::npos) {
        new_box = block.bbox;
        found = true;
      }
  }
  EXPECT_TRUE(found) << check.new_box_text;
  expect_changes_within(render(input_path, check.page, dir),
                        render(outcome.saved.string(), check.page, dir),
                        unite(check.old_box, new_box), session.find(id)->page_boxes().at(check.page)[1], check.margin);
  for (std::size_t p = 0; p < page_count(input_path); ++p) {
    if (p == check.page) continue;
    const auto a = render(input_path, p, dir), b = render(outcome.saved.string(), p, dir);
    EXPECT_EQ(a.bytes, b.bytes) << "page " << p + 1 << " changed";
  }
  folvex_engine_tests::expect_undo_restores(session, id, check.input, 1);
  return outcome;
}

TextEditCheck block_edit(const folvex_cos::bytes::SharedBuffer& input, std::size_t page,
                         std::size_t paragraph, std::string text,
                         folvex_edit::text::BlockStyle style = {}) {
  Session session;
  const DocId id = open_bytes(session, input);
  const auto blocks = session.find(id)->text_blocks(page);
  EXPECT_LT(paragraph, blocks.size());
  TextEditCheck check;
  check.input = input;
  check.page = page;
  check.edit = Edit{edits::EditTextBlock{style, text, page, paragraph}};
  check.new_text = text;
  check.new_box_text = text.substr(0, text.find(' '));
  if (paragraph < blocks.size()) {
    check.old_box = blocks[paragraph].bbox;
    auto lines = folvex_edit::text::text_lines(session.find(id)->editor->doc, page);
    for (std::size_t index : blocks[paragraph].lines) check.old_lines.push_back(lines->at(index).text);
  }
  return check;
}

TEST(EditText, ParagraphOfAReportlabPageIsRetypeset) {
  for (const char* tool : {"qpdf", "pdftotext", "mutool"}) ASSERT_TRUE(folvex_testing::require_tool(tool));
  folvex_testing::TempDir dir;
  const auto input = reportlab_pages(dir);
  const auto outcome = run_check(block_edit(
      input, 0, 1, "Rewritten words now stand where the first paragraph of the page was, set "
                   "again in lines that fit its width."));
  ASSERT_FALSE(outcome.blocks.empty());
}

TEST(EditText, BoldLabelRetypesetBesideItsValue) {
  folvex_testing::TempDir dir;
  const auto input = dejavu_page(dir);
  // The label, drawn by a quote that also moved the line, and its value share one text object:
  // the value must stay where it was drawn.
  run_check(block_edit(input, 0, 2, "Nm:"));
}

TEST(EditText, ParagraphOnTheSecondPageAndAMovedOne) {
  folvex_testing::TempDir dir;
  const auto input = reportlab_pages(dir);
  run_check(block_edit(input, 1, 0, "Only the second page changes here."));
  folvex_edit::text::BlockStyle moved;
  moved.offset = std::array<double, 2>{0, -40};
  auto check = block_edit(input, 0, 4, "A moved paragraph in Times", moved);
  run_check(check);
}

TEST(EditText, DejaVuSubsetKeepsItsFontAndFallsBackForMissingLetters) {
  ASSERT_TRUE(folvex_testing::require_tool("pdffonts"));
  folvex_testing::TempDir dir;
  const auto input = dejavu_page(dir);
  // "Quizzical jokes" has letters the subset lacks: they are drawn with Helvetica.
  const auto outcome = run_check(block_edit(input, 0, 0, "Quizzical jokes of DejaVu"));
  ASSERT_TRUE(outcome.dir);
  const auto fonts = folvex_testing::run_tool({"pdffonts", outcome.saved.string()}).output;
  EXPECT_NE(fonts.find("DejaVuSans"), std::string::npos) << fonts;
  std::istringstream in(fonts);
  bool subset_embedded = false, helvetica = false;
  for (std::string line; std::getline(in, line);) {
    if (line.find("+DejaVuSans") != std::string::npos && line.find(" yes yes ") != std::string::npos)
      subset_embedded = true;
    if (line.starts_with("Helvetica ") && line.find("Type 1") != std::string::npos &&
        line.find(" no ") != std::string::npos)
      helvetica = true;
  }
  EXPECT_TRUE(subset_embedded) << fonts;
  EXPECT_TRUE(helvetica) << fonts;
  // The new words show as ink: the block's box holds dark pixels in the rendering.
  folvex_testing::TempDir renders;
  const auto picture = render(outcome.saved.string(), 0, renders);
  Box box{};
  for (const auto& block : outcome.blocks)
    if (block.text.starts_with("Quizzical")) box = block.bbox;
  std::size_t dark = 0;
  for (int y = picture.height - static_cast<int>(box[3]); y < picture.height - static_cast<int>(box[1]); ++y)
    for (int x = static_cast<int>(box[0]); x < static_cast<int>(box[2]); ++x)
      if (x >= 0 && y >= 0 && x < picture.width && y < picture.height && picture.at(x, y)[0] < 128)
        ++dark;
  EXPECT_GT(dark, 50u);
}

TEST(EditText, JapaneseTextInALatinParagraphReadsBack) {
  folvex_testing::TempDir dir;
  const auto input = reportlab_pages(dir);
  Session session;
  const DocId id = open_bytes(session, input);
  ASSERT_TRUE(session.apply(id, Edit{edits::EditTextBlock{{}, "Hello 日本語 text", 0, 1}}));
  const auto saved = folvex_engine_tests::save_checked(session, id);
  const auto lines = layout_lines(saved->path, 0);
  std::string joined;
  for (const auto& line : lines) joined += line + "\n";
  EXPECT_NE(joined.find("日本語"), std::string::npos) << joined;
  const auto fonts = folvex_testing::run_tool({"pdffonts", saved->path}).output;
  EXPECT_NE(fonts.find("Type 3"), std::string::npos) << fonts;
}

TEST(EditText, LineOfAReportlabPageIsReplaced) {
  folvex_testing::TempDir dir;
  const auto input = reportlab_pages(dir);
  Session session;
  const DocId id = open_bytes(session, input);
  auto lines = folvex_edit::text::text_lines(session.find(id)->editor->doc, 0);
  ASSERT_TRUE(lines);
  ASSERT_GT(lines->size(), 2u);
  TextEditCheck check;
  check.input = input;
  check.page = 0;
  check.edit = Edit{edits::EditTextLine{"A replaced middle line", 0, 2}};
  check.new_text = "A replaced middle line";
  check.old_lines = {lines->at(2).text};
  check.old_box = lines->at(2).bbox;
  check.new_box_text = "replaced";
  check.by_line = true;
  run_check(check);
}

TEST(EditText, CompactedSyntaxFile) {
  const auto input = folvex_engine_tests::corpus_file("safedocs/CompactedSyntax/CompactedPDFSyntaxTest.pdf");
  Session session;
  const DocId id = open_bytes(session, input);
  const auto blocks = session.find(id)->text_blocks(0);
  ASSERT_FALSE(blocks.empty());
  // The first paragraph re-typeset, and a line replaced, each checked on its own. Its font is
  // Times-Bold without widths.
  auto paragraph = block_edit(input, 0, 0, "Compact words");
  paragraph.margin = 12;
  run_check(paragraph);
  auto lines = folvex_edit::text::text_lines(session.find(id)->editor->doc, 0);
  ASSERT_TRUE(lines && !lines->empty());
  TextEditCheck line;
  line.input = input;
  line.edit = Edit{edits::EditTextLine{"Swapped", 0, lines->size() - 1}};
  line.new_text = "Swapped";
  line.old_lines = {lines->back().text};
  line.old_box = lines->back().bbox;
  line.new_box_text = "Swapped";
  line.by_line = true;
  line.margin = 12;
  run_check(line);
}

TEST(EditText, RefusalsChangeNothing) {
  folvex_testing::TempDir dir;
  const auto input = reportlab_pages(dir);
  Session session;
  const DocId id = open_bytes(session, input);
  const auto paragraph = session.apply(id, Edit{edits::EditTextBlock{{}, "x", 0, 40}});
  ASSERT_FALSE(paragraph);
  EXPECT_EQ(paragraph.error().message(), "page 1 has no paragraph 41");
  const auto line = session.apply(id, Edit{edits::EditTextLine{"x", 7, 0}});
  ASSERT_FALSE(line);
  EXPECT_EQ(line.error().message(), "page 7 does not exist");
  EXPECT_TRUE(session.find(id)->text_blocks(9).empty());
  const auto saved = session.save_bytes(id);
  ASSERT_TRUE(saved);
  EXPECT_EQ(**saved, *input);
}

}  // namespace
}  // namespace edit_text_test
