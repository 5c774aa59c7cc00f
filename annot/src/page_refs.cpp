// The page list in page-tree order.
#include <memory>
#include <unordered_set>

#include "folvex/annot/lists.h"

namespace folvex_annot {

using folvex_cos::document::Document;
using folvex_cos::object::Array;
using folvex_cos::object::Dict;
using folvex_cos::object::Object;
using folvex_cos::object::ObjRef;

std::expected<std::vector<ObjRef>, AnnotError> page_refs(const Document &doc) {
  const auto root = doc.trailer.reference("Root");
  if (!root)
    return std::unexpected(AnnotError::no_page_tree());
  const auto catalog = doc.get(root->num);
  const Dict *catalog_dict = catalog->dict_or_stream_dict();
  const auto pages = catalog_dict ? catalog_dict->reference("Pages") : std::nullopt;
  if (!pages)
    return std::unexpected(AnnotError::no_page_tree());

  // Depth first over frames that each walk one Kids array in place: a node's entries are looked
  // at one by one, never copied, and the entries examined in the whole walk are counted, so a
  // tree whose nodes share one huge Kids array cannot cost nodes × entries.
  struct Frame {
    std::shared_ptr<const Object> kids; // keeps the resolved array alive
    std::size_t next = 0;
  };
  std::vector<ObjRef> out;
  std::unordered_set<ObjRef> visited;
  std::vector<Frame> stack;
  std::size_t examined = 0;

  // Visits one node: a page is reported, an inner node's Kids become a frame.
  const auto visit = [&](ObjRef node_ref) {
    if (!visited.insert(node_ref).second || visited.size() > max_page_refs)
      return;
    const auto node = doc.get(node_ref.num);
    const Dict *dict = node->dict_or_stream_dict();
    if (!dict)
      return;
    const Object *kids = dict->get("Kids");
    if (kids && dict->name("Type") != std::optional<std::string_view>("Page")) {
      auto resolved = doc.resolve(*kids);
      if (resolved->as_array())
        stack.push_back({std::move(resolved), 0});
      return;
    }
    out.push_back(node_ref);
  };

  visit(*pages);
  while (!stack.empty() && examined < max_page_kids && visited.size() <= max_page_refs) {
    Frame &frame = stack.back();
    const Array &items = *frame.kids->as_array();
    if (frame.next >= items.size()) {
      stack.pop_back();
      continue;
    }
    const Object &kid = items[frame.next++];
    ++examined;
    if (const auto ref = kid.as_ref())
      visit(*ref); // may push a frame; `frame` is not used after this
  }
  return out;
}

} // namespace folvex_annot
