// The view's text selection and find state over its cached page texts.
#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <set>
#include <vector>

#include "folvex/render/inspect/inspect.h"
#include "folvex/render/text/text_query.h"
#include "folvex/render/text/text_quads.h"
#include "folvex/ui/canvas/doc_view.h"
#include "paint_basics.h"

namespace folvex_ui::canvas {

namespace rt = folvex_render::text;

namespace {

rt::Rect corners(Vec2 a, Vec2 b) { return {a.x, a.y, b.x, b.y}; }

Rect ours(const rt::Rect& r) { return {r.x0, r.y0, r.x1, r.y1}; }

std::pair<std::size_t, std::size_t> span_of(const Selection& s) {
  const std::size_t lo = std::min(s.anchor, s.focus), hi = std::max(s.anchor, s.focus);
  return {lo, hi == std::numeric_limits<std::size_t>::max() ? hi : hi + 1};
}

// Glyph boxes and strings of one page, roughly: what a cached text costs. Worked out from the
// glyph count alone, as it is asked for every frame: a glyph's text fits inside its string (a
// character or a ligature's few), so each string costs its in-place capacity.
std::uint64_t text_bytes(const rt::PageText& t) {
  const std::uint64_t in_place = std::string().capacity();
  return t.glyphs.size() * (sizeof(rt::TextGlyph) + 4 + 1 + in_place);
}

std::uint64_t text_bytes(const std::shared_ptr<const rt::PageText>& t) { return t ? text_bytes(*t) : 0; }

// Which way the selected text is written on the screen, from its first glyph: 0 right, 1 down,
// 2 left, 3 up.
int writing_way(const Selection& s, const rt::PageText& page) {
  std::size_t first = std::numeric_limits<std::size_t>::max();
  if (s.kind == Selection::Kind::Area) {
    const auto in = rt::glyphs_in(page, corners(s.start, s.end));
    if (!in.empty()) first = in.front();
  } else {
    first = span_of(s).first;
  }
  if (first >= page.glyphs.size()) return 0;
  const rt::Point d = page.glyphs[first].dir;
  if (std::abs(d.x) >= std::abs(d.y)) return d.x >= 0 ? 0 : 2;
  return d.y >= 0 ? 1 : 3;
}

// A line's screen rectangle as a text-markup quadrilateral in page space: upper-left,
// upper-right, lower-left, lower-right as the text stands, so that its first edge runs along
// the writing (a strike-out is drawn through the middle of that edge's direction).
TextQuad line_quad(const folvex_render::inspect::PageInfo& page, const Rect& r, int way) {
  using P = folvex_render::inspect::Point;
  const P lt{r.x0, r.y0}, rt_{r.x1, r.y0}, lb{r.x0, r.y1}, rb{r.x1, r.y1};
  std::array<P, 4> order{lt, rt_, lb, rb};
  switch (way) {
    case 1: order = {rt_, rb, lt, lb}; break;  // tops of the letters face right
    case 2: order = {rb, lb, rt_, lt}; break;  // upside down
    case 3: order = {lb, lt, rb, rt_}; break;  // tops face left
    default: break;
  }
  TextQuad quad{};
  for (std::size_t i = 0; i < 4; ++i) {
    const P u = page.view_to_user(order[i]);
    quad[2 * i] = static_cast<double>(u.x);
    quad[2 * i + 1] = static_cast<double>(u.y);
  }
  return quad;
}

}  // namespace

std::string Selection::text(const rt::PageText& page) const {
  if (kind == Kind::Area) return rt::column_text(page, rt::glyphs_in(page, corners(start, end)));
  const auto [lo, hi] = span_of(*this);
  return rt::text_of(page, lo, hi);
}

std::vector<Rect> Selection::rects(const rt::PageText& page) const {
  std::vector<rt::Rect> found;
  if (kind == Kind::Area) {
    found = rt::glyph_rects(page, rt::glyphs_in(page, corners(start, end)));
  } else {
    const auto [lo, hi] = span_of(*this);
    found = rt::line_rects(page, lo, hi);
  }
  std::vector<Rect> out;
  out.reserve(found.size());
  for (const auto& r : found) out.push_back(ours(r));
  return out;
}

bool DocView::select_all() {
  if (organize) {
    selected_pages.clear();
    for (std::size_t i = 0; i < page_count; ++i) selected_pages.push_back(i);
    if (page_count > 0) {
      select_anchor = page;
    } else {
      select_anchor.reset();
    }
    return !selected_pages.empty();
  }
  const auto it = page_texts.find(page);
  if (it == page_texts.end() || !it->second || it->second->glyphs.empty()) return false;
  selection = {{page, Selection::text_range(0, it->second->glyphs.size() - 1)}};
  return true;
}

std::optional<std::string> DocView::selected_text() const {
  if (!selection) return std::nullopt;
  const auto it = page_texts.find(selection->first);
  if (it == page_texts.end() || !it->second) return std::nullopt;
  std::string text = selection->second.text(*it->second);
  if (text.empty()) return std::nullopt;
  return text;
}

std::optional<std::pair<std::size_t, std::vector<TextQuad>>> DocView::selection_quads(
    const std::vector<folvex_render::inspect::PageInfo>& pages) const {
  if (!selection) return std::nullopt;
  const std::size_t p = selection->first;
  const auto it = page_texts.find(p);
  if (it == page_texts.end() || !it->second || p >= pages.size()) return std::nullopt;
  std::vector<TextQuad> quads;
  const int way = writing_way(selection->second, *it->second);
  for (const Rect& r : selection->second.rects(*it->second)) quads.push_back(line_quad(pages[p], r, way));
  if (quads.empty()) return std::nullopt;
  return std::pair{p, std::move(quads)};
}

std::optional<std::pair<std::size_t, std::vector<TextQuad>>> DocView::redaction_quads(
    const std::vector<folvex_render::inspect::PageInfo>& pages) const {
  if (!selection || selection->second.kind == Selection::Kind::Area) return selection_quads(pages);
  const std::size_t p = selection->first;
  const auto it = page_texts.find(p);
  if (it == page_texts.end() || !it->second || p >= pages.size()) return std::nullopt;
  const auto [lo, hi] = span_of(selection->second);
  std::vector<TextQuad> quads;
  for (const rt::LineQuad& q : rt::line_quads(*it->second, lo, hi)) {
    TextQuad quad{};
    for (std::size_t i = 0; i < 4; ++i) {
      const auto u = pages[p].view_to_user({q[i].x, q[i].y});
      quad[2 * i] = static_cast<double>(u.x);
      quad[2 * i + 1] = static_cast<double>(u.y);
    }
    quads.push_back(quad);
  }
  if (quads.empty()) return std::nullopt;
  return std::pair{p, std::move(quads)};
}

void DocView::rerun_find() {
  if (!find) return;
  find->searched = find->query;
  find->matches.clear();
  find->current.reset();
  find_done.clear();
  // From the current page on, wrapping, so that the first match at or after it becomes current.
  std::vector<std::size_t> order;
  for (const auto& [p, t] : page_texts) order.push_back(p);
  std::ranges::stable_partition(order, [&](std::size_t p) { return p >= page; });
  for (const std::size_t p : order) refresh_find_page(p);
}

void DocView::refresh_find_page(std::size_t p) {
  if (!find) return;
  const auto it = page_texts.find(p);
  if (it == page_texts.end() || !it->second || blank(find->searched)) return;
  Find& f = *find;
  std::optional<FindMatch> kept;
  if (f.current && *f.current < f.matches.size()) kept = f.matches[*f.current];
  std::vector<FindMatch> found;
  for (const auto& r : rt::find_opts(*it->second, f.searched, f.match_case, f.whole_words)) {
    found.push_back({p, r.start, r.end});
  }
  std::ranges::stable_sort(found, {}, &FindMatch::start);
  // The list is sorted by page, then start: the page's matches lie together and are replaced in
  // place, which keeps it sorted without sorting it all again.
  const auto from = std::ranges::lower_bound(f.matches, p, {}, &FindMatch::page);
  const auto to = std::ranges::upper_bound(from, f.matches.end(), p, {}, &FindMatch::page);
  const auto first = static_cast<std::size_t>(from - f.matches.begin());
  const auto replaced = static_cast<std::size_t>(to - from);
  // The snippets are cut now, while the page's text is held, for the matches the list shows.
  for (std::size_t k = 0; k < found.size() && first + k < snippet_matches; ++k) {
    found[k].snippet = std::make_shared<const FindSnippet>(
        cut_snippet(*it->second, found[k].start, found[k].end));
  }
  f.matches.insert(f.matches.erase(from, to), found.begin(), found.end());
  // Matches pushed down past the listed ones let their snippets go.
  if (found.size() > replaced) {
    const std::size_t stop = std::min(f.matches.size(), snippet_matches + found.size() - replaced);
    for (std::size_t k = std::max(snippet_matches, first + found.size()); k < stop; ++k)
      f.matches[k].snippet.reset();
  }
  const auto by_place = [](const FindMatch& m) { return std::pair{m.page, m.start}; };
  if (kept) {
    if (f.matches.empty()) {
      f.current.reset();
      return;
    }
    const auto at = std::ranges::lower_bound(f.matches, by_place(*kept), {}, by_place);
    if (at != f.matches.end() && *at == *kept) {
      f.current = static_cast<std::size_t>(at - f.matches.begin());
      return;
    }
  }
  f.current.reset();
  if (f.matches.empty()) return;
  const auto at = std::ranges::lower_bound(f.matches, page, {}, &FindMatch::page);
  f.current = at == f.matches.end() ? 0 : static_cast<std::size_t>(at - f.matches.begin());
  flash_match(f.matches[*f.current].page);
}

void DocView::flash_match(std::size_t p) {
  float fraction = 0;
  if (find && find->current && *find->current < find->matches.size()) {
    const FindMatch& m = find->matches[*find->current];
    const auto it = page_texts.find(m.page);
    if (it != page_texts.end() && it->second && m.start < it->second->glyphs.size() &&
        p < page_heights.size()) {
      const float top = it->second->glyphs[m.start].rect.y0;
      const float h = page_heights[p];
      fraction = std::clamp((top - 60.0f) / h, 0.0f, 1.0f);
      if (!std::isfinite(fraction)) fraction = 0;
    }
  }
  scroll_request = ScrollRequest{p, fraction};
  set_current_page(p);
}

std::uint64_t DocView::page_text_bytes() const {
  std::uint64_t n = 0;
  for (const auto& [p, t] : page_texts) n += text_bytes(t);
  return n;
}

void DocView::trim_page_texts() {
  std::set<std::size_t> keep = visible_pages;
  for (const auto& [p, r] : page_rects) keep.insert(p);
  if (find && find->current && *find->current < find->matches.size()) {
    keep.insert(find->matches[*find->current].page);
  }
  if (selection) keep.insert(selection->first);
  // Every text counts against the budget, those kept among them; only the others may go.
  std::vector<std::pair<std::size_t, std::size_t>> others;  // distance, page
  std::uint64_t held = 0;
  for (const auto& [p, t] : page_texts) {
    held += text_bytes(t);
    if (t && !keep.contains(p)) others.emplace_back(p > page ? p - page : page - p, p);
  }
  if (held <= text_budget_bytes) return;
  std::ranges::sort(others, std::greater<>{});
  const bool searching = find && !blank(find->searched);
  for (const auto& [distance, p] : others) {
    if (held <= text_budget_bytes) break;
    held -= text_bytes(page_texts.at(p));
    page_texts.erase(p);
    if (searching) find_done.insert(p);
  }
}

}  // namespace folvex_ui::canvas
