// Filling a form without the window: font sizes, the focus's edit, Tab order, clicks on
// widgets, the radio rule, reset matching and the editor's area.
#include <gtest/gtest.h>

#include <algorithm>
#include <variant>

#include "folvex/forms/write.h"
#include "folvex/ui/forms_ui/filling.h"
#include "folvex/ui/forms_ui/overlay.h"
#include "folvex/ui/forms_ui/soft_wrap.h"
#include "forms_ui/displayed_text.h"
#include "folvex/fonts/text.h"

namespace folvex_ui::forms_ui {
namespace {

using folvex_forms::Field;
using folvex_forms::FieldKind;
using folvex_forms::FieldValue;
namespace ed = folvex_engine::edits;

Field make_field(std::string name, FieldKind kind, std::vector<std::string> values = {},
                 std::uint32_t flags = 0) {
  Field f;
  f.name = std::move(name);
  f.kind = kind;
  f.values = std::move(values);
  f.flags = flags;
  return f;
}

folvex_forms::Widget on_page(std::size_t page, std::size_t tab, bool hidden = false) {
  folvex_forms::Widget w;
  w.page = page;
  w.tab = tab;
  w.hidden = hidden;
  w.rect = {72, 700, 272, 730};
  return w;
}

const ed::FillField& fill_of(const folvex_engine::Edit& edit) {
  return std::get<ed::FillField>(edit.value);
}

TEST(FormEditorSize, FollowsTheDefaultAppearanceAndThePageScale) {
  struct Case {
    std::string_view da;
    float height, scale, expected;
  };
  const Case cases[] = {
      {"/Helv 0 Tf 0 g", 30, 1, 12},            // 18 limited to 12
      {"/Helv 0 Tf 0 g", 8, 1, 6},              // 4.8 raised to 6
      {"/Helv 10 Tf /Cour 14 Tf", 30, 1, 10},   // the first Tf
      {"Tf /Helv 10", 15, 1, 9},                // starts with Tf: automatic, 0.6 × 15
      {"/Helv 24 Tf 0 g", 30, 4, 64},           // 96 limited to 64
      {"/Helv 0 Tf 0 g", 30, 4.0f / 3.0f, 16},  // 100 %: 12 × 4/3
      {"/Helv abc Tf", 10, 1, 6},               // no number: automatic
      {"", 20, 1, 12},
      {"/Helv 9 Tf", 30, 0.5f, 9},              // a scale below 1 counts as 1
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.da) + " at " + std::to_string(c.scale));
    EXPECT_FLOAT_EQ(editor_screen_size(editor_points(c.da, c.height), c.scale), c.expected);
  }
}

TEST(FormDraftEdit, MakesAnEditOnlyForAChange) {
  std::vector<Field> fields = {make_field("name", FieldKind::Text, {"Ada"}),
                               make_field("empty", FieldKind::Text),
                               make_field("pick", FieldKind::List, {"a", "b"},
                                          folvex_forms::flag_multi_select),
                               make_field("one", FieldKind::List, {"a"}),
                               make_field("box", FieldKind::CheckBox)};
  Focus f = open_focus(fields[0], 0);
  EXPECT_EQ(f.text, "Ada");
  EXPECT_TRUE(f.request_focus);
  EXPECT_FALSE(draft_edit(f, fields)) << "the text it opened with";
  f.text = "Ada L";
  const auto edit = draft_edit(f, fields);
  ASSERT_TRUE(edit);
  EXPECT_EQ(edit->label(), "Fill in name");
  EXPECT_EQ(fill_of(*edit).value, FieldValue{FieldValue::Text{"Ada L"}});

  Focus empty = open_focus(fields[1], 0);
  EXPECT_FALSE(draft_edit(empty, fields)) << "no value is the empty text";

  Focus list = open_focus(fields[2], 0);
  list.selection = {"a"};
  list.selection.push_back("b");  // ticked off and on again: back in its own order
  EXPECT_FALSE(draft_edit(list, fields));
  list.selection = {"b", "a"};
  const auto reordered = draft_edit(list, fields);
  ASSERT_TRUE(reordered) << "another order is another value";
  EXPECT_EQ(fill_of(*reordered).value, (FieldValue{FieldValue::Choice{{"b", "a"}}}));

  Focus single = open_focus(fields[3], 0);
  single.selection = {"b"};
  EXPECT_FALSE(draft_edit(single, fields)) << "a single choice makes its edit when clicked";
  Focus gone = f;
  gone.name = "missing";
  EXPECT_FALSE(draft_edit(gone, fields));
}

