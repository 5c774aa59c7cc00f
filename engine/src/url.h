#pragma once
// The part of the WHATWG URL parser that web and e-mail addresses need: scheme, authority, host
// (domains through UTS #46, IPv4 and IPv6 literals, opaque hosts) and port. Paths, queries and
// fragments never make a parse fail, so they are only skipped.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace folvex_engine::url {

struct Url {
  std::string scheme;              // lower case
  std::optional<std::string> host; // serialized; absent when the URL has no authority
  std::optional<std::uint16_t> port; // absent when none or the scheme's default
};

// An absolute URL, or none when the parser fails. "file" URLs are not parsed (none).
std::optional<Url> parse(std::string_view text);

// Every "%" followed by two hexadecimal digits becomes that byte; other "%" signs stay.
std::string percent_decode(std::string_view s);
// ASCII letters in lower case, every other byte as it is.
std::string ascii_lower(std::string_view s);

// The host parser: serialized host or none on failure. special: the scheme is http, https, ws,
// wss or ftp.
std::optional<std::string> parse_host(std::string_view input, bool special);

} // namespace folvex_engine::url
