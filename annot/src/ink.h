#pragma once
// The strokes of a drawing as the edits read them back from InkList.
#include <vector>

#include "folvex/annot/basics.h"
#include "folvex/cos/document.h"

namespace folvex_annot::detail {

using Strokes = std::vector<std::vector<Point>>;

// Each InkList entry is one stroke: its numbers (references resolved, other elements skipped)
// in pairs, an odd last number dropped; an entry that is not an array is an empty stroke.
inline Strokes read_strokes(const folvex_cos::document::Document &doc,
                            const folvex_cos::object::Dict &dict) {
  Strokes out;
  const folvex_cos::object::Object *ink = dict.get("InkList");
  if (!ink)
    return out;
  const auto list = doc.resolve(*ink);
  const auto *strokes = list->as_array();
  if (!strokes)
    return out;
  for (const auto &entry : *strokes) {
    auto &stroke = out.emplace_back();
    const auto value = doc.resolve(entry);
    const auto *items = value->as_array();
    if (!items)
      continue;
    std::vector<double> numbers;
    numbers.reserve(items->size());
    for (const auto &item : *items)
      if (const auto number = doc.resolve(item)->as_f64())
        numbers.push_back(*number);
    stroke.reserve(numbers.size() / 2);
    for (std::size_t i = 0; i + 1 < numbers.size(); i += 2)
      stroke.push_back({numbers[i], numbers[i + 1]});
  }
  return out;
}

// One array of reals per stroke.
inline folvex_cos::object::Object ink_list(const Strokes &strokes) {
  folvex_cos::object::Array out;
  out.reserve(strokes.size());
  for (const auto &stroke : strokes) {
    folvex_cos::object::Array numbers;
    numbers.reserve(stroke.size() * 2);
    for (const Point &p : stroke) {
      numbers.emplace_back(p.x);
      numbers.emplace_back(p.y);
    }
    out.emplace_back(std::move(numbers));
  }
  return folvex_cos::object::Object(std::move(out));
}

// Four reals.
inline folvex_cos::object::Object box_object(const Box &b) {
  return folvex_cos::object::Object(folvex_cos::object::Array{
      folvex_cos::object::Object(b[0]), folvex_cos::object::Object(b[1]),
      folvex_cos::object::Object(b[2]), folvex_cos::object::Object(b[3])});
}

} // namespace folvex_annot::detail
