// The text built-ins: positions and pieces counted in characters, case and trimming, joining and
// linear-time replacing, number and date pictures, url and xml escapes, words and measurements.
#include "builtins.h"

#include <bit>
#include <cctype>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <fmt/format.h>

#include "folvex/js/formcalc/convert.h"
#include "folvex/platform/icu.h"
#include "utf8.h"

namespace folvex_js::formcalc {
namespace {

Run<Val> string_too_long() { return std::unexpected(std::string("a string is too long")); }

// The byte offset after the first n characters of s (its size when s is shorter).
std::size_t offset_of(std::string_view s, std::int64_t n) {
  std::size_t at = 0;
  // Stops at the end of s, so the result can be passed to substr whatever n is; a count of 0 or
  // less gives 0.
  for (; n > 0 && at < s.size(); --n)
    at += folvex_cos::utf8::decode_at(s, at).length;
  return at;
}

// The result is counted from the start of hay, not from `from`, which must not be past the end of
// hay or the length passed to memmem would wrap.
std::size_t two_way_find(std::string_view hay, std::string_view needle, std::size_t from) {
  const void *hit = memmem(hay.data() + from, hay.size() - from, needle.data(), needle.size());
  return hit ? static_cast<std::size_t>(static_cast<const char *>(hit) - hay.data())
             : std::string_view::npos;
}

// Calls `found` with each place needle occurs in hay, left to right and without overlaps, until
// it returns false. Candidates are the places whose first and last bytes match the needle's,
// picked out 32 at a time with SSE2 compares, quick on most texts; the failed full comparisons
// stay within three times the bytes passed plus the needle, and past that glibc's two-way search
// (linear in both) finds the rest.
template <typename Found>
void each_place(std::string_view hay, std::string_view needle, Found &&found) {
  const std::size_t m = needle.size();
  const auto two_way_rest = [&](std::size_t at) {
    // Stepping by m keeps matches apart. An empty needle would be found at the same place forever,
    // so it is reported once.
    for (std::size_t hit; (hit = two_way_find(hay, needle, at)) != std::string_view::npos;
         at = hit + m)
      if (!found(hit) || m == 0)
        return;
  };
#if defined(__SSE2__)
  // A one-byte needle has no separate first and last byte, and m - 2 in check would wrap.
  if (m < 2 || hay.size() < m)
    return two_way_rest(0);
  const char *p = hay.data();
  std::uint64_t compared = 0;
  std::size_t next = 0;  // where the next match may start
  // Whether the search goes on after this candidate.
  const auto check = [&](std::size_t candidate) {
    // A candidate that begins inside the last match is skipped, which keeps the matches from
    // overlapping.
    if (candidate < next)
      return true;
    // A short middle is compared in place, saving a call per candidate.
    const std::size_t middle = m - 2;
    bool same = true;
    if (middle <= 16)
      for (std::size_t i = 1; same && i <= middle; ++i)
        same = p[candidate + i] == needle[i];
    else
      same = std::memcmp(p + candidate + 1, needle.data() + 1, middle) == 0;
    if (same) {
      next = candidate + m;
      return found(candidate);
    }
    compared += m;
    // If a needle of 100 bytes fails at every place, then at offset 3 compared is 400, above 3 *
    // 103 = 309, and the rest goes to memmem from this candidate. False then stops the outer
    // loops, as the remaining places have already been reported.
    if (compared > 3 * (candidate + m)) {
      two_way_rest(candidate);
      return false;
    }
    return true;
  };
  const __m128i first = _mm_set1_epi8(needle.front()), last = _mm_set1_epi8(needle.back());
  // Lane i is set when the byte at + i equals the needle's first byte and the byte m - 1 further
  // on equals its last.
  const auto matches = [&](std::size_t at) {
    const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p + at));
    const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p + at + m - 1));
    return _mm_and_si128(_mm_cmpeq_epi8(a, first), _mm_cmpeq_epi8(b, last));
  };
  std::size_t at = 0;
  // The furthest byte loaded is at + 16 + (m - 1) + 15 = at + m + 30, so this bound keeps every
  // load inside hay.
  for (; at + m + 31 <= hay.size(); at += 32) {
    const __m128i low = matches(at), high = matches(at + 16);
    if (_mm_movemask_epi8(_mm_or_si128(low, high)) == 0)
      continue;
    // Bit i stands for the place at + i. Taking the lowest set bit first and then clearing it
    // keeps the candidates in left-to-right order, which the test against next relies on.
    auto mask = static_cast<std::uint32_t>(_mm_movemask_epi8(low)) |
                static_cast<std::uint32_t>(_mm_movemask_epi8(high)) << 16;
    for (; mask != 0; mask &= mask - 1)
      if (!check(at + static_cast<std::size_t>(std::countr_zero(mask))))
        return;
  }
  // Fewer than 32 places are left.
  for (; at + m <= hay.size(); ++at)
    if (p[at] == needle.front() && p[at + m - 1] == needle.back() && !check(at))
      return;
