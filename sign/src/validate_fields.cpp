// Listing the signature fields of a document: where each one sits and what its signature
// dictionary says, before the signature itself is checked.
#include <algorithm>
#include <cmath>
#include <map>
#include <set>

#include "folvex/annot/lists.h"
#include "folvex/cos/utf8.h"
#include "folvex/sign/validate.h"
#include "validate_steps.h"

namespace folvex_sign::pdf {
namespace {

using folvex_cos::document::Document;
using folvex_cos::object::Dict;
using folvex_cos::object::Object;
using folvex_cos::object::ObjRef;

// Maps each annotation reference to its page index, counted from 0. Annotations written directly
// in the array have no reference to look up and are left out; one listed on several pages ends up
// with the last of them.
std::map<ObjRef, std::size_t> fields_page_map(const Document &doc) {
  std::map<ObjRef, std::size_t> out;
  const auto pages = folvex_annot::page_refs(doc);
  if (!pages)
    return out;
  for (std::size_t i = 0; i < pages->size(); ++i)
    for (const Object &item : folvex_annot::annots(doc, (*pages)[i]))
      if (const auto ref = item.as_ref())
        out[*ref] = i;
  return out;
}

// The page whose annotation list holds the widget wins over the widget's own /P, which is
// consulted only when the lookup fails. No value means that neither led to a known page.
std::optional<std::size_t> fields_page_of(const Document &doc,
                                          const std::map<ObjRef, std::size_t> &map,
                                          const Widget &widget) {
  if (widget.first)
    if (const auto it = map.find(*widget.first); it != map.end())
      return it->second;
  const auto parent = widget.second.reference("P");
  if (!parent)
    return std::nullopt;
  const auto pages = folvex_annot::page_refs(doc);
  if (!pages)
    return std::nullopt;
  for (std::size_t i = 0; i < pages->size(); ++i)
    if ((*pages)[i] == *parent)
      return i;
  return std::nullopt;
}

// DocMDP's P: an integral value clamped to 1..3; anything else unusable, which reads as 2.
std::int64_t fields_docmdp_level(const Document &doc, const Object &params_entry) {
  const auto params = doc.resolve(params_entry);
  const Dict *dict = params->dict_or_stream_dict();
  // dict_or_stream_dict() also accepts a stream, so streams are ruled out separately.
  if (!dict || params->as_stream() || !dict->get("P"))
    return 2;
  const auto p = doc.resolve(*dict->get("P"));
  std::optional<double> value;
  if (p->kind() == Object::Kind::Integer)
    value = static_cast<double>(*p->as_int());
  else if (p->kind() == Object::Kind::Real) {
    const double x = *p->as_f64();
    // 2.0 counts as 2, while 2.5 is unusable. The finiteness test is needed because infinity
    // equals its own truncation.
    if (std::isfinite(x) && x == std::trunc(x))
      value = x;
  }
  if (!value)
    return 2;
  // Clamped while still a double, since converting one beyond the integer's range is undefined: 0
  // gives 1, and 1e300 gives 3 without ever being cast.
  return *value < 1 ? 1 : *value > 3 ? 3 : static_cast<std::int64_t>(*value);
}

// The first reference whose transform is DocMDP decides and later ones are not read. Without one,
// the certification fields of info stay as they were; without parameters the level is 2.
void fields_read_certification(const Document &doc, const Dict &signature, SignatureInfo &info) {
  const Object *entry = signature.get("Reference");
  if (!entry)
    return;
  const auto references = doc.resolve(*entry);
  const auto *items = references->as_array();
  if (!items)
    return;
  for (const Object &item : *items) {
    const auto resolved = doc.resolve(item);
    const Dict *dict = resolved->dict_or_stream_dict();
    if (!dict || dict->name("TransformMethod") != std::optional<std::string_view>("DocMDP"))
      continue;
    info.certified = true;
    const Object *params = dict->get("TransformParams");
    info.docmdp_permissions = params ? fields_docmdp_level(doc, *params) : 2;
    return;
  }
}

} // namespace

// The sub-filter decides: time-stamping tools that leave /Type out, or write it null, still put a
// token over the byte range, which read as a CMS signature would be called altered.
bool is_doc_timestamp(const Dict &signature) {
  // A missing sub-filter compares unequal as well, so such a dictionary is not taken for a
  // time-stamp.
  if (signature.name("SubFilter") !=
      std::optional<std::string_view>(validate_steps::stamp_subfilter))
    return false;
  // A type that is present but is not a name yields no value below, matches neither accepted
  // spelling and is refused, unlike a null one.
  const Object *type = signature.get("Type");
  if (!type || type->is_null())
    return true;
  const auto name = signature.name("Type");
  return name == std::optional<std::string_view>("Sig") ||
         name == std::optional<std::string_view>("DocTimeStamp");
}

// Runs in two passes: the form's signature fields, unsigned ones included, then time-stamps that
// no field refers to. Both share the one cache, and the listed set keeps a stamp met in the first
// pass from being reported again in the second.
std::vector<SignatureInfo> list_cached(const Document &doc, ByteView bytes, const TrustStore &trust,
                                       DigestCache &cache, PageWidgets pages_known) {
  std::vector<SignatureInfo> out;
  std::set<ObjRef> listed; // signature dictionaries a field names
  const auto pages = fields_page_map(doc);
  for (const Field &field : sig_fields(doc, pages_known)) {
    SignatureInfo info;
    info.field_name = field.name;
    if (!field.widgets.empty()) {
      // A field may have several widgets; the first alone supplies the page and rectangle.
      const Widget &first = field.widgets.front();
      info.page = fields_page_of(doc, pages, first);
      const auto rect = nums(doc, first.second, "Rect");
      if (rect && rect->size() == 4) {
        // A PDF rectangle may name any two opposite corners, so they are sorted first: [200 700
        // 100 650] becomes 100, 650, 200, 700. Otherwise the widths below could be negative and a
        // visible field would count as hidden.
        const auto [x0, x1] = std::minmax((*rect)[0], (*rect)[2]);
        const auto [y0, y1] = std::minmax((*rect)[1], (*rect)[3]);
        info.rect = std::array<double, 4>{x0, y0, x1, y1};
        // Both sides must exceed half a unit, so an empty or hairline rectangle counts as
        // invisible.
        info.visible = x1 - x0 > 0.5 && y1 - y0 > 0.5;
      }
    }
    const Object *v = field.dict.get("V");
    // Recorded before the value is resolved, so the reference counts as listed whatever it turns
    // out to point to.
    if (v && v->as_ref())
      listed.insert(*v->as_ref());
    const auto value = v ? doc.resolve(*v) : nullptr;
    const Dict *signature = value ? value->dict_or_stream_dict() : nullptr;
    // No value, or one that is not a dictionary, means the field is unsigned; it is still listed,
    // with its name and place.
    if (!signature) {
      out.push_back(std::move(info));
      continue;
    }
    info.is_signed = true;
    // The object that holds the dictionary in the file: the signature's own, or the field's
    // when the dictionary is written inside it.
    const std::optional<ObjRef> holder = v->as_ref() ? v->as_ref() : field.reference;
    // Decided before the signature path, because a time-stamp's contents are a token and go to a
    // different check. The descriptive entries and certification read below are not filled in for
    // it.
    if (is_doc_timestamp(*signature)) {
      info.subfilter = validate_steps::stamp_subfilter;
      info.doc_timestamp = info.has_timestamp = true;
      validate_steps::doc_timestamp(doc, bytes, trust, *signature, holder, info, cache);
      out.push_back(std::move(info));
      continue;
    }
    info.signing_time_text = text(doc, *signature, "M");
    info.reason = text(doc, *signature, "Reason");
    info.location = text(doc, *signature, "Location");
    info.contact_info = text(doc, *signature, "ContactInfo");
    info.signer_name = text(doc, *signature, "Name");
    // The name's bytes come from the file and need not be valid UTF-8, hence the lossy conversion.
    if (const auto subfilter = signature->name("SubFilter"))
      info.subfilter = folvex_cos::utf8::lossy(*subfilter);
    // Read before the signature check, so info already holds the certification level when it is
    // passed on.
    fields_read_certification(doc, *signature, info);
    validate_steps::signature(doc, bytes, trust, *signature, holder, info, cache);
    out.push_back(std::move(info));
  }
  // Candidates are only possibilities: each object is read and must pass the same time-stamp test
  // as a field's value, and must also have a ByteRange, before it is reported.
  for (const ObjRef candidate : validate_steps::doc_timestamp_candidates(doc, cache)) {
    if (listed.contains(candidate))
      continue;
    const auto object = doc.get(candidate.num);
    const Dict *stamp = object->dict_or_stream_dict();
    if (!stamp || !is_doc_timestamp(*stamp) || !stamp->contains("ByteRange"))
      continue;
    SignatureInfo info;
    // There is no field to take a name from, so a fixed one is used, and page and rectangle stay
    // unset because no widget is known.
    info.field_name = "DocumentTimestamp";
    info.subfilter = validate_steps::stamp_subfilter;
    info.is_signed = info.doc_timestamp = info.has_timestamp = true;
    validate_steps::doc_timestamp(doc, bytes, trust, *stamp, candidate, info, cache);
    out.push_back(std::move(info));
  }
  return out;
}

} // namespace folvex_sign::pdf
