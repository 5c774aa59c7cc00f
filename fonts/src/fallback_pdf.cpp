// A built-in face written as a Type0 font over a subset of its file.
#include "folvex/fonts/fallback_pdf.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <set>

#include <fmt/format.h>

#include "folvex/fonts/text.h"

namespace folvex_fonts::fallback {

namespace {

using folvex_cos::document::Document;
using folvex_cos::object::Array;
using folvex_cos::object::Dict;
using folvex_cos::object::Object;
using folvex_cos::object::ObjRef;

constexpr std::size_t bfchar_block = 100; // entries a ToUnicode bfchar block may hold

// Six capitals that tell one set of glyphs from another, as a subset font's name begins.
std::string subset_tag(const std::map<std::uint32_t, std::string> &glyphs) {
  std::uint64_t h = 1469598103934665603ull;
  // Only the ids are hashed, and the map yields them in ascending order, so equal sets give the
  // same tag whatever their texts.
  for (const auto &[id, text] : glyphs) {
    h = (h ^ id) * 1099511628211ull;
  }
  std::string tag;
  for (int i = 0; i < 6; ++i, h /= 26)
    tag.push_back(static_cast<char>('A' + h % 26));
  return tag;
}

// Maps two-byte glyph ids back to text for copying and searching. A glyph with empty text, such as
// a later glyph of a cluster, gets no entry.
std::string to_unicode_cmap(const std::map<std::uint32_t, std::string> &glyphs) {
  std::vector<std::pair<std::uint32_t, std::string>> entries;
  for (const auto &[id, text] : glyphs)
    if (!text.empty())
      entries.emplace_back(id, folvex_fonts::utf16_hex(text));
  std::string out = "/CIDInit /ProcSet findresource begin\n12 dict begin\nbegincmap\n"
                    "/CIDSystemInfo << /Registry (Adobe) /Ordering (UCS) /Supplement 0 >> def\n"
                    "/CMapName /Adobe-Identity-UCS def\n/CMapType 2 def\n"
                    "1 begincodespacerange\n<0000> <FFFF>\nendcodespacerange\n";
  // With 250 entries the blocks hold 100, 100 and 50, and each block states its own count first.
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

// Rounds to three decimals after scaling: 0.5561234 em becomes 556.123.
double thousandths(double em) { return std::round(em * 1000 * 1000) / 1000; }

// The objects of a font this writer made before, each checked to be of its kind and taken once.
struct Slots {
  std::optional<ObjRef> file, descriptor, cid, to_unicode;
};

// Follows the old font from its ToUnicode stream to the descendant font, its descriptor and the
// font file. The walk stops at the first link that does not fit; the slots beyond it stay empty,
// and put then adds new objects for them.
Slots slots_of(const Document &doc, const Dict *previous) {
  Slots out;
  if (!previous)
    return out;
  std::set<std::uint32_t> taken;
  const auto take = [&](std::optional<ObjRef> ref, auto &&fits) -> std::optional<ObjRef> {
    // An object number already taken is refused. If two keys named the same object, both new
    // objects would otherwise be written to it and the second would replace the first.
    if (!ref || taken.contains(ref->num))
      return std::nullopt;
    const auto object = doc.get(ref->num);
    if (!fits(*object))
      return std::nullopt;
    taken.insert(ref->num);
    return ref;
  };
  const auto dict_of_type = [](std::string_view type) {
    return [type](const Object &o) { return o.as_dict() && o.as_dict()->name("Type") == type; };
  };
  const auto stream = [](const Object &o) { return o.as_stream() != nullptr; };
  out.to_unicode = take(previous->reference("ToUnicode"), stream);
  const Object *descendants = previous->get("DescendantFonts");
  const auto list = descendants ? doc.resolve(*descendants) : nullptr;
  if (!list || !list->as_array() || list->as_array()->empty())
    return out;
  out.cid = take(list->as_array()->front().as_ref(), [](const Object &o) {
    const auto subtype = o.as_dict() ? o.as_dict()->name("Subtype") : std::nullopt;
    return subtype && (*subtype == "CIDFontType0" || *subtype == "CIDFontType2");
  });
  if (!out.cid)
    return out;
  // The check in take has already shown this object to be a dictionary, so as_dict can be
  // dereferenced here and for the descriptor below.
  const auto cid = doc.get(out.cid->num);
  out.descriptor =
      take(cid->as_dict()->reference("FontDescriptor"), dict_of_type("FontDescriptor"));
  if (!out.descriptor)
    return out;
  const auto descriptor = doc.get(out.descriptor->num);
  // Either key may supply the slot, whichever outline kind the new file has, since the descriptor
  // is rewritten with the right key.
  for (const char *key : {"FontFile2", "FontFile3"})
    if (!out.file)
      out.file = take(descriptor->as_dict()->reference(key), stream);
  return out;
}

// The object in its slot when there is one, else added.
ObjRef put(Document &doc, const std::optional<ObjRef> &slot, Object object) {
  if (!slot)
    return doc.add(std::move(object));
  // Keeping the number and generation lets existing references reach the new object.
  doc.set(slot->num, slot->gen, std::move(object));
  return *slot;
}

} // namespace

// Writes the font file, descriptor, descendant font and ToUnicode map into the document, each
// before the dictionary that refers to it. The Type0 dictionary itself is returned and not added,
// so the caller has to store it. An empty file gives a font with no embedded program.
Dict type0_font(const Face &face, const std::map<std::uint32_t, std::string> &glyphs,
                std::vector<std::uint8_t> file, Document &doc, const Dict *previous) {
  // The old objects must be walked before the first put, which may overwrite them.
  const Slots slots = slots_of(doc, previous);
  const std::string name = subset_tag(glyphs) + "+" + face.name;
  std::optional<ObjRef> file_ref;
  if (!file.empty()) {
    Dict file_dict;
    // CFF outlines go in as a whole OpenType file under FontFile3, which needs the Subtype;
    // TrueType goes under FontFile2, where Length1 is the size before compression.
    if (face.outlines_cff) {
      file_dict.set("Subtype", Object::name("OpenType"));
    } else {
      file_dict.set("Length1", Object(static_cast<std::int64_t>(file.size())));
    }
    const std::string_view data(reinterpret_cast<const char *>(file.data()), file.size());
    file_ref = put(doc, slots.file, flate(std::move(file_dict), data));
  }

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
  if (file_ref)
    descriptor.set(face.outlines_cff ? "FontFile3" : "FontFile2", Object(*file_ref));
  const ObjRef descriptor_ref = put(doc, slots.descriptor, Object(std::move(descriptor)));

  Array widths;
  // Groups consecutive ids into one run: ids 3, 4, 5 and 9 give 3 [w3 w4 w5] 9 [w9]. The inner
  // loop always takes at least one glyph, so the outer one moves on.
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
  // CIDToGIDMap applies to CIDFontType2 only, so a CFF face goes without it.
  if (!face.outlines_cff)
    cid.set("CIDToGIDMap", Object::name("Identity"));
  const ObjRef cid_ref = put(doc, slots.cid, Object(std::move(cid)));

  const ObjRef to_unicode = put(doc, slots.to_unicode, flate(Dict{}, to_unicode_cmap(glyphs)));
  Dict font;
  font.set("Type", Object::name("Font"));
  font.set("Subtype", Object::name("Type0"));
  font.set("BaseFont", Object::name(name));
  // Identity-H reads two bytes as the CID, which matches the four hex digits per glyph that
  // show_glyphs writes.
  font.set("Encoding", Object::name("Identity-H"));
  font.set("DescendantFonts", Object(Array{Object(cid_ref)}));
  font.set("ToUnicode", Object(to_unicode));
  return font;
}

std::string resource_name(const Face &face) {
  std::string out = "Fv";
  for (const char c : face.name)
    if (c != '-')
      out.push_back(c);
  return out;
}

// Builds TJ operators for shaped glyphs. A number in a TJ array moves the pen left by that many
// thousandths of the font size, so a shift to the right is negative. The pending correction is
// held back so that the one after a glyph and the one before the next merge into a single number.
std::string show_glyphs(const std::vector<Glyph> &glyphs, double size,
                        std::string (*number)(double)) {
  std::string out = "[";
  double pending = 0, rise = 0;
  for (const auto &g : glyphs) {
    pending -= g.x_offset * 1000;
    // Ts cannot stand inside the array, so a change of height writes the pending shift, closes the
    // array, sets the rise and opens another. The rise is multiplied by the size because Ts is not
    // scaled by the font size.
    if (g.y_offset != rise) {
      if (pending != 0)
        out += number(pending);
      pending = 0;
      rise = g.y_offset;
      out += fmt::format("] TJ {} Ts [", number(rise * size));
    }
    if (pending != 0)
      out += number(pending);
    out += fmt::format("<{:04X}>", g.id & 0xFFFF);
    // Undoes the offset and replaces the font's width with the shaped advance. With width 0.6,
    // advance 0.5 and offset 0.1, -100 goes before the glyph and 200 after it: 0.1 + 0.6 - 0.2 =
    // 0.5.
    pending = (g.width - g.advance + g.x_offset) * 1000;
  }
  // The last correction is written too, so that the pen ends at the full advance of the run.
  if (pending != 0)
    out += number(pending);
  out += "] TJ\n";
  // The rise stays in force after TJ, so it is set back for whatever text follows.
  if (rise != 0)
    out += "0 Ts\n";
  return out;
}

} // namespace folvex_fonts::fallback
