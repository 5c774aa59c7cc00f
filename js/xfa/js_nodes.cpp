// Node objects, placeholders, node lists, instance managers and resolvers of XFA JavaScript:
// thin views on the run's node store that read from it and record changes into it.
#include <algorithm>
#include <charconv>
#include <cmath>
#include <unordered_map>

#include <fmt/format.h>

#include "folvex/js/xfa/objects.h"

namespace folvex_js::xfa {
namespace {

using folvex_platform::duktape::Attrs;
using folvex_platform::duktape::Native;
using Code = XfaEffect::Code;

constexpr Attrs plain_value{true, true, true};

// Tags the heap's data as an XFA host.
constexpr char xhost_tag = 0;

// Given the node proxies' handler, whose traps are natives, gives the placeholders' handler and
// the list maker. Lists are script objects over an array of node indices, so that reading an
// item costs no native call and no text.
constexpr std::string_view proxy_factory = R"((function (nodes) {
  var P = Proxy, floor = Math.floor;  // as they are before any script runs
  var sinks = {
    get: function (t, k) {
      if (typeof k === 'symbol') return undefined;
      if (k === 'toString' || k === 'valueOf' || k === 'value') return '';
      return new P({}, sinks);
    },
    has: function () { return true; }
  };
  function list(ids) {
    return {length: ids.length, item: function (i) {
      var d = +i;
      return d >= 0 && d < ids.length ? new P({__xfaNode: ids[floor(d)]}, nodes) : null;
    }};
  }
  return [sinks, list];
}))";

// Names of the parts the host does not model: reading them gives a placeholder.
constexpr std::string_view placeholder_names[] = {
    "h", "w", "x", "y", "ui", "font", "para", "bind", "keep", "minH", "maxH", "minW", "maxW",
    "desc", "items", "model", "event", "border", "margin", "assist", "format", "layout",
    "locale", "extras", "caption", "colSpan", "validate", "relevant", "dataNode", "fillColor",
    "fontColor", "editValue", "calculate", "traversal", "oneOfChild", "borderColor",
    "defaultValue", "selectedIndex"};
// Node functions that do nothing.
constexpr std::string_view inert_functions[] = {
    "clone", "loadXML", "saveXML", "execEvent", "execCalculate", "execValidate",
    "execInitialize", "getElement", "setElement", "getAttribute", "setAttribute",
    "isPropertySpecified"};
// Indexed by a node's numeric kind, so the order has meaning: moving an entry changes the
// className scripts see.
constexpr std::string_view class_names[] = {"form", "subform", "field", "exclGroup", "draw", "area"};
// The only presence values a script can set, matched exactly; node_write drops others silently.
constexpr std::string_view presences[] = {"hidden", "visible", "inactive", "invisible"};
constexpr std::string_view accesses[] = {"open", "readOnly", "protected", "nonInteractive"};

template <std::size_t N> bool listed(const std::string_view (&names)[N], std::string_view key) {
  for (std::string_view n : names)
    if (n == key)
      return true;
  return false;
}

std::string_view blank_trimmed(std::string_view s) {
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front())))
    s.remove_prefix(1);
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back())))
    s.remove_suffix(1);
  return s;
}

// from_chars stops at the first character that is no digit and leaves v alone on failure, so
// empty, non-numeric or overflowing text gives 0.
std::uint64_t number_in(std::string_view s) {
  std::uint64_t v = 0;
  std::from_chars(s.data(), s.data() + s.size(), v);
  return v;
}

// A captured "parent|name" pair.
std::pair<std::size_t, std::string> split_target(std::string_view captured) {
  // Splitting at the first bar is enough because the number before it cannot contain one, so a
  // name with a bar of its own stays whole. "3|Row" gives 3 and "Row".
  const std::size_t bar = captured.find('|');
  return {number_in(captured.substr(0, bar)),
          std::string(bar == std::string_view::npos ? "" : captured.substr(bar + 1))};
}