#else
  two_way_rest(0);
#endif
}

// Where needle first occurs in hay.
std::size_t find_bytes(std::string_view hay, std::string_view needle) {
  std::size_t first = std::string_view::npos;
  each_place(hay, needle, [&](std::size_t at) {
    first = at;
    // False ends the search at the first match.
    return false;
  });
  return first;
}

// Where f occurs in s, left to right, without overlaps.
std::vector<std::size_t> occurrences(std::string_view s, std::string_view f) {
  std::vector<std::size_t> hits;
  each_place(s, f, [&](std::size_t at) {
    hits.push_back(at);
    return true;
  });
  return hits;
}

std::string replaced_at(std::string_view s, std::size_t f_size, const std::vector<std::size_t> &hits,
                        std::string_view r) {
  std::string out;
  // The exact final size. The subtraction cannot wrap, as the hits do not overlap and each covers
  // f_size bytes of s. Replacing 2 single bytes of a 5-byte text by 3 bytes each gives 5 - 2 + 6 =
  // 9.
  out.reserve(s.size() - hits.size() * f_size + hits.size() * r.size());
  std::size_t at = 0;
  // The hits must be ascending and at least f_size apart, as occurrences returns them; otherwise
  // hit - at would wrap.
  for (std::size_t hit : hits) {
    out.append(s.substr(at, hit - at));
    out.append(r);
    at = hit + f_size;
  }
  out.append(s.substr(at));
  return out;
}

std::string replaced_all(std::string_view s, std::string_view f, std::string_view r) {
  return replaced_at(s, f.size(), occurrences(s, f), r);
}

// Characters in s, taking runs of ASCII eight bytes at a time.
std::size_t characters_in(std::string_view s) {
  std::size_t n = 0, at = 0;
  while (at < s.size()) {
    std::uint64_t word = 0;
    if (at + 8 <= s.size()) {
      std::memcpy(&word, s.data() + at, 8);
      // A clear top bit in all eight bytes means eight one-byte characters. Otherwise one
      // character is decoded below and the next eight bytes are tried from there.
      if ((word & 0x8080808080808080ULL) == 0) {
        n += 8;
        at += 8;
        continue;
      }
    }
    at += folvex_cos::utf8::decode_at(s, at).length;
    ++n;
  }
  return n;
}

Run<Val> fc_at(Interp &in, const std::string &, const Args &args) {
  FC_ARG(s_arg, in.arg_text(args, 0));
  FC_ARG(f_arg, in.arg_text(args, 1));
  const std::string_view s = s_arg->view(), f = f_arg->view();
  if (f.empty())
    return Val::of(0);
  const std::size_t hit = find_bytes(s, f);
  if (hit == std::string_view::npos)
    return Val::of(0);
  // The hit is a byte offset, so the characters before it are counted to give a position from 1.
  // Finding "c" in "éc" hits byte 2 with one character before it, so the answer is 2.
  return Val::of(static_cast<double>(characters_in(s.substr(0, hit)) + 1));
}

Run<Val> fc_len(Interp &in, const std::string &, const Args &args) {
  FC_ARG(s, in.arg_text(args, 0));
  return Val::of(static_cast<double>(characters_in(s->view())));
}

Run<Val> fc_left(Interp &in, const std::string &, const Args &args) {
  FC_ARG(s, in.arg_str(args, 0));
  FC_ARG(k, in.arg_num(args, 1));
  // The upper bound 9e18 is used throughout these functions because it still fits a signed 64-bit
  // integer.
  return Val::str(s->substr(0, offset_of(*s, clamp_count(*k, 0, 9e18))));
}

