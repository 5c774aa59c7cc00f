// Field actions: reading the six triggers of a field's first widget, describing each action,
// and writing a set into every widget, keeping actions of other types as they are.
#include <gtest/gtest.h>

#include "folvex/forms/actions.h"
#include "support.h"

namespace field_actions_tests {

using folvex_cos::document::Document;
using folvex_cos::object::Dict;
using folvex_cos::object::ObjRef;
using folvex_forms::actions::ActionList;
using folvex_forms::actions::FieldAction;
using folvex_forms::actions::Trigger;
using folvex_forms_tests::form_doc;
using folvex_forms_tests::stored_text;
namespace actions = folvex_forms::actions;

// A text field "f" with one widget (10) on the first of two pages; the widget's extra entries.
Document one_widget(const std::string &widget, const folvex_forms_tests::Objects &more = {}) {
  // Field and widget are one dictionary here, so the entries a test passes in sit on the field
  // itself. Object 3 is the first page, and the cases below use 4 0 R as the second.
  folvex_forms_tests::Objects objects = {
      {10, "<< /FT /Tx /T (f) /Subtype /Widget /P 3 0 R /Rect [0 0 9 9] " + widget + " >>"}};
  objects.insert(objects.end(), more.begin(), more.end());
  return form_doc("<< /Fields [10 0 R] >>", {"[10 0 R]", ""}, objects);
}

TEST(FieldActions, ReadsEachTriggerAndType) {
  struct Case {
    const char *what;
    std::string widget;
    ActionList expected;
  };
  // The expected lists are in trigger order: mouse up, down, enter, exit, focus, blur. The third
  // case stores its keys as Bl, D, Fo, X, E to show that the order in the file does not matter. It
  // also gives the submit address once as a file specification dictionary and once as a plain
  // string. An action whose /S is missing or is a string instead of a name is left out, and so is
  // a /GoTo with a named destination. In the reset case 10 0 R is the field itself, yet only the
  // strings are read.
  const Case cases[] = {
      {"A before AA U",
       "/A << /S /URI /URI (https://a.example/) >> /AA << /U << /S /Named /N /Print >> >>",
       {{Trigger::MouseUp, {FieldAction::Uri{"https://a.example/"}}}}},
      {"AA U without A",
       "/AA << /U << /S /Named /N /Print >> >>",
       {{Trigger::MouseUp, {FieldAction::Named{"Print"}}}}},
      {"triggers in order",
       "/AA << /Bl << /S /JavaScript /JS (x=1) >> /D << /S /ResetForm >> "
       "/Fo << /S /Hide /T (a) /H false >> /X << /S /SubmitForm /F << /FS /URL /F (http://s/) >> "
       ">> "
       "/E << /S /SubmitForm /F (mailto:x) >> >>",
       {{Trigger::MouseDown, {FieldAction::ResetForm{}}},
        {Trigger::MouseEnter, {FieldAction::SubmitForm{"mailto:x"}}},
        {Trigger::MouseExit, {FieldAction::SubmitForm{"http://s/"}}},
        {Trigger::Focus, {FieldAction::ShowHide{{"a"}, false}}},
        {Trigger::Blur, {FieldAction::JavaScript{"x=1"}}}}},
      {"go to a page",
       "/A << /S /GoTo /D [4 0 R /Fit] >>",
       {{Trigger::MouseUp, {FieldAction::GoToPage{1}}}}},
      {"named destination, no type, string type",
       "/A << /S /GoTo /D (chap) >> /AA << /D << /URI (x) >> /E << /S (URI) >> >>",
       {}},
      {"reset names skip references",
       "/A << /S /ResetForm /Fields [(a) 10 0 R (b)] >>",
       {{Trigger::MouseUp, {FieldAction::ResetForm{{"a", "b"}}}}}},
      {"launch is kept as its type",
       "/A << /S /Launch /F (x.exe) >>",
       {{Trigger::MouseUp, {FieldAction::Other{"Launch"}}}}},
      {"hide defaults to hiding",
       "/A 20 0 R",
       {{Trigger::MouseUp, {FieldAction::ShowHide{{}, true}}}}},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    // Object 20 is added for each case, but only the last one refers to it. It has neither /T nor
    // /H, so the names are empty and hiding is the default.
    Document doc = one_widget(c.widget, {{20, "<< /S /Hide >>"}});
    const auto read = actions::field_actions(doc, "f");
    ASSERT_TRUE(read) << read.error().message();
    EXPECT_EQ(*read, c.expected);
  }
  Document doc = one_widget("");
  // An unknown field is an error that names it, unlike a field without actions, which gives an
  // empty list.
  EXPECT_EQ(actions::field_actions(doc, "g").error().message(), "there is no field named \"g\"");
}

TEST(FieldActions, Descriptions) {
  struct Case {
    FieldAction action;
    std::string text;
  };
  // Pages count from 0 in the action and from 1 in the text, so GoToPage{0} reads as page 1. A
  // reset without names ends without a colon, and a type with no wording of its own is shown by
  // its bare name.
  const Case cases[] = {
      {{FieldAction::JavaScript{"x"}}, "Run a JavaScript"},
      {{FieldAction::Uri{"https://a/"}}, "Open a web link: https://a/"},
      {{FieldAction::ResetForm{}}, "Reset a form"},
      {{FieldAction::ResetForm{{"a", "b"}}}, "Reset a form: a, b"},
      {{FieldAction::Named{"Print"}}, "Execute a menu item: Print"},
      {{FieldAction::GoToPage{0}}, "Go to a page view: page 1"},
      {{FieldAction::ShowHide{{"a", "b"}, true}}, "Hide a field: a, b"},
      {{FieldAction::ShowHide{{"a"}, false}}, "Show a field: a"},
      {{FieldAction::SubmitForm{"http://s/"}}, "Submit a form: http://s/"},
      {{FieldAction::Other{"Launch"}}, "Launch"},
  };
  for (const auto &c : cases)
    EXPECT_EQ(c.action.describe(), c.text);
}

TEST(FieldActions, WritesEachTypeIntoEveryWidget) {
  struct Case {
    FieldAction action;
    std::string written;
  };
  // An address is written as its UTF-8 bytes, so é becomes \303\251. A reset without names leaves
  // /Fields out, while a hide without names still writes an empty /T. Page index 0 becomes a
  // reference to the page object, 3 0 R.
  const Case cases[] = {
      {{FieldAction::JavaScript{"app.alert(1)"}},
       "<</Type/Action/S/JavaScript/JS(app.alert\\(1\\))>>"},
      {{FieldAction::Uri{"https://a/é"}}, "<</Type/Action/S/URI/URI(https://a/\\303\\251)>>"},
      {{FieldAction::ResetForm{}}, "<</Type/Action/S/ResetForm>>"},
      {{FieldAction::ResetForm{{"a"}}}, "<</Type/Action/S/ResetForm/Fields[(a)]>>"},
      {{FieldAction::Named{"NextPage"}}, "<</Type/Action/S/Named/N/NextPage>>"},
      {{FieldAction::GoToPage{0}}, "<</Type/Action/S/GoTo/D[3 0 R/Fit]>>"},
      {{FieldAction::ShowHide{{}, false}}, "<</Type/Action/S/Hide/T[]/H false>>"},
      {{FieldAction::SubmitForm{"http://s/"}},
       "<</Type/Action/S/SubmitForm/F<</FS/URL/F(http://s/)>>/Flags 4>>"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.written);
    // Here the field and its widgets are separate objects, so a write that reached only the first
    // kid would show up at widget 12.
    Document doc =
        form_doc("<< /Fields [10 0 R] >>", {"[11 0 R 12 0 R]"},
                 {{10, "<< /FT /Tx /T (f) /Kids [11 0 R 12 0 R] >>"},
                  {11, "<< /Parent 10 0 R /Subtype /Widget /P 3 0 R /Rect [0 0 9 9] >>"},
                  {12, "<< /Parent 10 0 R /Subtype /Widget /P 3 0 R /Rect [0 9 9 18] >>"}});
    ASSERT_TRUE(actions::set_field_actions(doc, "f", {{Trigger::Focus, c.action}}));
    std::set<std::uint32_t> objects;
    for (std::uint32_t w : {11u, 12u}) {
      const Dict d = *doc.get(w)->as_dict();
      // The action must be stored as a reference under /AA; an action written in place would have
      // no object number to compare.
      const auto ref = *d.get("AA")->as_dict()->reference("Fo");
      objects.insert(ref.num);
      EXPECT_EQ(stored_text(doc, ref), c.written);
    }
    EXPECT_EQ(objects.size(), 2u); // each widget has its own action object
    // Reading looks at the first widget, so this checks that what was written there gives back the
    // same action.
    EXPECT_EQ(actions::field_actions(doc, "f").value(), (ActionList{{Trigger::Focus, c.action}}));
  }
}

TEST(FieldActions, RewritingTheSet) {
  // Launch stays where it was, /U behind it too; an empty set clears the triggers only.
  Document doc = one_widget(
      "/AA 20 0 R /A << /S /Launch >>",
      {{20,
        "<< /U << /S /Named /N /Print >> /K << /S /JavaScript /JS (k) >> /Fo << /S /Named >> >>"}});
  // /A hides the /U behind it, so the list holds the Launch for mouse up and the action under /Fo.
  // /K is none of the six triggers and is not listed.
  ActionList list = actions::field_actions(doc, "f").value();
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list[0].second, FieldAction{FieldAction::Other{"Launch"}});
  ASSERT_TRUE(actions::set_field_actions(doc, "f", list));
  Dict w = *doc.get(10)->as_dict();
  // The Launch is still written in place and has gained no /Type, so it was left alone and not
  // built anew from the type name, which is all the list knows of it.
  EXPECT_EQ(folvex_forms_tests::pdf_text(*w.get("A")), "<</S/Launch>>");
  EXPECT_NE(w.get("AA")->as_dict()->get("U"), nullptr); // kept with the Launch it stands behind
  EXPECT_NE(w.get("AA")->as_dict()->get("K"), nullptr);
  EXPECT_NE(stored_text(doc, {20, 0}).find("/Fo"), std::string::npos); // the old object stays

