// The reference walk of the signed revision and the parts of an annotation's appearance.
#include "changes_reach.h"

#include <fmt/format.h>

#include <deque>
#include <functional>
#include <set>

namespace folvex_sign::pdf::changes_reach {

using folvex_cos::document::Document;
using folvex_cos::object::Dict;
using folvex_cos::object::Object;
using folvex_cos::object::ObjRef;

namespace {

// Calls found for every reference held by the value, nested values included, with the path of
// keys (and array positions) that leads to it when paths are wanted.
void reach_refs(const Object &value, std::string &path, bool with_paths,
                const std::function<void(ObjRef, const std::string &)> &found) {
  if (const auto r = value.as_ref()) {
    found(*r, path);
    return;
  }
  const std::size_t mark = path.size();
  if (const auto *array = value.as_array()) {
    for (std::size_t i = 0; i < array->size(); ++i) {
      if (with_paths)
        path += fmt::format("{}[{}]", path.empty() ? "" : " ", i);
      reach_refs((*array)[i], path, with_paths, found);
      path.resize(mark);
    }
    return;
  }
  if (const Dict *d = value.dict_or_stream_dict())
    for (const auto &e : d->iter()) {
      if (with_paths)
        path += fmt::format("{}/{}", path.empty() ? "" : " ", e.key);
      reach_refs(e.value, path, with_paths, found);
      path.resize(mark);
    }
}

} // namespace

Reach::Reach(const Document &signed_doc, const std::vector<Edge> &edges) : doc_(signed_doc) {
  std::map<std::uint32_t, std::map<std::string, std::size_t>> by_holder;
  for (const Edge &e : edges)
    by_holder[e.holder].try_emplace(e.path, e.owner);
  // First in, first out: the path kept for an object is a shortest one.
  std::deque<std::uint32_t> work;
  std::string path;
  std::size_t index = 0;
  reach_refs(Object(signed_doc.trailer), path, false, [&](ObjRef r, const std::string &) {
    arrive(r.num, true, no_owner, trailer, index++, work);
  });
  while (!work.empty()) {
    const std::uint32_t num = work.front();
    work.pop_front();
    Node &n = nodes_[num];
    if (!n.read) {
      n.read = true;
      const auto object = signed_doc.try_get(num);
      const auto held = by_holder.find(num);
      const bool with_paths = held != by_holder.end();
      if (object && *object) {
        path.clear();
        reach_refs(**object, path, with_paths, [&](ObjRef r, const std::string &p) {
          std::size_t owner = no_owner;
          // The entry itself, or a value nested in it (a widget's direct /AP << /N 7 0 R >>).
          if (with_paths)
            for (const auto &[entry, o] : held->second)
              if (p.starts_with(entry) && (p.size() == entry.size() || p[entry.size()] == ' ')) {
                owner = o;
                break;
              }
          n.children.emplace_back(r.num, owner);
        });
      }
    }
    // Elements of the map keep their place when others are added, so n stays valid; its label
    // is read once, since arriving at a child that refers back to it may change it.
    const bool shared = n.shared;
    const std::size_t owner = n.owner;
    for (std::size_t i = 0; i < n.children.size(); ++i) {
      const auto [child, edge_owner] = n.children[i];
      if (edge_owner != no_owner)
        arrive(child, false, edge_owner, num, i, work);
      else
        arrive(child, shared, owner, num, i, work);
    }
  }
}

void Reach::arrive(std::uint32_t num, bool shared, std::size_t owner, std::uint32_t from,
                   std::size_t index, std::deque<std::uint32_t> &work) {
  Node &n = nodes_[num];
  if (!n.reached) {
    n.reached = true;
    n.shared = shared;
    n.owner = shared ? no_owner : owner;
    if (shared) {
      n.via = from;
      n.via_index = index;
      n.via_set = true;
    }
    work.push_back(num);
    return;
  }
  if (n.shared || (!shared && n.owner == owner))
    return;
  // A second way in: shared from now on, and so is everything it reaches.
  n.shared = true;
  n.owner = no_owner;
  n.via = from;
  n.via_index = index;
  n.via_set = true;
  work.push_back(num);
}

const Reach::Node *Reach::node(std::uint32_t num) const {
  const auto it = nodes_.find(num);
  return it == nodes_.end() ? nullptr : &it->second;
}

std::optional<std::size_t> Reach::owner_of(std::uint32_t num) const {
  const Node *n = node(num);
  if (!n || !n->reached || n->shared)
    return std::nullopt;
  return n->owner;
}

// The keys inside from that lead to its reference number index.
std::string Reach::step(std::uint32_t from, std::size_t index) const {
  std::string path, out;
  std::size_t at = 0;
  const auto found = [&](ObjRef, const std::string &p) {
    if (at++ == index)
      out = p;
  };
  if (from == trailer) {
    reach_refs(Object(doc_.trailer), path, true, found);
  } else if (const auto object = doc_.try_get(from); object && *object) {
    reach_refs(**object, path, true, found);
  }
  return out;
}

std::string Reach::elsewhere(std::uint32_t num) const {
  const Node *n = node(num);
  if (!n || !n->shared)
    return {};
  // Back along the holders that made each object shared; a holder met twice ends the path.
  std::vector<std::string> steps;
  std::set<std::uint32_t> met;
  std::uint32_t at = num;
  bool from_trailer = false;
  for (const Node *x = n; x && x->via_set && met.insert(at).second && steps.size() < 64;) {
    steps.push_back(step(x->via, x->via_index));
    if (x->via == trailer) {
      from_trailer = true;
      break;
    }
    at = x->via;
    x = node(at);
  }
  std::string out;
  for (auto it = steps.rbegin(); it != steps.rend(); ++it)
    out += (out.empty() ? "" : " ") + *it;
  if (!from_trailer)
    return fmt::format("object {} {}", at, out);
  // Paths from the catalog read as they are; the trailer's other entries are named as such.
  return steps.back() == "/Root" ? out : "the trailer's " + out;
}

std::vector<ObjRef> appearance_parts(const Document &doc, const Dict &annotation) {
  std::vector<ObjRef> out;
  const Object *ap = annotation.get("AP");
  if (!ap)
    return out;
  if (const auto r = ap->as_ref())
    out.push_back(*r);
  const auto resolved = doc.resolve(*ap);
  const Dict *faces = resolved ? resolved->as_dict() : nullptr;
  if (!faces)
    return out;
  for (const char *key : {"N", "D", "R"}) {
    const Object *face = faces->get(key);
    if (!face)
      continue;
    if (const auto r = face->as_ref())
      out.push_back(*r);
    const auto value = doc.resolve(*face);
    // A dictionary of states (On, Off) rather than one stream.
    if (const Dict *states = value ? value->as_dict() : nullptr)
      for (const auto &e : states->iter())
        if (const auto r = e.value.as_ref())
          out.push_back(*r);
  }
  return out;
}

} // namespace folvex_sign::pdf::changes_reach
