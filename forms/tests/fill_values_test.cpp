// Writing values: every refusal with its quoted texts, the written keys, merged appearance
// dictionaries, the entry scripts through the hook, native calculations, the calculation order
// and resets.
#include <gtest/gtest.h>

#include "folvex/forms/write.h"
#include "support.h"

namespace folvex_forms_tests {
namespace {

using folvex_forms::FieldValue;
using folvex_forms::scripting::FieldEvent;
using folvex_forms::scripting::ScriptResult;
namespace af = folvex_forms::af;

// The wrapper matters as much as the content: a field checks which form of value it is given, so
// the text "x" and a one-item choice of "x" can meet different answers.
FieldValue fill_text(std::string s) { return FieldValue{FieldValue::Text{std::move(s)}}; }
FieldValue fill_check(bool on) { return FieldValue{FieldValue::Check{on}}; }
FieldValue fill_choice(std::vector<std::string> v) {
  return FieldValue{FieldValue::Choice{std::move(v)}};
}

// One page whose widgets are objects 5 onward, each a field unless it has a /Parent.
folvex_cos::document::Document fill_form(const std::vector<std::string> &widgets,
                                         const std::string &extra_acroform = "",
                                         const Objects &more = {}) {
  // The same list of references serves as the form's /Fields and as the page's annotations.
  std::string refs;
  Objects objects;
  for (std::size_t i = 0; i < widgets.size(); ++i) {
    // Object numbers follow from the position, so widgets[2] is object 7. The tests write these
    // numbers into /Kids, /Parent and /CO by hand, and adding a widget in front shifts them all.
    refs += std::to_string(5 + i) + " 0 R ";
    objects.emplace_back(5 + i, "<< /Type /Annot /Subtype /Widget /P 3 0 R " + widgets[i] + " >>");
  }
  // Extra objects bring their own numbers, which must not meet those of the widgets. With an extra
  // object 9 there is room for four widgets, 5 to 8.
  objects.insert(objects.end(), more.begin(), more.end());
  return form_doc("<< /Fields [" + refs + "] " + extra_acroform + " >>", {"[" + refs + "]"},
                  objects);
}

std::string value_text(const folvex_cos::document::Document &doc, std::uint32_t num,
                       const char *key = "V") {
  // The object is held in a variable because v points into it.
  const auto object = doc.get(num);
  const auto *v = object->dict_or_stream_dict()->get(key);
  if (!v)
    return "(none)";
  // The slash keeps a name apart from a string with the same letters, so "/Off" can't be mistaken
  // for the text Off.
  if (const auto name = v->as_name())
    return "/" + std::string(*name);
  if (const auto *s = v->as_string())
    return s->to_text();
  if (const auto *a = v->as_array()) {
    std::string out;
    // Items must be strings or integers. Each one ends with a semicolon, so the indices 1 and 0
    // read "1;0;" and an empty array gives an empty text, unlike a missing key.
    for (const auto &item : *a)
      out += (item.as_string() ? item.as_string()->to_text() : std::to_string(*item.as_int())) +
             ";";
    return out;
  }
  return "?";
}

// A hook that answers every run with the prepared result, and remembers what it was asked.
class ScriptedHook final : public folvex_forms::scripting::Scripts {
public:
  // This must be set before the first run, since calling an empty std::function throws.
  std::function<ScriptResult(FieldEvent, std::string_view)> answer;
  std::vector<std::string> asked;
  ScriptResult run(FieldEvent event, std::string_view script, const folvex_forms::Field &field,
                   std::string_view value, const std::vector<folvex_forms::Field> &) override {
    // An entry reads event, field name, value, such as "Validate x v!". It is stored before the
    // answer is made, so the list shows the order of the calls and what each one was given.
    asked.push_back(std::string(folvex_forms::scripting::event_name(event)) + " " + field.name +
                    " " + std::string(value));
    return answer(event, value);
  }
};

// Every row gets its own document, and the whole message is compared, so a row also shows which
// rule applies first. Check(true) on a text field is refused by its type, for example, while a
// check box with an unusable text is told which values it takes.
TEST(FillRefusals, EachQuotesTheNameAndTheValue) {
  struct Case {
    std::string widget;
    FieldValue value;
    std::string message;
  };
  // Options are quoted by their display text, Apple rather than a. The radio flags 49152 are 32768
  // + 16384, and with the extra bit a selected group refuses to be turned off. The rows with /AP
  // point to object 9, an empty dictionary that is enough for the state names to be found.
  const std::vector<Case> cases = {
      {"/FT /Tx /T (a\"b) /MaxLen 2", fill_text("abc"), R"("a\"b" takes at most 2 characters)"},
      {"/FT /Tx /T (x)", fill_check(true), R"("x" is a Text field and can't take Check(true))"},
      {"/FT /Ch /T (l) /Opt [(a)]", FieldValue{FieldValue::Radio{"a"}},
       R"("l" is a List field and can't take Radio(Some("a")))"},
      {"/FT /Btn /Ff 65536 /T (b)", fill_text("x"), R"("b" is a button; it has no value)"},
      {"/FT /Sig /T (s)", fill_text("x"),
       R"("s" is a signature field; sign it with Fill & Sign or a digital ID)"},
      {"/FT /Ch /T (l) /Opt [[(a) (Apple)] [(b) (Banana)]]", fill_choice({"Banana", "a"}),
       R"("l" takes a single value)"},
      {"/FT /Ch /Ff 131072 /T (c) /Opt [[(a) (Apple)] [(b) (Banana)]]", fill_text("pear"),
       R"("c" has no option "pear" (options: Apple, Banana))"},
      {"/FT /Btn /T (k) /AP << /N << /On 9 0 R /Off 9 0 R >> >>", fill_text("maybe"),
       R"("k" is a check box: use true or false)"},
      {"/FT /Btn /T (k)", fill_choice({}), R"("k" is a check box: use true or false)"},
      {"/FT /Btn /Ff 32768 /T (r) /AP << /N << /1 9 0 R >> >>", fill_check(true),
       R"("r" is a radio group: choose one of its options)"},
      {"/FT /Btn /Ff 49152 /T (r) /V /1 /AP << /N << /1 9 0 R >> >>", fill_check(false),
       R"("r" must keep one option selected)"},
      {"/FT /Btn /Ff 32768 /T (r) /AP << /N << /1 9 0 R >> >>", fill_text("7"),
       R"("r" has no option "7" (options: 1))"},
      {"/FT /Tx /T (ro) /Ff 1", fill_text("x"), R"("ro" is read-only)"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.message);
    auto doc = fill_form({c.widget + " /Rect [0 0 100 20]"}, "", {{9, "<< >>"}});
    // The name comes from the listing, so a row states it once, in its /T entry.
    const auto name = folvex_forms::fields_with_adopted(doc).fields.at(0).name;
    // Without scripts, a refusal can only come from the field's own rules.
    folvex_forms::scripting::NoScripts none;
    const auto done = folvex_forms::set_value_with(doc, name, c.value, none);
    ASSERT_FALSE(done);
    EXPECT_EQ(done.error().message(), c.message);
  }
  auto doc = fill_form({"/FT /Tx /T (x) /Rect [0 0 9 9]"});
  folvex_forms::scripting::NoScripts none;
  EXPECT_EQ(folvex_forms::set_value_with(doc, "y", fill_text(""), none).error().message(),
            R"(there is no field named "y")");
}

TEST(FillWrites, StoresValuesIndicesAndStates) {
  folvex_forms::scripting::NoScripts none;
  // A two-character text of accented letters passes a MaxLen of 2; an empty one removes /V, /RV.
  auto text = fill_form({"/FT /Tx /T (t) /MaxLen 2 /RV (x) /Rect [0 0 100 20]"});
  // The two letters take four bytes in UTF-8, so the limit must count characters, not bytes.
  ASSERT_TRUE(folvex_forms::set_value_with(text, "t", fill_text("\xc3\xa9\xc3\xa8"), none));
  EXPECT_EQ(value_text(text, 5), "\xc3\xa9\xc3\xa8");
  ASSERT_TRUE(folvex_forms::set_value_with(text, "t", fill_text(""), none));
  EXPECT_EQ(value_text(text, 5), "(none)");
  EXPECT_EQ(value_text(text, 5, "RV"), "(none)");

  auto list = fill_form({"/FT /Ch /Ff 2097152 /T (l) /Opt [[(a) (Apple)] [(b) (Banana)]] "
                         "/Rect [0 0 100 40]"});
  // A choice may name an option by its display text or its export value: Banana is found as b, and
  // a as itself. The export values are stored in the order given, and /I holds the matching
  // indices in that same order.
  ASSERT_TRUE(folvex_forms::set_value_with(list, "l", fill_choice({"Banana", "a"}), none));
  EXPECT_EQ(value_text(list, 5), "b;a;");
  EXPECT_EQ(value_text(list, 5, "I"), "1;0;");

  // 393216 is 131072 + 262144. With the extra bit the combo takes text that is no option, which
  // the refusal table shows being turned down for 131072 alone. The old /I must go, because it
  // would still point at option 0.
  auto combo = fill_form({"/FT /Ch /Ff 393216 /T (c) /Opt [(a)] /I [0] /Rect [0 0 100 20]"});
  ASSERT_TRUE(folvex_forms::set_value_with(combo, "c", fill_text("typed"), none));
  EXPECT_EQ(value_text(combo, 5), "typed");
  EXPECT_EQ(value_text(combo, 5, "I"), "(none)");

  // A check box turns on with its first widget's state, whatever state the text names.
  auto check = fill_form({"/FT /Btn /T (k) /Kids [6 0 R 7 0 R]",
                          "/Parent 5 0 R /Rect [0 0 9 9] /AP << /N << /A 9 0 R /Off 9 0 R >> >>",
                          "/Parent 5 0 R /Rect [0 0 9 9] /AP << /N << /B 9 0 R /Off 9 0 R >> >>"},
                         "", {{9, "<< >>"}});
  // The spaces around B are ignored. B is the second widget's state, yet the stored value is /A,
  // and the second widget goes off because it has no state A.
  ASSERT_TRUE(folvex_forms::set_value_with(check, "k", fill_text(" B "), none));
  EXPECT_EQ(value_text(check, 5), "/A");
  EXPECT_EQ(value_text(check, 6, "AS"), "/A");
  EXPECT_EQ(value_text(check, 7, "AS"), "/Off");
  // The word "unchecked" is understood as off, while "maybe" in the refusal table is not
  // understood at all.
  ASSERT_TRUE(folvex_forms::set_value_with(check, "k", fill_text("unchecked"), none));
  EXPECT_EQ(value_text(check, 5), "/Off");

  // A widget without /AP gets on and off states named after the requested state.
  auto bare = fill_form({"/FT /Btn /T (k) /Rect [0 0 12 12]"});
  ASSERT_TRUE(folvex_forms::set_value_with(bare, "k", fill_check(true), none));
  EXPECT_EQ(value_text(bare, 5, "AS"), "/Yes");
  // Reading the fields again proves that an appearance was really created: the on state is found
  // there, not just in /AS.
  const auto fields = folvex_forms::fields_with_adopted(bare);
  EXPECT_EQ(fields.fields[0].widgets[0].on_state, "Yes");

  // Radio widgets that share an on state turn on together; /Opt maps export values to states.
  auto radio = fill_form(
      {"/FT /Btn /Ff 32768 /T (r) /Opt [(red) (red) (blue)] /Kids [6 0 R 7 0 R 8 0 R]",
       "/Parent 5 0 R /Rect [0 0 9 9] /AP << /N << /0 9 0 R /Off 9 0 R >> >>",
       "/Parent 5 0 R /Rect [0 0 9 9] /AP << /N << /0 9 0 R /Off 9 0 R >> >>",
       "/Parent 5 0 R /Rect [0 0 9 9] /AP << /N << /2 9 0 R /Off 9 0 R >> >>"},
      "", {{9, "<< >>"}});
  ASSERT_TRUE(folvex_forms::set_value_with(radio, "r", fill_text("blue"), none));
  EXPECT_EQ(value_text(radio, 5), "/2");
  ASSERT_TRUE(folvex_forms::set_value_with(radio, "r", fill_text("red"), none));
  EXPECT_EQ(value_text(radio, 6, "AS") + value_text(radio, 7, "AS") + value_text(radio, 8, "AS"),
            "/0/0/Off");
}

// The new /N replaces the old one, and the old /D keeps the states that the new /N also has. With
// Off and Yes in /N, the old On is dropped from /D and Off stays. A /N that is a single stream has
// no states, so /D disappears altogether.
TEST(FillAppearances, MergesNewStatesIntoTheCurrentDictionary) {
  struct Case {
    std::string new_n;
    std::string down_keys; // the /D entry's keys after the merge, or "(none)"
  };
  const std::vector<Case> cases = {
      {"<< /On 9 0 R /Off 9 0 R >>", "On Off "}, {"<< /Off 9 0 R /Yes 9 0 R >>", "Off "},
      {"9 0 R", "(none)"}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.new_n);
    const auto doc = folvex_testing::open_objects(
        {{1, "<< /Type /Catalog >>"},
         {5, "<< /AP << /N 9 0 R /D << /On 9 0 R /Off 9 0 R >> /R << /On 9 0 R >> >> >>"},
         {8, "<< /N " + c.new_n + " >>"},
         {9, "<< /Length 0 >>\nstream\n\nendstream"}});
    const auto entries = doc.get(8);
    // Object 5 holds the current appearance and object 8 the new entries. The merge returns a
    // dictionary and takes the document as const, so storing the result is left to the caller.
    const auto merged = folvex_forms::merged_appearance(doc, {5, 0}, *entries->as_dict());
    // Starting from "(none)" tells a missing /D from one that is present but empty, which would
    // give an empty text.
    std::string keys = "(none)";
    if (const auto *d = merged.get("D")) {
      keys.clear();
      for (const auto &e : d->as_dict()->iter())
        keys += e.key + " ";
    }
    EXPECT_EQ(keys, c.down_keys);
    EXPECT_EQ(merged.iter().front().key, "N");
  }
}

TEST(FillScripts, EntryScriptsRejectChangeAndReportThroughTheHook) {
  auto doc = fill_form({"/FT /Tx /T (x) /Rect [0 0 100 20] /AA << /K << /S /JavaScript /JS "
                        "(check\\(\\)) >> /V << /S /JavaScript /JS (valid\\(\\)) >> >>",
                        "/FT /Tx /T (other) /Rect [0 30 100 50]"});
  const auto field = folvex_forms::fields_with_adopted(doc).fields.at(0);
  ScriptedHook hook;
  // A refusal without a message leads to the standard text, with the field's name filled in.
  hook.answer = [](FieldEvent, std::string_view) {
    return ScriptResult{"v", {}, std::nullopt, false};
  };
  EXPECT_EQ(folvex_forms::scripting::accept(doc, field, "v", hook).error().message(),
            "The value entered does not match the format of the field [ x ]");
  // The keystroke script is accepted and turns v into v!, and it also asks to change x itself and
  // the field other. The validate script then refuses with a message of its own.
  hook.answer = [](FieldEvent e, std::string_view v) {
    if (e == FieldEvent::Keystroke)
      return ScriptResult{std::string(v) + "!",
                          {{"x", std::vector<std::string>{"own"}, {}, {}, {}},
                           {"other", std::vector<std::string>{"set"}, {}, {}, {}}},
                          std::nullopt,
                          true};
    return ScriptResult{std::string(v), {}, "Too big", false};
  };
  // The first call has already left an entry in the list.
  hook.asked.clear();
  EXPECT_EQ(folvex_forms::scripting::accept(doc, field, "v", hook).error().message(), "Too big");
  // Validate receives v!, the keystroke script's result, not the value that was entered.
  EXPECT_EQ(hook.asked, (std::vector<std::string>{"Keystroke x v", "Validate x v!"}));
  // The change to other is written even though the value is refused a step later. The script's
  // change to x itself is not, as x has no value afterwards.
  EXPECT_EQ(value_text(doc, 6), "set");
  EXPECT_EQ(value_text(doc, 5), "(none)");
  folvex_forms::scripting::NoScripts none;
  // With no hook the value comes back as it was. The caller gets the accepted value as the result,
  // and storing it is a separate step.
  EXPECT_EQ(folvex_forms::scripting::accept(doc, field, "same", none), "same");
}

TEST(FillCalculate, AggregatesAndNotationOverTheLookup) {
  const std::map<std::string, std::vector<std::string>> values = {
      {"a", {"6"}},   {"b", {"0"}},   {"group", {"1", "2", "4"}}, {"odd", {"1,5"}},
      {"x", {"x"}},   {"blank", {" ", ""}}};
  // An unknown name gives an empty list, which is not the same as a blank field: blank gives two
  // values without content. The product rows depend on this difference.
  const af::ValueLookup lookup = [&](std::string_view name) {
    const auto it = values.find(std::string(name));
    return it == values.end() ? std::vector<std::string>{} : it->second;
  };
  const auto simple = [](af::SimpleOp op, std::vector<std::string> names) {
    return af::Calculate{af::Calculate::Simple{op, std::move(names)}};
  };
  const auto notation = [](std::string e) {
    return af::Calculate{af::Calculate::Notation{std::move(e)}};
  };
  struct Case {
    af::Calculate calc;
    std::optional<std::string> result;
  };
  // A group adds each of its values: the average is (1 + 2 + 4) / 3, and the product with a is 6 *
  // 1 * 2 * 4 = 48. "1,5" is read with a decimal comma, and the text x adds nothing to a sum. In
  // the notation rows, (6 + 2) * 3 - 6 / 2 is 21. Division by zero, a factor beyond the range of a
  // double and malformed input give no result, while an empty product gives an empty text.
  const std::vector<Case> cases = {
      {simple(af::SimpleOp::Average, {"group"}), "2.3333333333333335"},
      {simple(af::SimpleOp::Sum, {"odd", "x"}), "1.5"},
      // A product of nothing filled in is empty; one value filled in counts.
      {simple(af::SimpleOp::Product, {"none"}), ""},
      {simple(af::SimpleOp::Product, {"none", "blank"}), ""},
      {simple(af::SimpleOp::Product, {"blank", "a"}), "0"},
      {simple(af::SimpleOp::Product, {"a", "group"}), "48"},
      {simple(af::SimpleOp::Sum, {"none"}), "0"},
      {simple(af::SimpleOp::Minimum, {"none"}), "0"},
      {simple(af::SimpleOp::Maximum, {"a", "group"}), "6"},
      {notation("a / b"), std::nullopt},
      {notation("a * 1e400"), std::nullopt},
      {notation("--a"), "6"},
      {notation("(a + 2) * 3 - a / 2"), "21"},
      {notation("2 3"), std::nullopt},
      {notation("(a+b"), std::nullopt},
      {notation("1.2.3"), std::nullopt},
      {notation("+a"), std::nullopt},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.calc.value.index()));
    EXPECT_EQ(af::calculate(c.calc, lookup), c.result);
  }
}

