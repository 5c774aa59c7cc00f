// Creating, changing, deleting and removing link annotations, and making links of detected
// addresses.
#include <algorithm>
#include <cmath>

#include "folvex/annot/links.h"
#include "folvex/annot/lists.h"

namespace folvex_annot::links {

using folvex_cos::document::Document;
using folvex_cos::object::Array;
using folvex_cos::object::Dict;
using folvex_cos::object::Object;
using folvex_cos::object::ObjRef;

namespace {

constexpr const char *too_small = "the link area is too small";

// The rectangle normalised, or none when a corner is not finite or a side is under 2 points.
std::optional<std::array<double, 4>> usable_area(const std::array<double, 4> &r) {
  for (double v : r)
    if (!std::isfinite(v))
      return std::nullopt;
  // Corners may come in either order: {100, 50, 20, 10} becomes {20, 10, 100, 50}, a link 80 wide
  // and 40 high, which passes the side test below.
  const std::array<double, 4> n{std::min(r[0], r[2]), std::min(r[1], r[3]), std::max(r[0], r[2]),
                                std::max(r[1], r[3])};
  if (!(n[2] - n[0] >= min_link_side) || !(n[3] - n[1] >= min_link_side))
    return std::nullopt;
  return n;
}

Object rect_object(const std::array<double, 4> &r) {
  return Object(Array{Object(r[0]), Object(r[1]), Object(r[2]), Object(r[3])});
}

// Resolving first makes an inline dictionary and a reference to one count alike.
bool is_link_entry(const Document &doc, const Object &entry) {
  const auto resolved = doc.resolve(entry);
  const Dict *dict = resolved->dict_or_stream_dict();
  return dict && dict->name("Subtype") == std::optional<std::string_view>("Link");
}

} // namespace

// Page, area and action are checked and the dictionary is built before the document is changed, so
// a request refused by those checks leaves it as it was. The result is the position in the page's
// whole annotation list, the same index that set and delete_link take.
std::expected<std::size_t, AnnotError> add(Document &doc, std::size_t page,
                                           const std::array<double, 4> &rect,
                                           const LinkAction &action, const LinkStyle &style) {
  const auto refs = page_refs(doc);
  if (!refs)
    return std::unexpected(refs.error());
  if (page >= refs->size())
    return std::unexpected(AnnotError::no_page(page));
  const auto area = usable_area(rect);
  if (!area)
    return std::unexpected(AnnotError::invalid(too_small));
  // write_action accepts this kind and writes nothing for it, so without the test a new link would
  // end up with neither a Dest nor an A entry.
  if (action.kind == LinkAction::Kind::Other)
    return std::unexpected(AnnotError::invalid("choose a page or a web address"));
  const ObjRef page_ref = (*refs)[page];
  Dict dict;
  dict.set("Type", Object::name("Annot"));
  dict.set("Subtype", Object::name("Link"));
  dict.set("Rect", rect_object(*area));
  dict.set("P", Object(page_ref));
  dict.set("F", Object(4));
  write_style(dict, style);
  if (auto written = write_action(doc, dict, action); !written)
    return std::unexpected(written.error());
  // The link becomes an object of its own because link_at refuses an entry that is not a
  // reference.
  const ObjRef link = doc.add(Object(std::move(dict)));
  std::vector<Object> entries = annots(doc, page_ref);
  entries.push_back(Object(link));
  // Appending leaves the older entries at their positions: on a page with three entries the new
  // link gets index 3. The size is read here because the list is moved away in the next step.
  const std::size_t index = entries.size() - 1;
  if (auto stored = set_annots(doc, page_ref, std::move(entries)); !stored)
    return std::unexpected(stored.error());
  return index;
}

// An empty optional leaves that part of the link alone. The changes go into a copy that is stored
// only at the end, so a bad area or action discards the style and rectangle given with it too.
std::expected<void, AnnotError> set(Document &doc, std::size_t page, std::size_t index,
                                    const std::optional<std::array<double, 4>> &rect,
                                    const std::optional<LinkAction> &action,
                                    const std::optional<LinkStyle> &style) {
  const auto found = link_at(doc, page, index);
  if (!found)
    return std::unexpected(found.error());
  const ObjRef link = found->second;
  Object copy = *doc.get(link.num);
  Dict *dict = copy.as_dict_mut();
  if (!dict && copy.as_stream_mut())
    dict = &copy.as_stream_mut()->dict;
  if (!dict) {
    copy = Object(Dict{});
    dict = copy.as_dict_mut();
  }
  if (rect) {
    // A corner that is not finite is refused like a small area, as when creating.
    const auto area = usable_area(*rect);
    if (!area)
      return std::unexpected(AnnotError::invalid(too_small));
    dict->set("Rect", rect_object(*area));
  }
  if (style)
    write_style(*dict, *style);
  // An action of kind Other succeeds without touching the dictionary, so the link keeps the target
  // it had.
  if (action)
    if (auto written = write_action(doc, *dict, *action); !written)
      return std::unexpected(written.error());
  doc.set(link.num, link.gen, std::move(copy));
  return {};
}

// Takes only the entry out of the page's list; the link object itself is not deleted here. Later
// entries move down by one, so indexes from an earlier listing must be read again.
std::expected<void, AnnotError> delete_link(Document &doc, std::size_t page, std::size_t index) {
  const auto found = link_at(doc, page, index);
  if (!found)
    return std::unexpected(found.error());
  std::vector<Object> entries = annots(doc, found->first);
  // link_at has checked the index against this same list, so the erase stays in range.
  entries.erase(entries.begin() + static_cast<std::ptrdiff_t>(index));
  return set_annots(doc, found->first, std::move(entries));
}

std::expected<std::size_t, AnnotError>
remove_all(Document &doc, const std::optional<std::vector<std::size_t>> &pages) {
  const auto refs = page_refs(doc);
  if (!refs)
    return std::unexpected(refs.error());
  std::size_t removed = 0;
  for (std::size_t page = 0; page < refs->size(); ++page) {
    // Without a page list the whole document is handled, while an empty list selects no page.
    // Because the loop runs over the document's pages, a number given twice counts once and one
    // past the end is ignored.
    if (pages && std::find(pages->begin(), pages->end(), page) == pages->end())
      continue;
    const std::vector<Object> entries = annots(doc, (*refs)[page]);
    std::vector<Object> kept;
    for (const Object &entry : entries)
      if (!is_link_entry(doc, entry))
        kept.push_back(entry);
    // A page without links is not written back.
    if (kept.size() == entries.size())
      continue;
    // Counted before kept is moved away: five entries with three kept add 2.
    removed += entries.size() - kept.size();
    if (auto stored = set_annots(doc, (*refs)[page], std::move(kept)); !stored)
      return std::unexpected(stored.error());
  }
  return removed;
}

// Makes one link per rectangle, so an address broken over two lines gives two links and counts as
// 2. The first failure ends the run with its error, and the links added before it stay in the
// document.
std::expected<std::size_t, AnnotError> add_many(Document &doc, std::span<const AddressHit> hits,
                                                const LinkStyle &style) {
  std::size_t added = 0;
  for (const AddressHit &hit : hits)
    for (const auto &rect : hit.rects) {
      if (auto done = add(doc, hit.page, rect, LinkAction::uri(hit.address), style); !done)
        return std::unexpected(done.error());
      ++added;
    }
  return added;
}

} // namespace folvex_annot::links
