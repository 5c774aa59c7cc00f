#pragma once
// The tagged headings of a document (H and H1 to H6, in document order) with their level, a
// short text and their page, for making bookmarks from the structure.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "folvex/cos/document.h"
#include "folvex/cos/object.h"

namespace folvex_a11y::headings {

constexpr std::size_t max_visits = 1000000;    // shared by the walk and the mark collection
constexpr std::size_t max_depth = 256;         // deeper trees are hostile
constexpr std::size_t max_headings = 10000;    // more is not a table of contents
constexpr std::size_t max_text_chars = 256;    // a heading's text is cut here
constexpr std::size_t max_mcid_text = 1024;    // bytes gathered per marked-content identifier
constexpr std::size_t max_content_text = 1023; // bytes of content text gathered per heading

struct Heading {
  std::string text; // white space normalised, at most max_text_chars characters
  std::size_t page = 0;
  std::optional<folvex_cos::object::ObjRef> element;
  std::uint8_t level = 1; // 1 to 6; a plain H takes its sectioning depth
};

// One marked-content reference under a heading.
struct MarkRef {
  std::optional<folvex_cos::object::ObjRef> page;
  std::int64_t mcid = 0;
};

// The headings in document order; empty without a structure tree. Never fails.
std::vector<Heading> headings(const folvex_cos::document::Document &document);

} // namespace folvex_a11y::headings
