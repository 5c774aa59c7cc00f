// Reading the page-label number tree into ranges, under a budget of entries, a depth limit and
// a record of the nodes met, so that hostile trees end with a message.
#include <algorithm>
#include <cmath>
#include <limits>
#include <unordered_set>
#include <utility>

#include "folvex/cos/object.h"
#include "folvex/organize/labels.h"
#include "labels_error.h"

namespace folvex_organize::labels {
namespace {

using folvex_cos::document::Document;
using folvex_cos::document::SharedObject;
using folvex_cos::object::Array;
using folvex_cos::object::Dict;
using folvex_cos::object::Object;
using folvex_cos::object::ObjRef;

// The largest first number that LabelRange can hold.
constexpr std::uint64_t max_first = std::numeric_limits<std::uint32_t>::max();

// Walks the tree recursively. The budget, the visited nodes and the ranges found are shared by the
// whole walk, so the limits apply to the tree as a whole and not to each branch; one Reader serves
// one walk.
struct Reader {
  const Document &document;
  std::size_t budget = max_entries;
  // Covers the whole walk, not just the current path: a node reached from two parents is refused
  // just like one that contains itself.
  std::unordered_set<ObjRef> visited;
  std::vector<LabelRange> ranges;

  // Follows references while the value is one; a long or repeating chain is refused.
  std::expected<SharedObject, OrganizeError> resolved(const Object &value) const {
    SharedObject current = std::make_shared<const Object>(value);
    std::unordered_set<ObjRef> chain;
    while (const auto reference = current->as_ref()) {
      // The set holds the references followed for this one value. With object 5 referring to 6 and
      // 6 back to 5, the second insertion of 5 fails and ends the loop.
      if (chain.size() >= max_reference_chain || !chain.insert(*reference).second)
        return std::unexpected(label_error("a number tree reference is cyclic or too deeply nested"));
      current = document.get(reference->num);
    }
    return current;
  }

  // Comparing before subtracting keeps the unsigned budget from wrapping around.
  std::expected<void, OrganizeError> take(std::size_t count) {
    if (budget < count)
      return std::unexpected(label_error("the number tree has too many entries"));
    budget -= count;
    return {};
  }

  // Turns one label dictionary into a range. Odd entries mostly fall back to defaults, while
  // oversized prefixes and unresolvable references end the whole read.
  std::expected<LabelRange, OrganizeError> range_of(const Dict &label, std::size_t start) const {
    LabelRange range;
    range.start = start;
    if (const Object *p = label.get("P")) {
      auto value = resolved(*p);
      if (!value)
        return std::unexpected(value.error());
      if (const auto *string = (*value)->as_string()) {
        // The raw size is tested before decoding, so that the conversion has bounded work; the
        // decoded text has its own limit, as its length can differ.
        if (string->bytes.size() > max_raw_prefix_bytes)
          return std::unexpected(label_error("a raw prefix exceeds 2050 bytes"));
        range.prefix = string->to_text();
        if (range.prefix.size() > max_label_bytes)
          return std::unexpected(label_error("a decoded prefix exceeds 1024 UTF-8 bytes"));
      }
    }
    // A missing or unknown style means labels without a number, whatever style a fresh LabelRange
    // has.
    range.style = LabelStyle::PrefixOnly;
    if (const auto s = label.name("S"); s && s->size() == 1) {
      switch ((*s)[0]) {
      case 'D': range.style = LabelStyle::Decimal; break;
      case 'R': range.style = LabelStyle::UpperRoman; break;
      case 'r': range.style = LabelStyle::LowerRoman; break;
      case 'A': range.style = LabelStyle::UpperLetters; break;
      case 'a': range.style = LabelStyle::LowerLetters; break;
      default: break;
      }
    }
    std::uint64_t first = 1;
    // A first number given through a reference is not followed and counts as 1, as does a value
    // below 2.
    if (const Object *st = label.get("St"); st && !st->as_ref()) {
      const auto whole = st->as_int(); // an integer, or a whole finite real, saturated
      if (whole && *whole >= 2)
        first = static_cast<std::uint64_t>(*whole);
    }
    // Without a number style the first number is not shown, so it is cut to the largest value;
    // with one, cutting it would give wrong labels, so the read fails.
    if (first > max_first) {
      if (range.style != LabelStyle::PrefixOnly)
        return std::unexpected(label_error("a first number exceeds the supported integer range"));
      first = max_first;
    }
    range.first = static_cast<std::uint32_t>(first);
    return range;
  }

