#pragma once
// The XFA packets of a document (the XML under /AcroForm /XFA) as one text, and the byte-level
// codec that turns one packet's bytes into text and back in the encoding they came in.
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "folvex/cos/document.h"
#include "folvex/xfa/error.h"

namespace folvex_xfa::packets {

constexpr std::uint64_t max_packet_bytes = 67108864; // per stream and over all: forms are smaller

struct Packets {
  std::string text;             // each packet's text and a line feed; empty without "<template"
  bool needs_rendering = false; // /NeedsRendering of the catalog, else of the form dictionary
  bool has_fields = false;      // the form dictionary's /Fields is a non-empty array
};

struct Encoding {
  enum Kind : std::uint8_t { Utf8 = 0, Utf16Le = 1, Utf16Be = 2 };
  Kind kind = Utf8;
  bool bom = false;
  friend bool operator==(const Encoding &, const Encoding &) = default;
};

// Nothing when the document has no catalog reference, no form dictionary or no /XFA entry.
// Reading is tolerant: packets that are not valid text are read with replacement characters.
std::expected<std::optional<Packets>, XfaError>
read_packets(const folvex_cos::document::Document &doc);
// The same without the packets of an array named `left_out` (none when empty): the template
// is read without the datasets, which may be tens of megabytes.
std::expected<std::optional<Packets>, XfaError>
read_packets_without(const folvex_cos::document::Document &doc, std::string_view left_out);

// The text (UTF-8) and the encoding the first bytes announce; nothing when the bytes are not
// valid in it (an odd UTF-16 length, an unpaired surrogate, ill-formed UTF-8).
std::optional<std::pair<std::string, Encoding>> decode(std::span<const std::uint8_t> bytes);
// The bytes of a text in an encoding; for what decode gave, the bytes it was given.
std::vector<std::uint8_t> encode(std::string_view text, Encoding encoding);
// UTF-16 code units in the byte order given (big-endian when true) as UTF-8, a trailing odd byte
// ignored and unpaired surrogates replaced.
std::string to_text(std::span<const std::uint8_t> bytes, bool big_endian);

} // namespace folvex_xfa::packets
