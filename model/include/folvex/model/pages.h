#pragma once
// The page model: the page tree flattened into a list of pages with their inherited attributes,
// and the geometry every page feature asks about (the shown box, rotation, user unit, the view
// matrix and the displayed size). Reads the document and never changes it.
#include <cstddef>
#include <optional>
#include <utility>
#include <vector>

#include "folvex/cos/document.h"
#include "folvex/cos/object.h"

namespace folvex_model::pages {

constexpr std::size_t max_tree_nodes = 1000000; // node visits; bigger trees are hostile, listing stops
constexpr double max_user_unit = 75000;         // larger units are clamped to this

// A rectangle with x0 <= x1 and y0 <= y1.
struct Rect {
  double x0 = 0;
  double y0 = 0;
  double x1 = 0;
  double y1 = 0;
  friend bool operator==(const Rect &, const Rect &) = default;
};

// Maps (x, y) to (a·x + c·y + e, b·x + d·y + f).
struct Matrix {
  double a = 1;
  double b = 0;
  double c = 0;
  double d = 1;
  double e = 0;
  double f = 0;
  friend bool operator==(const Matrix &, const Matrix &) = default;
};

// The media box of a page that has none usable: US Letter.
constexpr Rect default_media_box{0, 0, 612, 792};

struct Page {
  // The page dictionary with the inherited attributes it lacks filled in from its ancestors.
  folvex_cos::object::Dict dict;
  folvex_cos::object::ObjRef id;

  // The shown box: the crop box within the media box, else the media box.
  Rect crop(const folvex_cos::document::Document &document) const;
  // 0, 90, 180 or 270.
  int rotation(const folvex_cos::document::Document &document) const;
  // Between 1 and max_user_unit.
  double user_unit(const folvex_cos::document::Document &document) const;
  // From a point of the shown page (origin at the displayed lower-left corner, y up, points) to
  // the page's user space.
  Matrix view_matrix(const folvex_cos::document::Document &document) const;
  // The shown (width, height) in points, exchanged for a quarter turn.
  std::pair<double, double> display_size(const folvex_cos::document::Document &document) const;
};

// The pages in document order; empty when the document has no usable page tree.
std::vector<Page> pages(const folvex_cos::document::Document &document);
// pages(document)[index] without copying the pages before it; none past the end.
std::optional<Page> page_at(const folvex_cos::document::Document &document, std::size_t index);

// A rectangle from a PDF rectangle array (references resolved); none unless exactly four finite
// numbers are found.
std::optional<Rect> rect(const folvex_cos::document::Document &document,
                         const folvex_cos::object::Object *object);

} // namespace folvex_model::pages
