// A new bookmark tree from given headings, nested by their levels under one top bookmark.
#include <utility>

#include "folvex/organize/outline.h"
#include "folvex/organize/page_tree.h"

namespace folvex_organize::outline {
namespace {

using folvex_cos::document::Document;
using folvex_cos::object::Dict;
using folvex_cos::object::Object;
using folvex_cos::object::ObjRef;
using folvex_cos::object::PdfString;

// A bookmark already written to the document that may still gain children. Its direct children are
// gathered here in reading order, and their links are written only once the whole list is known.
struct Open {
  ObjRef item;
  std::uint8_t level = 0;
  std::vector<ObjRef> children;
};

} // namespace

Result<IndexPath> add_bookmark_tree(Document &document, std::string_view top_title,
                                    std::span<const OutlineEntry> entries) {
  if (entries.empty())
    return std::unexpected(OutlineError::of(OutlineError::Kind::NoHeadings));
  // Every heading's page is resolved before the first bookmark is added, so a page number out of
  // range returns with no bookmark written.
  const auto pages = walk(document);
  if (!pages)
    return std::unexpected(OutlineError::from_organize(pages.error()));
  std::vector<ObjRef> targets;
  targets.reserve(entries.size());
  for (const OutlineEntry &entry : entries) {
    if (entry.page >= pages->size())
      return std::unexpected(OutlineError::from_organize(OrganizeError::no_such_page(entry.page)));
    targets.push_back((*pages)[entry.page].reference);
  }

  Dict top;
  top.set("Title", Object(PdfString::text(top_title)));
  const ObjRef top_ref = document.add(Object(std::move(top)));
  // The top bookmark stays at the bottom of the stack: the loop below stops popping at one entry,
  // so even a heading of level 0 nests under it.
  std::vector<Open> stack{{top_ref, 0, {}}};
  std::vector<Open> finished;
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const OutlineEntry &entry = entries[i];
    Dict item;
    item.set("Title", Object(PdfString::text(entry.title)));
    item.set("Dest", Object(go_to(targets[i])));
    if (entry.element)
      item.set("SE", Object(*entry.element));
    const ObjRef made = document.add(Object(std::move(item)));
    // Closes each open bookmark that can't be the parent. For levels 1, 2, 2, 1 the second 2
    // closes the first, and the last 1 closes both a 2 and the first 1. A jump from 1 to 3 nests
    // the 3 directly under the 1.
    while (stack.size() > 1 && stack.back().level >= entry.level) {
      finished.push_back(std::move(stack.back()));
      stack.pop_back();
    }
    stack.back().children.push_back(made);
    stack.push_back({made, entry.level, {}});
  }
  for (Open &open : stack)
    finished.push_back(std::move(open));

  for (const Open &parent : finished) {
    if (auto linked = relink(document, parent.item, parent.children); !linked)
      return std::unexpected(linked.error());
    // A positive Count marks a bookmark as open in PDF. Leaf bookmarks get none, and the top one
    // gets its own after it has joined the root.
    if (!parent.children.empty() && parent.item != top_ref)
      if (auto opened = put(document, parent.item, "Count", Object(1)); !opened)
        return std::unexpected(opened.error());
  }

  auto root = container(document, {});
  if (!root)
    return std::unexpected(root.error());
  Visited visited{*root};
  auto children = children_of(document, *root, visited);
  // The new tree goes before the bookmarks already there, which is why the returned path is index
  // 0.
  children.insert(children.begin(), top_ref);
  if (auto linked = relink(document, *root, children); !linked)
    return std::unexpected(linked.error());
  if (auto opened = put(document, top_ref, "Count", Object(1)); !opened)
    return std::unexpected(opened.error());
  if (auto counted = recount(document); !counted)
    return std::unexpected(counted.error());
  return IndexPath{0};
}

} // namespace folvex_organize::outline
