// Filling a form made by reportlab through the session: every kind filled, saved and read back
// by qpdf, pdftk and pdftotext; clearing and undo; and the script lines of a calculation that
// this build cannot run.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "folvex/engine/edit.h"
#include "folvex/engine/session.h"
#include "folvex/platform/json.h"
#include "session_test_support.h"

namespace folvex_engine_tests {
namespace {

namespace fs = std::filesystem;
using folvex_engine::Session;
using folvex_forms::FieldValue;
using folvex_testing::run_tool;

std::string reportlab_fill_form(const folvex_testing::TempDir &dir) {
  const auto out = dir / "form.pdf";
  const auto made = run_tool({"/usr/bin/python3",
                              (fs::path(FOLVEX_ENGINE_TESTS_DIR) / "reportlab_fill_form.py").string(),
                              out.string()});
  EXPECT_EQ(made.exit_code, 0) << "python3-reportlab is needed (scripts/install-deps)";
  const auto bytes = folvex_testing::read_file(out);
  return std::string(bytes.begin(), bytes.end());
}

void write_bytes(const fs::path &path, const folvex_cos::bytes::Buffer &bytes) {
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char *>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

folvex_engine::edits::FillField fill_in(std::string name, FieldValue value) {
  return {std::move(name), std::move(value)};
}

TEST(FormFill, EveryKindFilledSavesWhatQpdfPdftkAndPdftotextRead) {
  ASSERT_TRUE(folvex_testing::require_tool("qpdf") && folvex_testing::require_tool("pdftk") &&
              folvex_testing::require_tool("pdftotext"));
  folvex_testing::TempDir dir;
  Session session;
  const auto id = session.open("form.pdf", std::nullopt, buffer_of(reportlab_fill_form(dir)),
                               std::nullopt);
  ASSERT_TRUE(id) << id.error().message();
  session.settle(*id);
  const std::vector<folvex_engine::Edit> fills = {
      fill_in("name", {FieldValue::Text{"Bea Quinn"}}),
      fill_in("code", {FieldValue::Text{"12345"}}),
      fill_in("notes", {FieldValue::Text{"A longer note that wraps over several lines of the box"}}),
      fill_in("agree", {FieldValue::Check{true}}),
      fill_in("colour", {FieldValue::Radio{"blue"}}),
      fill_in("size", {FieldValue::Text{"L"}}),
      fill_in("fruit", {FieldValue::Choice{{"Apple", "plum"}}}),
  };
  for (const auto &edit : fills) {
    const auto done = session.apply(*id, edit);
    ASSERT_TRUE(done) << edit.label() << ": " << done.error().message();
  }
  // A refusal names the edit's field and changes nothing.
  const auto refused = session.apply(*id, fill_in("name", {FieldValue::Text{"far too long a name"}}));
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().message(), R"("name" takes at most 12 characters)");

  const auto saved = session.save_bytes(*id);
  ASSERT_TRUE(saved) << saved.error().message();
  const auto path = dir / "filled.pdf";
  write_bytes(path, **saved);
  EXPECT_EQ(run_tool({"qpdf", "--check", path.string()}).exit_code, 0);

  const auto json = run_tool({"qpdf", "--json=2", "--json-key=acroform", path.string()});
  const auto parsed = folvex_platform::json::parse(json.output, 64);
  ASSERT_TRUE(parsed);
  const auto *rows = parsed->find("acroform") ? parsed->find("acroform")->find("fields") : nullptr;
  ASSERT_TRUE(rows && rows->array());
  // One row per widget: the value of its field, and its own appearance state after a space.
  std::map<std::string, std::string> values;
  for (const auto &row : *rows->array()) {
    const auto text = [&](std::string_view key) {
      const auto *v = row.find(key);
      return v && v->string() ? *v->string() : std::string();
    };
    const std::string name = text("fullname");
    values[name] = text("value");
    const auto *annotation = row.find("annotation");
    const auto *state = annotation ? annotation->find("appearancestate") : nullptr;
    if (state && state->string() && !state->string()->empty())
      values[name + " AS"] += *state->string() + " ";
  }
  EXPECT_EQ(values["name"], "u:Bea Quinn");
  EXPECT_EQ(values["code"], "u:12345");
  EXPECT_EQ(values["agree"], "/Yes");
  EXPECT_EQ(values["agree AS"], "/Yes ");
  EXPECT_EQ(values["colour"], "/blue");
  EXPECT_EQ(values["colour AS"], "/Off /blue ");
  EXPECT_EQ(values["size"], "u:L");

  const auto dump = run_tool({"pdftk", path.string(), "dump_data_fields_utf8"});
  for (const char *line : {"FieldValue: Bea Quinn", "FieldValue: blue", "FieldValue: apple",
                           "FieldValue: plum"})
    EXPECT_NE(dump.output.find(line), std::string::npos) << line << "\n" << dump.output;

  // The drawn text is ours: the form has no /NeedAppearances, so the readers show our streams.
  const auto text = run_tool({"pdftotext", "-layout", path.string(), "-"});
  for (const char *shown : {"Bea Quinn", "1", "5", "A longer", "Apple", "Plum"})
    EXPECT_NE(text.output.find(shown), std::string::npos) << shown << "\n" << text.output;

  // Clearing restores the defaults, and undo brings the values back.
  ASSERT_TRUE(session.apply(*id, folvex_engine::edits::ClearForm{}));
  const auto cleared = session.find(*id)->fields;
  for (const auto &f : *cleared)
    if (f.full_name == "name") {
      EXPECT_EQ(f.values, (std::vector<std::string>{"Ann"}));
    }
  const auto undone = session.undo(*id);
  ASSERT_TRUE(undone);
  EXPECT_EQ(*undone, "Clear form");
  for (const auto &f : *session.find(*id)->fields)
    if (f.full_name == "name") {
      EXPECT_EQ(f.values, (std::vector<std::string>{"Bea Quinn"}));
    }
}

// A total with a calculate script that is not a native function, and an amount it would read.
std::string scripted_total_form() {
  return one_page_pdf(
      "/AcroForm << /Fields [5 0 R 6 0 R] /CO [5 0 R] >>", "/Annots [5 0 R 6 0 R]",
      {"<< /Type /Annot /Subtype /Widget /FT /Tx /T (x) /Rect [72 600 200 620] /P 3 0 R "
       "/AA << /C << /S /JavaScript /JS (event.value = 2 * this.getField\\(\"a\"\\).value;) >> "
       ">> >>",
       "<< /Type /Annot /Subtype /Widget /FT /Tx /T (a) /Rect [72 500 200 520] /P 3 0 R >>"});
}

TEST(FormFill, UnrunCalculateScriptSaysSoOnceUnlessJavaScriptIsOff) {
  for (const bool off : {false, true}) {
    SCOPED_TRACE(off ? "JavaScript off" : "JavaScript on");
    Session session;
    session.javascript_off = off;
    const auto id =
        session.open("calc.pdf", std::nullopt, buffer_of(scripted_total_form()), std::nullopt);
    ASSERT_TRUE(id);
    session.settle(*id);
    ASSERT_TRUE(session.apply(*id, fill_in("a", {FieldValue::Text{"4"}})));
    const auto output = session.take_js_output(*id);
    const std::vector<std::string> expected =
        off ? std::vector<std::string>{}
            : std::vector<std::string>{"the Calculate script of \"x\" was not run: JavaScript "
                                       "isn't available in this version"};
    EXPECT_EQ(output.errors, expected);
    for (const auto &f : *session.find(*id)->fields)
      if (f.full_name == "x") {
        EXPECT_TRUE(f.values.empty());
      }
  }
}

} // namespace
} // namespace folvex_engine_tests