Run<Val> fc_right(Interp &in, const std::string &, const Args &args) {
  FC_ARG(s, in.arg_str(args, 0));
  FC_ARG(k, in.arg_num(args, 1));
  const auto length = static_cast<std::int64_t>(characters_in(*s));
  const std::int64_t keep = std::min(clamp_count(*k, 0, 9e18), length);
  // Keeps the end by skipping the other characters: the last 2 of 5 start after the first 3. A
  // count beyond the length keeps everything.
  return Val::str(s->substr(offset_of(*s, length - keep)));
}

Run<Val> fc_substr(Interp &in, const std::string &, const Args &args) {
  FC_ARG(s, in.arg_str(args, 0));
  FC_ARG(start, in.arg_num(args, 1));
  FC_ARG(count, in.arg_num(args, 2));
  const std::string_view text = *s;
  // Positions start at 1, and lower ones count as 1. For "abcdef" with start 3 and count 2, from
  // is 2, rest is "cdef" and the result is "cd".
  const std::size_t from = offset_of(text, clamp_count(*start, 1, 9e18) - 1);
  const std::string_view rest = text.substr(from);
  return Val::str(std::string(rest.substr(0, offset_of(rest, clamp_count(*count, 0, 9e18)))));
}

Run<Val> fc_stuff(Interp &in, const std::string &, const Args &args) {
  FC_ARG(s, in.arg_str(args, 0));
  FC_ARG(start, in.arg_num(args, 1));
  FC_ARG(count, in.arg_num(args, 2));
  std::string insert;
  if (args.size() >= 4) {
    FC_ARG(i, in.arg_str(args, 3));
    insert = std::move(*i);
  }
  const auto length = static_cast<std::int64_t>(characters_in(*s));
  const std::int64_t i0 = std::min(length, clamp_count(*start, 1, 9e18) - 1);
  // The count is cut to the length before the addition, since i0 plus 9e18 could overflow. For
  // "abcde" with start 2, count 3 and insert "X", i0 is 1 and i1 is 4, giving "aXe".
  const std::int64_t i1 = std::min(length, i0 + std::min(clamp_count(*count, 0, 9e18), length));
  const std::size_t b0 = offset_of(*s, i0), b1 = offset_of(*s, i1);
  // The size is checked before the new string is built.
  if (s->size() - (b1 - b0) + insert.size() > max_string_bytes)
    return string_too_long();
  return Val::str(s->substr(0, b0) + insert + s->substr(b1));
}

Run<Val> fc_space(Interp &in, const std::string &, const Args &args) {
  FC_ARG(k, in.arg_num(args, 0));
  // A count above the limit is cut down to it; unlike in fc_concat and fc_stuff, this is not an
  // error.
  return Val::str(std::string(static_cast<std::size_t>(clamp_count(*k, 0, max_string_bytes)), ' '));
}

template <bool Upper> Run<Val> fc_case(Interp &in, const std::string &, const Args &args) {
  FC_ARG(s, in.arg_str(args, 0));
  auto mapped = Upper ? folvex_platform::icu::to_upper(*s) : folvex_platform::icu::to_lower(*s);
  if (!mapped)
    return std::unexpected(mapped.error().message());
  return Val::str(std::move(*mapped));
}

template <bool Leading> Run<Val> fc_trim(Interp &in, const std::string &, const Args &args) {
  FC_ARG(s, in.arg_str(args, 0));
  // Exactly one side is trimmed: the left when Leading is true, the right otherwise.
  return Val::str(std::string(trim_white(*s, Leading, !Leading)));
}

Run<Val> fc_concat(Interp &in, const std::string &, const Args &args) {
  std::string out;
  for (std::size_t i = 0; i < args.size(); ++i) {
    FC_ARG(s, in.arg_str(args, i));
    out += *s;
    // Checked after each piece, so the text never passes the limit by more than one argument.
    if (out.size() > max_string_bytes)
      return string_too_long();
  }
  return Val::str(std::move(out));
}

Run<Val> fc_replace(Interp &in, const std::string &, const Args &args) {
  FC_ARG(s_arg, in.arg_text(args, 0));
  FC_ARG(f_arg, in.arg_text(args, 1));
  FC_ARG(r_arg, in.arg_text(args, 2));
  const std::string_view s = s_arg->view(), f = f_arg->view(), r = r_arg->view();
  // An empty search text would match without using up any bytes, so the text goes back unchanged.
  if (f.empty())
    return Val::str(s_arg->release());
  const std::vector<std::size_t> hits = occurrences(s, f);
  // The limit is first divided by this count and compared with r.size(), so the product in the
  // second test cannot overflow.
  const std::size_t matches = hits.size();
  // The length of f is not taken off: the bound is the text and every replacement together.
  if (matches != 0 && (r.size() > max_string_bytes / matches ||
                       s.size() + matches * r.size() > max_string_bytes))
    return string_too_long();
  if (matches == 0)
    return Val::str(s_arg->release());
  return Val::str(replaced_at(s, f.size(), hits, r));
}

