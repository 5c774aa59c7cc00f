// The interpreter's small readers and tests: budget, coverage, optional content, private names,
// resource sub-dictionaries and XObject entries.
#include <algorithm>
#include <cmath>

#include <fmt/core.h>

#include "folvex/filters/filters.h"
#include "walk.h"

namespace folvex_redact::interp {

using folvex_cos::document::Document;
using folvex_cos::object::Object;

// A request is checked against the remainder before subtracting, so the unsigned count can't wrap.
// Asking for exactly what is left succeeds: with 100 left, taking 100 answers true and leaves 0. A
// refused request leaves the count alone but sets "spent", and from then on even a request for 0
// is refused. take_operators keeps the same rule, and both share the one flag.
bool Budget::take_bytes(std::uint64_t n) {
  if (spent || n > bytes) {
    spent = true;
    return false;
  }
  bytes -= n;
  return true;
}

bool Budget::take_operators(std::uint64_t n) {
  if (spent || n > operators) {
    spent = true;
    return false;
  }
  operators -= n;
  return true;
}

std::expected<Buffer, DecodeFailure> decode(const folvex_cos::object::Stream &stream,
                                            Budget &budget) {
  if (budget.spent)
    return std::unexpected(DecodeFailure::OverBudget);
  // The decoder is stopped at whichever is smaller, the remaining budget or the cap for one
  // stream, so a small stream that expands hugely can't be decoded past the budget.
  const std::uint64_t limit = std::min(budget.bytes, folvex_filters::max_output);
  auto out = folvex_filters::run(stream.filters(), stream.data.view(), limit, true);
  if (!out) {
    // Only a limit below the 1 GiB of one stream makes "too large" the page's fault.
    if (out.error().kind == folvex_filters::FilterError::Kind::TooLarge &&
        limit < folvex_filters::max_output) {
      budget.spent = true;
      return std::unexpected(DecodeFailure::OverBudget);
    }
    return std::unexpected(DecodeFailure::Damaged);
  }
  // The decoded size is charged, not the stored size. The size has to be read before the buffer is
  // moved out on the next line.
  budget.take_bytes(out->size());
  return std::move(*out);
}

// One rectangle must contain the whole box; two that cover it only together don't count. The slack
// absorbs rounding: against a left edge of 10, a box starting at 9.995 passes and one starting at
// 9.98 doesn't.
bool Scope::covered(std::span<const Rect> rects, const Rect &box) {
  constexpr double slack = 0.01;
  return std::any_of(rects.begin(), rects.end(), [&](const Rect &r) {
    return box.x0 >= r.x0 - slack && box.y0 >= r.y0 - slack && box.x1 <= r.x1 + slack &&
           box.y1 <= r.y1 + slack;
  });
}

bool Scope::layer_hidden(std::span<const ObjRef> hidden, const Document &doc, const Object &value) {
  if (hidden.empty())
    return false;
  const auto in_hidden = [&](ObjRef r) {
    return std::find(hidden.begin(), hidden.end(), r) != hidden.end();
  };
  // The hidden list holds references, so the value is tested before it is resolved; the resolved
  // object no longer tells which group it was.
  if (const auto r = value.as_ref(); r && in_hidden(*r))
    return true;
  const auto resolved = doc.resolve(value);
  const Dict *membership = resolved->as_dict();
  if (!membership || membership->name("Type") != std::string_view("OCMD"))
    return false;
  const Object *ocgs_value = membership->get("OCGs");
  if (!ocgs_value)
    return false;
  const auto ocgs = doc.resolve(*ocgs_value);
  std::vector<ObjRef> groups;
  // "OCGs" may be a reference to a single group or an array, and the array may itself be behind a
  // reference. Only a reference that doesn't lead to an array is taken as a group.
  if (const auto r = ocgs_value->as_ref(); r && !ocgs->as_array()) {
    groups.push_back(*r);
  } else if (const auto *list = ocgs->as_array()) {
    for (const Object &e : *list) {
      if (const auto r = e.as_ref())
        groups.push_back(*r);
    }
  }
  // With groups 5 and 6 hidden, a membership of 5 and 6 is hidden, but one of 5 and 7 is not. The
  // empty check is needed because all_of answers true for an empty list.
  return !groups.empty() && std::all_of(groups.begin(), groups.end(), in_hidden);
}

// Counting starts just past the number of names already handed out and skips names found in either
// place. With two taken and "QvRedacted3" already in the resources, the answer is "QvRedacted4".
// The name is recorded at once, so a second call can't repeat it even before the dictionary has an
// entry for it.
std::string fresh_name(Scope &scope, const Dict &xobjects) {
  for (std::uint64_t n = scope.taken.size() + 1;; ++n) {
    std::string candidate = fmt::format("QvRedacted{}", n);
    if (xobjects.contains(candidate) ||
        std::find(scope.taken.begin(), scope.taken.end(), candidate) != scope.taken.end())
      continue;
    scope.taken.push_back(candidate);
    return candidate;
  }
}

// A missing entry or one of another type gives an empty dictionary, so callers can look names up
// without a null check.
Dict res_dict(const Document &doc, const Dict &resources, std::string_view key) {
  const Object *value = resources.get(key);
  if (!value)
    return {};
  const auto resolved = doc.resolve(*value);
  if (const Dict *d = resolved->dict_or_stream_dict())
    return *d;
  return {};
}

namespace xobject {

std::optional<Matrix> matrix(const Document &doc, const Object *value) {
  if (!value)
    return std::nullopt;
  const auto resolved = doc.resolve(*value);
  const auto *list = resolved->as_array();
  if (!list)
    return std::nullopt;
  return Matrix::from_operands(*list);
}

std::optional<Rect> bbox(const Document &doc, const Object *value) {
  if (!value)
    return std::nullopt;
  const auto resolved = doc.resolve(*value);
  const auto *list = resolved->as_array();
  if (!list)
    return std::nullopt;
  std::vector<double> n;
  for (const Object &e : *list) {
    if (const auto v = e.as_f64())
      n.push_back(*v);
  }
  if (n.size() != 4)
    return std::nullopt;
  // The two corners may come in any order: [100 200 0 50] becomes x 0 to 100 and y 50 to 200.
  return Rect{std::min(n[0], n[2]), std::min(n[1], n[3]), std::max(n[0], n[2]),
              std::max(n[1], n[3])};
}

// An empty optional means there is no usable dictionary, which stays distinct from a dictionary
// that is present but empty.
std::optional<Dict> resources(const Document &doc, const Object *value) {
  if (!value)
    return std::nullopt;
  const auto resolved = doc.resolve(*value);
  if (const Dict *d = resolved->as_dict())
    return *d;
  return std::nullopt;
}

} // namespace xobject

namespace detail {

// Whole values become integers and others are rounded to four decimals: 1.23456 gives 1.2346,
// while 2.00001 rounds to the integer 2. The limit keeps the cast within the range of int64, and
// infinities and NaN become 0 because they can't be written as a number.
Object number(double value) {
  constexpr double integral_limit = 1e15;
  if (std::isfinite(value) && std::trunc(value) == value && std::fabs(value) < integral_limit)
    return Object(static_cast<std::int64_t>(value));
  if (!std::isfinite(value))
    return Object(std::int64_t{0});
  const double rounded = std::round(value * 10000.0) / 10000.0;
  if (std::trunc(rounded) == rounded && std::fabs(rounded) < integral_limit)
    return Object(static_cast<std::int64_t>(rounded));
  return Object(rounded);
}

// The comparisons are strict, so boxes that only share an edge don't overlap (0 to 10 against 10
// to 20), and neither does a box of zero width or height.
bool overlaps(const Rect &a, const Rect &b) {
  return std::max(a.x0, b.x0) < std::min(a.x1, b.x1) && std::max(a.y0, b.y0) < std::min(a.y1, b.y1);
}

bool overlaps_any(std::span<const Rect> rects, const Rect &box) {
  return std::any_of(rects.begin(), rects.end(), [&](const Rect &r) { return overlaps(r, box); });
}

Rect from_content(const folvex_content::Rect &r) { return Rect{r.x0, r.y0, r.x1, r.y1}; }
folvex_content::Rect to_content(const Rect &r) { return {r.x0, r.y0, r.x1, r.y1}; }

} // namespace detail
} // namespace folvex_redact::interp
