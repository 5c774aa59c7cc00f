// The built-in faces' fonts of a document: a Type0 font per face (the fonts library's), kept in
// the form's /DR and grown to every glyph the field appearances draw with it.
#include <fmt/format.h>

#include "appearance_faces.h"
#include "author_support.h"
#include "folvex/fonts/fallback_pdf.h"
#include "folvex/fonts/pdf.h"
#include "folvex/fonts/text.h"
#include "folvex/forms/appearance.h"
#include "folvex/forms/read.h"

namespace folvex_forms::appearance {

namespace faces {

namespace {

using folvex_cos::document::Document;
using folvex_cos::object::Dict;
using folvex_cos::object::Object;
using folvex_cos::object::ObjRef;

thread_local FaceFonts *current = nullptr;

// Changes the dictionary that parent[key] gives: the referenced object in place, else a direct
// dictionary in the parent (made when missing).
void change_entry(Document &doc, Dict &parent, std::string_view key,
                  const std::function<void(Dict &)> &change) {
  if (const Object *entry = parent.get(key); entry && entry->as_ref()) {
    const ObjRef ref = *entry->as_ref();
    if (author::support::rewrite(doc, ref, change))
      return;
  }
  Dict inner = author::support::resolved_dict(doc, parent.get(key));
  change(inner);
  parent.set(key, Object(std::move(inner)));
}

// Puts the font under its resource name in the form's /DR /Font, so later fills find it.
void register_font(Document &doc, const std::string &resource, ObjRef font) {
  const auto root = doc.trailer.reference("Root");
  if (!root)
    return;
  const auto add_to_form = [&](Dict &form) {
    change_entry(doc, form, "DR", [&](Dict &dr) {
      change_entry(doc, dr, "Font", [&](Dict &fonts) { fonts.set(resource, Object(font)); });
    });
  };
  const Dict catalog = author::support::dict_at(doc, *root);
  const Object *form = catalog.get("AcroForm");
  if (!form)
    return;
  if (form->as_ref() && author::support::rewrite(doc, *form->as_ref(), add_to_form))
    return;
  (void)author::support::rewrite(
      doc, *root, [&](Dict &stored) { change_entry(doc, stored, "AcroForm", add_to_form); });
}

} // namespace

std::pair<std::string, ObjRef> FaceFonts::font(const Face &face) {
  if (auto it = entries_.find(&face); it != entries_.end())
    return {it->second.resource, it->second.ref};
  Entry entry;
  entry.resource = folvex_fonts::fallback::resource_name(face);
  // A font this face made earlier in the document is grown, not made again.
  if (const auto form = acroform(*doc_)) {
    const Dict dr = author::support::resolved_dict(*doc_, form->get("DR"));
    const Dict fonts = author::support::resolved_dict(*doc_, dr.get("Font"));
    const Object *found = fonts.get(entry.resource);
    if (found && found->as_ref()) {
      const auto object = doc_->get(found->as_ref()->num);
      const Dict *fd = object->dict_or_stream_dict();
      const auto base = fd ? fd->name("BaseFont") : std::nullopt;
      if (fd && fd->name("Subtype") == "Type0" && base && base->ends_with("+" + face.name)) {
        entry.ref = *found->as_ref();
        const auto metrics = folvex_fonts::pdf::Metrics::from_dict(*doc_, *fd);
        for (const auto &[id, width] : metrics.cid_widths)
          entry.glyphs[id] = metrics.unicode.text(id).value_or("");
        auto [it, added] = entries_.emplace(&face, std::move(entry));
        return {it->second.resource, it->second.ref};
      }
    }
  }
  entry.ref = doc_->add(Object());
  entry.grown = true;
  register_font(*doc_, entry.resource, entry.ref);
  auto [it, added] = entries_.emplace(&face, std::move(entry));
  return {it->second.resource, it->second.ref};
}

void FaceFonts::use(const Face &face, const std::vector<Glyph> &glyphs) {
  font(face);
  Entry &entry = entries_.at(&face);
  for (const Glyph &g : glyphs) {
    auto [it, added] = entry.glyphs.emplace(g.id, g.text);
    if (added || (it->second.empty() && !g.text.empty())) {
      it->second = it->second.empty() ? g.text : it->second;
      entry.grown = true;
    }
  }
}

void FaceFonts::embed() {
  for (auto &[face, entry] : entries_) {
    if (!entry.grown)
      continue;
    entry.grown = false;
    std::vector<std::uint32_t> ids;
    for (const auto &[id, text] : entry.glyphs)
      ids.push_back(id);
    auto file = folvex_fonts::fallback::subset(*face, ids);
    if (!file)
      continue;
    // A font read from the document (an earlier fill's, or a laid-out form's page text) is
    // rewritten in place.
    const auto before = doc_->get(entry.ref.num);
    doc_->set(entry.ref.num, entry.ref.gen,
              Object(folvex_fonts::fallback::type0_font(*face, entry.glyphs, std::move(*file),
                                                        *doc_, before->as_dict())));
  }
}

FaceFonts *open_fonts(const Document &doc) {
  return current && current->document() == &doc ? current : nullptr;
}

} // namespace faces

FaceBatch::FaceBatch(folvex_cos::document::Document &doc) {
  if (faces::current && faces::current->document() == &doc)
    return;
  own_ = std::make_unique<faces::FaceFonts>(doc);
  outer_ = faces::current;
  faces::current = own_.get();
}

FaceBatch::~FaceBatch() {
  if (!own_)
    return;
  try {
    own_->embed();
  } catch (...) {
    // A font that could not be made leaves its appearances without glyphs, not the fill undone.
  }
  faces::current = outer_;
}

} // namespace folvex_forms::appearance