  // read_label_node: depth is bounded by 32, so the recursion is too.
  std::expected<void, OrganizeError> node(const Object &value, std::size_t depth) {
    // Paid before anything else, so even nodes that turn out not to be dictionaries use up the
    // budget.
    if (auto taken = take(1); !taken)
      return taken;
    if (depth > max_tree_depth)
      return std::unexpected(label_error("the number tree is too deep"));
    SharedObject object = std::make_shared<const Object>(value);
    if (const auto reference = value.as_ref()) {
      // The reference is recorded before the node's children are read, which is what stops a child
      // from leading back to it. Direct nodes have no reference and are bounded by depth and
      // budget alone.
      if (!visited.insert(*reference).second)
        return std::unexpected(label_error("the number tree repeats a node or contains a cycle"));
      auto followed = resolved(value);
      if (!followed)
        return std::unexpected(followed.error());
      object = std::move(*followed);
    }
    const Dict *dict = object->dict_or_stream_dict();
    if (!dict)
      return {};
    if (const Object *nums_entry = dict->get("Nums")) {
      auto nums = resolved(*nums_entry);
      if (!nums)
        return std::unexpected(nums.error());
      if (const Array *array = (*nums)->as_array()) {
        const std::size_t n = array->size();
        // Charges one per key and label pair, rounded up, before any pair is read: five elements
        // cost 3. The loop then reads two pairs and ignores the lone last key.
        if (auto taken = take(n - n / 2); !taken)
          return taken;
        for (std::size_t i = 0; i + 1 < n; i += 2) {
          const Object &key = (*array)[i];
          // The key must be a number written in place; a pair with any other key, a negative one
          // or a label that is no dictionary is skipped while the rest is still read.
          if (key.kind() != Object::Kind::Integer && key.kind() != Object::Kind::Real)
            continue;
          const auto start = key.as_int();
          if (!start || *start < 0)
            continue;
          auto label = resolved((*array)[i + 1]);
          if (!label)
            return std::unexpected(label.error());
          const Dict *label_dict = (*label)->dict_or_stream_dict();
          if (!label_dict)
            continue;
          auto range = range_of(*label_dict, static_cast<std::size_t>(*start));
          if (!range)
            return std::unexpected(range.error());
          ranges.push_back(std::move(*range));
        }
      }
    }
    // Tested independently of Nums, so a node that has both gives its own ranges first and then
    // those of its children.
    if (const Object *kids_entry = dict->get("Kids")) {
      auto kids = resolved(*kids_entry);
      if (!kids)
        return std::unexpected(kids.error());
      if (const Array *array = (*kids)->as_array()) {
        if (auto taken = take(array->size()); !taken)
          return taken;
        // Refuses children at the deepest level at once, without starting on the first of them.
        if (!array->empty() && depth == max_tree_depth)
          return std::unexpected(label_error("the number tree is too deep"));
        // The array is held by kids while its elements are read.
        const SharedObject holder = *kids;
        for (const Object &kid : *array)
          if (auto read = node(kid, depth + 1); !read)
            return read;
      }
    }
    return {};
  }
};

} // namespace

// Returns the ranges sorted by start page, each start once, which number_pages relies on. A
// document without labels gives an empty list, not an error.
std::expected<std::vector<LabelRange>, OrganizeError> checked_ranges(const Document &document) {
  const auto catalog = document.root();
  const SharedObject catalog_object = catalog ? document.get(catalog->num) : nullptr;
  const Dict *catalog_dict = catalog_object ? catalog_object->dict_or_stream_dict() : nullptr;
  const Object *labels = catalog_dict ? catalog_dict->get("PageLabels") : nullptr;
  if (!labels)
    return std::vector<LabelRange>{};
  Reader reader{document, max_entries, {}, {}};
  if (auto read = reader.node(*labels, 0); !read)
    return std::unexpected(read.error());
  std::vector<LabelRange> ranges = std::move(reader.ranges);
  // The sort must be stable: ranges with equal starts stay in the order they were read, and the
  // loop below depends on that to keep the last one.
  std::stable_sort(ranges.begin(), ranges.end(),
                   [](const LabelRange &a, const LabelRange &b) { return a.start < b.start; });
  // Of equal starts the one read last counts.
  std::vector<LabelRange> unique;
  unique.reserve(ranges.size());
  for (LabelRange &range : ranges) {
    if (!unique.empty() && unique.back().start == range.start)
      unique.back() = std::move(range);
    else
      unique.push_back(std::move(range));
  }
  return unique;
}

} // namespace folvex_organize::labels
