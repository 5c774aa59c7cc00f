// Field objects: the value conversions by kind, the other accessors, the methods and colours.
#include <gtest/gtest.h>

#include "js_test_support.h"

namespace {

using folvex_js::FieldState;
using folvex_js::Outcome;
using folvex_js_test::run_script;
using folvex_js_test::text_field;

// kind is the raw number; the tests below tie 4 to "listbox" through the type accessor. Each item
// is an export value followed by its label. Members without a parameter keep their defaults until
// a test sets them.
FieldState field_of(std::string name, std::uint8_t kind, std::vector<std::string> values,
                    std::vector<std::pair<std::string, std::string>> items = {}) {
  FieldState f;
  f.name = std::move(name);
  f.kind = kind;
  f.values = std::move(values);
  f.items = std::move(items);
  return f;
}

// typeof and text of an expression, as "number:5".
std::string typed(const std::string &expression, const std::vector<FieldState> &fields) {
  // The expression is stored in v first, so it is evaluated once and both typeof and the text
  // describe the same read.
  const Outcome out =
      run_script("var v = " + expression + "; typeof v + ':' + v", fields);
  // An error comes back as text, so a failed comparison shows the script's message beside the
  // wanted value.
  if (out.error)
    return "error:" + *out.error;
  return out.result.value_or("<absent>");
}

TEST(JsFieldObject, TextValuesReadAsNumbersOnlyWhenTheyAreDecimal) {
  struct Case {
    const char *stored;
    const char *read;
  };
  // A leading zero before another digit keeps a text, so "007" stays while "0" and "0.50" are
  // numbers. Surrounding white space is ignored, including the three bytes of U+2003; that literal
  // is split because "\x837" would read as one hex escape. A plus sign, grouping commas, hex and
  // an exponent without digits all leave a string. So does "1e999", which has the form of a number
  // but overflows.
  const Case cases[] = {
      {"007", "string:007"},       {"0.50", "number:0.5"},   {" 12 ", "number:12"},
      {"+5", "string:+5"},         {"1e3", "number:1000"},   {"Infinity", "string:Infinity"},
      {"1,000", "string:1,000"},   {"", "string:"},          {"0", "number:0"},
      {"-3.25", "number:-3.25"},   {".5", "number:0.5"},     {"5.", "number:5"},
      {"1e999", "string:1e999"},   {"nan", "string:nan"},    {"1e", "string:1e"},
      {"\xE2\x80\x83" "7", "number:7"},  {"0x10", "string:0x10"}, {"1.2.3", "string:1.2.3"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.stored);
    EXPECT_EQ(typed("getField('t').value", {text_field("t", {c.stored})}), c.read);
  }
  // A field with no stored value at all reads like one that stores an empty text.
  EXPECT_EQ(typed("getField('t').value", {text_field("t")}), "string:");
}

TEST(JsFieldObject, ValueSettersNormaliseByKind) {
  const std::vector<std::pair<std::string, std::string>> items = {{"On", "on"}, {"B", "b"}};
  struct Case {
    FieldState field;
    const char *script;
    std::vector<std::string> stored;
    const char *read;
  };
  // For kinds 1 and 2 an empty text, "Off", null and an empty array all store nothing and read as
  // "Off"; of ['', 'Off', 'B', 'On'] the first real value, "B", is kept. Their values stay
  // strings, so 1 reads back as "1". Kind 4 keeps the whole list, giving 2 + "y" + "x,y" in its
  // row. Kind 3 keeps the first entry even when it is empty. null and undefined clear the values
  // instead of storing those words.
  const Case cases[] = {
      {text_field("f"), "f.value = 5; typeof f.value + f.value + typeof f.valueAsString + f.valueAsString",
       {"5"}, "number5string5"},
      {field_of("f", 1, {}, items), "f.value = []; f.value + f.valueAsString", {}, "OffOff"},
      {field_of("f", 1, {"On"}, items), "f.value = 'Off'; f.value", {}, "Off"},
      {field_of("f", 2, {"On"}, items), "f.value = ''; f.valueAsString", {}, "Off"},
      {field_of("f", 1, {}, items), "f.value = ['', 'Off', 'B', 'On']; f.value", {"B"}, "B"},
      {field_of("f", 1, {"1"}, items), "f.value = 1; typeof f.value", {"1"}, "string"},
      {field_of("f", 4, {}), "f.value = ['x', 'y']; f.value.length + f.value[1] + f.valueAsString",
       {"x", "y"}, "2yx,y"},
      {field_of("f", 3, {}), "f.value = ['x', 'y']; f.value", {"x"}, "x"},
      {field_of("f", 3, {"x"}), "f.value = ['', 'y']; f.value", {""}, ""},
      {field_of("f", 0, {"x"}), "f.value = undefined; f.value", {}, ""},
      {field_of("f", 4, {"x"}), "f.value = null; f.valueAsString", {}, ""},
      {field_of("f", 1, {"On"}, items), "f.value = null; f.value", {}, "Off"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.script);
    const Outcome out = run_script(std::string("var f = getField('f'); ") + c.script, {c.field});
    ASSERT_FALSE(out.error) << *out.error;
    EXPECT_EQ(out.result, c.read);
    // The count is fatal because the first change is indexed next. It is 1 even where the values
    // end as they began, as when [] is assigned to a field without values: the assignment itself
    // reports the field.
    ASSERT_EQ(out.changes.size(), 1u);
    EXPECT_EQ(out.changes[0].values, c.stored);
  }
}

TEST(JsFieldObject, OtherAccessors) {
  FieldState f = field_of("box.one", 4, {"b", "d"}, {{"a", "A"}, {"b", "B"}, {"c", "C"}, {"d", "D"}});
  f.defaults = {"c", "a"};
  f.char_limit = 12;
  f.readonly = true;
  f.display = 2;
  struct Case {
    const char *expression;
    const char *result;
  };
  // getItemAt takes -1 as the last item and a missing index as 0, truncates 2.7 to 2, and gives
  // the label when its second argument is false, so its row reads "d", "a", "B", "C".
  // isBoxChecked(3) is false although "d" is among the values, because the first value is "b"; an
  // index past the end is false too, not an error. hidden is false at display 2. The methods are
  // not enumerable, so Object.keys lists the accessors alone.
  const Case cases[] = {
      {"f.defaultValue", "c"},
      {"f.type", "listbox"},
      {"f.name", "box.one"},
      {"f.readonly + ',' + f.required", "true,false"},
      {"f.display + ',' + f.hidden", "2,false"},
      {"f.numItems", "4"},
      {"f.charLimit", "12"},
      {"f.exportValues.join('|')", "a|b|c|d"},
      {"JSON.stringify(f.currentValueIndices)", "[1,3]"},
      {"JSON.stringify(f.textColor) + JSON.stringify(f.fillColor)", "[\"T\"][\"T\"]"},
      {"Object.keys(f).join()",
       "value,valueAsString,defaultValue,type,name,readonly,required,display,hidden,numItems,"
       "charLimit,exportValues,currentValueIndices,textColor,fillColor"},
      {"[f.getItemAt.length, f.isBoxChecked.length, f.checkThisBox.length,"
       " f.setFocus.length].join()",
       "2,1,2,0"},
      {"var d = Object.getOwnPropertyDescriptor(f, 'getItemAt');"
       " '' + d.writable + d.enumerable + d.configurable",
       "truefalsetrue"},
      {"var d = Object.getOwnPropertyDescriptor(f, 'valueAsString');"
       " '' + !!d.get + !!d.set + d.enumerable + d.configurable",
       "truefalsetruetrue"},
      {"f.getItemAt(-1) + f.getItemAt() + f.getItemAt(1, false) + f.getItemAt(2.7, 0)", "daBC"},
      {"f.isBoxChecked(1) + ',' + f.isBoxChecked(3) + ',' + f.isBoxChecked(9)",
       "true,false,false"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.expression);
    const Outcome out = run_script(std::string("var f = getField('box.one'); ") + c.expression, {f});
    ASSERT_FALSE(out.error) << *out.error;
    EXPECT_EQ(out.result, c.result);
    // Reading, even through the methods, must not report the field as changed.
    EXPECT_TRUE(out.changes.empty());
  }
}

// A single match gives a bare number, here 1 for "b", while none gives an empty array and several
// give an array such as the [1,3] above. A value matches only through an item, so a field without
// items has no index for "a".
TEST(JsFieldObject, CurrentValueIndicesByMatches) {
  const std::vector<std::pair<std::string, std::string>> items = {{"a", "A"}, {"b", "B"}};
  EXPECT_EQ(typed("getField('l').currentValueIndices", {field_of("l", 4, {"b"}, items)}),
            "number:1");
  EXPECT_EQ(typed("getField('l').currentValueIndices.length", {field_of("l", 4, {"z"}, items)}),
            "number:0");
  EXPECT_EQ(typed("getField('l').currentValueIndices.length", {field_of("l", 4, {"a"}, {})}),
            "number:0");
}

TEST(JsFieldObject, DisplayHiddenAndFlags) {
  struct Case {
    const char *script;
    std::uint32_t display;
    const char *result;
  };
  // display is truncated and clamped to 0 to 3: 7.9 and 1e20 become 3, and -2 and NaN become 0.
  // hidden is a view of the same number, true at exactly 1, so setting it to true writes 1 and
  // setting it to 0 writes 0.
  const Case cases[] = {
      {"f.hidden = true; f.display", 1, "1"},
      {"f.display = 3; f.hidden", 3, "false"},
      {"f.display = 7.9; f.display", 3, "3"},
      {"f.display = -2; f.display", 0, "0"},
      {"f.display = '2'; f.display", 2, "2"},
      {"f.display = NaN; f.display", 0, "0"},
      {"f.display = 1e20; f.display", 3, "3"},
      {"f.display = 1; f.hidden = 0; f.display", 0, "0"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.script);
    const Outcome out = run_script(std::string("var f = getField('f'); ") + c.script,
                                   {field_of("f", 5, {})});
    ASSERT_FALSE(out.error) << *out.error;
    EXPECT_EQ(out.result, c.result);
    ASSERT_EQ(out.changes.size(), 1u);
    EXPECT_EQ(out.changes[0].display, c.display);
  }
  // Both flags take any truthy value. Two setters on one field still give one change, which
  // carries the field's final state.
  const Outcome flags = run_script(
      "var f = getField('f'); f.readonly = 'yes'; f.required = 1; f.readonly && f.required",
      {field_of("f", 5, {})});
  ASSERT_EQ(flags.changes.size(), 1u);
  EXPECT_TRUE(flags.changes[0].readonly);
  EXPECT_TRUE(flags.changes[0].required);
}

TEST(JsFieldObject, ItemAndWidgetErrorsNameTheFieldAndPosition) {
  const std::vector<std::pair<std::string, std::string>> three = {{"a", "A"}, {"b", "B"}, {"c", "C"}};
  struct Case {
    FieldState field;
    const char *script;
    const char *error;
  };
  // The last index of an empty list stops at 0, so getItemAt(-1) complains of item 0, not of a
  // negative one. An index too large for 64 bits is held at the greatest value, 2^64 - 1, which is
  // the number in the last message.
  const Case cases[] = {
      {field_of("l", 4, {}, three), "getField('l').getItemAt(3)", "TypeError: l has no item 3"},
      {field_of("l", 4, {}, {}), "getField('l').getItemAt(-1)", "TypeError: l has no item 0"},
      {field_of("c", 1, {}, three), "getField('c').checkThisBox(3)", "TypeError: c has no widget 3"},
      {field_of("c", 1, {}, three), "getField('c').checkThisBox(1e30)",
       "TypeError: c has no widget 18446744073709551615"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.script);
    const Outcome out = run_script(c.script, {c.field});
    EXPECT_EQ(out.error, c.error);
    // The position is checked before anything is stored, so a failed call leaves no change.
    EXPECT_TRUE(out.changes.empty());
  }
}

TEST(JsFieldObject, CheckThisBoxAndSetFocus) {
  const std::vector<std::pair<std::string, std::string>> widgets = {{"Yes", ""}, {"No", ""}};
  struct Case {
    std::vector<std::string> before;
    const char *script;
    std::vector<std::string> after;
  };
  // The second argument defaults to true, so checkThisBox(1) selects "No". Turning a box off
  // clears the value only if that box is the one selected: with "No" on, turning off 0 leaves it.
  // A negative index counts as 0, and checking "Yes" replaces "No" because one value is held.
  const Case cases[] = {
      {{}, "c.checkThisBox(0, false)", {}},
      {{}, "c.checkThisBox(1)", {"No"}},
      {{"No"}, "c.checkThisBox(1, false)", {}},
      {{"No"}, "c.checkThisBox(0, false)", {"No"}},
      {{"No"}, "c.checkThisBox(-4, true)", {"Yes"}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.script);
    const Outcome out =
        run_script(std::string("var c = getField('c'); ") + c.script, {field_of("c", 2, c.before, widgets)});
    ASSERT_FALSE(out.error) << *out.error;
    ASSERT_EQ(out.changes.size(), 1u);
    EXPECT_EQ(out.changes[0].values, c.after);
  }
  // The arguments of setFocus are ignored. Focus is a request that carries the field's name, not a
  // change to the field.
  const Outcome focus = run_script("getField('c').setFocus(1, 2)", {field_of("c", 2, {}, widgets)});
  EXPECT_TRUE(focus.changes.empty());
  EXPECT_EQ(focus.requests,
            std::vector<folvex_js::Request>{folvex_js::Request{folvex_js::Request::SetFocus{"c"}}});
}

TEST(JsFieldObject, TwoObjectsForOneFieldShareItsState) {
  // The comparison is false and b reads "x", which joins to "falsex": the objects differ, but
  // neither keeps a copy of the value.
  const Outcome out = run_script(
      "var a = getField('t'), b = getField('t'); a.value = 'x'; (a === b) + b.value",
      {text_field("t")});
  EXPECT_EQ(out.result, "falsex");
}

TEST(JsFieldObject, DocIsTheDocumentObjectOfTheRun) {
  using folvex_js::Request;
  const std::vector<FieldState> fields = {text_field("amount.1", {"12"}), text_field("amount.2"),
                                          field_of("reset", 5, {})};
  struct Case {
    const char *script;
    const char *result;
  };
  // The 3 counts the fields listed above and the 5 is the page count that run_script supplies. The
  // 15 is the number of accessors listed in OtherAccessors, so doc adds nothing to it.
  const Case cases[] = {
      // The same object as the global that holds getField and the document's facts.
      {"getField('amount.1').doc === this", "true"},
      {"getField('amount.1').doc.getField('amount.2').name", "amount.2"},
      {"getField('amount.1').doc.numFields + ',' + getField('reset').doc.numPages", "3,5"},
      // A value left on the document by one script is seen through any field.
      {"this.shared = 7; getField('amount.2').doc.shared", "7"},
      // Not listed among the field's properties, and not replaced by assignment.
      {"var f = getField('amount.1'); f.doc = 1; (f.doc === this) + ',' + Object.keys(f).length",
       "true,15"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.script);
    const Outcome out = run_script(c.script, fields);
    ASSERT_FALSE(out.error) << *out.error;
    EXPECT_EQ(out.result, c.result);
    // Properties a script puts on the document do not mark a field as changed.
    EXPECT_TRUE(out.changes.empty());
  }
  // A push button's script resets the form through its own target, as real forms do.
  const folvex_js::Event press = folvex_js::Event::field("MouseUp", "reset", "");
  // These runs need an event with a target, so they call run directly. An empty ResetForm list is
  // what a call without arguments records; the second run shows that names still pass through.
  const Outcome reset =
      folvex_js::run("event.target.doc.resetForm();", press, {}, fields, {}, 1000, 256);
  ASSERT_FALSE(reset.error) << *reset.error;
  EXPECT_EQ(reset.requests, std::vector<Request>{Request{Request::ResetForm{}}});
  const Outcome some =
      folvex_js::run("event.target.doc.resetForm(['amount.1'])", press, {}, fields, {}, 1000, 256);
  EXPECT_EQ(some.requests, std::vector<Request>{Request{Request::ResetForm{{"amount.1"}}}});
}

TEST(JsFieldObject, ColoursAreStoredAsTextsAndReadBackAsArrays) {
  struct Case {
    // An unset colour and an empty list are different states: the first reads as ["T"], the second
    // as [].
    std::optional<std::vector<std::string>> stored;
    const char *script;
    const char *read;
    // No value here means that the script must leave the field unchanged.
    std::optional<std::vector<std::string>> after;
  };
  // Conversion to numbers happens on reading, and only after the first entry. Storage keeps the
  // text, so 'x' is stored as "x" and reads as 0. Unlike a field's value, " 1" is not trimmed and
  // also reads as 0, while "1e0" is 1. Assigning undefined stores an empty list and does not
  // return the colour to unset.
  const Case cases[] = {
      {std::nullopt, "", "[\"T\"]", std::nullopt},
      {std::vector<std::string>{"RGB", "x", "0.5", " 1", "1e0"}, "", "[\"RGB\",0,0.5,0,1]",
       std::nullopt},
      {std::vector<std::string>{"G"}, "", "[\"G\"]", std::nullopt},
      {std::vector<std::string>{}, "", "[]", std::nullopt},
      {std::nullopt, "f.textColor = color.red;", "[\"RGB\",1,0,0]",
       std::vector<std::string>{"RGB", "1", "0", "0"}},
      {std::vector<std::string>{"G", "1"}, "f.textColor = undefined;", "[]",
       std::vector<std::string>{}},
      {std::nullopt, "f.textColor = ['CMYK', 0.25, '-1', 'x', 1];", "[\"CMYK\",0.25,-1,0,1]",
       std::vector<std::string>{"CMYK", "0.25", "-1", "x", "1"}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.script);
    FieldState f = text_field("f");
    f.text_color = c.stored;
    const Outcome out =
        run_script(std::string("var f = getField('f'); ") + c.script + " JSON.stringify(f.textColor)", {f});
    ASSERT_FALSE(out.error) << *out.error;
    EXPECT_EQ(out.result, c.read);
    if (c.after) {
      ASSERT_EQ(out.changes.size(), 1u);
      EXPECT_EQ(out.changes[0].text_color, c.after);
    } else {
      EXPECT_TRUE(out.changes.empty());
    }
  }
  // fillColor has its own accessor, so one round trip through a named colour is checked for it as
  // well.
  const Outcome fill = run_script("var f = getField('f'); f.fillColor = color.ltGray; JSON.stringify(f.fillColor)",
                                  {text_field("f")});
  EXPECT_EQ(fill.result, "[\"G\",0.75]");
}

TEST(JsColorObject, TwelveNamedArraysInOrder) {
  // for-in visits the names in the order they were added, so the joined text pins order and
  // contents together. It also needs the names to be enumerable, unlike those of app.
  const Outcome out = run_script(
      "var parts = []; for (var k in color) parts.push(k + '=' + JSON.stringify(color[k]));"
      " parts.join(' ') + ' ' + (color.gray !== color.dkGray)");
  EXPECT_EQ(out.result,
            "transparent=[\"T\"] black=[\"G\",0] white=[\"G\",1] red=[\"RGB\",1,0,0] "
            "green=[\"RGB\",0,1,0] blue=[\"RGB\",0,0,1] cyan=[\"CMYK\",1,0,0,0] "
            "magenta=[\"CMYK\",0,1,0,0] yellow=[\"CMYK\",0,0,1,0] dkGray=[\"G\",0.25] "
            "gray=[\"G\",0.5] ltGray=[\"G\",0.75] true");
}

} // namespace