Run<Val> fc_str(Interp &in, const std::string &, const Args &args) {
  FC_ARG(x, in.arg_num(args, 0));
  std::int64_t width = 10, places = 0;
  if (args.size() >= 2) {
    FC_ARG(w, in.arg_num(args, 1));
    width = clamp_count(*w, 0, 1000);
  }
  if (args.size() >= 3) {
    FC_ARG(p, in.arg_num(args, 2));
    places = clamp_count(*p, 0, 20);
  }
  const std::string text = fixed_point(*x, static_cast<int>(places));
  const auto w = static_cast<std::size_t>(width);
  // A number too wide for its field becomes a full row of asterisks, not a cut number: 12345 in
  // width 3 gives "***". Shorter ones are padded on the left.
  if (text.size() > w)
    return Val::str(std::string(w, '*'));
  return Val::str(std::string(w - text.size(), ' ') + text);
}

bool is_hex(char c) { return std::isxdigit(static_cast<unsigned char>(c)) != 0; }

// Only for characters that passed is_hex. Setting bit 0x20 turns a capital letter into its small
// one, so "F" and "f" both give 15.
int hex_value(char c) { return c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10; }

std::string url_encoded(std::string_view s) {
  std::string out;
  for (char c : s) {
    const auto b = static_cast<unsigned char>(c);
    // Works byte by byte, so a character of several bytes becomes several escapes: "é" gives
    // "%C3%A9". A space becomes "%20".
    if (std::isalnum(b) || c == '-' || c == '.' || c == '_' || c == '~')
      out += c;
    else
      out += fmt::format("%{:02X}", b);
  }
  return out;
}

std::string url_decoded(std::string_view s) {
  std::string bytes;
  for (std::size_t i = 0; i < s.size(); ++i) {
    // A percent sign without two hex digits after it is kept as it stands. Decoded bytes are not
    // scanned again, so "%2541" gives "%41".
    if (s[i] == '%' && i + 2 < s.size() && is_hex(s[i + 1]) && is_hex(s[i + 2])) {
      bytes += static_cast<char>(hex_value(s[i + 1]) * 16 + hex_value(s[i + 2]));
      i += 2;
    } else {
      bytes += s[i];
    }
  }
  std::string out;
  // Characters are decoded only once all bytes are gathered, because the bytes of one character
  // may come from several escapes.
  folvex_cos::utf8::for_each(bytes, [&](char32_t c, std::size_t, std::size_t) { utf8_append(out, c); });
  return out;
}

template <bool Encoding> Run<Val> fc_escape(Interp &in, const std::string &, const Args &args) {
  FC_ARG(s, in.arg_str(args, 0));
  std::string kind = "url";
  if (args.size() >= 2) {
    FC_ARG(k, in.arg_str(args, 1));
    kind = lowered(*k);
  }
  if (kind == "xml" || kind == "html") {
    // The ampersand has to be replaced first, or the ampersands brought in by the other
    // replacements would be escaped again.
    if (Encoding)
      return Val::str(replaced_all(replaced_all(replaced_all(replaced_all(*s, "&", "&amp;"), "<", "&lt;"),
                                                ">", "&gt;"),
                                   "\"", "&quot;"));
    // The reverse order: with the ampersand last, text that was escaped twice loses only one
    // layer.
    return Val::str(replaced_all(replaced_all(replaced_all(replaced_all(*s, "&lt;", "<"), "&gt;", ">"),
                                              "&quot;", "\""),
                                 "&amp;", "&"));
  }
  return Val::str(Encoding ? url_encoded(*s) : url_decoded(*s));
}

std::string upper_ascii(std::string_view s) {
  std::string out(s);
  for (char &c : out)
    if (c >= 'a' && c <= 'z')
      c = static_cast<char>(c - 'a' + 'A');
  return out;
}

