/*
 * Answers queries on JSON values and takes trees apart without deep recursion. The destructor
 * keeps a heap list of detached values, and take_children feeds it one level at a time until no
 * container has children left.
 */
#include "folvex/platform/json.h"

#include <fmt/format.h>

namespace folvex_platform::json {

namespace {

// Moves the children of a container out, leaving it empty.
void take_children(Value& v, std::vector<Value>& out) {
  if (auto* a = v.array()) {
    for (auto& child : *a) out.push_back(std::move(child));
    a->clear();
  } else if (auto* o = v.object()) {
    for (auto& [key, child] : *o) out.push_back(std::move(child));
    o->clear();
  }
}

bool has_children(const Value& v) {
  if (const auto* a = v.array()) return !a->empty();
  if (const auto* o = v.object()) return !o->empty();
  return false;
}

}  // namespace

Value::~Value() {
  if (!has_children(*this)) return;
  // Children are flattened into one list, so each destructor below meets only empty containers.
  std::vector<Value> pending;
  take_children(*this, pending);
  while (!pending.empty()) {
    // The value is moved out before the pop because take_children appends to the same vector,
    // which may reallocate and would invalidate a reference to its last element.
    Value last = std::move(pending.back());
    pending.pop_back();
    take_children(last, pending);
  }
}

bool Value::is_number() const {
  const Type t = type();
  return t == Type::Integer || t == Type::Unsigned || t == Type::Float;
}

// A value that is not a number also gives 0.0, so is_number is needed to tell it from a real zero.
// Integers beyond 2^53 may be rounded.
double Value::number() const {
  if (const auto* i = integer()) return static_cast<double>(*i);
  if (const auto* u = unsigned_integer()) return static_cast<double>(*u);
  if (const auto* d = floating()) return *d;
  return 0.0;
}

const Value* Value::find(std::string_view key) const {
  const auto* o = object();
  if (!o) return nullptr;
  const auto it = o->find(key);
  return it == o->end() ? nullptr : &it->second;
}

std::string ParseError::message() const {
  return fmt::format("{} at line {} column {}", text, line, column);
}

}  // namespace folvex_platform::json
