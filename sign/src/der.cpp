/*
 * Reads and writes ASN.1 DER, and accepts BER lengths and segmented strings where the caller
 * allows them. Reading rests on der_read, which cuts one element off the front of a buffer and
 * returns slices of it, so a Tlv is usable only while that buffer lives. Tlv::children repeats
 * this one level at a time, and the typed accessors interpret the contents when asked. Writing
 * runs from the inside out: finished contents go to tlv, which puts tag and length before them,
 * and encoders such as seq and set_of build on it. Times are normalised by way of a day count.
 */
#include "folvex/sign/der.h"

#include <algorithm>
#include <array>

#include <fmt/format.h>

#include "internal.h"

namespace folvex_sign::der {
namespace {

SignError der_bad(std::string why) { return SignError::malformed(std::move(why)); }

std::string der_tag_hex(std::uint8_t tag) { return fmt::format("{:#04x}", tag); }

// Declared ahead because it and der_read call each other: an indefinite length is known only after
// the elements inside have been read.
std::expected<std::size_t, SignError> der_contents_len(ByteView bytes, int depth);

// Returns the first element and the bytes after it. The contents of a definite-length element are
// not inspected, so damage inside it shows only when its children are read. The depth grows only
// through nested indefinite lengths.
std::expected<std::pair<Tlv, ByteView>, SignError> der_read(ByteView bytes, bool ber, int depth) {
  if (bytes.empty())
    return std::unexpected(der_bad("truncated DER"));
  const std::uint8_t tag = bytes[0];
  // Low five bits all set announce a tag number continued in further octets, which the one-byte
  // tag of Tlv cannot hold.
  if ((tag & 0x1F) == 0x1F)
    return std::unexpected(der_bad("multi-byte DER tags are not supported"));
  if (bytes.size() < 2)
    return std::unexpected(der_bad("truncated DER length"));
  const std::uint8_t first = bytes[1];
  std::size_t header = 2;
  std::size_t length = 0;
  std::size_t trailer = 0;
  if (first < 0x80) {
    length = first;
  } else if (first == 0x80) {
    if (!ber)
      return std::unexpected(der_bad("indefinite lengths are not allowed in DER"));
    // The end is found by walking child elements, and a primitive element has none.
    if ((tag & 0x20) == 0)
      return std::unexpected(der_bad("an indefinite length needs a constructed element"));
    SIGN_TRY(measured, der_contents_len(bytes.subspan(2), depth));
    length = *measured;
    // The two end-of-contents octets belong to the element but not to its contents.
    trailer = 2;
  } else {
    // The low seven bits count the length octets that follow, big-endian. 82 01 2C has two of
    // them, giving a length of 300 and a header of 4 octets with the tag.
    const std::size_t count = first & 0x7F;
    if (count > 4 || bytes.size() - 2 < count)
      return std::unexpected(der_bad("unsupported DER length"));
    for (std::size_t i = 0; i < count; ++i)
      length = (length << 8) | bytes[2 + i];
    header += count;
  }
  std::size_t total = 0;
  // Where size_t has 32 bits, a four-octet length plus the header could wrap to a small total and
  // pass the bounds check below.
  if (__builtin_add_overflow(length, trailer, &total) ||
      __builtin_add_overflow(total, header, &total))
    return std::unexpected(der_bad("DER length overflows"));
  if (bytes.size() < total)
    return std::unexpected(der_bad("DER element runs past the end"));
  // For 24 80 04 01 41 00 00 the contents are the three octets 04 01 41, while the encoding is all
  // seven.
  Tlv tlv{tag, bytes.subspan(header, length), bytes.first(total), ber};
  return std::pair{tlv, bytes.subspan(total)};
}

// The contents length of an indefinite-length element whose contents start at bytes.
std::expected<std::size_t, SignError> der_contents_len(ByteView bytes, int depth) {
  // Input decides how deep this recursion goes, so the limit protects the stack.
  if (depth >= max_ber_nesting)
    return std::unexpected(der_bad("BER elements nested too deeply"));
  std::size_t walked = 0;
  ByteView rest = bytes;
  while (true) {
    // Tested before reading an element, since 00 00 would otherwise be read as an empty element
    // with tag 0 and the walk would run past the end.
    if (rest.size() >= 2 && rest[0] == 0 && rest[1] == 0)
      return walked;
    if (rest.empty())
      return std::unexpected(der_bad("an indefinite length with no end-of-contents"));
    SIGN_TRY(element, der_read(rest, true, depth + 1));
    walked += element->first.encoding.size();
    rest = element->second;
  }
}

// Appends the octets of a plain OCTET STRING, or of all segments of a constructed one (0x24) in
// order. The constructed form is accepted only from an element read as BER. On failure out may
// already hold some segments, so callers must discard it.
std::expected<void, SignError> der_join(const Tlv &element, std::string_view label, int depth,
                                        Bytes &out) {
  if (element.tag == 0x04) {
    out.insert(out.end(), element.contents.begin(), element.contents.end());
    return {};
  }
  if (element.tag != 0x24 || !element.ber)
    return std::unexpected(der_bad(fmt::format("{}: expected an OCTET STRING, found tag {}", label,
                                               der_tag_hex(element.tag))));
  if (depth > max_octet_segment_depth)
    return std::unexpected(
        der_bad(fmt::format("{}: OCTET STRING segments nested too deeply", label)));
  SIGN_TRY(parts, element.children());
  for (const Tlv &part : *parts) {
    if (auto joined = der_join(part, label, depth + 1, out); !joined)
      return joined;
  }
  return {};
}

// Appends a code point as UTF-8.
void der_put_utf8(std::string &out, std::uint32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

constexpr std::uint32_t der_replacement = 0xFFFD;

// UTF-8 with each invalid sequence replaced; valid tells whether none was.
std::string der_utf8(ByteView bytes, bool *valid = nullptr) {
  std::string out;
  out.reserve(bytes.size());
  bool clean = true;
  std::size_t i = 0;
  while (i < bytes.size()) {
    const std::uint8_t b = bytes[i];
    std::size_t need = 0;
    std::uint32_t cp = 0;
    std::uint32_t min = 0;
    if (b < 0x80) {
      out += static_cast<char>(b);
      ++i;
      continue;
    } else if ((b & 0xE0) == 0xC0) {
      // The smallest code point that needs this many bytes is kept in min, so overlong forms are
      // caught: C0 80 decodes to 0, below 0x80, and is replaced.
      need = 1, cp = b & 0x1F, min = 0x80;
    } else if ((b & 0xF0) == 0xE0) {
      need = 2, cp = b & 0x0F, min = 0x800;
    } else if ((b & 0xF8) == 0xF0) {
      need = 3, cp = b & 0x07, min = 0x10000;
    } else {
      der_put_utf8(out, der_replacement);
      clean = false;
      ++i;
      continue;
    }
    std::size_t j = 1;
    for (; j <= need && i + j < bytes.size() && (bytes[i + j] & 0xC0) == 0x80; ++j)
      cp = (cp << 6) | (bytes[i + j] & 0x3F);
    // After a complete sequence j is need + 1, so a smaller j means it was cut short. Surrogates
    // and values above 10FFFF are not valid UTF-8 either.
    if (j <= need || cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
      der_put_utf8(out, der_replacement);
      clean = false;
      i += j;
      continue;
    }
    der_put_utf8(out, cp);
    i += need + 1;
  }
  if (valid != nullptr)
    *valid = clean;
  return out;
}

// Reads exactly n decimal digits; a sign, a space or text that ends too early gives no value.
// Callers ask for at most four, which cannot overflow.
std::optional<std::uint32_t> der_digits(std::string_view text, std::size_t at, std::size_t n) {
  if (at + n > text.size())
    return std::nullopt;
  std::uint32_t value = 0;
  for (std::size_t i = at; i < at + n; ++i) {
    if (text[i] < '0' || text[i] > '9')
      return std::nullopt;
    value = value * 10 + static_cast<std::uint32_t>(text[i] - '0');
  }
  return value;
}

// Days since 1970-01-01 of a proleptic Gregorian date; months and days may be out of range.
std::int64_t der_days_from_civil(std::int64_t y, std::int64_t m, std::int64_t d) {
  const std::int64_t months = m - 1;
  // Division truncates toward zero, so negative months are shifted to round down. Month 13 carries
  // one year and becomes 1; month 0 carries minus one and becomes 12 of the year before.
  const std::int64_t carry = months >= 0 ? months / 12 : (months - 11) / 12;
  y += carry;
  m = months - 12 * carry + 1;
  // The year is counted from March, which puts the leap day at its very end and lets one formula
  // give the days before each month.
  y -= m <= 2;
  const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
  const std::int64_t yoe = y - era * 400;
  const std::int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const std::int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  // An era is 400 years or 146097 days, and 719468 moves day zero to 1970-01-01. For that date y
  // is 1969, era 4, yoe 369 and doy 306, so doe is 135080 and 584388 + 135080 - 719468 is 0.
  return era * 146097 + doe - 719468;
}

Time der_civil_from_seconds(std::int64_t seconds) {
  std::int64_t days = seconds / 86400;
  std::int64_t rem = seconds % 86400;
  // The remainder of a negative count is negative, so a day is borrowed: -1 second becomes day -1
  // with 86399 seconds, which is 1969-12-31 23:59:59.
  if (rem < 0) {
    rem += 86400;
    --days;
  }
  const std::int64_t z = days + 719468;
  const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const std::int64_t doe = z - era * 146097;
  // The corrections take out the leap days of the era before dividing by 365, so its last day does
  // not spill into a 401st year.
  const std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const std::int64_t mp = (5 * doy + 2) / 153;
  const std::int64_t d = doy - (153 * mp + 2) / 5 + 1;
  // mp counts months from March, so 10 and 11 are January and February, which belong to the next
  // calendar year.
  const std::int64_t m = mp < 10 ? mp + 3 : mp - 9;
  const std::int64_t y = yoe + era * 400 + (m <= 2);
  return Time{static_cast<std::uint32_t>(y),
              static_cast<std::uint32_t>(m),
              static_cast<std::uint32_t>(d),
              static_cast<std::uint32_t>(rem / 3600),
              static_cast<std::uint32_t>(rem / 60 % 60),
              static_cast<std::uint32_t>(rem % 60)};
}

void der_put_base128(Bytes &out, std::uint64_t value) {
  // Sixty-four bits in groups of seven need at most ten. They come out lowest first and are
  // written in reverse, with the top bit on all but the last: 840 becomes 86 48.
  std::array<std::uint8_t, 10> groups{};
  std::size_t n = 0;
  do {
    groups[n++] = static_cast<std::uint8_t>(value & 0x7F);
    value >>= 7;
  } while (value != 0);
  while (n > 1)
    out.push_back(static_cast<std::uint8_t>(groups[--n] | 0x80));
  out.push_back(groups[0]);
}

} // namespace

std::expected<std::pair<Tlv, ByteView>, SignError> Tlv::read(ByteView bytes, bool ber) {
  return der_read(bytes, ber, 0);
}

// For input that must be exactly one element; anything after it is an error and not silently
// ignored.
std::expected<Tlv, SignError> Tlv::only(ByteView bytes, bool ber) {
  SIGN_TRY(read, der_read(bytes, ber, 0));
  if (!read->second.empty())
    return std::unexpected(der_bad("trailing bytes after DER element"));
  return read->first;
}

// The ber setting is inherited, so children of an element read as strict DER are held to DER
// lengths too. Empty contents give an empty list.
std::expected<std::vector<Tlv>, SignError> Tlv::children() const {
  std::vector<Tlv> out;
  ByteView rest = contents;
  while (!rest.empty()) {
    SIGN_TRY(read, der_read(rest, ber, 0));
    out.push_back(read->first);
    rest = read->second;
  }
  return out;
}

std::expected<Tlv, SignError> Tlv::expect(std::uint8_t want, std::string_view label) const {
  if (tag != want)
    return std::unexpected(der_bad(
        fmt::format("{}: expected tag {}, found {}", label, der_tag_hex(want), der_tag_hex(tag))));
  return *this;
}

std::expected<std::string, SignError> Tlv::oid() const {
  if (tag != 0x06)
    return std::unexpected(der_bad("expected an OID"));
  // The top bit means that another octet follows, so it may not be set on the last one.
  if (!contents.empty() && (contents.back() & 0x80) != 0)
    return std::unexpected(der_bad("truncated OID"));
  std::string out;
  std::uint64_t arc = 0;
  bool first = true;
  for (const std::uint8_t b : contents) {
    // Checked before the shift: a value of 57 bits or fewer can move up by seven and still fit in
    // 64.
    if (arc > (std::uint64_t{1} << 57) - 1)
      return std::unexpected(der_bad("OID arc too large"));
    arc = (arc << 7) | (b & 0x7F);
    if ((b & 0x80) != 0)
      continue;
    if (first) {
      // The first two arcs share one number, 40 times the first plus the second. 42 reads as 1.2,
      // and since only a first arc of 2 allows a second above 39, 1079 reads as 2.999.
      const std::uint64_t head = std::min<std::uint64_t>(arc / 40, 2);
      out = fmt::format("{}.{}", head, arc - 40 * head);
      first = false;
    } else {
      out += fmt::format(".{}", arc);
    }
    arc = 0;
  }
  return out;
}

std::expected<std::uint64_t, SignError> Tlv::u64() const {
  // Nine octets are allowed only with a leading zero, which a 64-bit value with its top bit set
  // needs to stay positive.
  const bool ok = tag == 0x02 && !contents.empty() && contents.size() <= 9 && contents[0] < 0x80 &&
                  (contents.size() < 9 || contents[0] == 0);
  if (!ok)
    return std::unexpected(der_bad("expected a small non-negative INTEGER"));
  std::uint64_t value = 0;
  for (const std::uint8_t b : contents)
    value = (value << 8) | b;
  return value;
}

std::expected<ByteView, SignError> Tlv::bits() const {
  // The first octet counts the unused bits at the end; only zero is accepted, and it is dropped
  // from the result.
  if (tag != 0x03 || contents.empty() || contents[0] != 0)
    return std::unexpected(der_bad("expected a whole-byte BIT STRING"));
  return contents.subspan(1);
}

// A plain OCTET STRING is returned as a view of the input, without a copy. Only segments are
// gathered into a buffer that the result owns.
std::expected<Octets, SignError> Tlv::join(std::string_view label) const {
  if (tag == 0x04)
    return Octets(contents);
  Bytes out;
  if (auto joined = der_join(*this, label, 0, out); !joined)
    return std::unexpected(std::move(joined.error()));
  return Octets(std::move(out));
}

std::optional<std::string> Tlv::text() const {
  switch (tag) {
  case 0x0C:
  case 0x13:
  case 0x16:
    return der_utf8(contents);
  // Each byte is taken as the code point of the same number, as in Latin-1.
  case 0x14: {
    std::string out;
    for (const std::uint8_t b : contents)
      der_put_utf8(out, b);
    return out;
  }
  case 0x1E: {
    std::string out;
    const std::size_t units = contents.size() / 2;
    for (std::size_t i = 0; i < units; ++i) {
      // Units are big-endian UTF-16. D83D DE00 is a surrogate pair and gives 10000 + F400 + 200 =
      // 1F600 in hex; a surrogate without its partner becomes U+FFFD, and an odd last byte is not
      // read.
      const std::uint32_t u = (contents[2 * i] << 8) | contents[2 * i + 1];
      if (u >= 0xD800 && u <= 0xDBFF && i + 1 < units) {
        const std::uint32_t low = (contents[2 * i + 2] << 8) | contents[2 * i + 3];
        if (low >= 0xDC00 && low <= 0xDFFF) {
          der_put_utf8(out, 0x10000 + ((u - 0xD800) << 10) + (low - 0xDC00));
          ++i;
          continue;
        }
      }
      der_put_utf8(out, u >= 0xD800 && u <= 0xDFFF ? der_replacement : u);
    }
    return out;
  }
  default:
    return std::nullopt;
  }
}

std::expected<Time, SignError> Tlv::time() const {
  bool valid = true;
  const std::string text = der_utf8(contents, &valid);
  if (!valid)
    return std::unexpected(der_bad("time"));
  if (text.empty() || text.back() != 'Z')
    return std::unexpected(der_bad("times must be in UTC (Z)"));
  if (tag != 0x17 && tag != 0x18)
    return std::unexpected(der_bad("expected a time"));
  const std::string_view body(text.data(), text.size() - 1);
  std::size_t at = 0;
  std::optional<std::uint32_t> year;
  if (tag == 0x17) {
    year = der_digits(body, 0, 2);
    if (year)
      *year += *year < 50 ? 2000 : 1900;
    at = 2;
  } else {
    year = der_digits(body, 0, 4);
    at = 4;
  }
  const auto month = der_digits(body, at, 2);
  const auto day = der_digits(body, at + 2, 2);
  const auto hour = der_digits(body, at + 4, 2);
  const auto minute = der_digits(body, at + 6, 2);
  std::optional<std::uint32_t> second = 0;
  // Seconds may be left out: 202401311200Z has only eight digits after the year, so second stays
  // 0.
  if (body.size() >= at + 10)
    second = der_digits(body, at + 8, 2);
  if (!year || !month || !day || !hour || !minute || !second)
    return std::unexpected(der_bad("time"));
  return Time{*year, *month, *day, *hour, *minute, *second};
}

Time Time::from_unix(std::int64_t seconds) { return der_civil_from_seconds(seconds); }

// Only the year is required; what is absent defaults to the first month or day, or to zero. The
// result is in UTC, and a date without an offset is taken as UTC already.
std::optional<Time> Time::from_pdf(std::string_view text) {
  if (text.starts_with("D:"))
    text.remove_prefix(2);
  if (text.size() < 4)
    return std::nullopt;
  const auto year = der_digits(text, 0, 4);
  if (!year || *year == 0)
    return std::nullopt;
  std::array<std::uint32_t, 5> fields = {1, 1, 0, 0, 0}; // month, day, hour, minute, second
  for (std::size_t i = 0; i < fields.size(); ++i) {
    const std::size_t at = 4 + 2 * i;
    if (text.size() >= at + 2) {
      const auto value = der_digits(text, at, 2);
      if (!value)
        return std::nullopt;
      fields[i] = *value;
    }
  }
  std::int64_t offset_minutes = 0;
  // In 20240131120000+02'00' the sign is at 14, the hours at 15 and the minutes at 18, past the
  // apostrophe. The offset of 120 minutes is subtracted below, giving 10:00:00 UTC. Offset digits
  // that cannot be read count as zero.
  if (text.size() >= 15 && (text[14] == '+' || text[14] == '-')) {
    const std::int64_t hours = der_digits(text, 15, 2).value_or(0);
    const std::int64_t minutes = der_digits(text, 18, 2).value_or(0);
    offset_minutes = (hours * 60 + minutes) * (text[14] == '+' ? 1 : -1);
  }
  // Going through a day count settles values outside the calendar as well as the offset: month 13
  // of 2023 becomes January 2024.
  const std::int64_t days = der_days_from_civil(*year, fields[0], fields[1]);
  const std::int64_t seconds = days * 86400 + std::int64_t{fields[2]} * 3600 +
                               std::int64_t{fields[3]} * 60 + fields[4] - offset_minutes * 60;
  return der_civil_from_seconds(seconds);
}

Bytes Time::encode() const {
  // UTCTime has a two-digit year and covers just these years; others need GeneralizedTime with
  // four digits.
  const bool utc = year >= 1950 && year <= 2049;
  const std::string text =
      utc ? fmt::format("{:02}{:02}{:02}{:02}{:02}{:02}Z", year % 100, month, day, hour, minute,
                        second)
          : fmt::format("{:04}{:02}{:02}{:02}{:02}{:02}Z", year, month, day, hour, minute, second);
  const auto *p = reinterpret_cast<const std::uint8_t *>(text.data());
  return tlv(utc ? 0x17 : 0x18, ByteView(p, text.size()));
}

std::string Time::display() const {
  return fmt::format("{:04}.{:02}.{:02} {:02}:{:02}:{:02} UTC", year, month, day, hour, minute,
                     second);
}

Bytes tlv(std::uint8_t tag, ByteView contents) {
  Bytes out;
  // Ten is the largest header: the tag, the first length octet and up to eight more.
  out.reserve(contents.size() + 10);
  out.push_back(tag);
  const std::size_t n = contents.size();
  if (n < 0x80) {
    out.push_back(static_cast<std::uint8_t>(n));
  } else {
    // DER wants the shortest length form, so only the octets needed are counted: 300 takes two and
    // is written 82 01 2C.
    std::size_t count = 0;
    for (std::size_t v = n; v != 0; v >>= 8)
      ++count;
    out.push_back(static_cast<std::uint8_t>(0x80 | count));
    for (std::size_t i = count; i > 0; --i)
      out.push_back(static_cast<std::uint8_t>(n >> (8 * (i - 1))));
  }
  out.insert(out.end(), contents.begin(), contents.end());
  return out;
}

Bytes seq(std::span<const Bytes> parts) {
  Bytes body;
  for (const Bytes &part : parts)
    body.insert(body.end(), part.begin(), part.end());
  return tlv(0x30, body);
}

Bytes seq(std::initializer_list<ByteView> parts) {
  Bytes body;
  for (const ByteView part : parts)
    body.insert(body.end(), part.begin(), part.end());
  return tlv(0x30, body);
}

// DER requires a SET OF to be sorted by encoding, so the order of parts does not affect the
// result. Pointers are sorted to avoid moving the parts themselves, and duplicates are kept.
Bytes set_of(std::span<const Bytes> parts) {
  std::vector<const Bytes *> order;
  for (const Bytes &part : parts)
    order.push_back(&part);
  std::stable_sort(order.begin(), order.end(),
                   [](const Bytes *a, const Bytes *b) { return *a < *b; });
  Bytes body;
  for (const Bytes *part : order)
    body.insert(body.end(), part->begin(), part->end());
  return tlv(0x31, body);
}

// Takes an unsigned magnitude and gives the shortest non-negative INTEGER. Extra zeros go first,
// then one is put back if nothing is left or the top bit would read as a minus sign: 00 00 80
// becomes 02 02 00 80.
Bytes uint(ByteView big_endian) {
  while (!big_endian.empty() && big_endian[0] == 0)
    big_endian = big_endian.subspan(1);
  Bytes body;
  if (big_endian.empty() || big_endian[0] >= 0x80)
    body.push_back(0);
  body.insert(body.end(), big_endian.begin(), big_endian.end());
  return tlv(0x02, body);
}

Bytes null() { return {0x05, 0x00}; }

Bytes bit_string(ByteView bytes) {
  Bytes body{0};
  body.insert(body.end(), bytes.begin(), bytes.end());
  return tlv(0x03, body);
}

// For constants known to be valid. Text that does not parse gives an empty OID instead of an
// error, so use try_oid where the text may be wrong.
Bytes oid(std::string_view dotted) {
  auto encoded = try_oid(dotted);
  return encoded ? std::move(*encoded) : Bytes{0x06, 0x00};
}

std::expected<Bytes, SignError> try_oid(std::string_view dotted) {
  std::vector<std::uint64_t> arcs;
  std::size_t start = 0;
  while (true) {
    const std::size_t end = std::min(dotted.find('.', start), dotted.size());
    const std::string_view arc = dotted.substr(start, end - start);
    std::uint64_t value = 0;
    // An empty arc fails here, which covers empty text, doubled dots and a dot at the end.
    bool ok = !arc.empty();
    for (const char c : arc) {
      ok = ok && c >= '0' && c <= '9' && !__builtin_mul_overflow(value, 10, &value) &&
           !__builtin_add_overflow(value, static_cast<std::uint64_t>(c - '0'), &value);
    }
    if (!ok)
      return std::unexpected(der_bad("invalid OID arc"));
    arcs.push_back(value);
    if (end == dotted.size())
      break;
    start = end + 1;
  }
  if (arcs.size() < 2)
    return std::unexpected(der_bad("OID needs two arcs"));
  std::uint64_t head = 0;
  // Under 0 and 1 the second arc must stay below 40, or the combined number would read back as
  // another OID: 1.40 would give 80, which is 2.0.
  if (arcs[0] > 2 || (arcs[0] < 2 && arcs[1] >= 40) ||
      __builtin_add_overflow(arcs[0] * 40, arcs[1], &head))
    return std::unexpected(der_bad("invalid OID prefix"));
  Bytes body;
  der_put_base128(body, head);
  for (std::size_t i = 2; i < arcs.size(); ++i)
    der_put_base128(body, arcs[i]);
  return tlv(0x06, body);
}

// Without params the field is left out altogether; a caller that needs an explicit NULL passes
// null().
Bytes algorithm(std::string_view oid_text, std::optional<ByteView> params) {
  const Bytes id = oid(oid_text);
  if (params)
    return seq({id, *params});
  return seq({ByteView(id)});
}

} // namespace folvex_sign::der

namespace folvex_sign {

std::string SignError::message() const {
  switch (kind) {
  case Kind::Malformed:
    return "malformed data: " + text;
  case Kind::Unsupported:
    return "not supported: " + text;
  case Kind::WrongPassword:
    return "the password is incorrect";
  case Kind::Crypto:
  case Kind::Signing:
    return text;
  case Kind::Pdf:
    // The wrapped PDF error speaks for itself when there is one; otherwise the text is used.
    return pdf ? pdf->message() : text;
  }
  return text;
}

} // namespace folvex_sign
