// SOM paths over the node store, and the instance operations that change it: every walk is
// bounded by the tree-depth limit, the store size and the per-run count of added instances.
#include <algorithm>
#include <charconv>

#include <fmt/format.h>

#include "folvex/js/xfa/host.h"

namespace folvex_js::xfa {
namespace {

// The result is a view into the caller's text, so nothing is copied and the text must outlive it.
// A text of blanks gives an empty view.
std::string_view trimmed(std::string_view s) {
  const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; };
  while (!s.empty() && blank(s.front()))
    s.remove_prefix(1);
  while (!s.empty() && blank(s.back()))
    s.remove_suffix(1);
  return s;
}

// The names that stand for a fixed node, tried in order; true for the root.
struct Prefix {
  std::string_view text;
  bool root;
};
constexpr Prefix som_prefixes[] = {
    {"$form", true},  {"xfa.form", true}, {"$record", true}, {"xfa.datasets.data", true},
    {"xfa.record", true}, {"$", false},   {"this", false},
};

// Keeps the order of first finding. Duplicates arise when several starting nodes lead to one node:
// two sibling rows followed by "parent" both yield the same form node.
void add_unique(std::vector<std::size_t> &set, std::size_t node) {
  if (std::find(set.begin(), set.end(), node) == set.end())
    set.push_back(node);
}

// The candidates an index text picks; nullopt index: the first.
void pick(const std::vector<std::size_t> &candidates, std::optional<std::string_view> index,
          std::vector<std::size_t> &out) {
  if (candidates.empty())
    return;
  if (!index) {
    add_unique(out, candidates.front());
    return;
  }
  std::string_view i = *index;
  // With "*" all the candidates go on to the next path segment, so "row[*].cell" yields the first
  // cell of each row.
  if (i == "*") {
    for (std::size_t c : candidates)
      add_unique(out, c);
    return;
  }
  if (!i.empty() && i.front() == '+')
    i.remove_prefix(1);
  // Anything but plain digits, such as "-1", "1a" or the empty text of "[]", picks nothing instead
  // of falling back to the first candidate.
  if (i.empty() || !std::all_of(i.begin(), i.end(), [](char c) { return c >= '0' && c <= '9'; }))
    return;
  std::uint64_t at = 0;
  const auto [end, ec] = std::from_chars(i.data(), i.data() + i.size(), at);
  // A digit string too large for 64 bits is reported through ec, and it picks nothing rather than
  // a wrapped index.
  if (ec != std::errc{} || end != i.data() + i.size())
    return;
  if (at < candidates.size())
    add_unique(out, candidates[at]);
}

} // namespace

// Removed nodes stay in the store and in their parent's child list, so they are filtered out here.
// The result follows child order; with rows 0, 1 and 2 and row 1 removed, position 1 is the former
// row 2, which matches the index that remove_instance gives it.
std::vector<std::size_t> instances(const std::vector<HNode> &store, std::size_t parent,
                                   std::string_view name) {
  std::vector<std::size_t> out;
  if (parent >= store.size())
    return out;
  for (std::size_t c : store[parent].children)
    if (c < store.size() && !store[c].removed && store[c].name == name)
      out.push_back(c);
  return out;
}

std::optional<std::size_t> child_named(const std::vector<HNode> &store, std::size_t parent,
                                       std::string_view name) {
  auto all = instances(store, parent, name);
  if (all.empty())
    return std::nullopt;
  return all.front();
}

// Collects matches in document order, parents before later siblings. The depth limit also bounds
// the recursion.
std::vector<std::size_t> descendants_named(const XHost &host, std::size_t node,
                                           std::string_view name, std::size_t depth) {
  std::vector<std::size_t> out;
  if (node >= host.nodes.size() || depth >= max_tree_depth)
    return out;
  for (std::size_t c : host.nodes[node].children) {
    if (c >= host.nodes.size() || host.nodes[c].removed)
      continue;
    if (host.nodes[c].name == name) {
      // A match is not searched further, so a node of the same name nested inside it is not
      // returned.
      out.push_back(c);
      continue;
    }
    auto deeper = descendants_named(host, c, name, depth + 1);
    out.insert(out.end(), deeper.begin(), deeper.end());
  }
  return out;
}

