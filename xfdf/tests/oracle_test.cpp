// Form values against outside tools on a form made by reportlab: pdftk fills a fresh copy from
// our XFDF and FDF with the same values, its own FDF fills ours as qpdf reads it back, and
// xmllint reads what we write.
#include <fmt/format.h>

#include <map>
#include <sstream>

#include "folvex/cos/writer.h"
#include "folvex/platform/json.h"
#include "support.h"

namespace oracle_tests {

namespace fs = std::filesystem;
namespace json = folvex_platform::json;
using namespace folvex_xfdf_tests;
using folvex_testing::run_tool;

using Values = std::map<std::string, std::vector<std::string>>;

// Runs the reportlab script, which gets the output path as its argument. ASSERT macros need a
// function returning void, so a failed run is recorded with EXPECT and the path is returned all
// the same.
fs::path reportlab_form(const folvex_testing::TempDir &dir) {
  const auto out = dir / "form.pdf";
  const auto made = run_tool({"/usr/bin/python3",
                              (fs::path(FOLVEX_XFDF_TESTS_DIR) / "reportlab_data_form.py").string(),
                              out.string()});
  EXPECT_EQ(made.exit_code, 0) << "python3-reportlab is needed (scripts/install-deps)";
  return out;
}

// FieldName and FieldValue lines of pdftk's listing; a field may list several values.
Values pdftk_values(const fs::path &pdf) {
  // The listing is read line by line, and a value belongs to the last name seen, so each FieldName
  // line must come before its FieldValue lines. Other lines are skipped.
  const auto out = run_tool({"pdftk", pdf.string(), "dump_data_fields_utf8"});
  EXPECT_EQ(out.exit_code, 0);
  Values values;
  std::istringstream lines(out.output);
  std::string line, name;
  while (std::getline(lines, line)) {
    // "FieldName: " is 11 characters long and "FieldValue: " 12, hence the two offsets. Assigning
    // name inside the index also creates the entry, so a field without a value is present with an
    // empty list.
    if (line.starts_with("FieldName: "))
      values[name = line.substr(11)];
    else if (line.starts_with("FieldValue: "))
      values[name].push_back(line.substr(12));
  }
  return values;
}

// Field values as qpdf reads them: text strings and names.
Values qpdf_values(const fs::path &pdf) {
  const auto out = run_tool({"qpdf", "--json=2", "--json-key=acroform", pdf.string()});
  const auto parsed = json::parse(out.output, 64);
  Values values;
  EXPECT_TRUE(parsed);
  // EXPECT doesn't stop the function, so it must leave here before the failed result is
  // dereferenced. The caller's at() then throws on the empty map.
  if (!parsed)
    return values;
  for (const auto &field : *parsed->find("acroform")->find("fields")->array()) {
    const std::string name = *field.find("fullname")->string();
    const auto *value = field.find("value");
    // qpdf marks text strings with "u:" and names with a slash: "u:Bo (b)" becomes "Bo (b)" and
    // "/Yes" becomes "Yes". A JSON value that isn't a string gives an empty text.
    const auto one = [](const json::Value &v) {
      const std::string s = v.string() ? *v.string() : std::string();
      return s.starts_with("u:") ? s.substr(2) : s.starts_with("/") ? s.substr(1) : s;
    };
    auto &list = values[name];
    // If a name is listed more than once, the last entry replaces the earlier ones instead of
    // adding to them.
    list.clear();
    // An array gives one list item per element, a single string gives one item, and a missing or
    // null value leaves the list empty.
    if (value && value->array())
      for (const auto &v : *value->array())
        list.push_back(one(v));
    else if (value && value->string())
      list.push_back(one(*value));
  }
  return values;
}

// The name mixes a non-ASCII letter with &, quotes and angle brackets, which test text encoding
// and XML escaping. Fruit has two values, to test a multiple choice. The keys must match the
// fields that the reportlab script makes.
const folvex_xfdf::FieldData filled = {{"name", {"Zo\xC3\xAB & \"Co\" <1>"}},
                                       {"agree", {"Yes"}},
                                       {"colour", {"blue"}},
                                       {"size", {"L"}},
                                       {"fruit", {"pear", "plum"}}};

TEST(Oracle, PdftkFillsAFreshCopyFromOurFiles) {
  ASSERT_TRUE(folvex_testing::require_tool("pdftk") && folvex_testing::require_tool("xmllint"));
  folvex_testing::TempDir dir;
  const auto form = reportlab_form(dir);
  auto doc = open_file(form);
  folvex_xfdf::Report report;
  folvex_xfdf::apply_values(doc, filled, report);
  // There are five entries, and fruit counts once although it has two values.
  ASSERT_EQ(report.filled, 5u);
  ASSERT_TRUE(report.refused.empty());

  folvex_testing::write_file(dir / "ours.xfdf", folvex_xfdf::export_xfdf(doc, true, true, "form.pdf"));
  folvex_testing::write_file(dir / "ours.fdf", folvex_xfdf::export_fdf(doc, true, true, "form.pdf"));
  EXPECT_EQ(run_tool({"xmllint", "--noout", (dir / "ours.xfdf").string()}, true).exit_code, 0);
  // local-name() matches elements whatever their namespace, so the query needs no prefix for the
  // XFDF one. xmllint ends the printed string with a line break, which is why the expected text
  // has one too.
  const auto xpath = run_tool(
      {"xmllint", "--xpath",
       "string(//*[local-name()='field'][@name='name']/*[local-name()='value'])",
       (dir / "ours.xfdf").string()});
  EXPECT_EQ(xpath.output, "Zo\xC3\xAB & \"Co\" <1>\n");

  // Each file fills the original form, which still has none of our values, and writes its own
  // output, such as ours.xfdf.pdf. A value lost in one format can't be hidden by the other.
  for (const std::string_view file : {"ours.xfdf", "ours.fdf"}) {
    SCOPED_TRACE(file);
    const auto out = dir / fmt::format("{}.pdf", file);
    ASSERT_EQ(run_tool({"pdftk", form.string(), "fill_form", (dir / file).string(), "output",
                        out.string()})
                  .exit_code,
              0);
    // Whole lists are compared, so pear and plum must both come back, in that order. Fields that
    // filled doesn't name are ignored.
    const Values values = pdftk_values(out);
    for (const auto &[name, expected] : filled)
      EXPECT_EQ(values.at(name), expected) << name;
  }
}

TEST(Oracle, PdftkFdfFillsOurCopyAsQpdfReadsIt) {
  ASSERT_TRUE(folvex_testing::require_tool("pdftk") && folvex_testing::require_tool("qpdf"));
  folvex_testing::TempDir dir;
  const auto form = reportlab_form(dir);
  // The values are written by hand instead of exported, so the FDF that comes out of pdftk owes
  // nothing to our exporters. "Bo (b)" has parentheses because they delimit strings in FDF.
  folvex_testing::write_file(
      dir / "values.xfdf",
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<xfdf xmlns=\"http://ns.adobe.com/xfdf/\"><fields>"
      "<field name=\"name\"><value>Bo (b)</value></field>"
      "<field name=\"agree\"><value>Yes</value></field>"
      "<field name=\"colour\"><value>red</value></field>"
      "<field name=\"size\"><value>M</value></field></fields></xfdf>\n");
  const auto theirs = dir / "theirs.pdf";
  ASSERT_EQ(run_tool({"pdftk", form.string(), "fill_form", (dir / "values.xfdf").string(),
                      "output", theirs.string()})
                .exit_code,
            0);
  // The output name "-" sends the FDF to standard output, so its bytes arrive in fdf.output.
  const auto fdf = run_tool({"pdftk", theirs.string(), "generate_fdf", "output", "-"});
  ASSERT_EQ(fdf.exit_code, 0);
  // Checked before the import, so that a pdftk message in place of an FDF shows up as such and not
  // as a reader error.
  ASSERT_TRUE(fdf.output.starts_with("%FDF")) << fdf.output.substr(0, 20);

  auto doc = open_file(form);
  auto report = folvex_xfdf::import(doc, bytes_of(fdf.output));
  ASSERT_TRUE(report) << report.error().message();
  EXPECT_TRUE(report->refused.empty());
  // The filled document is saved as a whole file, then qpdf first checks its structure and
  // afterwards reads the values, independently of our own parser.
  auto bytes = folvex_cos::writer::write_full(doc, {});
  ASSERT_TRUE(bytes);
  folvex_testing::write_file(dir / "ours.pdf", *bytes);
  EXPECT_EQ(run_tool({"qpdf", "--check", (dir / "ours.pdf").string()}).exit_code, 0);
  const Values values = qpdf_values(dir / "ours.pdf");
  EXPECT_EQ(values.at("name"), std::vector<std::string>{"Bo (b)"});
  EXPECT_EQ(values.at("agree"), std::vector<std::string>{"Yes"});
  EXPECT_EQ(values.at("colour"), std::vector<std::string>{"red"});
  EXPECT_EQ(values.at("size"), std::vector<std::string>{"M"});
}

TEST(Oracle, XmlFieldDataIsWellFormedAndReadsBack) {
  ASSERT_TRUE(folvex_testing::require_tool("xmllint"));
  folvex_testing::TempDir dir;
  auto doc = open_file(reportlab_form(dir));
  folvex_xfdf::Report report;
  folvex_xfdf::apply_values(doc, filled, report);
  folvex_testing::write_file(dir / "data.xml",
                             folvex_xfdf::export_data(doc, {folvex_xfdf::Format::Kind::Xml}));
  EXPECT_EQ(run_tool({"xmllint", "--noout", (dir / "data.xml").string()}, true).exit_code, 0);
  // The exported elements have no namespace, so plain paths work here. string() gives the
  // unescaped text, so &amp; reads as & again, and the two values of fruit come out joined as
  // "pear, plum".
  const struct {
    std::string path;
    std::string value;
  } cases[] = {{"string(/fields/name)", "Zo\xC3\xAB & \"Co\" <1>\n"},
               {"string(/fields/fruit)", "pear, plum\n"},
               {"string(/fields/agree)", "Yes\n"}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(run_tool({"xmllint", "--xpath", c.path, (dir / "data.xml").string()}).output, c.value);
  }
}

} // namespace oracle_tests
