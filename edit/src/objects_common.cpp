// Small readers shared by the group selection and the group moves.
#include "objects_common.h"

#include <cmath>

namespace folvex_edit::objects::detail {

std::set<folvex_cos::object::ObjRef> stream_refs(const std::vector<added::Added>& items) {
  std::set<folvex_cos::object::ObjRef> out;
  for (const auto& item : items) out.insert(item.stream);
  return out;
}

bool is_added_stream(const folvex_cos::object::Object& element,
                     const std::set<folvex_cos::object::ObjRef>& refs) {
  const auto ref = element.as_ref();
  // A direct object has no reference and never matches.
  return ref && refs.contains(*ref);
}

bool valid_rect(const std::array<double, 4>& rect) {
  // The bound itself is allowed. NaN is refused here, before the comparisons below.
  for (const double v : rect)
    if (!std::isfinite(v) || std::fabs(v) > max_coordinate) return false;
  // Corners must be in ascending order: {10, 10, 10, 20} has no width and is refused, as are
  // swapped corners.
  return rect[0] < rect[2] && rect[1] < rect[3];
}

EditError refusal(const char* text) { return EditError::message_of(text); }

}  // namespace folvex_edit::objects::detail