// A number by a number picture: its digits after the point, grouping, dollar and sign.
std::string number_by_picture(std::string_view picture, double n) {
  std::size_t digits = 0;
  if (const std::size_t point = picture.find('.'); point != std::string_view::npos)
    for (char c : picture.substr(point + 1))
      digits += c == '9' || c == 'z' || c == 'Z' ? 1 : 0;
  // Formatted without its sign, so that grouping counts digits only; the sign goes in front at the
  // end.
  std::string text = fixed_point(std::fabs(n), static_cast<int>(std::min<std::size_t>(digits, 20)));
  if (picture.find(',') != std::string_view::npos) {
    const std::size_t point = std::min(text.find('.'), text.size());
    std::string grouped;
    for (std::size_t i = 0; i < point; ++i) {
      // A comma goes in wherever a multiple of three digits is left before the point. With
      // "$9,999.99", -1234.5 becomes "1234.50", then "1,234.50", and ends as "-$1,234.50".
      if (i != 0 && (point - i) % 3 == 0)
        grouped += ',';
      grouped += text[i];
    }
    text = grouped + text.substr(point);
  }
  if (picture.find('$') != std::string_view::npos)
    text = "$" + text;
  return n < 0 ? "-" + text : text;
}

Run<Val> fc_format(Interp &in, const std::string &, const Args &args) {
  FC_ARG(picture, in.arg_str(args, 0));
  FC_ARG(value, in.arg(args, 1));
  const std::string upper = upper_ascii(*picture);
  // Either pair of letters makes it a date picture; one with only months, such as "MM", is treated
  // as a number picture. The capitals are for this test alone, and the formatting gets the picture
  // as written.
  if (upper.find("YY") == std::string::npos && upper.find("DD") == std::string::npos)
    return Val::str(number_by_picture(*picture, in.to_num(*value)));
  const std::string s = in.to_str(*value);
  // Only wholly numeric text within the range fc_num2date accepts is taken as a day number. Other
  // text is tried as an ISO date and, failing that, returned unchanged.
  if (auto n = parse_num(s); n && std::fabs(*n) < 1e8 && is_numeric_text(s)) {
    const CivilDate d = civil_from_days(static_cast<std::int64_t>(std::trunc(*n)));
    return Val::str(format_date(d.year, d.month, d.day, *picture));
  }
  if (auto d = parse_date(s, "YYYY-MM-DD"))
    return Val::str(format_date(d->year, d->month, d->day, *picture));
  return Val::str(s);
}

Run<Val> fc_parse(Interp &in, const std::string &, const Args &args) {
  FC_ARG(picture, in.arg_str(args, 0));
  FC_ARG(s, in.arg_str(args, 1));
  // Unlike fc_format, only the year letters decide here. A date comes back as ISO text, not as a
  // day number.
  if (upper_ascii(*picture).find("YY") != std::string::npos) {
    if (auto d = parse_date(*s, *picture))
      return Val::str(format_date(d->year, d->month, d->day, "YYYY-MM-DD"));
    return Val{};
  }
  std::string kept;
  // Currency signs, grouping commas and letters are dropped before parsing, so "$1,234.50" is read
  // as 1234.5.
  for (char c : *s)
    if (c == '-' || c == '.' || (c >= '0' && c <= '9'))
      kept += c;
  if (auto n = parse_num(kept))
    return Val::of(*n);
  return Val{};
}

Run<Val> fc_wordnum(Interp &in, const std::string &, const Args &args) {
  FC_ARG(x, in.arg_num(args, 0));
  bool dollars = false;
  if (args.size() >= 2) {
    FC_ARG(form, in.arg_num(args, 1));
    dollars = *form == 2;
  }
  return Val::str(word_num(*x, dollars));
}

// The unit part of a measurement: after the leading digits, signs and points, trimmed.
std::string_view unit_part(std::string_view s) {
  s = trim_white(s, true, true);
  std::size_t i = 0;
  // Skips the number without checking its form: "10 mm" leaves "mm", and a bare number leaves
  // nothing. The result points into the caller's text, which has to outlive it.
  while (i < s.size() && (std::isdigit(static_cast<unsigned char>(s[i])) || s[i] == '+' || s[i] == '-' ||
                          s[i] == '.'))
    ++i;
  return trim_white(s.substr(i), true, true);
}

