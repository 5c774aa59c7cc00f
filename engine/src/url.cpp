// A small absolute-URL parser after the WHATWG URL standard, for the checks of web and e-mail
// addresses. It follows the standard's state machine only as far as a parse can fail.
#include "url.h"

#include <array>
#include <cstdint>
#include <vector>

#include <fmt/format.h>

#include "folvex/cos/utf8.h"
#include "folvex/platform/icu_idna.h"

namespace folvex_engine::url {

namespace {

// These tests compare ranges by hand, so bytes above 0x7F are neither letters nor digits and the
// result does not depend on the locale.
bool url_alpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool url_digit(char c) { return c >= '0' && c <= '9'; }
char ascii_lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }
// Gives 0 to 15, or -1 for a byte that is no hexadecimal digit, so callers test the sign before
// they use the value.
int hex_value(char c) {
  if (url_digit(c))
    return c - '0';
  const char l = ascii_lower(c);
  if (l >= 'a' && l <= 'f')
    return l - 'a' + 10;
  return -1;
}

// The qualifier is needed: an unqualified name would stop at the char overload in this unnamed
// namespace and miss the string one.
std::string lower(std::string_view s) { return url::ascii_lower(s); }

bool forbidden_host(unsigned char c) {
  switch (c) {
  case 0x00: case '\t': case '\n': case '\r': case ' ': case '#': case '/': case ':':
  case '<': case '>': case '?': case '@': case '[': case '\\': case ']': case '^': case '|':
    return true;
  default:
    return false;
  }
}

// Applied after percent-decoding, so a "%" still present at that point is a literal one and
// refuses the host.
bool forbidden_domain(unsigned char c) {
  return forbidden_host(c) || c <= 0x1F || c == '%' || c == 0x7F;
}

// Doubles as the test for a special scheme: parse treats a scheme as special exactly when a port
// is found here. The scheme must already be in lower case.
std::optional<std::uint16_t> default_port(std::string_view scheme) {
  if (scheme == "http" || scheme == "ws")
    return 80;
  if (scheme == "https" || scheme == "wss")
    return 443;
  if (scheme == "ftp")
    return 21;
  return std::nullopt;
}

// --- IPv4 -----------------------------------------------------------------------------------

// One part of an IPv4 address in decimal, octal ("0…") or hexadecimal ("0x…"); none when it is
// not a number. Values past 2^32 saturate, which every caller refuses.
std::optional<std::uint64_t> ipv4_number(std::string_view part) {
  if (part.empty())
    return std::nullopt;
  int radix = 10;
  // The size test keeps a lone "0" decimal. A bare "0x" has no digits left once the prefix goes,
  // so the loop does not run and the value is 0.
  if (part.size() >= 2 && part[0] == '0' && (part[1] == 'x' || part[1] == 'X')) {
    radix = 16;
    part.remove_prefix(2);
  } else if (part.size() >= 2 && part[0] == '0') {
    radix = 8;
    part.remove_prefix(1);
  }
  std::uint64_t value = 0;
  // The cap lies above 2^32, the largest limit parse_ipv4 tests against, so a clamped value is
  // still refused. One step from the cap gives at most 2^40 * 16 + 15, well inside 64 bits, so a
  // long part cannot wrap round to a small number.
  constexpr std::uint64_t cap = std::uint64_t{1} << 40;
  for (const char c : part) {
    const int digit = hex_value(c);
    // The radix decides which digits count: "08" is octal by its leading zero, 8 is not below 8,
    // and so the part is no number.
    if (digit < 0 || digit >= radix)
      return std::nullopt;
    value = value * static_cast<std::uint64_t>(radix) + static_cast<std::uint64_t>(digit);
    if (value > cap)
      value = cap;
  }
  return value;
}

std::vector<std::string_view> split_dots(std::string_view s) {
  std::vector<std::string_view> parts;
  std::size_t start = 0;
  // Running up to i == s.size() closes the last part. The result therefore has at least one entry,
  // even for an empty string, and callers may use back() unchecked. "1.2." gives "1", "2" and an
  // empty part.
  for (std::size_t i = 0; i <= s.size(); ++i) {
    if (i == s.size() || s[i] == '.') {
      parts.push_back(s.substr(start, i - start));
      start = i + 1;
    }
  }
  return parts;
}

bool ends_in_number(std::string_view domain) {
  auto parts = split_dots(domain);
  if (parts.back().empty()) {
    if (parts.size() == 1)
      return false;
    parts.pop_back();
  }
  const std::string_view last = parts.back();
  // A label of digits counts even when ipv4_number refuses it: "a.09" ends in a number here, so
  // parse_host hands it to parse_ipv4, which fails it instead of letting it pass as a domain. The
  // call below covers forms such as "0x1f".
  if (!last.empty()) {
    bool digits = true;
    for (const char c : last)
      digits = digits && url_digit(c);
    if (digits)
      return true;
  }
  return ipv4_number(last).has_value();
}

// Failure is none; the address otherwise.
std::optional<std::uint32_t> parse_ipv4(std::string_view input) {
  auto parts = split_dots(input);
  if (parts.back().empty() && parts.size() > 1)
    parts.pop_back();
  if (parts.size() > 4)
    return std::nullopt;
  std::vector<std::uint64_t> numbers;
  for (const auto part : parts) {
    auto n = ipv4_number(part);
    if (!n)
      return std::nullopt;
    numbers.push_back(*n);
  }
  for (std::size_t i = 0; i + 1 < numbers.size(); ++i)
    if (numbers[i] > 255)
      return std::nullopt;
  // The last of n parts covers 5 - n bytes. "1.2.3" has three parts, so the limit is 2^16, and 3 +
  // (1 << 24) + (2 << 16) is the address 1.2.0.3. A single part may run up to 2^32 - 1.
  const std::uint64_t limit = std::uint64_t{1} << (8 * (5 - numbers.size()));
  if (numbers.back() >= limit)
    return std::nullopt;
  std::uint64_t address = numbers.back();
  for (std::size_t i = 0; i + 1 < numbers.size(); ++i)
    address += numbers[i] << (8 * (3 - i));
  return static_cast<std::uint32_t>(address);
}

std::string ipv4_text(std::uint32_t a) {
  return fmt::format("{}.{}.{}.{}", a >> 24, (a >> 16) & 0xFF, (a >> 8) & 0xFF, a & 0xFF);
}

// --- IPv6 -----------------------------------------------------------------------------------

std::optional<std::array<std::uint16_t, 8>> parse_ipv6(std::string_view input) {
  std::array<std::uint16_t, 8> address{};
  std::size_t piece = 0;
  std::optional<std::size_t> compress;
  std::size_t p = 0;
  // Past the end this gives a zero byte, which is no digit, dot or colon, so looking ahead needs
  // no bounds test of its own.
  const auto at = [&](std::size_t i) -> char { return i < input.size() ? input[i] : '\0'; };
  if (at(p) == ':') {
    if (at(p + 1) != ':')
      return std::nullopt;
    p += 2;
    ++piece;
    compress = piece;
  }
  while (p < input.size()) {
    // Eight pieces are full while input remains. The test also keeps the writes to address[piece]
    // below in range.
    if (piece == 8)
      return std::nullopt;
    if (at(p) == ':') {
      if (compress)
        return std::nullopt;
      ++p;
      ++piece;
      compress = piece;
      continue;
    }
    std::uint32_t value = 0;
    std::size_t length = 0;
    while (length < 4 && p < input.size() && hex_value(at(p)) >= 0) {
      value = value * 16 + static_cast<std::uint32_t>(hex_value(at(p)));
      ++p;
      ++length;
    }
    // The digits just read as hexadecimal were the first decimal number of an embedded IPv4
    // address, so p goes back over them to read them again. The address fills two pieces, hence
    // piece may be 6 at most.
    if (at(p) == '.' && p < input.size()) {
      if (length == 0)
        return std::nullopt;
      p -= length;
      if (piece > 6)
        return std::nullopt;
      std::size_t numbers_seen = 0;
      while (p < input.size()) {
        std::optional<std::uint32_t> ipv4_piece;
        if (numbers_seen > 0) {
          if (at(p) == '.' && numbers_seen < 4)
            ++p;
          else
            return std::nullopt;
        }
        if (!url_digit(at(p)) || p >= input.size())
          return std::nullopt;
        while (p < input.size() && url_digit(at(p))) {
          const std::uint32_t number = static_cast<std::uint32_t>(at(p) - '0');
          if (!ipv4_piece)
            ipv4_piece = number;
          else if (*ipv4_piece == 0)
            return std::nullopt;
          else
            ipv4_piece = *ipv4_piece * 10 + number;
          if (*ipv4_piece > 255)
            return std::nullopt;
          ++p;
        }
        // Two numbers share a piece: for "1.2" it goes from 0 to 1 to 0x0102, and piece moves on
        // after the second and the fourth number.
        address[piece] = static_cast<std::uint16_t>(address[piece] * 0x100 + *ipv4_piece);
        ++numbers_seen;
        if (numbers_seen == 2 || numbers_seen == 4)
          ++piece;
      }
      if (numbers_seen != 4)
        return std::nullopt;
      break;
    }
    if (p < input.size() && at(p) == ':') {
      // A single colon must have something behind it, so "1:" fails. In "1::" the second colon is
      // left for the next round, which records the compression.
      ++p;
      if (p >= input.size())
        return std::nullopt;
    } else if (p < input.size()) {
      return std::nullopt;
    }
    address[piece] = static_cast<std::uint16_t>(value);
    ++piece;
  }
  if (compress) {
    // Pieces read after the "::" move to the end, the last one first. For "::1", piece is 2 and
    // compress is 1, so one swap brings address[1] to address[7] and leaves a zero behind.
    std::size_t swaps = piece - *compress;
    piece = 7;
    while (piece != 0 && swaps > 0) {
      std::swap(address[piece], address[*compress + swaps - 1]);
      --piece;
      --swaps;
    }
  } else if (piece != 8) {
    return std::nullopt;
  }
  return address;
}

std::string ipv6_text(const std::array<std::uint16_t, 8> &address) {
  // The first longest run of at least two zero pieces is written as "::".
  std::optional<std::size_t> best;
  // Starting at 1 keeps a lone zero piece from being shortened, and the strict comparison below
  // keeps the first of two equal runs.
  std::size_t best_length = 1;
  for (std::size_t i = 0; i < 8;) {
    if (address[i] != 0) {
      ++i;
      continue;
    }
    std::size_t j = i;
    while (j < 8 && address[j] == 0)
      ++j;
    if (j - i > best_length) {
      best = i;
      best_length = j - i;
    }
    i = j;
  }
  std::string out = "[";
  bool ignore0 = false;
  for (std::size_t i = 0; i < 8; ++i) {
    if (ignore0 && address[i] == 0)
      continue;
    ignore0 = false;
    if (best && *best == i) {
      // An earlier piece has already written its own ":", so one more completes the "::"; at the
      // start both come from here. The pieces 1, 0, 0, 0, 0, 0, 0, 2 give "[1::2]".
      out += i == 0 ? "::" : ":";
      ignore0 = true;
      continue;
    }
    out += fmt::format("{:x}", address[i]);
    if (i != 7)
      out += ':';
  }
  out += ']';
  return out;
}

// --- Hosts ----------------------------------------------------------------------------------

std::optional<std::string> opaque_host(std::string_view input) {
  std::string out;
  for (const char c : input) {
    const auto b = static_cast<unsigned char>(c);
    // Nothing is decoded on this path: a "%" passes through unchanged, a space refuses the host,
    // and byte 0x01 becomes "%01".
    if (forbidden_host(b))
      return std::nullopt;
    // The C0 control percent-encode set: controls and everything above "~".
    if (b <= 0x1F || b > 0x7E)
      out += fmt::format("%{:02X}", b);
    else
      out.push_back(c);
  }
  return out;
}

bool has_ace_label(std::string_view domain) {
  for (const auto label : split_dots(domain))
    if (label.size() >= 4 && lower(label.substr(0, 4)) == "xn--")
      return true;
  return false;
}

std::optional<std::string> domain_to_ascii(const std::string &domain) {
  // Plain ASCII names are lowered without a call to ICU. A label that starts with "xn--" goes to
  // ICU even in ASCII, so that its encoded form is checked too.
  bool ascii = true;
  for (const char c : domain)
    ascii = ascii && static_cast<unsigned char>(c) < 0x80;
  if (ascii && !has_ace_label(domain))
    return lower(domain);
  auto converted = folvex_platform::icu::domain_to_ascii(domain);
  if (!converted || converted->errors || converted->text.empty())
    return std::nullopt;
  return converted->text;
}

} // namespace

