// Following a change of page rotations in the summary's page records: the objects the change
// touched are found by comparing the two documents' local edits, and each touched page's record
// is made again from its new /Rotate, read as the summary reads it.
#include "refresh_pages.h"

#include <algorithm>
#include <climits>
#include <string_view>
#include <unordered_map>

#include "display_update.h"
#include "folvex/organize/page_tree.h"

namespace folvex_engine::detail {

namespace {

using CosDocument = folvex_cos::document::Document;
using folvex_cos::document::Slot;
using folvex_cos::object::Dict;
using folvex_cos::object::Object;
using folvex_render::inspect::PageInfo;

bool same_slot(const Slot &a, const Slot &b) {
  return a.kind == b.kind && a.gen == b.gen && a.object == b.object;
}

} // namespace

std::vector<std::uint32_t> changed_numbers(const CosDocument &before, const CosDocument &after) {
  std::vector<std::uint32_t> out;
  auto a = before.edits.begin();
  auto b = after.edits.begin();
  while (a != before.edits.end() || b != after.edits.end()) {
    if (b == after.edits.end() || (a != before.edits.end() && a->first < b->first)) {
      out.push_back((a++)->first);
    } else if (a == before.edits.end() || b->first < a->first) {
      out.push_back((b++)->first);
    } else {
      if (!same_slot(a->second, b->second))
        out.push_back(a->first);
      ++a, ++b;
    }
  }
  return out;
}

namespace {

// The page's own entry, else the one it inherits; null when neither has it.
const Object *effective(const Dict &own, const Dict &inherited, std::string_view key) {
  if (const Object *value = own.get(key))
    return value;
  return inherited.get(key);
}

bool same_page_entry(const Object *a, const Object *b) {
  return (!a && !b) || (a && b && *a == *b);
}

const Dict *page_dict(const CosDocument &doc, std::uint32_t num) {
  const auto stored = doc.get(num);
  return stored ? stored->dict_or_stream_dict() : nullptr;
}

// The /UserUnit as the summary reads it: a direct number, else none.
std::optional<std::optional<float>> user_unit_of(const Dict &page) {
  const Object *unit = page.get("UserUnit");
  if (!unit)
    return std::optional<float>();
  switch (unit->kind()) {
  case Object::Kind::Integer:
  case Object::Kind::Real:
    return std::optional(static_cast<float>(*unit->as_f64()));
  case Object::Kind::Reference:
    return std::nullopt; // read through the reference by the summary: not followed here
  default:
    return std::optional<float>();
  }
}

} // namespace

std::optional<std::vector<std::pair<std::size_t, PageInfo>>>
turned_pages(const CosDocument &before, const CosDocument &after, const std::vector<PageInfo> &pages) {
  std::vector<std::pair<std::size_t, PageInfo>> out;
  const std::vector<std::uint32_t> changed = changed_numbers(before, after);
  if (changed.empty())
    return out;
  // Only page objects may have changed (checked below): the tree's nodes, and so the order of
  // the pages and what they inherit, are the same before and after. A changed node of the tree
  // (pages put in another order) is told without walking it.
  for (const std::uint32_t num : changed) {
    const auto stored = after.get(num);
    const Dict *now = stored ? stored->dict_or_stream_dict() : nullptr;
    if (!now || now->name("Type") == "Pages")
      return std::nullopt;
  }
  const auto walked_after =
      folvex_organize::walk(after, folvex_organize::WalkFill::of_objects(changed));
  if (!walked_after || walked_after->size() != pages.size())
    return std::nullopt;

  std::unordered_map<std::uint32_t, std::size_t> index_of;
  index_of.reserve(changed.size());
  for (const std::uint32_t num : changed)
    index_of.emplace(num, SIZE_MAX);
  for (std::size_t i = 0; i < pages.size(); ++i) {
    const auto found = index_of.find((*walked_after)[i].reference.num);
    if (found != index_of.end()) {
      if (found->second != SIZE_MAX)
        return std::nullopt; // a page listed twice
      found->second = i;
    }
  }

  for (const auto &[num, index] : index_of) {
    if (index == SIZE_MAX)
      return std::nullopt; // something other than a page changed
    const auto &inherited = (*walked_after)[index].inherited;
    const Dict *own_after = page_dict(after, num);
    const Dict *own_before = page_dict(before, num);
    if (!own_after || !own_before)
      return std::nullopt;
    for (const std::string_view key : {"MediaBox", "CropBox"}) {
      if (!same_page_entry(effective(*own_after, inherited, key), effective(*own_before, inherited, key)))
        return std::nullopt;
    }
    if (!same_page_entry(own_after->get("UserUnit"), own_before->get("UserUnit")))
      return std::nullopt;
    const Object *rotate = effective(*own_after, inherited, "Rotate");
    long long turn = 0;
    if (rotate) {
      // The summary reads an integer as it is; other forms are left to it.
      if (rotate->kind() != Object::Kind::Integer)
        return std::nullopt;
      const std::int64_t value = *rotate->as_int();
      if (value < INT_MIN || value > INT_MAX)
        return std::nullopt;
      turn = value;
    }
    const auto unit = user_unit_of(*own_after);
    if (!unit)
      return std::nullopt;
    out.emplace_back(index, folvex_render::inspect::turned_page(pages[index], turn, *unit));
  }
  return out;
}

namespace {

// A number, or an array of four: what a box, a turn or a unit read through a reference is.
bool may_be_geometry(const CosDocument &doc, std::uint32_t num) {
  const auto stored = doc.get(num);
  if (!stored)
    return false;
  switch (stored->kind()) {
  case Object::Kind::Integer:
  case Object::Kind::Real:
    return true;
  case Object::Kind::Array:
    return stored->as_array()->size() == 4;
  default:
    return false;
  }
}

} // namespace

bool same_page_geometry(const CosDocument &before, const CosDocument &after,
                        std::size_t page_count) {
  const auto root_before = folvex_organize::pages_root(before);
  const auto root_after = folvex_organize::pages_root(after);
  if (!root_before || !root_after || !(*root_before == *root_after))
    return false;
  const std::vector<std::uint32_t> changed = changed_numbers(before, after);
  for (const std::uint32_t num : changed) {
    for (const CosDocument *doc : {&before, &after}) {
      const Dict *dict = page_dict(*doc, num);
      if ((dict && dict->name("Type") == "Pages") || may_be_geometry(*doc, num))
        return false;
    }
  }
  // The tree's nodes are the same, and so the pages and their order: only the pages whose own
  // objects changed are compared, each with the entries it has or inherits.
  const auto fill = folvex_organize::WalkFill::of_objects(changed);
  const auto walked_before = folvex_organize::walk(before, fill);
  const auto walked_after = folvex_organize::walk(after, fill);
  if (!walked_before || !walked_after || walked_after->size() != page_count ||
      walked_before->size() != page_count)
    return false;
  for (std::size_t i = 0; i < page_count; ++i) {
    const auto &was = (*walked_before)[i];
    const auto &now = (*walked_after)[i];
    if (!(was.reference == now.reference))
      return false;
    if (!std::binary_search(changed.begin(), changed.end(), now.reference.num))
      continue;
    for (const std::string_view key : {"MediaBox", "CropBox", "Rotate"}) {
      if (!same_page_entry(now.inherited.get(key), was.inherited.get(key)))
        return false;
    }
    const Dict *own_after = page_dict(after, now.reference.num);
    const Dict *own_before = page_dict(before, now.reference.num);
    if (!own_after || !own_before ||
        !same_page_entry(own_after->get("UserUnit"), own_before->get("UserUnit")))
      return false;
  }
  return true;
}

namespace {

bool page_tree_object(const CosDocument &doc, std::uint32_t num) {
  const Dict *dict = page_dict(doc, num);
  if (!dict)
    return false;
  const auto type = dict->name("Type");
  return type == "Page" || type == "Pages";
}

} // namespace

std::optional<folvex_cos::bytes::SharedBuffer>
updated_display(const folvex_cos::bytes::SharedBuffer &display,
                const std::optional<std::string> &password, const CosDocument &before,
                const CosDocument &after) {
  const std::vector<std::uint32_t> changed = changed_numbers(before, after);
  for (const std::uint32_t num : changed) {
    if (num >= before.next_number || !page_tree_object(before, num) ||
        !page_tree_object(after, num))
      return std::nullopt;
  }
  auto shown = CosDocument::open_with_stream_limit(display, password,
                                                folvex_cos::document::max_stream_limit);
  if (!shown || !shown->security != !after.security)
    return std::nullopt;
  for (const std::uint32_t num : changed) {
    const auto slot = after.edits.find(num);
    if (slot == after.edits.end() || slot->second.kind == Slot::Kind::Free || !slot->second.object)
      return std::nullopt;
    shown->set(num, slot->second.gen, shown->adopt(*slot->second.object));
  }
  return display_update(*shown);
}

} // namespace folvex_engine::detail
