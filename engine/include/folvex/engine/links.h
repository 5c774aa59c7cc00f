#pragma once
// Which addresses a document may ask the program to open: web (http, https) and e-mail (mailto)
// addresses pass, everything else is refused with the reason; and how an address's host is
// written, with warnings for hosts in another alphabet or mixing alphabets.
#include <array>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace folvex_engine::links {

// Longest address accepted, in Unicode characters.
constexpr std::size_t max_address_chars = 2048;

// Why an address is refused; message() is the text shown to the user.
struct BlockedLink {
  enum class Kind : std::uint8_t {
    Empty,          // "the address is empty"
    TooLong,        // "the address is {count} characters long"
    Hidden,         // "the address contains hidden or invisible characters"
    Incomplete,     // "the address isn't a complete web or email address"
    Scheme,         // "it is a “{scheme}:” address"
    MailAttachment, // "it asks your email app to attach or insert a file from your computer"
    MailEncoded,    // "it contains encoded text that some email apps turn into other instructions"
  };
  Kind kind = Kind::Incomplete;
  std::size_t count = 0; // TooLong: the length in characters
  std::string scheme;    // Scheme: lower case

  std::string message() const;
  bool operator==(const BlockedLink &) const = default;
};

// A host as the URL parser writes it, with the warnings the open-link prompt shows.
struct DisplayHost {
  std::string host;           // lower case, "xn--" labels, dotted IPv4, bracketed IPv6
  bool international = false; // some label begins with "xn--"
  bool mixed = false;         // the Unicode form mixes writing systems or cannot be made
  bool operator==(const DisplayHost &) const = default;
};

// A writing system: a Unicode script (ISO 15924 code) or one of three combined systems.
struct Writing {
  enum class Kind : std::uint8_t { Script, Japanese, Korean, Chinese };
  Kind kind = Kind::Script;
  std::string script; // Script only, e.g. "Latn"
  bool operator==(const Writing &) const = default;
};

// A web or e-mail address printed on a page: the rectangles (x0, y0, x1, y1 in user space) of
// the text lines it covers, and the address to link to.
struct FoundUrl {
  std::uint64_t page = 0;
  std::vector<std::array<double, 4>> rects;
  std::string url;
  bool operator==(const FoundUrl &) const = default;
};

// The trimmed address to open, unchanged, or why it is refused.
std::expected<std::string, BlockedLink> document_url(std::string_view text);
// None when the address has no host the URL parser accepts.
std::optional<DisplayHost> display_host(std::string_view text);
// The host and the authority of an http or https address.
std::optional<std::string> host(std::string_view text);
std::optional<std::string> authority(std::string_view text);
// The checks of what follows "mailto:": all decoding layers, and one layer.
std::optional<BlockedLink> check_mail_parameters(std::string_view text);
std::optional<BlockedLink> check_mail_layer(std::string_view text);
// None for characters of every script (Common, Inherited).
std::optional<std::vector<Writing>> writing_systems(char32_t c);

} // namespace folvex_engine::links
