#pragma once
// A page's annotation list and the steps every comment edit shares: the page list, turning an
// address (page index, position in Annots) into references, the Locked flag, the modification
// stamp, installing a generated appearance and telling comments from other annotations.
#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "folvex/annot/error.h"
#include "folvex/annot/types.h"
#include "folvex/cos/document.h"
#include "folvex/cos/object.h"

namespace folvex_annot {

constexpr std::size_t max_page_refs = 1000000;    // page-tree nodes visited; more is hostile
constexpr std::size_t max_page_kids = 4000000;    // Kids entries examined in one walk
constexpr std::int64_t flag_hidden = 2;
constexpr std::int64_t flag_print = 4;
constexpr std::int64_t flag_no_view = 32;
constexpr std::int64_t flag_locked = 128;
constexpr std::string_view locked_text = "the comment is locked";

// A new embedded file of the bytes (Flate-compressed, its /Params /Size, /ModDate when a date is
// given, /Subtype when a MIME type is) and the file specification naming it; the specification's
// reference. For a file attachment comment's /FS.
folvex_cos::object::ObjRef attached_file(folvex_cos::document::Document &doc, std::string_view name,
                                         std::span<const std::uint8_t> data,
                                         std::optional<std::string_view> mime,
                                         const std::optional<std::string> &date);

// The page references in page-tree order; NoPageTree without a catalog whose Pages is a
// reference. A damaged tree is walked as far as it goes.
std::expected<std::vector<folvex_cos::object::ObjRef>, AnnotError>
page_refs(const folvex_cos::document::Document &doc);

// Copies of the entries of the page's own Annots array; empty when there is none.
std::vector<folvex_cos::object::Object> annots(const folvex_cos::document::Document &doc,
                                               folvex_cos::object::ObjRef page);
// Writes the page's entries: into the referenced array when Annots is a reference to one (even
// when empty), else as a direct array on the page (an empty list removes Annots).
std::expected<void, AnnotError> set_annots(folvex_cos::document::Document &doc,
                                           folvex_cos::object::ObjRef page,
                                           std::vector<folvex_cos::object::Object> entries);

struct AnnotAddress {
  folvex_cos::object::ObjRef page;
  folvex_cos::object::ObjRef annot;
};
// The page and annotation references of an address. An annotation written inline in Annots is
// made an indirect object first (and the list written back).
std::expected<AnnotAddress, AnnotError> annot_ref(folvex_cos::document::Document &doc,
                                                  std::size_t page, std::size_t index);
// The address resolved as annot_ref does, refused with "the comment is locked" when the
// annotation carries the Locked flag.
std::expected<AnnotAddress, AnnotError> unlocked_ref(folvex_cos::document::Document &doc,
                                                     std::size_t page, std::size_t index);
// Sets or clears the Locked flag (128), leaving every other bit.
std::expected<void, AnnotError> set_locked(folvex_cos::document::Document &doc, std::size_t page,
                                           std::size_t index, bool locked);
// Writes M from the edit's date when it has one.
void touch(folvex_cos::object::Dict &dict, const Meta &meta);

// Builds the annotation's normal appearance, adds it as a new object and points AP /N at it
// (dropping D, R and AS); CannotRestyle when nothing can be built.
std::expected<void, AnnotError> set_appearance(folvex_cos::document::Document &doc,
                                               folvex_cos::object::ObjRef annot);

// False for the subtypes that are not comments (links, pop-ups, widgets, media and the like).
bool is_comment_subtype(std::string_view subtype);

// The numbers of an array entry (references followed): reals and integers, anything else 0.
std::vector<float> number_list(const folvex_cos::document::Document &doc,
                               const folvex_cos::object::Dict &dict, std::string_view key);
// The page an explicit destination names: a page reference or a page number first.
std::optional<std::size_t> destination_page(const folvex_cos::document::Document &doc,
                                            const folvex_cos::object::Object &destination,
                                            const std::vector<folvex_cos::object::ObjRef> &pages);

// A copy of the object behind the reference whose dictionary the caller edits; the
// not-a-dictionary error when it is neither a dictionary nor a stream.
std::expected<folvex_cos::object::Object, AnnotError>
editable_copy(const folvex_cos::document::Document &doc, folvex_cos::object::ObjRef ref);
// The dictionary of an object that editable_copy gave.
folvex_cos::object::Dict &dict_of(folvex_cos::object::Object &object);

} // namespace folvex_annot
