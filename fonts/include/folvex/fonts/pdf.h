#pragma once
// What the system knows about one PDF font dictionary: how a shown string splits into codes, the
// advance, text and glyph presence of each code, and the codes that show new text. Widths are in
// text space per unit of font size. Nothing here loads font programs, and nothing fails: missing
// or mistyped entries fall back to defaults. Text is UTF-8; byte strings are std::string.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <variant>
#include <vector>

#include "folvex/cos/document.h"
#include "folvex/cos/object.h"
#include "folvex/fonts/cmap.h"

namespace folvex_fonts::pdf {

// Largest decoded CMap or ToUnicode stream that is read.
constexpr std::uint64_t stream_limit = 1073741824;  // 1 GiB: larger data is a decompression bomb
// Most code-to-CID entries and codespace ranges read from one embedded CMap.
constexpr std::size_t max_cmap_entries = 65536;  // bounds memory and per-code lookups

// One code of a shown string and the bytes it took.
struct Code {
  std::uint32_t code = 0;
  std::size_t length = 1;
  friend bool operator==(const Code&, const Code&) = default;
};

// A codespace range of an embedded CMap: low and high bytes of the same length.
struct CodespaceRange {
  std::string low;
  std::size_t length = 0;
  std::string high;
  friend bool operator==(const CodespaceRange&, const CodespaceRange&) = default;
};

// How a shown string splits into codes; calling it splits a string.
struct Codes {
  struct OneByte {};
  struct TwoByte {};
  struct Ranges {
    std::vector<CodespaceRange> ranges;  // by byte length ascending, equal lengths in CMap order
  };
  std::variant<OneByte, TwoByte, Ranges> value = OneByte{};

  std::vector<Code> operator()(std::string_view bytes) const;
};

// A /W entry giving one width to the CIDs first to last.
struct WidthRange {
  std::uint32_t first = 0;
  std::uint32_t last = 0;
  double width = 0.0;
};

// A code-to-CID range of an embedded CMap (cidrange and cidchar entries).
struct CidRange {
  std::uint32_t low = 0;
  std::uint32_t high = 0;
  std::uint32_t first_cid = 0;
};

// A /W2 entry: the vertical displacement and the position vector of the CIDs first to last, in
// glyph units.
struct VerticalRange {
  std::uint32_t first = 0;
  std::uint32_t last = 0;
  double w1y = -1000.0;
  double vx = 0.0;
  double vy = 880.0;
};

// How one code moves and where it hangs in vertical writing, in text space per unit of font
// size: the displacement along y and the position vector from the glyph's horizontal origin.
struct Vertical {
  double w1y = -1.0;
  double vx = 0.0;
  double vy = 0.88;
};

// Character to the smallest code that shows it.
using CodeTable = std::unordered_map<char32_t, std::uint32_t>;
// Inserts the code for the character, or lowers the code already there.
void keep(CodeTable& table, char32_t c, std::uint32_t code);

struct Metrics {
  std::vector<double> widths;  // simple fonts: /Widths in glyph units, index 0 is first_char
  std::vector<WidthRange> width_ranges;  // CID fonts: /W ranges, in array order
  std::vector<CidRange> cid_ranges;      // embedded CMap: code-to-CID ranges, in CMap order
  Unicode unicode;                       // encoding map and ToUnicode map
  std::string base_font;                 // /BaseFont (Type3: descriptor /FontName), as written
  Codes codes;                           // codes(bytes) splits a shown string
  std::unordered_map<std::uint32_t, double> cid_widths;  // CID fonts: /W arrays of widths
  double default_width = 500.0;  // /DW of a CID font, /MissingWidth of a simple font
  double scale = 0.001;          // glyph units to text space (Type3: the /FontMatrix)
  double ascent = 0.9;
  double descent = -0.25;
  std::size_t code_length = 1;  // bytes encode writes per code
  std::uint32_t first_char = 0;
  bool composite = false;  // Type0
  bool subset = false;     // the name carries a subset tag ("ABCDEF+")
  bool bold = false;
  bool italic = false;
  std::uint8_t standard_class = 0;  // simple font without widths: 0 Helvetica-like, 1 Times,
                                    // 2 Courier, 3 Symbol or Dingbats; 255 otherwise
  std::uint8_t wmode = 0;  // 1: vertical writing (a "-V" CMap, or an embedded one with /WMode 1)
  double dw2_vy = 880.0;   // /DW2 of a CID font: the default position vector's y
  double dw2_w1y = -1000.0;  // and the default vertical displacement, in glyph units
  std::vector<VerticalRange> vertical_ranges;  // /W2 entries, in array order

  // The record of a font resource's dictionary; entries are followed through the document.
  static Metrics from_dict(const folvex_cos::document::Document& document,
                           const folvex_cos::object::Dict& font);
  // The first stage of from_dict: widths, codes, CID data, scale, ascent, descent and style.
  static Metrics read_metrics(const folvex_cos::document::Document& document,
                              const folvex_cos::object::Dict& font);
  // The record used when a font resource cannot be found: Helvetica-like ASCII.
  static Metrics fallback();
  // A deep copy.
  Metrics clone() const { return *this; }

  // Advance of a code per unit of font size.
  double width(std::uint32_t code) const;
  // Displacement and position vector of a code in vertical writing; the defaults come from
  // /DW2 and half the code's width.
  Vertical vertical(std::uint32_t code) const;
  // Whether the code stands for exactly that character and the font has a glyph for it.
  bool shows(std::uint32_t code, char32_t c) const;
  // The text of a shown string; codes without text add nothing.
  std::string decode(std::string_view bytes) const;
  // The bytes that show the text in this font, or none when some character has no code.
  std::optional<std::string> encode(std::string_view text) const;

  // The CID of a code of a composite font.
  std::uint32_t cid(std::uint32_t code) const;
};

// Dictionary entries after resolving. owner keeps a loaded object alive; entries of a direct
// object are viewed where they stand, valid while that object lives.
struct Entries {
  std::shared_ptr<const folvex_cos::object::Object> owner;
  const folvex_cos::object::Dict* entries = nullptr;
  const folvex_cos::object::Dict& operator*() const { return *entries; }
  const folvex_cos::object::Dict* operator->() const { return entries; }
};

// A dictionary's (or a stream's dictionary's) entries after resolving; none for anything else.
std::optional<Entries> dict(const folvex_cos::document::Document& document,
                            const folvex_cos::object::Object* object);

// The numbers of an array after resolving it and each element (non-numbers give 0.0); empty for
// anything else.
std::vector<double> nums(const folvex_cos::document::Document& document,
                         const folvex_cos::object::Object* object);

}  // namespace folvex_fonts::pdf