  // Two Focus pairs: the first is written.
  ASSERT_TRUE(actions::set_field_actions(doc, "f",
                                         {{Trigger::Focus, {FieldAction::Named{"Print"}}},
                                          {Trigger::Focus, {FieldAction::Named{"NextPage"}}},
                                          {Trigger::MouseUp, {FieldAction::Named{"LastPage"}}}}));
  // Mouse up was passed last but is read first, and its new action has replaced the Launch in /A.
  EXPECT_EQ(actions::field_actions(doc, "f").value(),
            (ActionList{{Trigger::MouseUp, {FieldAction::Named{"LastPage"}}},
                        {Trigger::Focus, {FieldAction::Named{"Print"}}}}));

  // By now /A holds a menu action and no longer the Launch, so the empty set takes it away.
  ASSERT_TRUE(actions::set_field_actions(doc, "f", {}));
  w = *doc.get(10)->as_dict();
  EXPECT_EQ(w.get("A"), nullptr);
  // /AA was a reference to object 20 at the start and is now a dictionary inside the widget, which
  // is how the old object could keep its entries. Only /K is left in it.
  EXPECT_EQ(folvex_forms_tests::pdf_text(*w.get("AA")), "<</K<</S/JavaScript/JS(k)>>>>");
  // Clearing a field that has nothing left to clear succeeds too.
  ASSERT_TRUE(actions::set_field_actions(doc, "f", {}));