// A number argument as a position: nothing for NaN, infinities and negative numbers.
std::optional<std::uint64_t> position(Ctx &ctx, int index) {
  const double d = ctx.to_number(index);
  if (!std::isfinite(d) || d < 0)
    return std::nullopt;
  // Converting a double of 2^64 or more to a 64-bit integer is undefined, so such values are
  // capped first. Fractions are cut off: 2.7 becomes 2.
  return d >= 18446744073709551616.0 ? UINT64_MAX : static_cast<std::uint64_t>(d);
}

// Serves toString, toJSON and valueOf of every node. Nothing is captured: the node comes from
// this, and node_index raises a script error when this is not a node.
int node_text_fn(Ctx &ctx) {
  ctx.push_this();
  const std::size_t i = node_index(ctx, -1);
  const XHost &h = host(ctx);
  ctx.push_text(i < h.nodes.size() ? std::string_view(h.nodes[i].value) : std::string_view());
  return 1;
}

// Returns the new node, or null when the host adds none.
int im_add(Ctx &ctx) {
  auto [parent, name] = split_target(ctx.captured());
  if (auto added = host(ctx).add_instance(parent, name)) {
    node_object(ctx, *added);
    return 1;
  }
  ctx.push_null();
  return 1;
}

int im_remove(Ctx &ctx) {
  auto [parent, name] = split_target(ctx.captured());
  if (auto at = position(ctx, 0))
    host(ctx).remove_instance(parent, name, *at);
  return 0;
}

// Backs both setInstances(n) and assignment to count; a number that is no valid position changes
// nothing.
int im_set(Ctx &ctx) {
  auto [parent, name] = split_target(ctx.captured());
  if (auto n = position(ctx, 0))
    host(ctx).set_instances(parent, name, *n);
  return 0;
}

int im_count(Ctx &ctx) {
  auto [parent, name] = split_target(ctx.captured());
  // Counted afresh on each read, so a manager kept in a variable follows later additions and
  // removals, unlike its min and max.
  ctx.push_number(static_cast<double>(instances(host(ctx).nodes, parent, name).size()));
  return 1;
}

int resolve_fn(Ctx &ctx) {
  const std::string captured = ctx.captured();
  // The part after the bar is the list flag: "4|1" searches from node 4 and returns a list, "4|0"
  // the first match.
  auto [from, many] = split_target(captured);
  const std::string expression = text(ctx, 0);
  const std::vector<std::size_t> found = resolve_som(host(ctx), from, expression);
  // A list is returned even when nothing matches; only the single form answers null.
  if (many == "1")
    list_object(ctx, found);
  else if (found.empty())
    ctx.push_null();
  else
    node_object(ctx, found.front());
  return 1;
}

// The node a proxy's target names; none when it holds no index.
std::optional<std::size_t> target_node(Ctx &ctx, int target) {
  // Reads the proxy's bare target, not the proxy itself, so this does not enter the node_get trap
  // again.
  ctx.get_prop(target, "__xfaNode");
  const double d = ctx.number_at(-1);
  ctx.pop();
  if (!std::isfinite(d) || d < 0)
    return std::nullopt;
  // The cap keeps the conversion to an integer defined. The result lies far past the end of the
  // store, where the callers' size checks reject it.
  return static_cast<std::size_t>(std::min(d, 1e18));
}

// The properties every node answers before its children's names.
enum class Prop : std::uint8_t {
  Value, Formatted, Name, Som, Presence, Access, ClassName, Mandatory, IsNull, Index, NodeIndex,
  Length, Parent, All, Nodes, InstanceManager, ResolveNode, ResolveNodes, Recalculate, Remerge,
  Text, Inert, Placeholder,
};

