// The PDF/A check: metadata, encryption, colour, catalog actions, pages, one pass over every
// object, the annotations written inside pages' Annots, then the fonts the pages and the form's
// fields use, in that order; later duplicates of an issue are dropped.
#include <algorithm>
#include <cmath>
#include <string_view>
#include <unordered_set>

#include <fmt/format.h>

#include "folvex/cos/utf8.h"
#include "folvex/model/pages.h"
#include "folvex/preflight/verify.h"
#include "folvex/preflight/xmp.h"
#include "content_walk.h"
#include "preflight_internal.h"

namespace folvex_preflight {

namespace {

using namespace detail;

constexpr double zero_extent = 0.000001; // an annotation this small shows nothing
constexpr std::string_view identification_clause = "6.6.4";

// The issues, de-duplicated on (message, clause, page) as they come.
class Issues {
 public:
  void add(std::string message, const char *clause, bool fixable,
           std::optional<std::size_t> page = std::nullopt) {
    std::string key = fmt::format("{}\x1f{}\x1f{}", message, clause,
                                  page ? static_cast<long long>(*page) : -1LL);
    if (!seen_.insert(std::move(key)).second)
      return;
    report_.issues.push_back(Issue{page, std::move(message), clause, fixable});
  }
  Report take() { return std::move(report_); }

