#pragma once
// Proposing fields for flat forms: pages drawn to look like forms (boxes to tick, boxes and rules
// to write on, underscore blanks, captions beside them) that have no fields. One page at a time:
// its boxes and horizontal rules are read from its content, its words come from the caller, and
// the result is a list of text fields and check boxes, each with a unique name from its caption.
// Nothing here fails or changes the document. Coordinates are the page's default user space.
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "folvex/cos/document.h"

namespace folvex_forms::detect {

// left x, bottom y, right x, top y
using Rect = std::array<double, 4>;

constexpr std::uint64_t max_page_content = 1073741824; // 1 GiB decoded per page, all streams
                                                       // together: more is a decompression bomb
constexpr std::size_t max_boxes = 100000;     // painted boxes kept per page; more is hostile
constexpr std::size_t max_lines = 100000;     // horizontal rules kept per page; more is hostile
constexpr std::size_t max_candidates = 1000;  // proposals per page, the first in reading order:
                                              // a real form has far fewer
constexpr std::size_t max_caption_chars = 40; // longer captions make unwieldy field names

// What a page draws that may be a field.
struct Shapes {
  std::vector<Rect> boxes; // painted rectangles other than thin bars, in paint order
  std::vector<Rect> lines; // horizontal rules as (left, y, right, y), in the order found
  bool operator==(const Shapes &) const = default;
};

// One word of the page's text.
struct Word {
  std::string text;
  Rect rect{};
  bool operator==(const Word &) const = default;
};

// One proposed field.
struct Candidate {
  std::string name; // the caption while detecting; the unique field name in the result
  Rect rect{};
  bool check_box = false; // false: a text field
  bool operator==(const Candidate &) const = default;
};

// The boxes and rules of the page (zero-based); empty for a missing page or content.
Shapes page_shapes(const folvex_cos::document::Document &doc, std::size_t page);
// The fields proposed for one page, in reading order, named apart from `taken` and each other.
std::vector<Candidate> detect(std::span<const Word> words, const Shapes &shapes,
                              std::span<const Rect> existing,
                              const std::unordered_set<std::string> &taken);
// The caption of a field at rect among the caption words (underscore runs left out).
std::string label_for(std::span<const Word> words, const Rect &rect, bool check_box);
// Letters, digits, "-" and "/" kept, the rest made blanks, blanks folded, cut to 40 characters.
std::string clean(std::string_view text);

// Test seam: the decoded-content budget of page_shapes (zero restores max_page_content).
void set_page_content_limit_for_testing(std::uint64_t limit);

// Whether the rectangles share more than one point both ways: the one collision test.
bool overlap(const Rect &a, const Rect &b);

} // namespace folvex_forms::detect
