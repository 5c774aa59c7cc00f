#pragma once
// The text selection and the find state of a view. Both work on the page texts the view keeps;
// nothing here extracts text.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "folvex/ui/canvas/page_xform.h"

namespace folvex_render::text {
struct PageText;
}

namespace folvex_ui::canvas {

// Glyphs from anchor to focus in either order (text), or the glyphs inside the rectangle two
// view-space points span (area, a column selection).
struct Selection {
  enum class Kind : std::uint8_t { Text, Area };
  Kind kind = Kind::Text;
  std::size_t anchor = 0, focus = 0;  // text
  Vec2 start, end;                    // area

  static Selection text_range(std::size_t anchor, std::size_t focus) {
    return {Kind::Text, anchor, focus, {}, {}};
  }
  static Selection area(Vec2 start, Vec2 end) { return {Kind::Area, 0, 0, start, end}; }
  bool operator==(const Selection&) const = default;

  std::string text(const folvex_render::text::PageText& page) const;
  std::vector<Rect> rects(const folvex_render::text::PageText& page) const;
};

// A match's context as the results list shows it, cut from the page text when the match is
// found (the view may drop the text later): white space collapsed, each part trimmed.
struct FindSnippet {
  std::string before, hit, after;
};

// Matches this far down the list carry their snippet; the results list shows no more.
constexpr std::size_t snippet_matches = 2000;

struct FindMatch {
  std::size_t page = 0;
  std::size_t start = 0, end = 0;  // glyphs, end excluded
  std::shared_ptr<const FindSnippet> snippet;  // the first snippet_matches matches only
  // The same place in the text; the snippet is only a copy of what is there.
  bool operator==(const FindMatch& o) const {
    return page == o.page && start == o.start && end == o.end;
  }
};

// The context of glyphs [start, end): up to `context` characters each side.
FindSnippet cut_snippet(const folvex_render::text::PageText& page, std::size_t start,
                        std::size_t end, std::size_t context = 36);

struct Find {
  std::optional<std::size_t> current;
  std::string query;     // as typed
  std::vector<FindMatch> matches;  // by page, then start
  std::string searched;  // the query the matches are for
  bool focus_query = false;
  bool match_case = false;
  bool whole_words = false;
  bool in_side_panel = false;
};

// A quadrilateral of text markup: four user-space points.
using TextQuad = std::array<double, 8>;

}  // namespace folvex_ui::canvas