// One lookup for a key instead of a comparison with each name in turn.
const std::unordered_map<std::string_view, Prop> &node_props() {
  // Built on first use and then shared. Initialization of a local static is thread-safe, which
  // matters because each run has its own thread. The keys view string literals, so they stay
  // valid.
  static const std::unordered_map<std::string_view, Prop> props = [] {
    std::unordered_map<std::string_view, Prop> m = {
        {"rawValue", Prop::Value}, {"value", Prop::Value}, {"formattedValue", Prop::Formatted},
        {"name", Prop::Name}, {"somExpression", Prop::Som}, {"presence", Prop::Presence},
        {"access", Prop::Access}, {"className", Prop::ClassName}, {"mandatory", Prop::Mandatory},
        {"isNull", Prop::IsNull}, {"index", Prop::Index}, {"instanceIndex", Prop::Index},
        {"__xfaNode", Prop::NodeIndex}, {"length", Prop::Length}, {"parent", Prop::Parent},
        {"all", Prop::All}, {"nodes", Prop::Nodes}, {"instanceManager", Prop::InstanceManager},
        {"resolveNode", Prop::ResolveNode}, {"resolveNodes", Prop::ResolveNodes},
        {"recalculate", Prop::Recalculate}, {"remerge", Prop::Remerge},
        {"toString", Prop::Text}, {"toJSON", Prop::Text}, {"valueOf", Prop::Text}};
    // emplace keeps an entry that is already there, so the table above wins over these lists.
    for (std::string_view k : inert_functions)
      m.emplace(k, Prop::Inert);
    for (std::string_view k : placeholder_names)
      m.emplace(k, Prop::Placeholder);
    return m;
  }();
  return props;
}

// The trap of a property read: (target, key, receiver); symbol keys read as undefined.
int node_get(Ctx &ctx) {
  if (!ctx.is_string(1))
    return 0;
  const std::optional<std::size_t> at = target_node(ctx, 0);
  const XHost &h = host(ctx);
  if (!at || *at >= h.nodes.size())
    return 0;
  const std::size_t i = *at;
  const std::string key = ctx.to_text(1);
  const HNode &n = h.nodes[i];
  const auto &props = node_props();
  const auto prop = props.find(key);
  // Children are tried only for keys outside the table, so a child called "items" is hidden by the
  // placeholder and has to be reached with resolveNode.
  if (prop == props.end()) {
    // "_Row" gives the manager of this node's Row children, provided there is one. Otherwise the
    // whole key, underscore included, is tried as a child's name.
    if (key.size() > 1 && key.front() == '_' && child_named(h.nodes, i, std::string_view(key).substr(1))) {
      instance_manager(ctx, i, std::string_view(key).substr(1));
    } else if (auto child = child_named(h.nodes, i, key)) {
      node_object(ctx, *child);
    } else {
      return 0;
    }
    return 1;
  }
  switch (prop->second) {
  case Prop::Value:
    // A numeric field holding "1" reads as the number 1 here, while formattedValue gives the text
    // "1".
    value_js(ctx, h, i);
    break;
  case Prop::Formatted:
    ctx.push_text(n.value);
    break;
  case Prop::Name:
    ctx.push_text(n.name);
    break;
  case Prop::Som:
    ctx.push_text(n.som);
    break;
  case Prop::Presence:
    ctx.push_text(n.presence);
    break;
  case Prop::Access:
    ctx.push_text(n.access);
    break;
  case Prop::ClassName:
    ctx.push_text(n.kind < std::size(class_names) ? class_names[n.kind] : "subform");
    break;
  case Prop::Mandatory:
    ctx.push_text("disabled");
    break;
  case Prop::IsNull:
    ctx.push_bool(n.value.empty());
    break;
  case Prop::Index:
    ctx.push_number(static_cast<double>(n.index));
    break;
  case Prop::NodeIndex:
    // The proxy has to answer this key because node_index reads it through the proxy; without it
    // setFocus and toString could not recognize a node.
    ctx.push_number(static_cast<double>(i));
    break;
  case Prop::Length:
    // Answered before any child lookup, so a script that tests length does not take a node for a
    // list.
    return 0;
  case Prop::Parent:
    if (n.parent)
      node_object(ctx, *n.parent);
    else
      ctx.push_null();
    break;
  case Prop::All:
    // The instances sharing this node's parent and name. The root has no parent and is listed
    // alone.
    list_object(ctx, n.parent ? instances(h.nodes, *n.parent, n.name) : std::vector<std::size_t>{i});
    break;
  case Prop::Nodes: {
    std::vector<std::size_t> kids;
    for (std::size_t c : n.children)
      if (c < h.nodes.size() && !h.nodes[c].removed)
        kids.push_back(c);
    list_object(ctx, kids);
    break;
  }
  case Prop::InstanceManager: {
    if (!n.parent)
      return 0;
    const std::string name = n.name;
    instance_manager(ctx, *n.parent, name);
    break;
  }
  case Prop::ResolveNode:
  case Prop::ResolveNodes:
    resolver(ctx, i, prop->second == Prop::ResolveNodes);
    break;
  case Prop::Recalculate:
  case Prop::Remerge:
    // The effect carries only its code, not this node, so calling it on a field records the same
    // as xfa.recalculate or xfa.remerge.
    ctx.push_native(record_native, -1, 0,
                    std::to_string(static_cast<int>(prop->second == Prop::Remerge
                                                        ? Code::Relayout
                                                        : Code::Recalculate)));
    break;
  case Prop::Text:
    ctx.push_native(node_text_fn, -1, 0);
    break;
  case Prop::Inert:
    ctx.push_native(inert_native, -1, 0);
    break;
  case Prop::Placeholder:
    sink(ctx);
    break;
  }
  return 1;
}

