// Finding structurally equal resource objects by hash and equality, then pointing every
// reference at one of them and freeing the others.
#include "folvex/organize/dedupe.h"

#include <algorithm>
#include <array>
#include <bit>
#include <string_view>
#include <vector>

#include "folvex/crypt/siphash.h"

namespace folvex_organize::dedupe {
namespace {

using folvex_cos::document::Document;
using folvex_cos::document::SharedObject;
using folvex_cos::document::Slot;
using folvex_cos::object::Array;
using folvex_cos::object::Dict;
using folvex_cos::object::Object;
using folvex_cos::object::ObjRef;
using Kind = Object::Kind;
using folvex_crypt::siphash::SipHasher;

constexpr std::array<std::string_view, 7> resource_types = {
    "Font", "CMap", "Pattern", "Encoding", "Halftone", "ExtGState", "FontDescriptor"};
constexpr std::array<std::string_view, 8> colour_space_families = {
    "Lab", "CalRGB", "CalGray", "Indexed", "DeviceN", "Pattern", "ICCBased", "Separation"};
// Only these resource categories are walked by collect_resource_refs; objects named under other
// keys do not become candidates that way.
constexpr std::array<std::string_view, 6> resource_categories = {
    "ExtGState", "ColorSpace", "Pattern", "Shading", "XObject", "Font"};

// Follows replacements to the object that finally remains. A survivor of one pass can itself be
// merged in a later one: with 30 to 20 and 20 to 10, asking for 30 gives 10. A reference that was
// not replaced comes back unchanged.
ObjRef end_of(ObjRef reference, const Replacements &replacements) {
  // The chains never loop; the bound only guards that promise.
  for (std::size_t steps = 0; steps <= replacements.size(); ++steps) {
    const auto next = replacements.find(reference);
    if (next == replacements.end())
      break;
    reference = next->second;
  }
  return reference;
}

bool is_scalar(const Object &object) {
  switch (object.kind()) {
  case Kind::Bool:
  case Kind::Integer:
  case Kind::Real:
  case Kind::String:
  case Kind::Name:
    return true;
  default:
    return false;
  }
}

// The scalar a reference stands for, when the object at the end of its chain is one.
SharedObject scalar_behind(ObjRef reference, const Document &document) {
  SharedObject object = document.get(reference.num);
  return object && is_scalar(*object) ? object : nullptr;
}

void feed_bytes(SipHasher &hasher, std::string_view bytes) {
  // The length goes in first so that neighbouring texts cannot run together: "ab" then "c" hashes
  // differently from "a" then "bc".
  hasher.write_u64(bytes.size());
  hasher.write({reinterpret_cast<const std::uint8_t *>(bytes.data()), bytes.size()});
}

void hash_dict(const Dict &dict, const Document &document, const Replacements &replacements,
               SipHasher &hasher) {
  hasher.write_u8(7);
  hasher.write_u64(dict.size());
  std::uint64_t sum = 0; // entry order does not count
  for (const auto &entry : dict.iter()) {
    // Each entry gets a hasher of its own and the results are added, with unsigned wraparound.
    // Addition gives the same sum in any order, which matches eq_dict, where entries are looked up
    // by key.
    SipHasher one = SipHasher::zero_13();
    feed_bytes(one, entry.key);
    hash_obj(entry.value, document, replacements, one);
    sum += one.finish();
  }
  hasher.write_u64(sum);
}

bool eq_dict(const Dict &a, const Dict &b, const Document &document,
             const Replacements &replacements) {
  // Catches entries that only b has, which the walk over a would not notice.
  if (a.size() != b.size())
    return false;
  return std::all_of(a.iter().begin(), a.iter().end(), [&](const auto &entry) {
    const Object *other = b.get(entry.key);
    return other && eq_obj(entry.value, *other, document, replacements);
  });
}

// Chooses what may take part in merging. Streams qualify unless they hold the file's own
// structure, dictionaries by their type or characteristic keys, arrays by the colour space name in
// front. Anything else needs a reference from some Resources dictionary, so pages or annotations
// that merely look alike are not merged.
bool considered(const Object &value, ObjRef reference,
                const std::unordered_set<ObjRef> &resource_refs) {
  if (const auto *stream = value.as_stream()) {
    const auto type = stream->dict.name("Type");
    if (type != "ObjStm" && type != "XRef")
      return true;
  } else if (const Dict *dict = value.as_dict()) {
    const auto type = dict->name("Type");
    if (type && std::find(resource_types.begin(), resource_types.end(), *type) !=
                    resource_types.end())
      return true;
    if (dict->contains("ShadingType") || dict->contains("FunctionType"))
      return true;
  } else if (const Array *array = value.as_array()) {
    const auto family = array->empty() ? std::nullopt : array->front().as_name();
    if (family && std::find(colour_space_families.begin(), colour_space_families.end(),
                            *family) != colour_space_families.end())
      return true;
  }
  return !value.is_null() && resource_refs.contains(reference);
}

// Only given candidates may be merged away; the others can just serve as survivors. A merged one
// stays in the list, because groups refer to candidates by index, and is skipped from then on.
struct Candidate {
  ObjRef reference;
  SharedObject value;
  bool given = false;
  bool merged = false;
};

} // namespace

// Has to agree with eq_obj: values that compare equal must hash equal, or they never meet in a
// group. A change to one of the two needs the same change in the other. The leading byte separates
// the kinds, so integer 1 and real 1.0 differ, as do null and an empty array.
void hash_obj(const Object &object, const Document &document, const Replacements &replacements,
              SipHasher &hasher) {
  switch (object.kind()) {
  case Kind::Null:
    hasher.write_u8(0);
    return;
  case Kind::Bool:
    hasher.write_u8(1);
    hasher.write_u8(*object.as_bool() ? 1 : 0);
    return;
  case Kind::Integer:
    hasher.write_u8(2);
    hasher.write_u64(static_cast<std::uint64_t>(std::get<std::int64_t>(object.value())));
    return;
  case Kind::Real:
    hasher.write_u8(3);
    // Reals count by their bits, here and in eq_obj, so 0.0 and -0.0 stay distinct.
    hasher.write_u64(std::bit_cast<std::uint64_t>(std::get<double>(object.value())));
    return;
  case Kind::String:
    hasher.write_u8(4);
    feed_bytes(hasher, object.as_string()->bytes);
    return;
  case Kind::Name:
    hasher.write_u8(5);
    feed_bytes(hasher, *object.as_name());
    return;
  case Kind::Array:
    hasher.write_u8(6);
    hasher.write_u64(object.as_array()->size());
    for (const Object &element : *object.as_array())
      hash_obj(element, document, replacements, hasher);
    return;
  case Kind::Dictionary:
    hash_dict(*object.as_dict(), document, replacements, hasher);
    return;
  case Kind::Stream: {
    hasher.write_u8(8);
    hash_dict(object.as_stream()->dict, document, replacements, hasher);
    const auto data = object.as_stream()->data.view();
    hasher.write_u64(data.size());
    hasher.write(data);
    return;
  }
  // A reference counts as the scalar behind it or else as the number it finally leads to. The
  // target's contents are not entered, which keeps cyclic objects from recursing without end. It
  // also means that two parents look equal only once their children have been merged, hence the
  // repeated passes.
  case Kind::Reference: {
    const ObjRef end = end_of(*object.as_ref(), replacements);
    if (const SharedObject scalar = scalar_behind(end, document)) {
      hash_obj(*scalar, document, replacements, hasher);
      return;
    }
    hasher.write_u8(9);
    hasher.write_u32(end.num);
    hasher.write_u16(end.gen);
    return;
  }
  }
}

bool eq_obj(const Object &first, const Object &second, const Document &document,
            const Replacements &replacements) {
  // A reference to a scalar compares as the scalar.
  SharedObject first_scalar, second_scalar;
  // Both pointers may come to look into the scalars held just above, which must therefore live
  // until the comparison is done.
  const Object *a = &first;
  const Object *b = &second;
  if (const auto reference = a->as_ref()) {
    if ((first_scalar = scalar_behind(end_of(*reference, replacements), document)))
      a = first_scalar.get();
  }
  if (const auto reference = b->as_ref()) {
    if ((second_scalar = scalar_behind(end_of(*reference, replacements), document)))
      b = second_scalar.get();
  }
  if (a->kind() != b->kind())
    return false;
  switch (a->kind()) {
  case Kind::Reference:
    // Compares where the references end up and not what lies there, in step with hash_obj.
    return end_of(*a->as_ref(), replacements) == end_of(*b->as_ref(), replacements);
  case Kind::Dictionary:
    return eq_dict(*a->as_dict(), *b->as_dict(), document, replacements);
  case Kind::Stream:
    return a->as_stream()->data == b->as_stream()->data &&
           eq_dict(a->as_stream()->dict, b->as_stream()->dict, document, replacements);
  case Kind::Array: {
    const Array &x = *a->as_array();
    const Array &y = *b->as_array();
    if (x.size() != y.size())
      return false;
    for (std::size_t i = 0; i < x.size(); ++i) {
      if (!eq_obj(x[i], y[i], document, replacements))
        return false;
    }
    return true;
  }
  case Kind::String:
    return a->as_string()->bytes == b->as_string()->bytes;
  case Kind::Real:
    return std::bit_cast<std::uint64_t>(std::get<double>(a->value())) ==
           std::bit_cast<std::uint64_t>(std::get<double>(b->value()));
  default:
    return *a == *b;
  }
}

// Gathers the objects named as resources inside one object. Only direct arrays and dictionaries
// are entered; indirect ones are not followed, since dedupe_resources calls this for each
// candidate itself. That also rules out endless loops.
void collect_resource_refs(const Document &document, const Object &object,
                           std::unordered_set<ObjRef> &set) {
  const Dict *dict = object.dict_or_stream_dict();
  if (const Array *array = object.as_array()) {
    for (const Object &element : *array)
      collect_resource_refs(document, element, set);
    return;
  }
  if (!dict)
    return;
  for (const auto &entry : dict->iter()) {
    if (entry.key != "Resources") {
      if (entry.value.as_array() || entry.value.as_dict())
        collect_resource_refs(document, entry.value, set);
      continue;
    }
    // A shared Resources dictionary is added as well, so that equal ones can be merged and not
    // just the objects they name.
    if (const auto reference = entry.value.as_ref())
      set.insert(*reference);
    const SharedObject resources = document.resolve(entry.value);
    const Dict *categories = resources ? resources->dict_or_stream_dict() : nullptr;
    if (!categories)
      continue;
    for (const std::string_view category : resource_categories) {
      const Object *value = categories->get(category);
      const SharedObject named = value ? document.resolve(*value) : nullptr;
      const Dict *names = named ? named->dict_or_stream_dict() : nullptr;
      if (!names)
        continue;
      // With a Font category that names object 12, 12 joins the set and passes considered even
      // without a telling Type.
      for (const auto &resource : names->iter()) {
        if (const auto reference = resource.value.as_ref())
          set.insert(*reference);
      }
    }
  }
}

// Looks only at what is written directly in the object. It spares objects with nothing to change
// from being rebuilt and stored again as edited.
bool contains_ref(const Object &object, const Replacements &replacements) {
  if (const auto reference = object.as_ref())
    return replacements.contains(*reference);
  if (const Array *array = object.as_array()) {
    return std::any_of(array->begin(), array->end(),
                       [&](const Object &element) { return contains_ref(element, replacements); });
  }
  if (const Dict *dict = object.dict_or_stream_dict()) {
    return std::any_of(dict->iter().begin(), dict->iter().end(), [&](const auto &entry) {
      return contains_ref(entry.value, replacements);
    });
  }
  return false;
}

// Builds a new object and leaves the shared original alone. References go straight to the end of
// their chain, so the result names no merged object. For a stream only the dictionary changes; the
// data is taken over as it is.
Object rewrite(const Object &object, const Replacements &replacements) {
  if (const auto reference = object.as_ref())
    return Object(end_of(*reference, replacements));
  if (const Array *array = object.as_array()) {
    Array copy;
    copy.reserve(array->size());
    for (const Object &element : *array)
      copy.push_back(rewrite(element, replacements));
    return Object(std::move(copy));
  }
  const auto rewrite_dict = [&](const Dict &dict) {
    Dict copy;
    for (const auto &entry : dict.iter())
      copy.set(entry.key, rewrite(entry.value, replacements));
    return copy;
  };
  if (const Dict *dict = object.as_dict())
    return Object(rewrite_dict(*dict));
  if (const auto *stream = object.as_stream()) {
    folvex_cos::object::Stream copy;
    copy.dict = rewrite_dict(stream->dict);
    copy.data = stream->data;
    return Object(std::move(copy));
  }
  return object;
}

// Merges equal objects among those given and returns how many were freed. With include_all, other
// objects of the document can serve as survivors but are neither freed nor rewritten. References
// to given objects are updated only inside given objects, so the caller must pass all objects that
// may refer to them.
std::size_t dedupe_resources(Document &document, std::span<const ObjRef> given, bool include_all) {
  if (given.empty())
    return 0;
  std::vector<ObjRef> sorted(given.begin(), given.end());
  std::sort(sorted.begin(), sorted.end());
  // Duplicates must go: a reference listed twice would be found equal to itself, then replaced by
  // itself and freed.
  sorted.erase(std::unique(sorted.begin(), sorted.end()), sorted.end());
  const std::unordered_set<ObjRef> given_set(sorted.begin(), sorted.end());

  std::vector<Candidate> candidates;
  // The other objects are put in front because a candidate is compared only with earlier ones. A
  // given object then finds an equal one outside the given set, while in the reverse order the
  // pair would be missed.
  if (include_all) {
    for (const std::uint32_t num : document.object_numbers()) {
      const ObjRef reference{num, document.generation(num)};
      if (!given_set.contains(reference))
        candidates.push_back({reference, document.get(num), false, false});
    }
  }
  for (const ObjRef reference : sorted)
    candidates.push_back({reference, document.get(reference.num), true, false});

  std::unordered_set<ObjRef> resource_refs;
  // Runs before the filter below, because pages and other holders of Resources are usually not
  // candidates for merging themselves and would be gone afterwards.
  for (const Candidate &candidate : candidates) {
    if (candidate.value)
      collect_resource_refs(document, *candidate.value, resource_refs);
  }
  // Also removes entries without a value, which the passes below dereference unchecked.
  std::erase_if(candidates, [&](const Candidate &candidate) {
    return !candidate.value || !considered(*candidate.value, candidate.reference, resource_refs);
  });

  Replacements replacements;
  // Merging children can make their parents equal. Say fonts 5 and 6 use equal descriptors 10 and
  // 20: in the first pass the fonts still differ, then 20 is merged into 10; in the second both
  // fonts lead to 10, and 6 is merged into 5. The groups are rebuilt each time because the hashes
  // depend on the replacements.
  for (int pass = 0; pass < max_passes; ++pass) {
    std::unordered_map<std::uint64_t, std::vector<std::size_t>> groups;
    std::size_t merges = 0;
    for (std::size_t i = 0; i < candidates.size(); ++i) {
      Candidate &candidate = candidates[i];
      if (candidate.merged)
        continue;
      SipHasher hasher = SipHasher::zero_13();
      hash_obj(*candidate.value, document, replacements, hasher);
      std::vector<std::size_t> &group = groups[hasher.finish()];
      // The hash only narrows the search; eq_obj decides, so a collision cannot merge different
      // objects.
      const auto equal = std::find_if(group.begin(), group.end(), [&](std::size_t member) {
        return eq_obj(*candidate.value, *candidates[member].value, document, replacements);
      });
      if (equal != group.end() && candidate.given) {
        // The survivor always stands earlier in candidates than the object it replaces. Chains
        // therefore run towards the front and cannot loop, as end_of expects.
        replacements.emplace(candidate.reference, candidates[*equal].reference);
        candidate.merged = true;
        ++merges;
        continue;
      }
      group.push_back(i);
    }
    if (merges == 0)
      break;
  }
  if (replacements.empty())
    return 0;

  // Merged objects are skipped, as they are about to be freed. Survivors are rewritten too, since
  // they may refer to objects that were merged.
  for (const ObjRef reference : sorted) {
    if (replacements.contains(reference))
      continue;
    const SharedObject object = document.get(reference.num);
    if (object && contains_ref(*object, replacements))
      document.set(reference.num, reference.gen, rewrite(*object, replacements));
  }
  for (const auto &[merged, survivor] : replacements) {
    // A freed number carries the generation for its next use, so 0 becomes 1. It stops at 65535,
    // where adding one would wrap round to 0.
    const std::uint16_t next = merged.gen == 65535 ? 65535 : merged.gen + 1;
    document.edits[merged.num] = Slot::free(next);
  }
  return replacements.size();
}

} // namespace folvex_organize::dedupe
