// The globals of an XFA JavaScript run: xfa with its host, layout, event and data views, app,
// console, util, and one global per node name in scope. Every native only records.
#include <algorithm>
#include <unordered_set>

#include <fmt/format.h>

#include "folvex/js/objects.h"
#include "folvex/js/xfa/objects.h"

namespace folvex_js::xfa {

// Stashes the node handler, the placeholder handler and the list maker on the heap under fixed
// names. node_object, sink and list_object fetch them by those names, so install_and_run calls
// this before it builds anything else.
void prepare_proxies(Ctx &ctx);

namespace {

using folvex_platform::duktape::Attrs;
using folvex_platform::duktape::Native;
using Code = XfaEffect::Code;

constexpr Attrs writable_value{true, true, true};
constexpr Attrs read_only{false, true, false};

// The names the environment itself needs: no node takes them as a global.
constexpr std::string_view taken_names[] = {
    "xfa", "event", "app", "console", "util", "this", "__xfa_this", "__xfa_src", "eval",
    "arguments", "globalThis", "window", "undefined", "NaN", "Infinity", "Object", "Function",
    "Array", "Number", "String", "Boolean", "Symbol", "Date", "RegExp", "Error", "TypeError",
    "RangeError", "SyntaxError", "Math", "JSON", "Map", "Set", "WeakMap", "WeakSet", "Promise",
    "Proxy", "Reflect", "parseInt", "parseFloat", "isNaN", "isFinite", "encodeURIComponent",
    "decodeURIComponent", "encodeURI", "decodeURI", "escape", "unescape", "BigInt",
    "ArrayBuffer", "DataView", "Intl"};
// Ties the count to the table, so adding or dropping a name stops the build until the number is
// changed too.
static_assert(std::size(taken_names) == 51);

// Needs the object on top of the stack. Pushing the value moves the object to -2, and def_value
// takes the value off again, so put calls can follow one another on the same object.
void put_text(Ctx &ctx, std::string_view key, std::string_view value, Attrs attrs) {
  ctx.push_text(value);
  ctx.def_value(-2, key, attrs);
}

void put_number(Ctx &ctx, std::string_view key, double value, Attrs attrs) {
  ctx.push_number(value);
  ctx.def_value(-2, key, attrs);
}

void put_bool(Ctx &ctx, std::string_view key, bool value, Attrs attrs) {
  ctx.push_bool(value);
  ctx.def_value(-2, key, attrs);
}

// The effect code travels as decimal text captured by the native. record_native parses it back,
// which lets one native serve print, beep, relayout and recalculate.
std::string code_text(Code c) { return std::to_string(static_cast<int>(c)); }

int give_null(Ctx &ctx) {
  ctx.push_null();
  return 1;
}
// Stands in for positions and sizes, which are not modelled. A number keeps a script's arithmetic
// from turning into NaN, as undefined would.
int give_zero(Ctx &ctx) {
  ctx.push_number(0);
  return 1;
}

// Serves both xfa.host.messageBox and app.alert. The message is only queued and the script goes on
// at once with the answer 1; arguments after the first are ignored.
int message_box(Ctx &ctx) {
  std::string message = text(ctx, 0);
  host(ctx).push(XfaEffect::of(Code::Message, {}, std::move(message)));
  ctx.push_number(1);
  return 1;
}

// Splits the argument at commas and trims each piece: " Total , ,Note" records Total and Note. An
// argument without names still records the effect, with an empty list.
int reset_data(Ctx &ctx) {
  const std::string all = text(ctx, 0);
  XfaEffect e = XfaEffect::of(Code::ResetData);
  std::string_view rest = all;
  while (true) {
    const std::size_t comma = rest.find(',');
    // Without a further comma the position is npos and substr takes all that is left, so the last
    // name is handled before the loop ends.
    std::string_view piece = rest.substr(0, comma);
    // The cast matters for names outside ASCII: isspace is undefined for the negative values such
    // bytes have where char is signed.
    while (!piece.empty() && std::isspace(static_cast<unsigned char>(piece.front())))
      piece.remove_prefix(1);
    while (!piece.empty() && std::isspace(static_cast<unsigned char>(piece.back())))
      piece.remove_suffix(1);
    if (!piece.empty())
      e.list.emplace_back(piece);
    if (comma == std::string_view::npos)
      break;
    rest.remove_prefix(comma + 1);
  }
  host(ctx).push(std::move(e));
  return 0;
}

int goto_url(Ctx &ctx) {
  std::string address = text(ctx, 0);
  host(ctx).push(XfaEffect::of(Code::GotoUrl, {}, std::move(address)));
  return 0;
}

// Takes a node object or a SOM text, and records a SOM in both cases.
int set_focus(Ctx &ctx) {
  XHost &h = host(ctx);
  std::string som;
  bool is_node = false;
  // Probes for the index first because node_index raises a script error on an object without one.
  // Such an object, a placeholder for example, is read as text instead.
  if (ctx.is_object(0)) {
    ctx.get_prop(0, "__xfaNode");
    is_node = ctx.is_number(-1);
    ctx.pop();
  }
  if (is_node) {
    const std::size_t i = node_index(ctx, 0);
    som = i < h.nodes.size() ? h.nodes[i].som : std::string();
  } else {
    som = text(ctx, 0);
    // The search starts at the node whose script runs. The first match replaces the typed text by
    // its full SOM, so "Note" may become "form1[0].Note[0]"; text that matches nothing is recorded
    // as it was given.
    const std::vector<std::size_t> found = resolve_som(h, h.this_node, som);
    if (!found.empty())
      som = h.nodes[found.front()].som;
  }
  h.push(XfaEffect::of(Code::SetFocus, std::move(som)));
  return 0;
}

// Names are compared exactly, case included. Save and SaveAs record the same effect, and other
// names record nothing.
int exec_menu_item(Ctx &ctx) {
  const std::string name = text(ctx, 0);
  if (name == "Print")
    host(ctx).push(XfaEffect::of(Code::Print));
  else if (name == "Save" || name == "SaveAs")
    host(ctx).push(XfaEffect::of(Code::Save));
  return 0;
}

int console_println(Ctx &ctx) {
  const std::string line = text(ctx, 0);
  host(ctx).print(line);
  return 0;
}

// current_page counts from zero. With current_page 2, page() answers 3 while absPage() and
// host.currentPage answer 2; the node a script passes in is not looked at.
int layout_page(Ctx &ctx) {
  ctx.push_number(static_cast<double>(host(ctx).current_page) + 1);
  return 1;
}
int layout_abs_page(Ctx &ctx) {
  ctx.push_number(static_cast<double>(host(ctx).current_page));
  return 1;
}
int layout_page_count(Ctx &ctx) {
  ctx.push_number(static_cast<double>(host(ctx).page_count));
  return 1;
}

// Leaves the finished object on the stack for the caller to attach. currentPage and numPages are
// copied here once, whereas the layout functions read the host at each call.
void push_host_object(Ctx &ctx, const XHost &h) {
  ctx.push_object();
  put_function(ctx, "messageBox", message_box, 4);
  put_function(ctx, "resetData", reset_data, 1);
  // record_native looks only at its captured code, so the arguments a script gives to print are
  // dropped.
  put_function(ctx, "print", record_native, 8, code_text(Code::Print));
  put_function(ctx, "beep", record_native, 1, code_text(Code::Beep));
  put_function(ctx, "gotoURL", goto_url, 2);
  put_function(ctx, "setFocus", set_focus, 1);
  put_function(ctx, "response", give_null, 4);
  // The inert functions exist so that calling them gives undefined instead of a TypeError.
  put_function(ctx, "openList", inert_native, 1);
  put_function(ctx, "exportData", inert_native, 2);
  put_function(ctx, "importData", inert_native, 1);
  put_function(ctx, "pageDown", inert_native, 0);
  put_function(ctx, "pageUp", inert_native, 0);
  put_function(ctx, "getFocus", inert_native, 0);
  put_number(ctx, "currentPage", static_cast<double>(h.current_page), read_only);
  put_number(ctx, "numPages", static_cast<double>(h.page_count), read_only);
  put_text(ctx, "title", h.title, read_only);
  put_text(ctx, "name", "Folvex", read_only);
  put_text(ctx, "appType", "Exchange-Pro", read_only);
  put_text(ctx, "version", "11", read_only);
  put_text(ctx, "variation", "Full", read_only);
  put_text(ctx, "language", "en", read_only);
  put_text(ctx, "platform", "MAC", read_only);
  put_bool(ctx, "calculationsEnabled", true, read_only);
  put_bool(ctx, "validationsEnabled", true, read_only);
}

void push_layout_object(Ctx &ctx) {
  ctx.push_object();
  put_function(ctx, "page", layout_page, 1);
  put_function(ctx, "absPage", layout_abs_page, 1);
  put_function(ctx, "pageCount", layout_page_count, 0);
  put_function(ctx, "absPageCount", layout_page_count, 0);
  put_function(ctx, "relayout", record_native, 0, code_text(Code::Relayout));
  put_function(ctx, "relayoutPageArea", record_native, 0, code_text(Code::Relayout));
  for (std::string_view k : {"h", "w", "x", "y"})
    put_function(ctx, k, give_zero, 2);
  put_function(ctx, "pageSpan", give_zero, 1);
  put_bool(ctx, "ready", true, read_only);
}

void push_event_object(Ctx &ctx, const XfaEvent &event, std::size_t current) {
  ctx.push_object();
  put_text(ctx, "name", event.name, writable_value);
  put_text(ctx, "newText", event.new_text, writable_value);
  // Both newText and fullText come from event.new_text.
  put_text(ctx, "fullText", event.new_text, writable_value);
  put_text(ctx, "prevText", event.prev_text, writable_value);
  put_text(ctx, "change", "", writable_value);
  // The target is a view on the node store, so unlike the strings beside it, it shows changes made
  // during the run.
  node_object(ctx, current);
  ctx.def_value(-2, "target", writable_value);
  put_number(ctx, "selStart", 0, writable_value);
  put_number(ctx, "selEnd", 0, writable_value);
  for (std::string_view k : {"cancelAction", "reenter", "shift", "modifier", "keyDown"})
    put_bool(ctx, k, false, writable_value);
  put_number(ctx, "commitKey", 0, writable_value);
  put_function(ctx, "emit", inert_native, 0);
  put_function(ctx, "reset", inert_native, 0);
}

void push_app_object(Ctx &ctx) {
  ctx.push_object();
  put_function(ctx, "alert", message_box, 4);
  put_function(ctx, "beep", record_native, 1, code_text(Code::Beep));
  put_function(ctx, "response", give_null, 1);
  put_function(ctx, "launchURL", goto_url, 2);
  put_function(ctx, "execMenuItem", exec_menu_item, 1);
  // The timer functions read no arguments: the callback does not run and the script gets undefined
  // in place of a timer handle.
  put_function(ctx, "setTimeOut", inert_native, 2);
  put_function(ctx, "setInterval", inert_native, 2);
  put_function(ctx, "clearTimeOut", inert_native, 1);
  put_function(ctx, "clearInterval", inert_native, 1);
  put_text(ctx, "viewerType", "Exchange-Pro", read_only);
  put_text(ctx, "viewerVariation", "Full", read_only);
  put_number(ctx, "viewerVersion", 24, read_only);
  put_text(ctx, "platform", "MAC", read_only);
  put_text(ctx, "language", "ENU", read_only);
}

void push_console_object(Ctx &ctx) {
  ctx.push_object();
  put_function(ctx, "println", console_println, 1);
  for (std::string_view k : {"show", "hide", "clear"})
    put_function(ctx, k, inert_native, 0);
}

void push_util_object(Ctx &ctx) {
  ctx.push_object();
  put_function(ctx, "printf", folvex_js::printf, 1);
  put_function(ctx, "printd", folvex_js::printd, 2);
  put_function(ctx, "printx", folvex_js::printx, 2);
}

// One global per node name in scope, nearest first, with "_" + name for repeatable ones.
void register_node_names(Ctx &ctx, int global) {
  // For a script on Total in a form1 with Row, Totals and Note, the climb registers Total from
  // Totals, then Row, _Row, Totals and Note from form1.
  const XHost &h = host(ctx);
  // Views of the store's names, which stay put while the globals are made.
  std::unordered_set<std::string_view> taken(std::begin(taken_names), std::end(taken_names));
  std::optional<std::size_t> at = h.this_node;
  // The level limit ends the climb even if the parent links formed a loop.
  for (std::size_t level = 0; at && level <= max_tree_depth; ++level) {
    for (std::size_t c : h.nodes[*at].children) {
      const HNode &child = host(ctx).nodes[c];
      const std::string_view name = child.name;
      // The first holder keeps a name, so a nearer node hides a farther one and three Row
      // instances yield one global, for the first of them.
      if (taken.contains(name) || !is_identifier(name))
        continue;
      node_object(ctx, c);
      ctx.def_value(global, name, writable_value);
      if (child.repeatable && !child.removed) {
        instance_manager(ctx, *at, name);
        ctx.def_value(global, "_" + std::string(name), writable_value);
      }
      taken.insert(name);
    }
    at = h.nodes[*at].parent;
  }
}

} // namespace

// The host must be attached and its this_node set beforehand. The globals are built first and the
// script runs last; its result stays on the stack for the caller.
void install_and_run(Ctx &ctx, std::string_view script, const XfaEvent &event) {
  prepare_proxies(ctx);
  const XHost &h = host(ctx);
  const std::size_t current = h.this_node;
  ctx.push_global();
  // An absolute index is needed because each later push would shift a negative one.
  const int global = ctx.absolute(-1);

  ctx.push_object();  // xfa
  const int xfa = ctx.absolute(-1);
  node_object(ctx, 0);
  ctx.def_value(xfa, "form", writable_value);
  push_host_object(ctx, h);
  ctx.def_value(xfa, "host", writable_value);
  push_layout_object(ctx);
  ctx.def_value(xfa, "layout", writable_value);
  push_event_object(ctx, event, current);
  // def_value uses up one stack entry, so the copy lets xfa.event and the global event be the same
  // object: a write through one shows in the other.
  ctx.dup(-1);
  ctx.def_value(xfa, "event", writable_value);
  ctx.def_value(global, "event", writable_value);
  // There is no separate data tree. xfa.datasets.data and xfa.record are views on node 0 just like
  // xfa.form, so a change made through one is seen through the others.
  ctx.push_object();
  node_object(ctx, 0);
  ctx.def_value(-2, "data", writable_value);
  ctx.def_value(xfa, "datasets", writable_value);
  node_object(ctx, 0);
  ctx.def_value(xfa, "record", writable_value);
  sink(ctx);
  ctx.def_value(xfa, "template", writable_value);
  // The starting node is fixed now, so xfa.resolveNode takes relative expressions from the node
  // whose script runs.
  resolver(ctx, current, false);
  ctx.def_value(xfa, "resolveNode", writable_value);
  resolver(ctx, current, true);
  ctx.def_value(xfa, "resolveNodes", writable_value);
  ctx.push_native(record_native, -1, 1, code_text(Code::Recalculate));
  ctx.def_value(xfa, "recalculate", writable_value);
  ctx.push_native(record_native, -1, 0, code_text(Code::Relayout));
  ctx.def_value(xfa, "remerge", writable_value);
  ctx.def_value(global, "xfa", writable_value);

  node_object(ctx, current);
  ctx.def_value(global, "__xfa_this", writable_value);
  push_app_object(ctx);
  ctx.def_value(global, "app", writable_value);
  push_console_object(ctx);
  ctx.def_value(global, "console", writable_value);
  push_util_object(ctx);
  ctx.def_value(global, "util", writable_value);
  register_node_names(ctx, global);
  // The script is handed over as a string value, not pasted into the program text. Its quotes need
  // no escaping and the program below stays the same for every run.
  ctx.push_text(script);
  ctx.def_value(global, "__xfa_src", writable_value);
  ctx.pop();  // the global object
  // Calling the function on the node makes it the script's this. The direct eval sits inside a
  // function, so the script's var declarations become locals of that function unless the script is
  // strict, when they stay within the eval. Being static, the program is compiled once and shared
  // by later runs.
  static const FixedProgram as_this_node("(function () { return eval(__xfa_src); }).call(__xfa_this)");
  as_this_node.run(ctx);
}

} // namespace folvex_js::xfa
