// Find and redact: every hit of a phrase, a word list or a pattern in the page text becomes one
// redaction mark, all of them one undo step. The pages are rendered for their text only, once
// per search, on the UI thread.
#include <algorithm>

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

} // namespace

std::vector<tx::GlyphRange> needle_ranges(const tx::PageText &page,
                                          const std::vector<std::string> &needles) {
  std::vector<tx::GlyphRange> ranges;
  // The page's text is folded once for all the needles of a list.
  const tx::SearchText searched = tx::search_text(page, false);
  for (const std::string &needle : needles) {
    // Spaces are no glyphs: a needle's outer spaces ask for a word break on that side.
    const std::size_t first = needle.find_first_not_of(' ');
    if (first == std::string::npos) continue;
    const std::size_t last = needle.find_last_not_of(' ');
    const bool space_before = first > 0, space_after = last + 1 < needle.size();
    for (const tx::GlyphRange &r :
         tx::find_in(searched, std::string_view(needle).substr(first, last + 1 - first), false)) {
      if (space_before && !space_between(page, r.start)) continue;
      if (space_after && !space_between(page, r.end)) continue;
      ranges.push_back(r);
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
  if (!record) return 0;
  const RedactSearchDraft &d = app.drafts.redact_search;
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
  for (std::size_t p = 0; p < infos.size(); ++p) {
    const raster::RenderedPage rendered =
        renderer.render({p, 0, std::nullopt, 1.0f, raster::RenderKind::Text});
    if (rendered.error || !rendered.text || rendered.text->glyphs.empty()) continue;
    const tx::PageText &text = *rendered.text;
    const auto ranges = patterns ? pattern_ranges(text, kind) : needle_ranges(text, needles);
    for (const tx::GlyphRange &range : ranges) {
      std::vector<Quad> quads;
      for (const tx::Rect &r : tx::line_rects(text, range.start, range.end))
        quads.push_back(infos[p].view_rect_to_quad(r.x0, r.y0, r.x1, r.y1));
      if (!quads.empty()) marks.push_back(app.redact_prefs.mark(p, std::move(quads), author));
    }
  }
  if (marks.empty()) return 0;
  const std::size_t count = marks.size();
  // Marks the engine refused were never added: they are not counted.
  if (!app.apply_edit(folvex_engine::edits::Batch{"Mark for redaction", std::move(marks)}))
    return 0;
  return count;
}

} // namespace folvex_ui::redact_ui
