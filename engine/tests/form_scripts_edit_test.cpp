// The tab-order and script edits through the session: each one undo step, the calculation run
// after a field script and after a script run's changes, and the saved file clean for qpdf.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "folvex/engine/edit.h"
#include "folvex/engine/session.h"
#include "folvex/forms/read.h"
#include "folvex/forms/scripting.h"
#include "session_test_support.h"

namespace folvex_engine_tests {
namespace {

namespace edits = folvex_engine::edits;
using folvex_engine::Session;

// Fields a (6) and b (7) on the page, b listed first in /Annots; total (8) has no script yet.
std::string scripted_form() {
  // Objects are numbered by position from 1, so the two fillers put the fields at 6, 7 and 8. "a"
  // lies higher on the page than "b" but comes later in /Annots, which lets the tests tell the
  // order of /Annots from the order by position.
  return make_pdf({
      "<< /Type /Catalog /Pages 2 0 R /AcroForm << /Fields [6 0 R 7 0 R 8 0 R] >> >>",
      "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Annots [7 0 R 6 0 R 8 0 R] "
      "/Tabs /S >>",
      "<< /Type /Foo >>",
      "<< /Type /Foo >>",
      "<< /T (a) /FT /Tx /Type /Annot /Subtype /Widget /P 3 0 R /Rect [10 700 110 720] /V (2) >>",
      "<< /T (b) /FT /Tx /Type /Annot /Subtype /Widget /P 3 0 R /Rect [10 600 110 620] /V (3) >>",
      "<< /T (total) /FT /Tx /Type /Annot /Subtype /Widget /P 3 0 R /Rect [10 500 110 520] >>",
  });
}

// Looks the record up on each call, so a check after an edit reads the current document. The id
// must be that of an open file, as the result is dereferenced unchecked.
const folvex_cos::document::Document &doc_of(Session &session, folvex_engine::DocId id) {
  return session.find(id)->editor->doc;
}

// Reads from the document itself and not from the session's stored list. A missing field gives
// "(no field)", which keeps it apart from a field without a value, whose list is empty.
std::vector<std::string> values(Session &session, folvex_engine::DocId id,
                                const std::string &name) {
  for (const auto &f : folvex_forms::fields_with_adopted(doc_of(session, id)).fields)
    if (f.name == name)
      return f.values;
  return {"(no field)"};
}

// Places each field's name at the tab position of its first widget, which is enough as every field
// here has one widget. A position nobody claims stays an empty string and so fails the comparison.
std::vector<std::string> tab_names(Session &session, folvex_engine::DocId id) {
  const auto listed = folvex_forms::fields_with_adopted(doc_of(session, id));
  std::vector<std::string> out(listed.fields.size());
  for (const auto &f : listed.fields)
    if (!f.widgets.empty() && f.widgets[0].tab < out.size())
      out[f.widgets[0].tab] = f.name;
  return out;
}

// Eight edits are tried but five are recorded: the repeated move changes nothing and two are
// refused. The list of labels at the end depends on that count, so an edit added here needs its
// label there, in reverse order.
TEST(FormScriptEdits, EachEditIsOneUndoStepAndTheSaveIsClean) {
  ASSERT_TRUE(folvex_testing::require_tool("qpdf"));
  Session session;
  const auto id = session.open("form.pdf", std::nullopt, buffer_of(scripted_form()), std::nullopt);
  ASSERT_TRUE(id) << id.error().message();
  session.settle(*id);
  using Names = std::vector<std::string>;
  EXPECT_EQ(tab_names(session, *id), (Names{"b", "a", "total"}));

  // True moves the field towards the front: "a" changes places with "b", and "total" stays last.
  ASSERT_TRUE(session.apply(*id, edits::MoveInTabOrder{"a", true}));
  EXPECT_EQ(tab_names(session, *id), (Names{"a", "b", "total"}));
  // Already first: nothing is written and no undo step is recorded (the list below has none).
  ASSERT_TRUE(session.apply(*id, edits::MoveInTabOrder{"a", true}));
  EXPECT_EQ(tab_names(session, *id), (Names{"a", "b", "total"}));

  const std::string sum = R"(AFSimple_Calculate("SUM", new Array ("a", "b"));)";
  // Storing the script also runs the calculation, so 2 + 3 gives "5" without any fill. The result
  // belongs to the same undo step as the script.
  ASSERT_TRUE(session.apply(*id, edits::SetFieldScript{"total", "calculate", sum}));
  EXPECT_EQ(values(session, *id, "total"), Names{"5"}) << "calculated as the script is stored";

  folvex_forms::scripting::FieldChange change;
  change.name = "a";
  change.value = Names{"10"};
  // The edit carries the changes a script run produced, not the script. With "a" at 10 and "b"
  // still 3, the total follows to 13 within this one step.
  ASSERT_TRUE(session.apply(*id, edits::RunJavaScript{{change}}));
  EXPECT_EQ(values(session, *id, "a"), Names{"10"});
  EXPECT_EQ(values(session, *id, "total"), Names{"13"}) << "recalculated after the changes";

  ASSERT_TRUE(session.apply(*id, edits::SetDocumentJavaScript{"init", "var x = 1;"}));
  EXPECT_EQ(folvex_forms::scripting::document_scripts_named(doc_of(session, *id)),
            (std::vector<std::pair<std::string, std::string>>{{"init", "var x = 1;"}}));
  ASSERT_TRUE(session.apply(*id, edits::SetTabOrder{{0}, 0}));
  // Reads /Tabs from the page, which is object 3, each time it is called, so the same helper
  // serves before and after the undoing.
  const auto page_tabs = [&] {
    const auto page = doc_of(session, *id).get(3);
    const auto name = page->dict_or_stream_dict()->name("Tabs");
    return name ? std::string(*name) : std::string("(none)");
  };
  EXPECT_EQ(page_tabs(), "R");

  // "blur" is not among the accepted events, and the message lists those that are. The script
  // stored under "calculate" must survive the refusal.
  const auto refused = session.apply(*id, edits::SetFieldScript{"total", "blur", "x"});
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().message(),
            "unknown field event \"blur\" (keystroke, format, validate, calculate, mouse_up)");
  // The file has a plain form without XFA, so there is no form script to run.
  const auto xfa = session.apply(*id, edits::RunFormScript{"form1", "click"});
  ASSERT_FALSE(xfa);
  EXPECT_EQ(xfa.error().message(), "this is not a laid-out XFA form, or JavaScript is off");

