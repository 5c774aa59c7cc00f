// Installing a generated normal appearance, and the display copy with the appearances comments
// lack.

#include "folvex/annot/appearance.h"
#include "folvex/annot/basics.h"
#include "folvex/annot/display.h"
#include "folvex/cos/utf8.h"

namespace folvex_annot {

using folvex_cos::CosError;
using folvex_cos::document::Document;
using folvex_cos::object::Array;
using folvex_cos::object::Dict;
using folvex_cos::object::Object;
using folvex_cos::object::ObjRef;
using folvex_cos::object::Stream;

namespace {

// Gives annotations a generated normal appearance, either in the document itself or in a copy
// meant for display. Both routes build a stream from the annotation's dictionary and pass it to
// install, which adds it as a new object and points AP /N at it. set_appearance replaces what is
// there, while with_missing_appearances passes over annotations that already have an N entry and
// never writes to the document it was given.
bool has_normal_appearance(const Document &doc, const Dict &dict) {
  const Object *ap = dict.get("AP");
  if (!ap)
    return false;
  const auto value = doc.resolve(*ap);
  const Dict *ap_dict = value->dict_or_stream_dict();
  return ap_dict && ap_dict->contains("N");
}

// Installs a built stream as the annotation's AP /N.
std::expected<void, AnnotError> install(Document &doc, ObjRef annot, const Dict &dict,
                                        Stream stream) {
  // Copied out by value, so that its remaining entries can be carried into the new AP after the
  // document has changed.
  std::optional<Dict> old_ap;
  if (const Object *ap = dict.get("AP")) {
    const auto value = doc.resolve(*ap);
    if (const Dict *ap_dict = value->dict_or_stream_dict())
      old_ap = *ap_dict;
  }
  // A picture stamp keeps the turn its previous appearance was given.
  if (const Object *image = dict.get("QvPictureImage");
      image && image->as_bool() == std::optional<bool>(true) && old_ap)
    if (const Object *normal = old_ap->get("N")) {
      // A Matrix is found only where N leads straight to a stream; an N holding a dictionary of
      // states has none to take over.
      const auto resolved = doc.resolve(*normal);
      if (const Stream *previous = resolved->as_stream())
        if (const Object *matrix = previous->dict.get("Matrix"))
          stream.dict.set("Matrix", *matrix);
    }
  // N refers to the stream by reference, so the stream has to become an object of its own before
  // AP can be written.
  const ObjRef added = doc.add(Object(std::move(stream)));
  Dict ap = old_ap ? std::move(*old_ap) : Dict{};
  // The rollover and pressed looks belong to the old drawing and would show it again on
  // interaction.
  ap.remove("D");
  ap.remove("R");
  ap.set("N", Object(added));
  // The edit is made on a copy of the object and set back whole. The dictionary may be the object
  // itself or the one attached to a stream.
  const auto current = doc.get(annot.num);
  Object copy = *current;
  Dict *target = copy.as_dict_mut();
  if (!target)
    if (Stream *s = copy.as_stream_mut())
      target = &s->dict;
  if (!target)
    return std::unexpected(AnnotError::from_cos(CosError::not_dictionary(annot.num, annot.gen)));
  target->set("AP", Object(std::move(ap)));
  // AS picks one state from a dictionary of appearances; N is now a single stream, so there is
  // nothing left to pick.
  target->remove("AS");
  doc.set(annot.num, annot.gen, std::move(copy));
  return {};
}

std::string subtype_text(const Dict &dict) {
  const auto name = dict.name("Subtype");
  return name ? folvex_cos::utf8::lossy(*name) : std::string();
}

} // namespace

// Builds before writing: a kind with no generated appearance is refused with the document
// unchanged.
std::expected<void, AnnotError> set_appearance(Document &doc, ObjRef annot) {
  const Dict dict = annot_dict(doc, annot);
  auto stream = appearance::build(dict);
  if (!stream)
    return std::unexpected(AnnotError::cannot_restyle(subtype_text(dict)));
  return install(doc, annot, dict, std::move(*stream));
}

// An unreadable page list gives the same empty result as a document that needs nothing added.
std::optional<Document> with_missing_appearances(const Document &doc) {
  const auto pages = page_refs(doc);
  if (!pages)
    return std::nullopt;
  return with_missing_appearances(doc, *pages);
}

// An empty result means that nothing had to be built and the caller can show the original.
// Dictionaries are read from doc while changes go into the copy, so dict stays valid during
// install.
std::optional<Document> with_missing_appearances(const Document &doc,
                                                 std::span<const ObjRef> pages) {
  std::optional<Document> copy;
  for (const ObjRef page : pages) {
    for (const Object &entry : annots(doc, page)) {
      const auto ref = entry.as_ref();
      if (!ref)
        continue; // annotations written inline are left alone
      const auto object = doc.get(ref->num);
      const Dict *dict = object->dict_or_stream_dict();
      if (!dict)
        continue;
      const auto subtype = dict->name("Subtype");
      if (!subtype || *subtype == "Popup" || *subtype == "Link" || *subtype == "Widget")
        continue;
      // The presence of N is enough; what it leads to is not examined.
      if (has_normal_appearance(doc, *dict))
        continue;
      auto stream = appearance::build(*dict);
      if (!stream)
        continue;
      // Cloned at the first annotation that needs it, so a document with nothing to add costs no
      // copy.
      if (!copy)
        copy = doc.clone();
      // A failure leaves this annotation as it is; the walk goes on.
      (void)install(*copy, *ref, *dict, std::move(*stream));
    }
  }
  return copy;
}

} // namespace folvex_annot
