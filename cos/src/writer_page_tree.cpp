#include "writer_page_tree.h"

#include <algorithm>
#include <cstddef>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>
#include "page_node.h"
#include "writer_tasks.h"

namespace folvex_cos::writer {

using document::Document;
using document::SharedObject;
using object::Array;
using object::Dict;
using object::Object;
using object::ObjRef;

namespace {

constexpr std::size_t max_mended_nodes = 1000000; // bigger trees are hostile; left as they are
constexpr std::size_t classified_alone = 512;  // fewer kids are read one by one by the caller
constexpr std::size_t classify_chunk = 256;    // kids read by one helper task


ObjRef empty_tree(Document &work) {
  Dict pages;
  pages.set("Type", Object::name("Pages"));
  pages.set("Kids", Object(Array{}));
  pages.set("Count", Object(0));
  return work.add(Object(std::move(pages)));
}

// Reads for the mending: the copy's own edits as they stand, everything else through a bounded
// reader, so that mending a large tree neither keeps its pages in memory nor leaves them in the
// document's shared cache.
class TreeReader {
public:
  explicit TreeReader(const Document &work) : work_(work), reader_(work.object_reader()) {}
  SharedObject get(std::uint32_t num) {
    return work_.edits.contains(num) ? work_.get(num) : reader_.get(num);
  }
  SharedObject resolve(const Object &object) {
    if (const auto ref = object.as_ref())
      return get(ref->num);
    return std::make_shared<const Object>(object);
  }

private:
  const Document &work_;
  document::ObjectReader reader_;
};

// What a kid of an inner node turns out to be.
enum class KidKind : std::uint8_t { Unknown, NoDictionary, Inner, Page };

KidKind kind_of(const Object &target) {
  const Dict *dict = target.dict_or_stream_dict();
  if (!dict) return KidKind::NoDictionary;
  return folvex_cos::detail::is_inner_node(*dict) ? KidKind::Inner : KidKind::Page;
}

// The kinds of a long list of kids, read side by side through the readers (made before any
// mending); kids that are not references, or whose objects the copy has changed, stay Unknown
// for the caller to read. Empty when the list is short or there are no helpers.
std::vector<KidKind> classify_kids(const Array &kids, const Document &work,
                                   std::vector<document::ObjectReader> &readers,
                                   WriteTasks &tasks) {
  std::vector<KidKind> kinds;
  if (tasks.helpers() == 0 || kids.size() < classified_alone) return kinds;
  kinds.resize(kids.size(), KidKind::Unknown);
  WriteTasks::Queue<bool> reading(tasks);
  for (std::size_t at = 0; at < kids.size(); at += classify_chunk) {
    const std::size_t end = std::min(kids.size(), at + classify_chunk);
    reading.post([&, at, end](std::size_t worker) {
      for (std::size_t i = at; i < end; ++i) {
        const auto ref = kids[i].as_ref();
        if (ref && !work.edits.contains(ref->num))
          kinds[i] = kind_of(*readers[worker].get(ref->num));
      }
      return true;
    });
  }
  while (!reading.empty()) reading.take();
  return kinds;
}

// The dictionary of an object (or of a stream), for changing.
Dict *dict_of(Object &object) {
  if (Dict *dict = object.as_dict_mut()) return dict;
  if (auto *stream = object.as_stream_mut()) return &stream->dict;
  return nullptr;
}

// Sets each inner node's /Count to the pages below it, where it says otherwise: other readers
// take the count from the root. A subtree shared by two places counts at both. `leaves` are kids
// already found to be pages, which need not be read again.
void mend_counts(Document &work, TreeReader &read, ObjRef tree,
                 const std::unordered_set<ObjRef> &leaves) {
  struct Frame {
    ObjRef node;
    SharedObject kids_holder;
    const Array *kids = nullptr;
    std::size_t next = 0;
    std::int64_t pages = 0;
  };
  std::unordered_map<ObjRef, std::int64_t> counted;
  std::unordered_set<ObjRef> on_path;
  std::vector<Frame> stack;
  std::size_t visits = 0;
  auto open = [&](ObjRef ref, const Dict &node) {
    const Object *kids_entry = node.get("Kids");
    SharedObject kids = kids_entry ? read.resolve(*kids_entry) : nullptr;
    const Array *items = kids ? kids->as_array() : nullptr;
    on_path.insert(ref);
    stack.push_back({ref, std::move(kids), items, 0, 0});
  };
  const SharedObject root = read.get(tree.num);
  if (!root->dict_or_stream_dict() || !folvex_cos::detail::is_inner_node(*root->dict_or_stream_dict())) return;
  open(tree, *root->dict_or_stream_dict());
  while (!stack.empty()) {
    if (++visits > max_mended_nodes) return;
    Frame &frame = stack.back();
    if (frame.kids && frame.next < frame.kids->size()) {
      const Object &kid = (*frame.kids)[frame.next++];
      const auto ref = kid.as_ref();
      if (!ref) {
        if (kid.as_dict()) ++frame.pages;
        continue;
      }
      if (auto done = counted.find(*ref); done != counted.end()) {
        frame.pages += done->second;
        continue;
      }
      if (on_path.contains(*ref)) continue;
      if (leaves.contains(*ref)) {
        ++frame.pages;
        continue;
      }
      const SharedObject target = read.get(ref->num);
      const Dict *dict = target->dict_or_stream_dict();
      if (!dict) continue;
      if (folvex_cos::detail::is_inner_node(*dict)) {
        open(*ref, *dict);
      } else {
        ++frame.pages;
      }
      continue;
    }
    const Frame done = std::move(frame);
    stack.pop_back();
    on_path.erase(done.node);
    counted.emplace(done.node, done.pages);
    if (!stack.empty()) stack.back().pages += done.pages;
    const SharedObject node = read.get(done.node.num);
    const Dict *dict = node->dict_or_stream_dict();
    if (dict && dict->int_value("Count") != std::optional<std::int64_t>(done.pages)) {
      Object changed = *node;
      dict_of(changed)->set("Count", Object(done.pages));
      work.set(done.node.num, done.node.gen, std::move(changed));
    }
  }
}

} // namespace

void mend_page_tree(Document &work, WriteTasks &tasks) {
  const auto catalog_ref = work.trailer.reference("Root");
  if (!catalog_ref) return;
  TreeReader read(work);
  std::vector<document::ObjectReader> readers;
  if (tasks.helpers() != 0) {
    for (std::size_t i = 0; i < tasks.workers(); ++i) readers.push_back(work.object_reader());
  }
  const SharedObject catalog = read.get(catalog_ref->num);
  const Dict *catalog_dict = catalog->dict_or_stream_dict();
  if (!catalog_dict) return;

  const Object *pages_entry = catalog_dict->get("Pages");
  const auto tree = pages_entry ? pages_entry->as_ref() : std::nullopt;
  const SharedObject tree_node = tree ? read.get(tree->num) : nullptr;
  const bool usable = tree_node && tree_node->dict_or_stream_dict();
  if (!usable || catalog_dict->name("Type") != std::optional<std::string_view>("Catalog")) {
    Object changed = *catalog;
    Dict *dict = dict_of(changed);
    dict->set("Type", Object::name("Catalog"));
    if (!usable) dict->set("Pages", Object(empty_tree(work)));
    work.set(catalog_ref->num, catalog_ref->gen, std::move(changed));
    if (!usable) return;
  }

  // Depth first over the inner nodes; a node that is its own ancestor is not followed.
  struct Pending {
    ObjRef node;
    std::size_t depth;
  };
  std::vector<Pending> stack{{*tree, 0}};
  std::vector<ObjRef> path;
  std::unordered_set<ObjRef> pages_placed;
  std::unordered_set<ObjRef> inner_seen; // a subtree shared by two places is mended once
  std::size_t visits = 0;
  while (!stack.empty() && ++visits <= max_mended_nodes) {
    const Pending pending = stack.back();
    stack.pop_back();
    path.resize(pending.depth);
    const ObjRef node_ref = pending.node;
    const SharedObject node = read.get(node_ref.num);
    const Dict *dict = node->dict_or_stream_dict();
    if (!dict || !folvex_cos::detail::is_inner_node(*dict) || !inner_seen.insert(node_ref).second) continue;
    path.push_back(node_ref);
    const Object *kids_entry = dict->get("Kids");
    const SharedObject kids = kids_entry ? read.resolve(*kids_entry) : nullptr;
    const Array *items = kids ? kids->as_array() : nullptr;
    if (!items) continue;

    Array mended;
    mended.reserve(items->size());
    bool changed = false;
    std::vector<ObjRef> inner;
    const std::vector<KidKind> kinds = classify_kids(*items, work, readers, tasks);
    for (std::size_t i = 0; i < items->size(); ++i) {
      const Object &kid = (*items)[i];
      const auto ref = kid.as_ref();
      if (!ref) {
        const Dict *direct = kid.as_dict();
        if (direct && !folvex_cos::detail::is_inner_node(*direct)) {
          // A page written in place becomes an object of its own.
          Object page = kid;
          dict_of(page)->set("Parent", Object(node_ref));
          mended.push_back(Object(work.add(std::move(page))));
        }
        changed = true;
        continue;
      }
      if (std::find(path.begin(), path.end(), *ref) != path.end()) {
        changed = true; // a loop back to an ancestor
        continue;
      }
      // A kid found missing is read again: a page made of a direct kid above may have taken
      // its number since.
      KidKind kind = i < kinds.size() ? kinds[i] : KidKind::Unknown;
      if (kind == KidKind::Unknown || kind == KidKind::NoDictionary)
        kind = kind_of(*read.get(ref->num));
      if (kind == KidKind::NoDictionary) {
        changed = true;
        continue;
      }
      if (kind == KidKind::Inner) {
        inner.push_back(*ref);
        mended.push_back(kid);
        continue;
      }
      if (pages_placed.insert(*ref).second) {
        mended.push_back(kid);
        continue;
      }
      // A page listed again gets a copy of its own at this place.
      Object copy = *read.get(ref->num);
      dict_of(copy)->set("Parent", Object(node_ref));
      mended.push_back(Object(work.add(std::move(copy))));
      changed = true;
    }
    if (changed) {
      Object node_copy = *node;
      dict_of(node_copy)->set("Kids", Object(std::move(mended)));
      work.set(node_ref.num, node_ref.gen, std::move(node_copy));
    }
    for (auto it = inner.rbegin(); it != inner.rend(); ++it) {
      stack.push_back({*it, path.size()});
    }
  }
  mend_counts(work, read, *tree, pages_placed);
}

} // namespace folvex_cos::writer
