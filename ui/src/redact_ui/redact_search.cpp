// Find and redact: every hit of a phrase, a word list or a pattern in the page text becomes one
// redaction mark, all of them one undo step. The pages are rendered for their text only, once
// per search, on the UI thread.
#include <algorithm>
#include <array>
#include <cmath>
#include <map>

#include "folvex/cos/utf8.h"
#include "folvex/engine/session.h"
#include "folvex/render/raster/raster.h"
#include "folvex/ui/app.h"
#include "folvex/ui/canvas/doc_view.h"
#include "folvex/ui/files/word_list.h"
#include "folvex/ui/redact_ui/redact_dialogs.h"

namespace folvex_ui::redact_ui {

namespace {

namespace tx = folvex_render::text;
namespace raster = folvex_render::raster;
using Mode = RedactSearchDraft::Mode;

bool is_space(char32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F ||
         c == 0x205F || c == 0x3000;
}

// The words or phrases of the search; empty when there is nothing to look for.
std::vector<std::string> needles_of(const RedactSearchDraft &d) {
  if (d.mode == Mode::WordList) return files::word_list(d.word_list);
  const bool blank = std::all_of(d.text.begin(), d.text.end(), [](char c) {
    return c == ' ' || (c >= '\t' && c <= '\r');
  });
  if (blank) return {};
  return {d.text}; // as typed: spaces at either end only match spaces
}

// Whether the page text reads a space before glyph k: a word break or a new line, with glyphs on
// both sides.
bool space_at(const tx::PageText &page, std::size_t k) {
  if (k == 0 || k >= page.glyphs.size()) return false;
  return (k < page.breaks.size() && page.breaks[k]) ||
         (k < page.lines.size() && page.lines[k] != page.lines[k - 1]);
}

bool blank_glyph(const tx::TextGlyph &glyph) {
  const std::u32string chars = folvex_cos::utf8::decode(glyph.text);
  return !chars.empty() && std::all_of(chars.begin(), chars.end(), is_space);
}

// Whether the page text has a space between glyphs k - 1 and k: a break, or a space glyph.
bool space_between(const tx::PageText &page, std::size_t k) {
  if (k == 0 || k >= page.glyphs.size()) return false;
  return space_at(page, k) || blank_glyph(page.glyphs[k - 1]) || blank_glyph(page.glyphs[k]);
}

bool hyphen(char32_t c) { return c == U'-' || c == 0x00AD || c == 0x2010; }

bool letter(char32_t c) { return (c >= U'a' && c <= U'z') || (c >= U'A' && c <= U'Z') || c >= 0xC0; }

// The search text with every hyphen that ends a line between letters taken out, together with the
// line change after it, so that a word split over two lines reads whole; every character keeps
// its glyph. Empty when the page has no such hyphen.
struct Joined {
  tx::SearchText text;
  std::vector<std::size_t> hyphens; // the glyphs taken out, ascending

  // Whether a hit of this text runs over a hyphen taken out: one the page text does not give.
  bool spans_hyphen(const tx::GlyphRange &r) const {
    const auto at = std::lower_bound(hyphens.begin(), hyphens.end(), r.start);
    return at != hyphens.end() && *at < r.end;
  }
};

Joined joined_lines(const tx::PageText &page, const tx::SearchText &s) {
  const auto line = [&](std::size_t i) {
    const std::size_t k = s.glyph_of[i];
    return k < page.lines.size() ? page.lines[k] : 0;
  };
  Joined out;
  out.text.match_case = s.match_case;
  for (std::size_t i = 0; i < s.text.size(); ++i) {
    if (i > 0 && i + 2 < s.text.size() && hyphen(s.text[i]) && s.text[i + 1] == U' ' &&
        letter(s.text[i - 1]) && letter(s.text[i + 2]) && line(i + 2) != line(i)) {
      out.hyphens.push_back(s.glyph_of[i]);
      ++i; // the hyphen and the line change
      continue;
    }
    out.text.text.push_back(s.text[i]);
    out.text.glyph_of.push_back(s.glyph_of[i]);
  }
  return out.hyphens.empty() ? Joined{} : out;
}

// A marked area: its page-space corners in order around it and the box around them, which turns
// most points away without the edge tests.
struct Area {
  std::array<std::array<double, 2>, 4> corners{};
  double x0 = 0, y0 = 0, x1 = 0, y1 = 0;

