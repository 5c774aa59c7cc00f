// Comparing two objects by what they mean rather than how they were written.
#include "changes_equal.h"

#include <algorithm>
#include <cmath>

namespace folvex_sign::pdf::changes_equal {
namespace {

using folvex_cos::document::Document;
using folvex_cos::object::Dict;
using folvex_cos::object::Object;
using Kind = Object::Kind;

// Expects two numbers, which same checks with is_number before the call. Two integers compare
// exactly and two reals with ==, so NaN equals nothing, not even itself. Only a mixed pair reaches
// the lines below.
bool equal_numbers(const Object &a, const Object &b) {
  const auto *ia = std::get_if<std::int64_t>(&a.value());
  const auto *ib = std::get_if<std::int64_t>(&b.value());
  if (ia && ib)
    return *ia == *ib;
  const auto *ra = std::get_if<double>(&a.value());
  const auto *rb = std::get_if<double>(&b.value());
  if (ra && rb)
    return *ra == *rb;
  // An integer and a real: the real must be that integer exactly (2^63 itself is out of range).
  const std::int64_t i = ia ? *ia : *ib;
  const double r = ra ? *ra : *rb;
  // These tests must come before the cast, because converting NaN or an out-of-range double to an
  // integer is undefined. 612.0 passes and 612.5 stops at trunc.
  if (!std::isfinite(r) || std::trunc(r) != r || r < -9223372036854775808.0 ||
      r >= 9223372036854775808.0)
    return false;
  // Compared as integers, since a double would round: 9007199254740993 and 9007199254740992.0
  // would look equal as doubles but differ here.
  return static_cast<std::int64_t>(r) == i;
}

bool is_number(const Object &o) { return o.kind() == Kind::Integer || o.kind() == Kind::Real; }

bool left_out(std::string_view key, std::initializer_list<std::string_view> keys) {
  return std::find(keys.begin(), keys.end(), key) != keys.end();
}

// State of one comparison. The budget is shared by the whole recursion, so an instance serves one
// call, and the documents it refers to must outlive it.
class Comparer {
public:
  Comparer(const Document &current, const Document &signed_doc, std::set<std::uint32_t> *moved)
      : current_(current), signed_(signed_doc), moved_(moved) {}

  // The sides can't be swapped: now is resolved in the current document and then in the signed
  // one. follows counts the references passed on this path, not the nesting of arrays and
  // dictionaries.
  bool same(const Object &now, const Object &then, int follows) {
    // Running out of budget gives false, so a comparison too large to finish is never reported as
    // equal.
    if (budget_ == 0)
      return false;
    --budget_;
    // Must precede the kind check, which would tell 612 from 612.0.
    if (is_number(now) && is_number(then))
      return equal_numbers(now, then);
    if (now.kind() != then.kind())
      return false;
    switch (now.kind()) {
    case Kind::String:
      return now.as_string()->bytes == then.as_string()->bytes;
    case Kind::Array: {
      const auto &a = *now.as_array();
      const auto &b = *then.as_array();
      if (a.size() != b.size())
        return false;
      for (std::size_t i = 0; i < a.size(); ++i)
        if (!same(a[i], b[i], follows))
          return false;
      return true;
    }
    case Kind::Dictionary:
      return dicts(*now.as_dict(), *then.as_dict(), {}, follows);
    case Kind::Stream:
      return now.as_stream()->data == then.as_stream()->data &&
             dicts(now.as_stream()->dict, then.as_stream()->dict, {}, follows);
    case Kind::Reference: {
      // Equal references match without reading the object, so a change inside it goes unseen here.
      // This also ends loops such as a kid's /Parent leading back.
      if (*now.as_ref() == *then.as_ref())
        return true;
      if (follows >= max_follows)
        return false;
      const auto a = current_.resolve(now);
      const auto b = signed_.resolve(then);
      const bool equal = same(*a, *b, follows + 1);
      // Recorded as soon as this pair matches, so moved may hold numbers even when the enclosing
      // comparison ends in false.
      if (equal && moved_)
        moved_->insert(now.as_ref()->num);
      return equal;
    }
    default:
      return now == then;
    }
  }

  // leave_out applies to this level only; nested dictionaries are compared whole. Values under
  // shared keys come first, then keys missing on either side.
  bool dicts(const Dict &now, const Dict &then, std::initializer_list<std::string_view> leave_out,
             int follows) {
    for (const auto &e : now.iter()) {
      if (left_out(e.key, leave_out))
        continue;
      const Object *other = then.get(e.key);
      // Only the first entry of a key counts, as every reader looks it up.
      if (!other || now.get(e.key) != &e.value)
        continue;
      if (!same(e.value, *other, follows))
        return false;
    }
    for (const auto &e : now.iter())
      if (!left_out(e.key, leave_out) && !then.contains(e.key))
        return false;
    for (const auto &e : then.iter())
      if (!left_out(e.key, leave_out) && !now.contains(e.key))
        return false;
    return true;
  }

private:
  const Document &current_;
  const Document &signed_;
  std::set<std::uint32_t> *moved_;
  std::size_t budget_ = max_compared;
};

} // namespace

bool same(const Document &current, const Document &signed_doc, const Object &now,
          const Object &then, std::set<std::uint32_t> *moved) {
  return Comparer(current, signed_doc, moved).same(now, then, 0);
}

bool same_without(const Document &current, const Document &signed_doc, const Dict &now,
                  const Dict &then, std::initializer_list<std::string_view> leave_out,
                  std::set<std::uint32_t> *moved) {
  return Comparer(current, signed_doc, moved).dicts(now, then, leave_out, 0);
}

// An entry present on one side only makes the result false.
bool same_entry(const Document &current, const Document &signed_doc, const Dict &now,
                const Dict &then, std::string_view key, std::set<std::uint32_t> *moved) {
  const Object *a = now.get(key);
  const Object *b = then.get(key);
  return (!a && !b) || (a && b && same(current, signed_doc, *a, *b, moved));
}

} // namespace folvex_sign::pdf::changes_equal
