// The link dialog's state and rules without drawing: preparing it from the link list, checking
// the address and turning it into the edit.
#include <algorithm>

#include "folvex/render/inspect/inspect.h"
#include "folvex/ui/link_ui/link_ui.h"

namespace folvex_ui::link_ui {

namespace {

constexpr std::string_view bare_scheme = "https://";
constexpr std::size_t min_url_bytes = 4;  // shorter cannot be an address
constexpr std::string_view spaces = " \t\r\n\f\v";

LinkAction action_of(const LinkDraft& d) {
  if (d.is_web) return LinkAction::uri(std::string(trimmed_url(d.url)));
  // The dialog counts pages from 1 and the action from 0: 5 becomes 4. The max keeps a 0 from
  // wrapping around to a huge page number.
  return LinkAction::to_page(std::max<std::size_t>(d.target_page, 1) - 1);
}

// Whether the dialog's action choice differs from the one it opened with.
bool action_changed(const LinkDraft& d) {
  if (d.is_web != d.loaded_web) return true;
  // Compares only the kind of action now chosen, and ignores blanks around the address.
  return d.is_web ? trimmed_url(d.url) != trimmed_url(d.loaded_url)
                  : d.target_page != d.loaded_target;
}

}  // namespace

// A new link starts with no visible border; the blue color and width 1 take effect once the user
// makes it visible.
LinkStyle new_link_style() {
  LinkStyle s;
  s.color = {0, 0, 1};
  s.width = 1;
  s.highlight = 1;
  s.visible = false;
  s.dashed = false;
  s.underline = false;
  return s;
}

// Fills the dialog from the link with this page and index. When existing is false or no such link
// is found, the draft describes a new link, with a rectangle of zeros if none was given.
LinkDraft draft_for(const std::vector<folvex_annot::links::LinkItem>& links, std::size_t page,
                    std::optional<std::array<double, 4>> rect, bool existing, std::size_t index) {
  LinkDraft d;
  const auto found = std::ranges::find_if(links, [&](const folvex_annot::links::LinkItem& l) {
    return l.page == page && l.index == index;
  });
  if (existing && found != links.end()) {
    d.existing = true;
    d.style = found->style;
    d.rect = found->rect;
    d.page = page;
    d.index = index;
    using Kind = LinkAction::Kind;
    if (found->action.kind == Kind::Uri) {
      d.is_web = true;
      d.url = found->action.text;
    } else {
      // A named destination (or any action the library does not edit) shows as page 1.
      d.is_web = false;
      d.target_page = found->action.kind == Kind::Page ? found->action.page + 1 : 1;
    }
  } else {
    d.page = page;
    d.index = index;
    d.rect = rect.value_or(std::array<double, 4>{});
  }
  // Remembers the action as shown, so this must come after the fields above are set.
  // action_changed compares against these copies.
  d.loaded_web = d.is_web;
  d.loaded_url = d.url;
  d.loaded_target = d.target_page;
  return d;
}

std::array<double, 2> to_user(const canvas::PageXform& xform,
                              const std::vector<folvex_render::inspect::PageInfo>& pages,
                              std::size_t page, canvas::Vec2 point) {
  // A page outside the document maps to the origin instead of reading past the list.
  if (page >= pages.size()) return {0, 0};
  // The same mapping as every other tool's pointer.
  const auto u = crop::to_user(xform, pages, page, point);
  return {u.x, u.y};
}

// Returns a view into url, so the argument must outlive it. Text made only of blanks gives an
// empty view.
std::string_view trimmed_url(std::string_view url) {
  const auto first = url.find_first_not_of(spaces);
  if (first == std::string_view::npos) return {};
  const auto last = url.find_last_not_of(spaces);
  return url.substr(first, last - first + 1);
}

bool valid(const LinkDraft& draft) {
  if (!draft.is_web) return true;
  const std::string_view url = trimmed_url(draft.url);
  return url.size() >= min_url_bytes && url != bare_scheme;
}

LineStyle line_style(const LinkStyle& style) {
  // Dashed wins if both flags are set.
  if (style.dashed) return LineStyle::Dashed;
  if (style.underline) return LineStyle::Underline;
  return LineStyle::Solid;
}

// Sets at most one flag; Solid clears both.
void set_line_style(LinkStyle& style, LineStyle choice) {
  style.dashed = choice == LineStyle::Dashed;
  style.underline = choice == LineStyle::Underline;
}

folvex_engine::Edit edit_for(const LinkDraft& d) {
  namespace ed = folvex_engine::edits;
  if (d.existing) {
    ed::ChangeLinkProperties change;
    // The action is sent only if the user changed it. A named destination is shown as page 1, and
    // sending that unasked would replace the real destination.
    if (action_changed(d)) change.action = action_of(d);
    change.style = d.style;
    change.page = d.page;
    // Page and index tell which link to change; a new link below is given a rectangle instead.
    change.index = d.index;
    return folvex_engine::Edit{std::move(change)};
  }
  ed::AddLink add;
  add.action = action_of(d);
  add.style = d.style;
  add.page = d.page;
  add.rect = d.rect;
  return folvex_engine::Edit{std::move(add)};
}

}  // namespace folvex_ui::link_ui
