#pragma once
// The three writers of the item flow and the markup helpers they share.
#include <array>
#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "folvex/export/model.h"

namespace folvex_export {

using Bytes = std::vector<std::uint8_t>;
using Rgb = std::array<std::uint8_t, 3>;

// The one error of the writers: its text is shown to the user.
struct ExportError {
  std::string text;
  const std::string &message() const { return text; }
  bool operator==(const ExportError &) const = default;
};

constexpr int min_half_points = 2;
constexpr int max_half_points = 3276;
constexpr int nonfinite_half_points = 24;
constexpr long max_twips = 31680; // 22 inches, the largest page a word processor takes
constexpr long min_twips = 144;

// Each component clamped to 0 … 1, times 255, rounded; a non-finite one gives 0.
Rgb colour_bytes(double r, double g, double b);
// Six upper-case hexadecimal digits, red first.
std::string colour_hex(Rgb colour);
constexpr bool is_black(Rgb colour) { return colour[0] == 0 && colour[1] == 0 && colour[2] == 0; }
// Round(2 × size) within 2 … 3276; 24 when the size is not finite.
int half_points(double size);
// Round half away from zero, clamped to lo … hi; a non-finite value gives `otherwise`.
long round_within(double value, long lo, long hi, long otherwise);

// Text escaped for XML and HTML: controls other than tab, LF and CR, U+007F, U+FFFE and U+FFFF
// dropped; " & < > as entities.
std::string esc(std::string_view text);
// One WordprocessingML run; a superscript one is raised and set smaller by the word processor.
std::string run_xml(std::string_view text, bool bold, bool italic, Rgb colour, double size,
                    bool superscript = false);
// One WordprocessingML table.
std::string docx_table(const Table &table);
// The DOCX package; fails only when it would pass the ZIP format's 32- or 16-bit limits.
std::expected<Bytes, ExportError> docx(const std::vector<Page> &pages, std::string_view title);

// RTF body text: \ { } escaped, characters from U+0080 as \uN? per UTF-16 unit.
std::string rtf_text(std::string_view text);
// Plain ASCII RTF; images are left out.
Bytes rtf(const std::vector<Page> &pages);
// One UTF-8 HTML page with the images as data URLs.
Bytes html(const std::vector<Page> &pages, std::string_view title);

} // namespace folvex_export
