// Following a change of the page order: the pages of both documents' walks are matched by
// reference, what each page shows is checked to be the same before and after, and the records
// of the pages that moved are moved with them, in the order a fresh reading lists them.
#include "refresh_order.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

#include "folvex/organize/page_tree.h"
#include "refresh_pages.h"

namespace folvex_engine::detail {

namespace {

using CosDocument = folvex_cos::document::Document;
using folvex_cos::object::Dict;
using folvex_cos::object::Object;
using folvex_cos::object::ObjRef;
using folvex_render::inspect::DocInfo;
using folvex_render::inspect::OutlineItem;

constexpr const auto& inheritable = folvex_organize::inheritable_keys;
// Distinct resources compared in order among the pages that moved; past this the order of the
// fonts is left to a fresh reading.
constexpr std::size_t max_distinct_resources = 64;

using folvex_cos::document::SharedObject;

// The object's dictionary (a stream's counts), or null; `stored` keeps it alive.
const Dict *dict_of(const CosDocument &doc, std::uint32_t num, SharedObject &stored) {
  stored = doc.get(num);
  return stored ? stored->dict_or_stream_dict() : nullptr;
}

bool same_entry(const Object *a, const Object *b) {
  return (!a && !b) || (a && b && *a == *b);
}

// A page's entries apart from its parent and what it may inherit: what a move leaves alone.
Dict own_entries(const Dict &page) {
  Dict entries = page;
  entries.remove("Parent");
  for (const std::string_view key : inheritable)
    entries.remove(key);
  return entries;
}

// Each distinct resources value of the pages lo..hi (`resources_of` a page of the list), in
// the order of its first use: the fonts the summary lists from those pages follow this order.
std::optional<std::vector<const Object *>> first_uses(std::size_t lo, std::size_t hi,
                                                      const auto &resources_of) {
  std::vector<const Object *> seen;
  for (std::size_t i = lo; i <= hi; ++i) {
    const Object *resources = resources_of(i);
    if (std::ranges::any_of(seen, [&](const Object *s) { return same_entry(s, resources); }))
      continue;
    if (seen.size() == max_distinct_resources)
      return std::nullopt;
    seen.push_back(resources);
  }
  return seen;
}

// From a walk that filled what the pages inherit.
std::optional<std::vector<const Object *>>
first_uses(const folvex_organize::PageList &pages, std::size_t lo, std::size_t hi) {
  return first_uses(lo, hi, [&](std::size_t i) { return pages[i].inherited.get("Resources"); });
}

// From the pages' own entries, when they inherit nothing; `held` keeps the pages alive.
std::optional<std::vector<const Object *>>
first_uses(const CosDocument &doc, const folvex_organize::PageList &pages, std::size_t lo,
           std::size_t hi, std::vector<SharedObject> &held) {
  return first_uses(lo, hi, [&](std::size_t i) -> const Object * {
    const Dict *page = dict_of(doc, pages[i].reference.num, held.emplace_back());
    return page ? page->get("Resources") : nullptr;
  });
}

// Whether a node of the page tree above the pages (those in `pages`) carries an entry that its
// pages inherit; a tree too large to look through counts as doing so.
bool passes_down(const CosDocument &doc, const std::unordered_map<ObjRef, std::size_t> &pages) {
  const auto root = folvex_organize::pages_root(doc);
  if (!root)
    return true;
  std::unordered_set<ObjRef> seen;
  std::vector<ObjRef> todo{*root};
  while (!todo.empty()) {
    const ObjRef node = todo.back();
    todo.pop_back();
    if (pages.contains(node) || !seen.insert(node).second)
      continue;
    if (seen.size() > folvex_organize::max_walk_nodes)
      return true;
    SharedObject stored;
    const Dict *dict = dict_of(doc, node.num, stored);
    if (!dict)
      continue;
    for (const std::string_view key : inheritable)
      if (dict->contains(key))
        return true;
    const Object *kids_entry = dict->get("Kids");
    const auto kids = kids_entry ? doc.resolve(*kids_entry) : nullptr;
    if (const auto *array = kids ? kids->as_array() : nullptr)
      for (const Object &kid : *array)
        if (const auto ref = kid.as_ref())
          todo.push_back(*ref);
  }
  return false;
}

} // namespace

std::optional<std::vector<std::size_t>>
reordered_pages(const CosDocument &before, const CosDocument &after, std::size_t page_count) {
  // The changed pages, before and after, each as its dictionary and the object holding it.
  std::vector<std::pair<const Dict *, const Dict *>> pages_changed;
  std::vector<SharedObject> held;
  for (const std::uint32_t num : changed_numbers(before, after)) {
    // Objects added (a page copied for a second place, say) are pages the summary lacks.
    if (num >= before.next_number)
      return std::nullopt;
    const Dict *was = dict_of(before, num, held.emplace_back());
    const Dict *now = dict_of(after, num, held.emplace_back());
    if (!was || !now)
      return std::nullopt;
    const auto type = now->name("Type");
    if (type != was->name("Type"))
      return std::nullopt;
    if (type == "Page") {
      if (own_entries(*was) != own_entries(*now))
        return std::nullopt;
      pages_changed.emplace_back(was, now);
    } else if (type != "Pages") {
      return std::nullopt;
    }
  }

  const auto listed_before = folvex_organize::walk(before, folvex_organize::WalkFill::none());
  const auto listed_after = folvex_organize::walk(after, folvex_organize::WalkFill::none());
  if (!listed_before || !listed_after || listed_before->size() != page_count ||
      listed_after->size() != page_count)
    return std::nullopt;
  std::unordered_map<ObjRef, std::size_t> position;
  position.reserve(page_count);
  for (std::size_t i = 0; i < page_count; ++i)
    if (!position.emplace((*listed_before)[i].reference, i).second)
      return std::nullopt; // a page listed twice
  constexpr std::size_t unplaced = SIZE_MAX;
  std::vector<std::size_t> new_of(page_count, unplaced);
  for (std::size_t q = 0; q < page_count; ++q) {
    const auto found = position.find((*listed_after)[q].reference);
    if (found == position.end() || new_of[found->second] != unplaced)
      return std::nullopt;
    new_of[found->second] = q;
  }
  std::size_t lo = page_count, hi = 0;
  for (std::size_t p = 0; p < page_count; ++p) {
    if (new_of[p] != p) {
      lo = std::min(lo, p);
      hi = std::max(hi, p);
    }
  }

  // What a page inherits decides its size, turn and resources as the summary reads them. When
  // no node of either tree passes anything down, a page's own entries are all it has.
  if (!passes_down(before, position) && !passes_down(after, position)) {
    for (const auto &[was, now] : pages_changed)
      for (const std::string_view key : inheritable)
        if (!same_entry(was->get(key), now->get(key)))
          return std::nullopt;
    if (lo > hi)
      return new_of;
    const auto uses_before = first_uses(before, *listed_before, lo, hi, held);
    const auto uses_after = first_uses(after, *listed_after, lo, hi, held);
    if (!uses_before || !uses_after ||
        !std::ranges::equal(*uses_before, *uses_after, same_entry))
      return std::nullopt;
    return new_of;
  }

  const auto walked_before = folvex_organize::walk(before);
  const auto walked_after = folvex_organize::walk(after);
  if (!walked_before || !walked_after || walked_before->size() != page_count ||
      walked_after->size() != page_count)
    return std::nullopt;
  for (std::size_t p = 0; p < page_count; ++p) {
    const Dict &was = (*walked_before)[p].inherited;
    const Dict &now = (*walked_after)[new_of[p]].inherited;
    for (const std::string_view key : inheritable)
      if (!same_entry(was.get(key), now.get(key)))
        return std::nullopt;
  }
  if (lo > hi)
    return new_of;
  const auto uses_before = first_uses(*walked_before, lo, hi);
  const auto uses_after = first_uses(*walked_after, lo, hi);
  if (!uses_before || !uses_after ||
      !std::ranges::equal(*uses_before, *uses_after, same_entry))
    return std::nullopt;
  return new_of;
}

namespace {

bool names_moved_page(const std::vector<OutlineItem> &items, const auto &moved) {
  return std::ranges::any_of(items, [&](const OutlineItem &item) {
    return (item.page && moved(*item.page)) || names_moved_page(item.children, moved);
  });
}

// The records of a list sorted by page (`page_of` gives a record's page field, or null for a
// record that has none and ends the paged part): those of the pages lo..hi take their new
// pages and the order of them, each page's records keeping their order.
template <class Record, class PageOf>
void follow_pages(std::vector<Record> &records, PageOf page_of,
                  const std::vector<std::size_t> &new_of, std::size_t lo, std::size_t hi) {
  const auto paged_end = std::ranges::find_if(records, [&](Record &r) { return !page_of(r); });
  const auto first = std::partition_point(records.begin(), paged_end,
                                          [&](Record &r) { return *page_of(r) < lo; });
  const auto last =
      std::partition_point(first, paged_end, [&](Record &r) { return *page_of(r) <= hi; });
  for (auto it = first; it != last; ++it)
    *page_of(*it) = new_of[*page_of(*it)];
  std::stable_sort(first, last,
                   [&](const Record &a, const Record &b) { return *page_of(a) < *page_of(b); });
}

// Whether the paged part of the list is sorted by page and nothing paged follows it.
template <class Record, class PageOf>
bool sorted_by_page(std::vector<Record> &records, PageOf page_of) {
  const auto paged_end = std::ranges::find_if(records, [&](Record &r) { return !page_of(r); });
  if (std::any_of(paged_end, records.end(), [&](Record &r) { return page_of(r) != nullptr; }))
    return false;
  return std::is_sorted(records.begin(), paged_end,
                        [&](Record &a, Record &b) { return *page_of(a) < *page_of(b); });
}

} // namespace

bool reorder_records(DocInfo &info, std::vector<folvex_annot::links::LinkItem> &links,
                     const std::vector<std::size_t> &new_of) {
  const std::size_t count = new_of.size();
  if (info.pages.size() != count)
    return false;
  std::size_t lo = count, hi = 0;
  for (std::size_t p = 0; p < count; ++p) {
    if (new_of[p] != p) {
      lo = std::min(lo, p);
      hi = std::max(hi, p);
    }
  }
  if (lo > hi)
    return true;
  const auto moved = [&](std::uint64_t page) { return page < count && new_of[page] != page; };

  using folvex_render::inspect::Annotation;
    using folvex_render::inspect::AttachmentOrigin;
  using folvex_render::inspect::Destination;
  using folvex_render::inspect::Link;
  using LinkItem = folvex_annot::links::LinkItem;
  // Each gives a pointer to the record's page, const for a const record.
  const auto annotation_page = [](auto &a) { return &a.page; };
  const auto link_page = [](auto &l) { return &l.page; };
  const auto item_page = [](auto &l) { return &l.page; };
  const auto attachment_page = [](auto &a) {
    auto *origin = std::get_if<AttachmentOrigin::Annotation>(&a.origin.value);
    return origin ? &origin->page : nullptr;
  };

  if (names_moved_page(info.outline, moved))
    return false;
  for (const Link &link : info.links) {
    const auto *dest = std::get_if<Destination>(&link.target.value);
    if (dest && moved(dest->page))
      return false;
  }
  for (const LinkItem &link : links)
    if (link.action.kind == folvex_annot::links::LinkAction::Kind::Page && moved(link.action.page))
      return false;
  // Fields the form's tree leaves out are listed in page order: one on a page that moved may
  // move in the list.
  if (std::ranges::any_of(info.fields, [&](const auto &f) { return f.page && moved(*f.page); }))
    return false;
  if (!sorted_by_page(info.annotations, annotation_page) ||
      !sorted_by_page(info.links, link_page) || !sorted_by_page(links, item_page) ||
      !sorted_by_page(info.attachments, attachment_page))
    return false;

  // Only the pages lo..hi moved, and only among themselves.
  for (std::size_t p = lo; p <= hi; ++p)
    if (new_of[p] < lo || new_of[p] > hi)
      return false;
  // Labels belong to positions: the label ranges did not change.
  std::vector<folvex_render::inspect::PageInfo> pages(hi - lo + 1);
  for (std::size_t p = lo; p <= hi; ++p)
    pages[p - lo].label = std::move(info.pages[p].label);
  for (std::size_t p = lo; p <= hi; ++p) {
    auto &place = pages[new_of[p] - lo];
    std::swap(place.label, info.pages[p].label);
    place = std::move(info.pages[p]);
  }
  std::ranges::move(pages, info.pages.begin() + static_cast<std::ptrdiff_t>(lo));
  follow_pages(info.annotations, annotation_page, new_of, lo, hi);
  follow_pages(info.links, link_page, new_of, lo, hi);
  follow_pages(info.attachments, attachment_page, new_of, lo, hi);
  follow_pages(links, item_page, new_of, lo, hi);
  return true;
}

} // namespace folvex_engine::detail