std::vector<std::size_t> resolve_som(const XHost &host, std::size_t start,
                                     std::string_view expression) {
  std::string_view rest = trimmed(expression);
  // An empty path means the starting node itself, whereas a path that fails to match gives an
  // empty list.
  if (rest.empty())
    return {start};
  std::vector<std::size_t> current{start};
  for (const Prefix &p : som_prefixes) {
    if (!rest.starts_with(p.text))
      continue;
    const std::string_view after = rest.substr(p.text.size());
    // A prefix counts just when the path ends after it or goes on with "." or "[". So "$formula"
    // matches neither "$form" nor "$" and is looked up as an ordinary name.
    if (!after.empty() && after.front() != '.' && after.front() != '[')
      continue;
    // Node 0 is the form node that XHost::make puts above the snapshot's root, so root prefixes
    // ignore the starting node.
    current = {p.root ? std::size_t{0} : start};
    rest = after;
    if (rest.empty())
      return current;
    break;
  }
  const auto &nodes = host.nodes;
  for (std::size_t segment = 0; segment < max_tree_depth && !rest.empty(); ++segment) {
    // Two dots before a name search the whole subtree, one dot just the children. This must be
    // read before the dots are stripped.
    const bool deep = rest.starts_with("..");
    while (!rest.empty() && rest.front() == '.')
      rest.remove_prefix(1);
    // Without a delimiter find_first_of gives npos, which min turns into the rest of the text.
    const std::size_t name_end = std::min(rest.find_first_of("[."), rest.size());
    const std::string_view name = trimmed(rest.substr(0, name_end));
    rest.remove_prefix(name_end);
    std::optional<std::string_view> index;
    if (!rest.empty() && rest.front() == '[') {
      // A missing "]" takes the index to the end of the text: "row[2" reads as "row[2]".
      const std::size_t close = std::min(rest.find(']'), rest.size());
      index = trimmed(rest.substr(1, close - 1));  // close is at least 1: rest begins with "["
      rest.remove_prefix(std::min(close + 1, rest.size()));
    }
    // Each segment maps the current set of nodes to the next one. The index is applied per
    // starting node, so "row[*].cell[1]" takes the second cell of each row, not the second of all
    // cells together.
    std::vector<std::size_t> next;
    for (std::size_t node : current) {
      if (name.empty() || node >= nodes.size())
        continue;
      if (name == "parent") {
        if (nodes[node].parent)
          add_unique(next, *nodes[node].parent);
        continue;
      }
      std::vector<std::size_t> candidates =
          deep ? descendants_named(host, node, name) : instances(nodes, node, name);
      // A first name not found below the start is looked for among the children of each ancestor,
      // nearest first, so a script on a field can name a neighbour directly. Later segments must
      // match below what was already found.
      if (candidates.empty() && !deep && segment == 0) {
        std::optional<std::size_t> up = nodes[node].parent;
        for (std::size_t level = 0; up && level < max_tree_depth && candidates.empty(); ++level) {
          candidates = instances(nodes, *up, name);
          up = nodes[*up].parent;
        }
      }
      pick(candidates, index, next);
    }
    if (next.empty())
      return {};
    current = std::move(next);
  }
  return current;
}

// Paths contain the paths of the ancestors, so a changed index has to be carried down the whole
// subtree. The parent's som must be right before the call.
void renumber(XHost &host, std::size_t node, std::size_t depth) {
  if (depth >= max_tree_depth || node >= host.nodes.size())
    return;
  HNode &n = host.nodes[node];
  const std::string parent_som =
      n.parent && *n.parent < host.nodes.size() ? host.nodes[*n.parent].som : std::string();
  // Unnamed nodes and those whose name starts with "#" add no step: their children get paths as if
  // they hung directly on the grandparent.
  if (n.name.empty() || n.name.front() == '#')
    n.som = parent_som;
  else if (!parent_som.empty())
    n.som = fmt::format("{}.{}[{}]", parent_som, n.name, n.index);
  else
    n.som = fmt::format("{}[{}]", n.name, n.index);
  const std::vector<std::size_t> children = host.nodes[node].children;
  for (std::size_t c : children)
    renumber(host, c, depth + 1);
}

