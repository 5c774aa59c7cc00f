// The form writer: the laid-out pages replace the page tree, radio groups are completed, the new
// fields join the AcroForm with the standard fonts, and the rendering leaves its record.
#include <algorithm>
#include <cmath>
#include <unordered_set>

#include <fmt/format.h>

#include "folvex/xfa/form_writer.h"

namespace folvex_xfa::pdf {
namespace {

namespace cos = folvex_cos::object;
using folvex_cos::document::Document;

constexpr std::size_t max_scanned_kids = 10000;
// The walk over the old fields keeps no list of visited objects, so this count and max_field_depth
// are what end it if Kids loop back.
constexpr std::size_t max_scanned_fields = 20000;
constexpr std::size_t max_field_depth = 32;
constexpr std::int64_t max_recorded_pages = 100000;
constexpr std::int64_t max_recorded_fields = 1000000;

// The dictionary an object stands for, resolving a reference; a stream gives its dictionary.
std::optional<cos::Dict> dict_of(const Document &doc, const cos::Object *object) {
  if (!object)
    return std::nullopt;
  const auto resolved = doc.resolve(*object);
  // Returns a copy: changes to it reach the document only when a caller stores it with doc.set.
  if (const auto *d = resolved->dict_or_stream_dict())
    return *d;
  return std::nullopt;
}

std::optional<cos::Array> array_of(const Document &doc, const cos::Object *object) {
  if (!object)
    return std::nullopt;
  const auto resolved = doc.resolve(*object);
  if (const auto *a = resolved->as_array())
    return *a;
  return std::nullopt;
}

std::optional<Digest> digest_of(const cos::Object *object) {
  const auto *s = object ? object->as_string() : nullptr;
  // A digest is 64 hex digits of either case, two for each of the 32 bytes; another length or a
  // foreign character gives nothing.
  if (!s || s->bytes.size() != 64)
    return std::nullopt;
  Digest out;
  for (std::size_t i = 0; i < 32; ++i) {
    unsigned value = 0;
    for (std::size_t k = 0; k < 2; ++k) {
      const char c = s->bytes[2 * i + k];
      const int v = c >= '0' && c <= '9'   ? c - '0'
                    : c >= 'a' && c <= 'f' ? c - 'a' + 10
                    : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                           : -1;
      if (v < 0)
        return std::nullopt;
      // The first digit is the high half: "1f" gives 1 * 16 + 15 = 31.
      value = value * 16 + static_cast<unsigned>(v);
    }
    out[i] = static_cast<std::uint8_t>(value);
  }
  return out;
}

// Pictures an earlier rendering wrote on the pages that now stand, by their digest.
void seed_images(const Document &doc, const cos::Dict &root, std::map<Digest, cos::ObjRef> &out) {
  // Looks at the direct kids of the tree root only, without descending into nested page nodes. The
  // result lets the emitter start with pictures that already stand in the document.
  const auto kids = array_of(doc, root.get("Kids"));
  if (!kids)
    return;
  for (std::size_t i = 0; i < kids->size() && i < max_scanned_kids; ++i) {
    if (out.size() >= max_image_digests)
      return;
    if (!(*kids)[i].as_ref())
      continue;
    const auto page = dict_of(doc, &(*kids)[i]);
    if (!page)
      continue;
    const auto resources = dict_of(doc, page->get("Resources"));
    const auto xobjects = resources ? dict_of(doc, resources->get("XObject")) : std::nullopt;
    if (!xobjects)
      continue;
    for (const auto &entry : xobjects->iter()) {
      if (out.size() >= max_image_digests)
        return;
      const auto ref = entry.value.as_ref();
      if (!ref)
        continue;
      const auto object = doc.get(ref->num);
      const auto *stream = object->as_stream();
      if (!stream || stream->dict.name("Subtype") != "Image")
        continue;
      // Pictures without a readable digest are passed over. If two share a digest, emplace keeps
      // the first reference.
      if (const auto digest = digest_of(stream->dict.get("QvXfaSHA256")))
        out.emplace(*digest, *ref);
    }
  }
}

// Signed signatures of fields that are not the product of a rendering, by full name.
std::map<std::string, Signed> kept_signatures(const Document &doc, const cos::Dict &catalog) {
  std::map<std::string, Signed> out;
  const auto form = dict_of(doc, catalog.get("AcroForm"));
  const auto top = form ? array_of(doc, form->get("Fields")) : std::nullopt;
  if (!top)
    return out;
  struct Visit {
    cos::Object field;
    std::string parent_name;
    std::optional<std::string> parent_type;
    std::size_t depth;
  };
  // An explicit stack replaces recursion. Each entry carries the name and type of its parent,
  // because both are passed down a PDF field tree.
  std::vector<Visit> stack;
  for (const auto &f : *top)
    stack.push_back({f, "", std::nullopt, 0});
  std::size_t seen = 0;
  while (!stack.empty() && seen < max_scanned_fields) {
    Visit v = std::move(stack.back());
    stack.pop_back();
    const auto field = dict_of(doc, &v.field);
    if (!field)
      continue;
    ++seen;
    // Fields with this key come from a rendering. Leaving here also skips their kids, which are
    // pushed only at the end of the loop.
    if (field->contains("QvSom"))
      continue;
    std::string name = v.parent_name;
    // Partial names join with a dot: "sig" under "form" is "form.sig". A kid without its own T,
    // such as a bare widget, keeps the name of its parent.
    if (const auto *t = field->get("T"); t && t->as_string()) {
      const std::string own = t->as_string()->to_text();
      name = v.parent_name.empty() ? own : fmt::format("{}.{}", v.parent_name, own);
    }
    std::optional<std::string> type = v.parent_type;
    if (const auto ft = field->name("FT"))
      type = std::string(*ft);
    const auto kids = array_of(doc, field->get("Kids"));
    // Counts as signed only if V resolves to a dictionary. The first field visited under a name
    // wins; the stack takes the last entry of a list first.
    if (type == "Sig" && field->get("V") && dict_of(doc, field->get("V")) && !out.contains(name)) {
      Signed s{*field->get("V"), std::nullopt};
      // The appearance is the field's own, otherwise that of the first kid that has one. It stays
      // empty if neither exists.
      if (const auto *ap = field->get("AP"))
        s.appearance = *ap;
      else if (kids)
        for (const auto &kid : *kids)
          if (const auto k = dict_of(doc, &kid); k && k->get("AP")) {
            s.appearance = *k->get("AP");
            break;
          }
      out.emplace(name, std::move(s));
    }
    if (kids && v.depth < max_field_depth)
      for (const auto &kid : *kids)
        stack.push_back({kid, name, type, v.depth + 1});
  }
  return out;
}

XfaError not_a_dictionary(cos::ObjRef ref) {
  return XfaError::cos(folvex_cos::CosError::not_dictionary(ref.num, ref.gen));
}

std::optional<std::int64_t> whole(const cos::Object *o) {
  if (!o)
    return std::nullopt;
  if (const auto *i = std::get_if<std::int64_t>(&o->value()))
    return *i;
  // Accepts a real number only without a fraction: 3.0 gives 3, 2.5 nothing. The clamp comes
  // before the cast because converting a double outside the integer range is undefined.
  if (const auto *d = std::get_if<double>(&o->value()); d && std::isfinite(*d) &&
                                                       std::floor(*d) == *d)
    return static_cast<std::int64_t>(std::clamp(*d, -1e15, 1e15));
  return std::nullopt;
}

} // namespace

// Old pictures and signatures are collected first, then the pages are emitted, and only then are
// the faces, radio groups, page tree and AcroForm completed from what the emitter gathered. The
// steps depend on this order.
std::expected<Written, XfaError> write_form(Document &doc, const layout::Form &form) {
  const auto root_ref = doc.root();
  if (!root_ref)
    return std::unexpected(XfaError::template_error("the document has no catalog"));
  const auto catalog_object = doc.get(root_ref->num);
  if (!catalog_object->as_dict())
    return std::unexpected(XfaError::template_error("the catalog is not a dictionary"));
  // A working copy; entries set on it take effect only through the doc.set calls near the end.
  cos::Dict catalog = *catalog_object->as_dict();

  std::optional<cos::ObjRef> tree = catalog.reference("Pages");
  // A Pages entry that does not lead to a dictionary is treated as missing and gets a new tree.
  if (tree && !doc.get(tree->num)->as_dict())
    tree.reset();
  const bool new_tree = !tree;
  if (new_tree) {
    cos::Dict pages;
    pages.set("Type", cos::Object::name("Pages"));
    tree = doc.add(cos::Object(std::move(pages)));
    catalog.set("Pages", cos::Object(*tree));
  }

  Emitter e{doc};
  // Must run before the tree's Kids are replaced below, as the old pages are found through them. A
  // new tree has no Kids and adds nothing.
  if (const auto *old = doc.get(tree->num)->as_dict())
    seed_images(doc, *old, e.images);
  e.signed_fields = kept_signatures(doc, catalog);

  cos::Array kids;
  for (const auto &page : form.pages) {
    // Pages need the reference of the tree as their parent, so it has to exist by now. If one
    // fails, the function returns before the old Kids are replaced.
    auto ref = e.page(page, *tree);
    if (!ref)
      return std::unexpected(ref.error());
    kids.emplace_back(*ref);
  }
  // Has to wait for the last page: the subset of a face holds the glyphs of all pages, and its
  // reserved object is empty until now.
  e.embed_faces();
  // The buttons of a group may be spread over several pages, so its Kids are complete only after
  // all pages are out. V is written only if one of the buttons is on.
  for (const auto &[name, group] : e.radio_groups) {
    const auto object = doc.get(group.first.num);
    const auto *dict = object->as_dict();
    if (!dict)
      return std::unexpected(not_a_dictionary(group.first));
    cos::Dict g = *dict;
    cos::Array members;
    for (const auto &kid : group.second)
      members.emplace_back(kid);
    g.set("Kids", cos::Object(std::move(members)));
    if (auto on = e.radio_on.find(name); on != e.radio_on.end())
      g.set("V", cos::Object::name(on->second));
    doc.set(group.first.num, group.first.gen, cos::Object(std::move(g)));
  }

  const auto root_object = doc.get(tree->num);
  if (!root_object->as_dict())
    return std::unexpected(not_a_dictionary(*tree));
  cos::Dict pages = *root_object->as_dict();
  pages.set("Type", cos::Object::name("Pages"));
  pages.set("Kids", cos::Object(std::move(kids)));
  // The new pages hang directly under the root, so the count equals the number of kids.
  pages.set("Count", cos::Object(static_cast<std::int64_t>(form.pages.size())));
  // The root of a page tree has no parent.
  pages.remove("Parent");
  // Inherited by every page below: a placeholder's turn or crop must not reach the new pages.
  pages.remove("Rotate");
  pages.remove("CropBox");
  doc.set(tree->num, tree->gen, cos::Object(std::move(pages)));

  const cos::Object *acro_entry = catalog.get("AcroForm");
  const std::optional<cos::ObjRef> acro_ref = acro_entry ? acro_entry->as_ref() : std::nullopt;
  cos::Dict acro = dict_of(doc, acro_entry).value_or(cos::Dict{});
  // dict_of also accepts the dictionary of a stream. If the reference does not lead to a plain
  // dictionary, its content is discarded and a new form goes into the catalog below.
  if (acro_ref && !doc.get(acro_ref->num)->as_dict())
    acro = {};
  // Existing fields stay in front and the new ones are appended.
  cos::Array fields = array_of(doc, acro.get("Fields")).value_or(cos::Array{});
  for (const auto &f : e.fields)
    fields.emplace_back(f);
  acro.set("Fields", cos::Object(std::move(fields)));
  // DR and its Font entry may be references. Both are resolved, copied and stored back inline, so
  // a shared resource object is not altered.
  cos::Dict dr = dict_of(doc, acro.get("DR")).value_or(cos::Dict{});
  cos::Dict fonts = dict_of(doc, dr.get("Font")).value_or(cos::Dict{});
  // A font already registered under the same resource name is kept, since existing appearances may
  // refer to it.
  for (const auto &f : standard_fonts)
    if (!fonts.contains(f.resource))
      fonts.set(f.resource, cos::Object(standard_font(f.base)));
  if (!fonts.contains(dingbats.resource)) {
    cos::Dict z;
    z.set("Type", cos::Object::name("Font"));
    z.set("Subtype", cos::Object::name("Type1"));
    z.set("BaseFont", cos::Object::name(dingbats.base));
    fonts.set(dingbats.resource, cos::Object(std::move(z)));
  }
  // The faces the pages drew with, so that field appearances drawn later grow the same fonts.
  for (const auto &[face, font] : e.faces)
    fonts.set(font.resource, cos::Object(font.ref));
  dr.set("Font", cos::Object(std::move(fonts)));
  acro.set("DR", cos::Object(std::move(dr)));
  // An existing default appearance is respected. Size 0 in this one means automatic sizing in PDF.
  if (!acro.contains("DA"))
    acro.set("DA", cos::Object::string("/Helv 0 Tf 0 g"));

  // The report's warnings: the layout's (the reader's first), then the writer's, each once.
  cos::Array warnings;
  std::unordered_set<std::string> listed;
  for (const std::vector<std::string> *list : {&form.warnings, &std::as_const(e.warnings)})
    for (const auto &w : *list)
      if (warnings.size() < max_layout_warnings && listed.insert(w).second)
        warnings.emplace_back(cos::PdfString::text(w));
  // This record is what existing_layout reads back, so the keys and types in the two functions
  // must stay in step.
  cos::Dict record;
  record.set("Pages", cos::Object(static_cast<std::int64_t>(form.pages.size())));
  record.set("Fields", cos::Object(static_cast<std::int64_t>(e.field_count)));
  record.set("Warnings", cos::Object(std::move(warnings)));
  acro.set("QvXfaLayout", cos::Object(std::move(record)));

  // An indirect form is rewritten in place, and the catalog then needs storing only if it got a
  // new page tree. Otherwise the form is put inline into the catalog, which must be stored in
  // either case.
  if (acro_ref && doc.get(acro_ref->num)->as_dict()) {
    doc.set(acro_ref->num, acro_ref->gen, cos::Object(std::move(acro)));
    if (new_tree)
      doc.set(root_ref->num, root_ref->gen, cos::Object(std::move(catalog)));
  } else {
    catalog.set("AcroForm", cos::Object(std::move(acro)));
    doc.set(root_ref->num, root_ref->gen, cos::Object(std::move(catalog)));
  }
  // Returns the writer's warnings alone, without those of the layout that the record includes.
  // They are moved out, so this must stay the last use of e.warnings.
  return Written{std::move(e.warnings), form.pages.size(), e.field_count};
}

// Nothing is returned if no record is found. With a record present, missing or unreadable entries
// become zero counts or an empty list instead of a failure.
std::optional<Report> existing_layout(const Document &doc) {
  const auto root = doc.root();
  if (!root)
    return std::nullopt;
  const auto catalog = doc.get(root->num);
  const auto *c = catalog->as_dict();
  if (!c)
    return std::nullopt;
  const auto acro = dict_of(doc, c->get("AcroForm"));
  if (!acro || !acro->get("QvXfaLayout"))
    return std::nullopt;
  const auto record_object = doc.resolve(*acro->get("QvXfaLayout"));
  const auto *record = record_object->as_dict();
  if (!record)
    return std::nullopt;
  Report out;
  if (const auto list = array_of(doc, record->get("Warnings")))
    for (const auto &w : *list)
      if (const auto *s = w.as_string(); s && out.warnings.size() < max_layout_warnings)
        out.warnings.push_back(s->to_text());
  // The clamp runs on the signed value before the cast, so a recorded -3 becomes 0 and not a huge
  // unsigned number.
  out.pages = static_cast<std::uint64_t>(
      std::clamp<std::int64_t>(whole(record->get("Pages")).value_or(0), 0, max_recorded_pages));
  out.fields = static_cast<std::uint64_t>(
      std::clamp<std::int64_t>(whole(record->get("Fields")).value_or(0), 0, max_recorded_fields));
  return out;
}

} // namespace folvex_xfa::pdf
