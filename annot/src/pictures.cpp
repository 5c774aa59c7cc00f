// Picture stamps and Fill & Sign marks.
#include <array>
#include <cmath>

#include "address.h"
#include "folvex/annot/basics.h"
#include "folvex/annot/lists.h"
#include "folvex/annot/pictures.h"
#include "folvex/annot/summary.h"

namespace folvex_annot {

using folvex_cos::document::Document;
using folvex_cos::object::Dict;
using folvex_cos::object::Object;
using folvex_cos::object::ObjRef;

namespace {

// The entry is resolved first, so a reference to a true object counts as much as a direct true. A
// missing key or a value that is not a boolean gives false.
bool is_true(const Document &doc, const Dict &dict, std::string_view key) {
  const Object *entry = dict.get(key);
  return entry && doc.resolve(*entry)->as_bool() == std::optional<bool>(true);
}

// The resolved entry at an address, read without writing anything.
std::expected<std::shared_ptr<const Object>, AnnotError> entry_at(const Document &doc,
                                                                  std::size_t page,
                                                                  std::size_t index) {
  const auto found = detail::page_entries(doc, page, index);
  if (!found)
    return std::unexpected(found.error());
  // The index gets no bounds check here: this relies on page_entries failing for an index outside
  // the page's entries.
  return doc.resolve(found->entries[index]);
}

} // namespace

// Works by replacing the Matrix of the stamp's normal appearance stream; the annotation's own
// dictionary and the drawing operators stay as they are. The old matrix is overwritten, not
// multiplied, so calling twice with 90 still gives a quarter turn, not a half.
std::expected<void, AnnotError> orient_image_stamp(Document &doc, std::size_t page,
                                                   std::size_t index, int degrees) {
  // Rows are PDF matrices for 90, 180 and 270 degrees. The first sends (1, 0) to (0, 1), a quarter
  // turn counter-clockwise. No translation is needed, because a viewer fits the transformed
  // bounding box into the annotation's Rect.
  static constexpr std::array<std::array<double, 6>, 3> turns = {{
      {0, 1, -1, 0, 0, 0},
      {-1, 0, 0, -1, 0, 0},
      {0, -1, 1, 0, 0, 0},
  }};
  // Any other angle, 0 and 360 included, succeeds without a change, and before the address is
  // looked at, so a bad address goes unreported then. This test also keeps the table index below
  // in range.
  if (degrees != 90 && degrees != 180 && degrees != 270)
    return {};
  const auto address = annot_ref(doc, page, index);
  if (!address)
    return std::unexpected(address.error());
  const Dict dict = annot_dict(doc, address->annot);
  if (dict.name("Subtype") != std::optional<std::string_view>("Stamp") ||
      !is_true(doc, dict, "QvPictureImage"))
    return std::unexpected(AnnotError::invalid("only an image stamp can be oriented"));
  // Stays empty unless N is an indirect reference: the stream is replaced by object number further
  // down, so a direct value cannot be handled.
  std::optional<ObjRef> normal;
  if (const Object *ap = dict.get("AP")) {
    const auto value = doc.resolve(*ap);
    if (const Dict *ap_dict = value->dict_or_stream_dict())
      if (const Object *n_entry = ap_dict->get("N"))
        normal = n_entry->as_ref();
  }
  if (!normal)
    return std::unexpected(AnnotError::invalid("the stamp has no normal appearance"));
  // The edit is made on a copy, and the document is updated only once the object has proved to be
  // a stream. Writing back under the same number and generation keeps the reference in AP valid.
  Object stream = *doc.get(normal->num);
  if (!stream.as_stream_mut())
    return std::unexpected(AnnotError::invalid("the stamp's normal appearance is not a stream"));
  // 90, 180 and 270 map to rows 0, 1 and 2.
  const auto &m = turns[static_cast<std::size_t>(degrees / 90 - 1)];
  stream.as_stream_mut()->dict.set("Matrix", num_array({m.begin(), m.end()}));
  doc.set(normal->num, normal->gen, std::move(stream));
  return {};
}

// An error means the address could not be read. An entry that was read but is not a signature or
// initials picture gives an empty optional instead, so callers have to test both layers.
std::expected<std::optional<ObjRef>, AnnotError> signature_image(const Document &doc,
                                                                 std::size_t page,
                                                                 std::size_t index) {
  const auto entry = entry_at(doc, page, index);
  if (!entry)
    return std::unexpected(entry.error());
  const Dict *dict = (*entry)->dict_or_stream_dict();
  if (!dict || dict->name("Subtype") != std::optional<std::string_view>("Stamp"))
    return std::nullopt;
  const auto name = dict->name("Name");
  if (name != std::optional<std::string_view>("QvCustomInitials") &&
      name != std::optional<std::string_view>("QvCustomSignature"))
    return std::nullopt;
  const Object *image = dict->get("QvPictureImage");
  if (!image || image->as_bool() != std::optional<bool>(true))
    return std::nullopt;
  const Object *picture = dict->get("QvPicture");
  if (!picture)
    return std::nullopt;
  // The reference itself is returned, not the object behind it; a direct value here yields an
  // empty optional.
  return picture->as_ref();
}

// Returns 0, 90, 180 or 270. An entry that is missing, is not a number or has a fraction counts as
// 0, so only a bad address is an error.
std::expected<int, AnnotError> picture_rotation(const Document &doc, std::size_t page,
                                                std::size_t index) {
  const auto entry = entry_at(doc, page, index);
  if (!entry)
    return std::unexpected(entry.error());
  const Dict *dict = (*entry)->dict_or_stream_dict();
  const Object *value = dict ? dict->get("QvPictureRotate") : nullptr;
  std::int64_t degrees = 0;
  if (value) {
    // A real number is taken only when it is whole, so 90.0 is read as 90 and 90.5 as 0. The
    // magnitude limit keeps the cast to an integer defined.
    if (const auto *i = std::get_if<std::int64_t>(&value->value()))
      degrees = *i;
    else if (const auto *d = std::get_if<double>(&value->value());
             d && std::isfinite(*d) && std::trunc(*d) == *d && std::fabs(*d) < 1e15)
      degrees = static_cast<std::int64_t>(*d);
  }
  // The remainder keeps the sign of the dividend, hence the second step: -90 gives -90, then 270.
  // The return then rounds down to a quarter turn, so 135 becomes 90.
  const std::int64_t turned = ((degrees % 360) + 360) % 360;
  return static_cast<int>(turned - turned % 90);
}

// An explicit QvFillSign flag settles the matter for any subtype. Without it the mark is
// recognised by subtype plus one telling entry: the subject for Ink, the intent for FreeText, the
// name for Stamp.
bool is_fill_sign(const Document &doc, const Dict &dict) {
  if (is_true(doc, dict, "QvFillSign"))
    return true;
  const auto subtype = dict.name("Subtype");
  if (!subtype)
    return false;
  if (*subtype == "Ink")
    return text_value(doc, dict, "Subj") == std::optional<std::string>("Signature");
  if (*subtype == "FreeText")
    return dict.name("IT") == std::optional<std::string_view>("FreeTextTypeWriter");
  if (*subtype == "Stamp") {
    const auto name = dict.name("Name");
    if (!name)
      return false;
    for (const std::string_view mark : {"QvDot", "QvLine", "QvCross", "QvCheck", "QvTypedSignature"})
      if (*name == mark)
        return true;
    // These two names are not enough by themselves; the stamp must also be flagged as an image.
    return (*name == "QvCustomInitials" || *name == "QvCustomSignature") &&
           is_true(doc, dict, "QvPictureImage");
  }
  return false;
}

// Stops at the first match. A document whose page tree cannot be read is answered with false, not
// with an error.
bool has_visible_fill_sign(const Document &doc) {
  const auto pages = page_refs(doc);
  if (!pages)
    return false;
  for (const ObjRef page : *pages)
    for (const Object &entry : annots(doc, page)) {
      const auto object = doc.resolve(entry);
      const Dict *dict = object->dict_or_stream_dict();
      if (!dict)
        continue;
      // A missing or non-integer F leaves no bits set, so such an annotation counts as visible.
      std::int64_t bits = 0;
      if (const Object *f = dict->get("F"))
        bits = doc.resolve(*f)->as_int().value_or(0);
      // Either flag alone is enough to skip the entry; bits above the low eight are ignored.
      if ((bits & 0xff & (flag_hidden | flag_no_view)) != 0)
        continue;
      if (is_fill_sign(doc, *dict))
        return true;
    }
  return false;
}

} // namespace folvex_annot