// The group items stands for its two kids, so the total is 2 + 3 = 5. The button holds the same
// sum but gets no value, and the field with free JavaScript keeps its text while there is no hook.
// One field changes, so the count is 1.
TEST(FillRecalculate, FollowsTheOrderAndSkipsWhatItMustNotWrite) {
  // /CO lists the total (5) before the amounts it sums; the amounts are calculated too.
  const std::string sum = "/AA << /C << /S /JavaScript /JS (AFSimple_Calculate\\(\"SUM\", "
                          "new Array \\(\"items\"\\)\\);) >> >>";
  auto doc = fill_form({"/FT /Tx /T (total) /Rect [0 0 50 20] " + sum,
                        "/T (items) /Kids [7 0 R 8 0 R]",
                        "/FT /Tx /T (0) /Parent 6 0 R /V (2) /Rect [0 30 50 50]",
                        "/FT /Tx /T (1) /Parent 6 0 R /V (3) /Rect [0 60 50 80]",
                        "/FT /Btn /T (flag) /Rect [0 90 9 99] " + sum,
                        "/FT /Tx /T (scripted) /V (keep) /Rect [0 100 50 120] /AA << /C << /S "
                        "/JavaScript /JS (event.value = 1) >> >>"},
                       "/CO [5 0 R]");
  folvex_forms::scripting::NoScripts none;
  EXPECT_EQ(folvex_forms::recalculate_with(doc, none), 1u);
  EXPECT_EQ(value_text(doc, 5), "5");
  EXPECT_EQ(value_text(doc, 9), "(none)");
  EXPECT_EQ(value_text(doc, 10), "keep");
  // The total is written before the amount changes it reads; the next run sees the new amount.
  ASSERT_TRUE(folvex_forms::set_value_with(doc, "items.0", fill_text("10"), none));
  EXPECT_EQ(value_text(doc, 5), "13");
  EXPECT_EQ(folvex_forms::recalculate_with(doc, none), 0u);

  ScriptedHook hook;
  hook.answer = [](FieldEvent, std::string_view) {
    return ScriptResult{"7", {}, std::nullopt, true};
  };
  // The field scripted is calculated although /CO names just the total. The hook is given its
  // current value, keep, and is not asked about the sum, which still gives 13. That leaves one
  // changed field.
  EXPECT_EQ(folvex_forms::recalculate_with(doc, hook), 1u);
  EXPECT_EQ(value_text(doc, 10), "7");
  EXPECT_EQ(hook.asked, (std::vector<std::string>{"Calculate scripted keep"}));
}

