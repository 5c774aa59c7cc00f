// Values in scripts the standard font cannot show: their appearances are drawn with the built-in
// faces, embedded as subsets with ToUnicode maps, so that other readers draw and extract what is
// stored.
#include <gtest/gtest.h>

#include <fmt/format.h>

#include "folvex/cos/utf8.h"
#include "folvex/fonts/fallback.h"
#include "folvex/fonts/pdf.h"

#include "folvex/cos/writer.h"
#include "folvex/forms/read.h"
#include "folvex/forms/write.h"
#include "folvex/testing/testing.h"
#include "support.h"

namespace script_faces_tests {

namespace fs = std::filesystem;
using folvex_forms::FieldValue;
using folvex_testing::require_tool;
using folvex_testing::run_tool;

// The name does double duty: it is passed to the form script as a field name and is later the name
// that set_value_with fills, so it must be unique in the list.
struct Case {
  std::string name;
  std::string value;
};

// One list drives making the form, filling it and checking it, so a case added here reaches all
// three without another edit.
const std::vector<Case> &cases() {
  static const std::vector<Case> all = {
      {"pl", "Łukasz Żółć"}, {"el", "Ωμέγα Ελλάδα"},
      {"ru", "Привет мир"},  {"ja", "東京 ひらがな"},
      {"zh", "北京欢迎你"},  {"ar", "مرحبا بكم"},
      {"he", "שלום עולם"},   {"mixed", "Zoë Łukasz Ωmega 東京"},
  };
  return all;
}

folvex_cos::document::Document open_file(const fs::path &path) {
  const auto bytes = folvex_testing::read_file(path);
  auto doc = folvex_cos::document::Document::open_with_stream_limit(
      std::make_shared<const folvex_cos::bytes::Buffer>(bytes.begin(), bytes.end()), std::nullopt,
      folvex_cos::document::max_stream_limit);
  EXPECT_TRUE(doc);
  return std::move(*doc);
}

// ASSERT_TRUE returns from the function it stands in, which is why this one is void and hands back
// no status.
void save(const folvex_cos::document::Document &doc, const fs::path &path, bool whole) {
  folvex_cos::writer::WriteOptions options;
  auto written = whole ? folvex_cos::writer::write_full(doc, options)
                       : folvex_cos::writer::write_incremental(doc, options);
  ASSERT_TRUE(written) << written.error().message();
  folvex_testing::write_file(path, std::vector<std::uint8_t>(written->begin(), written->end()));
}

// The form of one field per case and a multi-line "notes", made by reportlab.
fs::path scripts_form(const folvex_testing::TempDir &dir) {
  const fs::path out = dir / "scripts.pdf";
  // The script takes the output path first and the field names after it, so the names are appended
  // last.
  std::vector<std::string> argv = {
      "/usr/bin/python3", (fs::path(FOLVEX_FORMS_TEST_DIR) / "reportlab_scripts_form.py").string(),
      out.string()};
  for (const auto &c : cases())
    argv.push_back(c.name);
  const auto made = run_tool(argv, true);
  EXPECT_EQ(made.exit_code, 0) << "python3-reportlab is needed (scripts/install-deps)";
  return out;
}

// The text without blanks and without the embedding marks (U+202A to U+202E) that pdftotext
// puts around right-to-left lines.
std::string without_blanks(std::string_view text) {
  // Works on code points, not UTF-8 bytes, so that the marks can be tested as one range. Blanks go
  // because readers space and break extracted text in their own ways; callers pass both the output
  // and the expected value through here, so "Привет мир" is searched for as "Приветмир".
  std::u32string out;
  for (const char32_t c : folvex_cos::utf8::decode(text))
    if (c != ' ' && c != '\n' && c != '\r' && c != '\t' && c != '\f' &&
        !(c >= 0x202A && c <= 0x202E))
      out.push_back(c);
  return folvex_cos::utf8::encode(out);
}

// mutool's text keeps right-to-left letters in the order they are drawn: left to right.
std::string drawn_order(std::string_view text) {
  std::u32string chars = folvex_cos::utf8::decode(without_blanks(text));
  // One letter from U+0590 to U+06FF (Hebrew or Arabic) turns the whole string round, so a value
  // must not mix those scripts with left-to-right text. The Hebrew case loses its blank and has
  // its eight letters reversed; "mixed" holds no such letter and stays as it is.
  const bool rtl = std::any_of(chars.begin(), chars.end(),
                               [](char32_t c) { return c >= 0x0590 && c <= 0x06FF; });
  if (rtl)
    std::reverse(chars.begin(), chars.end());
  return folvex_cos::utf8::encode(chars);
}

// The parameter is passed to save as whole: true rewrites the file, false appends an update.
class ScriptFaces : public ::testing::TestWithParam<bool> {};

// Filled one by one as a user would, then saved whole or as an update: every reader gives back
// every stored value, and no appearance shows a "?".
TEST_P(ScriptFaces, OtherReadersDrawAndExtractEveryScript) {
  // One Hebrew letter stands for the whole set of faces. The probe comes before the tool checks,
  // so a build without faces skips even where the tools are absent.
  if (!folvex_fonts::fallback::face_for(U'\u05E9'))
    GTEST_SKIP() << "a build without built-in faces draws these letters as \"?\"";
  for (const char *tool : {"qpdf", "pdftotext", "mutool", "pdftk"})
    ASSERT_TRUE(require_tool(tool));
  folvex_testing::TempDir dir;
  auto doc = open_file(scripts_form(dir));
  folvex_forms::scripting::NoScripts scripts;
  // All fills go into the same open document and nothing is read back until the end, so a later
  // fill that spoiled an earlier appearance would show.
  for (const auto &c : cases())
    ASSERT_TRUE(
        folvex_forms::set_value_with(doc, c.name, FieldValue{FieldValue::Text{c.value}}, scripts));
  // Each line is in another script, so a single appearance has to change faces between lines.
  const std::string notes = "Первая строка\nשורה שנייה\n第三行";
  ASSERT_TRUE(
      folvex_forms::set_value_with(doc, "notes", FieldValue{FieldValue::Text{notes}}, scripts));
  const fs::path saved = dir / "saved.pdf";
  save(doc, saved, GetParam());

  // qpdf answers 3 for warnings, so asking for 0 rules those out as well as errors.
  const auto check = run_tool({"qpdf", "--check", saved.string()}, true);
  EXPECT_EQ(check.exit_code, 0) << check.output;
  EXPECT_NE(check.output.find("No syntax or stream encoding errors found"), std::string::npos)
      << check.output;

  const auto poppler = run_tool({"pdftotext", saved.string(), "-"}, true);
  const auto mupdf = run_tool({"mutool", "draw", "-F", "txt", saved.string()}, true);
  const auto pdftk = run_tool({"pdftk", saved.string(), "dump_data_fields_utf8"}, true);
  for (const auto &c : cases()) {
    SCOPED_TRACE(c.name);
    EXPECT_NE(without_blanks(poppler.output).find(without_blanks(c.value)), std::string::npos)
        << poppler.output;
    // Only the expected value is put into drawn order; the output already has it.
    EXPECT_NE(without_blanks(mupdf.output).find(drawn_order(c.value)), std::string::npos)
        << mupdf.output;
    // This reads the stored value rather than the drawn text. The newline at the end makes the
    // whole value match, not just its beginning.
    EXPECT_NE(pdftk.output.find("FieldValue: " + c.value + "\n"), std::string::npos)
        << pdftk.output;
  }
  for (const char *line : {"Первая строка", "שורה שנייה", "第三行"})
    EXPECT_NE(without_blanks(poppler.output).find(without_blanks(line)), std::string::npos)
        << poppler.output;
  // No stored value holds a "?", so one found here would be a letter that was not drawn.
  EXPECT_EQ(poppler.output.find('?'), std::string::npos) << poppler.output;
  EXPECT_EQ(mupdf.output.find('?'), std::string::npos) << mupdf.output;

  // For looking at: the page as mutool draws it.
  if (const char *shots = std::getenv("FOLVEX_SHOTS")) {
    fs::create_directories(shots);
    run_tool(
        {"mutool", "draw", "-r", "100", "-o",
         (fs::path(shots) / fmt::format("script-faces-{}.png", GetParam() ? "whole" : "update"))
             .string(),
         saved.string(), "1"},
        true);
    // Without overwrite_existing, a second run into the same folder would fail on the file left by
    // the first.
    fs::copy_file(saved,
                  fs::path(shots) /
                      fmt::format("script-faces-{}.pdf", GetParam() ? "whole" : "update"),
                  fs::copy_options::overwrite_existing);
  }
}

INSTANTIATE_TEST_SUITE_P(WholeAndUpdate, ScriptFaces, ::testing::Bool());

// Each face's font is made once for all the fields that use it, and a later fill grows the same
// font instead of adding another.
TEST(ScriptFacesFonts, OneFontPerFaceGrowsWithLaterFills) {
  if (!folvex_fonts::fallback::face_for(U'\u6771'))
    GTEST_SKIP() << "a build without built-in faces draws these letters as \"?\"";
  folvex_testing::TempDir dir;
  auto doc = open_file(scripts_form(dir));
  folvex_forms::scripting::NoScripts scripts;
  ASSERT_TRUE(
      folvex_forms::set_value_with(doc, "ja", FieldValue{FieldValue::Text{"東京"}}, scripts));
  // The two values share one letter and differ in the other, so this fill has to add a letter to a
  // font that already exists.
  ASSERT_TRUE(
      folvex_forms::set_value_with(doc, "zh", FieldValue{FieldValue::Text{"北京"}}, scripts));
  const auto form = folvex_forms::acroform(doc);
  ASSERT_TRUE(form);
  const auto dr = doc.resolve(*form->get("DR"));
  const auto fonts = doc.resolve(*dr->dict_or_stream_dict()->get("Font"));
  std::vector<std::string> ours;
  // The keys of face fonts start with "Fv", which tells them from the form's other fonts.
  for (const auto &e : fonts->dict_or_stream_dict()->iter())
    if (e.key.starts_with("Fv"))
      ours.push_back(e.key);
  ASSERT_EQ(ours.size(), 1u) << "one face draws both values";
  const auto font = doc.resolve(*fonts->dict_or_stream_dict()->get(ours[0]));
  const auto metrics = folvex_fonts::pdf::Metrics::from_dict(doc, *font->dict_or_stream_dict());
  std::string shown;
  // Collects the text of each character the font lists a width for. The order need not be that of
  // the values, so the letters are looked for one at a time.
  for (const auto &[cid, width] : metrics.cid_widths)
    shown += metrics.unicode.text(cid).value_or("");
  for (const char *ch : {"東", "京", "北"})
    EXPECT_NE(shown.find(ch), std::string::npos) << ch;
}

// Latin-1 values keep the standard font alone: no face font is made.
TEST(ScriptFacesFonts, LatinOneValuesNeedNoFace) {
  folvex_testing::TempDir dir;
  auto doc = open_file(scripts_form(dir));
  folvex_forms::scripting::NoScripts scripts;
  // The dash is outside Latin-1 proper but within WinAnsiEncoding, so it needs no face either.
  ASSERT_TRUE(folvex_forms::set_value_with(
      doc, "pl", FieldValue{FieldValue::Text{"Zoë Ünal – Straße"}}, scripts));
  const auto form = folvex_forms::acroform(doc);
  const auto dr = doc.resolve(*form->get("DR"));
  const auto fonts = doc.resolve(*dr->dict_or_stream_dict()->get("Font"));
  for (const auto &e : fonts->dict_or_stream_dict()->iter())
    EXPECT_FALSE(e.key.starts_with("Fv")) << e.key;
}

// List rows, combo display texts and comb cells take their letters from the faces too; the
// standard font keeps what it can show, and no "?" is drawn.
TEST(ScriptFacesFonts, ListsCombosAndCombsDrawEveryLetter) {
  if (!folvex_fonts::fallback::face_for(U'\u6771'))
    GTEST_SKIP() << "a build without built-in faces draws these letters as \"?\"";
  // Hides the outer Case within this test. The entries are spliced into the widget's dictionary;
  // the values are what the appearance is drawn for.
  struct Case {
    std::string entries;
    std::vector<std::string> values;
  };
  // A list box, a combo box (flag 131072) and a comb field (flag 16777216). For the first two the
  // value is the export value, while the letters drawn come from the display text beside it. The
  // comb value is two three-byte UTF-8 characters and "ab": four characters for a /MaxLen of 4.
  const Case cases[] = {
      {"/FT /Ch /Opt [[(a) <FEFF03A9006D0065006700610020004C>] [(b) <FEFF67716771>]]", {"b"}},
      {"/FT /Ch /Ff 131072 /Opt [[(t) <FEFF67716771>]]", {"t"}},
      {"/FT /Tx /Ff 16777216 /MaxLen 4", {"\xE6\x9D\xB1\xE4\xBA\xACab"}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.entries);
    auto doc = folvex_forms_tests::form_doc(
        "<< /Fields [5 0 R] /DR << /Font << /Helv << /Type /Font /Subtype /Type1 /BaseFont "
        "/Helvetica /Encoding /WinAnsiEncoding >> >> >> /DA (/Helv 0 Tf 0 g) >>",
        {"[5 0 R]"},
        {{5, "<< /Type /Annot /Subtype /Widget /T (f) /P 3 0 R /Rect [0 0 200 60] " + c.entries +
                 " >>"}});
    const auto fields = folvex_forms::fields_with_adopted(doc);
    ASSERT_EQ(fields.fields.size(), 1u);
    const auto &f = fields.fields[0];
    std::string content;
    {
      // The batch is alive while the appearance is drawn. The content is copied out because the
      // batch and the stream both end with this block.
      const folvex_forms::appearance::FaceBatch batch(doc);
      const auto stream =
          folvex_forms::appearance::field_appearance_as(doc, f, f.widgets[0], c.values, true);
      const auto bytes = stream.decoded_within(1 << 20);
      ASSERT_TRUE(bytes);
      content.assign(bytes->begin(), bytes->end());
      // Nothing is resolved on this path, so /Resources and its /Font must be direct dictionaries
      // in the stream.
      const auto *fonts = stream.dict.get("Resources")->as_dict()->get("Font")->as_dict();
      EXPECT_TRUE(fonts->get("FvNotoSansCJKRegular")) << content;
    }
    EXPECT_EQ(content.find("(?"), std::string::npos) << content;
    // Empty content would pass the check for "(?" too; this one requires that text was shown
    // through a TJ array.
    EXPECT_NE(content.find("] TJ"), std::string::npos) << content;
  }
}

} // namespace script_faces_tests
