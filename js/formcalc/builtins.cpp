// The built-in dispatcher, matching names without regard to ASCII case, and the arithmetic and
// aggregate functions.
#include "builtins.h"

#include <array>
#include <cstdio>
#include <utility>

#include <fmt/format.h>

namespace folvex_js::formcalc {
namespace {

using K = Val::Kind;

// FC_ARG declares x as the whole result and returns early on its error, which is why the value is
// read as *x.
Run<Val> fc_abs(Interp &in, const std::string &, const Args &args) {
  FC_ARG(x, in.arg_num(args, 0));
  return Val::of(std::fabs(*x));
}

Run<Val> fc_ceil(Interp &in, const std::string &, const Args &args) {
  FC_ARG(x, in.arg_num(args, 0));
  return Val::of(std::ceil(*x));
}

Run<Val> fc_floor(Interp &in, const std::string &, const Args &args) {
  FC_ARG(x, in.arg_num(args, 0));
  return Val::of(std::floor(*x));
}

// Halves go away from zero, as std::round does: 1.25 to one place is 12.5, then 13, then 1.3. The
// places are held to 0 to 12.
Run<Val> fc_round(Interp &in, const std::string &, const Args &args) {
  FC_ARG(x, in.arg_num(args, 0));
  std::int64_t places = 0;
  if (args.size() >= 2) {
    FC_ARG(p, in.arg_num(args, 1));
    places = clamp_count(*p, 0, 12);
  }
  // 10^places by squaring, exact for these powers.
  double factor = 1, base = 10;
  // For 5 places the set bits of e pick 10 and 10^4, giving 10^5.
  for (std::int64_t e = places; e > 0; e >>= 1, base *= base)
    if (e & 1)
      factor *= base;
  return Val::of(std::round(*x * factor) / factor);
}

Run<Val> fc_mod(Interp &in, const std::string &, const Args &args) {
  FC_ARG(a, in.arg_num(args, 0));
  FC_ARG(b, in.arg_num(args, 1));
  if (*b == 0)
    return std::unexpected(std::string("division by zero"));
  // Truncation gives the result the sign of a: -7 and 3 give -7 + 6 = -1, and 7 and -3 give 1.
  return Val::of(*a - *b * std::trunc(*a / *b));
}

Run<std::vector<double>> gathered_numbers(Interp &in, const Args &args) {
  FC_ARG(values, in.arg_values_keeping(args, 0, false));
  std::vector<double> out;
  out.reserve(values->size());
  for (const Val &v : *values)
    out.push_back(in.to_num(v));
  return out;
}

Run<Val> fc_sum(Interp &in, const std::string &, const Args &args) {
  FC_ARG(nums, gathered_numbers(in, args));
  // Negative zero is the neutral start for addition: a sum of only -0.0 keeps its sign, which a
  // start of +0.0 would lose.
  double total = -0.0;
  for (double d : *nums)
    total += d;
  return Val::of(total);
}

Run<Val> fc_avg(Interp &in, const std::string &, const Args &args) {
  FC_ARG(nums, gathered_numbers(in, args));
  // No values give null here, where dividing by the count would give NaN.
  if (nums->empty())
    return Val{};
  double total = -0.0;
  for (double d : *nums)
    total += d;
  return Val::of(total / static_cast<double>(nums->size()));
}

// The largest (or smallest) number, a NaN losing to any other number.
template <bool Largest> Run<Val> fc_extreme(Interp &in, const std::string &, const Args &args) {
  FC_ARG(nums, gathered_numbers(in, args));
  if (nums->empty())
    return Val{};
  double best = nums->front();
  for (double d : *nums) {
    if (std::isnan(d))
      continue;
    // A NaN in first place is replaced by the next real number, so NaN, 3, 5 has the maximum 5.
    // Only a list of nothing but NaN yields NaN.
    if (std::isnan(best) || (Largest ? d > best : d < best))
      best = d;
  }
  return Val::of(best);
}

// Removed nodes and empty fields or exclusion groups are left out. Other live nodes count one, as
// does a list with elements, whatever its length. Numbers and strings count even when zero or
// empty.
Run<Val> fc_count(Interp &in, const std::string &, const Args &args) {
  FC_ARG(values, in.arg_values_keeping(args, 0, true));
  std::size_t n = 0;
  for (const Val &v : *values) {
    if (v.kind == K::Node) {
      if (v.node >= in.host.nodes.size() || in.host.nodes[v.node].removed)
        continue;
      const xfa::HNode &node = in.host.nodes[v.node];
      const auto kind = static_cast<xfa::Kind>(node.kind);
      if ((kind == xfa::Kind::Field || kind == xfa::Kind::ExclGroup) && node.value.empty())
        continue;
      ++n;
    } else if (v.kind == K::List) {
      n += v.list.empty() ? 0 : 1;
    } else {
      ++n;
    }
  }
  return Val::of(static_cast<double>(n));
}

} // namespace

Builtin arithmetic_builtin(std::string_view name) {
  // The size must match the entries: a larger one would leave blank entries that match an empty
  // name.
  static constexpr std::array<BuiltinEntry, 10> table{{
      {"abs", fc_abs}, {"ceil", fc_ceil}, {"floor", fc_floor}, {"round", fc_round},
      {"mod", fc_mod}, {"sum", fc_sum}, {"avg", fc_avg}, {"max", fc_extreme<true>},
      {"min", fc_extreme<false>}, {"count", fc_count},
  }};
  return find_builtin(table, name);
}

std::string fixed_point(double value, int places) {
  if (std::isnan(value))
    return "NaN";
  if (std::isinf(value))
    return value < 0 ? "-inf" : "inf";
  // glibc's printf writes the exact binary value rounded with ties to even; the widest
  // result (about 1.8e308 with 20 decimals) is well inside the buffer.
  std::array<char, 400> buffer{};
  const int n = std::snprintf(buffer.data(), buffer.size(), "%.*f", places, value);
  // snprintf returns the full length even if it had to cut the text, so places must be small
  // enough for the result to fit.
  return n > 0 ? std::string(buffer.data(), static_cast<std::size_t>(n)) : std::string();
}

Run<Val> Interp::builtin_inner(const std::string &name, const std::vector<ExprP> &args) {
  // Names outside 2 to 12 characters are unknown without a lookup, so a longer built-in needs this
  // limit raised too.
  if (name.size() >= 2 && name.size() <= 12) {
    const std::string low = lowered(name);
    // The first family that knows the lower-case name wins; the function receives the name as
    // written.
    for (auto family : {arithmetic_builtin, money_builtin, text_builtin, logic_builtin, date_builtin})
      if (Builtin f = family(low))
        return f(*this, name, args);
  }
  return std::unexpected(fmt::format("unknown function {}", name));
}

} // namespace folvex_js::formcalc