// The listing a fill gives back is the one a fresh reading finds, for each way the write and
// the recalculation change the fields.
TEST(FillListing, MatchesAFreshListingAfterTheWrite) {
  const std::string sum = "/AA << /C << /S /JavaScript /JS (AFSimple_Calculate\\(\"SUM\", "
                          "new Array \\(\"a\", \"b\"\\)\\);) >> >>";
  const std::string keystroke = "/AA << /K << /S /JavaScript /JS (event.rc = true) >> >>";
  struct Case {
    const char *what;
    std::vector<std::string> widgets;
    std::string acroform;
    Objects more;
    const char *name;
    FieldValue value;
  };
  // Each case changes the listing in a different way: a total that becomes 40 + 2, a kid that
  // falls back to its parent's value once its own is removed, widgets that swap states, an on
  // state that did not exist before, several values at once, and a value that passes through a
  // script.
  const Case cases[] = {
      {"a total in /CO follows the amount",
       {"/FT /Tx /T (total) /Rect [0 0 50 20] " + sum, "/FT /Tx /T (a) /V (1) /Rect [0 30 50 50]",
        "/FT /Tx /T (b) /V (2) /Rect [0 60 50 80]"},
       "/CO [5 0 R]",
       {},
       "a",
       fill_text("40")},
      {"an emptied kid shows its parent's value",
       {"/FT /Tx /T (p) /V (inherited) /Kids [6 0 R]",
        "/Parent 5 0 R /T (c) /V (own) /Rect [0 0 50 20]"},
       "",
       {},
       "p.c",
       fill_text("")},
      {"check box widgets turn their states",
       {"/FT /Btn /T (k) /Kids [6 0 R 7 0 R]",
        "/Parent 5 0 R /Rect [0 0 9 9] /AS /Off /AP << /N << /A 9 0 R /Off 9 0 R >> >>",
        "/Parent 5 0 R /Rect [0 0 9 9] /AS /B /AP << /N << /B 9 0 R /Off 9 0 R >> >>"},
       "",
       {{9, "<< >>"}},
       "k",
       fill_check(true)},
      {"a bare check box gets its on state",
       {"/FT /Btn /T (k) /Rect [0 0 12 12]"},
       "",
       {},
       "k",
       fill_check(true)},
      {"a multiple choice list",
       {"/FT /Ch /Ff 2097152 /T (l) /Opt [(a) (b) (c)] /Rect [0 0 100 40]"},
       "",
       {},
       "l",
       fill_choice({"c", "a"})},
      {"a field with an entry script",
       {"/FT /Tx /T (s) /Rect [0 0 50 20] " + keystroke,
        "/FT /Tx /T (total) /Rect [0 30 50 50] " + sum},
       "",
       {},
       "s",
       fill_text("5")},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    auto doc = fill_form(c.widgets, c.acroform, c.more);
    ScriptedHook hook;
    // The hook gives each value back unchanged, so a script can run without altering the result.
    hook.answer = [](FieldEvent, std::string_view value) {
      return ScriptResult{std::string(value), {}, std::nullopt, true};
    };
    const auto listed = folvex_forms::set_value_listing(doc, c.name, c.value, hook);
    ASSERT_TRUE(listed) << listed.error().message();
    // The whole listing is compared, not just the field that was written. An update missed in
    // another field, such as the total, shows up as a difference.
    EXPECT_EQ(*listed, folvex_forms::fields_with_adopted(doc));
  }
}