TEST(FormCommit, KeepsTheCommittedFocusOnlyWithAnEdit) {
  std::vector<Field> fields = {make_field("name", FieldKind::Text, {"Ada"})};
  FormView form;
  form.focus = open_focus(fields[0], 0);
  EXPECT_FALSE(commit(form, fields));
  EXPECT_FALSE(form.focus);
  EXPECT_FALSE(form.committed);
  form.focus = open_focus(fields[0], 0);
  form.focus->text = "Grace";
  const auto edit = commit(form, fields);
  ASSERT_TRUE(edit);
  EXPECT_FALSE(form.focus);
  ASSERT_TRUE(form.committed);
  EXPECT_EQ(form.committed->text, "Grace");
}

// A drop-down that takes typed text opens on its option's shown text and makes a text fill of
// what is typed; a closed drop-down makes no text fill.
TEST(FormDraftEdit, ATypedDropDownFillsInWhatIsTyped) {
  std::vector<Field> fields = {make_field("fruit", FieldKind::Combo, {"a"}, folvex_forms::flag_edit),
                               make_field("closed", FieldKind::Combo, {"a"})};
  for (auto& f : fields) f.options = {{"a", "Apple"}, {"b", "Banana"}};
  EXPECT_TRUE(types_choice(fields[0]));
  EXPECT_FALSE(types_choice(fields[1]));
  Focus typed = open_focus(fields[0], 0);
  EXPECT_EQ(typed.text, "Apple");
  EXPECT_FALSE(draft_edit(typed, fields)) << "the option it opened with";
  typed.text = "zzz";
  const auto edit = draft_edit(typed, fields);
  ASSERT_TRUE(edit);
  EXPECT_EQ(fill_of(*edit).value, FieldValue{FieldValue::Text{"zzz"}});
  Focus closed = open_focus(fields[1], 0);
  closed.text = "zzz";
  EXPECT_FALSE(draft_edit(closed, fields));
}

// A refused value leaves its field at the value the document holds, selected for another try.
TEST(FormCommit, ARefusedFocusComesBackAtTheLastGoodValue) {
  std::vector<Field> fields = {make_field("amount", FieldKind::Text, {"12.5"})};
  fields[0].widgets = {on_page(0, 0), on_page(0, 1)};
  Focus refused = open_focus(fields[0], 1);
  refused.text = "abc";
  const auto back = refocus(refused, fields);
  ASSERT_TRUE(back);
  EXPECT_EQ(back->text, "12.5");
  EXPECT_EQ(back->widget, 1u);
  EXPECT_TRUE(back->request_focus);
  EXPECT_TRUE(back->select_all);
  EXPECT_FALSE(draft_edit(*back, fields));
  refused.widget = 2;
  EXPECT_FALSE(refocus(refused, fields)) << "a widget the field no longer has";
  refused.name = "gone";
  EXPECT_FALSE(refocus(refused, fields));
}

