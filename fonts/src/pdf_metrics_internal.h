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

}  // namespace pdf
}  // namespace folvex_fonts