  // The form has two pages, with indexes 0 and 1. Index 2 is therefore refused, and the message
  // counts from 1.
  const auto refused =
      actions::set_field_actions(doc, "f", {{Trigger::Blur, {FieldAction::GoToPage{2}}}});
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().message(), "the document has no page 3");
}

TEST(FieldActions, MouseUpMovesFromAaUToA) {
  Document doc =
      one_widget("/AA << /U << /S /Named /N /Print >> /K << /S /JavaScript /JS (k) >> >>");
  // Written back unchanged, the action still changes place: it was read from /AA /U and goes to /A
  // as a new object. /U is then dropped, and /K stays because the list does not cover it.
  const ActionList list = actions::field_actions(doc, "f").value();
  ASSERT_TRUE(actions::set_field_actions(doc, "f", list));
  const Dict w = *doc.get(10)->as_dict();
  EXPECT_EQ(stored_text(doc, *w.reference("A")), "<</Type/Action/S/Named/N/Print>>");
  EXPECT_EQ(folvex_forms_tests::pdf_text(*w.get("AA")), "<</K<</S/JavaScript/JS(k)>>>>");
  EXPECT_EQ(actions::field_actions(doc, "f").value(), list);
}

TEST(FieldActions, ScriptsAreWrittenAsText) {
  // A script that is not plain ASCII reads back as it was written.
  Document doc = one_widget("");
  // ö and ß take two bytes each in UTF-8. The comparison below is with the whole string, so a
  // script that came back with each byte as a letter of its own would fail.
  const std::string script = "app.alert(\"Größe\");";
  ASSERT_TRUE(actions::set_field_actions(doc, "f",
                                         {{Trigger::MouseUp, {FieldAction::JavaScript{script}}}}));
  EXPECT_EQ(actions::field_actions(doc, "f").value(),
            (ActionList{{Trigger::MouseUp, {FieldAction::JavaScript{script}}}}));
}

} // namespace field_actions_tests
