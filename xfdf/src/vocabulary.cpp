// The formats, the error texts and the text helpers every reader uses.
#include <fmt/format.h>

#include "folvex/cos/utf8.h"
#include "folvex/platform/icu.h"
#include "internal.h"

namespace folvex_xfdf {

// Matches on an ASCII-lowered copy, so "XFDF" and "xfdf" give the same kind. The extension comes
// without its dot: ".fdf" matches nothing and gives nullopt, as does an empty one.
std::optional<Format> Format::from_extension(std::string_view extension) {
  std::string e(extension);
  for (char &c : e)
    if (c >= 'A' && c <= 'Z')
      c = static_cast<char>(c - 'A' + 'a');
  using K = Format::Kind;
  if (e == "xfdf")
    return Format{K::Xfdf};
  if (e == "fdf")
    return Format{K::Fdf};
  if (e == "xml")
    return Format{K::Xml};
  if (e == "csv")
    return Format{K::Csv};
  if (e == "txt" || e == "tab" || e == "tsv")
    return Format{K::Text};
  return std::nullopt;
}

std::string DataError::message() const {
  switch (kind) {
  case Kind::Cos:
    return cos.message();
  case Kind::NotFormData:
    return "this file isn't XFDF, FDF, XML or text form data";
  case Kind::Unreadable:
    return fmt::format("the file can't be read: {}", text);
  case Kind::NoMatch:
    return "nothing in the file matches this document";
  case Kind::Refused:
    return fmt::format("the form refused every value in the file: {}", text);
  }
  // Reached when kind matches none of the cases above; it gives the NotFormData text.
  return "this file isn't XFDF, FDF, XML or text form data";
}

namespace detail {

bool is_exchanged_subtype(std::string_view pdf) {
  for (const Subtype &s : subtypes)
    if (s.pdf == pdf)
      return true;
  return false;
}

// Empty pieces are kept: "a,,b" gives "a", "", "b", and empty text gives one empty piece. The
// pieces are views into text, so its storage must outlive them. The separator must not be empty,
// since an empty one is found at 0 and removes nothing, and the loop would never end.
std::vector<std::string_view> split_at(std::string_view text, std::string_view separator) {
  std::vector<std::string_view> out;
  while (true) {
    const auto at = text.find(separator);
    out.push_back(text.substr(0, at));
    if (at == std::string_view::npos)
      return out;
    text.remove_prefix(at + separator.size());
  }
}

std::string ascii_lower(std::string_view text) {
  std::string out(text);
  for (char &c : out)
    if (c >= 'A' && c <= 'Z')
      c = static_cast<char>(c - 'A' + 'a');
  return out;
}

// Accepts a string or a name, directly or by reference. An entry of another kind reads the same as
// a missing one.
std::optional<std::string> text_entry(const folvex_cos::document::Document &doc, const Dict &dict,
                                      std::string_view key) {
  const Object *value = dict.get(key);
  if (!value)
    return std::nullopt;
  const auto resolved = doc.resolve(*value);
  if (const auto *s = resolved->as_string())
    return s->to_text();
  if (const auto name = resolved->as_name())
    return folvex_forms::name_text(*name);
  return std::nullopt;
}

// The returned array belongs to the object put in holder, so the caller keeps holder alive for as
// long as it uses the pointer.
const Array *page_annots(const folvex_cos::document::Document &doc, const Dict &page,
                         folvex_cos::document::SharedObject &holder) {
  const Object *annots = page.get("Annots");
  if (!annots)
    return nullptr;
  holder = doc.resolve(*annots);
  return holder->as_array();
}

std::string lossy_text(std::span<const std::uint8_t> bytes) {
  return folvex_cos::utf8::lossy(
      std::string_view(reinterpret_cast<const char *>(bytes.data()), bytes.size()));
}

std::string_view skip_bom(std::string_view text) {
  // A loop, so several marks in a row are all removed.
  while (text.starts_with("\xEF\xBB\xBF"))
    text.remove_prefix(3);
  return text;
}

std::string_view skip_space(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size()) {
    // Decoding advances a copy, so i still marks the start of the character that ends the run, and
    // substr keeps that character whole.
    std::size_t next = i;
    char32_t c = 0;
    if (!folvex_cos::utf8::next(text, next, c) || !folvex_platform::icu::is_white_space(c))
      break;
    i = next;
  }
  return text.substr(i);
}

// nullopt means the kind of field has no value to export, which differs from an empty list: a
// field that could hold a value but has none.
std::optional<std::vector<std::string>> exported_values(const folvex_forms::Field &field) {
  using K = folvex_forms::FieldKind;
  if (field.kind == K::PushButton || field.kind == K::Signature)
    return std::nullopt;
  // A check box or radio group with nothing chosen still exports a value, the "Off" state.
  if ((field.kind == K::CheckBox || field.kind == K::Radio) && field.values.empty())
    return std::vector<std::string>{"Off"};
  return field.values;
}

std::expected<folvex_cos::document::Document, DataError>
open_data_file(std::span<const std::uint8_t> bytes) {
  // The bytes are copied into a shared buffer handed to the document, so the document doesn't
  // depend on the caller's span.
  auto shared = std::make_shared<const folvex_cos::bytes::Buffer>(bytes.begin(), bytes.end());
  auto doc = folvex_cos::document::Document::open_with_stream_limit(std::move(shared),
                                                                    std::nullopt, max_stream_bytes);
  if (!doc)
    return std::unexpected(DataError::unreadable(doc.error().message()));
  return std::move(*doc);
}

} // namespace detail
} // namespace folvex_xfdf
