// Annotations, tab order, fonts and field descriptions of the selected pages.
#include "page_rules.h"

#include <array>
#include <set>

#include <fmt/format.h>

namespace folvex_a11y {

namespace {

using folvex_cos::object::Dict;
using folvex_cos::object::Object;
using folvex_cos::object::ObjRef;

// Checks annotations, tab order, fonts and field tooltips, and turns a problem into a Finding that
// holds the zero-based page index and a message with the page number counted from 1. evaluate
// picks the method for a rule; three rules share untagged_annotations, which in_scope narrows to
// the right subtypes. An empty vector means the rule ran and found nothing, while no value means
// the rule isn't handled here. The annotation methods walk the selected pages, but fonts takes its
// pages from the scan.
constexpr std::size_t max_field_chain = 64; // longer Parent chains are loops
constexpr std::size_t identity_prefix = 8;  // "Identity" begins every identity CMap name

constexpr std::array<std::string_view, 5> multimedia = {"Screen", "3D", "Movie", "Sound",
                                                        "RichMedia"};

bool is_multimedia(std::string_view subtype) {
  for (const auto m : multimedia)
    if (m == subtype)
      return true;
  return false;
}

// Splits the annotations so that none is reported under two rules: Widget goes to form fields, the
// multimedia list to multimedia, and the rest, including an annotation without a subtype, to
// tagged annotations. PrinterMark falls in none of them.
bool in_scope(Rule rule, std::optional<std::string_view> subtype) {
  switch (rule) {
  case Rule::TaggedMultimedia:
    return subtype && is_multimedia(*subtype);
  case Rule::TaggedFormFields:
    return subtype == "Widget";
  default: // tagged annotations
    return !subtype ||
           (*subtype != "Widget" && *subtype != "PrinterMark" && !is_multimedia(*subtype));
  }
}

bool accepted_type0(const folvex_cos::document::Document &document, const Dict &font) {
  // An Identity encoding such as Identity-H maps codes straight to glyph selectors and says
  // nothing about Unicode. An absent encoding, or one that isn't a name, is left for the character
  // collection below to decide.
  if (const Object *encoding = font.get("Encoding")) {
    const auto resolved = document.resolve(*encoding);
    const auto name = resolved->as_name();
    if (name && name->size() >= identity_prefix && name->starts_with("Identity"))
      return false;
  }
  const Object *descendants = font.get("DescendantFonts");
  if (!descendants)
    return false;
  const auto list = document.resolve(*descendants);
  const auto *array = list->as_array();
  if (!array || array->empty())
    return false;
  const auto first = document.resolve((*array)[0]);
  const Dict *descendant = first->as_dict();
  const Object *info = descendant ? descendant->get("CIDSystemInfo") : nullptr;
  if (!info)
    return false;
  const auto info_object = document.resolve(*info);
  const Dict *info_dict = info_object->as_dict();
  const Object *ordering = info_dict ? info_dict->get("Ordering") : nullptr;
  if (!ordering)
    return false;
  const auto ordering_object = document.resolve(*ordering);
  const auto *text = ordering_object->as_string();
  if (!text)
    return false;
  // These collections have published tables from CIDs to Unicode, so text can be recovered without
  // a ToUnicode map. Another ordering, such as Identity, has none.
  for (const std::string_view known : {"CNS1", "GB1", "Japan1", "Korea1", "KR"})
    if (text->bytes == known)
      return true;
  return false;
}

bool accepted_simple(const folvex_cos::document::Document &document, const Dict &font) {
  if (const Object *encoding = font.get("Encoding")) {
    const auto resolved = document.resolve(*encoding);
    if (resolved->as_name() || resolved->as_dict())
      return true;
  }
  const Object *descriptor_entry = font.get("FontDescriptor");
  if (!descriptor_entry)
    return true;
  const auto descriptor = document.resolve(*descriptor_entry);
  const Dict *d = descriptor->as_dict();
  if (!d)
    return true;
  const Object *flags = d->get("Flags");
  const auto value = flags ? flags->as_int() : std::nullopt;
  // Bit value 4 is the Symbolic flag of a PDF font descriptor. Flags 32 has it clear and passes;
  // Flags 4 has it set, and then just the two standard symbol fonts below pass, as their built-in
  // encodings are known.
  if (!value || (*value & 4) == 0)
    return true;
  const auto base = font.name("BaseFont");
  return base == "ZapfDingbats" || base == "Symbol";
}

// ToUnicode settles the matter for a font of any subtype, so it is tested first. Without it a
// Type3 font needs an Encoding, since its glyph names are its own.
bool accepted_font(const folvex_cos::document::Document &document, const Dict &font) {
  if (font.contains("ToUnicode"))
    return true;
  const auto subtype = font.name("Subtype");
  if (subtype == "Type3")
    return font.contains("Encoding");
  if (subtype == "Type0")
    return accepted_type0(document, font);
  return accepted_simple(document, font);
}

// Climbs from the field to the root, collecting names leaf first, then joins them in reverse: T
// "street" under a parent "address" gives "address.street". Ancestors without a T add no part, and
// the bound on steps ends a circular Parent chain.
std::string full_name(const folvex_cos::document::Document &document, ObjRef field) {
  std::vector<std::string> parts;
  std::optional<ObjRef> at = field;
  for (std::size_t i = 0; at && i < max_field_chain; ++i) {
    const auto object = document.get(at->num);
    const Dict *dict = object->dict_or_stream_dict();
    if (!dict)
      break;
    if (auto t = content::text_of(document, *dict, "T"))
      parts.push_back(std::move(*t));
    at = dict->reference("Parent");
  }
  std::string name;
  for (auto it = parts.rbegin(); it != parts.rend(); ++it) {
    if (!name.empty())
      name += '.';
    name += *it;
  }
  return name;
}

} // namespace

std::optional<std::vector<Finding>> PageRules::evaluate(Rule rule,
                                                        const content::Scan &scan) const {
  switch (rule) {
  case Rule::TaggedAnnotations:
  case Rule::TaggedMultimedia:
  case Rule::TaggedFormFields:
    return untagged_annotations(rule);
  case Rule::TabOrder:
    return tab_order();
  case Rule::CharacterEncoding:
    return fonts(scan);
  case Rule::FieldDescriptions:
    return field_descriptions();
  default:
    return std::nullopt;
  }
}

std::vector<Finding> PageRules::untagged_annotations(Rule rule) const {
  std::vector<Finding> findings;
  for (const std::size_t index : selected)
    for (const auto &annot : content::page_rule(document, pages[index].dict)) {
      const auto subtype = annot.dict.name("Subtype");
      if (!in_scope(rule, subtype))
        continue;
      // StructParent counts only in a tagged document; without a structure tree the key leads
      // nowhere, so each annotation in scope becomes a finding.
      if (tagged && annot.dict.contains("StructParent"))
        continue;
      const std::string what =
          subtype == "Widget"
              ? std::string("Form field")
              : fmt::format("{} annotation", subtype ? content::utf8_of(*subtype) : "Unknown");
      findings.push_back({index, fmt::format("{} on page {} isn't tagged", what, index + 1)});
    }
  return findings;
}

std::vector<Finding> PageRules::tab_order() const {
  std::vector<Finding> findings;
  for (const std::size_t index : selected) {
    const auto &page = pages[index].dict;
    if (content::page_rule(document, page).empty() || page.name("Tabs") == "S")
      continue;
    findings.push_back({index, fmt::format("Page {} doesn't tab in structure order", index + 1)});
  }
  return findings;
}

std::vector<Finding> PageRules::fonts(const content::Scan &scan) const {
  std::vector<Finding> findings;
  std::set<ObjRef> examined;
  for (const auto &[page, refs] : scan.fonts)
    for (const ObjRef ref : refs) {
      // Marked before the test, so a font used on several pages is judged once and reported on the
      // first page that lists it.
      if (!examined.insert(ref).second)
        continue;
      const auto object = document.get(ref.num);
      const Dict *font = object->dict_or_stream_dict();
      if (!font || accepted_font(document, *font))
        continue;
      const auto base = font->name("BaseFont");
      findings.push_back(
          {page, fmt::format("Font {} on page {} doesn't map its characters to Unicode",
                             base ? content::utf8_of(*base) : "(unnamed)", page + 1)});
    }
  return findings;
}

std::vector<Finding> PageRules::field_descriptions() const {
  std::vector<Finding> findings;
  std::set<ObjRef> examined;
  for (const std::size_t index : selected)
    for (const auto &annot : content::page_rule(document, pages[index].dict)) {
      if (annot.dict.name("Subtype") != "Widget")
        continue;
      // A widget with its own T is the field itself. One without is a mere appearance of its
      // parent field, as with the buttons of a radio group, so the tooltip is looked up on the
      // parent.
      std::optional<ObjRef> field =
          annot.dict.contains("T") ? std::optional(annot.ref) : annot.dict.reference("Parent");
      // Several widgets of one field share this reference and yield at most one finding, on the
      // first selected page that shows the field.
      if (!field || !examined.insert(*field).second)
        continue;
      const auto object = document.get(field->num);
      const Dict *dict = object->dict_or_stream_dict();
      if (dict && content::text_of(document, *dict, "TU"))
        continue;
      findings.push_back({index, fmt::format("Field \"{}\" on page {} has no description (tooltip)",
                                             full_name(document, *field), index + 1)});
    }
  return findings;
}

} // namespace folvex_a11y
