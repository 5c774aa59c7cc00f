// Push-button actions: scripts recognised by their text, and action dictionaries.
#include <gtest/gtest.h>

#include "folvex/forms/read.h"
#include "support.h"

namespace button_tests {

using folvex_cos::object::ObjRef;
using folvex_forms::af::button_script;
using folvex_forms::af::ButtonAction;
using folvex_forms::af::LayerOp;

TEST(ButtonScript, RecognisedScripts) {
  struct Case {
    std::string script;
    ButtonAction action;
  };
  // Leading blanks and missing or repeated semicolons do not prevent a match. Arguments to print
  // are dropped, and the bracket inside the quoted title must not be taken for the end of the
  // call. Escapes in strings are decoded, so the alert text holds a real line break. The short
  // forms are not all accepted: pageNum-- is known without "this.", but pageNum=0 is not, and an
  // alert whose argument is an object stays a script. What stays a script keeps its text with the
  // outer blanks removed.
  const Case cases[] = {
      {"this.print({bUI: true});", {ButtonAction::Named{"Print"}}},
      {"  print();", {ButtonAction::Named{"Print"}}},
      {"this.print({bUI: true, cTitle: ')'}) ; ;", {ButtonAction::Named{"Print"}}},
      {R"(this.resetForm(["a", "b"]);)", {ButtonAction::ResetForm{{"a", "b"}, false}}},
      {"this.resetForm();", {ButtonAction::ResetForm{{}, false}}},
      {R"(resetForm("c"))", {ButtonAction::ResetForm{{"c"}, false}}},
      {R"(app.alert("Hello\n there"))", {ButtonAction::Alert{"Hello\n there"}}},
      {"app.alert({cMsg: 'x'})", {ButtonAction::JavaScript{"app.alert({cMsg: 'x'})"}}},
      {R"(app.launchURL("https://example.org/", true);)",
       {ButtonAction::Uri{"https://example.org/"}}},
      {"event.target.buttonImportIcon();", {ButtonAction::ImportIcon{}}},
      {"  this.pageNum ++ ;;", {ButtonAction::Named{"NextPage"}}},
      {"pageNum--", {ButtonAction::Named{"PrevPage"}}},
      {"this.pageNum = 0;", {ButtonAction::Named{"FirstPage"}}},
      {"pageNum=0", {ButtonAction::JavaScript{"pageNum=0"}}},
      {"\n  var x = 1;\t", {ButtonAction::JavaScript{"var x = 1;"}}},
      {"app.alert('Done');; ", {ButtonAction::Alert{"Done"}}},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.script);
    EXPECT_EQ(button_script(c.script), c.action);
  }
}

// A script that does anything besides its one recognised call runs whole as JavaScript: taking
// it for the call's shortcut would drop its other statements.
TEST(ButtonScript, FurtherStatementsRunAsJavaScript) {
  // The extra code stands before the call, after it, or is joined to it by an operator or a
  // condition. Two recognised calls in a row are no exception, since an action can hold only one
  // of them.
  const std::string scripts[] = {
      R"(getField("note").value = "Filled by the button"; app.alert("Done"))",
      R"(app.alert("Done"); getField("note").value = "x";)",
      "app.alert('a'); app.alert('b')",
      "x = 1;this.print(true)",
      "x = 1; this.print(true)",
      "this.print(); x = 1",
      "print() || x()",
      "this.resetForm(); this.getField('a').value = 1",
      "if (ok) this.resetForm()",
      R"(app.launchURL("https://example.org/"); app.alert("sent"))",
      "app.alert('a') + 1",
  };
  for (const auto &script : scripts) {
    SCOPED_TRACE(script);
    // The script is wrapped in blanks that the expected text lacks: they are trimmed, while
    // everything between them must survive unchanged, inner semicolons and spacing included.
    EXPECT_EQ(button_script(" " + script + "\n"), ButtonAction{ButtonAction::JavaScript{script}});
  }
}