// Copies structure and properties but neither value nor som, so a new instance starts empty and
// needs renumber for its paths. The caller links the returned node into the parent's children.
std::optional<std::size_t> clone_subtree(XHost &host, std::size_t source, std::size_t parent,
                                         std::size_t depth) {
  if (depth > max_tree_depth || host.nodes.size() >= max_store_nodes ||
      source >= host.nodes.size())
    return std::nullopt;
  const HNode &s = host.nodes[source];
  HNode copy;
  copy.max = s.max;
  copy.name = s.name;
  copy.kind = s.kind;
  copy.numeric = s.numeric;
  copy.repeatable = s.repeatable;
  copy.presence = s.presence;
  copy.access = s.access;
  copy.min = s.min;
  copy.index = s.index;
  copy.parent = parent;
  // The children are copied out before push_back, which may move the store and leave s dangling.
  const std::vector<std::size_t> children = s.children;
  const std::size_t at = host.nodes.size();
  host.nodes.push_back(std::move(copy));
  for (std::size_t c : children) {
    // Of a repeatable child just the instance with index 0 is copied, so a new section with three
    // rows in its model starts with one.
    if (c >= host.nodes.size() || host.nodes[c].removed ||
        (host.nodes[c].repeatable && host.nodes[c].index != 0))
      continue;
    if (auto child = clone_subtree(host, c, at, depth + 1))
      host.nodes[at].children.push_back(*child);
  }
  return at;
}

std::optional<std::size_t> XHost::add_instance(std::size_t parent, std::string_view name) {
  const std::vector<std::size_t> current = instances(nodes, parent, name);
  if (current.empty())
    return std::nullopt;
  const HNode &model = nodes[current.front()];
  // The first live instance is the model for the whole group: its repeatable and max settings
  // decide. The added count runs over the entire script and does not fall when instances are
  // removed.
  if (!model.repeatable || (model.max && current.size() >= *model.max) ||
      added >= max_added_instances)
    return std::nullopt;
  auto copy = clone_subtree(*this, current.front(), parent);
  if (!copy)
    return std::nullopt;
  nodes[*copy].index = current.size();
  auto &siblings = nodes[parent].children;
  auto last = std::find(siblings.begin(), siblings.end(), current.back());
  // The copy goes right behind the last live instance, because child order is what gives instances
  // their positions.
  siblings.insert(last == siblings.end() ? siblings.end() : last + 1, *copy);
  // The index and the parent are set by now, and the effect below needs the som this computes.
  renumber(*this, *copy);
  ++added;
  push(XfaEffect::of(XfaEffect::Code::AddInstance, nodes[*copy].som));
  return copy;
}

void XHost::remove_instance(std::size_t parent, std::string_view name, std::uint64_t position) {
  const std::vector<std::size_t> current = instances(nodes, parent, name);
  if (position >= current.size())
    return;
  const HNode &gone = nodes[current[position]];
  // At least one instance stays even with a min of 0, since add_instance needs one to copy.
  if (current.size() <= std::max<std::uint64_t>(gone.min, 1))
    return;
  std::string som = gone.som;
  nodes[current[position]].removed = true;
  // Later instances move down to close the gap: removing position 1 of four turns 2 and 3 into 1
  // and 2, with new paths below them.
  for (std::size_t i = position + 1; i < current.size(); ++i) {
    nodes[current[i]].index = i - 1;
    renumber(*this, current[i]);
  }
  push(XfaEffect::of(XfaEffect::Code::RemoveInstance, std::move(som)));
}

// Reaches the wanted count one instance at a time, so each step obeys the limits and records its
// own effect. Removal takes the last instance first, which leaves the other paths unchanged.
void XHost::set_instances(std::size_t parent, std::string_view name, std::uint64_t wanted) {
  const std::uint64_t target = std::min(wanted, max_added_instances);
  for (std::uint64_t step = 0; step <= max_added_instances; ++step) {
    const std::size_t count = instances(nodes, parent, name).size();
    if (count < target) {
      if (!add_instance(parent, name))
        return;
    } else if (count > target) {
      remove_instance(parent, name, count - 1);
      // An unchanged count means the removal was refused, for example at a wanted count of 0 with
      // one instance left; going on would repeat the refusal.
      if (instances(nodes, parent, name).size() == count)
        return;
    } else {
      return;
    }
  }
}

} // namespace folvex_js::xfa