TEST(FormTabOrder, SkipsReadOnlyHiddenAndUnplacedWidgetsAndWraps) {
  std::vector<Field> fields = {make_field("a", FieldKind::Text), make_field("locked", FieldKind::Text, {}, 1),
                               make_field("b", FieldKind::Combo), make_field("box", FieldKind::CheckBox),
                               make_field("c", FieldKind::Text), make_field("d", FieldKind::List),
                               make_field("go", FieldKind::PushButton),
                               make_field("sig", FieldKind::Signature),
                               make_field("sealed", FieldKind::Signature, {}, folvex_forms::flag_read_only)};
  fields[0].widgets = {on_page(0, 0)};
  fields[1].widgets = {on_page(0, 1)};
  fields[2].widgets = {on_page(0, 3), on_page(0, 2, true)};  // its second widget is hidden
  fields[3].widgets = {on_page(0, 4)};
  fields[4].widgets = {on_page(1, 6), folvex_forms::Widget{}};  // the second on no page
  fields[5].widgets = {on_page(0, 5)};
  fields[6].widgets = {on_page(0, 1)};  // a push button is pressed from the keyboard
  fields[7].widgets = {on_page(1, 7)};  // and a signature field signed from it
  fields[8].widgets = {on_page(1, 8)};  // unless it is read-only
  struct Case {
    std::string_view from;
    std::size_t widget;
    bool forward;
    FieldWidget to;
  };
  const Case cases[] = {
      {"a", 0, true, {6, 0}},    // past the read-only field to the push button
      {"go", 0, true, {2, 0}},   // and from it
      {"b", 0, true, {3, 0}},    // on to the check box
      {"box", 0, true, {5, 0}},  // and from it
      {"d", 0, true, {4, 0}},    // on to page 2
      {"c", 0, true, {7, 0}},    // the signature field
      {"sig", 0, true, {0, 0}},  // the last wraps to the first, past the read-only signature
      {"a", 0, false, {7, 0}},   // the first wraps back to the last
      {"b", 1, true, {3, 0}},    // from a hidden widget: the field's first entry
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.from) + (c.forward ? " forward" : " back"));
    EXPECT_EQ(tab_step(fields, c.from, c.widget, c.forward), c.to);
  }
  EXPECT_FALSE(tab_step(fields, "locked", 0, true)) << "a field not in the list stays";
}

// With no field focused, Tab enters the form at the first stop of the current page and
// Shift+Tab at its last; a radio group is entered at its chosen button; a page without fields
// hands the keyboard to the next (previous) page's stop, wrapping round the document.
TEST(FormTabOrder, TabEntersTheFormOnTheCurrentPage) {
  std::vector<Field> fields = {make_field("later", FieldKind::Text),
                               make_field("plan", FieldKind::Radio),
                               make_field("locked", FieldKind::Text, {},
                                          folvex_forms::flag_read_only),
                               make_field("first", FieldKind::Text),
                               make_field("back", FieldKind::Combo)};
  // Listed out of tab order: the page's order decides.
  fields[0].widgets = {on_page(0, 3)};
  folvex_forms::Widget basic = on_page(0, 1), pro = on_page(0, 2);
  basic.on_state = "basic";
  pro.on_state = "pro";
  fields[1].widgets = {basic, pro};
  fields[1].values = {"pro"};
  fields[2].widgets = {on_page(2, 4)};  // read-only: page 3 has no stop
  fields[3].widgets = {on_page(0, 0), on_page(3, 6, true)};
  fields[4].widgets = {on_page(3, 5)};
  struct Case {
    std::size_t page;
    bool forward;
    FieldWidget to;
  };
  const Case cases[] = {
      {0, true, {3, 0}},   // the first of page 1, not the first listed
      {0, false, {0, 0}},  // the last of page 1
      {1, true, {4, 0}},   // page 2 has none: the next page's first
      {1, false, {0, 0}},  // and back: the previous page's last
      {2, true, {4, 0}},   // only a read-only field on page 3
      {4, true, {3, 0}},   // past the last page: round to the first stop
      {3, false, {4, 0}},  // the hidden widget is no stop
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.page) + (c.forward ? " forward" : " back"));
    EXPECT_EQ(tab_entry(fields, c.page, c.forward), c.to);
  }
  fields[3].widgets[0].hidden = true;
  EXPECT_EQ(tab_entry(fields, 0, true), (FieldWidget{1, 1})) << "the group's chosen button";
  EXPECT_FALSE(tab_entry(std::vector<Field>{fields[2]}, 0, true)) << "no stop at all";
}

