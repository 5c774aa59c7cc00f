#pragma once
// The text of one page: every painted glyph with its Unicode text, box and writing direction in
// view coordinates, in reading order, with a line number and a word-break flag per glyph.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "folvex/platform/mupdf.h"

namespace folvex_render::raster {
struct Settings;
class RenderCache;
}  // namespace folvex_render::raster

namespace folvex_render::text {

struct Point {
  float x = 0, y = 0;
};

struct Rect {
  float x0 = 0, y0 = 0, x1 = 0, y1 = 0;
};

struct TextGlyph {
  std::string text;  // UTF-8
  Rect rect;
  std::array<Point, 4> quad;  // edge 0→1 runs along the writing direction
  Point dir;                  // unit writing direction in view coordinates
};

struct CapturedGlyph {
  std::uint32_t direction_class = 0;  // 0 right, 1 down, 2 left, 3 up
  // How far the pen moved past the box's far edge along the writing direction, in view units: a
  // box sized from a face narrower than the document's widths leaves this much of its glyph's
  // advance outside it, which is no gap between it and the glyph that follows. 0 for most.
  // (Beside the class, it fills what would be padding.)
  float reach = 0;
  double dir_x = 1, dir_y = 0;        // unit writing direction at full precision
  TextGlyph glyph;
};

// Glyph boxes wider or higher than this are dropped: a broken transform, not text.
constexpr double max_glyph_extent = 10000.0;

// Receives the glyphs the interpreter paints, in painting order.
class TextDevice final : public folvex_platform::mupdf::GlyphSink {
 public:
  // Reads FOLVEX_TEXT_DEBUG once: while it is set, every glyph is also described on standard
  // error. Room for `expected_glyphs` is made at once, so that a list of that size is never
  // moved while it grows.
  explicit TextDevice(std::size_t expected_glyphs = 0);
  // The same, filling `room`, whose memory is kept: a thread that reads page after page reuses
  // one list instead of having the allocator map it afresh for every page. The glyphs the room
  // still holds are written over one by one rather than destroyed first, which was one more pass
  // over a list no cache holds; those left over are destroyed when the list is taken.
  TextDevice(std::vector<CapturedGlyph> room, std::size_t expected_glyphs);
  // The glyphs drawn from now on belong to this span (until the next one begins).
  void begin_span(const folvex_platform::mupdf::PaintedSpan& span) override;
  void draw_glyphs(std::span<const folvex_platform::mupdf::PaintedGlyph> glyphs) override;
  void draw_glyph(const folvex_platform::mupdf::PaintedGlyph& glyph);
  // From now on, glyphs whose finished box does not meet the page shown from (0, 0) to (width,
  // height) are left out, as each is finished: a pass over the whole list afterwards read every
  // glyph once more from memory.
  void keep_shown(float width, float height);
  std::span<const CapturedGlyph> glyphs() const { return {glyphs_.data(), used_}; }
  // Whether every glyph captured so far reads rightward (reads_rightward), as on most pages.
  bool all_rightward() const { return all_rightward_; }
  std::vector<CapturedGlyph> take() {
    drop_last_unshown();
    glyphs_.resize(used_);
    used_ = 0;
    return std::move(glyphs_);
  }

 private:
  // What the glyphs of the current span share, worked out once when it begins: the glyph-to-view
  // matrix but its origin, the writing direction, and each corner's offset that does not depend
  // on the glyph's advance. Each is what the glyph's own sums would give at that step.
  struct SpanFacts {
    folvex_platform::mupdf::PaintedSpan span;
    double a = 1, b = 0, c = 0, d = 1;  // of the glyph-to-view matrix
    double along_zero[2] = {0, 0};      // the glyph's x axis times 0: its corners at the origin
    double across[4][2] = {};           // the glyph's y axis times each corner's height
    std::uint32_t direction_class = 0;
    double length = 1;                  // of the unrotated direction, for the reach
    double dir_x = 1, dir_y = 0;
    Point dir{1, 0};
    bool rightward = true;  // reads_rightward of a captured glyph of the span
    bool reaches = true;    // its glyphs may reach past their boxes (not Type 3, not vertical)
  };

  // What draw_glyph does with the facts of the glyph's span, inline in the loop over a run.
  [[gnu::always_inline]] inline void draw(const SpanFacts& facts,
                                          const folvex_platform::mupdf::PaintedGlyph& glyph);
  // The glyph's boxes and direction; false when its box is not finite or too large. Inline in
  // the device's own calls: the call's frame was a good part of its work.
  [[gnu::always_inline]] static inline bool box(const SpanFacts& facts,
                                                const folvex_platform::mupdf::PaintedGlyph& glyph,
                                                CapturedGlyph& out);
  // Joins a glyph that continues the last captured one onto it (when `adjacent`, only if it
  // starts where that one ends); false when it does not join.
  bool continues_last(const folvex_platform::mupdf::PaintedGlyph& glyph, bool adjacent);
  // Describes the glyph on standard error as `what` with its matrix into view space, or with its
  // text and matrices when `what` is null. Out of line: kept out of every glyph's path.
  [[gnu::cold, gnu::noinline]] void describe(const char* what,
                                             const folvex_platform::mupdf::PaintedGlyph& glyph) const;

