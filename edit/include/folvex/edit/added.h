#pragma once
// Text boxes and pictures the user put on a page, kept re-editable: each is a content stream of
// its own tagged "Added" whose dictionary stores what it was made from ("QvAdded"), read back
// from any file that carries it.
#include <array>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <string>
#include <variant>
#include <vector>

#include "folvex/cos/document.h"
#include "folvex/cos/object.h"
#include "folvex/edit/error.h"
#include "folvex/edit/family.h"

namespace folvex_edit::added {

// Two opposite corners (x0, y0, x1, y1) in the page's shown space, in either order.
using Rect = std::array<double, 4>;

struct Text {
  std::string text;  // "\n" separates paragraphs
  Rect rect{};
  double size = 12;
  std::array<double, 3> color{0, 0, 0};
  Family family = Family::Helvetica;
  bool bold = false;
  bool italic = false;
  std::uint8_t align = 0;  // 0 left, 1 centre, 2 right, 3 justified
  bool operator==(const Text&) const = default;
};

struct Image {
  Rect rect{};
  std::array<double, 4> crop{0, 0, 0, 0};  // fractions cut at the left, bottom, right and top
  folvex_cos::object::ObjRef image;
  std::uint8_t quarter_turns = 0;  // counter-clockwise, 0..3
  bool flip_h = false;
  bool flip_v = false;
  bool operator==(const Image&) const = default;
};

struct Content {
  std::variant<Text, Image> value;
  // A copy with the rectangle replaced; everything else stays.
  Content with_rect(const Rect& rect) const;
  bool operator==(const Content&) const = default;
};

struct Added {
  Content content;
  std::size_t page = 0;  // zero-based
  folvex_cos::object::ObjRef stream;
  bool operator==(const Added&) const = default;
};

// Every item of the document in page order, and within a page in content-list order; whatever
// cannot be read is passed over.
std::vector<Added> list_added(const folvex_cos::document::Document& document);
// The items of one page in content-list order; none for a page that is not there.
std::vector<Added> page_added(const folvex_cos::document::Document& document, std::size_t page);
// The page's item at the position among its items; "page {} has no added item {}" (one-based).
std::expected<Added, EditError> find(const folvex_cos::document::Document& document,
                                     std::size_t page, std::size_t item);
// The numbers of the resolved array in order (other elements passed over); empty for an absent
// value or one that is not an array.
std::vector<double> nums(const folvex_cos::document::Document& document,
                         const folvex_cos::object::Object* value);

}  // namespace folvex_edit::added