TEST(FillReset, RestoresDefaultsAndRefusesMissingNamesFirst) {
  auto doc = fill_form({"/FT /Tx /T (t) /V (now) /DV (was) /Rect [0 0 50 20]",
                        "/FT /Btn /Ff 49152 /T (r) /V /1 /AS /1 /Rect [0 30 9 39] "
                        "/AP << /N << /1 9 0 R /Off 9 0 R >> >>"},
                       "", {{9, "<< >>"}});
  // The names are checked before anything is reset: t comes first in the list and exists, yet it
  // keeps its value because missing does not.
  EXPECT_EQ(folvex_forms::reset(doc, std::vector<std::string>{"t", "missing"}).error().message(),
            R"(there is no field named "missing")");
  EXPECT_EQ(value_text(doc, 5), "now");
  // No list of names means every field. The text returns to its /DV, and the radio group, which
  // has none, goes to /Off, although its flags 49152 would make an ordinary write refuse to clear
  // it.
  EXPECT_EQ(folvex_forms::reset(doc, std::nullopt), 2u);
  EXPECT_EQ(value_text(doc, 5), "was");
  EXPECT_EQ(value_text(doc, 6), "/Off");
  EXPECT_EQ(value_text(doc, 6, "AS"), "/Off");
  // The count covers fields that change, so a second reset gives 0.
  EXPECT_EQ(folvex_forms::reset(doc, std::nullopt), 0u);
}