// A radio group is one stop, where its first button stands; Tab lands on the chosen button,
// the arrows walk the group's shown buttons and Space chooses one.
TEST(FormTabOrder, VisitsARadioGroupOnceAndSpaceChoosesItsButton) {
  std::vector<Field> fields = {make_field("name", FieldKind::Text),
                               make_field("plan", FieldKind::Radio),
                               make_field("email", FieldKind::Text),
                               make_field("box", FieldKind::CheckBox)};
  fields[0].widgets = {on_page(0, 0)};
  const auto button = [](std::size_t tab, std::string state, bool hidden = false) {
    folvex_forms::Widget w = on_page(0, tab, hidden);
    w.on_state = std::move(state);
    return w;
  };
  // Listed out of tab order; the third is hidden.
  fields[1].widgets = {button(3, "pro"), button(1, "basic"), button(2, "team", true), button(4, "max")};
  fields[2].widgets = {on_page(0, 5)};
  fields[3].widgets = {on_page(0, 6)};
  EXPECT_EQ(tab_step(fields, "name", 0, true), (FieldWidget{1, 1})) << "the first in tab order";
  EXPECT_EQ(tab_step(fields, "plan", 3, true), (FieldWidget{2, 0})) << "one stop for all";
  EXPECT_EQ(tab_step(fields, "email", 0, false), (FieldWidget{1, 1}));
  fields[1].values = {"max"};
  EXPECT_EQ(tab_step(fields, "name", 0, true), (FieldWidget{1, 3})) << "the chosen one";
  EXPECT_EQ(radio_step(fields, "plan", 1, true), (FieldWidget{1, 0}));
  EXPECT_EQ(radio_step(fields, "plan", 0, true), (FieldWidget{1, 3})) << "past the hidden one";
  EXPECT_EQ(radio_step(fields, "plan", 3, true), (FieldWidget{1, 1})) << "wrapping";
  EXPECT_EQ(radio_step(fields, "plan", 1, false), (FieldWidget{1, 3}));
  EXPECT_FALSE(radio_step(fields, "name", 0, true));

  const auto chosen = space_edit(fields[1], 0);
  ASSERT_TRUE(chosen);
  EXPECT_EQ(fill_of(*chosen).value, (FieldValue{FieldValue::Radio{"pro"}}));
  EXPECT_FALSE(space_edit(fields[1], 3)) << "Space never switches the group off";
  const auto ticked = space_edit(fields[3], 0);
  ASSERT_TRUE(ticked);
  EXPECT_EQ(fill_of(*ticked).value, (FieldValue{FieldValue::Check{true}}));
  fields[3].values = {"Yes"};
  EXPECT_EQ(fill_of(*space_edit(fields[3], 0)).value, (FieldValue{FieldValue::Check{false}}));
  fields[3].flags = folvex_forms::flag_read_only;
  EXPECT_FALSE(space_edit(fields[3], 0));
}

TEST(FormRadioRule, FollowsTheClickedAndCurrentValues) {
  using Opt = std::optional<std::string>;
  struct Case {
    Opt clicked, current;
    std::uint32_t flags;
    std::optional<Opt> expected;  // none: nothing happens
  };
  const std::uint32_t keep = folvex_forms::flag_no_toggle_to_off;
  const Case cases[] = {
      {std::nullopt, std::nullopt, 0, std::nullopt},
      {std::nullopt, "one", 0, Opt()},
      {"two", std::nullopt, 0, Opt("two")},
      {"two", "one", 0, Opt("two")},
      {"one", "one", 0, Opt()},          // the chosen button switches the group off
      {"one", "one", keep, std::nullopt},  // unless the group must keep one
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.clicked.value_or("-") + "/" + c.current.value_or("-"));
    EXPECT_EQ(radio_click(c.clicked, c.current, c.flags), c.expected);
  }
}