// A property write of a node: a write never fails for the script.
void node_write(Ctx &ctx, std::size_t i, const std::string &key) {
  // Writes to other keys leave no trace: after node.foo = 1, node.foo still reads undefined unless
  // a child has that name.
  if (key != "rawValue" && key != "value" && key != "formattedValue" && key != "presence" &&
      key != "access")
    return;
  // Index 2 is the value argument of the set trap, so this function depends on running on
  // node_set's stack.
  const std::string value = text(ctx, 2);
  XHost &h = host(ctx);
  if (i >= h.nodes.size())
    return;
  if (key == "presence" || key == "access") {
    const bool presence = key == "presence";
    // An unlisted value or a removed node changes neither the store nor the list of effects.
    if (!(presence ? listed(presences, value) : listed(accesses, value)) || h.nodes[i].removed)
      return;
    (presence ? h.nodes[i].presence : h.nodes[i].access) = value;
    // The store is changed as well as the effect recorded, so later reads in the same run see the
    // new value.
    h.push(XfaEffect::of(presence ? Code::Presence : Code::Access, h.nodes[i].som, value));
    return;
  }
  h.set_value(i, value);
}

// The trap of a property write: (target, key, value, receiver); symbol keys are ignored.
int node_set(Ctx &ctx) {
  if (ctx.is_string(1))
    if (const std::optional<std::size_t> at = target_node(ctx, 0))
      node_write(ctx, *at, ctx.to_text(1));
  // A set trap that answers false raises a TypeError in strict code, so true is returned even for
  // ignored writes.
  ctx.push_bool(true);
  return 1;
}

// The trap of `in`: a node has every property.
int node_has(Ctx &ctx) {
  ctx.push_bool(true);
  return 1;
}

} // namespace

void put_function(Ctx &ctx, std::string_view key, Native fn, int length,
                  std::optional<std::string_view> captured) {
  ctx.push_native(fn, -1, length, captured);
  ctx.def_value(-2, key, plain_value);
}

// Must be created with a captured code: empty text would parse as 0 and record whatever effect has
// that number.
int record_native(Ctx &ctx) {
  host(ctx).push(XfaEffect::of(static_cast<Code>(number_in(ctx.captured()))));
  return 0;
}

