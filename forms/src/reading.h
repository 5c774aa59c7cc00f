#pragma once
// Small readers shared by the field-tree walk and the button actions: texts, integers and
// dictionaries of possibly indirect objects.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "folvex/cos/document.h"
#include "folvex/forms/read.h"
#include "folvex/model/field_tree.h"

namespace folvex_forms::detail {

using folvex_cos::document::Document;
using folvex_cos::document::SharedObject;
using folvex_cos::object::Dict;
using folvex_cos::object::Object;
using folvex_cos::object::ObjRef;

// How many /Kids and /Annots entries a listing may still examine.
using Budget = folvex_model::field_tree::Budget;

// The object an entry stands for, without the copy resolving makes of a direct one: the entry
// itself when it is no reference, else the stored object, which `keep` then holds.
const Object &view_of(const Document &doc, const Object &object, SharedObject &keep);
// A string's PDF text or a name's text, the object resolved first.
std::optional<std::string> text_of(const Document &doc, const Object *object);
// An integer, or a finite whole real, the object resolved first.
std::optional<std::int64_t> int_of(const Document &doc, const Object *object);
// The on state of a check box or radio widget: its first /AP /N key other than Off.
std::optional<std::string> on_state_of(const Document &doc, const Dict &widget);

} // namespace folvex_forms::detail