std::string ascii_lower(std::string_view s) {
  std::string out(s);
  for (char &c : out)
    c = ascii_lower(c);
  return out;
}

std::string percent_decode(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  for (std::size_t i = 0; i < s.size(); ++i) {
    // Decoding is done once over the input, and its output is not looked at again: "%2541" gives
    // "%41", not "A".
    if (s[i] == '%' && i + 2 < s.size() && hex_value(s[i + 1]) >= 0 && hex_value(s[i + 2]) >= 0) {
      out.push_back(static_cast<char>(hex_value(s[i + 1]) * 16 + hex_value(s[i + 2])));
      i += 2;
    } else {
      out.push_back(s[i]);
    }
  }
  return out;
}

std::optional<std::string> parse_host(std::string_view input, bool special) {
  if (!input.empty() && input.front() == '[') {
    if (input.back() != ']' || input.size() < 2)
      return std::nullopt;
    auto address = parse_ipv6(input.substr(1, input.size() - 2));
    if (!address)
      return std::nullopt;
    return ipv6_text(*address);
  }
  if (!special)
    return opaque_host(input);
  const std::string domain = folvex_cos::utf8::lossy(percent_decode(input));
  auto ascii = domain_to_ascii(domain);
  if (!ascii)
    return std::nullopt;
  for (const char c : *ascii)
    if (forbidden_domain(static_cast<unsigned char>(c)))
      return std::nullopt;
  if (ends_in_number(*ascii)) {
    auto address = parse_ipv4(*ascii);
    if (!address)
      return std::nullopt;
    return ipv4_text(*address);
  }
  return ascii;
}

