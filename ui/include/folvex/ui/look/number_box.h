#pragma once
// The number box every dialog and panel uses, with the reasons it and the dialogs give for a
// number or page range they can't use. A text box, so that a single click anywhere in it takes
// the keyboard; what is typed is read as it is typed and never bent into the box's bounds.
#include <cstddef>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>

#include "folvex/platform/window_frame.h"

namespace folvex_ui::widgets {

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

}  // namespace folvex_ui::widgets
