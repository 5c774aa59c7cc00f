// The tab-order edits: a page's /Tabs rule, and moving a field one place in its page's order.
#include <algorithm>
#include <set>

#include <fmt/format.h>

#include "author_support.h"
#include "folvex/forms/author.h"
#include "folvex/forms/read.h"
#include "folvex/forms/tab_order.h"

namespace folvex_forms {

namespace {

namespace support = author::support;
using folvex_cos::object::Array;
using folvex_cos::object::Dict;
using folvex_cos::object::Object;
using folvex_cos::object::ObjRef;
using folvex_cos::object::Stream;

std::string_view tabs_name(TabOrder order) {
  switch (order) {
  case TabOrder::Rows:
    return "R";
  case TabOrder::Columns:
    return "C";
  case TabOrder::Structure:
    return "S";
  }
  return "S";
}

// One field as a single stop in the page's order; its widgets on that page move together.
struct PageEntry {
  std::size_t key; // the field's first tab number on the page
  std::string name;
};

// The fields with a widget on the page, in the page's current tab order.
std::vector<PageEntry> page_entries(const Fields &listed, std::size_t page) {
  std::vector<PageEntry> entries;
  for (const Field &field : listed.fields) {
    // The smallest tab number among the field's widgets on this page decides its place: widgets at
    // 7 and 3 give 3.
    std::optional<std::size_t> key;
    for (const Widget &w : field.widgets)
      if (w.page == page)
        key = key ? std::min(*key, w.tab) : w.tab;
    if (key)
      entries.push_back({*key, field.name});
  }
  std::stable_sort(entries.begin(), entries.end(), [](const PageEntry &a, const PageEntry &b) {
    return a.key != b.key ? a.key < b.key : a.name < b.name;
  });
  return entries;
}

// The page's widgets grouped by field in the entries' order.
std::vector<ObjRef> widget_order(const Fields &listed, const std::vector<PageEntry> &entries,
                                 std::size_t page) {
  // Widgets come out field by field, so those of one field end up next to each other even if
  // another field's stood between them.
  std::vector<ObjRef> order;
  for (const PageEntry &entry : entries) {
    const auto field = support::find_field(listed, entry.name);
    if (!field)
      continue;
    for (const Widget &w : field->widgets)
      if (w.page == page)
        order.push_back(w.id);
  }
  return order;
}

} // namespace

// An empty `order` removes /Tabs. Page indices start at 0 while the message counts from 1: index 4
// in a four-page document gives "page 5 does not exist". Pages handled before a failing one keep
// their change.
std::expected<void, FormError> set_tab_order(folvex_cos::document::Document &doc,
                                             std::span<const std::uint64_t> pages,
                                             std::optional<TabOrder> order) {
  const std::vector<ObjRef> refs = page_refs(doc);
  for (const std::uint64_t index : pages) {
    if (index >= refs.size())
      return author::invalid(fmt::format("page {} does not exist", index + 1));
    const ObjRef ref = refs[index];
    // The page is edited as a copy and stored whole. `dict` points into that copy, so it must not
    // be used after the move below.
    Object page = *doc.get(ref.num);
    Dict *dict = page.as_dict_mut();
    if (Stream *stream = page.as_stream_mut())
      dict = &stream->dict;
    if (!dict)
      return support::not_a_dictionary(ref);
    if (order)
      dict->set("Tabs", Object::name(tabs_name(*order)));
    else
      dict->remove("Tabs");
    doc.set(ref.num, ref.gen, std::move(page));
  }
  return {};
}

// Swaps the field with its neighbour among the page's fields, deals the page's widgets back into
// /Annots in the new order and drops /Tabs so that this order counts.
std::expected<void, FormError> move_in_tab_order(folvex_cos::document::Document &doc,
                                                 std::string_view name, bool earlier) {
  const Fields listed = fields_with_adopted(doc);
  const auto field = support::find_field(listed, name);
  if (!field)
    return std::unexpected(FormError::no_field(std::string(name)));
  // A field on several pages moves only on the first of them: widgets on pages 5 and 2 pick 2.
  std::optional<std::size_t> page;
  for (const Widget &w : field->widgets)
    if (w.page)
      page = page ? std::min(*page, *w.page) : *w.page;
  if (!page)
    return author::invalid(fmt::format("{} is not on a page", quoted_name(name)));

  std::vector<PageEntry> entries = page_entries(listed, *page);
  const auto at = std::find_if(entries.begin(), entries.end(),
                               [&](const PageEntry &e) { return e.name == name; });
  if (at == entries.end())
    return {};
  const std::size_t j = static_cast<std::size_t>(at - entries.begin());
  // A field already first or last counts as done, which also keeps the swap inside the vector:
  // with 3 entries, the one at 2 can't move later.
  if (earlier ? j == 0 : j + 1 == entries.size())
    return {};
  std::swap(entries[j], entries[earlier ? j - 1 : j + 1]);
  const std::vector<ObjRef> order = widget_order(listed, entries, *page);

  const std::vector<ObjRef> refs = page_refs(doc);
  if (*page >= refs.size())
    return author::invalid("no such page");
  const ObjRef page_ref = refs[*page];
  const Dict page_dict = support::dict_at(doc, page_ref);
  const Object *annots = page_dict.get("Annots");
  if (!annots)
    return author::invalid("the page has no annotations");

  std::set<ObjRef> moved;
  for (const Field &f : listed.fields)
    for (const Widget &w : f.widgets)
      if (w.page == page)
        moved.insert(w.id);
  // Widget slots are refilled from left to right: [a, link, b] with the order b, a becomes [b,
  // link, a]. Slots of other annotations stay put. The bound on `next` covers an array that lists
  // a widget more than once.
  Array slots = support::resolved_array(doc, annots);
  std::size_t next = 0;
  for (Object &slot : slots)
    if (const auto ref = slot.as_ref(); ref && moved.contains(*ref) && next < order.size())
      slot = Object(order[next++]);

  if (auto stored = support::store_annots(doc, page_ref, annots, std::move(slots)); !stored)
    return stored;
  // With /Tabs at R or C, rank_tabs would order the widgets by their rectangles and ignore the new
  // /Annots order.
  return support::rewrite(doc, page_ref, [](Dict &d) { d.remove("Tabs"); });
}

} // namespace folvex_forms