TEST(FormClicks, FollowTheClickTable) {
  Field box = make_field("box", FieldKind::CheckBox);
  Click on = click_widget(box, 0, true);
  ASSERT_TRUE(on.edit);
  EXPECT_EQ(fill_of(*on.edit).value, FieldValue{FieldValue::Check{true}});
  box.values = {"Yes"};
  EXPECT_EQ(fill_of(*click_widget(box, 0, true).edit).value, FieldValue{FieldValue::Check{false}});

  Field radio = make_field("r", FieldKind::Radio, {"one"});
  radio.widgets = {on_page(0, 0), on_page(0, 1)};
  radio.widgets[0].on_state = "one";
  radio.widgets[1].on_state = "two";
  EXPECT_EQ(fill_of(*click_widget(radio, 1, true).edit).value,
            FieldValue{FieldValue::Radio{"two"}});

  Field text = make_field("t", FieldKind::Text);
  EXPECT_EQ(click_widget(text, 0, true).kind, Click::Kind::OpenFocus);
  EXPECT_EQ(widget_cursor(text, true), Cursor::Text);
  const Click refused = click_widget(text, 0, false);
  ASSERT_TRUE(refused.refusal);
  EXPECT_EQ(refused.refusal->kind, ButtonRefusal::Kind::NotPermitted);
  EXPECT_EQ(widget_cursor(text, false), Cursor::NotAllowed);

  Field locked = make_field("sig", FieldKind::Signature, {}, folvex_forms::flag_read_only);
  EXPECT_EQ(click_widget(locked, 0, true).refusal->kind, ButtonRefusal::Kind::ReadOnly);
  EXPECT_EQ(widget_cursor(locked, true), Cursor::PointingHand) << "hovering shows the hand";

  Field button = make_field("none", FieldKind::PushButton);
  EXPECT_EQ(click_widget(button, 0, true).refusal->kind, ButtonRefusal::Kind::NoAction);
  EXPECT_EQ(widget_cursor(button, true), Cursor::NotAllowed);
  button.button = folvex_forms::af::ButtonAction{folvex_forms::af::ButtonAction::Named{"NextPage"}};
  const Click pressed = click_widget(button, 0, true);
  ASSERT_TRUE(pressed.press);
  EXPECT_EQ(pressed.press->name, "none");
}

TEST(FormResetNames, MatchNamesAndTheirDescendants) {
  std::vector<Field> fields = {make_field("A", FieldKind::Text), make_field("A.street", FieldKind::Text),
                               make_field("A.city", FieldKind::Text), make_field("Ab", FieldKind::Text),
                               make_field("S", FieldKind::Text), make_field("S.x", FieldKind::Text),
                               make_field("T", FieldKind::Text)};
  EXPECT_EQ(reset_names(fields, {"A"}, false), (std::vector<std::string>{"A", "A.street", "A.city"}));
  EXPECT_EQ(reset_names(fields, {"S"}, true),
            (std::vector<std::string>{"A", "A.street", "A.city", "Ab", "T"}));
  EXPECT_EQ(reset_names(fields, {}, false).size(), fields.size());
  EXPECT_TRUE(reset_names(fields, {"missing"}, false).empty());
}

