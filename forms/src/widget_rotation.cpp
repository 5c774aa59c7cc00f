// A widget's rotation as the listing and the appearance builders read it.
#include <cmath>

#include "folvex/forms/appearance.h"

namespace folvex_forms::appearance {

using folvex_cos::document::Document;
using folvex_cos::document::SharedObject;
using folvex_cos::object::Dict;
using folvex_cos::object::Object;

// Gives 0, 90, 180 or 270. A missing /MK or /R, a value that isn't a number and a turn that isn't
// a multiple of 90 all read as 0.
std::int64_t mk_rotation(const Document &doc, const Dict &widget) {
  constexpr double max_rounded = 1000000; // larger non-whole rotations are not rounded
  const Object *mk_entry = widget.get("MK");
  if (!mk_entry)
    return 0;
  const SharedObject mk = doc.resolve(*mk_entry);
  const Dict *d = mk->dict_or_stream_dict();
  if (!d || !d->get("R"))
    return 0;
  const SharedObject r = doc.resolve(*d->get("R"));
  double turned = 0;
  if (r->kind() == Object::Kind::Integer) {
    turned = static_cast<double>(*r->as_int() % 360);
  } else if (r->kind() == Object::Kind::Real) {
    const double v = *r->as_f64();
    if (!std::isfinite(v))
      return 0;
    // Whole reals of any size are reduced as they are; others are rounded first, so 89.6 counts as
    // 90.
    if (v == std::trunc(v))
      turned = std::fmod(v, 360.0);
    else if (std::fabs(v) <= max_rounded)
      turned = std::fmod(std::round(v), 360.0);
    else
      return 0;
  } else {
    return 0;
  }
  auto degrees = static_cast<std::int64_t>(turned);
  // Brings negative turns into range: -90 becomes 270.
  degrees = ((degrees % 360) + 360) % 360;
  return degrees % 90 == 0 ? degrees : 0;
}

} // namespace folvex_forms::appearance
