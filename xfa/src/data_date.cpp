// Dates between the ISO form of the data and a field's AFDate picture. Only day, month and year
// are understood; anything else in a picture must appear as it is written.
#include <charconv>

#include <fmt/core.h>

#include "folvex/cos/utf8.h"
#include "folvex/xfa/data.h"

namespace folvex_xfa::data {

namespace {

char lower_ascii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// Reads the whole text as a number with one optional "+", which from_chars would refuse. "+7"
// gives 7; "7a", "-7", an empty text and a number over 32 bits give nothing.
std::optional<std::uint32_t> read_u32(std::string_view s) {
  if (s.starts_with('+'))
    s.remove_prefix(1);
  if (s.empty() || s.front() < '0' || s.front() > '9')
    return std::nullopt;
  std::uint32_t v = 0;
  const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  if (ec != std::errc() || end != s.data() + s.size())
    return std::nullopt;
  return v;
}

bool digits(std::string_view s) {
  if (s.empty())
    return false;
  for (char c : s)
    if (c < '0' || c > '9')
      return false;
  return true;
}

} // namespace

// Follows the field's AA, F and JS entries and takes the first double-quoted string after the
// call: AFDate_FormatEx("dd.mm.yyyy") gives dd.mm.yyyy. A missing link or quote ends in nothing.
std::optional<std::string> date_pattern_of(const folvex_cos::document::Document &doc,
                                           folvex_cos::object::ObjRef field) {
  // object, aa and f stay in locals because the dictionary pointers below point into them.
  const auto object = doc.get(field.num);
  const auto *dict = object ? object->dict_or_stream_dict() : nullptr;
  const auto *aa_entry = dict ? dict->get("AA") : nullptr;
  const auto aa = aa_entry ? doc.resolve(*aa_entry) : nullptr;
  const auto *aa_dict = aa ? aa->as_dict() : nullptr;
  const auto *f_entry = aa_dict ? aa_dict->get("F") : nullptr;
  const auto f = f_entry ? doc.resolve(*f_entry) : nullptr;
  const auto *f_dict = f ? f->as_dict() : nullptr;
  const auto js = f_dict ? text_of(doc, *f_dict, "JS") : std::nullopt;
  if (!js)
    return std::nullopt;
  constexpr std::string_view call = "AFDate_FormatEx(";
  const std::size_t at = js->find(call);
  if (at == std::string::npos)
    return std::nullopt;
  const std::size_t open = js->find('"', at + call.size());
  if (open == std::string::npos)
    return std::nullopt;
  const std::size_t close = js->find('"', open + 1);
  if (close == std::string::npos)
    return std::nullopt;
  return js->substr(open + 1, close - open - 1);
}

// Splits a picture into runs of the letter y, m or d, lowered, and single bytes for the rest:
// "DD.MM.yyyy" gives dd, ".", mm, ".", yyyy. A multi-byte character comes out as several tokens,
// which join or match again in order.
std::vector<std::string> date_tokens(std::string_view format) {
  std::vector<std::string> out;
  for (std::size_t i = 0; i < format.size();) {
    const char c = lower_ascii(format[i]);
    if (c != 'y' && c != 'm' && c != 'd') {
      out.emplace_back(1, format[i++]);
      continue;
    }
    std::size_t run = 0;
    while (i + run < format.size() && lower_ascii(format[i + run]) == c)
      ++run;
    out.emplace_back(run, c);
    i += run;
  }
  return out;
}

// Text that isn't three numbers joined by dashes comes back as it was, untrimmed. "2024-03-05"
// with the picture "d.m.yy" gives "5.3.24".
std::string iso_to_pattern(std::string_view text, std::string_view format) {
  const std::string_view t = folvex_cos::utf8::trim_white_space(text);
  std::uint32_t parts[3] = {};
  std::size_t n = 0;
  for (std::size_t at = 0;; ++n) {
    // The third part takes all that is left, so a further dash makes read_u32 fail: "2024-03-05-1"
    // is returned unchanged.
    const std::size_t dash = n < 2 ? t.find('-', at) : std::string_view::npos;
    const auto v = read_u32(t.substr(at, dash == std::string_view::npos ? t.npos : dash - at));
    if (!v)
      return std::string(text);
    parts[n] = *v;
    if (dash == std::string_view::npos)
      break;
    at = dash + 1;
  }
  if (n != 2)
    return std::string(text);
  const auto [year, month, day] = parts;
  std::string out;
  for (const std::string &token : date_tokens(format)) {
    if (token == "d")
      out += fmt::format("{}", day);
    else if (token == "dd")
      out += fmt::format("{:02}", day);
    else if (token == "m")
      out += fmt::format("{}", month);
    else if (token == "mm")
      out += fmt::format("{:02}", month);
    else if (token == "yy")
      out += fmt::format("{:02}", year % 100);
    else if (token == "yyyy")
      out += fmt::format("{:04}", year);
    else
      out += token;
  }
  return out;
}

// Consumes the text token by token from the front and needs all of it to be used up. "5.3.24" with
// "d.m.yy" gives "2024-03-05"; a picture that lacks day, month or year always fails.
std::optional<std::string> pattern_to_iso(std::string_view text, std::string_view format) {
  std::string_view rest = folvex_cos::utf8::trim_white_space(text);
  const std::vector<std::string> tokens = date_tokens(format);
  if (tokens.empty())
    return std::nullopt;
  std::optional<std::uint32_t> day, month, year;
  // Up to `width` characters, fewer where the text ends (at least one), all digits.
  const auto fixed = [&](std::size_t width) -> std::optional<std::uint32_t> {
    const std::string_view part = rest.substr(0, width);
    if (!digits(part))
      return std::nullopt;
    rest.remove_prefix(part.size());
    return read_u32(part);
  };
  // One or two digits, as many as there are: with the picture "dm", "123" reads as day 12 and
  // month 3.
  const auto loose = [&]() -> std::optional<std::uint32_t> {
    std::size_t n = 0;
    while (n < 2 && n < rest.size() && rest[n] >= '0' && rest[n] <= '9')
      ++n;
    if (n == 0)
      return std::nullopt;
    const auto v = read_u32(rest.substr(0, n));
    rest.remove_prefix(n);
    return v;
  };
  for (const std::string &token : tokens) {
    std::optional<std::uint32_t> *part = nullptr;
    std::optional<std::uint32_t> v;
    if (token == "d" || token == "m") {
      part = token == "d" ? &day : &month;
      v = loose();
    } else if (token == "dd" || token == "mm") {
      part = token == "dd" ? &day : &month;
      v = fixed(2);
    } else if (token == "yy") {
      part = &year;
      v = fixed(2);
      // Two-digit years turn at 50: 49 becomes 2049 and 50 becomes 1950.
      if (v)
        *v += *v < 50 ? 2000 : 1900;
    } else if (token == "yyyy") {
      part = &year;
      v = fixed(4);
    } else {
      // A literal must match byte for byte, case included; a run of another length, such as "mmm",
      // also lands here.
      if (!rest.starts_with(token))
        return std::nullopt;
      rest.remove_prefix(token.size());
      continue;
    }
    if (!v)
      return std::nullopt;
    *part = v;
  }
  if (!rest.empty() || !day || !month || !year)
    return std::nullopt;
  // Without this check "13.13.2024" would go into the data with a month 13.
  if (*month < 1 || *month > 12 || *day < 1 || *day > 31)
    return std::nullopt;
  return fmt::format("{:04}-{:02}-{:02}", *year, *month, *day);
}

} // namespace folvex_xfa::data
