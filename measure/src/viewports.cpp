// Page viewports with their scales, the default scale, and the conversion of points between the
// displayed page and its user space.
#include <algorithm>
#include <cmath>

#include "folvex/cos/object.h"
#include "folvex/measure/scale.h"

namespace folvex_measure {

using folvex_cos::document::Document;
using folvex_cos::object::Array;
using folvex_cos::object::Dict;
using folvex_cos::object::Object;
using folvex_cos::object::PdfString;
using folvex_model::pages::Page;

namespace {

// Finds the measurement scale that applies at a point of a page, adds new scaled viewports to a
// page, and maps points between the displayed page and user space. Work starts with checks of the
// coordinates, then the page is looked up by index, so a bad point is reported even when the page
// is missing too. New viewports go to the end of the page's list and the lookup walks that list
// backwards, so the latest one wins where rectangles overlap. Where no viewport matches, the scale
// falls back to inches derived from the page's user unit.
constexpr double points_per_inch = 72;
constexpr double min_determinant = 1e-12; // flatter page matrices cannot be inverted

// The four finite numbers of a viewport's BBox; none when the element does not count.
std::optional<std::array<double, 4>> viewport_box(const Document &doc, const Dict &viewport) {
  const Object *entry = viewport.get("BBox");
  if (!entry)
    return std::nullopt;
  const auto value = doc.resolve(*entry);
  const Array *items = value->as_array();
  if (!items || items->size() != 4)
    return std::nullopt;
  // Numbers keep their stored order; the corners may come in either order, and inside() sorts that
  // out.
  std::array<double, 4> box{};
  for (std::size_t i = 0; i < 4; ++i) {
    const auto element = doc.resolve((*items)[i]);
    // The kind is tested first because the value is dereferenced below without a check.
    if (element->kind() != Object::Kind::Integer && element->kind() != Object::Kind::Real)
      return std::nullopt;
    box[i] = *element->as_f64();
    if (!std::isfinite(box[i]))
      return std::nullopt;
  }
  return box;
}

// Edges count as inside, and opposite corners may be swapped: a box of 100 100 0 0 still contains
// (50, 50).
bool inside(const std::array<double, 4> &b, Point p) {
  return std::min(b[0], b[2]) <= p.x && p.x <= std::max(b[0], b[2]) && std::min(b[1], b[3]) <= p.y &&
         p.y <= std::max(b[1], b[3]);
}

// Inches with two decimals. A UserUnit of 2 gives 2/72, about 0.0278 in per point; a missing,
// non-numeric or smaller than 1 entry leaves 1/72.
std::expected<Scale, MeasureError> default_scale(const Document &doc, const Page &page) {
  double factor = 1 / points_per_inch;
  if (const Object *entry = page.dict.get("UserUnit")) {
    const auto unit = doc.resolve(*entry);
    if (unit->kind() == Object::Kind::Integer || unit->kind() == Object::Kind::Real) {
      const double value = *unit->as_f64();
      // NaN fails this comparison as well and keeps the plain factor.
      if (value >= 1)
        factor = std::min(value, max_scale_user_unit) / points_per_inch;
    }
  }
  return Scale::make("in", 2, factor);
}

bool viewport_point_ok(Point p) { return coordinate_ok(p.x) && coordinate_ok(p.y); }

// What both view conversions need of a page: its view matrix and its displayed height.
struct View {
  folvex_model::pages::Matrix m;
  double height = 0;
};

// The point checked, then the page's view; the errors of the conversions.
std::expected<View, MeasureError> view_of(const Document &doc, std::size_t page_index, Point point) {
  // Tested before the page lookup, which builds the whole page list.
  if (!viewport_point_ok(point))
    return std::unexpected(invalid(geometry_message));
  const auto record = page(doc, page_index);
  if (!record)
    return std::unexpected(record.error());
  // The height is kept because the conversions flip y against it.
  return View{record->view_matrix(doc), record->display_size(doc).second};
}

} // namespace

// The index counts from zero, so an index equal to the page count is already refused.
std::expected<Page, MeasureError> page(const Document &doc, std::size_t index) {
  std::vector<Page> pages = folvex_model::pages::pages(doc);
  if (index >= pages.size())
    return std::unexpected(invalid("measurement page does not exist"));
  // The list is local to this call, so the page can be moved out of it instead of copied.
  return std::move(pages[index]);
}

std::expected<Scale, MeasureError> scale_at(const Document &doc, std::size_t page_index,
                                            Point point) {
  if (!viewport_point_ok(point))
    return std::unexpected(invalid(geometry_message));
  const auto record = page(doc, page_index);
  if (!record)
    return std::unexpected(record.error());
  if (const Object *entry = record->dict.get("VP")) {
    const auto value = doc.resolve(*entry);
    const Array *viewports = value->as_array();
    // A VP entry of the wrong type is an error, not a reason to use the default scale.
    if (!viewports)
      return std::unexpected(invalid("invalid page viewports"));
    // Last to first: the order must stay the reverse of how set_scale appends.
    for (auto it = viewports->rbegin(); it != viewports->rend(); ++it) {
      const auto element = doc.resolve(*it);
      const Dict *viewport = element->dict_or_stream_dict();
      // Elements that are not dictionaries, or whose box is unusable or misses the point, are
      // passed over.
      if (!viewport)
        continue;
      const auto box = viewport_box(doc, *viewport);
      if (!box || !inside(*box, point))
        continue;
      const Object *measure = viewport->get("Measure");
      // The first viewport that contains the point decides. Without a scale it ends the search
      // with an error; older viewports beneath it are not tried.
      if (!measure)
        return std::unexpected(invalid("viewport has no measurement scale"));
      return Scale::read(doc, *measure);
    }
  }
  return default_scale(doc, *record);
}

std::expected<void, MeasureError> set_scale(Document &doc, std::size_t page_index,
                                            const std::array<double, 4> &box,
                                            std::string_view name, const Scale &scale) {
  for (double v : box)
    if (!coordinate_ok(v))
      return std::unexpected(invalid(geometry_message));
  // Stricter than the lookup: the corners must be lower left, then upper right. The name is
  // counted in bytes, not characters.
  if (!(box[2] > box[0]) || !(box[3] > box[1]) || name.size() > max_viewport_name)
    return std::unexpected(
        invalid("viewport needs a positive rectangle and a name of at most 256 bytes"));
  const auto record = page(doc, page_index);
  if (!record)
    return std::unexpected(record.error());
  Array list;
  const Object *entry = record->dict.get("VP");
  if (entry) {
    const auto value = doc.resolve(*entry);
    const Array *viewports = value->as_array();
    if (!viewports)
      return std::unexpected(invalid("invalid page viewports"));
    // One more is about to be appended, so a list already at the maximum is refused.
    if (viewports->size() >= max_viewports)
      return std::unexpected(invalid("page has too many measurement viewports"));
    // A copy, so the stored array stays as it was if a later step fails.
    list = *viewports;
  }
  // Built before anything is written; a scale that cannot be written leaves the document
  // unchanged.
  auto measure = scale.dictionary();
  if (!measure)
    return std::unexpected(measure.error());
  Dict viewport;
  viewport.set("Type", Object::name("Viewport"));
  viewport.set("BBox", Object(Array{Object(box[0]), Object(box[1]), Object(box[2]), Object(box[3])}));
  viewport.set("Name", Object(PdfString::text(name)));
  viewport.set("Measure", Object(std::move(*measure)));
  list.push_back(Object(std::move(viewport)));
  // When VP is a reference, the array is replaced under the same object number and generation, and
  // the page dictionary needs no change. A direct or absent VP is written into the page dictionary
  // below.
  if (const auto ref = entry ? entry->as_ref() : std::nullopt) {
    doc.set(ref->num, ref->gen, Object(std::move(list)));
    return {};
  }
  const auto stored =
      doc.update_dict(record->id, [&](Dict &dict) { dict.set("VP", Object(std::move(list))); });
  if (!stored)
    return std::unexpected(invalid(stored.error().message()));
  return {};
}

std::expected<Point, MeasureError> view_to_user(const Document &doc, std::size_t page_index,
                                                Point point) {
  const auto view = view_of(doc, page_index, point);
  if (!view)
    return std::unexpected(view.error());
  const auto &m = view->m;
  const double u = point.x;
  // View y grows downwards, the matrix expects it upwards: at height 792, y = 20 becomes 772.
  const double v = view->height - point.y;
  const Point out{m.a * u + m.c * v + m.e, m.b * u + m.d * v + m.f};
  // The matrix can carry a valid point out of the allowed range, so the result is checked again.
  if (!viewport_point_ok(out))
    return std::unexpected(invalid(geometry_message));
  return out;
}

std::expected<Point, MeasureError> user_to_view(const Document &doc, std::size_t page_index,
                                                Point point) {
  const auto view = view_of(doc, page_index, point);
  if (!view)
    return std::unexpected(view.error());
  const auto &m = view->m;
  const double det = m.a * m.d - m.b * m.c;
  // The finite test is needed for NaN, which would pass the comparison with the minimum.
  if (!std::isfinite(det) || std::fabs(det) < min_determinant)
    return std::unexpected(invalid("invalid page transform"));
  // Inverse of the matrix step in view_to_user, then the same flip. With a = d = 2, the other
  // entries 0 and height 200, user point (20, 40) has det 4 and gives x = 40/4 = 10 and y = 200 -
  // 80/4 = 180.
  const double x = (m.d * (point.x - m.e) - m.c * (point.y - m.f)) / det;
  const double y = view->height - (m.a * (point.y - m.f) - m.b * (point.x - m.e)) / det;
  return Point{x, y};
}

} // namespace folvex_measure
