// Page labels from the catalog's "PageLabels" number tree. The tree comes from the file, so the
// walk is bounded in nodes, entries, depth and output, and it is all or nothing: every page gets
// its label, or none changes and one note says why.
#include <algorithm>
#include <expected>
#include <map>
#include <unordered_set>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "folvex/cos/page_label_numerals.h"
#include "inspect/inspector.h"

namespace folvex_render::inspect {

namespace st = folvex_render::structure;

namespace {

// The walk charges all three kinds against one counter, so a tree heavy in one kind has less left
// for the others.
constexpr std::uint64_t tree_budget = 200000;       // nodes, "Nums" pairs and "Kids" entries
constexpr std::uint32_t max_tree_depth = 32;        // deeper number trees are hostile
constexpr std::size_t max_raw_prefix = 2050;        // bytes of "P" as written
// Must stay at or below max_label: labels_for subtracts the prefix size from max_label in unsigned
// arithmetic.
constexpr std::size_t max_prefix = 1024;            // bytes of "P" decoded
constexpr std::size_t max_label = 1024;             // bytes of one label
constexpr std::uint64_t max_total_labels = 4194304; // bytes of all labels together (4 MiB)

constexpr std::string_view missing_or_cyclic = "a number tree reference is missing or cyclic";
constexpr std::string_view too_many_entries = "the number tree has too many entries";
constexpr std::string_view too_deep = "the number tree is too deep";

struct RangeSpec {
  std::optional<std::string> prefix;
  std::uint64_t first = 1;
  std::optional<std::string> style;
};

using Failure = std::string;

// Reads the tree in two stages: walk() gathers the range dictionaries, then spec() reads each one.
// Notes collected on the way are reported only if the whole step succeeds.
class LabelReader {
public:
  explicit LabelReader(const Inspector &inspector) : inspector_(inspector) {}

  // The ranges of the tree under root, by start page index.
  std::expected<std::map<std::uint64_t, const st::Dictionary *>, Failure>
  walk(const st::Dictionary &root) {
    std::map<std::uint64_t, const st::Dictionary *> ranges;
    std::vector<std::pair<const st::Dictionary *, std::uint32_t>> pending{{&root, 0}};
    std::unordered_set<const st::Dictionary *> visited;
    // A root with ten "Nums" items and three "Kids" costs 1 + 5 + 3 = 9, and each kid that is a
    // dictionary costs another 1 when it is popped.
    std::uint64_t budget = tree_budget;
    while (!pending.empty()) {
      if (budget == 0)
        return fail(too_many_entries);
      // Copies the pair, so node and depth stay valid after pop_back.
      auto [node, depth] = pending.back();
      pending.pop_back();
      if (depth > max_tree_depth)
        return fail(too_deep);
      // Nodes are compared by address. A node reached from two parents fails here just as a true
      // cycle does.
      if (!visited.insert(node).second) {
        return fail("the number tree repeats a node or contains a cycle");
      }
      budget -= 1;

      if (const st::Object *nums_entry = node->find("Nums")) {
        auto nums = deref(*nums_entry);
        if (!nums)
          return fail(missing_or_cyclic);
        if (const st::Array *items = (*nums)->as_array()) {
          // Rounds up, so five items are charged as three pairs, while the loop below reads two
          // and ignores the unpaired last key. Checking before subtracting keeps the unsigned
          // budget from wrapping.
          const std::uint64_t pairs = (items->size() + 1) / 2;
          if (budget < pairs)
            return fail(too_many_entries);
          budget -= pairs;
          for (std::size_t i = 0; i + 1 < items->size(); i += 2) {
            auto key = deref((*items)[i]);
            auto value = deref((*items)[i + 1]);
            if (!key || !value)
              return fail(missing_or_cyclic);
            auto start = (*key)->as_integer();
            // An entry of the wrong type or with a negative start is skipped on its own, whereas a
            // reference that cannot be followed ends the walk.
            const st::Dictionary *label = (*value)->dict_or_stream_dict();
            if (!start || *start < 0 || !label)
              continue;
            auto [at, inserted] =
                ranges.insert_or_assign(static_cast<std::uint64_t>(*start), label);
            if (!inserted) {
              // Keys count pages from 0 and the note counts from 1, so key 0 is reported as page
              // 1.
              notes_.push_back(fmt::format("a range starts on page {} twice; the later one is used",
                                           static_cast<std::uint64_t>(*start) + 1));
            }
          }
        }
      }

      if (const st::Object *kids_entry = node->find("Kids")) {
        auto kids = deref(*kids_entry);
        if (!kids)
          return fail(missing_or_cyclic);
        if (const st::Array *items = (*kids)->as_array()) {
          const std::uint64_t k = items->size();
          if (budget < k)
            return fail(too_many_entries);
          budget -= k;
          // This check keeps pending.size() at or below tree_budget, so the subtraction itself
          // cannot wrap.
          if (k > tree_budget - pending.size()) {
            return fail("the number tree has too many pending nodes");
          }
          // The root has depth 0, so nodes down to depth 32 are read. A non-empty "Kids" at that
          // depth fails before any kid is followed.
          if (depth == max_tree_depth && k != 0)
            return fail(too_deep);
          for (const st::Object &kid : *items) {
            auto target = deref(kid);
            if (!target)
              return fail(missing_or_cyclic);
            if (const st::Dictionary *d = (*target)->dict_or_stream_dict()) {
              pending.emplace_back(d, depth + 1);
            }
          }
        }
      }
    }
    return ranges;
  }

