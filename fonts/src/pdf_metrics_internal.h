#pragma once
// Helpers shared by the font-dictionary reader and the code functions.
#include <memory>
#include <optional>

#include "folvex/fonts/pdf.h"

namespace folvex_fonts {

// The character WinAnsiEncoding gives a byte, or 0 (codes below 0x20, 0x7F and the five unused
// positions of 0x80 to 0x9F).
char32_t win_ansi_char(std::uint8_t byte);

namespace pdf {

// An object after following one reference; owner keeps a loaded object alive. A direct object is
// viewed where it stands.
struct Resolved {
  std::shared_ptr<const folvex_cos::object::Object> owner;
  const folvex_cos::object::Object* object = nullptr;
};

Resolved follow(const folvex_cos::document::Document& doc,
                const folvex_cos::object::Object* object);
// The value of an Integer or a Real.
std::optional<double> number_of(const folvex_cos::object::Object* object);

// The big-endian value of a code's bytes; only the last four count.
std::uint32_t big_endian(std::string_view bytes);

enum class BaseEncoding { Standard, WinAnsi, MacRoman };

// Bytes encode writes per code: 1, 2, or the byte length of the last (longest) codespace range.
std::size_t code_length_of(const Codes& codes);

// The standard font a font name (without its subset tag) stands for, by the 14 names and their
// usual Windows and PostScript aliases (Arial, TimesNewRoman, CourierNew): 0 to 11 Helvetica,
// Times and Courier, each plain, bold, italic and bold italic; 12 Symbol; 13 ZapfDingbats;
// none_standard for any other name.
constexpr std::uint8_t standard_symbol = 12;
constexpr std::uint8_t standard_dingbats = 13;
constexpr std::uint8_t none_standard = 255;
std::uint8_t standard_font_named(std::string_view name);
// A code's advance per unit of font size in that standard font: Symbol and ZapfDingbats by code
// of their own encodings, the others by the character the encoding map gives the code. None for
// a code the font has no glyph for.
std::optional<double> standard_width(std::uint8_t font, std::uint32_t code,
                                     const Unicode& unicode);

}  // namespace pdf
}  // namespace folvex_fonts
