#pragma once
// Merging structurally identical resources (fonts, images, colour spaces, …) of a document: one
// of each kind is kept and every reference to the others is pointed at it.
#include <cstddef>
#include <span>
#include <unordered_map>
#include <unordered_set>

#include "folvex/cos/document.h"
#include "folvex/cos/object.h"
#include "folvex/crypt/siphash.h"

namespace folvex_organize::dedupe {

constexpr int max_passes = 16; // merges that make further objects equal, at most this deep

// A merged object to the one that replaces it; readers follow the chain to its end.
using Replacements = std::unordered_map<folvex_cos::object::ObjRef, folvex_cos::object::ObjRef>;

// Merges the given objects into equal ones (the document's other objects take part as
// survivors when include_all is set) and frees them; the number merged away.
std::size_t dedupe_resources(folvex_cos::document::Document &document,
                             std::span<const folvex_cos::object::ObjRef> given, bool include_all);
// Feeds the object into the hasher consistently with eq_obj.
void hash_obj(const folvex_cos::object::Object &object,
              const folvex_cos::document::Document &document, const Replacements &replacements,
              folvex_crypt::siphash::SipHasher &hasher);
bool eq_obj(const folvex_cos::object::Object &first, const folvex_cos::object::Object &second,
            const folvex_cos::document::Document &document, const Replacements &replacements);
// Adds the references that the object's resource dictionaries hold.
void collect_resource_refs(const folvex_cos::document::Document &document,
                           const folvex_cos::object::Object &object,
                           std::unordered_set<folvex_cos::object::ObjRef> &set);
bool contains_ref(const folvex_cos::object::Object &object, const Replacements &replacements);
// The object with every reference replaced by the end of its chain.
folvex_cos::object::Object rewrite(const folvex_cos::object::Object &object,
                                   const Replacements &replacements);

} // namespace folvex_organize::dedupe
