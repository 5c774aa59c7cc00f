// The view state changes the shell makes on a document tab.
#include "folvex/ui/canvas/doc_view.h"

#include <charconv>
#include <cmath>

#include <fmt/format.h>

#include "text_util.h"

namespace folvex_ui::canvas {

// Reads layout and zoom settings from text, writes them back as text, and builds and changes the
// view state of a document tab. Text that cannot be read gives nullopt, so the caller's settings
// stay as they were. Fitting and a fixed zoom factor exclude each other: choosing a factor turns
// fitting off. Requests to search again or redraw only raise a counter on the view and do no work
// here.
std::optional<PageLayout> try_parse_layout(std::string_view text) {
  const auto t = text::trim(text);
  if (text::equals_ascii_nocase(t, "continuous")) return PageLayout::Continuous;
  if (text::equals_ascii_nocase(t, "two-up")) return PageLayout::TwoUp;
  if (text::equals_ascii_nocase(t, "single")) return PageLayout::Single;
  return std::nullopt;
}

// The names are those try_parse_layout accepts, so a written layout reads back as the same one. A
// value outside the enum is written as "continuous".
std::string_view layout_name(PageLayout layout) {
  switch (layout) {
    case PageLayout::Continuous: return "continuous";
    case PageLayout::TwoUp: return "two-up";
    case PageLayout::Single: return "single";
  }
  return "continuous";
}

// Accepts "fit-page", "fit-width" or a percentage such as "150", "150%" or "+150 %".
std::optional<ViewDefaults> ViewDefaults::with_zoom(const ViewDefaults& current,
                                                    std::string_view text) {
  auto t = text::trim(text);
  // Starting from a copy keeps the other settings, and a fit choice also keeps the earlier zoom
  // factor.
  ViewDefaults out = current;
  if (text::equals_ascii_nocase(t, "fit-page") || text::equals_ascii_nocase(t, "fit-width")) {
    out.zoom_kind = text::equals_ascii_nocase(t, "fit-page") ? ZoomKind::FitPage
                                                             : ZoomKind::FitWidth;
    return out;
  }
  if (t.ends_with('%')) t.remove_suffix(1);
  t = text::trim(t);
  // from_chars refuses a leading plus, so one is dropped. Before a second sign it stays, and the
  // parse then fails.
  if (t.starts_with('+') && t.size() > 1 && t[1] != '-' && t[1] != '+') t.remove_prefix(1);
  float value = 0;
  const auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), value);
  // The end must be reached, which turns away "150x" as well as "150%%", where only one percent
  // sign was removed.
  if (t.empty() || ec != std::errc{} || end != t.data() + t.size()) return std::nullopt;
  // from_chars also reads "inf" and "nan", and a NaN would pass both comparisons. The limits of 8
  // and 6400 percent are themselves allowed.
  if (!std::isfinite(value) || value < 8.0f || value > 6400.0f) return std::nullopt;
  out.zoom_kind = ZoomKind::Factor;
  out.zoom = value / 100.0f;
  return out;
}

std::string ViewDefaults::zoom_name(const ViewDefaults& defaults) {
  switch (defaults.zoom_kind) {
    case ZoomKind::FitWidth: return "fit-width";
    case ZoomKind::FitPage: return "fit-page";
    case ZoomKind::Factor: break;
  }
  // Rounds to a whole percent, so a factor of 0.333 is written as "33%".
  return fmt::format("{}%", static_cast<long long>(std::lround(double{defaults.zoom} * 100.0)));
}

DocView DocView::make(folvex_engine::DocId id, const folvex_render::inspect::DocInfo& info,
                      const ViewDefaults& defaults) {
  DocView view;
  view.doc = id;
  view.page_count = info.pages.size();
  view.layout = defaults.layout;
  view.highlight_fields = defaults.highlight_fields;
  // The factor is copied only for a fixed zoom; with either fit, zoom keeps its initial value.
  switch (defaults.zoom_kind) {
    case ViewDefaults::ZoomKind::FitWidth: view.fit = Fit::Width; break;
    case ViewDefaults::ZoomKind::FitPage: view.fit = Fit::Page; break;
    case ViewDefaults::ZoomKind::Factor:
      view.fit = Fit::None;
      view.zoom = defaults.zoom;
      break;
  }
  return view;
}

void DocView::go_to_page(std::size_t target) {
  // A document without pages gives 0 here, where page_count - 1 would wrap. With 12 pages, a
  // target of 20 becomes 11.
  const std::size_t last = page_count == 0 ? 0 : page_count - 1;
  if (target > last) target = last;
  // Compared after the clamp, so a jump past the end while on the last page leaves no entry in the
  // history.
  if (target != page) history.push_back(page);
  page = target;
}

void DocView::select_pages(std::vector<std::size_t> pages) { selected_pages = std::move(pages); }

void DocView::rerun_find() { ++find_runs; }

void DocView::invalidate_content() { ++content_generation; }

void DocView::zoom_at(float factor, std::pair<float, float> anchor) {
  zoom = factor;
  // Ends fitting to the width or page, so that the factor just set is the one in force.
  fit = Fit::None;
  zoom_anchor = anchor;
}

void DocView::set_zoom(float factor) { zoom_at(factor, {0.0f, 0.0f}); }

}  // namespace folvex_ui::canvas
