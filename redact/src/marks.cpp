// Reading redaction marks from Redact annotations.
#include "folvex/redact/marks.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <string_view>

#include "folvex/model/pages.h"
#include "mark_parts.h"

namespace folvex_redact {

namespace {

using folvex_cos::document::Document;
using folvex_cos::object::Array;
using folvex_cos::object::Dict;
using folvex_cos::object::Object;

// The integers and reals among the elements, in order; nothing else is followed or kept.
std::vector<double> direct_numbers(const Array &array) {
  std::vector<double> out;
  for (const Object &e : array) {
    if (e.kind() == Object::Kind::Integer || e.kind() == Object::Kind::Real)
      out.push_back(*e.as_f64());
  }
  return out;
}

// The areas of "QuadPoints", each with its corners.
std::vector<std::pair<Rect, Quad>> quad_rects(const Document &document, const Dict &annot) {
  std::vector<std::pair<Rect, Quad>> out;
  const Object *value = annot.get("QuadPoints");
  if (value == nullptr)
    return out;
  const auto resolved = document.resolve(*value);
  const Array *array = resolved->as_array();
  if (array == nullptr)
    return out;
  const std::vector<double> n = direct_numbers(*array);
  // Only full groups of eight numbers are used: 20 numbers give two areas and the last four are
  // ignored.
  for (std::size_t i = 0; i + 8 <= n.size(); i += 8) {
    // The box starts as a single point, the first corner, and grows over the other three, so the
    // order of the corners doesn't matter to it.
    Rect r{n[i], n[i + 1], n[i], n[i + 1]};
    for (std::size_t k = i + 2; k < i + 8; k += 2) {
      r.x0 = std::min(r.x0, n[k]);
      r.x1 = std::max(r.x1, n[k]);
      r.y0 = std::min(r.y0, n[k + 1]);
      r.y1 = std::max(r.y1, n[k + 1]);
    }
    if (std::isfinite(r.x0) && std::isfinite(r.y0) && std::isfinite(r.x1) && std::isfinite(r.y1)) {
      Quad corners{};
      // The corners are kept in file order beside the box, because the box alone can't show that
      // an area is turned.
      std::copy_n(n.begin() + static_cast<std::ptrdiff_t>(i), 8, corners.begin());
      out.emplace_back(r, corners);
    }
  }
  return out;
}

// The number of components selects the colour space: one is grey, three RGB and four CMYK, so 0 1
// 1 0 becomes the RGB red 1 0 0. Any other count, including an empty array, means no fill, and
// overlay_content then draws neither box nor text for the mark.
std::optional<Rgb> fill_of(const Document &document, const Dict &annot) {
  const Object *value = annot.get("IC");
  if (value == nullptr)
    return std::nullopt;
  const auto resolved = document.resolve(*value);
  const Array *array = resolved->as_array();
  if (array == nullptr)
    return std::nullopt;
  const std::vector<double> n = direct_numbers(*array);
  switch (n.size()) {
  case 1:
    return Rgb{n[0], n[0], n[0]};
  case 3:
    return Rgb{n[0], n[1], n[2]};
  case 4:
    return Rgb{(1 - n[0]) * (1 - n[3]), (1 - n[1]) * (1 - n[3]), (1 - n[2]) * (1 - n[3])};
  default:
    return std::nullopt;
  }
}

// The answer is in the range 0 to 2: an integer 7 becomes 2 and -3 becomes 0. A real counts only
// when whole, so 2.0 is accepted while 1.5 falls back to 1, the value that text_in centres.
std::uint8_t align_of(const Dict &annot) {
  const Object *q = annot.get("Q");
  if (q == nullptr)
    return 1;
  if (q->kind() == Object::Kind::Integer) {
    return static_cast<std::uint8_t>(
        std::clamp<std::int64_t>(std::get<std::int64_t>(q->value()), 0, 2));
  }
  if (q->kind() == Object::Kind::Real) {
    const double v = std::get<double>(q->value());
    if (std::isfinite(v) && v == std::trunc(v))
      return static_cast<std::uint8_t>(std::clamp(v, 0.0, 2.0));
  }
  return 1;
}

std::optional<Mark> mark_of(const Document &document, const Dict &annot, std::size_t page,
                            folvex_cos::object::ObjRef ref) {
  if (annot.name("Subtype") != "Redact")
    return std::nullopt;
  Mark mark;
  mark.page = page;
  mark.annotation = ref;
  for (const auto &[rect, corners] : quad_rects(document, annot)) {
    // Areas and corners are added in pairs here and in the fallback below, since overlay_content
    // uses one index for both lists.
    mark.rects.push_back(rect);
    mark.quads.push_back(corners);
  }
  // "Rect" is used only when "QuadPoints" gave no area. If it is unusable too, there is nothing to
  // redact and no mark is made.
  if (mark.rects.empty()) {
    const auto r = rect_of(document, annot.get("Rect"));
    if (!r)
      return std::nullopt;
    mark.rects.push_back(*r);
    // The corners run upper left, upper right, lower left, lower right, the order turned_text
    // reads. A rectangle 0 0 100 20 gives 0 20 100 20 0 0 100 0.
    mark.quads.push_back(Quad{r->x0, r->y1, r->x1, r->y1, r->x0, r->y0, r->x1, r->y0});
  }
  if (const Object *text = annot.get("OverlayText")) {
    const auto resolved = document.resolve(*text);
    if (const auto *s = resolved->as_string())
      mark.overlay_text = s->to_text();
  }
  mark.fill = fill_of(document, annot);
  if (const Object *da = annot.get("DA")) {
    const auto resolved = document.resolve(*da);
    if (const auto *s = resolved->as_string()) {
      // A "DA" string replaces all three settings at once. Whatever it doesn't mention takes the
      // default from Appearance, not the one from Mark.
      const Appearance look = read_da(s->bytes);
      mark.text_colour = look.colour;
      mark.font_size = look.size;
      mark.font = look.font;
    }
  }
  mark.align = align_of(annot);
  if (const Object *repeat = annot.get("Repeat"))
    mark.repeat = repeat->as_bool().value_or(false);
  return mark;
}

} // namespace

// The elements are returned unresolved, because marks and listed_annotations need the references
// themselves.
std::vector<Object> annots_of(const Document &document, const Dict &page) {
  const Object *value = page.get("Annots");
  if (value == nullptr)
    return {};
  const auto resolved = document.resolve(*value);
  if (const Array *array = resolved->as_array())
    return *array;
  return {};
}

std::optional<Rect> rect_of(const Document &document, const Object *value) {
  if (value == nullptr)
    return std::nullopt;
  const auto resolved = document.resolve(*value);
  const Array *array = resolved->as_array();
  if (array == nullptr)
    return std::nullopt;
  std::vector<double> n;
  for (const Object &e : *array) {
    // Each element is resolved, so a rectangle with indirect numbers is read, unlike the arrays
    // that go through direct_numbers.
    const auto element = document.resolve(e);
    if (element->kind() == Object::Kind::Integer || element->kind() == Object::Kind::Real) {
      n.push_back(*element->as_f64());
    }
  }
  // Elements that aren't numbers were skipped above, so exactly four finite numbers must remain.
  // The corners may come in any order.
  if (n.size() != 4 ||
      !std::all_of(n.begin(), n.end(), [](double v) { return std::isfinite(v); })) {
    return std::nullopt;
  }
  return Rect{std::min(n[0], n[2]), std::min(n[1], n[3]), std::max(n[0], n[2]),
              std::max(n[1], n[3])};
}

// Marks come out in page order and, within a page, in the order of "Annots", with page indexes
// from 0. An annotation listed by two pages gives two marks.
std::vector<Mark> marks(const Document &document) {
  std::vector<Mark> out;
  const auto pages = folvex_model::pages::pages(document);
  for (std::size_t index = 0; index < pages.size(); ++index) {
    for (const Object &element : annots_of(document, pages[index].dict)) {
      const auto ref = element.as_ref();
      if (!ref)
        continue; // a mark is always an indirect object
      const auto loaded = document.try_get(ref->num);
      // An annotation that can't be loaded is passed over, so the others are still read.
      if (!loaded || *loaded == nullptr)
        continue;
      const Dict *annot = (*loaded)->dict_or_stream_dict();
      if (annot == nullptr)
        continue;
      if (auto mark = mark_of(document, *annot, index, *ref))
        out.push_back(std::move(*mark));
    }
  }
  return out;
}

} // namespace folvex_redact