  // Unlike walk(), this uses resolve(), which hands back the reference itself on failure, so an
  // entry that cannot be followed reads as absent instead of ending the step.
  std::expected<RangeSpec, Failure> spec(const st::Dictionary &label) const {
    RangeSpec spec;
    if (const st::Object *st_entry = label.find("St")) {
      // Anything other than an integer of at least 2 leaves the default start of 1.
      if (auto first = inspector_.resolve(*st_entry).as_integer(); first && *first >= 2) {
        spec.first = static_cast<std::uint64_t>(*first);
      }
    }
    if (const st::Object *p = label.find("P")) {
      const st::Object &value = inspector_.resolve(*p);
      // The size as written is checked first, so an oversized prefix is refused before text()
      // spends work decoding it. A "P" that is neither name nor string leaves raw unset and gives
      // no prefix.
      std::optional<std::size_t> raw;
      if (auto name = value.as_name())
        raw = name->size();
      if (const st::String *s = value.as_string())
        raw = s->bytes.size();
      if (raw) {
        if (*raw > max_raw_prefix)
          return std::unexpected(Failure("a raw prefix exceeds 2050 bytes"));
        // text() trims both ends and returns nothing for an empty result, so "App " becomes "App"
        // and a prefix of spaces alone counts as none.
        spec.prefix = inspector_.text(label, "P");
        if (spec.prefix && spec.prefix->size() > max_prefix) {
          return std::unexpected(Failure("a decoded prefix exceeds 1024 UTF-8 bytes"));
        }
      }
    }
    if (const st::Object *s = label.find("S")) {
      if (auto name = inspector_.resolve(*s).as_name())
        spec.style = std::string(*name);
    }
    return spec;
  }

  std::vector<std::string> &notes() { return notes_; }

private:
  // Keeps the failure that resolve() would hide, so the walk can stop on it. A direct object comes
  // back as itself.
  std::expected<const st::Object *, Failure> deref(const st::Object &object) const {
    auto followed = inspector_.structure.dereference(object);
    if (!followed || !followed->object)
      return std::unexpected(Failure(missing_or_cyclic));
    return followed->object;
  }

  static std::unexpected<Failure> fail(std::string_view why) {
    return std::unexpected(Failure(why));
  }