 private:
  Report report_;
  std::unordered_set<std::string> seen_;
};

std::string shown_name(std::string_view bytes) { return folvex_cos::utf8::lossy(bytes); }

// The information dictionary's title as text, empty text included.
std::optional<std::string> info_title(const Document &document) {
  const Object *entry = document.trailer.get("Info");
  if (!entry)
    return std::nullopt;
  const auto info = document.resolve(*entry);
  const Dict *dict = info->dict_or_stream_dict();
  const Object *stored = dict ? dict->get("Title") : nullptr;
  if (!stored)
    return std::nullopt;
  const auto title = document.resolve(*stored);
  if (const auto *string = title->as_string())
    return string->to_text();
  return std::nullopt;
}

void check_metadata(const Document &document, bool pdfa3, Issues &issues) {
  const auto packet = metadata(document);
  if (!packet) {
    issues.add("The document has no XMP metadata", "6.6.2.1", true);
    return;
  }
  const auto part = xmp::value(*packet, "pdfaid:part");
  auto conformance = xmp::value(*packet, "pdfaid:conformance");
  if (conformance)
    conformance = ascii_upper(std::move(*conformance));
  if (part != std::string(pdfa3 ? "3" : "2") || conformance != std::string("B"))
    issues.add(fmt::format("The metadata doesn't identify the file as {}", level_label(pdfa3)),
               identification_clause.data(), true);
  const auto title = info_title(document);
  const auto xmp_title = xmp::value(*packet, "dc:title");
  if (title && xmp_title && *title != *xmp_title)
    issues.add("The title in the metadata and the document information differ", "6.6.3", true);
}

void check_colour(const Document &document, const DeviceColourUse &use, Issues &issues) {
  const IntentProfile intent = pdfa_intent_profile(document);
  if (!intent.present) {
    if (use.gray || use.rgb || use.cmyk)
      issues.add("Device colour is used, but there is no PDF/A output intent", "6.2.3", !use.cmyk);
    if (use.cmyk)
      issues.add("DeviceCMYK is used: it needs a CMYK output intent (not added automatically)",
                 "6.2.4.3", false);
    return;
  }
  if (use.cmyk && !use.default_cmyk && intent.components != 4)
    issues.add("DeviceCMYK is used, but the PDF/A output intent isn't a CMYK profile", "6.2.4.3",
               false);
  if (use.rgb && !use.default_rgb && intent.components != 3)
    issues.add("DeviceRGB is used, but the PDF/A output intent isn't an RGB profile", "6.2.4.3",
               false);
}

void check_catalog(const Document &document, const Dict &cat, Issues &issues) {
  if (cat.contains("AA"))
    issues.add("The document has additional actions (/AA)", "6.5.2", true);
  if (const Resolved names = dict_under(document, cat, "Names");
      names.dict && names.dict->contains("JavaScript"))
    issues.add("The document has document-level JavaScript", "6.5.1", true);
  if (const Resolved form = dict_under(document, cat, "AcroForm"); form.dict) {
    const Object *need = form.dict->get("NeedAppearances");
    if (need && need->as_bool() == true)
      issues.add("The form asks viewers to make appearances (NeedAppearances)", "6.4.1", true);
  }
}

bool zero_size(const Document &document, const Dict &annot) {
  const Object *rect = annot.get("Rect");
  if (!rect)
    return false;
  const auto resolved = document.resolve(*rect);
  const auto *items = resolved->as_array();
  if (!items)
    return false;
  std::vector<double> numbers;
  for (const Object &item : *items)
    if (const auto v = item.as_f64())
      numbers.push_back(*v);
  return numbers.size() == 4 && std::fabs(numbers[2] - numbers[0]) < zero_extent &&
         std::fabs(numbers[3] - numbers[1]) < zero_extent;
}

// Test b on an annotation, on `page` when known; answers whether the remaining tests of the
// object are skipped.
bool check_annotation(const Document &document, const Dict &dict, std::optional<std::size_t> page,
                      Issues &issues) {
  const auto subtype = name_at(dict, "Subtype");
  const std::string shown = shown_name(subtype.value_or(""));
  if (subtype && is_multimedia_subtype(*subtype)) {
    issues.add(fmt::format("{} annotations aren't allowed", shown), "6.3.1", true, page);
    return true;
  }
  const bool popup = subtype == "Popup";
  if (!popup) {
    const Object *flags = dict.get("F");
    const auto f = flags ? flags->as_int() : std::nullopt;
    if (!f || (*f & annotation_flags_checked) != print_flag)
      issues.add(fmt::format("A {} annotation isn't set to print, or is hidden", shown), "6.3.2",
                 true, page);
  }
  if (!has_normal_appearance(document, dict) && !popup && subtype != "Link" &&
      !zero_size(document, dict))
    issues.add(fmt::format("A {} annotation has no appearance stream", shown), "6.3.3", false, page);
  if (dict.contains("AA"))
    issues.add(fmt::format("A {} annotation has additional actions", shown), "6.5.2", true, page);
  return false;
}

// Test b on an object of the document: an annotation by its type, or by a subtype with a
// rectangle and a page.
bool check_annotation_object(const Document &document, const ObjRef &ref, const Dict &dict,
                             const AnnotPages &pages, Issues &issues) {
  const auto subtype = name_at(dict, "Subtype");
  if (name_at(dict, "Type") != "Annot" && !(subtype && dict.contains("Rect") && dict.contains("P")))
    return false;
  std::optional<std::size_t> page;
  if (const auto found = pages.find(ref); found != pages.end())
    page = found->second;
  return check_annotation(document, dict, page, issues);
}

bool font_embedded(const Document &document, const Dict &font) {
  const Dict *holder = &font;
  Resolved descendant;
  if (name_at(font, "Subtype") == "Type0") {
    const Object *descendants = font.get("DescendantFonts");
    if (!descendants)
      return false;
    const auto array = document.resolve(*descendants);
    const auto *items = array->as_array();
    if (!items || items->empty())
      return false;
    descendant.holder = document.resolve(items->front());
    descendant.dict = descendant.holder->dict_or_stream_dict();
    if (!descendant.dict)
      return false;
    holder = descendant.dict;
  }
  const Resolved descriptor = dict_under(document, *holder, "FontDescriptor");
  if (!descriptor.dict)
    return false;
  // Embedded means a font program that is there: a stream whose data decodes without error to
  // some bytes, not a key that names a missing object, a dictionary or null.
  for (const char *key : {"FontFile", "FontFile2", "FontFile3"}) {
    const Object *entry = descriptor.dict->get(key);
    if (!entry)
      continue;
    const auto program = document.resolve(*entry);
    const auto *stream = program->as_stream();
    if (!stream)
      continue;
    if (const auto data = stream->decoded_strict_within(decode_limit); data && !data->empty())
      return true;
  }
  return false;
}

void check_font(const Document &document, const Dict &dict, Issues &issues) {
  // A font by its role: named by a Tf or a default appearance, whatever its dictionary holds.
  if (name_at(dict, "Subtype") == "Type3")
    return;
  if (font_embedded(document, dict))
    return;
  const auto base = name_at(dict, "BaseFont");
  issues.add(fmt::format("The font {} isn't embedded", base ? shown_name(*base) : "a font"),
             "6.2.11.4", false);
}

void check_stream(const Document &document, const Dict &dict, Issues &issues) {
  bool lzw = false;
  if (const Object *filter = dict.get("Filter")) {
    const auto resolved = document.resolve(*filter);
    if (const auto name = resolved->as_name())
      lzw = *name == "LZWDecode";
    else if (const auto *items = resolved->as_array())
      for (const Object &item : *items)
        lzw = lzw || item.as_name() == "LZWDecode";
  }
  if (lzw)
    issues.add("A stream uses LZW compression", "6.1.7.2", false);
  if (dict.contains("F") || dict.contains("FFilter"))
    issues.add("A stream refers to an external file", "6.1.7.1", false);
  const auto subtype = name_at(dict, "Subtype");
  if (subtype == "PS")
    issues.add("PostScript XObjects aren't allowed", "6.2.9", false);
  if (subtype == "Image") {
    const Object *interpolate = dict.get("Interpolate");
    if (interpolate && interpolate->as_bool() == true)
      issues.add("An image asks to be interpolated", "6.2.8", true);
    if (dict.contains("Alternates") || dict.contains("OPI"))
      issues.add("An image has alternates or OPI information", "6.2.8", true);
  }
}

// PDF/A-3 asks every embedded file to be associated with the document or a part of it, through
// an AF array that names its specification; the association is looked for only on the
// specifications a save keeps.
struct Associations {
  std::unordered_set<std::uint32_t> kept;
  std::unordered_set<ObjRef> named;
};

void check_embedded_file(const ObjRef &ref, const Dict &dict, bool pdfa3,
                         const std::optional<Associations> &associations, Issues &issues) {
  if (name_at(dict, "Type") != "Filespec" || !dict.contains("EF"))
    return;
  if (!pdfa3) {
    issues.add("Embedded files must be PDF/A files themselves (use PDF/A-3 for others)", "6.8",
               false);
    return;
  }
  if (!dict.contains("AFRelationship"))
    issues.add("An embedded file has no AFRelationship", "6.8", true);
  if (associations && associations->kept.contains(ref.num) && !associations->named.contains(ref))
    issues.add("An embedded file isn't associated with the document (no /AF names it)", "6.8",
               true);
}

} // namespace

Report verify(const Document &document, bool pdfa3) {
  Issues issues;
  const Dict cat = catalog(document);
  check_metadata(document, pdfa3, issues);
  if (document.trailer.contains("Encrypt"))
    issues.add("The document is encrypted", "6.1.3", true);
  const ObjectList list = objects(document);
  const ContentWalk walk = walk_content(document, true);
  check_colour(document, walk.colour, issues);
  check_catalog(document, cat, issues);

  const auto pages = folvex_model::pages::pages(document);
  for (std::size_t i = 0; i < pages.size(); ++i)
    if (pages[i].dict.contains("AA"))
      issues.add(fmt::format("Page {} has additional actions", i + 1), "6.5.2", true, i);

  const AnnotPages annot_pages = annotation_pages(document, pages);
  std::optional<Associations> associations;
  if (pdfa3)
    associations =
        Associations{reachable_from_catalog(document), associated_files(document, list, pages)};
  for (const auto &[ref, object] : list) {
    const Dict *dict = object->dict_or_stream_dict();
    if (!dict)
      continue;
    if (const auto s = name_at(*dict, "S"); s && is_forbidden_action_object(*dict))
      issues.add(fmt::format("A {} action isn't allowed", shown_name(*s)), "6.5.1", true);
    if (check_annotation_object(document, ref, *dict, annot_pages, issues))
      continue;
    if (dict->contains("FT") && dict->contains("AA") && name_at(*dict, "Type") != "Annot")
      issues.add("A form field has additional actions", "6.5.2", true);
    if (object->as_stream())
      check_stream(document, *dict, issues);
    check_embedded_file(ref, *dict, pdfa3, associations, issues);
  }
  // An annotation written inside a page's Annots is one by where it is, and is checked as one.
  each_inline_annotation(document, pages, [&](const Dict &annot, std::size_t page) {
    check_annotation(document, annot, page, issues);
  });
  for (const Dict &font : walk.fonts)
    check_font(document, font, issues);
  Report report = issues.take();
  // Conversion writes the identification only into a file whose check is then empty, so with a
  // problem it can't repair, the identification is not something it repairs either.
  const bool stays = std::ranges::any_of(report.issues, [](const Issue &i) { return !i.fixable; });
  for (Issue &issue : report.issues)
    if (stays && std::string_view(issue.clause) == identification_clause)
      issue.fixable = false;
  return report;
}

} // namespace folvex_preflight
