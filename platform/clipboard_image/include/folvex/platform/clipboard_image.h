#pragma once
// Puts an image or a text on the system clipboard. A thread of its own ("folvex-clipboard", with
// its own display connection) holds the clipboard and hands the image out as PNG, or the text as
// UTF-8 (and Latin-1 to readers of plain STRING), to whoever asks, until another program takes
// the clipboard over. The clipboard holds one of the two: each replaces the other.
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace folvex_platform::clipboard_image {

enum class ClipboardFailure : std::uint8_t {
  ContentNotAvailable,  // nothing to offer in the format asked for
  NotSupported,         // no clipboard can be reached (no display)
  Occupied,             // another program kept the clipboard
  ConversionFailure,    // the image could not be encoded
  Unknown,              // anything else; `detail` says what
};

struct ClipboardError {
  ClipboardFailure kind = ClipboardFailure::Unknown;
  std::string detail;
};

// How long a caller waits for the clipboard thread to take the clipboard.
constexpr int take_over_timeout_ms = 5000;

// Replaces the clipboard's contents with an image: width × height pixels of 8-bit RGBA with
// straight alpha, row by row from the top (rgba holds exactly width × height × 4 bytes).
std::expected<void, ClipboardError> set_image(std::uint32_t width, std::uint32_t height,
                                              std::span<const std::uint8_t> rgba);

// Replaces the clipboard's contents with a text (UTF-8), offered as UTF8_STRING,
// text/plain;charset=utf-8 and STRING.
std::expected<void, ClipboardError> set_text(std::string_view utf8);

// The clipboard's text as a paste reads it: ours while we hold a text, otherwise the UTF-8 text
// of the program that holds the clipboard; nothing while it holds a picture or no text, or when
// its owner does not answer within a second. NotSupported when no display can be reached.
std::expected<std::optional<std::string>, ClipboardError> text();

// The clipboard's picture as a PNG file: ours while we hold one, otherwise the image/png of the
// program that holds the clipboard when its TARGETS offer it, in increments when it sends them
// so (each piece within a second), at most 256 MiB; nothing when there is none.
std::expected<std::optional<std::vector<std::uint8_t>>, ClipboardError> image();

}  // namespace folvex_platform::clipboard_image