// A push button (10) whose field dictionary carries `action`, on one page; objects 20 on are the
// caller's.
folvex_cos::document::Document button_doc(const std::string &field_entries,
                                          const folvex_forms_tests::Objects &more = {}) {
  // Field and widget share one dictionary here, so an action in the given entries belongs to both.
  // The form has three pages, objects 3, 4 and 5, which the page destinations in the tests rely
  // on.
  folvex_forms_tests::Objects objects = {
      {10,
       "<< /FT /Btn /Ff 65536 /T (b) /Rect [0 0 10 10] /Subtype /Widget " + field_entries + " >>"}};
  objects.insert(objects.end(), more.begin(), more.end());
  return folvex_forms_tests::form_doc("<< /Fields [10 0 R] >>", {"[10 0 R]", "", ""}, objects);
}

// An empty result is also what many cases expect, so a document that does not list exactly one
// field has to be reported as a failure here; otherwise it could pass for a button without an
// action.
std::optional<ButtonAction> action_of(const folvex_cos::document::Document &doc) {
  const auto fields = folvex_forms::fields_with_adopted(doc);
  if (fields.fields.size() != 1) {
    ADD_FAILURE() << "expected one field";
    return std::nullopt;
  }
  return fields.fields[0].button;
}

TEST(ButtonAction, ActionDictionaries) {
  struct Case {
    std::string entries;
    // Objects that the entries refer to. /A itself and /JS are followed through a reference, but
    // /S and /N are not: even when the reference leads to the right name, no action results.
    folvex_forms_tests::Objects objects;
    // Empty when no action is recognised. A GoTo holds a page index from 0, so a destination of 5
    // 0 R, the third page, becomes 2; an object that is no page gives no action.
    std::optional<ButtonAction> action;
  };
  // Field references are turned into names in two ways. Hide joins the names up the /Parent chain,
  // giving "address.city", whereas ResetForm takes the object's own /T, "city". ResetForm also
  // accepts strings and names and skips the number 5; its flag is set by /Flags 1, with which the
  // list means the fields to leave out. Hide hides unless /H is false. In /State an operation
  // holds for every reference up to the next name, so Toggle covers 6 and 7, and the reference
  // after the unknown /Foo is dropped.
  const Case cases[] = {
      {"/A << /S /URI /URI (https://a.example/) >>",
       {},
       ButtonAction{ButtonAction::Uri{"https://a.example/"}}},
      // /A is read and /AA is not looked at, even when /A is not recognised.
      {"/A << /S /Launch >> /AA << /U << /S /Named /N /Print >> >>", {}, std::nullopt},
      {"/AA << /U << /S /Named /N /Print >> >>", {}, ButtonAction{ButtonAction::Named{"Print"}}},
      {"/A << /S /Named /N 20 0 R >>", {{20, "/Print"}}, std::nullopt},
      {"/A << /S 20 0 R /N /Print >>", {{20, "/Named"}}, std::nullopt},
      {"/A 20 0 R", {{20, "<< /S /GoTo /D [5 0 R /Fit] >>"}}, ButtonAction{ButtonAction::GoTo{2}}},
      {"/A << /S /GoTo /D (named) >>", {}, std::nullopt},
      {"/A << /S /GoTo /D [9 0 R /Fit] >>", {}, std::nullopt},
      // A page number is kept past the last page (the view clamps it); a negative one is not.
      {"/A << /S /GoTo /D [7 /Fit] >>", {}, ButtonAction{ButtonAction::GoTo{7}}},
      {"/A << /S /GoTo /D [0 /XYZ null null 0] >>", {}, ButtonAction{ButtonAction::GoTo{0}}},
      {"/A << /S /GoTo /D [-1 /Fit] >>", {}, std::nullopt},
      {"/A << /S /Hide /T [21 0 R (plain)] >>",
       {{20, "<< /T (address) /Kids [21 0 R] >>"}, {21, "<< /T (city) /Parent 20 0 R >>"}},
       ButtonAction{ButtonAction::Hide{{"address.city", "plain"}, true}}},
      {"/A << /S /Hide /T 21 0 R /H false >>",
       {{20, "<< /T (address) >>"}, {21, "<< /T (city) /Parent 20 0 R >>"}},
       ButtonAction{ButtonAction::Hide{{"address.city"}, false}}},
      // A /Parent loop stops at the repeated reference with the names collected so far.
      {"/A << /S /Hide /T [21 0 R] >>",
       {{20, "<< /T (a) /Parent 21 0 R >>"}, {21, "<< /T (b) /Parent 20 0 R >>"}},
       ButtonAction{ButtonAction::Hide{{"a.b"}, true}}},
      {"/A << /S /ResetForm /Fields [21 0 R (x) /y 5] /Flags 1 >>",
       {{20, "<< /T (address) >>"}, {21, "<< /T (city) /Parent 20 0 R >>"}},
       ButtonAction{ButtonAction::ResetForm{{"city", "x", "y"}, true}}},
      {"/A << /S /ResetForm >>", {}, ButtonAction{ButtonAction::ResetForm{{}, false}}},
      {"/A << /S /JavaScript /JS (this.print\\(\\)) >>",
       {},
       ButtonAction{ButtonAction::Named{"Print"}}},
      {"/A << /S /JavaScript /JS 20 0 R >>",
       {{20, "<< /Length 14 >>\nstream\napp.alert('s')\nendstream"}},
       ButtonAction{ButtonAction::Alert{"s"}}},
      {"/A << /S /JavaScript >>", {}, std::nullopt},
      {"/A << /S /SubmitForm /F << /FS /URL /F (https://s.example/) >> >>",
       {},
       ButtonAction{ButtonAction::Submit{"https://s.example/"}}},
      {"/A << /S /SubmitForm /F << /FS /URL >> >>", {}, ButtonAction{ButtonAction::Submit{""}}},
      {"/A << /S /SubmitForm /F (file.fdf) >>", {}, ButtonAction{ButtonAction::Submit{"file.fdf"}}},
      {"/A << /S /SetOCGState /State [/OFF 5 0 R /Toggle 6 0 R 7 0 R /Foo 8 0 R] /PreserveRB false "
       ">>",
       {},
       ButtonAction{ButtonAction::SetOcgState{{{LayerOp::Off, ObjRef{5, 0}},
                                               {LayerOp::Toggle, ObjRef{6, 0}},
                                               {LayerOp::Toggle, ObjRef{7, 0}}},
                                              false}}},
      {"/A << /S /Thread >>", {}, std::nullopt},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.entries);
    EXPECT_EQ(action_of(button_doc(c.entries, c.objects)), c.action);
  }
}

