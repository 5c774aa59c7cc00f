// The small readers and writers every authoring operation uses.
#include "author_support.h"

#include <algorithm>
#include <string>

#include "text_classes.h"

namespace folvex_forms::author::support {

// The result is a copy: changes to it reach the document only when the caller stores it again with
// doc.set or rewrite. The lookup goes by object number alone.
Dict dict_at(const Document &doc, ObjRef ref) {
  const auto object = doc.get(ref.num);
  if (const Dict *d = object->dict_or_stream_dict())
    return *d;
  return {};
}

Dict resolved_dict(const Document &doc, const Object *entry) {
  // Accepting null lets callers pass the result of a get straight in, without testing first
  // whether the key exists.
  if (!entry)
    return {};
  const auto object = doc.resolve(*entry);
  if (const Dict *d = object->dict_or_stream_dict())
    return *d;
  return {};
}

Array resolved_array(const Document &doc, const Object *entry) {
  if (!entry)
    return {};
  const auto object = doc.resolve(*entry);
  if (const Array *a = object->as_array())
    return *a;
  return {};
}

std::expected<void, FormError> rewrite(Document &doc, ObjRef ref,
                                       const std::function<void(Dict &)> &change) {
  if (auto done = doc.update_dict(ref, change); !done)
    return std::unexpected(FormError::from_cos(done.error()));
  return {};
}

std::expected<void, FormError> store_annots(Document &doc, ObjRef page, const Object *stored,
                                            Array items) {
  // Only the array object is replaced and the page dictionary stays untouched, so anything else
  // that refers to that object sees the new list too.
  if (stored && stored->as_ref()) {
    const ObjRef r = *stored->as_ref();
    doc.set(r.num, r.gen, Object(std::move(items)));
    return {};
  }
  // The callback moves items out, so it can fill /Annots only once.
  return rewrite(doc, page, [&](Dict &d) { d.set("Annots", Object(std::move(items))); });
}

std::unexpected<FormError> not_a_dictionary(ObjRef ref) {
  return std::unexpected(
      FormError::from_cos(folvex_cos::CosError::not_dictionary(ref.num, ref.gen)));
}

std::optional<Field> find_field(const Fields &fields, std::string_view name) {
  // The match is exact, including case, and the first of several equal names wins. The field is
  // returned as a copy, so callers may pass a temporary list and keep the result.
  const auto found = std::find_if(fields.fields.begin(), fields.fields.end(),
                                  [&](const Field &f) { return f.name == name; });
  if (found == fields.fields.end())
    return std::nullopt;
  return *found;
}

bool refers_to(const Object &object, ObjRef ref) {
  const auto r = object.as_ref();
  return r && *r == ref;
}

Dict type1_font(std::string_view base_font) {
  Dict font;
  font.set("Type", Object::name("Font"));
  font.set("Subtype", Object::name("Type1"));
  font.set("BaseFont", Object::name(base_font));
  font.set("Encoding", Object::name("WinAnsiEncoding"));
  return font;
}

std::string trimmed(std::string_view text) { return std::string(text::trim(text)); }

} // namespace folvex_forms::author::support
