// The appearances a form asks its viewers to make (/NeedAppearances true): the text and choice
// widgets of a page drawn from their fields' values in a copy for display, as other readers draw
// them, so that a form whose appearance streams are empty or stale shows what it holds. The
// document itself is never changed; a save writes appearances only for the fields it changed.
#include <algorithm>

#include "folvex/forms/appearance.h"
#include "folvex/forms/read.h"

namespace folvex_forms::appearance {

namespace {

using folvex_cos::document::Document;
using folvex_cos::object::Dict;
using folvex_cos::object::Object;
using folvex_cos::object::ObjRef;

bool asks_for_appearances(const Document &doc) {
  const auto form = acroform(doc);
  if (!form)
    return false;
  const Object *entry = form->get("NeedAppearances");
  return entry && doc.resolve(*entry)->as_bool() == std::optional<bool>(true);
}

// The widget's normal appearance when it is an object of its own (not written inline).
std::optional<ObjRef> normal_ref(const Document &doc, const Dict &widget) {
  const Object *ap = widget.get("AP");
  if (!ap)
    return std::nullopt;
  const auto resolved = doc.resolve(*ap);
  const Dict *ap_dict = resolved->dict_or_stream_dict();
  const Object *normal = ap_dict ? ap_dict->get("N") : nullptr;
  return normal ? normal->as_ref() : std::nullopt;
}

bool drawn_from_value(FieldKind kind) {
  return kind == FieldKind::Text || kind == FieldKind::Combo || kind == FieldKind::List;
}

} // namespace

std::optional<Document> with_asked_appearances(const Document &doc,
                                               std::span<const ObjRef> pages) {
  if (pages.empty() || !asks_for_appearances(doc))
    return std::nullopt;
  const std::vector<ObjRef> all_pages = page_refs(doc);
  std::vector<std::size_t> wanted; // page indices
  for (std::size_t i = 0; i < all_pages.size(); ++i)
    if (std::any_of(pages.begin(), pages.end(),
                    [&](const ObjRef &p) { return p.num == all_pages[i].num; }))
      wanted.push_back(i);
  if (wanted.empty())
    return std::nullopt;
  const Fields listed = fields_with_adopted(doc);
  std::optional<Document> copy;
  std::optional<FaceBatch> faces;
  for (const Field &field : listed.fields) {
    if (!drawn_from_value(field.kind))
      continue;
    for (const Widget &widget : field.widgets) {
      if (!std::any_of(widget.pages.begin(), widget.pages.end(), [&](std::size_t page) {
            return std::find(wanted.begin(), wanted.end(), page) != wanted.end();
          }))
        continue;
      const auto object = doc.get(widget.id.num);
      const Dict *dict = object->dict_or_stream_dict();
      if (!dict)
        continue;
      const auto normal = normal_ref(doc, *dict);
      // An appearance written since the opening (a fill of this session) is the field's own
      // drawing of its value, its format script's text included: it is kept.
      if (normal && doc.edits.contains(normal->num))
        continue;
      if (!copy) {
        copy = doc.clone();
        faces.emplace(*copy);
      }
      auto stream = field_appearance_as(*copy, field, widget, field.values, true);
      // The file's own normal stream takes the drawing under its number: the reader may hold
      // the widget's dictionary already, never a stream it has not drawn yet.
      if (normal && doc.get(normal->num)->as_stream()) {
        copy->set(normal->num, normal->gen, Object(std::move(stream)));
        continue;
      }
      const ObjRef drawn = copy->add(Object(std::move(stream)));
      // A failure leaves this widget as the file has it; the others are still drawn.
      (void)copy->update_dict(widget.id, [&](Dict &d) {
        Dict ap;
        if (const Object *old = d.get("AP")) {
          const auto resolved = copy->resolve(*old);
          if (const Dict *old_dict = resolved->dict_or_stream_dict())
            ap = *old_dict;
        }
        ap.remove("D");
        ap.remove("R");
        ap.set("N", Object(drawn));
        d.set("AP", Object(std::move(ap)));
        d.remove("AS");
      });
    }
  }
  faces.reset(); // the faces' fonts are written into the copy here
  return copy;
}

} // namespace folvex_forms::appearance
