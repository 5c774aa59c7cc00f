// Finding the web and e-mail addresses printed in a document's page text, with the rectangles of
// the lines they cover, for turning them into links.
#include <algorithm>

#include "folvex/annot/links.h"
#include "folvex/cos/utf8.h"
#include "folvex/engine/session.h"
#include "folvex/render/text/text_query.h"
#include "page_texts.h"

namespace folvex_engine {

namespace {

// Flattens the glyphs of each page into one string, searches it for addresses and turns each match
// back into boxes on the page. Every character keeps the index of its glyph, which is how a
// match's offsets lead back to printed lines. Boxes that an existing link on the page overlaps are
// dropped, and a match left with none is not reported.
constexpr std::size_t no_glyph = static_cast<std::size_t>(-1);

// The page's plain text with the glyph each character came from (no_glyph for the blanks put
// between words and lines).
struct PlainText {
  std::u32string chars;
  // Stays as long as chars, since every push to one is paired with a push to the other; find_urls
  // indexes it with a match's offsets.
  std::vector<std::size_t> glyph_of;
};

PlainText plain_text(const folvex_render::text::PageText &text) {
  PlainText out;
  for (std::size_t i = 0; i < text.glyphs.size(); ++i) {
    const bool new_word = i < text.breaks.size() && text.breaks[i];
    const bool new_line = i > 0 && i < text.lines.size() && text.lines[i] != text.lines[i - 1];
    // Looking at the last character keeps a break after a printed space from giving two blanks.
    if ((new_word || new_line) && !out.chars.empty() && out.chars.back() != U' ') {
      out.chars.push_back(U' ');
      out.glyph_of.push_back(no_glyph);
    }
    // One glyph may add several characters: a ligature whose text is "fi" gives two entries with
    // the same index.
    folvex_cos::utf8::for_each(text.glyphs[i].text, [&](char32_t c, std::size_t, std::size_t) {
      out.chars.push_back(folvex_cos::utf8::is_white_space(c) ? U' ' : c);
      out.glyph_of.push_back(i);
    });
  }
  return out;
}

// Boxes that merely touch do not overlap: x ranges 0 to 10 and 10 to 20 fail at 10 < 10.
bool overlaps(const std::array<double, 4> &a, const std::array<double, 4> &b) {
  return a[0] < b[2] && b[0] < a[2] && a[1] < b[3] && b[1] < a[3];
}

} // namespace

std::vector<links::FoundUrl> Session::find_urls(DocId id) const {
  std::vector<links::FoundUrl> out;
  const Document *record = find(id);
  if (!record)
    return out;
  detail::for_each_page_text(
      *record, "folvex-urls", [&](std::size_t page, const folvex_render::text::PageText &text) {
        const PlainText plain = plain_text(text);
        const auto &info = record->info.pages[page];
        for (const auto &match : folvex_annot::links::find_urls(plain.chars)) {
          std::size_t first = no_glyph, last = 0;
          for (std::size_t k = match.start; k < match.end; ++k) {
            const std::size_t glyph = plain.glyph_of[k];
            if (glyph == no_glyph)
              continue;
            first = std::min(first, glyph);
            last = std::max(last, glyph);
          }
          if (first == no_glyph)
            continue;
          links::FoundUrl found{page, {}, match.target};
          for (const auto &line : folvex_render::text::line_rects(text, first, last + 1)) {
            const auto quad = info.view_rect_to_quad(line.x0, line.y0, line.x1, line.y1);
            // Grows from the first corner over the other three, so the smaller values come first,
            // as overlaps needs, whatever order the corners have.
            std::array<double, 4> box{quad[0], quad[1], quad[0], quad[1]};
            for (std::size_t p = 2; p < 8; p += 2) {
              box[0] = std::min(box[0], quad[p]);
              box[1] = std::min(box[1], quad[p + 1]);
              box[2] = std::max(box[2], quad[p]);
              box[3] = std::max(box[3], quad[p + 1]);
            }
            // Decided line by line: when an address runs over two lines and a link covers the
            // first, the second line's box is kept.
            const bool covered = std::any_of(record->links.begin(), record->links.end(),
                                             [&](const LinkItem &link) {
                                               return link.page == page && overlaps(link.rect, box);
                                             });
            if (!covered)
              found.rects.push_back(box);
          }
          if (!found.rects.empty())
            out.push_back(std::move(found));
        }
      });
  return out;
}

} // namespace folvex_engine
