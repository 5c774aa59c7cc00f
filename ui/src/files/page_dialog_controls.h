#pragma once
// The Split and Extract dialogs' choice controls, drawn with the toolkit and recorded in the
// widget tree, so that automation and assistive tools reach every one of them.
#include <cstddef>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>

#include "folvex/platform/window_frame.h"
#include "folvex/ui/look/theme.h"

namespace folvex_ui::dialogs {

// A round choice button for `value` among the values of `choice`; true when it chose it. A
// click request chooses it.
bool radio(folvex_platform::window::Frame &frame, std::string_view label, int &choice, int value);

// What a number box made of this frame: whether its value took a new number, and why the text
// it shows can't be used when it can't. A refused text stays in the box (and the value keeps its
// last good number) until the user types a usable one; the box's outline shows it and its hover
// text says why, and the dialog shows the reason under the box and holds back its action.
struct Typed {
  bool changed = false;
  std::optional<std::string> refusal;
  explicit operator bool() const { return changed; }
};

// The first of the reasons given, if any.
std::optional<std::string> first_refusal(std::initializer_list<std::optional<std::string>> reasons);

// The reason texts shared by every number box and range. "There is no page {typed} (1–{count})";
// "Enter a number from {minimum} to {maximum}" (or "a whole number"); "Page {from} comes after
// page {to}".
std::string no_page_text(std::string_view typed, std::size_t count);
std::string number_range_text(double minimum, double maximum, bool whole);
std::string backwards_text(std::size_t from, std::size_t to);
// Why pages `from` to `to` (counted from 1) can't be chosen of `count` pages, if they can't.
std::optional<std::string> range_refusal(std::size_t from, std::size_t to, std::size_t count);
// The reason, if any, as a line of small text at the cursor, recorded as a label.
void refusal_line(folvex_platform::window::Frame &frame, const std::optional<std::string> &reason);

// A whole-number box `width` wide, step buttons included, and its label after it, taking numbers
// in [minimum, maximum]. The step buttons are named "- label" and "+ label" and take click
// requests.
Typed count_field(folvex_platform::window::Frame &frame, std::string_view label, int &value,
                  int minimum, int maximum, float width);

// A number box `width` wide without a visible label, named `label` in the tree, taking numbers in
// [minimum, maximum]; `format` is the toolkit's (such as "%.3f in"), and the unit after the number
// may be typed or left out. A single click anywhere in it gives it the keyboard, as a text box;
// the number is taken as it is typed. It takes text through set-value requests too.
Typed number_field(folvex_platform::window::Frame &frame, std::string_view label, double &value,
                   double minimum, double maximum, const char *format, float width);
// The same for a whole number.
Typed whole_field(folvex_platform::window::Frame &frame, std::string_view label, std::size_t &value,
                  std::size_t minimum, std::size_t maximum, float width);
// The same for a page number (counted from 1) of `count` pages; a page outside them is refused as
// "There is no page …".
Typed page_field(folvex_platform::window::Frame &frame, std::string_view label, std::size_t &value,
                 std::size_t count, float width);

// Starts a row of a two-column grid with the translated label, leaving the cursor in the
// control cell.
void grid_label(folvex_platform::window::Frame &frame, const theme::Tokens &tokens,
                std::string_view english);

// The dialog's primary button (disabled unless `enabled`) and Cancel; either sets `close`. True
// when the primary one was pressed.
bool confirm_row(folvex_platform::window::Frame &frame, std::string_view english, bool enabled,
                 bool &close);

// A one-line text field without a visible label, named `label` in the tree.
bool unlabelled_text(folvex_platform::window::Frame &frame, std::string_view label,
                     std::string &text);

} // namespace folvex_ui::dialogs
