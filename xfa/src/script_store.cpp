// The document's side of the script support: its template and data, the AcroForm field of each
// SOM expression, and the overrides kept under QvXfaOverrides.
#include <unordered_set>

#include <fmt/core.h>

#include "folvex/cos/utf8.h"
#include "folvex/xfa/packets.h"
#include "folvex/xfa/parse.h"
#include "folvex/xfa/script.h"

namespace folvex_xfa::script {

namespace {

using folvex_cos::object::Dict;
using folvex_cos::object::Object;
using folvex_cos::object::ObjRef;

// Connects the script support to what the document stores. The template and data are parsed from
// the XFA packets; fields_by_som walks the AcroForm field tree to map SOM expressions to full
// field names; overrides and set_overrides read and write two string maps, presence and access, in
// the AcroForm dictionary. apply_overrides then changes a copy of the template, finding a node's
// entry by the SOM that child_som builds on the way down, so stored keys must be spelled exactly
// as child_som spells them.
const Dict *resolved_dict(const folvex_cos::document::Document &doc, const Object *entry,
                          folvex_cos::document::SharedObject &hold) {
  if (!entry)
    return nullptr;
  // The returned pointer points into this object, so the caller must keep hold alive as long as it
  // uses the dictionary.
  hold = doc.resolve(*entry);
  return hold ? hold->dict_or_stream_dict() : nullptr;
}

// Records the full name of each field that has both a T and a QvSom, then goes down its Kids. The
// name joins the T texts with dots: T "b" under parent "a" gives "a.b".
void map_fields(const folvex_cos::document::Document &doc, ObjRef ref, const std::string &parent,
                int depth, std::unordered_set<std::uint32_t> &seen,
                std::unordered_map<std::string, std::string> &out) {
  if (out.size() > max_mapped_fields || depth > max_walk_depth)
    return;
  // A dictionary listed twice (in its own Kids, or under two parents) is walked once.
  if (!seen.insert(ref.num).second)
    return;
  const auto object = doc.get(ref.num);
  const Dict *dict = object ? object->dict_or_stream_dict() : nullptr;
  if (!dict)
    return;
  const auto own = data::text_of(doc, *dict, "T");
  // A dictionary without a T, such as a bare widget, adds no name part: its kids continue with the
  // parent's name, and it gets no entry itself.
  const std::string name = !own ? parent : parent.empty() ? *own : parent + "." + *own;
  if (own)
    if (auto som = data::text_of(doc, *dict, "QvSom"))
      out[std::move(*som)] = name;
  // Kids written as direct dictionaries are passed over: the walk goes by object number, which
  // seen needs.
  if (const Object *kids_entry = dict->get("Kids")) {
    const auto kids = doc.resolve(*kids_entry);
    if (const auto *array = kids ? kids->as_array() : nullptr)
      for (const Object &kid : *array)
        if (const auto r = kid.as_ref())
          map_fields(doc, *r, name, depth + 1, seen, out);
  }
}

void read_map(const folvex_cos::document::Document &doc, const Dict &stored,
              std::string_view key, std::map<std::string, std::string> &out) {
  folvex_cos::document::SharedObject hold;
  const Dict *dict = resolved_dict(doc, stored.get(key), hold);
  // resolved_dict also accepts a stream's dictionary; here a plain dictionary is required. A
  // non-null dict means that hold is set, so it can be followed.
  if (!dict || !hold->as_dict())
    return;
  std::size_t n = 0;
  for (const auto &entry : dict->iter()) {
    // Entries that are not strings use up the limit too.
    if (n++ == max_override_entries)
      break;
    if (const auto *s = entry.value.as_string()) {
      std::string k;
      // The key is decoded and written again as UTF-8, the form in which it is looked up. If two
      // keys come out equal, the later entry wins.
      folvex_cos::utf8::for_each(entry.key, [&](char32_t c, std::size_t, std::size_t) {
        folvex_cos::utf8::append(k, c);
      });
      out[std::move(k)] = s->to_text();
    }
  }
}

// Stops at the same limit as read_map, so whatever is written can be read back whole. Beyond the
// limit the entries that come last in the map's key order are dropped.
Object stored_map(const std::map<std::string, std::string> &map) {
  Dict dict;
  std::size_t n = 0;
  for (const auto &[som, value] : map) {
    if (n++ == max_override_entries)
      break;
    dict.set(som, Object(folvex_cos::object::PdfString::text(value)));
  }
  return Object(std::move(dict));
}

model::Presence presence_named(std::string_view text) {
  text = folvex_cos::utf8::trim_white_space(text);
  if (text == "hidden")
    return model::Presence::Hidden;
  if (text == "inactive")
    return model::Presence::Inactive;
  if (text == "invisible")
    return model::Presence::Invisible;
  // An unknown word counts as visible, so such an override still replaces the template's presence.
  return model::Presence::Visible;
}

model::Access access_named(std::string_view text) {
  if (text == "nonInteractive")
    return model::Access::NonInteractive;
  if (text == "protected")
    return model::Access::Protected;
  if (text == "readOnly")
    return model::Access::ReadOnly;
  // As with presence, an unknown word does not leave the template's value but sets Open.
  return model::Access::Open;
}

void override_presence(const Overrides &o, const std::string &som, model::Presence &presence) {
  if (const auto it = o.presence.find(som); it != o.presence.end())
    presence = presence_named(it->second);
}

// Names counted as they are met: each node's index among its earlier same-named siblings.
struct NameCounter {
  std::unordered_map<std::string, std::uint32_t> seen;
  // Siblings named A, B, A get 0, 0, 1. An unnamed node gets 0 and counts for nobody.
  std::uint32_t next(const std::optional<std::string> &name) {
    return name ? seen[*name]++ : 0;
  }
};

// Applies the overrides to one list of siblings and, through subforms and areas, to what lies
// below. prefix is the SOM of the node holding the list: under "form[0]" the second "Row" becomes
// "form[0].Row[1]".
void apply_to(std::vector<model::Node> &nodes, const std::string &prefix, const Overrides &o,
              int depth) {
  if (depth > max_walk_depth || nodes.empty())
    return;
  // One counter per list, so the indices start again at 0 in each container.
  NameCounter counter;
  for (model::Node &node : nodes) {
    model::Common &common = node.common();
    const std::uint32_t index = counter.next(common.name);
    std::optional<std::string> name = common.name;
    if (!name && node.as<model::Field>())
      name = "field";
    if (!name && node.as<model::ExclGroup>())
      name = "group";
    // Any other unnamed node gets the parent's SOM unchanged. It therefore takes the parent's
    // presence override as well, and its children are named as if they stood in the parent.
    const std::string som = child_som(prefix, name, index);
    override_presence(o, som, common.presence);
    if (auto *s = node.as<model::Subform>()) {
      apply_to(s->children, som, o, depth + 1);
    } else if (auto *a = node.as<model::Area>()) {
      apply_to(a->children, som, o, depth + 1);
    } else if (auto *f = node.as<model::Field>()) {
      if (const auto it = o.access.find(som); it != o.access.end())
        f->access = access_named(it->second);
    } else if (auto *g = node.as<model::ExclGroup>()) {
      // The group's fields are counted among themselves, apart from the group's siblings, and
      // their SOMs start with the group's.
      NameCounter members;
      for (model::Field &member : g->fields) {
        const std::uint32_t k = members.next(member.common.name);
        override_presence(o, child_som(som, member.common.name.value_or("field"), k),
                          member.common.presence);
      }
    }
  }
}

// Whether the text is only white space, read no further than its first other character (the
// packets' text may be tens of megabytes).
bool blank_text(std::string_view text) {
  // Steps by decoded character rather than by byte, so white space of several bytes counts as
  // well. Empty text is blank.
  for (std::size_t at = 0; at < text.size();) {
    const auto d = folvex_cos::utf8::decode_at(text, at);
    if (!folvex_cos::utf8::is_white_space(d.c))
      return false;
    at += d.length;
  }
  return true;
}

} // namespace

// Gives "form[0]" for an empty parent, the name "form" and index 0, and "form[0].Row[1]" for the
// parent "form[0]", "Row" and 1. Without a name the index is ignored and the parent comes back as
// it is.
std::string child_som(std::string_view parent, const std::optional<std::string> &name,
                      std::uint32_t index) {
  if (!name)
    return std::string(parent);
  if (parent.empty())
    return fmt::format("{}[{}]", *name, index);
  return fmt::format("{}.{}[{}]", parent, *name, index);
}

std::expected<model::Template, XfaError> template_of(const folvex_cos::document::Document &doc) {
  // The data never holds the template: it is left out of the text parsed, unless the packets
  // only read as XML with it.
  if (auto without = packets::read_packets_without(doc, "datasets"); without && *without)
    if (!blank_text((*without)->text))
      if (auto parsed = parse::parse((*without)->text))
        return std::move(parsed->form);
  // Reached when the shorter text could not be read, was blank or did not parse. That first
  // failure is not reported: the errors returned below are those of the full text.
  auto packets = packets::read_packets(doc);
  if (!packets)
    return std::unexpected(std::move(packets.error()));
  if (!*packets)
    return std::unexpected(XfaError::not_xfa());
  if (blank_text((*packets)->text))
    return std::unexpected(XfaError::template_error("the XFA packets hold no template"));
  auto parsed = parse::parse((*packets)->text);
  if (!parsed)
    return std::unexpected(std::move(parsed.error()));
  return std::move(parsed->form);
}

// Packets that cannot be read and packets that are absent both give nullopt, so a caller cannot
// tell them apart.
std::optional<data::DataNode> data_of(const folvex_cos::document::Document &doc) {
  const auto packets = packets::read_packets(doc);
  if (!packets || !*packets)
    return std::nullopt;
  return data::parse_datasets((*packets)->text);
}

std::optional<AcroForm> acroform(const folvex_cos::document::Document &doc) {
  const auto root = doc.trailer.reference("Root");
  if (!root)
    return std::nullopt;
  const auto catalog = doc.get(root->num);
  const Dict *cat = catalog ? catalog->dict_or_stream_dict() : nullptr;
  const Object *entry = cat ? cat->get("AcroForm") : nullptr;
  if (!entry)
    return std::nullopt;
  const auto form = doc.resolve(*entry);
  const Dict *dict = form ? form->as_dict() : nullptr;
  if (!dict)
    return std::nullopt;
  // The dictionary is a copy, so changes to it reach the document only when the caller writes it
  // back. The reference is empty when the form stands directly in the catalog, which decides where
  // to write.
  return AcroForm{entry->as_ref(), *dict};
}

std::unordered_map<std::string, std::string>
fields_by_som(const folvex_cos::document::Document &doc) {
  std::unordered_map<std::string, std::string> out;
  const auto form = acroform(doc);
  const Object *fields_entry = form ? form->dict.get("Fields") : nullptr;
  if (!fields_entry)
    return out;
  const auto fields = doc.resolve(*fields_entry);
  const auto *array = fields ? fields->as_array() : nullptr;
  if (!array)
    return out;
  // Shared by all top-level fields, so a field reachable from two of them keeps the name of the
  // first path walked.
  std::unordered_set<std::uint32_t> seen;
  for (const Object &element : *array)
    if (const auto r = element.as_ref())
      map_fields(doc, *r, "", 0, seen, out);
  return out;
}

Overrides overrides(const folvex_cos::document::Document &doc) {
  Overrides out;
  const auto form = acroform(doc);
  if (!form)
    return out;
  // Must outlive both read_map calls, since stored points into it.
  folvex_cos::document::SharedObject hold;
  const Dict *stored = resolved_dict(doc, form->dict.get("QvXfaOverrides"), hold);
  if (!stored)
    return out;
  read_map(doc, *stored, "Presence", out.presence);
  read_map(doc, *stored, "Access", out.access);
  return out;
}

// Replaces the whole stored dictionary rather than merging into it, so o must hold the overrides
// to be kept as well as the new ones.
std::expected<void, XfaError> set_overrides(folvex_cos::document::Document &doc,
                                            const Overrides &o) {
  const auto root = doc.trailer.reference("Root");
  auto form = acroform(doc);
  // Without a catalog reference or an AcroForm nothing is stored, and the call still succeeds.
  if (!root || !form)
    return {};
  // With no overrides left the key itself goes, so no empty dictionary stays behind.
  if (o.empty()) {
    form->dict.remove("QvXfaOverrides");
  } else {
    Dict stored;
    if (!o.presence.empty())
      stored.set("Presence", stored_map(o.presence));
    if (!o.access.empty())
      stored.set("Access", stored_map(o.access));
    form->dict.set("QvXfaOverrides", Object(std::move(stored)));
  }
  // An indirect form is written back under its own number and generation, so references to it
  // still hold; a direct one has no object of its own, and the catalog must be updated instead.
  if (form->reference) {
    doc.set(form->reference->num, form->reference->gen, Object(std::move(form->dict)));
    return {};
  }
  auto updated = doc.update_dict(*root, [&](Dict &catalog) {
    catalog.set("AcroForm", Object(std::move(form->dict)));
  });
  if (!updated)
    return std::unexpected(XfaError::cos(std::move(updated.error())));
  return {};
}

// Works on a copy: the template passed in keeps its values and can serve again with other
// overrides.
model::Template apply_overrides(const model::Template &form, const Overrides &o) {
  model::Template out = form;
  if (o.empty())
    return out;
  // The root is walked as the only node of a list with an empty prefix.
  const std::string som = child_som("", out.root.common.name, 0);
  override_presence(o, som, out.root.common.presence);
  // Starts at depth 1, the root itself being level 0.
  apply_to(out.root.children, som, o, 1);
  return out;
}

} // namespace folvex_xfa::script
