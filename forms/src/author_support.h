#pragma once
// What the authoring sources share: copies of possibly indirect dictionaries, rewriting an object
// in place with the object layer's error, and finding a field by its full name.
#include <expected>
#include <functional>
#include <optional>
#include <string_view>

#include "folvex/cos/document.h"
#include "folvex/forms/error.h"
#include "folvex/forms/field.h"

namespace folvex_forms::author::support {

using folvex_cos::document::Document;
using folvex_cos::object::Array;
using folvex_cos::object::Dict;
using folvex_cos::object::Object;
using folvex_cos::object::ObjRef;

// The dictionary of the object under the reference (a stream's own), else an empty one.
Dict dict_at(const Document &doc, ObjRef ref);
// The dictionary an entry gives once resolved (a stream's own), else an empty one.
Dict resolved_dict(const Document &doc, const Object *entry);
// The elements of an entry resolved to an array, else none.
Array resolved_array(const Document &doc, const Object *entry);
// Applies the change to the object's dictionary; an object that is none fails with the object
// layer's not-a-dictionary error for the reference.
std::expected<void, FormError> rewrite(Document &doc, ObjRef ref,
                                       const std::function<void(Dict &)> &change);
// Replaces the array of a page's /Annots: in the object the stored entry refers to, else in the
// page dictionary.
std::expected<void, FormError> store_annots(Document &doc, ObjRef page, const Object *stored,
                                            Array items);
// The not-a-dictionary failure for the reference.
std::unexpected<FormError> not_a_dictionary(ObjRef ref);
// The first listed field of that full name.
std::optional<Field> find_field(const Fields &fields, std::string_view name);
// Whether the object is a reference to that object (number and generation).
bool refers_to(const Object &object, ObjRef ref);
// A standard Type1 font dictionary in WinAnsiEncoding.
Dict type1_font(std::string_view base_font);
// Gives every widget of the listed field a fresh normal appearance, by the field's kind.
std::expected<void, FormError> redraw_listed(Document &doc, const Field &field);
// Unicode white space trimmed from both ends.
std::string trimmed(std::string_view text);

} // namespace folvex_forms::author::support