TEST(FormEditorBox, StaysWithinTheVisibleAreaForHugeWidgets) {
  const canvas::Rect canvas{0, 40, 1200, 840};
  // An ordinary widget keeps its rectangle.
  const EditorBox plain = editor_box({100, 200, 300, 230}, canvas, 12, false);
  EXPECT_EQ(plain.area, (canvas::Rect{100, 200, 300, 230}));
  // A page-sized widget at 6400 %: millions of points high on the screen.
  const EditorBox huge = editor_box({-5000, -9e6f, 3.9e6f, 5e6f}, canvas, 64, true);
  EXPECT_LE(huge.area.width(), canvas.width());
  EXPECT_LE(huge.area.height(), canvas.height());
  EXPECT_EQ(huge.rows, static_cast<int>(800 / (1.3f * 64)));
  const EditorBox rows = editor_box({0, 0, 200, 100}, canvas, 10, true);
  EXPECT_EQ(rows.rows, 7);  // 100 / 13
}

// On a page shown turned a quarter, a one-line field stands upright on the screen: the editor
// lies across it at the field's length, centred on it, inside the visible area.
TEST(FormEditorBox, LiesAcrossAFieldTurnedUpright) {
  const canvas::Rect canvas{0, 40, 1200, 840};
  struct Case {
    const char* what;
    canvas::Rect widget;
    canvas::Rect area;
  };
  const Case cases[] = {
      {"centred", {500, 300, 520, 500}, {410, 390, 610, 410}},
      {"at the left edge", {10, 300, 30, 500}, {0, 390, 200, 410}},
      {"at the bottom", {500, 800, 520, 1000}, {410, 820, 610, 840}},
      {"longer than the view", {500, 0, 520, 2000}, {0, 820, 1200, 840}},
  };
  for (const auto& c : cases) {
    const EditorBox box = editor_box(c.widget, canvas, 12, false, true);
    EXPECT_EQ(box.area, c.area) << c.what;
  }
  // A turned multi-line field has its rows across the widget's width.
  EXPECT_EQ(editor_box({500, 300, 600, 700}, canvas, 10, true, true).rows, 7);  // 100 / 13
}

