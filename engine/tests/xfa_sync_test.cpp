// An XFA form's fields and datasets kept in step by the session: values another viewer left in
// the data are taken in at opening, and a filled field reaches the data, as qpdf and xmllint
// read the saved file; a word of two fonts typed into a static form stays one word.
#include <gtest/gtest.h>

#include <fmt/format.h>

#include <sstream>

#include "folvex/engine/edit.h"
#include "folvex/engine/session.h"
#include "folvex/engine/xfa_sync.h"
#include "folvex/forms/read.h"
#include "folvex/testing/testing.h"
#include "folvex/xfa/packets.h"
#include "session_test_support.h"

namespace xfa_sync_tests {

using folvex_engine::Session;
using folvex_engine_tests::buffer_of;
using folvex_testing::run_tool;

constexpr const char *kFieldNames[] = {"f1", "f2", "f3", "f4", "f5", "f6"};

std::string json_text(std::string_view text) {
  std::string out = "\"";
  for (char c : text) {
    if (c == '\n') {
      out += "\\n";
      continue;
    }
    if (c == '"' || c == '\\')
      out.push_back('\\');
    out.push_back(c);
  }
  return out + "\"";
}

// A static XFA form of six text fields (the last read-only) and a list box; `data` is the datasets' form1 content.
std::filesystem::path form(const folvex_testing::TempDir &dir, std::string_view name,
                           std::string_view data) {
  std::string tmpl = "<template xmlns=\"http://www.xfa.org/schema/xfa-template/3.3/\">"
                     "<subform name=\"form1\">";
  std::string fields;
  for (int i = 0; i < 6; ++i) {
    tmpl += fmt::format("<field name=\"{}\"/>", kFieldNames[i]);
    fields += (i ? "," : "") +
              json_text(fmt::format("<< /FT /Tx /T ({0}) /V (old) /QvSom (form1[0].{0}[0]) "
                                 "/Subtype /Widget /F 4 /Rect [72 {1} 272 {2}] /P {{page}} 0 R "
                                 "/DA (/Helv 10 Tf 0 g){3} >>",
                                 kFieldNames[i], 700 - 30 * i, 720 - 30 * i,
                                 i == 5 ? " /Ff 1" : "")); // f6 is read-only
  }
  tmpl += "<field name=\"pick\"/></subform></template>";
  fields += "," + json_text("<< /FT /Ch /T (pick) /V (e2) /Opt [[(e1) (Display One)] [(e2) "
                         "(Display Two)]] /QvSom (form1[0].pick[0]) /Subtype /Widget /F 4 "
                         "/Rect [72 400 272 440] /P {page} 0 R /DA (/Helv 10 Tf 0 g) >>");
  const std::string datasets =
      "<xfa:datasets xmlns:xfa=\"http://www.xfa.org/schema/xfa-data/1.0/\">\n  <xfa:data>"
      "<form1>" + std::string(data) + "</form1></xfa:data>\n</xfa:datasets>";
  const std::string spec =
      "{\"packets\": [{\"name\": \"preamble\", \"text\": \"<xdp:xdp xmlns:xdp=\\\"http://ns.adobe."
      "com/xdp/\\\">\"}, {\"name\": \"template\", \"text\": " + json_text(tmpl) +
      "}, {\"name\": \"datasets\", \"text\": " + json_text(datasets) +
      "}, {\"name\": \"postamble\", \"text\": \"</xdp:xdp>\"}], \"field_objects\": [" + fields +
      "], \"form_extra\": \"/DA (/Helv 0 Tf 0 g) /DR << /Font << /Helv << /Type /Font /Subtype "
      "/Type1 /BaseFont /Helvetica >> >> >>\"}";
  const auto spec_path = dir / (std::string(name) + ".json");
  folvex_testing::write_file(spec_path, spec);
  const auto pdf = dir / std::string(name);
  const auto run = run_tool({"/usr/bin/python3", FOLVEX_XFA_WRITER, spec_path.string(), pdf.string()}, true);
  EXPECT_EQ(run.exit_code, 0) << run.output;
  return pdf;
}

std::map<std::string, std::vector<std::string>> values_of(const folvex_cos::document::Document &doc) {
  std::map<std::string, std::vector<std::string>> out;
  for (const auto &f : folvex_forms::fields_with_adopted(doc).fields)
    out[f.name] = f.values;
  return out;
}

const char *kNote = "form field value";

std::string read_text(const std::filesystem::path &path) {
  const auto bytes = folvex_testing::read_file(path);
  return std::string(bytes.begin(), bytes.end());
}

TEST(XfaSync, OpeningTakesInWhatAnotherViewerLeftInTheData) {
  folvex_testing::TempDir dir;
  std::string changed;
  for (const char *n : kFieldNames)
    changed += fmt::format("<{0}>new {0}</{0}>", n);
  const auto pdf = form(dir, "changed.pdf", changed + "<pick>Display One</pick>");
  Session session;
  const auto id = session.open("changed.pdf", std::nullopt, buffer_of(read_text(pdf)), std::nullopt);
  ASSERT_TRUE(id) << id.error().message();
  session.settle(*id);
  const auto *record = session.find(*id);
  ASSERT_TRUE(record && record->editor);
  ASSERT_FALSE(record->info.notes.empty());
  EXPECT_EQ(record->info.notes.back(),
            "7 form field values were taken from this form's XFA data (filled in by another "
            "viewer): f1, f2, f3, f4, f5 and 2 more");
  const auto values = values_of(record->editor->doc);
  EXPECT_EQ(values.at("f1"), std::vector<std::string>{"new f1"});
  // The read-only field takes its data too, and does not stop the others.
  EXPECT_EQ(values.at("f6"), std::vector<std::string>{"new f6"});
  EXPECT_EQ(values.at("pick"), std::vector<std::string>{"e1"}); // the display text's export

  // Data that agrees with the fields, or a datasets text matching no option, as it is.
  const auto same = form(dir, "same.pdf", "<f1>old</f1><pick>e2</pick>");
  const auto id2 = session.open("same.pdf", std::nullopt, buffer_of(read_text(same)), std::nullopt);
  ASSERT_TRUE(id2);
  session.settle(*id2);
  for (const auto &note : session.find(*id2)->info.notes)
    EXPECT_EQ(note.find(kNote), std::string::npos) << note;
  // A text matching no option is set as it is, and the other fields take their data too.
  const auto odd = form(dir, "odd.pdf", "<f1>new</f1><pick>Neither</pick>");
  const auto id3 = session.open("odd.pdf", std::nullopt, buffer_of(read_text(odd)), std::nullopt);
  ASSERT_TRUE(id3);
  session.settle(*id3);
  const auto *odd_record = session.find(*id3);
  const auto odd_values = values_of(odd_record->editor->doc);
  EXPECT_EQ(odd_values.at("f1"), std::vector<std::string>{"new"});
  EXPECT_EQ(odd_values.at("pick"), std::vector<std::string>{"Neither"});
  ASSERT_FALSE(odd_record->info.notes.empty());
  EXPECT_EQ(odd_record->info.notes.back(),
            "2 form field values were taken from this form's XFA data (filled in by another "
            "viewer): f1, pick");
  EXPECT_EQ(folvex_engine::xfa_values_from_datasets({{"e1", "One"}, {"e2", "e1"}}, "e1"), "e1");
}

TEST(XfaSync, AFilledFieldReachesTheSavedDatasets) {
  ASSERT_TRUE(folvex_testing::require_tool("qpdf") && folvex_testing::require_tool("xmllint"));
  folvex_testing::TempDir dir;
  const std::string data = "<f1>old</f1><f2>old</f2><pick>e2</pick>";
  const auto pdf = form(dir, "fill.pdf", data);
  Session session;
  const auto id = session.open("fill.pdf", std::nullopt, buffer_of(read_text(pdf)), std::nullopt);
  ASSERT_TRUE(id);
  session.settle(*id);
  for (const char *value : {"first & <try>", "Bea Quinn"}) {
    const auto done = session.apply(
        *id, folvex_engine::edits::FillField{"f1", {folvex_forms::FieldValue::Text{value}}});
    ASSERT_TRUE(done) << done.error().message();
  }
  const auto saved = session.save_bytes(*id);
  ASSERT_TRUE(saved);
  const auto out = dir / "saved.pdf";
  folvex_testing::write_file(out, std::vector<std::uint8_t>((*saved)->begin(), (*saved)->end()));
  EXPECT_EQ(run_tool({"qpdf", "--check", out.string()}).exit_code, 0);

  // The datasets' object, as the saved form names it.
  auto doc = folvex_cos::document::Document::open_with_stream_limit(*saved, std::nullopt, 1 << 30);
  ASSERT_TRUE(doc);
  const auto catalog = doc->get(doc->trailer.reference("Root")->num);
  const auto form_dict = doc->resolve(*catalog->as_dict()->get("AcroForm"));
  const auto *xfa = form_dict->as_dict()->get("XFA")->as_array();
  ASSERT_TRUE(xfa);
  ASSERT_EQ(xfa->size(), 8u);
  const auto datasets = (*xfa)[5].as_ref();
  ASSERT_TRUE(datasets);
  const auto stream = run_tool(std::vector<std::string>{
      "qpdf", "--show-object=" + std::to_string(datasets->num), "--filtered-stream-data",
      out.string()});
  folvex_testing::write_file(dir / "datasets.xml", stream.output);
  const auto xpath = [&](std::string_view name) {
    return run_tool(std::vector<std::string>{
                        "xmllint", "--nonet", "--xpath",
                        fmt::format("string(//*[local-name()='{}'])", name),
                        (dir / "datasets.xml").string()})
        .output;
  };
  EXPECT_EQ(xpath("f1"), "Bea Quinn\n");
  EXPECT_EQ(xpath("f2"), "old\n");
  std::string expected =
      "<xfa:datasets xmlns:xfa=\"http://www.xfa.org/schema/xfa-data/1.0/\">\n  <xfa:data>"
      "<form1>" + data + "</form1></xfa:data>\n</xfa:datasets>";
  expected.replace(expected.find("<f1>old"), 7, "<f1>Bea Quinn");
  // The fields the data had no node for gain theirs, inside form1; all else is as it was.
  expected.insert(expected.find("</form1>"), "<f3>old</f3><f4>old</f4><f5>old</f5><f6>old</f6>");
  EXPECT_EQ(stream.output, expected);

  // Reopened, the data and the fields agree: nothing is taken in.
  Session again;
  const auto id2 = again.open("saved.pdf", std::nullopt, *saved, std::nullopt);
  ASSERT_TRUE(id2);
  again.settle(*id2);
  for (const auto &note : again.find(*id2)->info.notes)
    EXPECT_EQ(note.find(kNote), std::string::npos) << note;
}

// A word the form's standard font draws only in part, typed into a field of a static form: the
// saved page reads as that one word, its letters side by side where the font changes.
TEST(XfaSync, AWordOfTwoFontsTypedIntoAStaticFormStaysOneWord) {
  ASSERT_TRUE(folvex_testing::require_tool("mutool") && folvex_testing::require_tool("pdftotext"));
  folvex_testing::TempDir dir;
  const auto pdf = form(dir, "city.pdf", "<f1>old</f1>");
  Session session;
  const auto id = session.open("city.pdf", std::nullopt, buffer_of(read_text(pdf)), std::nullopt);
  ASSERT_TRUE(id);
  session.settle(*id);
  // Other fields take letters of the same face first, and the file is saved between: the face
  // the last value draws with is one the document already holds.
  for (const auto &[name, value] :
       {std::pair{"f2", "Żółw ✓"}, std::pair{"f3", "Świt"}, std::pair{"f1", "Łódź"}}) {
    const auto done = session.apply(
        *id, folvex_engine::edits::FillField{name, {folvex_forms::FieldValue::Text{value}}});
    ASSERT_TRUE(done) << done.error().message();
    ASSERT_TRUE(session.save_bytes(*id));
  }
  const auto saved = session.save_bytes(*id);
  ASSERT_TRUE(saved);
  const auto out = dir / "saved.pdf";
  folvex_testing::write_file(out, std::vector<std::uint8_t>((*saved)->begin(), (*saved)->end()));
  const auto text = run_tool({"pdftotext", "-raw", out.string(), "-"});
  EXPECT_NE(("\n" + text.output).find("\nŁódź\n"), std::string::npos) << text.output;
  // mutool's characters of the field's line, each with where it starts and ends.
  const auto stext = run_tool({"mutool", "draw", "-q", "-F", "stext", out.string(), "1"});
  const std::string &xml = stext.output;
  const std::size_t letter = xml.find("c=\"&#x141;\"");
  ASSERT_NE(letter, std::string::npos) << xml;
  const std::size_t line_end = xml.find("</line>", letter);
  std::vector<std::pair<double, double>> spans;
  std::size_t at = xml.rfind("<line", letter);
  while ((at = xml.find("<char quad=\"", at + 1)) < line_end) {
    std::istringstream quad(xml.substr(at + 12, 120));
    double x0 = 0, y0 = 0, x1 = 0;
    quad >> x0 >> y0 >> x1;
    spans.emplace_back(x0, x1);
  }
  ASSERT_EQ(spans.size(), 4u) << xml;
  for (std::size_t i = 1; i < spans.size(); ++i)
    EXPECT_NEAR(spans[i].first, spans[i - 1].second, 0.3) << "letter " << i << "\n" << xml;
}

} // namespace xfa_sync_tests
