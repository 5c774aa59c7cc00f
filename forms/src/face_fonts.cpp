// The built-in faces' fonts of a document: a Type0 font per face with Identity-H codes that are
// the face's glyph ids, a font file cut down to the glyphs drawn (kept at their ids, so codes
// written earlier stay valid as the font grows), widths and a ToUnicode map, so that every
// reader draws and extracts the field's text.
#include <fmt/format.h>

#include "appearance_faces.h"
#include "author_support.h"
#include "folvex/fonts/pdf.h"
#include "folvex/fonts/text.h"
#include "folvex/forms/appearance.h"
#include "folvex/forms/read.h"

namespace folvex_forms::appearance {

namespace faces {

namespace {

using folvex_cos::document::Document;
using folvex_cos::object::Array;
using folvex_cos::object::Dict;
using folvex_cos::object::Object;
using folvex_cos::object::ObjRef;

constexpr std::size_t bfchar_block = 100; // entries a ToUnicode bfchar block may hold

thread_local FaceFonts *current = nullptr;

std::string resource_of(const Face &face) {
  std::string out = "Fv";
  for (const char c : face.name)
    if (c != '-')
      out.push_back(c);
  return out;
}

// Six capitals that tell one set of glyphs from another, as a subset font's name begins.
std::string subset_tag(const std::map<std::uint32_t, std::string> &glyphs) {
  std::uint64_t h = 1469598103934665603ull;
  for (const auto &[id, text] : glyphs) {
    h = (h ^ id) * 1099511628211ull;
  }
  std::string tag;
  for (int i = 0; i < 6; ++i, h /= 26)
    tag.push_back(static_cast<char>('A' + h % 26));
  return tag;
}

std::string to_unicode_cmap(const std::map<std::uint32_t, std::string> &glyphs) {
  std::vector<std::pair<std::uint32_t, std::string>> entries;
  for (const auto &[id, text] : glyphs)
    if (!text.empty())
      entries.emplace_back(id, folvex_fonts::utf16_hex(text));
  std::string out = "/CIDInit /ProcSet findresource begin\n12 dict begin\nbegincmap\n"
                    "/CIDSystemInfo << /Registry (Adobe) /Ordering (UCS) /Supplement 0 >> def\n"
                    "/CMapName /Adobe-Identity-UCS def\n/CMapType 2 def\n"
                    "1 begincodespacerange\n<0000> <FFFF>\nendcodespacerange\n";
  for (std::size_t i = 0; i < entries.size(); i += bfchar_block) {
    const std::size_t end = std::min(entries.size(), i + bfchar_block);
    out += fmt::format("{} beginbfchar\n", end - i);
    for (std::size_t k = i; k < end; ++k)
      out += fmt::format("<{:04X}> <{}>\n", entries[k].first, entries[k].second);
    out += "endbfchar\n";
  }
  out += "endcmap\nCMapName currentdict /CMap defineresource pop\nend\nend\n";
  return out;
}

Object flate(Dict dict, std::string_view data) {
  const auto *bytes = reinterpret_cast<const std::uint8_t *>(data.data());
  return Object(folvex_cos::object::Stream::flate(std::move(dict), {bytes, data.size()}));
}

double thousandths(double em) { return std::round(em * 1000 * 1000) / 1000; }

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

Dict font_dict(const Face &face, const std::map<std::uint32_t, std::string> &glyphs,
               std::vector<std::uint8_t> file, Document &doc) {
  const std::string name = subset_tag(glyphs) + "+" + face.name;
  Dict file_dict;
  if (face.outlines_cff) {
    file_dict.set("Subtype", Object::name("OpenType"));
  } else {
    file_dict.set("Length1", Object(static_cast<std::int64_t>(file.size())));
  }
  const std::string_view data(reinterpret_cast<const char *>(file.data()), file.size());
  const ObjRef file_ref = doc.add(flate(std::move(file_dict), data));

  Dict descriptor;
  descriptor.set("Type", Object::name("FontDescriptor"));
  descriptor.set("FontName", Object::name(name));
  descriptor.set("Flags", Object(4));
  descriptor.set("FontBBox", Object(Array{Object(0), Object(thousandths(face.descent)),
                                          Object(1000), Object(thousandths(face.ascent))}));
  descriptor.set("ItalicAngle", Object(0));
  descriptor.set("Ascent", Object(thousandths(face.ascent)));
  descriptor.set("Descent", Object(thousandths(face.descent)));
  descriptor.set("CapHeight", Object(700));
  descriptor.set("StemV", Object(80));
  descriptor.set(face.outlines_cff ? "FontFile3" : "FontFile2", Object(file_ref));
  const ObjRef descriptor_ref = doc.add(Object(std::move(descriptor)));

  Array widths;
  for (auto it = glyphs.begin(); it != glyphs.end();) {
    Array run;
    const std::uint32_t first = it->first;
    std::uint32_t next = first;
    for (; it != glyphs.end() && it->first == next; ++it, ++next)
      run.push_back(Object(thousandths(folvex_fonts::fallback::glyph_width(face, it->first))));
    widths.push_back(Object(static_cast<std::int64_t>(first)));
    widths.push_back(Object(std::move(run)));
  }
  Dict system;
  system.set("Registry", Object::string("Adobe"));
  system.set("Ordering", Object::string("Identity"));
  system.set("Supplement", Object(0));
  Dict cid;
  cid.set("Type", Object::name("Font"));
  cid.set("Subtype", Object::name(face.outlines_cff ? "CIDFontType0" : "CIDFontType2"));
  cid.set("BaseFont", Object::name(name));
  cid.set("CIDSystemInfo", Object(std::move(system)));
  cid.set("FontDescriptor", Object(descriptor_ref));
  cid.set("DW", Object(1000));
  cid.set("W", Object(std::move(widths)));
  if (!face.outlines_cff)
    cid.set("CIDToGIDMap", Object::name("Identity"));
  const ObjRef cid_ref = doc.add(Object(std::move(cid)));

  const ObjRef to_unicode = doc.add(flate(Dict{}, to_unicode_cmap(glyphs)));
  Dict font;
  font.set("Type", Object::name("Font"));
  font.set("Subtype", Object::name("Type0"));
  font.set("BaseFont", Object::name(name));
  font.set("Encoding", Object::name("Identity-H"));
  font.set("DescendantFonts", Object(Array{Object(cid_ref)}));
  font.set("ToUnicode", Object(to_unicode));
  return font;
}

} // namespace

std::pair<std::string, ObjRef> FaceFonts::font(const Face &face) {
  if (auto it = entries_.find(&face); it != entries_.end())
    return {it->second.resource, it->second.ref};
  Entry entry;
  entry.resource = resource_of(face);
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
    doc_->set(entry.ref.num, entry.ref.gen,
              Object(font_dict(*face, entry.glyphs, std::move(*file), *doc_)));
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
