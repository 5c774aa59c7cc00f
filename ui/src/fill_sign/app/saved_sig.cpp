// The saved signature's equality, its tagged JSON form and the settings keys that hold it
// (in the application library, beside the stamps that share its Base64).
#include "folvex/ui/fill_sign/saved_sig.h"

#include <cmath>
#include <limits>

#include "base/utf8.h"
#include "folvex/ui/stamps_ui/b64.h"

namespace folvex_ui::fill_sign {

namespace json = folvex_platform::json;

namespace {

// Null and empty buffers count as equal. Comparing the pointers first spares a byte comparison
// when both sides share one buffer.
bool same_bytes(const folvex_cos::bytes::SharedBuffer& a, const folvex_cos::bytes::SharedBuffer& b) {
  if (a == b) return true;
  if (!a || !b) return (!a || a->empty()) && (!b || b->empty());
  return *a == *b;
}

json::Value strokes_json(const std::vector<PadStroke>& strokes) {
  json::Array out;
  out.reserve(strokes.size());
  for (const auto& stroke : strokes) {
    json::Array points;
    points.reserve(stroke.size());
    for (const auto& p : stroke)
      points.emplace_back(json::Array{json::Value(double{p[0]}), json::Value(double{p[1]})});
    out.emplace_back(std::move(points));
  }
  return out;
}

// A coordinate that is a number fitting a finite single-precision value.
std::optional<float> pad_coordinate(const json::Value& v) {
  if (!v.is_number()) return std::nullopt;
  // The range is checked before the cast, since converting a double beyond float's range is
  // undefined. 1e39 is refused, as the largest float is about 3.4e38. Whether the point lies on
  // the pad isn't checked.
  const double d = v.number();
  if (!std::isfinite(d) || std::abs(d) > std::numeric_limits<float>::max()) return std::nullopt;
  return static_cast<float>(d);
}

// One malformed point rejects the entire value, so no partial signature is returned. An empty
// array is accepted and gives no strokes.
std::expected<std::vector<PadStroke>, std::string> strokes_from(const json::Value& v) {
  const auto* strokes = v.array();
  if (!strokes) return std::unexpected(std::string("expected an array of strokes"));
  std::vector<PadStroke> out;
  out.reserve(strokes->size());
  for (const auto& s : *strokes) {
    const auto* points = s.array();
    if (!points) return std::unexpected(std::string("expected a stroke"));
    PadStroke stroke;
    stroke.reserve(points->size());
    for (const auto& p : *points) {
      const auto* xy = p.array();
      if (!xy || xy->size() != 2) return std::unexpected(std::string("expected a point"));
      const auto x = pad_coordinate((*xy)[0]);
      const auto y = pad_coordinate((*xy)[1]);
      if (!x || !y) return std::unexpected(std::string("expected a finite number"));
      stroke.push_back({*x, *y});
    }
    out.push_back(std::move(stroke));
  }
  return out;
}

// A typed value the pad could not apply is no signature: its outline would be empty anyway.
bool typed_readable(std::string_view text) {
  std::size_t chars = 0;
  // Counts characters, not bytes, by skipping UTF-8 continuation bytes: "é" is C3 A9, where C3
  // counts and A9 doesn't, so it adds one.
  for (const char c : text) chars += (static_cast<unsigned char>(c) & 0xC0) != 0x80 ? 1 : 0;
  return chars <= max_typed_chars;
}

}  // namespace

// Besides comparing saved values, this decides whether the pad's cached preview still fits. The
// kinds must match first, because std::get throws on a variant that holds something else.
bool operator==(const SavedSig& a, const SavedSig& b) {
  if (a.value.index() != b.value.index()) return false;
  if (const auto* d = std::get_if<SavedSig::Drawn>(&a.value))
    return d->strokes == std::get<SavedSig::Drawn>(b.value).strokes;
  if (const auto* t = std::get_if<SavedSig::Typed>(&a.value))
    return t->text == std::get<SavedSig::Typed>(b.value).text;
  const auto& x = std::get<SavedSig::Image>(a.value).image;
  const auto& y = std::get<SavedSig::Image>(b.value).image;
  return x.width == y.width && x.height == y.height && same_bytes(x.png, y.png) &&
         same_bytes(x.rgba, y.rgba);
}

// Writes a map with exactly one key naming the kind, which is the shape from_tagged insists on; a
// second key would make the value unreadable.
json::Value to_tagged(const SavedSig& saved) {
  json::Object out;
  if (const auto* d = std::get_if<SavedSig::Drawn>(&saved.value)) {
    out["Drawn"] = strokes_json(d->strokes);
  } else if (const auto* t = std::get_if<SavedSig::Typed>(&saved.value)) {
    out["Typed"] = t->text;
  } else {
    // Only the PNG bytes are stored. Width, height and pixels aren't written, and from_tagged
    // builds the image again through SignatureImage::from_bytes.
    const auto& png = std::get<SavedSig::Image>(saved.value).image.png;
    out["Image"] = png ? stamps_ui::b64::serialize(*png) : std::string();
  }
  return out;
}

std::expected<SavedSig, std::string> from_tagged(const json::Value& value) {
  const auto* object = value.object();
  if (!object) return std::unexpected(std::string("invalid type: expected a map"));
  if (object->size() != 1) return std::unexpected(std::string("expected a map with a single key"));
  // Taking the first entry relies on the size check above; an empty map has none.
  const auto& [name, content] = *object->begin();
  if (name == "Drawn") {
    auto strokes = strokes_from(content);
    if (!strokes) return std::unexpected(std::move(strokes.error()));
    return SavedSig{SavedSig::Drawn{std::move(*strokes)}};
  }
  if (name == "Typed") {
    const auto* text = content.string();
    if (!text) return std::unexpected(std::string("invalid type: expected a string"));
    if (!typed_readable(*text)) return std::unexpected(std::string("typed signature too long"));
    return SavedSig{SavedSig::Typed{*text}};
  }
  if (name == "Image") {
    const auto* text = content.string();
    if (!text) return std::unexpected(std::string("invalid type: expected a string"));
    // Measured before decoding: a stored value must not make the reader allocate without bound.
    if (text->size() > max_image_base64)
      return std::unexpected(std::string("signature image exceeds 4 MiB"));
    // Valid Base64 isn't enough: the decoded bytes must also pass from_bytes, whose message is
    // returned if they don't.
    auto bytes = stamps_ui::b64::deserialize(*text);
    if (!bytes) return std::unexpected(std::string("invalid base64"));
    auto image = SignatureImage::from_bytes(*bytes);
    if (!image) return std::unexpected(image.error().message());
    return SavedSig{SavedSig::Image{std::move(*image)}};
  }
  return std::unexpected("unknown variant `" + name + "`");
}

// All three signature keys are reset first, so at most one holds a value. Otherwise an old image
// left in doc would win over a newly saved typed signature when read_slots runs. The strokes and
// text are stored bare, while the image and every kind of initials use the tagged form.
void write_slots(json::Object& doc, const SavedSlots& slots) {
  doc["signature"] = nullptr;
  doc["signature_text"] = nullptr;
  doc["signature_image"] = nullptr;
  if (slots.signature) {
    const auto& v = slots.signature->value;
    if (const auto* d = std::get_if<SavedSig::Drawn>(&v)) doc["signature"] = strokes_json(d->strokes);
    else if (const auto* t = std::get_if<SavedSig::Typed>(&v)) doc["signature_text"] = t->text;
    else doc["signature_image"] = to_tagged(*slots.signature);
  }
  doc["initials"] = slots.initials ? to_tagged(*slots.initials) : json::Value();
}

// The keys are read in a fixed order and a later valid one replaces an earlier: image over text,
// text over strokes. For a saved typed "Ann", the null under "signature" isn't an array and is
// passed over, the text sets the slot, and the null under "signature_image" fails in from_tagged,
// so "Ann" stays. Unreadable values are skipped without an error.
SavedSlots read_slots(const SettingLookup& get) {
  SavedSlots out;
  if (const auto* v = get("signature")) {
    if (auto strokes = strokes_from(*v)) out.signature = SavedSig{SavedSig::Drawn{std::move(*strokes)}};
  }
  if (const auto* v = get("signature_text")) {
    if (const auto* text = v->string(); text && !text::is_blank(*text) && typed_readable(*text))
      out.signature = SavedSig{SavedSig::Typed{*text}};
  }
  if (const auto* v = get("signature_image")) {
    // This key may hold an image only; a tagged drawing or text found here is ignored.
    if (auto saved = from_tagged(*v); saved && std::holds_alternative<SavedSig::Image>(saved->value))
      out.signature = std::move(*saved);
  }
  if (const auto* v = get("initials")) {
    // Initials have a single key, so any of the three kinds is accepted; on failure the slot stays
    // empty.
    if (auto saved = from_tagged(*v)) out.initials = std::move(*saved);
  }
  return out;
}

}  // namespace folvex_ui::fill_sign
