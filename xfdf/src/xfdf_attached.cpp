// The file a comment carries, in XFDF: the file's name in the "file" attribute and its bytes in a
// <data> child, hex-encoded and unfiltered, with their MIME type and length.
#include <fmt/format.h>

#include <cctype>
#include <charconv>

#include "folvex/annot/lists.h"
#include "folvex/filters/filters.h"
#include "internal.h"

namespace folvex_xfdf::detail {

namespace {

using folvex_cos::bytes::Buffer;
using folvex_cos::object::Stream;

// Written as the MIME type when the embedded stream has no Subtype or one that usable_mime
// refuses.
constexpr std::string_view unknown_type = "application/octet-stream";
constexpr std::size_t max_mime_length = 127;

// The result points into the object kept by holder, so holder must live as long as the pointer is
// used. Null covers both a missing entry and one that isn't a dictionary.
const Dict *dict_entry(const folvex_cos::document::Document &doc, const Dict &dict,
                       std::string_view key, folvex_cos::document::SharedObject &holder) {
  const Object *value = dict.get(key);
  if (!value)
    return nullptr;
  holder = doc.resolve(*value);
  return dict_of(*holder);
}

// A MIME type as a PDF name may hold: printable ASCII without blanks, of a sane length.
bool usable_mime(std::string_view mime) {
  if (mime.empty() || mime.size() > max_mime_length)
    return false;
  for (const char c : mime)
    if (c <= ' ' || c > '~' || c == '"' || c == '<' || c == '>' || c == '&')
      return false;
  return true;
}

// The bytes of hex text with white space between digits; none for anything else, an odd digit
// count or more than the limit. The size is known before anything is decoded.
std::optional<Buffer> from_hex(std::string_view text) {
  std::uint64_t digits = 0;
  // Counting also filters: "4A 4B" has 4 digits and so 2 bytes, while any other character refuses
  // the text. That includes ">", which ends the data in PDF's hex filter and would otherwise hide
  // whatever follows it.
  for (const char c : text) {
    if (std::isxdigit(static_cast<unsigned char>(c)))
      ++digits;
    else if (c != ' ' && c != '\t' && c != '\r' && c != '\n')
      return std::nullopt;
  }
  if (digits % 2 != 0 || digits / 2 > max_attached_file_bytes)
    return std::nullopt;
  auto decoded = folvex_filters::ascii_hex::decode(
      {reinterpret_cast<const std::uint8_t *>(text.data()), text.size()}, max_attached_file_bytes);
  if (!decoded)
    return std::nullopt;
  return std::move(*decoded);
}

// The whole text must be digits: "", "12 " and "-1" give nullopt, as does a number over 64 bits.
std::optional<std::uint64_t> decimal(std::string_view text) {
  std::uint64_t value = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc() || end != text.data() + text.size())
    return std::nullopt;
  return value;
}

// The file's bytes as the <data> element holds them.
std::optional<Buffer> data_of(const folvex_platform::xml::Node &data) {
  const std::string *encoding = data.attribute("encoding");
  // A missing encoding is taken as hex, the only one accepted.
  if (encoding && ascii_lower(*encoding) != "hex")
    return std::nullopt;
  auto bytes = from_hex(data.first_text());
  if (!bytes)
    return std::nullopt;
  // The stated length is that of the bytes after hex decoding and before any inflating. A length
  // that isn't a number never equals the size, so it refuses the data too.
  if (const std::string *length = data.attribute("length"))
    if (decimal(*length) != std::optional<std::uint64_t>(bytes->size()))
      return std::nullopt;
  const std::string *mode = data.attribute("mode");
  if (!mode || ascii_lower(*mode) == "raw")
    return bytes;
  const std::string *filter = data.attribute("filter");
  // The mode is compared without regard to case, but the filter name must match exactly.
  // FlateDecode is the one filter taken.
  if (ascii_lower(*mode) != "filtered" || !filter || *filter != "FlateDecode")
    return std::nullopt;
  // The limit is applied again here, because a small compressed input can expand far beyond the
  // size checked in from_hex.
  auto decoded = folvex_filters::flate::decode(*bytes, {}, max_attached_file_bytes);
  if (!decoded)
    return std::nullopt;
  return std::move(*decoded);
}

} // namespace

// Each missing step ends the work but keeps what was already written, so a file specification
// without usable embedded data still gives the file attribute. An FS that isn't a dictionary
// writes nothing.
void write_attached_file(const folvex_cos::document::Document &doc, const Dict &annotation,
                         std::string &attributes, std::string &children) {
  folvex_cos::document::SharedObject spec_holder, files_holder;
  const Dict *spec = dict_entry(doc, annotation, "FS", spec_holder);
  if (!spec)
    return;
  // UF, the Unicode name, is preferred to F; the same order picks the embedded stream below.
  auto name = text_entry(doc, *spec, "UF");
  if (!name)
    name = text_entry(doc, *spec, "F");
  if (name)
    attributes += " file=\"" + esc(*name, true) + "\"";
  const Dict *files = dict_entry(doc, *spec, "EF", files_holder);
  if (!files)
    return;
  const Object *entry = files->get("UF") ? files->get("UF") : files->get("F");
  if (!entry)
    return;
  const auto object = doc.resolve(*entry);
  const Stream *stream = object->as_stream();
  if (!stream)
    return;
  // Data that fails to decode or is over the limit is left out whole, never cut short.
  auto data = stream->decoded_within(max_attached_file_bytes);
  if (!data || data->size() > max_attached_file_bytes)
    return;
  std::string mime(unknown_type);
  if (const auto subtype = stream->dict.name("Subtype"))
    if (const std::string text =
            lossy_text({reinterpret_cast<const std::uint8_t *>(subtype->data()), subtype->size()});
        usable_mime(text))
      mime = text;
  children += fmt::format("<data MIME=\"{}\" encoding=\"hex\" length=\"{}\" mode=\"raw\">", mime,
                          data->size());
  static constexpr char digits[] = "0123456789ABCDEF";
  // Two digits for each byte, plus room for the closing tag, so the loop appends without growing
  // the string again.
  children.reserve(children.size() + 2 * data->size() + 8);
  for (const std::uint8_t byte : *data) {
    // The high four bits come first: byte 0x4A is written as "4A".
    children += digits[byte >> 4];
    children += digits[byte & 15];
  }
  children += "</data>";
}

// When the data is missing or refused, the annotation is left untouched and its comment is still
// imported, without a file. This has to run before the dictionary is placed.
void read_attached_file(folvex_cos::document::Document &doc,
                        const folvex_platform::xml::Node &element, Dict &annotation) {
  const folvex_platform::xml::Node *data = element.first_child("data");
  if (!data)
    return;
  auto bytes = data_of(*data);
  if (!bytes)
    return;
  const std::string *file = element.attribute("file");
  // A missing or empty file attribute falls back to "attachment", so the stored file has a name.
  const std::string name = file && !file->empty() ? *file : std::string("attachment");
  const std::string *mime = data->attribute("MIME");
  annotation.set(
      "FS", Object(folvex_annot::attached_file(
                doc, name, *bytes,
                mime && usable_mime(*mime) ? std::optional<std::string_view>(*mime) : std::nullopt,
                std::nullopt)));
}

} // namespace folvex_xfdf::detail