TEST(ButtonAction, WidgetActionsWhenTheFieldHasNone) {
  // A field with two widgets: the first widget without an action is passed over.
  const auto doc = folvex_forms_tests::form_doc(
      "<< /Fields [10 0 R] >>", {"[11 0 R 12 0 R]"},
      {{10, "<< /FT /Btn /Ff 65536 /T (b) /Kids [11 0 R 12 0 R] >>"},
       {11, "<< /Subtype /Widget /Parent 10 0 R /Rect [0 0 1 1] >>"},
       {12,
        "<< /Subtype /Widget /Parent 10 0 R /Rect [0 0 1 1] /A << /S /Named /N /NextPage >> >>"}});
  EXPECT_EQ(action_of(doc), ButtonAction{ButtonAction::Named{"NextPage"}});
  // A check box has no button action whatever it carries.
  const auto check = folvex_forms_tests::form_doc(
      "<< /Fields [10 0 R] >>", {"[10 0 R]"},
      {{10, "<< /FT /Btn /T (c) /Rect [0 0 1 1] /A << /S /Named /N /Print >> >>"}});
  // The same kind of action dictionary that works on a push button is ignored here, because the
  // field has no /Ff to make it one.
  EXPECT_EQ(action_of(check), std::nullopt);
}

TEST(ButtonAction, ManyLayerSwitchesAreCutAt1024) {
  std::string state = "[/ON";
  // With the operation name the array has 2001 entries, well past the cut. The references are all
  // the same, and the count of 1023 also shows that repeats are kept and not merged.
  for (int i = 0; i < 2000; ++i)
    state += " 5 0 R";
  state += "]";
  const auto action = action_of(button_doc("/A << /S /SetOCGState /State " + state + " >>"));
  ASSERT_TRUE(action);
  // Gives null if the action is of another kind, hence the assertion before it is used. The
  // pointer leads into the local action, which has to outlive it.
  const auto *set = std::get_if<ButtonAction::SetOcgState>(&action->value);
  ASSERT_TRUE(set);
  EXPECT_EQ(set->ops.size(), 1023u); // the first of the 1024 entries read is the operation
}

} // namespace button_tests