int inert_native(Ctx &) { return 0; }

// The heap keeps a plain pointer, so the host has to outlive every run on it. The tag's address,
// not its value, is the key.
void attach_xhost(Ctx &ctx, XHost *h) { ctx.set_user(&xhost_tag, h); }

XHost &host(Ctx &ctx) {
  auto *h = static_cast<XHost *>(ctx.user(&xhost_tag));
  // error has to leave the function here, or the next line would dereference null.
  if (!h)
    error(ctx, "the XFA script host is not set up");
  return *h;
}

FixedProgram::FixedProgram(std::string_view source)
    : source_(source), bytecode_(folvex_platform::duktape::bytecode_of(source).value_or("")) {}

void FixedProgram::run(Ctx &ctx) const {
  // The bytecode is empty when compiling it gave nothing; the source is then evaluated directly.
  if (!bytecode_.empty())
    ctx.run_bytecode(bytecode_);
  else
    ctx.eval(source_);
}

// Builds the handlers and the list maker once per heap.
void prepare_proxies(Ctx &ctx) {
  // The compiled program is shared between heaps, but the objects it creates belong to one heap,
  // so it runs again for each.
  static const FixedProgram factory(proxy_factory);
  factory.run(ctx);
  // The stack now holds the factory function and its this value; the handler built next becomes
  // the single argument.
  ctx.push_undefined();
  ctx.push_object();
  put_function(ctx, "get", node_get, 3);
  put_function(ctx, "set", node_set, 4);
  put_function(ctx, "has", node_has, 2);
  // Stashing uses up one entry, so a copy keeps the handler on the stack as the argument for the
  // call.
  ctx.dup(-1);
  ctx.stash_put("xfa nodes");
  ctx.call_method(1);
  // The call has left the pair [sinks, list]. Each get_index pushes one part and stash_put removes
  // it, so the pair is on top again and the final pop restores the stack.
  ctx.get_index(-1, 0);
  ctx.stash_put("xfa sinks");
  ctx.get_index(-1, 1);
  ctx.stash_put("xfa list");
  ctx.pop();
}

// The proxy holds an index, not a pointer, so it stays usable when the store grows. Every call
// makes a new proxy, so two reads of the same node do not compare equal with ===.
void node_object(Ctx &ctx, std::size_t index) {
  ctx.push_object();
  ctx.push_number(static_cast<double>(index));
  ctx.put_prop(-2, "__xfaNode");
  ctx.stash_get("xfa nodes");
  ctx.push_proxy();
}

// xfa.template.a.b keeps giving placeholders however deep a script goes. A write lands on the
// hidden target, and reading it back still gives a placeholder.
void sink(Ctx &ctx) {
  ctx.push_object();
  ctx.stash_get("xfa sinks");
  ctx.push_proxy();
}

// The list is a snapshot: instances added later do not appear. Of two entries, item(1.7) gives the
// second, while item(2), item(-1) and item() give null.
void list_object(Ctx &ctx, const std::vector<std::size_t> &nodes) {
  ctx.stash_get("xfa list");
  ctx.push_undefined();
  ctx.push_array();
  for (std::uint32_t at = 0; at < nodes.size(); ++at) {
    ctx.push_number(static_cast<double>(nodes[at]));
    ctx.put_index(-2, at);
  }
  ctx.call_method(1);
}

