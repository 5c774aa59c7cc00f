// Format, range and calculation scripts read as data and written back as the same calls.
#include <array>
#include <cmath>

#include <fmt/format.h>

#include "folvex/forms/af.h"
#include "text_classes.h"

namespace folvex_forms::af {

namespace {

// Translates between script text and the Format, Validate and Calculate values. Reading looks for
// known function calls through call and converts their arguments leniently, giving none for a
// script it does not recognise. Writing builds the calls again from the values, quoting texts with
// js_str, so what is written can be read back by the parse functions here. The tables of names and
// formats drive the reading, and position matters in those looked up by number.
constexpr std::array<std::string_view, 14> date_formats = {
    "m/d",         "m/d/yy",       "mm/dd/yy",       "mm/yy",       "d-mmm",
    "d-mmm-yy",    "dd-mmm-yy",    "yy-mm-dd",       "mmm-yy",      "mmmm-yy",
    "mmm d, yyyy", "mmmm d, yyyy", "m/d/yy h:MM tt", "m/d/yy HH:MM"};
// The position is the number a script passes to AFTime_Format, so reordering would change what
// existing scripts mean.
constexpr std::array<std::string_view, 4> time_formats = {"HH:MM", "h:MM tt", "HH:MM:ss",
                                                          "h:MM:ss tt"};
constexpr std::array<SimpleOp, 5> simple_ops = {SimpleOp::Sum, SimpleOp::Product, SimpleOp::Average,
                                                SimpleOp::Minimum, SimpleOp::Maximum};

// A small-integer parameter, saturated into 0..255.
std::uint8_t small_int(const std::vector<Arg> &args, std::size_t i) {
  if (i >= args.size())
    return 0;
  const Arg &a = args[i];
  double v = 0;
  if (a.kind == Arg::Kind::Num)
    v = a.number;
  else if (a.kind == Arg::Kind::Str)
    v = a.num().value_or(0);
  else if (a.kind == Arg::Kind::Bool)
    v = a.flag ? 1 : 0;
  // These tests come before the cast, because converting a NaN or an out-of-range double to an
  // integer is undefined. A missing argument or a list also ends as 0, 300 becomes 255 and 2.7
  // becomes 2.
  if (std::isnan(v) || v < 0)
    return 0;
  if (v > 255)
    return 255;
  return static_cast<std::uint8_t>(v);
}

// A text is true when it is not empty, whatever it says, so "0" and "false" count as true.
bool flag_of(const Arg &a) {
  switch (a.kind) {
  case Arg::Kind::Num:
    return a.number != 0;
  case Arg::Kind::Bool:
    return a.flag;
  case Arg::Kind::Str:
    return !a.text.empty();
  case Arg::Kind::List:
    return !a.items.empty();
  }
  return false;
}

// A number is accepted and given as its text; a flag or a list gives none.
std::optional<std::string> first_string(const std::vector<Arg> &args) {
  if (args.empty())
    return std::nullopt;
  return args[0].string();
}

// The format a found call gives; none when its arguments give none.
using FormatReader = std::optional<Format> (*)(const std::vector<Arg> &);

// Missing arguments fall back to 0, an empty currency and a currency placed in front. The fourth
// argument is not kept, and format_js writes 0 in its place.
std::optional<Format> number_format(const std::vector<Arg> &a) {
  Format::Number n;
  n.decimals = small_int(a, 0);
  n.sep_style = small_int(a, 1);
  n.neg_style = small_int(a, 2);
  n.currency = a.size() > 4 ? a[4].string().value_or("") : "";
  n.currency_prepend = a.size() < 6 || flag_of(a[5]);
  return Format{n};
}
std::optional<Format> percent_format(const std::vector<Arg> &a) {
  return Format{Format::Percent{small_int(a, 0), small_int(a, 1)}};
}
std::optional<Format> date_ex(const std::vector<Arg> &a) {
  if (auto s = first_string(a))
    return Format{Format::Date{std::move(*s)}};
  return std::nullopt;
}
std::optional<Format> date_index(const std::vector<Arg> &a) {
  // A number beyond the table gives no format, and the saturation in small_int can't bring a large
  // one back into range: 300 becomes 255, still past the end. A missing or negative number selects
  // the first entry.
  const auto i = small_int(a, 0);
  if (i >= date_formats.size())
    return std::nullopt;
  return Format{Format::Date{std::string(date_formats[i])}};
}
std::optional<Format> time_ex(const std::vector<Arg> &a) {
  if (auto s = first_string(a))
    return Format{Format::Time{std::move(*s)}};
  return std::nullopt;
}
std::optional<Format> time_index(const std::vector<Arg> &a) {
  const auto i = small_int(a, 0);
  if (i >= time_formats.size())
    return std::nullopt;
  return Format{Format::Time{std::string(time_formats[i])}};
}
std::optional<Format> special(const std::vector<Arg> &a) {
  // Larger numbers are capped at 3 here, not refused as the date and time indices are.
  return Format{Format::Special{std::min<std::uint8_t>(small_int(a, 0), 3)}};
}
std::optional<Format> mask(const std::vector<Arg> &a) {
  if (auto s = first_string(a))
    return Format{Format::Mask{std::move(*s)}};
  return std::nullopt;
}

struct FormatName {
  std::string_view name;
  FormatReader read;
};
// Tried from top to bottom, so this order decides when a script holds several of these calls.
// AFDate_Format does not match a call of AFDate_FormatEx, because call looks for the name with its
// bracket directly after it.
constexpr std::array<FormatName, 8> format_names = {{{"AFNumber_Format", number_format},
                                                     {"AFPercent_Format", percent_format},
                                                     {"AFDate_FormatEx", date_ex},
                                                     {"AFDate_Format", date_index},
                                                     {"AFTime_FormatEx", time_ex},
                                                     {"AFTime_Format", time_index},
                                                     {"AFSpecial_Format", special},
                                                     {"AFSpecial_KeystrokeEx", mask}}};

std::vector<std::string> split_names(std::string_view list) {
  std::vector<std::string> out;
  std::size_t start = 0;
  // The start may equal the size after a trailing comma; substr allows that and the empty piece is
  // dropped. "a, b,,c" gives a, b and c, and spaces inside a name stay.
  while (start <= list.size()) {
    const std::size_t comma = list.find(',', start);
    const std::size_t end = comma == std::string_view::npos ? list.size() : comma;
    const auto piece = text::trim(list.substr(start, end - start));
    if (!piece.empty())
      out.emplace_back(piece);
    if (comma == std::string_view::npos)
      break;
    start = comma + 1;
  }
  return out;
}

const char *bool_text(bool b) { return b ? "true" : "false"; }

} // namespace

std::string_view op_name(SimpleOp op) {
  // Indexed by the enumerator's value, so the names must stand in the order of SimpleOp.
  // parse_calculate compares against the same names, which keeps reading and writing in step.
  constexpr std::array<std::string_view, 5> names = {"SUM", "PRD", "AVG", "MIN", "MAX"};
  return names[static_cast<std::size_t>(op)];
}

std::optional<Format> parse_format(std::string_view script) {
  for (const auto &[name, read] : format_names) {
    if (auto args = call(script, name))
      return read(*args); // the first call found decides alone
  }
  return std::nullopt;
}

// Arguments go in pairs, a flag and then its bound, and a bound counts only when its flag is true:
// (true, 0, false, 100) gives a minimum of 0 and no maximum. A bound that is no number is left out
// too.
std::optional<Validate> parse_validate(std::string_view script) {
  const auto args = call(script, "AFRange_Validate");
  if (!args)
    return std::nullopt;
  Validate::Range range;
  if (args->size() >= 2 && flag_of((*args)[0]))
    range.min = (*args)[1].num();
  if (args->size() >= 4 && flag_of((*args)[2]))
    range.max = (*args)[3].num();
  return Validate{range};
}

std::optional<Calculate> parse_calculate(std::string_view script) {
  constexpr std::string_view begin_mark = "BVCALC", end_mark = "EVCALC";
  const std::size_t b = script.find(begin_mark);
  const std::size_t e = script.find(end_mark);
  // An expression between the two marks takes precedence over an AFSimple_Calculate call in the
  // same script. With just one of the marks present, the call is still looked for.
  if (b != std::string_view::npos && e != std::string_view::npos) {
    // The lengths are unsigned, so an end mark before the end of the begin mark would make the
    // subtraction below wrap around.
    if (e < b + begin_mark.size())
      return std::nullopt;
    const auto inner = script.substr(b + begin_mark.size(), e - b - begin_mark.size());
    return Calculate{Calculate::Notation{std::string(text::trim(inner))}};
  }
  const auto args = call(script, "AFSimple_Calculate");
  if (!args)
    return std::nullopt;
  const auto name = first_string(*args);
  if (!name)
    return std::nullopt;
  std::optional<SimpleOp> op;
  for (SimpleOp candidate : simple_ops)
    if (op_name(candidate) == *name)
      op = candidate;
  // Refuses an operation name outside the five as well as a call without a field list.
  if (!op || args->size() < 2)
    return std::nullopt;
  // The fields come either as one text with commas between the names or as an array with a name
  // per item. Items that have no text form are skipped.
  const Arg &list = (*args)[1];
  Calculate::Simple simple{*op, {}};
  if (list.kind == Arg::Kind::Str) {
    simple.fields = split_names(list.text);
  } else if (list.kind == Arg::Kind::List) {
    for (const Arg &item : list.items)
      if (auto s = item.string())
        simple.fields.push_back(std::move(*s));
  } else {
    return std::nullopt;
  }
  return Calculate{std::move(simple)};
}

// The first text is the format script and the second the keystroke script, which takes the same
// arguments. Date and time formats are written with their format text even if they were read by
// number, so AFDate_Format(0) comes back as AFDate_FormatEx("m/d").
std::optional<std::pair<std::string, std::string>> format_js(const Format &format) {
  using Pair = std::pair<std::string, std::string>;
  return std::visit(
      [](const auto &f) -> std::optional<Pair> {
        using T = std::decay_t<decltype(f)>;
        if constexpr (std::is_same_v<T, Format::None>) {
          return std::nullopt;
        } else if constexpr (std::is_same_v<T, Format::Number>) {
          const std::string args =
              fmt::format("{}, {}, {}, 0, {}, {}", f.decimals, f.sep_style, f.neg_style,
                          js_str(f.currency), bool_text(f.currency_prepend));
          return Pair{fmt::format("AFNumber_Format({});", args),
                      fmt::format("AFNumber_Keystroke({});", args)};
        } else if constexpr (std::is_same_v<T, Format::Percent>) {
          return Pair{fmt::format("AFPercent_Format({}, {});", f.decimals, f.sep_style),
                      fmt::format("AFPercent_Keystroke({}, {});", f.decimals, f.sep_style)};
        } else if constexpr (std::is_same_v<T, Format::Date>) {
          return Pair{fmt::format("AFDate_FormatEx({});", js_str(f.format)),
                      fmt::format("AFDate_KeystrokeEx({});", js_str(f.format))};
        } else if constexpr (std::is_same_v<T, Format::Time>) {
          return Pair{fmt::format("AFTime_FormatEx({});", js_str(f.format)),
                      fmt::format("AFTime_KeystrokeEx({});", js_str(f.format))};
        } else if constexpr (std::is_same_v<T, Format::Special>) {
          return Pair{fmt::format("AFSpecial_Format({});", f.index),
                      fmt::format("AFSpecial_Keystroke({});", f.index)};
        } else {
          // A mask acts on typing alone, so its format script is empty; parse_format recognises it
          // by the keystroke call.
          return Pair{std::string(), fmt::format("AFSpecial_KeystrokeEx({});", js_str(f.mask))};
        }
      },
      format.value);
}

std::optional<std::string> validate_js(const Validate &validate) {
  const auto *range = std::get_if<Validate::Range>(&validate.value);
  if (!range)
    return std::nullopt;
  // A missing bound is written as false with a 0 after it, which parse_validate reads as no bound.
  // A minimum of 1 alone gives AFRange_Validate(true, 1, false, 0).
  return fmt::format("AFRange_Validate({}, {}, {}, {});", bool_text(range->min.has_value()),
                     shortest_text(range->min.value_or(0)), bool_text(range->max.has_value()),
                     shortest_text(range->max.value_or(0)));
}

std::optional<std::string> calculate_js(const Calculate &calculate) {
  if (const auto *simple = std::get_if<Calculate::Simple>(&calculate.value)) {
    // Each name is quoted on its own inside an array, so a name that contains a comma stays whole,
    // which the single-text form could not ensure.
    std::string names;
    for (std::size_t i = 0; i < simple->fields.size(); ++i)
      names += (i ? ", " : "") + js_str(simple->fields[i]);
    return fmt::format("AFSimple_Calculate({}, new Array({}));", js_str(op_name(simple->op)),
                       names);
  }
  // The expression travels inside a script comment between the marks that parse_calculate searches
  // for; the spaces around it are trimmed on reading.
  if (const auto *notation = std::get_if<Calculate::Notation>(&calculate.value))
    return fmt::format("/** BVCALC {} EVCALC **/ event.value = AFMakeNumber(0);",
                       notation->expression);
  return std::nullopt;
}

} // namespace folvex_forms::af
