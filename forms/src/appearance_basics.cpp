// The small pieces every generated appearance shares: the number writer, the default-appearance
// parser, /MK colours, the box and matrix of a widget and the form XObject built over them.
#include <charconv>
#include <cmath>
#include <system_error>

#include "folvex/forms/appearance.h"
#include "da_tokens.h"
#include "number_read.h"
#include "text_classes.h"

namespace folvex_forms::appearance {

namespace {

using folvex_cos::object::Array;
using folvex_cos::object::Dict;
using folvex_cos::object::Object;

std::vector<std::string_view> tokens_of(std::string_view s) { return detail::da_tokens(s); }

// A decimal number with optional sign, point and exponent, or inf, infinity and nan.
std::optional<double> da_number(std::string_view t) {
  std::string_view body = t;
  if (!body.empty() && (body.front() == '+' || body.front() == '-'))
    body.remove_prefix(1);
  const std::string word = text::ascii_lower(body);
  if (word == "inf" || word == "infinity")
    return t.front() == '-' ? -INFINITY : INFINITY;
  if (word == "nan")
    return NAN;
  std::size_t i = 0, digits = 0;
  while (i < body.size() && body[i] >= '0' && body[i] <= '9')
    ++i, ++digits;
  if (i < body.size() && body[i] == '.') {
    ++i;
    while (i < body.size() && body[i] >= '0' && body[i] <= '9')
      ++i, ++digits;
  }
  if (digits == 0)
    return std::nullopt;
  if (i < body.size() && (body[i] == 'e' || body[i] == 'E')) {
    ++i;
    if (i < body.size() && (body[i] == '+' || body[i] == '-'))
      ++i;
    std::size_t exp_digits = 0;
    while (i < body.size() && body[i] >= '0' && body[i] <= '9')
      ++i, ++exp_digits;
    if (exp_digits == 0)
      return std::nullopt;
  }
  if (i != body.size())
    return std::nullopt;
  double value = 0;
  const auto r = std::from_chars(body.data(), body.data() + body.size(), value);
  if (r.ec == std::errc::result_out_of_range)
    value = INFINITY; // tiny values come back as a range error too, but only huge ones matter
  return t.front() == '-' ? -value : value;
}

Object real_array(std::initializer_list<double> values) {
  Array a;
  for (double v : values)
    a.emplace_back(v);
  return Object(std::move(a));
}

} // namespace

std::string n(double x) {
  if (!std::isfinite(x) || std::fabs(x) < 0.0005)
    return "0";
  char buffer[400];
  const auto r = std::to_chars(buffer, buffer + sizeof buffer, x, std::chars_format::fixed, 3);
  std::string out(buffer, r.ptr);
  while (!out.empty() && out.back() == '0')
    out.pop_back();
  if (!out.empty() && out.back() == '.')
    out.pop_back();
  if (out == "-0")
    return "0";
  return out;
}

DefaultAppearance parse_da(std::string_view da) {
  DefaultAppearance out;
  const auto t = tokens_of(da);
  const auto numbers = [&](std::size_t from, std::size_t count) {
    for (std::size_t k = from; k < from + count; ++k)
      if (!da_number(t[k]))
        return false;
    return true;
  };
  const auto joined = [&](std::size_t from, std::size_t count, std::string_view op) {
    std::string s;
    for (std::size_t k = from; k < from + count; ++k)
      s.append(t[k]).push_back(' ');
    return s.append(op);
  };
  for (std::size_t i = 0; i < t.size(); ++i) {
    if (t[i] == "Tf" && i >= 2) {
      std::string_view font = t[i - 2];
      while (!font.empty() && font.front() == '/')
        font.remove_prefix(1);
      out.font = std::string(font);
      const auto size = da_number(t[i - 1]);
      out.size = size && std::isfinite(*size) && *size >= 0 ? std::min(*size, max_da_size) : 0;
    } else if (t[i] == "g" && i >= 1 && numbers(i - 1, 1)) {
      out.color = joined(i - 1, 1, "g");
    } else if (t[i] == "rg" && i >= 3 && numbers(i - 3, 3)) {
      out.color = joined(i - 3, 3, "rg");
    } else if (t[i] == "k" && i >= 4 && numbers(i - 4, 4)) {
      out.color = joined(i - 4, 4, "k");
    }
  }
  return out;
}

std::optional<std::string> color_array(const folvex_cos::document::Document &doc, const Dict *mk,
                                       std::string_view key) {
  if (!mk || !mk->get(key))
    return std::nullopt;
  const auto value = doc.resolve(*mk->get(key));
  const auto *items = value->as_array();
  if (!items)
    return std::nullopt;
  std::vector<double> numbers;
  for (const Object &item : *items) {
    const auto v = doc.resolve(item);
    if (v->kind() == Object::Kind::Integer || v->kind() == Object::Kind::Real)
      numbers.push_back(*v->as_f64());
    if (numbers.size() > 4)
      return std::nullopt;
  }
  std::string out;
  for (double v : numbers)
    out += n(v) + " ";
  switch (numbers.size()) {
  case 1:
    return out + "g";
  case 3:
    return out + "rg";
  case 4:
    return out + "k";
  default:
    return std::nullopt;
  }
}

std::string stroke_op(std::string_view fill) {
  const auto space = fill.rfind(' ');
  if (space == std::string_view::npos)
    return "0 G";
  const std::string_view op = fill.substr(space + 1);
  const std::string head(fill.substr(0, space));
  if (op == "rg")
    return head + " RG";
  if (op == "g")
    return head + " G";
  if (op == "k")
    return head + " K";
  return "0 G";
}

FormBox widget_box(const folvex_cos::document::Document &doc, const Dict &widget,
                   const std::array<double, 4> &rect) {
  // A rectangle of infinite sides draws in a 1 × 1 box rather than nowhere.
  const double dw = rect[2] - rect[0], dh = rect[3] - rect[1];
  const double w = std::isfinite(dw) ? std::max(dw, 1.0) : 1.0;
  const double h = std::isfinite(dh) ? std::max(dh, 1.0) : 1.0;
  switch (mk_rotation(doc, widget)) {
  case 90:
    return {std::array<double, 6>{0, 1, -1, 0, w, 0}, h, w};
  case 180:
    return {std::array<double, 6>{-1, 0, 0, -1, w, h}, w, h};
  case 270:
    return {std::array<double, 6>{0, -1, 1, 0, 0, h}, h, w};
  default:
    return {std::nullopt, w, h};
  }
}

void set_form_box(Dict &dict, const FormBox &box) {
  dict.set("BBox", real_array({0.0, 0.0, box.width, box.height}));
  if (box.matrix) {
    const auto &m = *box.matrix;
    dict.set("Matrix", real_array({m[0], m[1], m[2], m[3], m[4], m[5]}));
  }
}

} // namespace folvex_forms::appearance

namespace folvex_forms::author {

folvex_cos::object::Stream form_stream(const appearance::FormBox &box, std::string content,
                                       folvex_cos::object::Dict resources) {
  folvex_cos::object::Dict dict;
  dict.set("Type", folvex_cos::object::Object::name("XObject"));
  dict.set("Subtype", folvex_cos::object::Object::name("Form"));
  appearance::set_form_box(dict, box);
  dict.set("Resources", folvex_cos::object::Object(std::move(resources)));
  const auto *bytes = reinterpret_cast<const std::uint8_t *>(content.data());
  return folvex_cos::object::Stream::flate(std::move(dict), {bytes, content.size()});
}

} // namespace folvex_forms::author