Run<Val> fc_unittype(Interp &in, const std::string &, const Args &args) {
  FC_ARG(s, in.arg_str(args, 0));
  const std::string unit = lowered(unit_part(*s));
  static constexpr std::array<std::pair<std::string_view, std::string_view>, 14> names{{
      {"in", "in"}, {"inch", "in"}, {"inches", "in"}, {"mm", "mm"}, {"millimeter", "mm"},
      {"millimeters", "mm"}, {"cm", "cm"}, {"centimeter", "cm"}, {"centimeters", "cm"},
      {"pt", "pt"}, {"point", "pt"}, {"points", "pt"}, {"pc", "pc"}, {"pica", "pc"},
  }};
  for (const auto &[name, short_name] : names)
    if (unit == name)
      return Val::str(std::string(short_name));
  // A missing or unlisted unit counts as inches, matching the factor of 1 in unit_factor.
  return Val::str("in");
}

double unit_factor(std::string_view unit) {
  const std::string u = lowered(trim_white(unit, true, true));
  // How many of the unit make one inch. Only these short names are known, in either case; anything
  // else counts as inches.
  return u == "mm" ? 25.4 : u == "cm" ? 2.54 : u == "pt" ? 72 : u == "pc" ? 6 : 1;
}

Run<Val> fc_unitvalue(Interp &in, const std::string &, const Args &args) {
  FC_ARG(s, in.arg_str(args, 0));
  std::string unit;
  if (args.size() >= 2) {
    FC_ARG(u, in.arg_str(args, 1));
    unit = std::move(*u);
  }
  const double value = parse_num(*s).value_or(0);
  const std::string_view source = unit_part(*s);
  std::string_view target = trim_white(unit, true, true);
  // Without a target the value keeps its own unit, as the two factors then cancel out.
  if (target.empty())
    target = source;
  // Converts by way of inches: "36pt" to "in" is 36 / 72 * 1 = 0.5.
  return Val::of(value / unit_factor(source) * unit_factor(target));
}

Run<Val> fc_uuid(Interp &in, const std::string &, const Args &) {
  using U128 = unsigned __int128;
  const U128 k = (static_cast<U128>(0x9E3779B97F4A7C15ULL) << 64) | 0xF39CC0605CEDC835ULL;
  // The product wraps at 128 bits. As k is odd, different step counts give different products, but
  // two calls at the same step count give the same text, and so does a rerun that reaches the same
  // count.
  const U128 product = static_cast<U128>(in.steps) * k;
  return Val::str(fmt::format("{:016x}{:016x}", static_cast<std::uint64_t>(product >> 64),
                              static_cast<std::uint64_t>(product)));
}

} // namespace

std::string_view trim_white(std::string_view s, bool leading, bool trailing) {
  std::size_t begin = 0, end = s.size();
  bool in_lead = leading;
  std::size_t last_kept_end = 0;
  for (std::size_t at = 0; at < s.size();) {
    // UTF-8 is decoded forwards, so a single pass finds both ends: begin moves while only white
    // space has been seen, and last_kept_end follows the last other character. Ill-formed bytes
    // count as text and are kept.
    const auto d = folvex_cos::utf8::decode_at(s, at);
    const bool white = d.well_formed && folvex_platform::icu::is_white_space(d.c);
    if (in_lead && white)
      begin = at + d.length;
    else
      in_lead = false;
    if (!white)
      last_kept_end = at + d.length;
    at += d.length;
  }
  if (trailing)
    end = std::max(begin, last_kept_end);
  return s.substr(begin, end - begin);
}

Builtin text_builtin(std::string_view name) {
  // The paired names share a template whose flag sets the direction, so a change to fc_escape,
  // fc_case or fc_trim affects both.
  static constexpr std::array<BuiltinEntry, 22> table{{
      {"at", fc_at}, {"concat", fc_concat}, {"decode", fc_escape<false>},
      {"encode", fc_escape<true>}, {"format", fc_format}, {"left", fc_left}, {"len", fc_len},
      {"lower", fc_case<false>}, {"ltrim", fc_trim<true>}, {"parse", fc_parse},
      {"replace", fc_replace}, {"right", fc_right}, {"rtrim", fc_trim<false>}, {"space", fc_space},
      {"str", fc_str}, {"stuff", fc_stuff}, {"substr", fc_substr}, {"upper", fc_case<true>},
      {"wordnum", fc_wordnum}, {"unittype", fc_unittype}, {"unitvalue", fc_unitvalue},
      {"uuid", fc_uuid},
  }};
  return find_builtin(table, name);
}

} // namespace folvex_js::formcalc
