#pragma once
// The multi-line form editor shows its text in the lines the field's appearance will have: the
// text is laid out with the appearance's line breaking and a line feed (a "soft" break) is put
// where a line ends inside a paragraph. The soft breaks are known by position and are never
// part of the value; an edit between two frames keeps the ones it did not touch.
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace folvex_ui::forms_ui {

struct Wrapped {
  std::string shown;             // the text with its soft breaks
  std::vector<std::size_t> soft; // byte positions of the soft breaks in `shown`, ascending
  bool operator==(const Wrapped &) const = default;
};

// The text laid out in lines of at most `width` points at `size` points (the appearance's
// Helvetica measure): a soft break after each line that does not end its paragraph, following
// the space the break took.
Wrapped soft_wrap(std::string_view text, double size, double width);
// The text laid out in lines made elsewhere of its words (separated by single spaces): a soft
// break before the first word of each line after the first, unless a line break of the text
// stands there already.
Wrapped soft_breaks(std::string_view text, const std::vector<std::string> &lines);
// The value: the shown text without its soft breaks.
std::string unwrap(const Wrapped &w);
// Where a position of the value lies in the shown text: after any soft break at that place.
std::size_t shown_at(const Wrapped &w, std::size_t value_pos);
// Where a position of the shown text lies in the value.
std::size_t value_at(const Wrapped &w, std::size_t shown_pos);
// The soft breaks of `before` still in `after` (one edit of consecutive bytes apart): those
// in front of the edit stay, those behind it move with it, those inside are gone. `only_soft`
// tells that the edit took out soft breaks and nothing else.
struct Carried {
  Wrapped wrapped;
  bool only_soft = false;
  std::size_t at = 0; // where the edit was, in `after`
};
Carried carry(const Wrapped &before, std::string_view after);

// The shown size and width the field's appearance lays its lines out in: the /DA size (or
// the automatic one that fits the lines into the height), and the width inside the border
// and padding.
struct WrapBox {
  double size = 12;
  double width = 1;
};
WrapBox wrap_box(std::string_view text, double da_size, double widget_width, double widget_height);

} // namespace folvex_ui::forms_ui
