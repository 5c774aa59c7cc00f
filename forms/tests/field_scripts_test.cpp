// Storing and removing a field's scripts, and writing the changes of a script run that the caller
// started itself.
#include <gtest/gtest.h>

#include <optional>

#include "folvex/forms/scripting.h"
#include "support.h"

namespace field_scripts_tests {

using folvex_forms::scripting::set_field_script;
using folvex_forms_tests::form_doc;
using folvex_forms_tests::stored_text;

// The object a reference entry of a stored dictionary names, as text.
std::string target_text(const folvex_cos::document::Document &doc,
                        const folvex_cos::object::Object *entry) {
  // A missing entry and a value stored inline both end here, so comparing with a script's text
  // also checks that the script was stored as an object of its own.
  if (!entry || !entry->as_ref())
    return "(no reference)";
  return stored_text(doc, *entry->as_ref());
}

// A copy of the dictionary stored under the object number.
folvex_cos::object::Dict dict_of(const folvex_cos::document::Document &doc, std::uint32_t num) {
  // The result is a copy that later writes don't reach, so read it again after each change. An
  // object that is no dictionary gives an empty one, in which every lookup finds nothing.
  const auto *d = doc.get(num)->dict_or_stream_dict();
  return d ? *d : folvex_cos::object::Dict{};
}

// Field a (10) with its widget merged, field b (11) with the two widgets 12 and 13.
folvex_cos::document::Document two_fields(const std::string &co = "") {
  // The page lists 10, 12 and 13. Object 11 is left out because it has no rectangle and only holds
  // what its two widgets share. The co text lands in the form dictionary, which lets a test add a
  // calculation order.
  return form_doc("<< /Fields [10 0 R 11 0 R] " + co + " >>", {"[10 0 R 12 0 R 13 0 R]"},
                  {{10, "<< /T (a) /FT /Tx /Subtype /Widget /Rect [0 0 50 20] >>"},
                   {11, "<< /T (b) /FT /Btn /Ff 65536 /Kids [12 0 R 13 0 R] >>"},
                   {12, "<< /Subtype /Widget /Parent 11 0 R /Rect [0 30 50 50] >>"},
                   {13, "<< /Subtype /Widget /Parent 11 0 R /Rect [0 60 50 80] >>"}});
}

TEST(FieldScripts, EachEventHasItsPlaceAndAnAbsentScriptRemovesIt) {
  for (const auto &[event, key] : {std::pair{"keystroke", "K"}, std::pair{"format", "F"},
                                   std::pair{"validate", "V"}, std::pair{"calculate", "C"}}) {
    SCOPED_TRACE(event);
    // A new document for each event keeps the size check below meaningful: one script must give
    // exactly one entry in /AA.
    auto doc = two_fields();
    ASSERT_TRUE(set_field_script(doc, "a", event, "event.rc = true;"));
    // The copy needs a name because aa points into it; a temporary would be gone by the next line.
    const auto field = dict_of(doc, 10);
    const auto *aa = field.get("AA");
    ASSERT_TRUE(aa && aa->as_dict());
    EXPECT_EQ(aa->as_dict()->size(), 1u);
    EXPECT_EQ(target_text(doc, aa->as_dict()->get(key)), "<</S/JavaScript/JS(event.rc = true;)>>");
    // An empty text is a script too; only no script takes the entry away.
    ASSERT_TRUE(set_field_script(doc, "a", event, ""));
    EXPECT_EQ(target_text(doc, dict_of(doc, 10).get("AA")->as_dict()->get(key)),
              "<</S/JavaScript/JS()>>");
    ASSERT_TRUE(set_field_script(doc, "a", event, std::nullopt));
    EXPECT_FALSE(dict_of(doc, 10).get("AA")) << "an emptied /AA goes";
  }
}

TEST(FieldScripts, OtherAdditionalActionsStay) {
  // Here /AA is a reference to a dictionary that also holds /Fo, and its /K names object 21, which
  // is not among the objects given. Removing the script must work without reading it.
  auto doc = form_doc("<< /Fields [10 0 R] >>", {"[10 0 R]"},
                      {{10, "<< /T (a) /FT /Tx /Subtype /Widget /Rect [0 0 50 20] /AA 20 0 R >>"},
                       {20, "<< /Fo << /S /JavaScript /JS (f) >> /K 21 0 R >>"}});
  ASSERT_TRUE(set_field_script(doc, "a", "keystroke", std::nullopt));
  // The remaining actions are written back inline in the field, where the reference stood, and /Fo
  // keeps its script.
  EXPECT_EQ(stored_text(doc, {10, 0}),
            "<</T(a)/FT/Tx/Subtype/Widget/Rect[0 0 50 20]/AA<</Fo<</S/JavaScript/JS(f)>>>>>>");
}

TEST(FieldScripts, MouseUpGivesEveryWidgetItsOwnAction) {
  auto doc = two_fields();
  ASSERT_TRUE(set_field_script(doc, "b", "mouse_up", "this.print();"));
  // Mouse-up is stored under /A of each widget, not under /AA of the field like the other four
  // events. Both copies stay alive while first and second point into them.
  const auto w1 = dict_of(doc, 12), w2 = dict_of(doc, 13);
  const auto *first = w1.get("A");
  const auto *second = w2.get("A");
  ASSERT_TRUE(first && second && first->as_ref() && second->as_ref());
  // Two separate objects mean that a later edit of one widget's action can't change the other's.
  EXPECT_NE(*first->as_ref(), *second->as_ref());
  EXPECT_EQ(target_text(doc, second), "<</S/JavaScript/JS(this.print\\(\\);)>>");
  EXPECT_FALSE(dict_of(doc, 11).get("A")) << "the field itself is no widget";
  ASSERT_TRUE(set_field_script(doc, "b", "mouse_up", std::nullopt));
  EXPECT_FALSE(dict_of(doc, 12).get("A"));
  EXPECT_FALSE(dict_of(doc, 13).get("A"));
}

TEST(FieldScripts, ACalculatedFieldMovesToTheEndOfTheOrderAndLeavesItWhenRemoved) {
  // Both fields start in the order although neither has a script. Setting one on a moves it from
  // the front to the end, giving 11 then 10, without listing it twice. Removing a and then b
  // empties the list, and the /CO key goes with it.
  auto doc = two_fields("/CO [10 0 R 11 0 R]");
  ASSERT_TRUE(set_field_script(doc, "a", "calculate", "event.value = 1;"));
  // The form dictionary is looked up again from the catalog, object 1, on each call, so every
  // check sees the state after the latest write.
  const auto form = [&] { return stored_text(doc, *dict_of(doc, 1).get("AcroForm")->as_ref()); };
  EXPECT_NE(form().find("/CO[11 0 R 10 0 R]"), std::string::npos) << form();
  ASSERT_TRUE(set_field_script(doc, "a", "calculate", std::nullopt));
  EXPECT_NE(form().find("/CO[11 0 R]"), std::string::npos) << form();
  ASSERT_TRUE(set_field_script(doc, "b", "calculate", std::nullopt));
  EXPECT_EQ(form().find("/CO"), std::string::npos) << form();
}

TEST(FieldScripts, RefusesUnknownFieldsAndEvents) {
  auto doc = two_fields();
  struct Case {
    std::string field, event, message;
  };
  const Case cases[] = {
      {"a", "blur",
       "unknown field event \"blur\" (keystroke, format, validate, calculate, mouse_up)"},
      {"a", "Keystroke",
       "unknown field event \"Keystroke\" (keystroke, format, validate, calculate, mouse_up)"},
      {"zz", "format", "there is no field named \"zz\""},
  };
  for (const Case &c : cases) {
    const auto done = set_field_script(doc, c.field, c.event, "x");
    ASSERT_FALSE(done) << c.event;
    EXPECT_EQ(done.error().message(), c.message);
  }
  // All three cases share one document, so this proves that a refusal comes before anything is
  // written. Event names must match exactly, including their case.
  EXPECT_TRUE(doc.modified_objects().empty());
}

// Answers every calculate script with a fixed value, counting the runs.
struct FixedCalc final : folvex_forms::scripting::Scripts {
  int runs = 0;
  folvex_forms::scripting::ScriptResult run(folvex_forms::scripting::FieldEvent, std::string_view,
                                            const folvex_forms::Field &, std::string_view,
                                            const std::vector<folvex_forms::Field> &) override {
    ++runs;
    // In order: the resulting value, no changes to other fields, no message, and true for
    // accepted.
    return {"42", {}, std::nullopt, true};
  }
};

// The field total uses AFSimple_Calculate, which is worked out natively, while scripted holds free
// JavaScript that has to go to the hook. The two calculated fields therefore show both routes in
// one run.
TEST(ScriptChanges, WritesEveryChangeThenRecalculatesWithTheSameHook) {
  const std::string sum = "/AA << /C << /S /JavaScript /JS (AFSimple_Calculate\\(\"SUM\", "
                          "new Array \\(\"a\"\\)\\);) >> >>";
  auto doc = form_doc(
      "<< /Fields [10 0 R 11 0 R 12 0 R] /CO [11 0 R 12 0 R] >>", {"[10 0 R 11 0 R 12 0 R]"},
      {{10, "<< /T (a) /FT /Tx /Subtype /Widget /Rect [0 0 50 20] >>"},
       {11, "<< /T (total) /FT /Tx /Subtype /Widget /Rect [0 30 50 50] " + sum + " >>"},
       {12, "<< /T (scripted) /FT /Tx /Subtype /Widget /Rect [0 60 50 80] /AA << /C << /S "
            "/JavaScript /JS (event.value = 42) >> >> >>"}});
  folvex_forms::scripting::FieldChange change;
  change.name = "a";
  change.value = std::vector<std::string>{"4"};
  change.readonly = true;
  change.display = 1;
  FixedCalc hook;
  // One change carries a value and the read-only flag together, and the value must arrive although
  // the field ends up read-only.
  ASSERT_TRUE(folvex_forms::scripting::apply_script_changes(doc, {change}, hook));
  const auto listed = folvex_forms::fields_with_adopted(doc);
  const auto *a = folvex_forms_tests::field_named(listed, "a");
  ASSERT_TRUE(a);
  EXPECT_EQ(a->values, std::vector<std::string>{"4"});
  EXPECT_TRUE(a->flags & 1) << "read-only";
  EXPECT_EQ(dict_of(doc, 10).get("F")->as_int(), 6) << "hidden and printed flags";
  // The sum is 4 because recalculation runs after the change to a has been written.
  EXPECT_EQ(folvex_forms_tests::field_named(listed, "total")->values,
            std::vector<std::string>{"4"});
  EXPECT_EQ(folvex_forms_tests::field_named(listed, "scripted")->values,
            std::vector<std::string>{"42"});
  // One run, for scripted alone: neither the native sum nor the plain write to a asks the hook.
  EXPECT_EQ(hook.runs, 1);
}

} // namespace field_scripts_tests
