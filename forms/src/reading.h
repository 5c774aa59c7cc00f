#pragma once
// Small readers shared by the field-tree walk and the button actions: texts, integers and
// dictionaries of possibly indirect objects, and the listing's budget of examined entries.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "folvex/cos/document.h"
#include "folvex/forms/read.h"

namespace folvex_forms::detail {

using folvex_cos::document::Document;
using folvex_cos::document::SharedObject;
using folvex_cos::object::Dict;
using folvex_cos::object::Object;
using folvex_cos::object::ObjRef;

// How many /Kids and /Annots entries a listing may still examine.
struct Budget {
  std::uint64_t left = max_walk_kids;
  // Takes one entry; false once none is left, and from then on.
  bool take() {
    if (left == 0)
      return false;
    --left;
    return true;
  }
  // Takes n entries at once; when fewer are left, takes them all and answers false.
  bool take(std::uint64_t n) {
    if (left < n) {
      left = 0;
      return false;
    }
    left -= n;
    return true;
  }
  bool spent() const { return left == 0; }
};

// The object an entry stands for, without the copy resolving makes of a direct one: the entry
// itself when it is no reference, else the stored object, which `keep` then holds.
const Object &view_of(const Document &doc, const Object &object, SharedObject &keep);
// A string's PDF text or a name's text, the object resolved first.
std::optional<std::string> text_of(const Document &doc, const Object *object);
// An integer, or a finite whole real, the object resolved first.
std::optional<std::int64_t> int_of(const Document &doc, const Object *object);
// The page references in page order, each pushed kid taken from the budget.
std::vector<ObjRef> page_refs_within(const Document &doc, Budget &budget);
// The on state of a check box or radio widget: its first /AP /N key other than Off.
std::optional<std::string> on_state_of(const Document &doc, const Dict &widget);

} // namespace folvex_forms::detail
