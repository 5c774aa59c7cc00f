// The date and time built-ins over the day-number calendar, the picture queries, and the network
// functions, which refuse: form scripts send nothing.
#include "builtins.h"

#include <chrono>
#include <limits>

#include <fmt/format.h>

#include "folvex/js/formcalc/convert.h"

namespace folvex_js::formcalc {
namespace {

// The day number of a date; a day past the end of its month runs on into the next.
std::int64_t days_from_civil(std::int64_t y, std::int64_t m, std::int64_t d) {
  // January and February count as the end of the year before, which puts a leap day last in its
  // year.
  y -= m <= 2 ? 1 : 0;
  // Taking 399 off a negative year makes the division round down, so yoe stays within 0 to 399.
  const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
  const std::int64_t yoe = y - era * 400;
  // Months run from March, and 153 days to every five months gives the days before each one: March
  // 0, April 31, January 306.
  const std::int64_t doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
  const std::int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  // The offset makes 1900-01-01 day 1 and 1970-01-01 day 25568. For 2000-03-01, era is 5 and doe
  // is 0, so the result is 730485 - 693900 = 36585.
  return era * 146'097 + doe - 693'900;
}

// Seconds and nanoseconds since 1970 by the wall clock, both 0 before it.
std::pair<std::int64_t, std::int64_t> clock_now(Interp &in) {
  const auto since = in.wall_clock().time_since_epoch();
  const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(since).count();
  if (ns < 0)
    return {0, 0};
  return {ns / 1'000'000'000, ns % 1'000'000'000};
}

Run<Val> fc_date(Interp &in, const std::string &, const Args &) {
  // 25568 is the day number of 1970-01-01 and has to change together with the offset in
  // days_from_civil. No time zone is applied.
  return Val::of(static_cast<double>(clock_now(in).first / 86'400 + 25'568));
}

Run<Val> fc_time(Interp &in, const std::string &, const Args &) {
  const auto [s, ns] = clock_now(in);
  // Milliseconds into the current day, the same unit that fc_time2num returns and fc_num2time
  // reads.
  return Val::of(static_cast<double>((s * 1000 + ns / 1'000'000) % 86'400'000));
}

// The day number of the text read by the first of the pictures that reads it, or 0.
Val day_number(std::string_view text, std::string_view first) {
  // The caller's picture wins. The two fixed forms come after it, so a text that does not fit the
  // picture may still give a day number.
  for (std::string_view picture : {first, std::string_view("YYYYMMDD"), std::string_view("YYYY-MM-DD")})
    if (auto d = parse_date(text, picture))
      return Val::of(static_cast<double>(days_from_civil(d->year, d->month, d->day)));
  // 0 is also the day number of 1899-12-31, so the result alone does not tell a failure from that
  // date.
  return Val::of(0);
}

Run<Val> fc_date2num(Interp &in, const std::string &, const Args &args) {
  FC_ARG(s, in.arg_str(args, 0));
  std::string picture = "YYYY-MM-DD";
  if (args.size() >= 2) {
    FC_ARG(p, in.arg_str(args, 1));
    picture = std::move(*p);
  }
  return day_number(*s, picture);
}

Run<Val> fc_isodate2num(Interp &in, const std::string &, const Args &args) {
  FC_ARG(s, in.arg_str(args, 0));
  return day_number(*s, "YYYY-MM-DD");
}

Run<Val> fc_num2date(Interp &in, const std::string &, const Args &args) {
  FC_ARG(x, in.arg_num(args, 0));
  std::string picture = "MMM D, YYYY";
  if (args.size() >= 2) {
    FC_ARG(p, in.arg_str(args, 1));
    picture = std::move(*p);
  }
  // NaN, infinities and huge values have to go before the cast below, which is undefined for a
  // double outside the integer's range.
  if (!std::isfinite(*x) || std::fabs(*x) >= 1e8)
    return Val{};
  const CivilDate d = civil_from_days(static_cast<std::int64_t>(std::trunc(*x)));
  return Val::str(format_date(d.year, d.month, d.day, picture));
}

// A piece of a time text trimmed; its value when it is wholly an unsigned integer.
std::optional<std::uint64_t> time_piece(std::string_view piece) {
  piece = trim_white(piece, true, true);
  if (piece.starts_with('+'))
    piece.remove_prefix(1);
  if (piece.empty())
    return std::nullopt;
  std::uint64_t v = 0;
  for (char c : piece) {
    if (c < '0' || c > '9')
      return std::nullopt;
    const auto digit = static_cast<std::uint64_t>(c - '0');
    // Tested before the multiplication, which would otherwise wrap. A piece too large for 64 bits
    // counts as unreadable, while one that fits is only capped below.
    if (v > (std::numeric_limits<std::uint64_t>::max() - digit) / 10)
      return std::nullopt;
    v = v * 10 + digit;
  }
  // With each piece at most 1,000,000, the sum in fc_time2num stays at or below 3,661,000,000,000
  // ms, which neither overflows nor loses digits as a double.
  return std::min<std::uint64_t>(v, 1'000'000);
}

Run<Val> fc_time2num(Interp &in, const std::string &, const Args &args) {
  FC_ARG(s, in.arg_str(args, 0));
  std::array<std::uint64_t, 3> hms{};
  std::size_t found = 0;
  std::string_view rest = *s;
  for (bool more = true; more && found < hms.size();) {
    const std::size_t colon = rest.find(':');
    more = colon != std::string_view::npos;
    // An unreadable piece is passed over without using up a place, so the next good one moves
    // forward: "x:5:6" is read as 5 hours and 6 minutes.
    if (auto v = time_piece(rest.substr(0, colon)))
      hms[found++] = *v;
    if (more)
      rest.remove_prefix(colon + 1);
  }
  return Val::of(static_cast<double>((hms[0] * 3600 + hms[1] * 60 + hms[2]) * 1000));
}

Run<Val> fc_num2time(Interp &in, const std::string &, const Args &args) {
  FC_ARG(x, in.arg_num(args, 0));
  if (!std::isfinite(*x) || *x < 0)
    return Val{};
  const double s = std::trunc(*x / 1000);
  // Whole seconds past 2^63 are taken apart in floating point, where they are still integers.
  if (s < 9.2e18) {
    const auto whole = static_cast<std::uint64_t>(s);
    // Hours wrap at a day: 90,061,000 ms is 90,061 s, or 25 h 1 min 1 s, and prints as 01:01:01.
    return Val::str(fmt::format("{:02}:{:02}:{:02}", whole / 3600 % 24, whole / 60 % 60, whole % 60));
  }
  return Val::str(fmt::format("{:02}:{:02}:{:02}", std::fmod(std::floor(s / 3600), 24),
                              std::fmod(std::floor(s / 60), 60), std::fmod(s, 60)));
}

Run<Val> fc_datefmt(Interp &in, const std::string &, const Args &args) {
  if (args.empty())
    return Val::str("MMM D, YYYY");
  FC_ARG(style, in.arg_num(args, 0));
  // The fraction is dropped, so 1.9 selects style 1. NaN equals none of the styles and falls
  // through to the default, as 0 and 2 do.
  const double t = std::trunc(*style);
  if (t == 1)
    return Val::str("M/D/YY");
  if (t == 3)
    return Val::str("MMMM D, YYYY");
  if (t == 4)
    return Val::str("EEEE, MMMM D, YYYY");
  return Val::str("MMM D, YYYY");
}

Run<Val> fc_timefmt(Interp &, const std::string &, const Args &) { return Val::str("HH:MM:SS"); }

// One function serves "get", "post" and "put"; the name it is called by goes into the error, and
// the arguments are not evaluated here.
Run<Val> fc_network(Interp &, const std::string &name, const Args &) {
  return std::unexpected(fmt::format("{}: network access is not available to form scripts", name));
}

} // namespace

Builtin date_builtin(std::string_view name) {
  // The size must match the number of entries: with fewer, the array would be padded with empty
  // ones. The local and GMT names share the functions of the plain ones.
  static constexpr std::array<BuiltinEntry, 16> table{{
      {"date", fc_date}, {"date2num", fc_date2num}, {"isodate2num", fc_isodate2num},
      {"num2date", fc_num2date}, {"time", fc_time}, {"time2num", fc_time2num},
      {"isotime2num", fc_time2num}, {"num2time", fc_num2time}, {"num2gmtime", fc_num2time},
      {"datefmt", fc_datefmt}, {"localdatefmt", fc_datefmt}, {"timefmt", fc_timefmt},
      {"localtimefmt", fc_timefmt}, {"get", fc_network}, {"post", fc_network}, {"put", fc_network},
  }};
  return find_builtin(table, name);
}

} // namespace folvex_js::formcalc
