// Filling a form made by reportlab through the session: every kind filled, saved and read back
// by qpdf, pdftk and pdftotext; clearing and undo; and a calculation script run with the fill.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "folvex/engine/edit.h"
#include "folvex/engine/session.h"
#include "folvex/platform/json.h"
#include "folvex/testing/pnm.h"
#include "session_test_support.h"

namespace folvex_engine_tests {
namespace {

namespace fs = std::filesystem;
using folvex_engine::Session;
using folvex_forms::FieldValue;
using folvex_testing::run_tool;

// The form as reportlab makes it, or filled by pdftk first (pdftk writes appearances of its own).
std::string reportlab_fill_form(const folvex_testing::TempDir &dir, bool pdftk_first) {
  const auto out = dir / "form.pdf";
  const auto made = run_tool({"/usr/bin/python3",
                              (fs::path(FOLVEX_ENGINE_TESTS_DIR) / "reportlab_fill_form.py").string(),
                              out.string()});
  EXPECT_EQ(made.exit_code, 0) << "python3-reportlab is needed (scripts/install-deps)";
  // Without pdftk the form is returned as generated. With it, three fields already hold other
  // values and appearances, so the fills have to replace both and not merely add them.
  auto source = out;
  if (pdftk_first) {
    folvex_testing::write_file(dir / "values.xfdf", R"(<?xml version="1.0" encoding="UTF-8"?>
<xfdf xmlns="http://ns.adobe.com/xfdf/" xml:space="preserve"><fields>
<field name="name"><value>Old Name</value></field>
<field name="agree"><value>Yes</value></field>
<field name="size"><value>S</value></field>
</fields></xfdf>
)");
    // A file of its own, because pdftk still reads form.pdf while it writes the output.
    source = dir / "pdftk.pdf";
    const auto run = run_tool({"pdftk", out.string(), "fill_form", (dir / "values.xfdf").string(),
                               "output", source.string()});
    EXPECT_EQ(run.exit_code, 0);
  }
  const auto bytes = folvex_testing::read_file(source);
  return std::string(bytes.begin(), bytes.end());
}

// The temporary stream closes at the end of the statement, so the whole file is on disk before a
// reader is started on it.
void write_bytes(const fs::path &path, const folvex_cos::bytes::Buffer &bytes) {
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char *>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// Shortens the fills below; the alternative held in value (Text, Check, Radio or Choice) says how
// the field is to be filled.
folvex_engine::edits::FillField fill_in(std::string name, FieldValue value) {
  return {std::move(name), std::move(value)};
}

// The parameter is pdftk_first: false takes the form straight from reportlab, true after pdftk has
// filled part of it.
class FormFillSources : public testing::TestWithParam<bool> {};

// Each fill is its own undo step, and the test counts on that: seven fills, a refused one and a
// clearing must leave exactly eight steps. The values are read from the saved file by outside
// tools, whereas the effect of clearing is read from the session's record.
TEST_P(FormFillSources, EveryKindFilledSavesWhatQpdfPdftkAndPdftotextRead) {
  ASSERT_TRUE(folvex_testing::require_tool("qpdf") && folvex_testing::require_tool("pdftk") &&
              folvex_testing::require_tool("pdftotext"));
  folvex_testing::TempDir dir;
  Session session;
  const std::string original = reportlab_fill_form(dir, GetParam());
  const auto id = session.open("form.pdf", std::nullopt, buffer_of(original), std::nullopt);
  ASSERT_TRUE(id) << id.error().message();
  session.settle(*id);
  // "fruit" is chosen once by the shown text, "Apple", and once by the export value, "plum". Both
  // must be understood: pdftk later reports the export values "apple" and "plum", and the page
  // shows "Apple" and "Plum".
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
  // Both levels are looked up with care, so that a file without a form fails the assertion below
  // instead of dereferencing null.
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
    // Rows of one field carry the same value, so overwriting is harmless here; the appearance
    // states differ per widget and are therefore appended.
    values[name] = text("value");
    const auto *annotation = row.find("annotation");
    const auto *state = annotation ? annotation->find("appearancestate") : nullptr;
    // Widgets without a state, such as those of text fields, add no entry at all.
    if (state && state->string() && !state->string()->empty())
      values[name + " AS"] += *state->string() + " ";
  }
  // qpdf marks text strings with "u:" and writes names with their slash, so this also checks the
  // type: a check box or radio value has to be a name, a text value a string.
  EXPECT_EQ(values["name"], "u:Bea Quinn");
  EXPECT_EQ(values["code"], "u:12345");
  EXPECT_EQ(values["agree"], "/Yes");
  EXPECT_EQ(values["agree AS"], "/Yes ");
  EXPECT_EQ(values["colour"], "/blue");
  // The radio field has two widgets, listed in order: the first is off and the second, "blue", is
  // on. Both must be written, or two buttons could look pressed.
  EXPECT_EQ(values["colour AS"], "/Off /blue ");
  EXPECT_EQ(values["size"], "u:L");

  // The multi-select list's /I, read from its object (qpdf 2 lists objects under "qpdf"):
  // Apple and plum are options 0 and 2.
  const auto objects = run_tool({"qpdf", "--json=2", "--json-key=qpdf", path.string()});
  const auto all = folvex_platform::json::parse(objects.output, 64);
  ASSERT_TRUE(all && all->find("qpdf") && all->find("qpdf")->array());
  std::string indices;
  // The last element of the "qpdf" array maps object keys to objects; what precedes it is a
  // header. Streams have no "value" member, hence the null checks on the way to /T.
  for (const auto &[key, entry] : *(*all->find("qpdf")->array()).back().object()) {
    const auto *value = entry.find("value");
    const auto *title = value ? value->find("/T") : nullptr;
    if (!title || !title->string() || *title->string() != "u:fruit")
      continue;
    if (const auto *items = value->find("/I"); items && items->array())
      for (const auto &i : *items->array())
        indices += std::to_string(static_cast<int>(i.number())) + " ";
  }
  // The indices are in ascending order, and each is followed by a space, the last one too.
  EXPECT_EQ(indices, "0 2 ");

  // pdftk prints a line per selected option, so the list gives two FieldValue lines.
  const auto dump = run_tool({"pdftk", path.string(), "dump_data_fields_utf8"});
  for (const char *line : {"FieldValue: Bea Quinn", "FieldValue: blue", "FieldValue: apple",
                           "FieldValue: plum"})
    EXPECT_NE(dump.output.find(line), std::string::npos) << line << "\n" << dump.output;

  // The drawn text is ours: the form has no /NeedAppearances, so the readers show our streams.
  const auto text = run_tool({"pdftotext", "-layout", path.string(), "-"});
  // The digits of the code are looked for singly, because the layout may put gaps between them,
  // and of the note just the opening words, because it wraps.
  for (const char *shown : {"Bea Quinn", "1", "5", "A longer", "Apple", "Plum"})
    EXPECT_NE(text.output.find(shown), std::string::npos) << shown << "\n" << text.output;

  // Clearing restores the defaults, and undo brings the values back.
  ASSERT_TRUE(session.apply(*id, folvex_engine::edits::ClearForm{}));
  // Holds the list of fields itself, as the record's list is replaced by later edits. The loop
  // looks for the default value, "Ann", which is neither the filled value nor pdftk's "Old Name".
  const auto cleared = session.find(*id)->fields;
  for (const auto &f : *cleared)
    if (f.full_name == "name") {
      EXPECT_EQ(f.values, (std::vector<std::string>{"Ann"}));
    }
  const auto undone = session.undo(*id);
  ASSERT_TRUE(undone);
  // Undo returns the label of the step it took back, which shows that the clearing of all fields
  // was one step.
  EXPECT_EQ(*undone, "Clear form");
  for (const auto &f : *session.find(*id)->fields)
    if (f.full_name == "name") {
      EXPECT_EQ(f.values, (std::vector<std::string>{"Bea Quinn"}));
    }
  // Undoing every fill gives back the file as it was opened, byte for byte.
  for (std::size_t i = 0; i < fills.size(); ++i)
    ASSERT_TRUE(session.undo(*id));
  const auto again = session.save_bytes(*id);
  ASSERT_TRUE(again);
  // Compared inside EXPECT_TRUE, so that a mismatch does not print two whole PDFs.
  EXPECT_TRUE(std::string((*again)->begin(), (*again)->end()) == original);
}

INSTANTIATE_TEST_SUITE_P(MadeByReportlabAndFilledByPdftk, FormFillSources, testing::Bool());

// The fields the record lists after a fill are those a fresh listing of the changed document
// finds, also when other edits of a batch change the form after the fill.
TEST(FormFill, RecordListsTheFieldsAsTheDocumentHasThem) {
  folvex_testing::TempDir dir;
  Session session;
  const auto id = session.open("form.pdf", std::nullopt, buffer_of(reportlab_fill_form(dir, false)),
                               std::nullopt);
  ASSERT_TRUE(id) << id.error().message();
  session.settle(*id);
  // Wraps several edits into one, applied in the order given and under one label.
  const auto batch = [](std::vector<folvex_engine::Edit> edits) {
    return folvex_engine::Edit{folvex_engine::edits::Batch{"Fill", std::move(edits)}};
  };
  using folvex_engine::edits::ClearForm;
  // The last member is what the field "name" must hold after the edit, not a name to look up.
  struct Case {
    const char *what;
    folvex_engine::Edit edit;
    std::vector<std::string> name;
  };
  const std::vector<std::string> names{"name"};
  // The cases run one after another in the same session without undoing, so each starts from the
  // values the one before left. Within a batch the later edit wins: "Cy" followed by a clearing
  // gives the default "Ann", a clearing followed by "Di" gives "Di".
  const Case cases[] = {
      {"one fill", fill_in("name", {FieldValue::Text{"Bea"}}), {"Bea"}},
      {"a fill then a clearing",
       batch({fill_in("name", {FieldValue::Text{"Cy"}}), ClearForm{names}}),
       {"Ann"}},
      {"a clearing then a fill",
       batch({ClearForm{names}, fill_in("name", {FieldValue::Text{"Di"}})}),
       {"Di"}},
      {"two fills",
       batch({fill_in("agree", {FieldValue::Check{true}}),
              fill_in("name", {FieldValue::Text{"Ed"}})}),
       {"Ed"}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    const auto done = session.apply(*id, c.edit);
    ASSERT_TRUE(done) << done.error().message();
    // Looked up again after each edit, so that the list and the document compared are both the
    // current ones.
    const auto *record = session.find(*id);
    const auto fresh = folvex_engine::Neighbours{}.fields_with_adopted(record->editor->doc);
    ASSERT_TRUE(fresh);
    // Compares the entire listing, not just the filled field: a record patched in place after a
    // fill must not drift from what the document would give.
    EXPECT_EQ(*record->fields, fresh->fields);
    for (const auto &f : *record->fields)
      if (f.full_name == "name")
        EXPECT_EQ(f.values, c.name);
  }
}

TEST(FormFill, NumberFormatShowsCurrencyWhileTheValueStaysPlain) {
  ASSERT_TRUE(folvex_testing::require_tool("pdftotext") && folvex_testing::require_tool("mutool"));
  // The field has scripts but no value or appearance, so the text found later can come from
  // nowhere but the fill. The backslashes before the brackets are PDF string escapes and not part
  // of the script.
  const std::string form = one_page_pdf(
      "/AcroForm << /Fields [5 0 R] /DA (/Helv 0 Tf 0 g) >>", "/Annots [5 0 R]",
      {"<< /Type /Annot /Subtype /Widget /FT /Tx /T (price) /Rect [72 600 272 624] /P 3 0 R "
       "/AA << /F << /S /JavaScript /JS (AFNumber_Format\\(2, 0, 0, 0, \"$\", true\\);) >> "
       "/K << /S /JavaScript /JS (AFNumber_Keystroke\\(2, 0, 0, 0, \"$\", true\\);) >> >> >>"});
  Session session;
  const auto id = session.open("price.pdf", std::nullopt, buffer_of(form), std::nullopt);
  ASSERT_TRUE(id);
  session.settle(*id);
  // The format asks for 2 decimals, a comma between thousands and "$" in front, so 1234.5 is drawn
  // as $1,234.50. The stored value has to remain 1234.5, or calculations would read the decorated
  // text.
  ASSERT_TRUE(session.apply(*id, fill_in("price", {FieldValue::Text{"1234.5"}})));
  for (const auto &f : *session.find(*id)->fields)
    EXPECT_EQ(f.values, (std::vector<std::string>{"1234.5"}));
  folvex_testing::TempDir dir;
  const auto saved = session.save_bytes(*id);
  ASSERT_TRUE(saved);
  write_bytes(dir / "price.pdf", **saved);
  const auto text = run_tool({"pdftotext", (dir / "price.pdf").string(), "-"});
  EXPECT_NE(text.output.find("$1,234.50"), std::string::npos) << text.output;
  // A second renderer reads the same file, so the result does not hang on how pdftotext treats
  // form fields.
  const auto drawn = run_tool({"mutool", "draw", "-q", "-F", "txt", (dir / "price.pdf").string()});
  EXPECT_NE(drawn.output.find("$1,234.50"), std::string::npos) << drawn.output;
}

// A total with a calculate script that is not a native function, and an amount it would read.
std::string scripted_total_form() {
  // The first object in the list is number 5 and the second 6, matching the references in /Fields
  // and /Annots. "x" has to be in /CO, since that array says which fields are calculated.
  return one_page_pdf(
      "/AcroForm << /Fields [5 0 R 6 0 R] /CO [5 0 R] >>", "/Annots [5 0 R 6 0 R]",
      {"<< /Type /Annot /Subtype /Widget /FT /Tx /T (x) /Rect [72 600 200 620] /P 3 0 R "
       "/AA << /C << /S /JavaScript /JS (event.value = 2 * this.getField\\(\"a\"\\).value;) >> "
       ">> >>",
       "<< /Type /Annot /Subtype /Widget /FT /Tx /T (a) /Rect [72 500 200 520] /P 3 0 R >>"});
}

TEST(FormFill, CalculateScriptRunsWithTheFillUnlessJavaScriptIsOff) {
  for (const bool off : {false, true}) {
    SCOPED_TRACE(off ? "JavaScript off" : "JavaScript on");
    Session session;
    // Set before the file is opened, so that no script of the document has run by the time the
    // choice counts.
    session.javascript_off = off;
    const auto id =
        session.open("calc.pdf", std::nullopt, buffer_of(scripted_total_form()), std::nullopt);
    ASSERT_TRUE(id);
    session.settle(*id);
    ASSERT_TRUE(session.apply(*id, fill_in("a", {FieldValue::Text{"4"}})));
    // The script neither prints nor fails, so any output here would be an error message or a stray
    // run.
    EXPECT_TRUE(session.take_js_output(*id).empty());
    // With scripts on, 4 is doubled to "8". With them off the field keeps no value at all, not "0"
    // and not an empty string.
    const std::vector<std::string> expected =
        off ? std::vector<std::string>{} : std::vector<std::string>{"8"};
    // Without this flag a missing "x" would let the loop pass without having checked anything.
    bool seen = false;
    for (const auto &f : *session.find(*id)->fields)
      if (f.full_name == "x") {
        seen = true;
        EXPECT_EQ(f.values, expected);
      }
    EXPECT_TRUE(seen);
  }
}

namespace check_styles {

// Six check boxes without appearances, one per caption of the six styles, 40 points apart.
std::string six_styles_form() {
  // The objects are numbered from 5 on, so box i is object 5 + i and the same list of references
  // serves /Fields and /Annots. Left edges run 72, 112, up to 272; each box is 24 points wide and
  // high, from 600 to 624.
  std::string refs, fields;
  std::vector<std::string> objects;
  const char *captions[] = {"4", "l", "8", "u", "n", "H"};
  for (int i = 0; i < 6; ++i) {
    refs += std::to_string(5 + i) + " 0 R ";
    const int x = 72 + 40 * i;
    objects.push_back("<< /Type /Annot /Subtype /Widget /FT /Btn /T (s" + std::to_string(i) +
                      ") /Rect [" + std::to_string(x) + " 600 " + std::to_string(x + 24) +
                      " 624] /P 3 0 R /MK << /BC [0] /CA (" + captions[i] + ") >> >>");
  }
  return one_page_pdf("/AcroForm << /Fields [" + refs + "] >>", "/Annots [" + refs + "]",
                      objects);
}

// No box has an appearance stream, so what is drawn comes from the engine, which takes the mark
// from the caption in /MK. Rendering the saved page is what tells a visible mark from a mere
// change of state.
TEST(FormFill, EveryCheckStyleDrawsItsMarkWhenTurnedOn) {
  ASSERT_TRUE(folvex_testing::require_tool("mutool"));
  Session session;
  const auto id = session.open("styles.pdf", std::nullopt, buffer_of(six_styles_form()),
                               std::nullopt);
  ASSERT_TRUE(id);
  session.settle(*id);
  for (int i = 0; i < 6; ++i)
    ASSERT_TRUE(session.apply(*id, fill_in("s" + std::to_string(i), {FieldValue::Check{true}})));
  folvex_testing::TempDir dir;
  const auto saved = session.save_bytes(*id);
  ASSERT_TRUE(saved);
  write_bytes(dir / "styles.pdf", **saved);
  // Copies the file to the directory named by the variable, for a look by eye; overwriting lets a
  // repeated run succeed.
  if (const char *keep = std::getenv("FOLVEX_SHOTS"))
    fs::copy_file(dir / "styles.pdf", fs::path(keep) / "check-styles.pdf",
                  fs::copy_options::overwrite_existing);
  // At 72 dpi each box's centre (mark) is dark and a point between border and mark is light.
  ASSERT_EQ(run_tool({"mutool", "draw", "-q", "-r", "72", "-c", "rgb", "-o",
                      (dir / "styles.pnm").string(),
                      (dir / "styles.pdf").string()})
                .exit_code,
            0);
  const auto drawn = folvex_testing::read_file(dir / "styles.pnm");
  const auto picture = folvex_testing::read_pnm(std::string(drawn.begin(), drawn.end()));
  // An unreadable picture has to stop the test before any pixel is looked up.
  ASSERT_GT(picture.width, 0);
  for (int i = 0; i < 6; ++i) {
    SCOPED_TRACE(i);
    // At 72 dpi a point is a pixel. Box 1 starts at 112, so its centre is at 124. The vertical
    // centre is 612 in PDF units, counted from the bottom, which is row 792 - 612 = 180 from the
    // top.
    const int cx = 72 + 40 * i + 12, cy = 792 - 612;
    int dark = 0;
    // Scans 9 by 9 pixels around the centre and asks for one dark pixel, since a thin mark may
    // miss the exact middle.
    for (int dy = -4; dy <= 4; ++dy)
      for (int dx = -4; dx <= 4; ++dx)
        dark += picture.at(cx + dx, cy + dy)[0] < 128 ? 1 : 0;
    EXPECT_GT(dark, 0);
    // This point is 9 pixels left of and below the centre, 3 inside the box's edges. Light here
    // shows that the box was not simply filled, which the dark count alone would accept.
    EXPECT_GT(picture.at(cx - 9, cy + 9)[0], 200);
  }
}

} // namespace check_styles

} // namespace
} // namespace folvex_engine_tests