  folvex_testing::TempDir dir;
  const auto saved = session.save_bytes(*id);
  ASSERT_TRUE(saved) << saved.error().message();
  const auto path = dir / "scripted.pdf";
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char *>((*saved)->data()),
             static_cast<std::streamsize>((*saved)->size()));
  const auto check = folvex_testing::run_tool({"qpdf", "--check", path.string()});
  EXPECT_EQ(check.exit_code, 0) << check.output;

  // Undone one step at a time, newest first, each under its own label.
  const std::vector<std::string> labels = {"Set tab order", "Edit document JavaScript",
                                           "Run JavaScript", "Edit script of total",
                                           "Set tab order"};
  for (const auto &label : labels) {
    const auto undone = session.undo(*id);
    ASSERT_TRUE(undone) << undone.error().message();
    EXPECT_EQ(*undone, label);
  }
  // Everything is back as opened: /Tabs is S again, "b" leads, and the total has lost its
  // calculated value together with its script.
  EXPECT_EQ(page_tabs(), "S");
  EXPECT_EQ(tab_names(session, *id), (Names{"b", "a", "total"}));
  EXPECT_TRUE(values(session, *id, "total").empty());
  EXPECT_FALSE(session.undo(*id)) << "nothing further to undo";
}

} // namespace
} // namespace folvex_engine_tests
