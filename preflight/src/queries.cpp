// The document queries of the check and the conversion: the catalog, the metadata text, the
// object list, the PDF/A output intent, forbidden actions and the declared standards.
#include <charconv>

#include "folvex/cos/utf8.h"
#include "folvex/preflight/verify.h"
#include "folvex/preflight/xmp.h"
#include "preflight_internal.h"

namespace folvex_preflight {

namespace {

using namespace detail;

// An unsigned 8-bit decimal number with an optional leading plus sign.
std::optional<std::uint8_t> part_number(const std::optional<std::string> &text) {
  if (!text)
    return std::nullopt;
  std::string_view digits = *text;
  if (digits.starts_with('+'))
    digits.remove_prefix(1);
  if (digits.empty())
    return std::nullopt;
  unsigned value = 0;
  // The range test inside the loop keeps value at 255 or less before each multiplication, so a
  // long run of digits can't overflow. "+2" and "002" give 2; "256" and "++2" give nothing.
  for (const char c : digits) {
    if (c < '0' || c > '9')
      return std::nullopt;
    value = value * 10 + static_cast<unsigned>(c - '0');
    if (value > 255)
      return std::nullopt;
  }
  return static_cast<std::uint8_t>(value);
}

} // namespace

const char *level_label(bool pdfa3) { return pdfa3 ? "PDF/A-3b" : "PDF/A-2b"; }

// Returns a copy, so the result doesn't depend on the resolved object staying alive. With no Root
// reference, or a Root that isn't a dictionary, it is empty and the callers' key lookups find
// nothing.
Dict catalog(const Document &document) {
  const auto root = document.trailer.reference("Root");
  if (!root)
    return {};
  const auto object = document.get(root->num);
  if (const Dict *dict = object->dict_or_stream_dict())
    return *dict;
  return {};
}

// A missing entry, a value that isn't a stream and data that doesn't decode within decode_limit
// all give nullopt, so check_metadata() reports each of them as absent metadata.
std::optional<std::string> metadata(const Document &document) {
  const Dict cat = catalog(document);
  const Object *entry = cat.get("Metadata");
  if (!entry)
    return std::nullopt;
  const auto resolved = document.resolve(*entry);
  const auto *stream = resolved->as_stream();
  if (!stream)
    return std::nullopt;
  const auto decoded = stream->decoded_within(decode_limit);
  if (!decoded)
    return std::nullopt;
  return folvex_cos::utf8::lossy(
      std::string_view(reinterpret_cast<const char *>(decoded->data()), decoded->size()));
}

ObjectList objects(const Document &document) {
  ObjectList list;
  const auto numbers = document.object_numbers();
  list.reserve(numbers.size());
  // The generation is kept because verify() looks these references up in indexes built from
  // references in the document, such as annotation_pages().
  for (const std::uint32_t num : numbers)
    list.emplace_back(ObjRef{num, document.generation(num)}, document.get(num));
  return list;
}

// The first GTS_PDFA1 intent with a DestOutputProfile entry decides, even when its profile is
// unusable. It is then present with no component count, which check_colour() treats as neither RGB
// nor CMYK.
IntentProfile pdfa_intent_profile(const Document &document) {
  const Dict cat = catalog(document);
  const Object *intents = cat.get("OutputIntents");
  if (!intents)
    return {};
  const auto array = document.resolve(*intents);
  const auto *items = array->as_array();
  if (!items)
    return {};
  for (const Object &item : *items) {
    const auto intent = document.resolve(item);
    const auto *dict = intent->as_dict();
    if (!dict || name_at(*dict, "S") != "GTS_PDFA1")
      continue;
    const Object *profile_entry = dict->get("DestOutputProfile");
    if (!profile_entry)
      continue;
    const auto profile = document.resolve(*profile_entry);
    const auto *stream = profile->as_stream();
    if (!stream)
      return {true, std::nullopt};
    // An integer N in the stream dictionary wins and is returned as it stands, without decoding
    // the profile.
    if (const Object *n = stream->dict.get("N")) {
      if (const auto count = n->as_int())
        return {true, *count};
    }
    const auto decoded = stream->decoded_within(decode_limit);
    // Twenty bytes is the least that holds the four-byte colour space signature at offset 16,
    // where srgb() writes "RGB " with its trailing space.
    if (!decoded || decoded->size() < 20)
      return {true, std::nullopt};
    const std::string_view signature(reinterpret_cast<const char *>(decoded->data()) + 16, 4);
    if (signature == "CMYK")
      return {true, 4};
    if (signature == "RGB ")
      return {true, 3};
    if (signature == "GRAY")
      return {true, 1};
    return {true, std::nullopt};
  }
  return {};
}

bool forbidden(const Document &document, const Object &value) {
  const auto resolved = document.resolve(value);
  // A value that resolves to null counts as forbidden, while other non-dictionaries don't. After
  // that S alone decides, without the Type, P and K tests of is_forbidden_action_object().
  if (resolved->is_null())
    return true;
  const auto *dict = resolved->as_dict();
  if (!dict)
    return false;
  const auto s = name_at(*dict, "S");
  return s && is_forbidden_action_type(*s);
}

Declared declared(const Document &document) {
  Declared out;
  if (const auto packet = metadata(document)) {
    // Parsed as a number, so "+2" is declared as part 2 here although check_metadata() wants the
    // exact text "2". A missing conformance becomes empty text.
    if (const auto part = part_number(xmp::value(*packet, "pdfaid:part")))
      out.pdfa = {*part, ascii_upper(xmp::value(*packet, "pdfaid:conformance").value_or(""))};
    out.pdfua_part = part_number(xmp::value(*packet, "pdfuaid:part"));
  }
  const Dict cat = catalog(document);
  if (const Object *intents = cat.get("OutputIntents")) {
    const auto array = document.resolve(*intents);
    if (const auto *items = array->as_array()) {
      for (const Object &item : *items) {
        const auto intent = document.resolve(item);
        const Dict *dict = intent->dict_or_stream_dict();
        if (!dict)
          continue;
        // An intent without an identifier is known by its Info text, if it has one.
        std::string identifier;
        for (const char *key : {"OutputConditionIdentifier", "Info"}) {
          if (const Object *id = dict->get(key)) {
            const auto text = document.resolve(*id);
            if (const auto *string = text->as_string())
              identifier = string->to_text();
          }
          if (!identifier.empty())
            break;
        }
        // Each dictionary item adds one entry whatever its S, unlike in pdfa_intent_profile();
        // with no usable text the entry is an empty string.
        out.output_intents.push_back(std::move(identifier));
      }
    }
  }
  return out;
}

} // namespace folvex_preflight
