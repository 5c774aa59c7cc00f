#pragma once
// The built-in functions' shared pieces: the signature every family uses, argument reading
// helpers and the counts made from number arguments.
#include <array>
#include <cmath>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "folvex/js/formcalc/interp.h"

namespace folvex_js::formcalc {

using Args = std::vector<ExprP>;
using Builtin = Run<Val> (*)(Interp &in, const std::string &name, const Args &args);

// Ends the built-in with the error of an argument read.
#define FC_ARG(var, expr)                                                                          \
  auto var = (expr);                                                                               \
  if (!var)                                                                                        \
    return std::unexpected(std::move(var.error()))

// A number argument made a count: raised to lo (NaN gives lo), lowered to hi, cut toward zero.
inline std::int64_t clamp_count(double v, double lo, double hi) {
  if (std::isnan(v) || v < lo)
    v = lo;
  if (v > hi)
    v = hi;
  return static_cast<std::int64_t>(std::trunc(v));
}

using BuiltinEntry = std::pair<std::string_view, Builtin>;

// The function a family's table gives the name, or null.
template <std::size_t N>
Builtin find_builtin(const std::array<BuiltinEntry, N> &table, std::string_view name) {
  for (const auto &[n, f] : table)
    if (n == name)
      return f;
  return nullptr;
}

inline Val truth(bool yes) { return Val::of(yes ? 1 : 0); }

// The families, each looked up by its lower-case name; null when the family has no such name.
Builtin arithmetic_builtin(std::string_view name);
Builtin money_builtin(std::string_view name);
Builtin text_builtin(std::string_view name);
Builtin logic_builtin(std::string_view name);
Builtin date_builtin(std::string_view name);

// The number with exactly `places` digits after the point, never with an exponent, rounded on
// the exact value with ties to even; "NaN", "inf" and "-inf" for the others.
std::string fixed_point(double value, int places);

// The text without its leading and (or) trailing White_Space characters.
std::string_view trim_white(std::string_view s, bool leading, bool trailing);

} // namespace folvex_js::formcalc
