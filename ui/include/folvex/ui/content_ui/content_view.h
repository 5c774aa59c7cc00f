#pragma once
// The per-view state of adding and editing text boxes and pictures: the open box, the selected
// and the pending item, the drag on the selected item, and the rules that turn a finished box
// into one edit. Everything runs on the UI thread.
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "folvex/edit/added.h"
#include "folvex/engine/edit.h"
#include "folvex/ui/canvas/page_xform.h"
#include "folvex/ui/content_ui/shown_space.h"

namespace folvex_ui::content_ui {

using folvex_edit::added::Added;
using folvex_edit::added::Content;

// An added item by its page and its position among that page's items.
struct ItemRef {
  std::size_t page = 0;
  std::size_t index = 0;
  bool operator==(const ItemRef&) const = default;
};

// The style a text box is typed in, and the text format new boxes copy.
struct TextStyle {
  double size = 12;                   // points
  std::array<double, 3> colour{0, 0, 0};  // 0..1
  bool bold = false, italic = false;
  std::uint8_t family = 0;     // 0 Helvetica, 1 Times, 2 Courier
  std::uint8_t alignment = 0;  // 0 left, 1 centre, 2 right, 3 justify
  bool operator==(const TextStyle&) const = default;
};

// The open text box.
struct TextDraft {
  std::optional<std::size_t> existing;  // the item's index on its page; none for a new box
  std::string text;
  TextStyle style;
  std::size_t page = 0;
  Box rect{};          // page user space, y up
  bool focus = false;  // the editor takes the keyboard focus at the next frame
  bool operator==(const TextDraft&) const = default;
};

// The pointer gesture on the selected item: a move, or a resize by the corner given by `left`
// and `top`.
struct ItemDrag {
  std::size_t page = 0;
  bool resize = false;
  bool left = false, top = false;
  canvas::Vec2 grab;  // the press origin on the screen
  bool operator==(const ItemDrag&) const = default;
};

// The drawability check's one remembered answer, for the content it was asked about.
struct DrawableMemo {
  std::optional<std::pair<folvex_edit::added::Text, std::optional<char32_t>>> last;
};

struct ContentView {
  std::optional<ItemRef> selected;
  std::optional<ItemRef> pending;  // created by a queued edit; selected once it exists
  std::optional<TextDraft> draft;
  std::optional<ItemDrag> drag;
  mutable DrawableMemo memo;  // the check runs every frame from read-only paths

  // True, and asks for the editor's focus, when the open box holds a character the standard
  // fonts cannot draw: callers then refuse to leave the box.
  bool hold_blocked();
};

// The page's items with their index among them, in list order (later ones on top).
std::vector<std::pair<std::size_t, const Added*>> on_page(const std::vector<Added>& items,
                                                          std::size_t page);

// The box's text without trailing white space, its style and rectangle in shown space.
folvex_edit::added::Text draft_content(const TextDraft& draft, const ShownSpace& space);
// The first character of the box's text the standard fonts cannot draw.
std::optional<char32_t> undrawable(const TextDraft& draft, DrawableMemo& memo);
// "The standard fonts can't draw “{c}” (U+XXXX). …", translated.
std::string undrawable_message(char32_t c);

// Consumes the box: at most one edit ("Add text", "Edit content", "Delete content"). A new box
// that adds an item sets `view.pending` to the index it will get. `space` is the box's page's.
std::optional<folvex_engine::Edit> finish(ContentView& view, TextDraft draft,
                                          const std::vector<Added>& items,
                                          const ShownSpace& space);

// A new box at a point of page user space (the top-left corner of its text), in the style: one
// line high and 200 points wide on the page as shown (`space` is the page's).
TextDraft new_draft(std::size_t page, std::array<double, 2> at, const TextStyle& style,
                    const ShownSpace& space = {});
// A box over an existing text item; none for a picture.
std::optional<TextDraft> draft_of(const Added& item, std::size_t index, const ShownSpace& space);
// The style of a stored text item, and a text content in a style.
TextStyle style_of(const folvex_edit::added::Text& text);
void apply_style(folvex_edit::added::Text& text, const TextStyle& style);

// Once a frame while content editing is on: the pending item becomes selected once it exists,
// a selection past the page's items is dropped. Off, the selection goes.
void keep_selection(ContentView& view, const std::vector<Added>& items, bool editing);

// The size list of the format panel, and how a size shows ("12 pt", "13.5 pt").
inline constexpr std::array<double, 14> text_sizes{8,  9,  10, 11, 12, 14, 16,
                                                   18, 20, 24, 28, 36, 48, 72};
std::string size_label(double size);

}  // namespace folvex_ui::content_ui
