#pragma once
// Helpers shared by the check and the conversion: reading names, the forbidden and multimedia
// sets, and the index from an annotation to the first page that lists it.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "folvex/cos/document.h"
#include "folvex/cos/object.h"
#include "folvex/model/pages.h"
#include "folvex/preflight/verify.h"

namespace folvex_preflight::detail {

using folvex_cos::document::Document;
using folvex_cos::object::Dict;
using folvex_cos::object::Object;
using folvex_cos::object::ObjRef;

// The name stored under key, not following references.
inline std::optional<std::string_view> name_at(const Dict &dict, std::string_view key) {
  const Object *value = dict.get(key);
  return value ? value->as_name() : std::nullopt;
}

// The annotation flags PDF/A fixes: Invisible 1, Hidden 2 and NoView 32 clear, Print 4 set.
constexpr std::int64_t annotation_flags_checked = 0x27;
constexpr std::int64_t print_flag = 4;

inline std::string ascii_upper(std::string text) {
  for (char &c : text)
    if (c >= 'a' && c <= 'z')
      c = static_cast<char>(c - 'a' + 'A');
  return text;
}

inline bool is_forbidden_action_type(std::string_view s) {
  for (const std::string_view name :
       {"Launch", "Sound", "Movie", "ResetForm", "ImportData", "Hide", "SetOCGState", "Rendition",
        "Trans", "GoTo3DView", "JavaScript"})
    if (s == name)
      return true;
  return false;
}

inline bool is_multimedia_subtype(std::string_view s) {
  return s == "3D" || s == "Sound" || s == "Movie" || s == "Screen" || s == "RichMedia";
}

// An action dictionary of a forbidden type: Type /Action, or no Type name and not a structure
// element (which has both P and K).
inline bool is_forbidden_action_object(const Dict &dict) {
  const auto s = name_at(dict, "S");
  if (!s || !is_forbidden_action_type(*s))
    return false;
  if (const auto type = name_at(dict, "Type"))
    return *type == "Action";
  return !(dict.contains("P") && dict.contains("K"));
}

// The resolved dictionary (or stream dictionary) under key; null when there is none.
struct Resolved {
  folvex_cos::document::SharedObject holder;
  const Dict *dict = nullptr;
};
inline Resolved dict_under(const Document &document, const Dict &dict, std::string_view key) {
  const Object *value = dict.get(key);
  if (!value)
    return {};
  Resolved out{document.resolve(*value)};
  out.dict = out.holder->dict_or_stream_dict();
  return out;
}

// Whether an annotation has a normal appearance: AP resolves to a dictionary with an N key.
inline bool has_normal_appearance(const Document &document, const Dict &annot) {
  const Resolved ap = dict_under(document, annot, "AP");
  return ap.dict && ap.dict->contains("N");
}

// Calls take(item, page index) for each item of each page's Annots, in page order.
template <typename Take>
void each_annots_item(const Document &document, const std::vector<folvex_model::pages::Page> &pages,
                      Take &&take) {
  for (std::size_t i = 0; i < pages.size(); ++i) {
    const Object *annots = pages[i].dict.get("Annots");
    if (!annots)
      continue;
    const auto array = document.resolve(*annots);
    if (const auto *items = array->as_array())
      for (const Object &item : *items)
        take(item, i);
  }
}

// Calls take(reference, page index) for each reference in each page's Annots, in page order.
template <typename Take>
void each_listed_annotation(const Document &document,
                            const std::vector<folvex_model::pages::Page> &pages, Take &&take) {
  each_annots_item(document, pages, [&](const Object &item, std::size_t page) {
    if (const auto ref = item.as_ref())
      take(*ref, page);
  });
}

// Calls take(dictionary, page index) for each annotation written directly in a page's Annots
// (not as an object of its own), in page order: the object pass never meets these.
template <typename Take>
void each_inline_annotation(const Document &document,
                            const std::vector<folvex_model::pages::Page> &pages, Take &&take) {
  each_annots_item(document, pages, [&](const Object &item, std::size_t page) {
    if (const Dict *dict = item.as_dict())
      take(*dict, page);
  });
}

// Each annotation reference to the index of the first page (in page order) whose Annots lists it.
using AnnotPages = std::unordered_map<ObjRef, std::size_t>;
inline AnnotPages annotation_pages(const Document &document,
                                   const std::vector<folvex_model::pages::Page> &pages) {
  AnnotPages index;
  each_listed_annotation(document, pages,
                         [&](const ObjRef &ref, std::size_t page) { index.emplace(ref, page); });
  return index;
}

// The object numbers a full save keeps: everything reachable from the catalog.
std::unordered_set<std::uint32_t> reachable_from_catalog(const Document &document);

// The file specifications (by reference) that some object's AF array names, inline annotations
// included: an embedded file PDF/A-3 accepts is associated with the document or a part of it.
std::unordered_set<ObjRef> associated_files(const Document &document, const ObjectList &list,
                                            const std::vector<folvex_model::pages::Page> &pages);

} // namespace folvex_preflight::detail