  explicit Area(const Quad &q) {
    corners = {{{q[0], q[1]}, {q[2], q[3]}, {q[4], q[5]}, {q[6], q[7]}}};
    const double cx = (q[0] + q[2] + q[4] + q[6]) / 4, cy = (q[1] + q[3] + q[5] + q[7]) / 4;
    std::sort(corners.begin(), corners.end(), [&](const auto &a, const auto &b) {
      return std::atan2(a[1] - cy, a[0] - cx) < std::atan2(b[1] - cy, b[0] - cx);
    });
    x0 = std::min({q[0], q[2], q[4], q[6]}), x1 = std::max({q[0], q[2], q[4], q[6]});
    y0 = std::min({q[1], q[3], q[5], q[7]}), y1 = std::max({q[1], q[3], q[5], q[7]});
  }

  // Whether the point lies in the area, edges included (within a hundredth of a point).
  bool holds(double x, double y) const {
    constexpr double slack = 0.01;
    if (x < x0 - slack || x > x1 + slack || y < y0 - slack || y > y1 + slack) return false;
    for (std::size_t i = 0; i < 4; ++i) {
      const auto &a = corners[i], &b = corners[(i + 1) % 4];
      const double length = std::hypot(b[0] - a[0], b[1] - a[1]);
      if (!(length > 0)) return false;
      if (((b[0] - a[0]) * (y - a[1]) - (b[1] - a[1]) * (x - a[0])) / length < -slack) return false;
    }
    return true;
  }
};

// The areas of the document's marks, by page.
std::map<std::size_t, std::vector<Area>> marked_areas(const folvex_render::inspect::DocInfo &info) {
  std::map<std::size_t, std::vector<Area>> out;
  for (const auto &a : info.annotations) {
    if (a.subtype != "Redact") continue;
    auto &areas = out[a.page];
    for (const auto &q : a.quads) {
      Quad corners{};
      std::copy(q.begin(), q.end(), corners.begin());
      areas.emplace_back(corners);
    }
    if (a.quads.empty()) areas.emplace_back(rect_quad(a.rect[0], a.rect[1], a.rect[2], a.rect[3]));
  }
  return out;
}

// Whether every glyph of the range has its centre in one of the areas: a place already marked.
bool already_marked(const tx::PageText &page, const tx::GlyphRange &range,
                    const std::vector<Area> &areas, const folvex_render::inspect::PageInfo &info) {
  if (areas.empty()) return false;
  for (std::size_t k = range.start; k < range.end && k < page.glyphs.size(); ++k) {
    const tx::Rect &r = page.glyphs[k].rect;
    const auto c = info.view_to_user({(r.x0 + r.x1) / 2, (r.y0 + r.y1) / 2});
    if (std::none_of(areas.begin(), areas.end(),
                     [&](const Area &area) { return area.holds(c.x, c.y); }))
      return false;
  }
  return true;
}

} // namespace

std::vector<tx::GlyphRange> needle_ranges(const tx::PageText &page,
                                          const std::vector<std::string> &needles) {
  std::vector<tx::GlyphRange> ranges;
  // The page's text is folded once for all the needles of a list.
  const tx::SearchText searched = tx::search_text(page, false);
  const Joined joined = joined_lines(page, searched);
  for (const std::string &needle : needles) {
    // Spaces are no glyphs: a needle's outer spaces ask for a word break on that side.
    const std::size_t first = needle.find_first_not_of(' ');
    if (first == std::string::npos) continue;
    const std::size_t last = needle.find_last_not_of(' ');
    const bool space_before = first > 0, space_after = last + 1 < needle.size();
    const std::string_view wanted = std::string_view(needle).substr(first, last + 1 - first);
    for (const tx::SearchText *text : {&searched, &joined.text}) {
      if (text->text.empty()) continue;
      for (const tx::GlyphRange &r : tx::find_in(*text, wanted, false)) {
        if (space_before && !space_between(page, r.start)) continue;
        if (space_after && !space_between(page, r.end)) continue;
        // The joined text finds again what the page text found, unless a hyphen went.
        if (text == &joined.text && !joined.spans_hyphen(r)) continue;
        ranges.push_back(r);
      }
    }
  }
  return ranges;
}

std::vector<tx::GlyphRange> pattern_ranges(const tx::PageText &page,
                                           folvex_redact::patterns::PatternKind kind) {
  std::u32string chars;
  std::vector<std::size_t> glyph_of; // the glyph each character came from
  for (std::size_t k = 0; k < page.glyphs.size(); ++k) {
    if (space_at(page, k) && !chars.empty() && chars.back() != U' ') {
      chars.push_back(U' ');
      glyph_of.push_back(k);
    }
    for (char32_t c : folvex_cos::utf8::decode(page.glyphs[k].text)) {
      chars.push_back(is_space(c) ? U' ' : c);
      glyph_of.push_back(k);
    }
  }
  std::vector<tx::GlyphRange> ranges;
  for (const auto &r : folvex_redact::patterns::find(kind, chars))
    if (r.start < r.end && r.end <= chars.size())
      ranges.push_back({glyph_of[r.start], glyph_of[r.end - 1] + 1});
  return ranges;
}

std::size_t redact_search(FolvexApp &app) {
  const canvas::DocView *view = app.active();
  const folvex_engine::Document *record = view ? app.session.find(view->doc) : nullptr;
  app.drafts.redact_search.last_already = 0;
  if (!record) return 0;
  const RedactSearchDraft &d = app.drafts.redact_search;
  std::size_t already = 0;
  const bool patterns = d.mode != Mode::Text && d.mode != Mode::WordList;
  const std::vector<std::string> needles = patterns ? std::vector<std::string>{} : needles_of(d);
  if (!patterns && needles.empty()) return 0;
  const auto kind = static_cast<folvex_redact::patterns::PatternKind>(std::min<int>(d.pattern, 4));
  const std::string author = app.comment_prefs.author;
  raster::RenderConfig config;
  if (record->password) config.password = std::make_shared<const std::string>(*record->password);
  raster::PageRenderer renderer(record->bytes, std::move(config));
  const auto &infos = record->info.pages;
  std::vector<folvex_engine::Edit> marks;
  std::map<std::size_t, std::vector<Area>> areas = marked_areas(record->info);
  for (std::size_t p = 0; p < infos.size(); ++p) {
    const raster::RenderedPage rendered =
        renderer.render({p, 0, std::nullopt, 1.0f, raster::RenderKind::Text});
    if (rendered.error || !rendered.text || rendered.text->glyphs.empty()) continue;
    const tx::PageText &text = *rendered.text;
    auto ranges = patterns ? pattern_ranges(text, kind) : needle_ranges(text, needles);
    // In reading order, the longer of two hits that start together first, so that it is the one
    // marked. A place is marked once: not again by a later search, nor by another entry of this one.
    std::sort(ranges.begin(), ranges.end(), [](const tx::GlyphRange &x, const tx::GlyphRange &y) {
      return x.start != y.start ? x.start < y.start : x.end > y.end;
    });
    ranges.erase(std::unique(ranges.begin(), ranges.end()), ranges.end()); // two entries, one hit
    std::vector<Area> &marked = areas[p];
    for (const tx::GlyphRange &range : ranges) {
      if (already_marked(text, range, marked, infos[p])) {
        ++already;
        continue;
      }
      std::vector<Quad> quads = text_quads(text, range.start, range.end, infos[p]);
      if (quads.empty()) continue;
      for (const Quad &q : quads) marked.emplace_back(q);
      marks.push_back(app.redact_prefs.mark(p, std::move(quads), author,
                                            tx::text_of(text, range.start, range.end)));
    }
  }
  app.drafts.redact_search.last_already = already;
  if (marks.empty()) return 0;
  const std::size_t count = marks.size();
  // Marks the engine refused were never added: they are not counted.
  if (!app.apply_edit(folvex_engine::edits::Batch{"Mark for redaction", std::move(marks)}))
    return 0;
  return count;
}

} // namespace folvex_ui::redact_ui
