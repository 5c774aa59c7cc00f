#pragma once
// Unicode services of ICU: the bidirectional algorithm, case mapping, character properties and
// the SASLprep string preparation.
// The only place the project includes ICU's headers.
#include <cstddef>
#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace folvex_platform::icu {

// A failure inside ICU, or input it cannot take.
struct IcuError {
  std::string text;  // ICU's error name or the limit that was hit
  std::string message() const { return "Unicode service failed: " + text; }
};

// One visual run: code points [start, start + length) of the text, all at one embedding level.
struct BidiRun {
  std::size_t start = 0;
  std::size_t length = 0;
  std::uint8_t level = 0;
  bool operator==(const BidiRun&) const = default;
};

// Longest text, in UTF-16 units, handed to ICU, whose lengths are 32-bit.
constexpr std::size_t max_text_units = 0x7fffffff;

// Runs the Unicode Bidirectional Algorithm (UAX #9) over text with the given paragraph level
// (1 for a right-to-left base, 0 otherwise; never detected). Paragraph separators split the text;
// each paragraph is treated as one line. The result lists, paragraph after paragraph, the maximal
// runs of one level in display order from left to right (rules L1 and L2). Code points that are
// not Unicode scalar values are treated as U+FFFD.
std::expected<std::vector<BidiRun>, IcuError> bidi_visual_runs(std::span<const char32_t> text,
                                                               bool rtl_base);

// The full Unicode lower-case mapping of the whole UTF-8 text, independent of any locale.
// Ill-formed bytes are passed through unchanged.
std::expected<std::string, IcuError> to_lower(std::string_view utf8);
// The same for the full upper-case mapping ("ß" becomes "SS").
std::expected<std::string, IcuError> to_upper(std::string_view utf8);

// Whether the code point has the Unicode White_Space property.
bool is_white_space(char32_t c);

// The UTF-8 text prepared with SASLprep (RFC 4013: mapping, NFKC, prohibited output and
// bidirectional checks, Unicode 3.2 tables, unassigned code points refused), as UTF-8. Fails
// when the text is not well-formed UTF-8 or the profile rejects it.
std::expected<std::string, IcuError> saslprep(std::string_view utf8);

}  // namespace folvex_platform::icu