  const Inspector &inspector_;
  std::vector<std::string> notes_;
};

// The numeric part of a label; none when the numeral does not fit in room.
std::expected<std::optional<std::string>, Failure>
numeric_part(const RangeSpec &spec, std::uint64_t offset, std::size_t room) {
  // A missing or unknown style gives an empty numeral, so the label is the prefix alone. That
  // differs from an inner nullopt, which makes the caller skip the page, and from a Failure, which
  // ends the step.
  if (!spec.style || spec.style->size() != 1)
    return std::optional<std::string>(std::string());
  const char style = (*spec.style)[0];
  if (style != 'D' && style != 'R' && style != 'r' && style != 'A' && style != 'a') {
    return std::optional<std::string>(std::string());
  }
  std::uint64_t n = 0;
  // With "St" 5 on a range starting at index 10, index 12 has offset 2 and becomes 7.
  if (__builtin_add_overflow(spec.first, offset, &n)) {
    return std::unexpected(Failure("a page number overflows"));
  }
  std::optional<std::string> part;
  if (style == 'D') {
    // Decimal output is not held to room here; the caller compares its size afterwards.
    part = fmt::format("{}", n);
  } else if (style == 'R' || style == 'r') {
    part = folvex_cos::page_labels::roman(n, room);
  } else {
    part = folvex_cos::page_labels::alpha(n, room);
  }
  if (part && (style == 'R' || style == 'A')) {
    std::ranges::transform(*part, part->begin(), [](char c) {
      return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
    });
  }
  return part;
}

// Every page's new label, or the failure that ends the whole step.
std::expected<std::vector<std::pair<std::size_t, std::string>>, Failure>
labels_for(const std::map<std::uint64_t, RangeSpec> &specs, std::size_t page_count,
           std::vector<std::string> &notes) {
  std::vector<std::pair<std::size_t, std::string>> labels;
  std::uint64_t total = 0;
  for (std::size_t i = 0; i < page_count && !specs.empty(); ++i) {
    // Finds the first range starting after page i; the one before it governs the page. With ranges
    // at 0 and 4, page 3 takes range 0 with offset 3, and page 4 takes range 4 with offset 0.
    auto after = specs.upper_bound(i);
    // Pages before the first range get no custom label.
    if (after == specs.begin())
      continue;
    const auto &[start, spec] = *std::prev(after);
    const std::size_t prefix_size = spec.prefix ? spec.prefix->size() : 0;
    const std::size_t room = max_label - prefix_size;
    auto part = numeric_part(spec, i - start, room);
    if (!part)
      return std::unexpected(part.error());
    if (!*part || (*part)->size() > room) {
      std::string note =
          fmt::format("labels from page {} exceed {} UTF-8 bytes; those pages show their physical "
                      "page numbers",
                      start + 1, max_label);
      // Each page of a range that fails this way builds the same text, so the search keeps one
      // note per range.
      if (std::ranges::find(notes, note) == notes.end())
        notes.push_back(std::move(note));
      continue;
    }
    std::string label = spec.prefix ? *spec.prefix + **part : **part;
    // With neither prefix nor numeral, the page's existing label is left alone.
    if (label.empty())
      continue;
    // Each label is at most max_label bytes and the loop ends once the limit is passed, so total
    // cannot overflow.
    total += label.size();
    if (total > max_total_labels) {
      return std::unexpected(Failure("custom labels exceed 4 MiB in total"));
    }
    labels.emplace_back(i, std::move(label));
  }
  return labels;
}

} // namespace

// Everything is computed into a local result before summary.pages is touched, which is what makes
// the step all or nothing. The pages must already be in the summary, since their number decides
// how many labels are made.
void Inspector::page_labels(const st::Dictionary &catalog, DocInfo &summary) const {
  const st::Object *entry = catalog.find("PageLabels");
  if (!entry)
    return;
  LabelReader reader(*this);
  auto outcome = [&]() -> std::expected<std::vector<std::pair<std::size_t, std::string>>, Failure> {
    auto root = structure.dereference(*entry);
    if (!root || !root->object)
      return std::unexpected(Failure(missing_or_cyclic));
    const st::Dictionary *tree = root->object->dict_or_stream_dict();
    // A "PageLabels" that is not a dictionary succeeds with no labels, so no note is added.
    if (!tree)
      return std::vector<std::pair<std::size_t, std::string>>{};
    auto ranges = reader.walk(*tree);
    if (!ranges)
      return std::unexpected(ranges.error());
    std::map<std::uint64_t, RangeSpec> specs;
    // Every range is read, even one starting past the last page, so an oversized prefix there also
    // ends the step.
    for (const auto &[start, label] : *ranges) {
      auto spec = reader.spec(*label);
      if (!spec)
        return std::unexpected(spec.error());
      specs.emplace(start, std::move(*spec));
    }
    return labels_for(specs, summary.pages.size(), reader.notes());
  }();
  if (!outcome) {
    // The reader's own notes are dropped here, as they describe labels that were not applied.
    summary.notes.push_back(
        fmt::format("Page labels were skipped: {}; using physical page numbers.", outcome.error()));
    return;
  }
  // Indexes come from labels_for, which stays below pages.size().
  for (auto &[page, label] : *outcome)
    summary.pages[page].label = std::move(label);
  for (const std::string &note : reader.notes()) {
    summary.notes.push_back(fmt::format("Page labels: {}.", note));
  }
}

} // namespace folvex_render::inspect
