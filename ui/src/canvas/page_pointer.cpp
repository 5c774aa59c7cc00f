// Text selection with the pointer, link hover and following, comment tooltips.
#include "page_pointer.h"

#include <algorithm>
#include <limits>
#include <utility>

#include "folvex/render/text/text_query.h"
#include "folvex/ui/i18n/i18n.h"

namespace folvex_ui::canvas {

namespace {

namespace ri = folvex_render::inspect;
namespace rt = folvex_render::text;

// Link rectangles are in the page's user space, so each is mapped to the screen before the test.
bool over_link(const ri::DocInfo& summary, std::size_t p, const PageXform& xf, Vec2 at) {
  return std::ranges::any_of(summary.links, [&](const ri::Link& l) {
    return l.page == p && xf.user_rect(summary, p, l.rect).contains(at);
  });
}

std::string link_tip(const ri::DocInfo& summary, const ri::LinkTarget& target) {
  if (const auto* d = std::get_if<ri::Destination>(&target.value)) {
    const std::string label = d->page < summary.pages.size() ? summary.pages[d->page].label : "?";
    return i18n::fmt(i18n::t("Go to page {p}"), {{"p", label}});
  }
  if (const auto* u = std::get_if<ri::LinkTarget::Uri>(&target.value)) return u->uri;
  if (std::holds_alternative<ri::LinkTarget::SetLayerState>(target.value)) {
    return std::string(i18n::t("Set layer visibility"));
  }
  // Whatever the tests above let through must be an Action, or std::get throws; a new kind of
  // target needs its own branch before this line.
  const auto& a = std::get<ri::LinkTarget::Action>(target.value);
  return i18n::fmt(i18n::t("{s} action"), {{"s", a.type}});
}

// Selects what a click of `count` selects at the glyph nearest `point`: its word (2), its line
// (3) or the page's whole text (more).
void select_by_clicks(DocView& view, const rt::PageText& text, std::size_t p, Vec2 point,
                      std::uint32_t count) {
  // Needs a count of at least 2, as both calls ensure: a 1 would fall through to the last line and
  // select the whole page. Without a nearest glyph, or without a word there, the selection stays
  // as it was.
  const auto g = rt::nearest(text, point.x, point.y);
  if (!g) return;
  if (count == 2) {
    if (const auto word = rt::word_at(text, *g)) {
      view.selection = {{p, Selection::text_range(word->first, word->second)}};
    }
    return;
  }
  if (count == 3) {
    // text.lines holds a line number for each glyph, so the range grows both ways from the glyph
    // until that number changes.
    std::size_t a = *g, b = *g;
    while (a > 0 && text.lines[a - 1] == text.lines[*g]) --a;
    while (b + 1 < text.glyphs.size() && text.lines[b + 1] == text.lines[*g]) ++b;
    view.selection = {{p, Selection::text_range(a, b)}};
    return;
  }
  if (!text.glyphs.empty()) view.selection = {{p, Selection::text_range(0, text.glyphs.size() - 1)}};
}

// A double or triple click on a page whose text is not read yet waits for it; one on a page
// whose text could not be read is reported, as a waiting one is when its read fails.
void wait_for_words(DocView& view, std::size_t p, const PageXform& xf, const PointerFrame& in,
                    const StageTool& tool, PageStageOut& out) {
  const bool here = in.pointer && xf.rect.contains(*in.pointer);
  const bool failed = view.text_failed.contains(p);
  // Without a new gesture on this page there is only the earlier click to settle: if the text has
  // failed meanwhile, the click is dropped and reported once.
  if (!here || (!in.clicked && !in.drag_started)) {
    if (failed && view.waiting_click && view.waiting_click->page == p) {
      view.waiting_click.reset();
      out.words_unreadable = true;
    }
    return;
  }
  // A new gesture replaces the click that waited.
  view.waiting_click.reset();
  // A drag start gets this far only to drop the old click, and a generated click has no place on
  // the page to select at.
  if (!in.clicked || in.generated_click) return;
  const bool twice = in.double_clicked || in.release_count == 2;
  const bool thrice = in.release_count >= 3 && tool.select;
  if (!twice && !thrice) return;
  if (failed) {
    out.words_unreadable = true;
    return;
  }
  // The point is kept in the page's view coordinates and mapped back to the screen when the text
  // arrives, so it still marks the same spot if the page has moved in between.
  view.waiting_click = DocView::WaitingClick{p, xf.screen_to_view(*in.pointer), thrice ? 3u : 2u};
}

}  // namespace

bool inside_glyph(const rt::PageText& text, Vec2 v) {
  return std::ranges::any_of(text.glyphs, [&](const rt::TextGlyph& g) {
    return v.x >= g.rect.x0 && v.x <= g.rect.x1 && v.y >= g.rect.y0 && v.y <= g.rect.y1;
  });
}

// Called for one page at a time, and the selection belongs to a single page. The order matters: a
// click that waited for the text is replayed first, then the cursor is chosen, then a drag starts,
// moves or ends, and last a click selects, extends or clears. When another stage has claimed the
// pointer, the selection and any waiting click are left alone.
void text_selection_stage(DocView& view, const ri::DocInfo& summary, std::size_t p,
                          const PageXform& xf, const PointerFrame& in, const StageTool& tool,
                          bool claimed, PageStageOut& out) {
  if (!tool.text_drag) {
    view.waiting_click.reset();
    return;
  }
  if (claimed) return;
  const auto it = view.page_texts.find(p);
  if (it == view.page_texts.end() || !it->second) {
    wait_for_words(view, p, xf, in, tool, out);
    return;
  }
  const rt::PageText& text = *it->second;
  if (view.waiting_click && view.waiting_click->page == p) {
    // The click is taken out whether or not it hit a glyph, so it is replayed at most once.
    const DocView::WaitingClick waiting = *std::exchange(view.waiting_click, std::nullopt);
    if (inside_glyph(text, waiting.at)) {
      // Storing the count lets further clicks carry on from it, as if the text had been there all
      // along.
      view.click_count = waiting.count;
      select_by_clicks(view, text, p, waiting.at, waiting.count);
      // Reports the replayed click as a pointer frame of its own, placed where the spot is on the
      // screen now, since the current frame may hold no click.
      PointerFrame late;
      late.clicked = true;
      late.release_count = waiting.count;
      late.pointer = xf.view_to_screen(waiting.at);
      out.late_click = late;
    }
  }
  // While the pointer is off this page a drag changes nothing here, so the selection keeps its
  // last end until the pointer comes back.
  if (!in.pointer || !xf.rect.contains(*in.pointer)) return;
  // A new gesture here replaces a click that waits on another page.
  if (in.clicked || in.drag_started) view.waiting_click.reset();
  const Vec2 point = xf.screen_to_view(*in.pointer);
  const bool on_text = inside_glyph(text, point);
  const bool on_link = over_link(summary, p, xf, *in.pointer);
  const bool column = tool.column || in.alt;
  if (column && !on_link) {
    out.cursor = PageCursor::Crosshair;
  } else if (on_text && !on_link) {
    out.cursor = PageCursor::Text;
  }
  // Taken before the drag code below can replace the selection; the drag_stopped test therefore
  // looks at the page again.
  const bool here = view.selection && view.selection->first == p;

  if (in.drag_started && in.press_origin && xf.rect.contains(*in.press_origin) && !on_link) {
    // Starts from the press rather than the pointer, which may already have moved when the drag is
    // recognised; otherwise the first glyphs could be missed.
    const Vec2 start = xf.screen_to_view(*in.press_origin);
    if (column) {
      view.selection = {{p, Selection::area(start, point)}};
    } else if (const auto g = rt::nearest(text, start.x, start.y)) {
      // Both ends start on the same glyph; later frames of the drag move only focus.
      view.selection = {{p, Selection::text_range(*g, *g)}};
    } else {
      view.selection.reset();
    }
  } else if (in.dragged && here) {
    Selection& s = view.selection->second;
    // The kind was fixed when the drag began, so letting go of Alt midway does not turn a column
    // selection into a text one.
    if (s.kind == Selection::Kind::Area) {
      s.end = point;
    } else if (const auto g = rt::nearest(text, point.x, point.y)) {
      s.focus = *g;
    }
  }
  if (in.drag_stopped && view.selection && view.selection->first == p) {
    const Selection& s = view.selection->second;
    // A text drag starts at the glyph nearest the press, so a drag through empty space would
    // still hold glyphs: it counts as over no text when the dragged rectangle touches none.
    bool empty = s.text(text).empty();
    if (!empty && s.kind == Selection::Kind::Text && in.press_origin) {
      const Vec2 a = xf.screen_to_view(*in.press_origin);
      // The drag may run in any direction, so the corners are put in order before the overlap
      // test.
      const float x0 = std::min(a.x, point.x), x1 = std::max(a.x, point.x);
      const float y0 = std::min(a.y, point.y), y1 = std::max(a.y, point.y);
      empty = std::ranges::none_of(text.glyphs, [&](const rt::TextGlyph& g) {
        return g.rect.x0 <= x1 && x0 <= g.rect.x1 && g.rect.y0 <= y1 && y0 <= g.rect.y1;
      });
    }
    if (empty) view.selection.reset();
  }

  if (!in.clicked && !in.generated_click) return;
  bool single = false;
  if (in.generated_click) {
    view.click_count = 1;
  } else if (in.release_count >= 3) {
    // Keeps its own count past the third click: a double click leaves 2, the next makes 3 and
    // selects the line, and one more makes 4 and selects the page. The limit stops the count from
    // wrapping to 0.
    const std::uint32_t c = std::max(view.click_count, 2u);
    view.click_count = c == std::numeric_limits<std::uint32_t>::max() ? c : c + 1;
    // Without the select tool, a third or later click acts as a single one and does not widen the
    // selection.
    single = !tool.select;
  } else if (in.double_clicked || in.release_count == 2) {
    view.click_count = 2;
  } else if (in.release_count == 1) {
    view.click_count = 1;
  }
  if (!single && view.click_count >= 2 && on_text) {
    select_by_clicks(view, text, p, point, view.click_count);
    return;
  }
  // A click on a link leaves the selection in place; link_stage deals with the link itself.
  if (on_link) return;
  // Shift moves only the focus end, so the range grows or shrinks around its fixed start. An area
  // selection has no glyph ends and is cleared instead.
  if (in.shift && here && view.selection->second.kind == Selection::Kind::Text) {
    if (const auto g = rt::nearest(text, point.x, point.y)) {
      view.selection->second.focus = *g;
      return;
    }
  }
  view.selection.reset();
}

// The loop does not stop at a hit, so where links overlap the last one in the list sets the tip
// and the action.
void link_stage(const ri::DocInfo& summary, std::size_t p, const PageXform& xf,
                const PointerFrame& in, const StageTool& tool, bool claimed, PageStageOut& out) {
  if (tool.fill_sign || !in.pointer) return;
  for (const ri::Link& l : summary.links) {
    if (l.page != p || !xf.user_rect(summary, p, l.rect).contains(*in.pointer)) continue;
    out.cursor = PageCursor::PointingHand;
    out.hover_tip = {*in.pointer, link_tip(summary, l.target)};
    // The hand and the tip appear with other tools too, but following needs the select tool and a
    // pointer that no other stage has claimed.
    if ((in.clicked || in.generated_click) && tool.select && !claimed) out.link_action = l.target;
  }
}

void comment_tip_stage(const ri::DocInfo& summary, const comments::RectIndex* index,
                       std::size_t p, const PageXform& xf, const PointerFrame& in,
                       PageStageOut& out) {
  if (!in.pointer || p >= summary.pages.size()) return;
  const auto u = crop::to_user(xf, summary.pages, p, *in.pointer);
  // The first comment in list order whose rectangle holds the pointer; one clearly away from
  // the point in page space (a unit more than its rectangle) is passed over before the exact
  // test on the screen.
  const auto tip = [&](const ri::Annotation& a) {
    if (a.in_reply_to) return false;
    // The corners of a rectangle may come in either order, so they are sorted before comparing.
    const auto [x0, x1] = std::minmax(a.rect[0], a.rect[2]);
    const auto [y0, y1] = std::minmax(a.rect[1], a.rect[3]);
    if (u.x < x0 - 1.0 || u.x > x1 + 1.0 || u.y < y0 - 1.0 || u.y > y1 + 1.0) return false;
    if (!xf.user_rect(summary, p, a.rect).contains(*in.pointer)) return false;
    // The heading is the author, or the comment's subtype when there is none; the contents, if
    // any, follow on a new line.
    std::string text = a.author && !a.author->empty() ? *a.author : a.subtype;
    if (a.contents && !a.contents->empty()) text += "\n" + *a.contents;
    out.hover_tip = {*in.pointer, std::move(text)};
    return true;
  };
  // A tip that is already set, such as a link's, wins over the comment's.
  if (out.hover_tip) return;
  if (index) {
    std::vector<std::uint32_t> near;
    index->near(p, u.x, u.y, 1.0, near);
    // The index returns positions in summary.annotations, so it must have been built from this
    // same list.
    for (const std::uint32_t i : near)
      if (tip(summary.annotations[i])) return;
    return;
  }
  // The list runs page by page.
  const auto& all = summary.annotations;
  // A binary search for the page's first comment, which works only while the list is sorted by
  // page.
  const auto first = std::ranges::partition_point(all, [&](const ri::Annotation& a) { return a.page < p; });
  for (auto it = first; it != all.end() && it->page == p; ++it)
    if (tip(*it)) return;
}

}  // namespace folvex_ui::canvas