void instance_manager(Ctx &ctx, std::size_t parent, std::string_view name) {
  const std::string target = fmt::format("{}|{}", parent, name);
  const XHost &h = host(ctx);
  const std::vector<std::size_t> current = instances(h.nodes, parent, name);
  // The limits come from the first instance: rows allowed 1 to 5 times give min 1 and max 5.
  // Without an instance min is 0, and a missing maximum is shown as -1.
  const HNode *first = current.empty() ? nullptr : &h.nodes[current.front()];
  const double min = first ? static_cast<double>(first->min) : 0;
  const double max = first && first->max ? static_cast<double>(*first->max) : -1;
  ctx.push_object();
  const int object = ctx.absolute(-1);
  ctx.push_number(min);
  ctx.def_value(object, "min", plain_value);
  ctx.push_number(max);
  ctx.def_value(object, "max", plain_value);
  put_function(ctx, "addInstance", im_add, 0, target);
  // insertInstance is the same function object as addInstance. It reads no arguments, so the host
  // decides where the new instance goes.
  ctx.get_prop(object, "addInstance");
  ctx.def_value(object, "insertInstance", plain_value);
  put_function(ctx, "removeInstance", im_remove, 1, target);
  put_function(ctx, "setInstances", im_set, 1, target);
  put_function(ctx, "moveInstance", inert_native, 2);
  ctx.push_text("instanceManager");
  ctx.def_value(object, "className", plain_value);
  // The getter is pushed first and the setter second. Assigning count = 3 therefore does the same
  // as setInstances(3).
  ctx.push_native(im_count, 0, 0, target);
  ctx.push_native(im_set, 1, 1, target);
  ctx.def_accessor(object, "count", true, {false, true, true});
}

void resolver(Ctx &ctx, std::size_t from, bool many) {
  ctx.push_native(resolve_fn, -1, 1, fmt::format("{}|{}", from, many ? 1 : 0));
}

// Unlike target_node, this works on the proxy and raises a script error for anything that is not a
// node. The index is not checked against the store, which is left to the callers.
std::size_t node_index(Ctx &ctx, int index) {
  if (!ctx.is_object(index))
    error(ctx, "not an XFA node");
  ctx.get_prop(index, "__xfaNode");
  const double d = ctx.is_number(-1) || ctx.is_string(-1) ? ctx.to_number(-1) : NAN;
  ctx.pop();
  if (!std::isfinite(d) || d < 0)
    error(ctx, "not an XFA node");
  return static_cast<std::size_t>(std::min(d, 1e18));
}

void value_js(Ctx &ctx, const XHost &h, std::size_t node) {
  // A missing node and an empty value both read as null, not as empty text.
  if (node >= h.nodes.size() || h.nodes[node].value.empty()) {
    ctx.push_null();
    return;
  }
  const HNode &n = h.nodes[node];
  if (n.numeric) {
    const std::string_view t = blank_trimmed(n.value);
    // Codes such as "007" stay text so that their zeros survive, while "0" and "0.5" count as
    // numbers.
    const bool leading_zero = !t.empty() && t.front() == '0' && t.size() > 1 && !t.starts_with("0.");
    if (!t.empty() && t.front() != '+' && !leading_zero) {
      double d = 0;
      const auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), d);
      // The whole text must be used up: " 12 " becomes 12 after trimming, but "12a" stays text.
      // from_chars also accepts "inf" and "nan", which the finite test turns back into text.
      if (ec == std::errc{} && end == t.data() + t.size() && std::isfinite(d)) {
        ctx.push_number(d);
        return;
      }
    }
  }
  // Falls back to the stored value with its blanks, not the trimmed view.
  ctx.push_text(n.value);
}

// Names such as "2nd", "Row-1" or "if" get no global, as a script could not write them as a plain
// variable. node_get still finds such children by a quoted key.
bool is_identifier(std::string_view name) {
  static constexpr std::string_view reserved[] = {
      "if", "var", "let", "for", "new", "else", "null", "true", "const", "while", "false",
      "return", "typeof", "function", "undefined"};
  const auto ascii_letter = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); };
  if (name.empty() || !(ascii_letter(name[0]) || name[0] == '_' || name[0] == '$'))
    return false;
  for (char c : name)
    if (!(ascii_letter(c) || (c >= '0' && c <= '9') || c == '_' || c == '$'))
      return false;
  return !listed(reserved, name);
}

} // namespace folvex_js::xfa
