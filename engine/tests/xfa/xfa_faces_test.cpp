// A dynamic form in scripts the standard fonts lack (Cyrillic, Chinese, Japanese, full-width
// punctuation), laid out and drawn as on opening, then read back by outside tools: the text
// extracts as written, every built-in face is embedded once as a subset shared by the page
// content and the field appearances, and the file is sound.
#include <gtest/gtest.h>

#include <fmt/format.h>

#include <map>
#include <sstream>

#include "folvex/cos/writer.h"
#include "folvex/engine/xfa_redraw.h"
#include "folvex/fonts/fallback.h"
#include "folvex/xfa/render.h"
#include "xfa_fixture.h"

namespace engine_xfa_faces_tests {

using folvex_testing::run_tool;

// Captions and texts drawn on the page, values in fields; the last draw is WinAnsi text only.
const char *const form_text =
    "<xdp:xdp xmlns:xdp=\"http://ns.adobe.com/xdp/\"><template xmlns=\"http://www.xfa.org/"
    "schema/xfa-template/3.3/\"><subform name=\"form1\" layout=\"tb\"><pageSet><pageArea>"
    "<medium short=\"612\" long=\"792\"/><contentArea x=\"36\" y=\"36\" w=\"540\" h=\"720\"/>"
    "</pageArea></pageSet>"
    "<draw name=\"title\" w=\"500\" h=\"30\"><font typeface=\"Helvetica\" size=\"16pt\"/><value>"
    "<text>申请表 — Заявление на отпуск</text></value></draw>"
    "<field name=\"who\" w=\"400\" h=\"24\"><font typeface=\"Helvetica\"/><caption "
    "reserve=\"150\"><value><text>氏名（全角）：</text></value></caption><ui><textEdit/></ui>"
    "</field>"
    "<field name=\"city\" w=\"400\" h=\"24\"><font typeface=\"Helvetica\"/><caption "
    "reserve=\"150\"><value><text>Город, Straße, Πόλη:</text></value></caption><ui><textEdit/></ui>"
    "</field>"
    "<draw name=\"plain\" w=\"400\" h=\"24\"><font typeface=\"Helvetica\"/><value><text>"
    "Total: 42 € (incl. tax)</text></value></draw>"
    "</subform></template></xdp:xdp>";

const char *const data_text =
    "<xfa:datasets xmlns:xfa=\"http://www.xfa.org/schema/xfa-data/1.0/\"><xfa:data><form1>"
    "<who>山田 太郎</who><city>Москва</city></form1></xfa:data></xfa:datasets>";

// Font name to its pdffonts row, for the fonts of the file.
std::map<std::string, std::string> fonts_of(const std::filesystem::path &pdf) {
  std::map<std::string, std::string> out;
  std::istringstream lines(run_tool({"pdffonts", pdf.string()}).output);
  std::string line;
  std::getline(lines, line); // the header
  std::getline(lines, line); // the rule under it
  while (std::getline(lines, line))
    out[line.substr(0, line.find(' '))] = line;
  return out;
}

TEST(EngineXfaFaces, TextTheStandardFontsLackIsDrawnWithEmbeddedSubsetFaces) {
  for (const char *tool : {"qpdf", "pdftotext", "pdffonts", "mutool"})
    ASSERT_TRUE(folvex_testing::require_tool(tool));
  if (!folvex_fonts::fallback::face_for(U'Ж') || !folvex_fonts::fallback::face_for(U'申'))
    GTEST_SKIP() << "a build without built-in faces";
  folvex_testing::TempDir dir;
  const std::string spec = fmt::format(
      "{{\"needs_rendering\": {{\"catalog\": true}}, \"packets\": [{{\"name\": \"template\", "
      "\"text\": {}}}, {{\"name\": \"datasets\", \"text\": {}}}]}}",
      xfa_fixture::quoted(form_text), xfa_fixture::quoted(data_text));
  auto doc = xfa_fixture::open(xfa_fixture::write(dir, "in.pdf", spec).pdf);
  const auto report = folvex_xfa::render_into(doc);
  ASSERT_TRUE(report) << report.error().message();
  EXPECT_EQ(report->warnings, std::vector<std::string>{});
  ASSERT_TRUE(folvex_engine::xfa_redraw(doc));
  const auto bytes = folvex_cos::writer::write_incremental(doc, {});
  ASSERT_TRUE(bytes);
  const auto pdf = dir / "laid.pdf";
  folvex_testing::write_file(pdf, std::vector<std::uint8_t>(bytes->begin(), bytes->end()));

  const auto check = run_tool({"qpdf", "--check", pdf.string()});
  EXPECT_EQ(check.exit_code, 0) << check.output;
  // MuPDF draws the page without a complaint about its fonts.
  const auto drawn = run_tool(
      {"mutool", "draw", "-q", "-o", (dir / "page.png").string(), pdf.string(), "1"}, true);
  EXPECT_EQ(drawn.exit_code, 0);
  EXPECT_EQ(drawn.output, "");

  // Captions and texts of the page content, values of the field appearances, as written.
  const auto text = run_tool({"pdftotext", pdf.string(), "-"}).output;
  for (const char *want : {"申请表 — Заявление на отпуск", "氏名（全角）：", "Город, Straße, Πόλη:",
                           "Total: 42 € (incl. tax)", "山田 太郎", "Москва"})
    EXPECT_NE(text.find(want), std::string::npos) << want << " in\n" << text;
  EXPECT_EQ(text.find('?'), std::string::npos) << text;

  // Each face once, embedded as a subset (pdffonts: emb yes, sub yes), beside the standard
  // Helvetica the WinAnsi text keeps.
  std::map<std::string, int> faces; // face name without its subset tag → fonts of it
  bool helvetica = false;
  for (const auto &[name, row] : fonts_of(pdf)) {
    if (name == "Helvetica") {
      helvetica = true;
      continue;
    }
    ASSERT_GT(name.size(), 7u) << row;
    EXPECT_EQ(name[6], '+') << row;
    EXPECT_NE(row.find(" yes yes "), std::string::npos) << row;
    ++faces[name.substr(7)];
  }
  EXPECT_TRUE(helvetica);
  EXPECT_GE(faces.size(), 2u); // the Cyrillic and the CJK letters come from two faces
  for (const auto &[face, count] : faces)
    EXPECT_EQ(count, 1) << face;
  // Grown by the field appearances in place: the file holds one font program per face, no stale
  // copy of an earlier subset.
  const auto listing =
      run_tool({"qpdf", "--json=2", "--json-stream-data=none", pdf.string()}).output;
  std::size_t programs = 0;
  for (const char *key : {"\"/Subtype\": \"/OpenType\"", "\"/Length1\""})
    for (auto at = listing.find(key); at != std::string::npos; at = listing.find(key, at + 1))
      ++programs;
  EXPECT_EQ(programs, faces.size()) << listing;
}

} // namespace engine_xfa_faces_tests
