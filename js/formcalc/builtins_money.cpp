// The financial built-ins: future and present values, payments, rates, terms, net present value
// and the interest and principal parts of an amortisation.
#include "builtins.h"

#include <algorithm>
#include <array>
#include <utility>

namespace folvex_js::formcalc {
namespace {

// The three number arguments every financial function but "npv" and the two amortisations reads.
Run<std::array<double, 3>> three_numbers(Interp &in, const Args &args) {
  std::array<double, 3> out{};
  for (std::size_t i = 0; i < out.size(); ++i) {
    FC_ARG(x, in.arg_num(args, i));
    out[i] = *x;
  }
  return out;
}

// NaN passes: every comparison with it is false.
bool any_not_positive(const std::array<double, 3> &v) {
  return std::ranges::any_of(v, [](double d) { return d <= 0; });
}

Run<Val> refused(const char *message) { return std::unexpected(std::string(message)); }

// Each set bit of e multiplies in the matching power of base: for e = 5 (binary 101) that is base
// times base^4. The last squaring goes unused, so its overflow cannot reach the result.
double power_by_squaring(double base, std::uint64_t e) {
  double out = 1;
  for (; e > 0; e >>= 1, base *= base)
    if (e & 1)
      out *= base;
  return out;
}

Run<Val> fc_fv(Interp &in, const std::string &, const Args &args) {
  FC_ARG(v, three_numbers(in, args));
  const auto [p, r, n] = *v;
  // A zero rate would give 0 / 0, so it is taken apart. With p = 100, r = 0.1 and n = 2 the result
  // is 100 * 0.21 / 0.1 = 210.
  return Val::of(r == 0 ? p * n : p * (std::pow(1 + r, n) - 1) / r);
}

Run<Val> fc_pv(Interp &in, const std::string &, const Args &args) {
  FC_ARG(v, three_numbers(in, args));
  const auto [p, r, n] = *v;
  // The value today of n payments of p: 100 at rate 0.1 for 2 periods gives about 173.55.
  return Val::of(r == 0 ? p * n : p * (1 - std::pow(1 + r, -n)) / r);
}

Run<Val> fc_pmt(Interp &in, const std::string &, const Args &args) {
  FC_ARG(v, three_numbers(in, args));
  const auto [a, r, n] = *v;
  if (n <= 0)
    return refused("Pmt needs a positive number of periods");
  // The inverse of fc_pv: an amount of 173.55 at 0.1 over 2 periods gives back payments of about
  // 100.
  return Val::of(r == 0 ? a / n : r * a / (1 - std::pow(1 + r, -n)));
}

Run<Val> fc_rate(Interp &in, const std::string &, const Args &args) {
  FC_ARG(v, three_numbers(in, args));
  if (any_not_positive(*v))
    return refused("Rate needs positive arguments");
  const auto [f, pv, n] = *v;
  // The growth per period that turns pv into f: 100 to 121 in 2 periods gives 0.1.
  return Val::of(std::pow(f / pv, 1 / n) - 1);
}

Run<Val> fc_term(Interp &in, const std::string &, const Args &args) {
  FC_ARG(v, three_numbers(in, args));
  if (any_not_positive(*v))
    return refused("Term needs positive arguments");
  const auto [p, r, f] = *v;
  // fc_fv solved for n: payments of 100 at 0.1 reach 210 after log(1.21) / log(1.1) = 2 periods.
  // The result is not rounded to whole periods.
  return Val::of(std::log(r * f / p + 1) / std::log(1 + r));
}

Run<Val> fc_cterm(Interp &in, const std::string &, const Args &args) {
  FC_ARG(v, three_numbers(in, args));
  if (any_not_positive(*v))
    return refused("CTerm needs positive arguments");
  const auto [r, f, pv] = *v;
  return Val::of(std::log(f / pv) / std::log(1 + r));
}

Run<Val> fc_apr(Interp &in, const std::string &, const Args &args) {
  FC_ARG(v, three_numbers(in, args));
  if (any_not_positive(*v))
    return refused("Apr needs positive arguments");
  const auto [a, p, n] = *v;
  // Bisection of the monthly rate whose payment matches p, within [0, 1].
  double lo = 0, hi = 1;
  // The payment rises with the rate, so a payment above p means the rate is too high and hi comes
  // down. The fixed count takes the place of a tolerance test.
  for (int i = 0; i < 200; ++i) {
    const double mid = (lo + hi) * 0.5;
    const double e = mid == 0 ? a / n : a * mid / (1 - std::pow(1 + mid, -n));
    (e > p ? hi : lo) = mid;
  }
  // The monthly rate is multiplied by 12 without compounding, so the result lies between 0 and 12.
  return Val::of((lo + hi) * 0.5 * 12);
}

Run<Val> fc_npv(Interp &in, const std::string &, const Args &args) {
  FC_ARG(r, in.arg_num(args, 0));
  FC_ARG(flows, in.arg_values_keeping(args, 1, false));
  // Negative zero leaves whatever is added to it unchanged, even another negative zero; with no
  // flows it is the result itself.
  double total = -0.0;
  std::uint64_t i = 0;
  // The first flow is already discounted by one period, since i goes up before use: rate 0.1 with
  // flows 110 and 121 gives 100 + 100 = 200.
  for (const Val &c : *flows)
    total += in.to_num(c) / power_by_squaring(1 + *r, ++i);
  return Val::of(total);
}

// The interest (or principal) paid in the chosen periods of an amortisation; one step a period.
template <bool Interest> Run<Val> fc_amortised(Interp &in, const std::string &, const Args &args) {
  std::array<double, 5> v{};
  for (std::size_t i = 0; i < v.size(); ++i) {
    FC_ARG(x, in.arg_num(args, i));
    v[i] = *x;
  }
  const auto [a, r, p, s, k] = v;
  // std::max would hand a NaN first argument back, so NaN is turned into 1 separately.
  const double start_d = std::isnan(s) ? 1 : std::max(s, 1.0);
  const double count_d = std::isnan(k) ? 1 : std::max(k, 1.0);
  // Start 3 and count 2 end at period 4. The cap bounds the loop however large the count is.
  const double last_d = std::min(start_d + count_d - 1, 10'000.0);
  // An infinite start has no integer value, so it is cut to 1e18 before the cast; no period then
  // reaches it and both totals stay 0.
  const auto start = static_cast<std::int64_t>(std::trunc(std::min(start_d, 1e18)));
  const auto last = static_cast<std::int64_t>(std::trunc(last_d));
  double balance = a, interest_total = 0, principal_total = 0;
  // The walk begins at period 1 even when start is later, because each balance depends on the
  // repayments before it.
  for (std::int64_t period = 1; period <= last; ++period) {
    if (auto c = in.charge(1); !c)
      return std::unexpected(c.error());
    const double interest = balance * r;
    // The last repayment is no more than what is owed. With a = 1000, r = 0.01 and p = 500, the
    // balance goes 510, 15.1, 0, and the loop ends after period 3.
    const double repaid = std::min(p - interest, balance);
    if (period >= start) {
      interest_total += interest;
      principal_total += repaid;
    }
    balance -= repaid;
    if (balance <= 0)
      break;
  }
  return Val::of(Interest ? interest_total : principal_total);
}

} // namespace

Builtin money_builtin(std::string_view name) {
  static constexpr std::array<BuiltinEntry, 10> table{{
      {"apr", fc_apr}, {"cterm", fc_cterm}, {"fv", fc_fv}, {"ipmt", fc_amortised<true>},
      {"npv", fc_npv}, {"pmt", fc_pmt}, {"ppmt", fc_amortised<false>}, {"pv", fc_pv},
      {"rate", fc_rate}, {"term", fc_term},
  }};
  return find_builtin(table, name);
}

} // namespace folvex_js::formcalc
