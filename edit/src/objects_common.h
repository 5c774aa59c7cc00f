#pragma once
// What the group selection and group moves share: the page's added items, the references of
// their streams, and the range rule for rectangles.
#include <array>
#include <set>
#include <vector>

#include "folvex/edit/added.h"
#include "folvex/edit/objects.h"

namespace folvex_edit::objects::detail {

std::set<folvex_cos::object::ObjRef> stream_refs(const std::vector<added::Added>& items);
// An indirect reference to one of the added items' streams (number and generation).
bool is_added_stream(const folvex_cos::object::Object& element,
                     const std::set<folvex_cos::object::ObjRef>& refs);
// Finite, within the coordinate bound, and with area.
bool valid_rect(const std::array<double, 4>& rect);
EditError refusal(const char* text);

}  // namespace folvex_edit::objects::detail
