// Opening, checking and finishing text boxes, and keeping the selection valid.
#include "folvex/ui/content_ui/content_view.h"

#include <cmath>

#include <fmt/format.h>

#include "base/utf8.h"
#include "folvex/edit/added_writing.h"
#include "folvex/ui/i18n/i18n.h"

namespace folvex_ui::content_ui {

namespace {

namespace ed = folvex_engine::edits;
using folvex_edit::added::Family;
using folvex_edit::added::Text;

// Opens text boxes as drafts and turns finished drafts into engine edits. A draft keeps its
// rectangle in user space, while the stored text keeps it in the space of the page as shown, so
// each crossing converts it. Items are addressed by their position among the items of their page,
// and edits, drafts and the selection all use that index. Finishing a new box leaves its expected
// index pending, and keep_selection later selects it if the item is there.
constexpr double new_box_width = 200;    // points; the text wraps inside it
constexpr double box_line_factor = 1.2;  // a new box is one line of the font size high

// True for empty text too. Only ASCII whitespace counts, so a no-break space is content.
bool content_is_blank(std::string_view s) {
  for (const char c : s)
    if (c != ' ' && c != '\t' && c != '\n' && c != '\r' && c != '\f' && c != '\v') return false;
  return true;
}

// Leading spaces stay, since they can be deliberate indentation; "  a \n" becomes "  a".
std::string content_trim_end(std::string_view s) {
  std::size_t n = s.size();
  while (n > 0) {
    const char c = s[n - 1];
    if (c != ' ' && c != '\t' && c != '\n' && c != '\r' && c != '\f' && c != '\v') break;
    --n;
  }
  return std::string(s.substr(0, n));
}

std::size_t page_count_of(const std::vector<Added>& items, std::size_t page) {
  std::size_t n = 0;
  for (const Added& a : items) n += a.page == page ? 1 : 0;
  return n;
}

}  // namespace

// The size before each insertion is the item's index on its page: for items on pages 0, 1, 0, page
// 0 gives index 0 for the first and 1 for the third. The pointers refer into items and last only
// while that vector is unchanged.
std::vector<std::pair<std::size_t, const Added*>> on_page(const std::vector<Added>& items,
                                                          std::size_t page) {
  std::vector<std::pair<std::size_t, const Added*>> out;
  for (const Added& a : items)
    if (a.page == page) out.emplace_back(out.size(), &a);
  return out;
}

TextStyle style_of(const Text& text) {
  TextStyle s;
  s.size = text.size;
  s.colour = text.color;
  s.bold = text.bold;
  s.italic = text.italic;
  s.family = static_cast<std::uint8_t>(text.family);
  s.alignment = text.align;
  return s;
}

void apply_style(Text& text, const TextStyle& style) {
  text.size = style.size;
  text.color = style.colour;
  text.bold = style.bold;
  text.italic = style.italic;
  // The style holds plain numbers, so out-of-range ones are replaced before the cast: family 7
  // becomes Helvetica, and alignment 4 becomes 0 on the next line.
  text.family = style.family <= 2 ? static_cast<Family>(style.family) : Family::Helvetica;
  text.align = style.alignment <= 3 ? style.alignment : 0;
}

Text draft_content(const TextDraft& draft, const ShownSpace& space) {
  Text t;
  t.text = content_trim_end(draft.text);
  t.rect = space.shown_box(draft.rect);
  apply_style(t, draft.style);
  return t;
}

std::optional<char32_t> undrawable(const TextDraft& draft, DrawableMemo& memo) {
  // The rectangle takes no part in the answer: the memo holds it as given.
  Text key = draft_content(draft, ShownSpace{});
  // An empty remembered answer means everything can be drawn and is reused too, so unchanged text
  // and style are not checked again.
  if (memo.last && memo.last->first == key) return memo.last->second;
  const std::optional<char32_t> found = folvex_edit::added::first_undrawable(key);
  memo.last.emplace(std::move(key), found);
  return found;
}

std::string undrawable_message(char32_t c) {
  std::string shown;
  utf8::append(shown, c);
  const auto u = static_cast<std::uint32_t>(c);
  // Pads to at least four hex digits: é gives U+00E9, while characters beyond that range show five
  // or six.
  const std::string code = fmt::format("U+{:04X}", u);
  return i18n::fmt(i18n::t("The standard fonts can't draw \u201c{c}\u201d ({code}). Only Western "
                           "European characters can be added as text for now."),
                   {{"c", shown}, {"code", code}});
}

// Returning true means the draft holds a character that can't be drawn; the draft stays in place
// and asks for the focus again.
bool ContentView::hold_blocked() {
  if (!draft || !undrawable(*draft, memo)) return false;
  draft->focus = true;
  return true;
}

TextDraft new_draft(std::size_t page, std::array<double, 2> at, const TextStyle& style,
                    const ShownSpace& space) {
  TextDraft d;
  d.style = style;
  d.page = page;
  // Built upright on the page as shown, so that on a turned page the text still runs across
  // the screen from the click; kept in user space like every other page point.
  const auto [x, y] = space.to_shown(at[0], at[1]);
  // The click is the top left corner, with y growing upwards: at (100, 700) and size 10 the shown
  // box is 100, 688, 300, 700.
  d.rect = space.user_box({x, y - box_line_factor * style.size, x + new_box_width, y});
  d.focus = true;
  return d;
}

// Gives nothing for content other than text. The index must be the item's position on its page,
// because finish looks it up with on_page.
std::optional<TextDraft> draft_of(const Added& item, std::size_t index, const ShownSpace& space) {
  const auto* text = std::get_if<Text>(&item.content.value);
  if (!text) return std::nullopt;
  TextDraft d;
  d.existing = index;
  d.text = text->text;
  d.style = style_of(*text);
  d.page = item.page;
  d.rect = space.user_box(text->rect);
  d.focus = true;
  return d;
}

std::optional<folvex_engine::Edit> finish(ContentView& view, TextDraft draft,
                                          const std::vector<Added>& items,
                                          const ShownSpace& space) {
  const std::string text = content_trim_end(draft.text);
  const bool empty = content_is_blank(text);
  if (!draft.existing) {
    if (empty) return std::nullopt;
    Text t = draft_content(draft, space);
    // The count of items now on the page is the index the new one gets when it is added after
    // them.
    const std::size_t next = page_count_of(items, draft.page);
    view.pending = ItemRef{draft.page, next};
    return folvex_engine::Edit(ed::AddText{Content{std::move(t)}, draft.page});
  }
  const std::size_t index = *draft.existing;
  // Emptying an existing box deletes it, whereas an empty new box above yields no edit.
  if (empty) return folvex_engine::Edit(ed::DeleteContent{draft.page, index});
  const auto here = on_page(items, draft.page);
  // The list may have shrunk since the draft was opened, so the index is checked before use.
  if (index >= here.size()) return std::nullopt;
  const auto* stored = std::get_if<Text>(&here[index].second->content.value);
  if (!stored || stored->text == text) return std::nullopt;
  // Starts from the stored item and replaces only the text, so its style and rectangle are kept.
  Text changed = *stored;
  changed.text = text;
  return folvex_engine::Edit(ed::EditContent{Content{std::move(changed)}, draft.page, index});
}

void keep_selection(ContentView& view, const std::vector<Added>& items, bool editing) {
  if (!editing) {
    view.selected.reset();
    view.pending.reset();
    return;
  }
  // The exchange clears pending whether or not the item exists, so it is tried once; if the item
  // is absent, the previous selection stays.
  if (const auto pending = std::exchange(view.pending, std::nullopt))
    if (pending->index < page_count_of(items, pending->page)) view.selected = pending;
  // Drops a selection whose index is past the end of its page, for instance after a deletion.
  if (view.selected && view.selected->index >= page_count_of(items, view.selected->page))
    view.selected.reset();
}

std::string size_label(double size) {
  // Whole sizes without a fraction; others as they are (13.5 pt).
  if (std::isfinite(size) && std::round(size) == size) return fmt::format("{} pt", size);
  return fmt::format("{:g} pt", size);
}

}  // namespace folvex_ui::content_ui
