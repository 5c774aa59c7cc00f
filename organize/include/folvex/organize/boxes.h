#pragma once
// The five page boxes of every page with their defaults and inheritance, and setting or
// removing one box on a set of pages, as a rectangle or as margins inside the media box.
#include <array>
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <vector>

#include "folvex/cos/document.h"
#include "folvex/cos/object.h"
#include "folvex/organize/error.h"

namespace folvex_organize::boxes {

using Rect = std::array<double, 4>; // x0, y0, x1, y1

constexpr Rect default_media = {0, 0, 612, 792}; // a page without a usable media box
constexpr double min_box_side = 1;                // a box narrower or lower is refused

struct PageBoxes {
  Rect media{}, crop{}, bleed{}, trim{}, art{};
  friend bool operator==(const PageBoxes &, const PageBoxes &) = default;
};

enum class PageBox : std::uint8_t { Media, Crop, Bleed, Trim, Art };

struct BoxChange {
  enum Kind : std::uint8_t { Remove, Rect, Margins };
  Kind kind = Remove;
  std::array<double, 4> values{}; // Rect: x0, y0, x1, y1; Margins: left, bottom, right, top
};

// The value read as a rectangle of four finite numbers, normalised.
std::optional<Rect> rect_of(const folvex_cos::object::Object *value,
                            const folvex_cos::document::Document &document);
std::expected<std::vector<PageBoxes>, OrganizeError>
page_boxes(const folvex_cos::document::Document &document);
std::expected<void, OrganizeError> set_page_box(folvex_cos::document::Document &document,
                                                std::span<const std::size_t> pages, PageBox box,
                                                const BoxChange &change);

} // namespace folvex_organize::boxes