  // Whether the last captured glyph, whose box no later glyph changes any more, lies off the
  // page shown (always false while every glyph is kept).
  bool last_unshown() const {
    if (!keep_shown_only_ || used_ == 0) return false;
    const Rect& r = glyphs_[used_ - 1].glyph.rect;
    return r.x1 < 0 || r.y1 < 0 || r.x0 > shown_width_ || r.y0 > shown_height_;
  }
  void drop_last_unshown() {
    if (last_unshown()) --used_;
  }
  CapturedGlyph& last() { return glyphs_[used_ - 1]; }
  // A record after the captured ones, whose every field but the text box() writes: a left-over
  // one of the room, whose text draw_glyph writes over, or a new one. Inline: it is taken for
  // every glyph, and only a new record needs a call.
  CapturedGlyph& next_slot() {
    if (used_ == glyphs_.size()) return new_slot();
    return glyphs_[used_++];
  }
  CapturedGlyph& new_slot();

  std::vector<CapturedGlyph> glyphs_;  // the first used_ are this page's
  std::size_t used_ = 0;
  SpanFacts span_;
  bool last_joinable_ = false;  // the last glyph painted is the last captured one
  bool all_rightward_ = true;
  bool keep_shown_only_ = false;
  float shown_width_ = 0, shown_height_ = 0;
  bool debug_ = false;
};

struct PageText {
  std::vector<TextGlyph> glyphs;     // reading order
  std::vector<std::uint32_t> lines;  // line number per glyph, never decreasing, from 0
  std::vector<bool> breaks;          // a word break precedes this glyph within its line
};

// Puts captured glyphs in reading order and numbers lines and word breaks; width and height
// are the page's displayed size. Removes duplicates (fake bold, fill and stroke), builds lines
// and blocks, reads columns one after the other and reverses right-to-left runs.
PageText arrange(std::vector<CapturedGlyph> captured, double width, double height);
// As arrange, leaving the list's glyphs and its memory in place for reuse. With
// `all_rightward`, the caller vouches that every glyph reads rightward (reads_rightward), so the
// glyphs are not read once more to sort them by direction.
PageText arrange_in_place(std::vector<CapturedGlyph>& captured, double width, double height,
                          bool all_rightward = false);
// Text whose unit direction has both components larger than this is turned: it reads along its
// own direction, not its class's.
inline constexpr double turned_tilt = static_cast<double>(0.15f);

// Whether a glyph is ordinary text of the rightward direction class: neither of another class
// nor turned. Inline: the device asks it of every glyph it captures.
inline bool reads_rightward(const CapturedGlyph& glyph) {
  return glyph.direction_class == 0 &&
         !(std::min(std::fabs(glyph.dir_x), std::fabs(glyph.dir_y)) > turned_tilt);
}

// One group of glyphs arranged in its own frame (reading direction +x, lines following in +y).
struct Flow {
  std::vector<std::size_t> glyphs;   // indices into the captured list, reading order
  std::vector<std::uint32_t> lines;  // line number within the flow, from 0
  std::vector<bool> breaks;          // word break before the glyph; false at a line start
  float top = 0;                     // smallest view y0 of the glyphs handed in
};

// Arranges the listed captured glyphs, whose boxes in the flow frame are given in the same
// order, into lines and blocks; indices past the captured list are skipped with their boxes.
Flow arrange_flow(std::span<const CapturedGlyph> captured, std::span<const std::size_t> indices,
                  std::span<const Rect> boxes);

// A line piece, and after merging a line: positions of its glyphs, its box in the flow frame and
// its height (largest glyph height, each at least 0.1).
struct Seg {
  std::vector<std::size_t> positions;
  Rect box;
  float height = 0.1f;
  // After ordering: positions in the line that start a string painted over another, which a word
  // break always precedes.
  std::vector<std::size_t> forced_breaks;
  // Whether the piece starts or ends with a leader (a row of dots), which leads the eye across a
  // gap of any width to the text on its other side.
  bool leader_start = false, leader_end = false;
};

// Merges line pieces into lines: repeatedly the first pair, in list order, whose centres,
// heights and horizontal gap fit is joined into the earlier-scanned piece until no pair fits.
// A piece beside a leader's open end fits across a far wider gap than other pieces.
// Near-linear through an index of the pieces by centre and position. Pieces whose box or height
// is not finite never merge.
std::vector<Seg> merge_pieces(std::vector<Seg> pieces);

// Joins each merged line that is a subscript or superscript of another onto that line, whose box
// grows to hold it (the line keeps its height): a script has at most eight glyphs, is set at most
// four fifths the line's height, has its centre inside the line's box, starts after the line
// starts, no farther from it than a word gap, and overlaps none of its glyphs. `frame` holds the
// glyph boxes the lines' positions index. Lines keep their order.
void attach_scripts(std::vector<Seg>& lines, std::span<const Rect> frame);

// The text of a page; nothing when the index is not below the page count.
std::optional<PageText> extract_page(folvex_platform::mupdf::Document& pages, std::size_t page,
                                     const raster::Settings& settings,
                                     raster::RenderCache* cache = nullptr);

// Case folding of page search and of the list filters: I, i, dotted capital I and dotless small
// i all become i; other characters their full lower-case mapping taken alone.
std::string fold_case(std::string_view text);

}  // namespace folvex_render::text
