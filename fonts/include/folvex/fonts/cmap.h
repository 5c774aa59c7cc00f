#pragma once
// CMap streams of PDF fonts as data: the token reader shared by every CMap the fonts code reads,
// ToUnicode maps with their lookup indexes, glyph names, and the predefined Unicode CMaps used to
// encode new text. Plain values, no threads. Text is UTF-8; byte strings are std::string.
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <variant>
#include <vector>

namespace folvex_fonts {

// A predefined Unicode CMap (UniGB-UCS2-H, UniJIS-UTF16-H, ...): how it writes text as codes.
struct UnicodeCMap {
  enum Form { Ucs2, Utf16, Utf8, Utf32 };
  Form form = Ucs2;

  // Horizontal "Uni...-H" names whose first matching component is UCS2, UTF16, UTF8 or UTF32.
  static std::optional<UnicodeCMap> from_name(std::string_view name);
  // The codes of the text (TAB written as a space; UCS-2 writes "?" for characters above U+FFFF).
  std::string encode(std::string_view text) const;

  friend bool operator==(const UnicodeCMap&, const UnicodeCMap&) = default;
};

namespace pdf {

// Most memory, in entries (a single code costs 1, a range 2), one ToUnicode stream may claim.
constexpr std::uint32_t to_unicode_budget = 1048576;  // hostile streams could claim gigabytes

// One token of a CMap stream.
struct Tok {
  struct Hex {  // a hex string with an even, non-zero number of digits
    std::string bytes;
  };
  struct Open {};   // "["
  struct Close {};  // "]"
  struct Word {     // operator, name (with "/"), number, "<<", ">>", a literal string as written
    std::string_view text;
  };
  struct Bad {};  // a malformed hex string

  std::variant<Hex, Open, Close, Word, Bad> value;

  // The bytes of a Hex token, the text of a Word; null for other tokens.
  const std::string* hex() const {
    const Hex* h = std::get_if<Hex>(&value);
    return h ? &h->bytes : nullptr;
  }
  const std::string_view* word() const {
    const Word* w = std::get_if<Word>(&value);
    return w ? &w->text : nullptr;
  }
  bool is_word(std::string_view w) const { return word() && *word() == w; }
  bool is_open() const { return std::holds_alternative<Open>(value); }
  bool is_close() const { return std::holds_alternative<Close>(value); }
  bool is_bad() const { return std::holds_alternative<Bad>(value); }
};

// Reads tokens from stream bytes it does not own; Word tokens view those bytes.
class Lexer {
 public:
  explicit Lexer(std::string_view data) : data(data) {}
  explicit Lexer(std::span<const std::uint8_t> bytes)
      : data(reinterpret_cast<const char*>(bytes.data()), bytes.size()) {}

  // The next token, or none at the end of the data.
  std::optional<Tok> next();

  std::string_view data;
  std::size_t pos = 0;
};

// The next N (2 or 3) tokens; none when the data ends first or one of them is the end keyword.
template <std::size_t N>
std::optional<std::array<Tok, N>> entry(Lexer& lexer, std::string_view end_keyword);

// A Word read as an unsigned 32-bit decimal (optional "+", digits only, no overflow).
std::optional<std::uint32_t> number(const Tok& tok);
// Big-endian 16-bit units; an odd last byte becomes the high byte of a last unit.
std::vector<std::uint16_t> code_units(std::string_view bytes);
// The UTF-16BE bytes as text, unpaired surrogates becoming U+FFFD.
std::string utf16(std::string_view bytes);
// A glyph name's character: the Latin character set, then uniXXXX and uXXXX[XX] forms.
std::optional<char32_t> glyph_unicode(std::string_view name);

// A ToUnicode range whose destination is a string.
struct BfRange {
  std::vector<std::uint16_t> units;  // destination of low
  std::uint32_t low = 0;
  std::uint32_t high = 0;
  std::uint32_t order = 0;  // definition order, from 1

  // The destination with code - low added to its last unit (modulo 65,536).
  std::string text_at(std::uint32_t code) const;
};

// A ToUnicode single-code entry.
struct SingleText {
  std::uint32_t order = 0;
  std::string text;
  friend bool operator==(const SingleText&, const SingleText&) = default;
};

// The text each code of a font stands for: the encoding map of a simple font and the ToUnicode
// map, with indexes that answer codes below 65,536 in constant time.
struct Unicode {
  std::vector<BfRange> ranges;  // in the order read
  // The code space cut into pieces by start code, each with the range covering it (the one
  // defined last), running to the next piece's start.
  std::vector<std::pair<std::uint64_t, std::optional<std::uint32_t>>> segments;
  std::vector<std::int32_t> dense;         // codes below 65,536: index into ranges, or -1
  std::vector<std::uint64_t> single_bits;  // codes below 65,536 with a single-code entry
  std::unordered_map<std::uint32_t, std::string> encoding_map;
  std::unordered_map<std::uint32_t, SingleText> single_map;

  // The text of a code: the later of a ToUnicode entry and range, else the encoding's text.
  std::optional<std::string> text(std::uint32_t code) const;
  // Builds segments, dense and single_bits from ranges and single_map.
  void build_indexes();
};

// Add one ToUnicode entry when the budget allows (a single code costs 1, a range 2); false, with
// nothing added, once the budget is used up. The order counter rises by one per entry.
bool add_explicit(Unicode& unicode, std::uint32_t& budget, std::uint32_t& order, std::uint32_t code,
                  std::string text);
bool add_range(Unicode& unicode, std::uint32_t& budget, std::uint32_t& order, std::uint32_t low,
               std::uint32_t high, std::vector<std::uint16_t> units);

// Reads the bfchar and bfrange blocks of a decoded ToUnicode stream into unicode and builds the
// lookup indexes.
void read_to_unicode(Unicode& unicode, std::string_view data);

}  // namespace pdf
}  // namespace folvex_fonts
