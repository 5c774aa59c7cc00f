// Creating a view, its defaults and layout names, and the page selection.
#include "folvex/ui/canvas/doc_view.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include <fmt/format.h>

#include "base/text_util.h"

namespace folvex_ui::canvas {

std::optional<PageLayout> try_parse_layout(std::string_view text) {
  const auto t = text::trim(text);
  if (text::equals_ascii_nocase(t, "continuous")) return PageLayout::Continuous;
  if (text::equals_ascii_nocase(t, "single")) return PageLayout::Single;
  if (text::equals_ascii_nocase(t, "two-up")) return PageLayout::TwoUp;
  return std::nullopt;
}

std::string_view layout_name(PageLayout layout) {
  switch (layout) {
    case PageLayout::Continuous: return "continuous";
    case PageLayout::TwoUp: return "two-up";
    case PageLayout::Single: return "single";
  }
  return "continuous";
}

std::string_view debug_name(PageLayout layout) {
  switch (layout) {
    case PageLayout::Continuous: return "Continuous";
    case PageLayout::TwoUp: return "TwoUp";
    case PageLayout::Single: return "Single";
  }
  return "Continuous";
}

std::string_view debug_name(Fit fit) {
  switch (fit) {
    case Fit::Width: return "Width";
    case Fit::Page: return "Page";
    case Fit::Height: return "Height";
    case Fit::None: return "None";
  }
  return "None";
}

std::optional<ViewDefaults> ViewDefaults::with_zoom(const ViewDefaults& current,
                                                    std::string_view text) {
  auto t = text::trim(text);
  ViewDefaults out = current;
  if (text::equals_ascii_nocase(t, "fit-page")) {
    out.fit = Fit::Page;
    return out;
  }
  if (text::equals_ascii_nocase(t, "fit-width")) {
    out.fit = Fit::Width;
    return out;
  }
  if (t.ends_with('%')) t.remove_suffix(1);
  t = text::trim(t);
  if (t.starts_with('+') && t.size() > 1 && t[1] != '-' && t[1] != '+') t.remove_prefix(1);
  float value = 0;
  const auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), value);
  if (t.empty() || ec != std::errc{} || end != t.data() + t.size()) return std::nullopt;
  if (!std::isfinite(value) || value < 8.0f || value > 6400.0f) return std::nullopt;
  out.fit = Fit::None;
  out.zoom = value / 100.0f;
  return out;
}

std::string ViewDefaults::zoom_name(const ViewDefaults& defaults) {
  switch (defaults.fit) {
    case Fit::Width:
    case Fit::Height: return "fit-width";
    case Fit::Page: return "fit-page";
    case Fit::None: break;
  }
  // std::round rounds halves away from zero, so 12.5 gives 13.
  return fmt::format("{}%", static_cast<long long>(std::round(double{defaults.zoom} * 100.0)));
}

DocView DocView::make(folvex_engine::DocId id, const folvex_render::inspect::DocInfo& info,
                      const ViewDefaults& defaults) {
  DocView view;
  view.doc = id;
  view.page_count = info.pages.size();
  view.page_heights.reserve(info.pages.size());
  for (const auto& p : info.pages) view.page_heights.push_back(p.view_height);
  view.zoom = defaults.zoom;
  view.fit = defaults.fit;
  view.layout = defaults.layout;
  view.highlight_fields = defaults.highlight_fields;
  return view;
}

void DocView::select_pages(std::vector<std::size_t> pages) {
  std::erase_if(pages, [&](std::size_t p) { return p >= page_count; });
  std::ranges::sort(pages);
  pages.erase(std::unique(pages.begin(), pages.end()), pages.end());
  selected_pages = std::move(pages);
  if (!selected_pages.empty()) page = selected_pages.front();
  if (organize || selected_pages.empty()) {
    selected_outside.reset();
  } else {
    selected_outside = std::pair{page, selected_pages};
  }
}

void DocView::select_and_show(std::vector<std::size_t> pages) {
  select_pages(std::move(pages));
  // Outside the organiser nothing marks the selected pages: the view goes to the first of them,
  // so that the pages a command then takes are the ones on the screen.
  if (organize || selected_pages.empty()) return;
  const auto kept = selected_outside;
  go_to_page(selected_pages.front());
  selected_outside = kept;
}

void DocView::set_current_page(std::size_t p) {
  if (p != page) selected_outside.reset();
  page = p;
}

bool DocView::selection_in_sight() const {
  if (selected_pages.empty()) return false;
  if (organize) return true;
  // The organiser's selection stays for its next opening, but out here nobody sees it.
  return selected_outside && selected_outside->first == page &&
         selected_outside->second == selected_pages;
}

void DocView::selection_shown() {
  if (organize || selected_pages.empty()) return;
  selected_outside = std::pair{page, selected_pages};
}

std::vector<std::size_t> DocView::command_pages() const {
  if (selection_in_sight()) return selected_pages;
  return {page};
}

void DocView::click_page(std::size_t p, ClickMods mods, bool seed_current) {
  if (p >= page_count) return;
  if (mods.shift) {
    const std::size_t a = select_anchor.value_or(page);
    selected_pages.clear();
    for (std::size_t i = std::min(a, p); i <= std::max(a, p); ++i) selected_pages.push_back(i);
    return;
  }
  if (mods.command) {
    if (seed_current && selected_pages.empty() && p != page) selected_pages.push_back(page);
    const auto at = std::ranges::lower_bound(selected_pages, p);
    if (at != selected_pages.end() && *at == p) {
      selected_pages.erase(at);
    } else {
      selected_pages.insert(at, p);
    }
    select_anchor = p;
    return;
  }
  selected_pages = {p};
  select_anchor = p;
}

void DocView::document_changed(const folvex_render::inspect::DocInfo& summary) {
  invalidate_content();
  page_count = summary.pages.size();
  page_heights.clear();
  for (const auto& p : summary.pages) page_heights.push_back(p.view_height);
  page = page_count == 0 ? 0 : std::min(page, page_count - 1);
  page_field = fmt::format("{}", page + 1);
  std::erase_if(selected_pages, [&](std::size_t p) { return p >= page_count; });
  if (select_anchor && *select_anchor >= page_count) select_anchor.reset();
  scroll_request.reset();
  zoom_anchor.reset();
  dest_target.reset();
  // A drag started before the change names pages of the old order: dropping it would move
  // the wrong pages.
  grid_drag.reset();
  grid_reveal.reset();
  dragged_pages.reset();
  if (rect_mark && rect_mark->page >= page_count) rect_mark.reset();
  // Link indices count within a page's annotations: after any change they may name another
  // link (an undo that removed an earlier one shifts the rest), so Delete would hit the wrong one.
  selected_link.reset();
  link_drag.reset();
  last_link_click.reset();
}

void DocView::pages_resized(const std::vector<folvex_render::inspect::PageInfo>& pages) {
  page_heights.clear();
  for (const auto& p : pages) page_heights.push_back(p.view_height);
  // A scroll target already set lays the pages out by their new sizes itself.
  if (zoom_anchor || scroll_request || dest_target) return;
  for (const auto& [p, r] : page_rects) {
    if (r.y1 <= canvas_rect.y0) continue;
    zoom_anchor = ZoomAnchor{p, {0.0f, 0.0f}, {r.x0 - canvas_rect.x0, r.y0 - canvas_rect.y0}};
    return;
  }
}



}  // namespace folvex_ui::canvas
