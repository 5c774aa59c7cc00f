#pragma once
// The saved signature and initials: drawn strokes, a typed name or a picture, their tagged JSON
// form and the settings keys that hold them, and the draft the signature pad edits.
#include <array>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "folvex/engine/signature_image.h"
#include "folvex/platform/json.h"

namespace folvex_ui::fill_sign {

// Pad units: x from 0 at the pad's left edge to 1 at its right edge, y upwards from its bottom
// edge, both divided by the pad's width.
using PadPoint = std::array<float, 2>;
using PadStroke = std::vector<PadPoint>;
using SignatureImage = folvex_engine::signature_image::SignatureImage;

// A picture's straight-alpha pixels premultiplied as the toolkit blends them, one RGBA value a
// pixel; empty when the buffer does not hold width × height pixels.
std::vector<std::uint32_t> premultiplied(const SignatureImage& image);

constexpr std::size_t max_typed_chars = 256;  // a longer name is no signature: bounds the outline
// The base64 length of 4 MiB: a longer stored picture is refused before decoding.
constexpr std::size_t max_image_base64 = 5'592'408;

struct SavedSig {
  struct Drawn {
    std::vector<PadStroke> strokes;
  };
  struct Typed {
    std::string text;
  };
  struct Image {
    SignatureImage image;
  };
  std::variant<Drawn, Typed, Image> value;

  // Same kind and the same strokes (f32 equality), text, or picture bytes and size.
  friend bool operator==(const SavedSig& a, const SavedSig& b);
};

// The tagged form: {"Drawn": [[[x, y], …], …]}, {"Typed": "…"} or {"Image": "<base64 PNG>"}.
folvex_platform::json::Value to_tagged(const SavedSig& saved);
std::expected<SavedSig, std::string> from_tagged(const folvex_platform::json::Value& value);

// The settings keys: "signature", "signature_text", "signature_image" and "initials".
struct SavedSlots {
  std::optional<SavedSig> signature;
  std::optional<SavedSig> initials;
};
void write_slots(folvex_platform::json::Object& doc, const SavedSlots& slots);
// Missing or unreadable values are skipped; the signature keys are read in that order, each
// valid one replacing the one before.
using SettingLookup = std::function<const folvex_platform::json::Value*(std::string_view)>;
SavedSlots read_slots(const SettingLookup& get);

// The value the signature pad edits.
struct SigDraft {
  enum class Tab : std::uint8_t { Type, Draw, Image };
  std::vector<PadStroke> strokes;
  std::string text;
  std::optional<SignatureImage> image;
  bool draw = false;
  bool image_mode = false;  // wins over draw
  bool initials = false;
  bool from_saved = false;  // "Change …" rather than "Create …"

  // An empty draft on the Type tab: the trimmed name, or for initials the first character of
  // each of its words.
  static SigDraft new_draft(bool initials, std::string_view name);
  static SigDraft from_saved_sig(bool initials, const SavedSig& saved);
  Tab tab() const;
  // The chosen tab's content: the picture (none without one), every stroke, or the trimmed text.
  std::optional<SavedSig> saved() const;
  // Whether Apply may store it: a picture, a stroke of two points, or a text of 1 … 256
  // characters that is not blank.
  bool can_apply() const;
};

}  // namespace folvex_ui::fill_sign
