// FormCalc's reach into the form: members of nodes and of the host, event, xfa and instance
// manager objects, index forms over node sets, assignment to properties, and the methods.
#include <algorithm>
#include <cmath>
#include <unordered_map>

#include <fmt/format.h>

#include "folvex/js/formcalc/interp.h"

namespace folvex_js::formcalc {
namespace {

using K = Val::Kind;
using Code = xfa::XfaEffect::Code;

// Names that member() answers with K::Other instead of looking for a child. A child with such a
// name is still found by all_of(), which asks for instances first.
constexpr std::string_view modelled_elsewhere[] = {
    "h", "w", "x", "y", "ui", "font", "para", "bind", "keep", "minH", "maxH", "minW", "maxW",
    "desc", "items", "model", "event", "border", "margin", "assist", "format", "layout",
    "locale", "extras", "caption", "colSpan", "validate", "relevant", "dataNode", "fillColor",
    "fontColor", "editValue", "calculate", "traversal", "oneOfChild", "borderColor",
    "defaultValue", "selectedIndex"};
// Indexed by the number in HNode::kind, so the order matters. A number past the end reads as
// "subform" in member().
constexpr std::string_view kind_names[] = {"form", "subform", "field", "exclGroup", "draw", "area"};
// assign_to() compares these with exact case and drops a text that is not among them.
constexpr std::string_view presence_texts[] = {"hidden", "visible", "inactive", "invisible"};
constexpr std::string_view access_texts[] = {"open", "readOnly", "protected", "nonInteractive"};

template <std::size_t N> bool among(const std::string_view (&names)[N], std::string_view name) {
  return std::find(std::begin(names), std::end(names), name) != std::end(names);
}

// The members every node answers before its children's names.
enum class NodeMember : std::uint8_t {
  Value, IsNull, Index, Name, Som, Presence, Access, ClassName, Mandatory, Parent, Nodes, All,
  InstanceManager, Elsewhere,
};

// One lookup for a member's name instead of a comparison with each name in turn.
const std::unordered_map<std::string_view, NodeMember> &node_members() {
  // Built on the first call and kept for the life of the program. The string_view keys stay valid
  // because they refer to string literals.
  static const std::unordered_map<std::string_view, NodeMember> members = [] {
    std::unordered_map<std::string_view, NodeMember> m = {
        {"value", NodeMember::Value}, {"rawValue", NodeMember::Value},
        {"formattedValue", NodeMember::Value}, {"isNull", NodeMember::IsNull},
        {"index", NodeMember::Index}, {"instanceIndex", NodeMember::Index},
        {"name", NodeMember::Name}, {"somExpression", NodeMember::Som},
        {"presence", NodeMember::Presence}, {"access", NodeMember::Access},
        {"className", NodeMember::ClassName}, {"mandatory", NodeMember::Mandatory},
        {"parent", NodeMember::Parent}, {"nodes", NodeMember::Nodes}, {"all", NodeMember::All},
        {"instanceManager", NodeMember::InstanceManager}};
    for (std::string_view k : modelled_elsewhere)
      m.emplace(k, NodeMember::Elsewhere);
    return m;
  }();
  return members;
}

Run<Val> too_long() { return std::unexpected(std::string("a list is too long")); }

// Splits at commas, trims each piece and drops the empty ones, so "a, ,b " gives "a" and "b", and
// an empty text gives an empty list.
std::vector<std::string> split_pieces(std::string_view all) {
  std::vector<std::string> out;
  while (true) {
    const std::size_t comma = all.find(',');
    // Without a comma left, the count is npos and substr takes the whole rest.
    std::string_view piece = all.substr(0, comma);
    while (!piece.empty() && std::isspace(static_cast<unsigned char>(piece.front())))
      piece.remove_prefix(1);
    while (!piece.empty() && std::isspace(static_cast<unsigned char>(piece.back())))
      piece.remove_suffix(1);
    if (!piece.empty())
      out.emplace_back(piece);
    if (comma == std::string_view::npos)
      return out;
    all.remove_prefix(comma + 1);
  }
}

} // namespace

std::string Interp::som_name(std::size_t node) const {
  const std::string &som = host.nodes[node].som;
  return som.empty() ? std::string("the form") : som;
}

// Walks nested lists with its own stack instead of recursion. Values other than nodes and lists
// are passed over, and a node that occurs twice is returned twice; nodes_list() is the form
// without repeats.
std::vector<std::size_t> Interp::nodes_of(const Val &v) const {
  std::vector<std::size_t> out;
  std::vector<const Val *> pending{&v};
  while (!pending.empty()) {
    const Val *at = pending.back();
    pending.pop_back();
    if (at->kind == K::Node)
      out.push_back(at->node);
    else if (at->kind == K::List)
      for (auto e = at->list.rbegin(); e != at->list.rend(); ++e)
        pending.push_back(&*e);
  }
  return out;
}

// Keeps the first occurrence of each node, so the order is that of nodes_of().
std::vector<std::size_t> Interp::nodes_list(const Val &v) const {
  std::vector<std::size_t> out;
  std::unordered_set<std::size_t> seen;
  for (std::size_t n : nodes_of(v))
    if (seen.insert(n).second)
      out.push_back(n);
  return out;
}

// Adds nodes to the set in order, skipping those it has. A failure at max_list leaves the nodes
// added so far in the set. The charge is one per call, however many nodes come in.
Run<void> Interp::gather(NodeSet &set, const std::vector<std::size_t> &nodes) {
  for (std::size_t n : nodes) {
    if (set.seen.count(n))
      continue;
    if (set.order.size() >= max_list)
      return std::unexpected(std::string("a list is too long"));
    set.seen.insert(n);
    set.order.push_back(n);
  }
  return charge(1);
}

// Only nodes are kept unique; equal numbers or strings stay as separate elements. A repeated node
// returns before the length check and the charge, so it cannot fail on a full list.
Run<void> Interp::list_push(std::vector<Val> &list, std::unordered_set<std::size_t> &seen, Val v) {
  if (v.kind == K::Node && seen.count(v.node))
    return {};
  if (list.size() >= max_list)
    return std::unexpected(std::string("a list is too long"));
  if (v.kind == K::Node)
    seen.insert(v.node);
  list.push_back(std::move(v));
  return charge(1);
}

// With many false, no node gives null, one gives the bare node and more give a list. With many
// true the result is a list even for none or one, which callers asking for a whole set rely on.
Val Interp::set_val(const std::vector<std::size_t> &nodes, bool many) const {
  if (!many && nodes.empty())
    return Val{};
  if (!many && nodes.size() == 1)
    return Val::node_at(nodes.front());
  std::vector<Val> out;
  out.reserve(nodes.size());
  for (std::size_t n : nodes)
    out.push_back(Val::node_at(n));
  return Val::list_of(std::move(out));
}

// Reads a property. Null, numbers and strings are errors, while an unknown name on the built-in
// objects gives K::Other. On a node the fixed names come first, then the "_name" managers, then
// children.
Run<Val> Interp::member(const Val &v, const std::string &name) {
  switch (v.kind) {
  case K::Null:
    return std::unexpected(fmt::format("no object to take {} from", name));
  case K::Num:
  case K::Str:
    return std::unexpected(fmt::format("{} has no property {}", to_str(v), name));
  // Takes the member from each element and joins the results. Nulls are dropped and a list result
  // is spread out one level; one remaining value is returned bare, none gives null. An error from
  // one element, such as a number, ends the whole read.
  case K::List: {
    std::vector<Val> out;
    std::unordered_set<std::size_t> seen;
    for (const Val &e : v.list) {
      auto m = member(e, name);
      if (!m)
        return m;
      if (m->kind == K::Null)
        continue;
      if (m->kind == K::List) {
        for (Val &x : m->list)
          if (auto pushed = list_push(out, seen, std::move(x)); !pushed)
            return std::unexpected(pushed.error());
      } else if (auto pushed = list_push(out, seen, std::move(*m)); !pushed) {
        return std::unexpected(pushed.error());
      }
    }
    if (out.empty())
      return Val{};
    if (out.size() == 1)
      return std::move(out.front());
    return Val::list_of(std::move(out));
  }
  case K::Host: {
    const std::string n = lowered(name);
    if (n == "name") return Val::str("Folvex");
    if (n == "apptype") return Val::str("Exchange-Pro");
    if (n == "version") return Val::str("11");
    if (n == "language") return Val::str("en");
    if (n == "platform") return Val::str("MAC");
    if (n == "variation") return Val::str("Full");
    if (n == "title") return Val::str(host.title);
    if (n == "numpages") return Val::of(static_cast<double>(host.page_count));
    if (n == "currentpage") return Val::of(static_cast<double>(host.current_page));
    if (n == "validationsenabled" || n == "calculationsenabled") return Val::of(1);
    return Val::tag(K::Other);
  }
  case K::Event: {
    const std::string n = lowered(name);
    if (n == "name") return Val::str(event.name);
    if (n == "fulltext" || n == "newtext") return Val::str(event.new_text);
    if (n == "prevtext") return Val::str(event.prev_text);
    if (n == "change") return Val::str({});
    // The event's target is the node whose script is running, the same one relative paths start
    // from.
    if (n == "target") return Val::node_at(host.this_node);
    for (std::string_view zero : {"shift", "selstart", "selend", "reenter", "keydown", "modifier",
                                  "commitkey", "cancelaction"})
      if (n == zero)
        return Val::of(0);
    return Val::tag(K::Other);
  }
  case K::Xfa: {
    const std::string n = lowered(name);
    if (n == "form" || n == "data" || n == "datasets") return Val::node_at(0);
    // Node 1 stands for the record while it exists and is not removed; otherwise node 0 does.
    if (n == "record") return Val::node_at(host.nodes.size() >= 2 && !host.nodes[1].removed ? 1 : 0);
    if (n == "host") return Val::tag(K::Host);
    if (n == "event") return Val::tag(K::Event);
    if (n == "layout") return Val::tag(K::Layout);
    return Val::tag(K::Other);
  }
  // A manager value holds the parent in node and the child's name in text, so the instances are
  // looked up anew on each read and the count follows additions and removals.
  case K::Manager: {
    const std::string n = lowered(name);
    const auto current = xfa::instances(host.nodes, v.node, v.text);
    // The limits are read from the first instance. Without a usable one min is 0 and max is -1,
    // and -1 is also the answer when that instance has no max.
    const xfa::HNode *first =
        current.empty() || host.nodes[current.front()].removed ? nullptr : &host.nodes[current.front()];
    if (n == "count") return Val::of(static_cast<double>(current.size()));
    if (n == "min") return Val::of(first ? static_cast<double>(first->min) : 0);
    if (n == "max") return Val::of(first && first->max ? static_cast<double>(*first->max) : -1);
    if (n == "classname") return Val::str("instanceManager");
    return Val::tag(K::Other);
  }
  case K::Layout:
  case K::Other:
    return Val::tag(K::Other);
  case K::Node:
    break;
  }
  // A value may outlive its node, so an index out of range or a removed node reads as null rather
  // than as an error.
  if (v.node >= host.nodes.size() || host.nodes[v.node].removed)
    return Val{};
  const xfa::HNode &n = host.nodes[v.node];
  const auto &fixed = node_members();
  // This lookup is case-sensitive, unlike the host, event, xfa and manager names above. A hit
  // hides a child of the same name.
  if (const auto m = fixed.find(name); m != fixed.end()) {
    switch (m->second) {
    case NodeMember::Value: return node_value(v.node);
    case NodeMember::IsNull: return Val::of(n.value.empty() ? 1 : 0);
    case NodeMember::Index: return Val::of(static_cast<double>(n.index));
    case NodeMember::Name: return Val::str(n.name);
    case NodeMember::Som: return Val::str(n.som);
    case NodeMember::Presence: return Val::str(n.presence);
    case NodeMember::Access: return Val::str(n.access);
    case NodeMember::ClassName:
      return Val::str(std::string(n.kind < std::size(kind_names) ? kind_names[n.kind] : "subform"));
    case NodeMember::Mandatory: return Val::str("disabled");
    case NodeMember::Parent: return n.parent ? Val::node_at(*n.parent) : Val{};
    case NodeMember::Nodes: {
      std::vector<std::size_t> kids;
      for (std::size_t c : n.children)
        if (c < host.nodes.size() && !host.nodes[c].removed)
          kids.push_back(c);
      // A list even with one child or none, so a script can index the result in the same way.
      return set_val(kids, true);
    }
    case NodeMember::All:
      // The instances sharing this node's name under its parent, itself included. A node without a
      // parent has no such group and answers with itself.
      return n.parent ? set_val(xfa::instances(host.nodes, *n.parent, n.name), true)
                      : Val::node_at(v.node);
    case NodeMember::InstanceManager: return n.parent ? Val::manager(n.name, *n.parent) : Val{};
    case NodeMember::Elsewhere: return Val::tag(K::Other);
    }
  }
  // "_row" gives the manager of the child "row", or null when there is no such child. The size
  // test leaves a lone "_" to the child lookup.
  if (name.size() > 1 && name.front() == '_') {
    const std::string rest = name.substr(1);
    return xfa::child_named(host.nodes, v.node, rest) ? Val::manager(rest, v.node) : Val{};
  }
  return set_val(xfa::instances(host.nodes, v.node, name), false);
}

// Builds the ordered set that an index picks from. It cannot simply evaluate the expression,
// because a plain name has to widen to its repeated instances before a position in them means
// anything.
Run<NodeSet> Interp::all_of(const Expr &e) {
  NodeSet set;
  const auto fail = [](std::string error) { return std::unexpected(std::move(error)); };
  // A variable hides a form node of the same name. Variables, names starting with "$" and "xfa" go
  // on to eval() at the end.
  if (e.kind == Expr::Kind::Name && !variable(e.text) && !e.text.starts_with("$") &&
      lowered(e.text) != "xfa") {
    // Each match is widened to its same-named instances under one parent. If the path finds one
    // row of three, the set holds the three rows, and gather() drops those that a second match
    // brings in again.
    for (std::size_t found : xfa::resolve_som(host, host.this_node, e.text)) {
      if (found < host.nodes.size() && !host.nodes[found].removed && host.nodes[found].parent) {
        const xfa::HNode &n = host.nodes[found];
        if (auto g = gather(set, xfa::instances(host.nodes, *n.parent, n.name)); !g)
          return fail(g.error());
      } else {
        if (set.order.size() >= max_list)
          return fail("a list is too long");
        if (set.seen.insert(found).second)
          set.order.push_back(found);
        if (auto c = charge(1); !c)
          return fail(c.error());
      }
    }
    return set;
  }
  if (e.kind == Expr::Kind::Member || e.kind == Expr::Kind::Descend) {
    auto object = eval(*e.left);
    if (!object)
      return fail(object.error());
    // Instances are collected object by object, so the set runs through the first object's matches
    // before the second's.
    for (std::size_t n : nodes_list(*object)) {
      const auto found = e.kind == Expr::Kind::Member ? xfa::instances(host.nodes, n, e.text)
                                                      : xfa::descendants_named(host, n, e.text);
      if (auto g = gather(set, found); !g)
        return fail(g.error());
    }
    // Properties such as parent or nodes are not children, so the instance search finds nothing
    // and member() answers instead. This is what makes "row.nodes[1]" work. A Descend expression
    // has no such second try and may yield an empty set.
    if (e.kind == Expr::Kind::Member && set.order.empty()) {
      auto m = member(*object, e.text);
      if (!m)
        return fail(m.error());
      set.order = nodes_list(*m);
      set.seen.insert(set.order.begin(), set.order.end());
    }
    return set;
  }
  auto v = eval(e);
  if (!v)
    return fail(v.error());
  // Only nodes go into the set; a number or string leaves it empty, and an index into that gives
  // null.
  set.order = nodes_list(*v);
  set.seen.insert(set.order.begin(), set.order.end());
  return set;
}

// Positions count from zero, and one outside the set gives null instead of an error.
Run<Val> Interp::index(const Expr &object, const Idx &idx) {
  auto set = all_of(object);
  if (!set)
    return std::unexpected(set.error());
  const std::vector<std::size_t> &s = set->order;
  switch (idx.kind) {
  case Idx::Kind::All:
    return set_val(s, true);
  case Idx::Kind::At: {
    auto at = eval(*idx.at);
    if (!at)
      return at;
    const double d = to_num(*at);
    // A negative fraction is refused before truncation, so -0.5 gives null and not the first node,
    // while 2.9 picks position 2. Negative zero passes as 0.
    if (!std::isfinite(d) || (d < 0 && d != 0))
      return Val{};
    const double pos = std::trunc(d);
    // Compared as a double, so a huge number is rejected before the cast to size_t, which would be
    // undefined for it.
    if (pos >= static_cast<double>(s.size()))
      return Val{};
    return Val::node_at(s[static_cast<std::size_t>(pos)]);
  }
  // Counts from the set's first member that is the running node or one of its ancestors. With
  // three rows, a script inside the third and rel -1, the anchor is 2 and the result is the row at
  // position 1. If no member matches, the anchor stays 0.
  case Idx::Kind::Rel: {
    std::int64_t anchor = 0;
    bool found = false;
    for (std::size_t i = 0; i < s.size() && !found; ++i) {
      std::optional<std::size_t> up = host.this_node;
      // Looks at 64 nodes at most, the start included, so the climb ends even if the parent links
      // formed a loop.
      for (int level = 0; up && level <= 63 && !found; ++level) {
        if (*up == s[i]) {
          anchor = static_cast<std::int64_t>(i);
          found = true;
        }
        up = *up < host.nodes.size() ? host.nodes[*up].parent : std::nullopt;
      }
    }
    const std::int64_t pos = anchor + idx.rel;  // both well inside 64 bits
    if (pos < 0 || pos >= static_cast<std::int64_t>(s.size()))
      return Val{};
    return Val::node_at(s[static_cast<std::size_t>(pos)]);
  }
  }
  return Val{};
}

// Writes a property. A target that is not a list, manager or live node is ignored without an
// error.
Run<void> Interp::assign_to(const Val &target, const std::string &name, const Val &value) {
  if (target.kind == K::List) {
    // Stops at the first failure; elements assigned before it keep their new values.
    for (const Val &e : target.list)
      if (auto done = assign_to(e, name, value); !done)
        return done;
    return {};
  }
  if (target.kind == K::Manager) {
    if (lowered(name) == "count") {
      const double d = to_num(value);
      // Negative and non-finite counts are ignored. The bound 1.8e19 lies just under 2^64, so
      // larger values become UINT64_MAX instead of overflowing the cast, and 3.7 becomes 3.
      if (std::isfinite(d) && d >= 0)
        host.set_instances(target.node, target.text,
                           d >= 1.8e19 ? UINT64_MAX : static_cast<std::uint64_t>(d));
    }
    return {};
  }
  if (target.kind != K::Node || target.node >= host.nodes.size() || host.nodes[target.node].removed)
    return {};
  const std::size_t node = target.node;
  if (name == "value" || name == "rawValue" || name == "formattedValue") {
    // The three names share one stored value, and a refusal by the host becomes the script's
    // error.
    if (!host.set_value(node, to_str(value)))
      return std::unexpected(fmt::format("{} is not a field", som_name(node)));
    return {};
  }
  if (name == "presence" || name == "access") {
    const std::string text = to_str(value);
    const bool presence = name == "presence";
    if (presence ? !among(presence_texts, text) : !among(access_texts, text))
      return {};
    (presence ? host.nodes[node].presence : host.nodes[node].access) = text;
    // The node is changed first so that later reads in the script see the new text; the effect
    // carries the same change outward.
    host.push(xfa::XfaEffect::of(presence ? Code::Presence : Code::Access, host.nodes[node].som, text));
    return {};
  }
  if (name.size() > 1 && name.front() == '_') {
    const std::string rest = name.substr(1);
    if (xfa::child_named(host.nodes, node, rest))
      return assign_to(Val::manager(rest, node), "count", value);
    return {};
  }
  // Any other name means a child, and the value goes to each of its instances. The call below uses
  // "rawValue", which is handled above, so the recursion goes no deeper.
  const auto targets = xfa::instances(host.nodes, node, name);
  if (targets.empty())
    return std::unexpected(fmt::format("{} has no {} to assign to", som_name(node), name));
  for (std::size_t t : targets)
    if (auto done = assign_to(Val::node_at(t), "rawValue", value); !done)
      return done;
  return {};
}

// Runs a method on an object. m is compared as it stands with lower-case names, so it must arrive
// in lower case. An unknown method is no error: it gives null, or 0 on the layout object, and its
// arguments are not evaluated.
Run<Val> Interp::method(const Val &object, const std::string &m, const std::vector<ExprP> &args) {
  // Queues an effect on the host and returns null, the result of most methods that only act.
  const auto push = [this](Code code, std::string som = {}, std::string text = {}) {
    host.push(xfa::XfaEffect::of(code, std::move(som), std::move(text)));
    return Val{};
  };
  switch (object.kind) {
  case K::Node:
  case K::Xfa: {
    if (m == "remerge")
      return push(Code::Relayout);
    if (m == "recalculate")
      return push(Code::Recalculate);
    if (m == "resolvenode" || m == "resolvenodes") {
      auto path = arg_str(args, 0);
      if (!path)
        return std::unexpected(path.error());
      // A path is resolved from the node itself, or from the running node when called on xfa.
      const std::size_t from = object.kind == K::Node ? object.node : host.this_node;
      return set_val(xfa::resolve_som(host, from, *path), m == "resolvenodes");
    }
    return Val{};
  }
  case K::Host: {
    if (m == "beep")
      return push(Code::Beep);
    if (m == "print")
      return push(Code::Print);
    if (m == "gotourl" || m == "messagebox" || m == "resetdata") {
      auto text = arg_str(args, 0);
      if (!text)
        return std::unexpected(text.error());
      if (m == "gotourl")
        return push(Code::GotoUrl, {}, std::move(*text));
      if (m == "messagebox") {
        // The message is only queued, so the script gets 1 at once, whatever happens to the
        // message later.
        push(Code::Message, {}, std::move(*text));
        return Val::of(1);
      }
      xfa::XfaEffect reset = xfa::XfaEffect::of(Code::ResetData);
      // The names are comma-separated, so "a, b" asks for two; an empty text leaves the list
      // empty.
      reset.list = split_pieces(*text);
      host.push(std::move(reset));
      return Val{};
    }
    if (m == "setfocus") {
      std::string focus;
      if (!args.empty()) {
        auto v = eval(*args[0]);
        if (!v)
          return v;
        // The first node in the value decides. If it has been removed, the focus text stays empty.
        const auto held = nodes_of(*v);
        if (!held.empty()) {
          if (held.front() < host.nodes.size() && !host.nodes[held.front()].removed)
            focus = host.nodes[held.front()].som;
        } else {
          // A value without nodes is read as a path. When it does not resolve to a live node, the
          // text itself is passed on.
          focus = to_str(*v);
          const auto found = xfa::resolve_som(host, host.this_node, focus);
          if (!found.empty() && found.front() < host.nodes.size() && !host.nodes[found.front()].removed)
            focus = host.nodes[found.front()].som;
        }
      }
      return push(Code::SetFocus, std::move(focus));
    }
    return Val{};
  }
  case K::Layout:
    if (m == "pagecount" || m == "abspagecount")
      return Val::of(static_cast<double>(host.page_count));
    // page counts from one and abspage from zero: for current_page 0 they give 1 and 0.
    if (m == "page")
      return Val::of(static_cast<double>(host.current_page) + 1);
    if (m == "abspage")
      return Val::of(static_cast<double>(host.current_page));
    if (m == "relayout" || m == "relayoutpagearea")
      return push(Code::Relayout);
    return Val::of(0);
  case K::Manager: {
    if (m == "addinstance" || m == "insertinstance") {
      // The result is the new node, or null when the host adds none.
      auto added = host.add_instance(object.node, object.text);
      return added ? Val::node_at(*added) : Val{};
    }
    if (m == "setinstances" || m == "removeinstance") {
      auto n = arg_num(args, 0);
      if (!n)
        return std::unexpected(n.error());
      // A negative or non-finite number changes nothing and still returns null. The cap on the
      // next line keeps the cast within 64 bits, as in assign_to().
      if (std::isfinite(*n) && *n >= 0) {
        const std::uint64_t count = *n >= 1.8e19 ? UINT64_MAX : static_cast<std::uint64_t>(*n);
        if (m == "setinstances")
          host.set_instances(object.node, object.text, count);
        else
          host.remove_instance(object.node, object.text, count);
      }
    }
    return Val{};
  }
  default:
    return Val{};
  }
}

} // namespace folvex_js::formcalc