// A pop-up opens under its widget, over it where only that side has room (or more room), and
// moves left to show its right edge.
TEST(FormPopupPlace, OpensWhereItFits) {
  const ScreenRect room{0, 0, 800, 600};
  struct Case {
    const char* what;
    ScreenRect widget;
    float width, height;
    PopupAt at;
  };
  const Case cases[] = {
      {"below", {100, 100, 300, 120}, 200, 200, {100, 122}},
      {"above near the bottom", {100, 500, 300, 520}, 200, 200, {100, 298}},
      {"exactly fits below", {100, 100, 300, 120}, 200, 478, {100, 122}},
      {"the roomier side, top kept in", {100, 350, 300, 370}, 200, 400, {100, 0}},
      {"below is roomier", {100, 100, 300, 120}, 200, 700, {100, 122}},
      {"moved left", {700, 100, 780, 120}, 200, 100, {600, 122}},
      {"wider than the area", {700, 100, 780, 120}, 900, 100, {0, 122}},
      {"unmeasured", {100, 500, 300, 520}, 0, 0, {100, 522}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(popup_at(c.widget, c.width, c.height, room, 2), c.at);
  }
}

// The editor's lines are the appearance's (the fonts library's wrapping of the same text):
// soft breaks never reach the value, and an edit keeps the breaks it did not touch.
TEST(FormSoftWrap, ShowsTheAppearanceLinesAndKeepsTheValue) {
  const std::string text = "The quick brown fox jumps over the lazy dog\nand  then Supercalifragilistic";
  for (const double width : {40.0, 80.0, 150.0, 1000.0}) {
    SCOPED_TRACE(width);
    const Wrapped w = soft_wrap(text, 10, width);
    EXPECT_EQ(unwrap(w), text);
    // Each shown line is a line of the appearance (the space a break took stays at its end).
    std::vector<std::string> shown;
    std::size_t start = 0;
    for (std::size_t i = 0; i <= w.shown.size(); ++i) {
      if (i < w.shown.size() && w.shown[i] != '\n') continue;
      std::string line = w.shown.substr(start, i - start);
      const bool soft = std::ranges::find(w.soft, i) != w.soft.end();
      if (soft && line.ends_with(' ')) line.pop_back();
      shown.push_back(line);
      start = i + 1;
    }
    EXPECT_EQ(shown, folvex_fonts::wrap(text, 10, width));
    for (std::size_t v = 0; v <= text.size(); ++v) EXPECT_EQ(value_at(w, shown_at(w, v)), v);
  }
  const Wrapped w = soft_wrap("aaaa bbbb cccc", 10, 30);
  ASSERT_EQ(w.soft.size(), 2u);
  EXPECT_EQ(w.shown, "aaaa \nbbbb \ncccc");
  // Typing in the first line: the soft breaks behind move with the edit.
  Carried typed = carry(w, "aaXaa \nbbbb \ncccc");
  EXPECT_EQ(typed.wrapped.soft, (std::vector<std::size_t>{6, 12}));
  EXPECT_FALSE(typed.only_soft);
  EXPECT_EQ(unwrap(typed.wrapped), "aaXaa bbbb cccc");
  // A line feed typed is the user's: it stays in the value.
  EXPECT_EQ(unwrap(carry(w, "aa\naa \nbbbb \ncccc").wrapped), "aa\naa bbbb cccc");
  // Backspace at the start of the second line took only a soft break.
  Carried back = carry(w, "aaaa bbbb \ncccc");
  EXPECT_TRUE(back.only_soft);
  EXPECT_EQ(back.at, 5u);
  EXPECT_EQ(unwrap(back.wrapped), "aaaa bbbb cccc");
}

// Lines made elsewhere (the page's setting of a paragraph, words joined by single spaces) put
// soft breaks before each line's first word; the text keeps its own spacing and line feeds.
TEST(FormSoftWrap, SoftBreaksFollowLinesMadeOfTheTextsWords) {
  using Lines = std::vector<std::string>;
  struct Case {
    std::string text;
    Lines lines;
    std::string shown;
  } cases[] = {
      {"one two three four", {"one two", "three four"}, "one two \nthree four"},
      {"one  two\tthree", {"one", "two three"}, "one  \ntwo\tthree"},
      // A line feed already between the lines: no soft break beside it.
      {"one two\nthree", {"one two", "three"}, "one two\nthree"},
      {"  lead and trail  ", {"lead and", "trail"}, "  lead and \ntrail  "},
      {"", {""}, ""},
      {"alone", {"alone"}, "alone"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const Wrapped w = soft_breaks(c.text, c.lines);
    EXPECT_EQ(w.shown, c.shown);
    EXPECT_EQ(unwrap(w), c.text);
  }
}

// The caret in a line shown in display order: beside the character typed before it, on its left
// in a right-to-left stretch; at the line's start, before the first character's own side.
TEST(FormDisplayedText, TheCaretStandsBesideTheCharacterTypedBeforeIt) {
  namespace dt = folvex_ui::forms_ui::displayed_text;
  const std::vector<float> edges{0, 5, 10, 15};
  struct Case {
    std::vector<std::size_t> shown_at;
    std::vector<bool> rtl;
    std::vector<float> carets;  // for carets 0 … n
  } cases[] = {
      {{0, 1, 2}, {false, false, false}, {0, 5, 10, 15}},
      {{2, 1, 0}, {true, true, true}, {15, 10, 5, 0}},
      // "a" then two right-to-left letters shown reversed after it.
      {{0, 2, 1}, {false, true, true}, {0, 5, 10, 5}},
  };
  for (const Case& c : cases)
    for (std::size_t k = 0; k < c.carets.size(); ++k)
      EXPECT_EQ(dt::caret_x(k, c.shown_at, c.rtl, edges), c.carets[k]) << k;
}

}  // namespace
}  // namespace folvex_ui::forms_ui
