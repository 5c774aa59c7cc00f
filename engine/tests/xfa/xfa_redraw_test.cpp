// Appearances for a laid-out XFA form: every field drawn afresh but the signed signature, whose
// appearance stays byte for byte; MuPDF reads the values from the new appearances.
#include <gtest/gtest.h>

#include <fmt/format.h>

#include "folvex/cos/writer.h"
#include "folvex/engine/xfa_redraw.h"
#include "folvex/platform/json.h"
#include "folvex/xfa/data.h"
#include "folvex/xfa/form_writer.h"
#include "folvex/xfa/parse.h"
#include "xfa_fixture.h"

namespace {

using folvex_testing::run_tool;

// Five fields in one flowed subform, each of a kind that is drawn its own way. The test counts
// them at its end, so a field added here changes the number it expects there.
const char *const form_text =
    "<xdp:xdp xmlns:xdp=\"http://ns.adobe.com/xdp/\"><template xmlns=\"http://www.xfa.org/"
    "schema/xfa-template/3.3/\"><subform name=\"form1\" layout=\"tb\">"
    "<field name=\"customer\" w=\"300\" h=\"20\"><font typeface=\"Helvetica\"/></field>"
    "<field name=\"city\" w=\"300\" h=\"20\"><font typeface=\"Helvetica\"/></field>"
    "<field name=\"pick\" w=\"200\" h=\"20\"><ui><choiceList/></ui><items><text>Apples</text>"
    "<text>Pears</text></items></field>"
    "<field name=\"agree\" w=\"100\" h=\"14\"><ui><checkButton/></ui></field>"
    "<field name=\"sig\" w=\"200\" h=\"30\"><ui><signature/></ui></field>"
    "</subform></template></xdp:xdp>";

// Only four of the five fields have a value here; the signature gets its value from the field
// objects written into the fixture. "Pears" has to stay one of the choice list's items.
const char *const data_text =
    "<xfa:datasets xmlns:xfa=\"http://www.xfa.org/schema/xfa-data/1.0/\"><xfa:data><form1>"
    "<customer>Ada Lovelace</customer><city>London</city><pick>Pears</pick><agree>1</agree>"
    "</form1></xfa:data></xfa:datasets>";

// The stream is asked for raw, as it is stored, so comparing two results compares bytes and not
// decoded content. The exit code is not looked at: a number without a stream gives a text the
// search below does not match.
std::string object_text(const std::filesystem::path &pdf, const std::string &number) {
  return run_tool({"qpdf", "--show-object=" + number, "--raw-stream-data", pdf.string()}).output;
}

TEST(EngineXfaRedraw, DrawsEveryFieldButTheSignedSignature) {
  folvex_testing::TempDir dir;
  // Formatting turns the doubled braces into single ones, so `{{2}}` reaches the fixture writer as
  // `{2}`, the field object at index 2, counted from zero: the signature dictionary. The stream's
  // /Length of 10 is the length of "0 0 1 rg 7" and has to change with it.
  const std::string spec = fmt::format(
      "{{\"packets\": [{{\"name\": \"template\", \"text\": {}}}], \"field_objects\": ["
      "\"<< /T (form1) /Kids [{{1}} 0 R] >>\", \"<< /FT /Sig /T (sig) /Parent {{0}} 0 R "
      "/V {{2}} 0 R /AP << /N {{3}} 0 R >> /Subtype /Widget /Rect [72 500 172 520] "
      "/P {{page}} 0 R >>\", \"<< /Type /Sig /Filter /Adobe.PPKLite /Contents <00> >>\", "
      "\"<< /Type /XObject /Subtype /Form /BBox [0 0 100 20] /Length 10 >>\\nstream\\n"
      "0 0 1 rg 7\\nendstream\"]}}",
      xfa_fixture::quoted(form_text));
  const auto fixture = xfa_fixture::write(dir, "in.pdf", spec);
  auto doc = xfa_fixture::open(fixture.pdf);
  // The fixture file holds a template packet but no datasets, so the values come from `data_text`
  // and are merged in by the layout.
  auto parsed = folvex_xfa::parse::parse(form_text);
  ASSERT_TRUE(parsed);
  const auto data = folvex_xfa::data::parse_datasets(data_text);
  ASSERT_TRUE(data);
  auto form = folvex_xfa::layout::layout(parsed->form, &*data);
  ASSERT_TRUE(form);
  ASSERT_TRUE(folvex_xfa::pdf::write_form(doc, *form));

  // The appearance the signature was signed with, as the laid-out file holds it.
  const auto laid = folvex_cos::writer::write_incremental(doc, {});
  ASSERT_TRUE(laid);
  const auto laid_pdf = dir / "laid.pdf";
  folvex_testing::write_file(laid_pdf, std::vector<std::uint8_t>(laid->begin(), laid->end()));
  // The fixture's appearance stream is the one holding "0 0 1 rg 7".
  std::string appearance_number;
  // Object numbers are tried upwards until one shows the marker text. A file that held the stream
  // at number 200 or above would end in the assertion below.
  for (int n = 1; n < 200 && appearance_number.empty(); ++n)
    if (object_text(laid_pdf, std::to_string(n)).find("0 0 1 rg 7") != std::string::npos)
      appearance_number = std::to_string(n);
  ASSERT_FALSE(appearance_number.empty());
  // Read before the redraw, so that there is an untouched state to compare with.
  const std::string signed_before = object_text(laid_pdf, appearance_number);

  ASSERT_TRUE(folvex_engine::xfa_redraw(doc));
  const auto bytes = folvex_cos::writer::write_incremental(doc, {});
  ASSERT_TRUE(bytes);
  const auto pdf = dir / "drawn.pdf";
  folvex_testing::write_file(pdf, std::vector<std::uint8_t>(bytes->begin(), bytes->end()));
  EXPECT_EQ(run_tool({"qpdf", "--check", pdf.string()}).exit_code, 0);
  // The number found in the first file is used for the second as well; this works because an
  // incremental write keeps the numbers of existing objects.
  EXPECT_EQ(object_text(pdf, appearance_number), signed_before);

  // The page content draws no field values: only the new appearances can show them.
  const auto text = run_tool({"mutool", "draw", "-F", "txt", pdf.string(), "1"}, true);
  for (const char *value : {"Ada Lovelace", "London", "Pears"})
    EXPECT_NE(text.output.find(value), std::string::npos) << value << "\n" << text.output;
  // Every widget but the signed one has a normal appearance of its own, and a text field's
  // shows its value.
  const auto listing = run_tool({"qpdf", "--json=2", "--json-stream-data=none", pdf.string()});
  const auto json = folvex_platform::json::parse(listing.output, 256);
  ASSERT_TRUE(json);
  int drawn = 0;
  // In qpdf's JSON version 2 the second element of "qpdf" maps each object to its entry. Streams
  // have no "value" there and are passed over, as are dictionaries without both /QvSom and /Rect.
  for (const auto &[key, entry] : *(*json->find("qpdf")->array())[1].object()) {
    const auto *dict = entry.find("value");
    if (!dict || !dict->find("/QvSom") || !dict->find("/Rect"))
      continue;
    const auto *ap = dict->find("/AP");
    ASSERT_TRUE(ap && ap->find("/N")) << key;
    const auto *normal = ap->find("/N");
    // A reference reads like "12 0 R", and the part before the first space, "12", is the object to
    // show. An appearance that is a dictionary of states is no string, so its streams are not
    // read.
    if (const auto *ref = normal->string()) {
      const std::string number = ref->substr(0, ref->find(' '));
      const std::string stream =
          run_tool({"qpdf", "--show-object=" + number, "--filtered-stream-data", pdf.string()})
              .output;
      const auto *value = dict->find("/V");
      // qpdf marks text strings with "u:", so "u:London" is searched for as "London". The choice
      // list is left out, as its /FT is not /Tx.
      if (value && value->string() && value->string()->starts_with("u:") &&
          dict->find("/FT") && *dict->find("/FT")->string() == "/Tx")
        EXPECT_NE(stream.find(value->string()->substr(2)), std::string::npos) << stream;
    }
    ++drawn;
  }
  EXPECT_EQ(drawn, 5);
}

} // namespace