TEST(FillDisplay, SetsOnlyTheShowingFlagsOfEveryWidget) {
  // Flag 64 (read-only annotation) stays whatever the display.
  auto doc = fill_form({"/FT /Tx /T (t) /F 68 /Rect [0 0 50 20]", "/FT /Tx /T (u) /Rect [0 30 50 50]"},
                       "", {});
  // The result is empty when the widget has no /F, which the check on object 6 relies on to show
  // that nothing was added there.
  const auto flags = [&](std::uint32_t num) {
    return doc.get(num)->dict_or_stream_dict()->int_value("F");
  };
  struct Case {
    std::int32_t display;
    std::int64_t flags;
  };
  // Taking away the 64 that stays, the displays 1, 0, 2 and 3 leave 2, 4, nothing and 32 + 4. The
  // cases run on one document, so each must also clear the bits set by the one before: going from
  // 66 to 68 drops the 2 and adds the 4.
  const Case cases[] = {{1, 66}, {0, 68}, {2, 64}, {3, 100}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.display);
    EXPECT_EQ(folvex_forms::set_display(doc, "t", c.display), 1u);
    EXPECT_EQ(flags(5), c.flags);
  }
  EXPECT_FALSE(flags(6)) << "the other field is left alone";
  // An unknown name is no error and counts 0 changes, while a display outside the known ones
  // fails.
  EXPECT_EQ(folvex_forms::set_display(doc, "missing", 1), 0u);
  EXPECT_FALSE(folvex_forms::set_display(doc, "t", 7));
  // The last case left display 3, and the refused 7 did not alter it.
  EXPECT_TRUE(field_named(folvex_forms::fields_with_adopted(doc), "t")->widgets[0].hidden)
      << "printed but not shown is hidden on the screen";
  ASSERT_TRUE(folvex_forms::set_display(doc, "t", 2));
  EXPECT_FALSE(field_named(folvex_forms::fields_with_adopted(doc), "t")->widgets[0].hidden);
}

} // namespace
} // namespace folvex_forms_tests
