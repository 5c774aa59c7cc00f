// util.printf: numbers and texts laid out by a format string, bounded in padding, precision and
// output size.
#include <fmt/format.h>

#include <charconv>
#include <cmath>
#include <limits>

#include "folvex/js/objects.h"
#include "utf8.h"

namespace folvex_js {
namespace {

// Widest padding and longest precision one conversion may ask for.
constexpr std::uint64_t max_printf_width = 4096;
// Longest output, in bytes of UTF-8.
constexpr std::size_t max_printf_output = 1'048'576;

// One parsed conversion, filled by printf and read by convert and padded. An empty precision
// differs from zero: without one, f prints six fraction digits and a text stays whole.
struct Spec {
  int style = 1;
  bool plus = false;
  bool space = false;
  bool zero = false;
  std::uint64_t width = 0;
  std::optional<std::uint64_t> precision;
  char conversion = 's';
};

// The magnitude with `digits` fraction digits, nearest to the exact value, ties to even.
std::string fixed_magnitude(double magnitude, int digits) {
  if (std::isnan(magnitude))
    return "NaN";
  if (std::isinf(magnitude))
    return "inf";
  // The largest double has 309 whole digits, so 330 leaves room for them and the point, whatever
  // the fraction length. The result of to_chars is used unchecked on that ground.
  std::string buf(330 + static_cast<std::size_t>(digits), '\0');
  const auto res = std::to_chars(buf.data(), buf.data() + buf.size(), magnitude,
                                 std::chars_format::fixed, digits);
  buf.resize(static_cast<std::size_t>(res.ptr - buf.data()));
  return buf;
}

// Groups the whole part and sets the decimal separator by the separator style.
std::string separated(const std::string &rendered, int style) {
  if (rendered == "NaN" || rendered == "inf")
    return rendered;
  const std::size_t point = rendered.find('.');
  const std::string whole = rendered.substr(0, point);
  // For 1234.5 with two digits, style 0 gives 1,234.50, style 2 gives 1.234,50 and style 3 gives
  // 1234,50; any other style gives 1234.50.
  const char *group = style == 0 ? "," : style == 2 ? "." : "";
  const char decimal = style == 2 || style == 3 ? ',' : '.';
  std::string out;
  for (std::size_t i = 0; i < whole.size(); ++i) {
    // A separator goes in wherever a multiple of three digits remains: in 1234567 that is before
    // the 2 and before the 5.
    if (i > 0 && (whole.size() - i) % 3 == 0)
      out += group;
    out.push_back(whole[i]);
  }
  if (point != std::string::npos) {
    out.push_back(decimal);
    out += rendered.substr(point + 1);
  }
  return out;
}

// Prints the two's complement bits of the truncated value, so 255.9 gives FF and -1 gives sixteen
// F digits. NaN becomes 0, and values outside the 64-bit range saturate because casting them would
// be undefined.
std::string hex_of(double d) {
  std::int64_t v = 0;
  if (std::isnan(d))
    v = 0;
  else if (d >= 9223372036854775808.0)
    v = std::numeric_limits<std::int64_t>::max();
  else if (d <= -9223372036854775808.0)
    v = std::numeric_limits<std::int64_t>::min();
  else
    v = static_cast<std::int64_t>(d);
  return fmt::format("{:X}", static_cast<std::uint64_t>(v));
}

std::string convert(Ctx &ctx, int value, const Spec &spec) {
  if (spec.conversion == 'd' || spec.conversion == 'f') {
    double n = ctx.to_number(value);
    // Truncating first keeps the formatter from rounding: 2.7 prints as 2, not 3.
    if (spec.conversion == 'd')
      n = std::trunc(n);
    // The cast cannot overflow, as printf refuses a precision above max_printf_width before it
    // calls convert.
    const int digits = spec.conversion == 'd' ? 0 : static_cast<int>(spec.precision.value_or(6));
    std::string body = separated(fixed_magnitude(std::fabs(n), digits), spec.style);
    // The sign comes from the truncated number, so -0.5 under d prints as 0 with no minus. A plus
    // flag wins over a space flag.
    const char *sign = n < 0 ? "-" : spec.plus ? "+" : spec.space ? " " : "";
    return sign + body;
  }
  if (spec.conversion == 'x')
    return hex_of(ctx.to_number(value));
  std::string t = text(ctx, value);
  // Precision counts characters, not bytes, so the cut never falls inside a multi-byte sequence.
  if (spec.precision) {
    std::size_t i = 0;
    for (std::uint64_t k = 0; k < *spec.precision && i < t.size(); ++k) {
      std::size_t len = 0;
      utf8_at(t, i, len);
      i += len;
    }
    t.resize(i);
  }
  return t;
}

std::string padded(std::string t, const Spec &spec) {
  const std::size_t chars = utf8_length(t);
  if (chars >= spec.width)
    return t;
  const std::size_t fill = spec.width - chars;
  // Zeros go between sign and digits, spaces before both: -5 at width 4 is -005 or two spaces and
  // -5. The zero flag has no effect on x or text conversions.
  if ((spec.conversion == 'd' || spec.conversion == 'f') && spec.zero) {
    const std::size_t at = !t.empty() && (t[0] == '+' || t[0] == ' ' || t[0] == '-') ? 1 : 0;
    t.insert(at, fill, '0');
  } else {
    t.insert(0, fill, ' ');
  }
  return t;
}

void append_checked(Ctx &ctx, std::string &out, std::string_view piece) {
  // Comparing with the room left avoids a sum that could wrap; it relies on out never exceeding
  // the limit, which holds because printf adds to it only through here.
  if (piece.size() > max_printf_output - out.size())
    error(ctx, fmt::format("util.printf output exceeds {} bytes", max_printf_output));
  out += piece;
}

std::uint64_t read_digits(std::string_view f, std::size_t &i) {
  std::uint64_t v = 0;
  for (; i < f.size() && f[i] >= '0' && f[i] <= '9'; ++i)
    if (__builtin_mul_overflow(v, 10, &v) || __builtin_add_overflow(v, f[i] - '0', &v))
      v = std::numeric_limits<std::uint64_t>::max();
  return v;
}

} // namespace

int printf(Ctx &ctx) {
  const std::string format = text(ctx, 0);
  const int args = ctx.args();
  int next = 1;
  // The next value: an argument, or undefined once they are used up.
  const auto take = [&]() {
    const int at = next++;
    if (at < args)
      ctx.dup(at);
    else
      ctx.push_undefined();
  };
  std::string out;
  const std::string_view f(format);
  for (std::size_t i = 0; i < f.size();) {
    if (f[i] != '%') {
      append_checked(ctx, out, f.substr(i, 1));
      ++i;
      continue;
    }
    if (i + 1 < f.size() && f[i + 1] == '%') {
      append_checked(ctx, out, "%");
      i += 2;
      continue;
    }
    ++i;
    Spec spec;
    bool complete = false;
    if (i < f.size() && f[i] == ',') {
      ++i;
      spec.style = 0;
      if (i < f.size()) {
        if (f[i] >= '0' && f[i] <= '9')
          spec.style = f[i] - '0';
        ++i;
      }
    }
    // Leading zeros are taken as flags before the width is read: %05d sets zero and then width 5.
    // The # is accepted but changes nothing.
    for (; i < f.size() && (f[i] == ' ' || f[i] == '#' || f[i] == '+' || f[i] == '0'); ++i) {
      spec.plus = spec.plus || f[i] == '+';
      spec.space = spec.space || f[i] == ' ';
      spec.zero = spec.zero || f[i] == '0';
    }
    spec.width = read_digits(f, i);
    if (i < f.size() && f[i] == '.') {
      ++i;
      spec.precision = read_digits(f, i);
    }
    if (i < f.size()) {
      // A conversion character beyond ASCII converts to text, like every other one.
      std::size_t len = 0;
      utf8_at(f, i, len);
      spec.conversion = len == 1 ? f[i] : 's';
      i += len;
      complete = true;
    } else {
      // A format that ends inside a conversion still uses up a value: a final %5 prints it as text
      // padded to five characters.
      spec.conversion = 's';
    }
    // This must come before the conversion, since both sizes decide how much memory convert and
    // padded allocate.
    if (spec.width > max_printf_width || (spec.precision && *spec.precision > max_printf_width))
      error(ctx, fmt::format("util.printf width or precision exceeds {}", max_printf_width));
    take();
    std::string piece = padded(convert(ctx, -1, spec), spec);
    ctx.pop();
    append_checked(ctx, out, piece);
    if (!complete)
      break;
  }
  ctx.push_text(out);
  return 1;
}

} // namespace folvex_js
