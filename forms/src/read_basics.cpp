// The readers the listing and other operations share: pages, the form dictionary, action
// scripts and value strings.
#include <cmath>

#include "folvex/cos/utf8.h"
#include "reading.h"

namespace folvex_forms {

namespace detail {

const Object &view_of(const Document &doc, const Object &object, SharedObject &keep) {
  if (!object.as_ref())
    return object;
  keep = doc.resolve(object);
  return *keep;
}

std::optional<std::string> text_of(const Document &doc, const Object *object) {
  if (!object)
    return std::nullopt;
  SharedObject keep;
  const Object &resolved = view_of(doc, *object, keep);
  if (const auto *s = resolved.as_string())
    return s->to_text();
  if (const auto name = resolved.as_name())
    return name_text(*name);
  return std::nullopt;
}

std::optional<std::int64_t> int_of(const Document &doc, const Object *object) {
  if (!object)
    return std::nullopt;
  SharedObject keep;
  const Object &resolved = view_of(doc, *object, keep);
  if (resolved.kind() == Object::Kind::Integer)
    return resolved.as_int();
  if (resolved.kind() == Object::Kind::Real) {
    const double r = *resolved.as_f64();
    if (std::isfinite(r) && r == std::trunc(r))
      return resolved.as_int();
  }
  return std::nullopt;
}

} // namespace detail

using detail::Dict;
using detail::Document;
using detail::Object;
using detail::SharedObject;

std::vector<folvex_cos::object::ObjRef> page_refs(const Document &doc) {
  detail::Budget budget;
  return folvex_model::field_tree::page_refs(doc, budget);
}

std::optional<Dict> acroform(const Document &doc) {
  const auto root = doc.trailer.reference("Root");
  if (!root)
    return std::nullopt;
  const SharedObject catalog = doc.get(root->num);
  const Dict *cat = catalog->dict_or_stream_dict();
  if (!cat)
    return std::nullopt;
  const Object *entry = cat->get("AcroForm");
  if (!entry)
    return std::nullopt;
  const SharedObject form = doc.resolve(*entry);
  if (const Dict *d = form->dict_or_stream_dict())
    return *d;
  return std::nullopt;
}

std::optional<std::string> script(const Document &doc, const Object &action) {
  const SharedObject resolved = doc.resolve(action);
  const Dict *d = resolved->dict_or_stream_dict();
  if (!d)
    return std::nullopt;
  const Object *js = d->get("JS");
  if (!js)
    return std::nullopt;
  const SharedObject code = doc.resolve(*js);
  if (const auto *s = code->as_string())
    return s->to_text();
  if (const auto *stream = code->as_stream()) {
    auto data = stream->decoded_within(max_script_bytes);
    if (!data)
      return std::nullopt;
    // A script stream is a text string too: a UTF-16BE or UTF-8 byte-order mark says so, and
    // read as UTF-8 a UTF-16 script would be nothing but syntax errors.
    return folvex_cos::object::PdfString::text_of(
        std::string_view(reinterpret_cast<const char *>(data->data()), data->size()));
  }
  return std::nullopt;
}

std::vector<std::string> values_of(const Document &doc, const Object *value) {
  std::vector<std::string> out;
  if (!value)
    return out;
  SharedObject keep;
  const Object &resolved = view_of(doc, *value, keep);
  if (const auto *items = resolved.as_array()) {
    for (const Object &item : *items) {
      SharedObject keep_element;
      const Object &element = view_of(doc, item, keep_element);
      if (const auto *s = element.as_string())
        out.push_back(s->to_text());
      else if (const auto name = element.as_name())
        out.push_back(name_text(*name));
    }
    return out;
  }
  if (const auto *stream = resolved.as_stream()) {
    if (auto data = stream->decoded_within(max_script_bytes))
      out.push_back(folvex_cos::object::PdfString::text_of(
          std::string_view(reinterpret_cast<const char *>(data->data()), data->size())));
    return out;
  }
  std::optional<std::string> single;
  if (const auto *s = resolved.as_string())
    single = s->to_text();
  else if (const auto name = resolved.as_name())
    single = name_text(*name);
  if (single && *single != "Off")
    out.push_back(std::move(*single));
  return out;
}

} // namespace folvex_forms