std::optional<Url> parse(std::string_view text) {
  // Leading and trailing C0 controls and spaces go; tabs and newlines anywhere go.
  while (!text.empty() && static_cast<unsigned char>(text.front()) <= 0x20)
    text.remove_prefix(1);
  while (!text.empty() && static_cast<unsigned char>(text.back()) <= 0x20)
    text.remove_suffix(1);
  std::string input;
  input.reserve(text.size());
  for (const char c : text)
    if (c != '\t' && c != '\n' && c != '\r')
      input.push_back(c);

  const std::size_t colon = input.find(':');
  if (colon == std::string::npos || colon == 0 || !url_alpha(input[0]))
    return std::nullopt;
  for (std::size_t i = 1; i < colon; ++i) {
    const char c = input[i];
    if (!url_alpha(c) && !url_digit(c) && c != '+' && c != '-' && c != '.')
      return std::nullopt;
  }
  Url url;
  url.scheme = lower(std::string_view(input).substr(0, colon));
  if (url.scheme == "file")
    return std::nullopt;
  const bool special = default_port(url.scheme).has_value();
  std::string_view rest = std::string_view(input).substr(colon + 1);

  const auto is_slash = [&](char c) { return c == '/' || (special && c == '\\'); };
  if (special) {
    while (!rest.empty() && is_slash(rest.front()))
      rest.remove_prefix(1);
  } else if (rest.starts_with("//")) {
    rest.remove_prefix(2);
  } else {
    return url; // a path, opaque or not: nothing in it makes the parse fail
  }

  std::size_t end = 0;
  while (end < rest.size() && !is_slash(rest[end]) && rest[end] != '?' && rest[end] != '#')
    ++end;
  std::string_view authority = rest.substr(0, end);
  // The last "@" ends the credentials, so "a@b@host" has the host "host".
  const std::size_t at = authority.rfind('@');
  if (at != std::string_view::npos) {
    authority.remove_prefix(at + 1);
    if (authority.empty())
      return std::nullopt; // credentials without a host
  }
  // The port starts at the first ":" outside brackets.
  std::size_t port_at = std::string_view::npos;
  bool in_brackets = false;
  for (std::size_t i = 0; i < authority.size(); ++i) {
    if (authority[i] == '[')
      in_brackets = true;
    else if (authority[i] == ']')
      in_brackets = false;
    else if (authority[i] == ':' && !in_brackets) {
      port_at = i;
      break;
    }
  }
  const std::string_view host_text = authority.substr(0, port_at);
  if (host_text.empty() && (special || port_at != std::string_view::npos))
    return std::nullopt;
  auto host = host_text.empty() ? std::optional<std::string>("") : parse_host(host_text, special);
  if (!host)
    return std::nullopt;
  url.host = std::move(*host);
  if (port_at != std::string_view::npos) {
    const std::string_view digits = authority.substr(port_at + 1);
    std::uint32_t port = 0;
    for (const char c : digits) {
      if (!url_digit(c))
        return std::nullopt;
      // The limit is tested after each digit, so port is at most 65535 before the next
      // multiplication and cannot overflow, however many digits follow.
      port = port * 10 + static_cast<std::uint32_t>(c - '0');
      if (port > 65535)
        return std::nullopt;
    }
    if (!digits.empty() && port != default_port(url.scheme))
      url.port = static_cast<std::uint16_t>(port);
  }
  return url;
}

} // namespace folvex_engine::url
