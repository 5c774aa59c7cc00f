// The FormCalc interpreter: conversions, variables, statements, loops, operator chains without
// recursion, user functions and the step budget with its deadline.
#include "folvex/js/formcalc/interp.h"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "folvex/js/formcalc/convert.h"

namespace folvex_js::formcalc {
namespace {

using K = Val::Kind;

// Less, equal, greater or unordered, as -1, 0, 1 and 2.
int order_numbers(double a, double b) {
  // NaN gets its own result because it is neither less, equal nor greater. In binary the 2 makes
  // "<>" true and the other comparisons false.
  if (std::isnan(a) || std::isnan(b))
    return 2;
  return a < b ? -1 : a > b ? 1 : 0;
}

int order_texts(std::string_view a, std::string_view b) {
  // compare may return any negative or positive number, while binary tests for exactly -1 and 1.
  // The order is by bytes, so "Z" comes before "a".
  const int c = a.compare(b);
  return c < 0 ? -1 : c > 0 ? 1 : 0;
}

} // namespace

// Folds ASCII letters only. Function, method and "$" names go through here and match in any case;
// variables are looked up as written.
std::string lowered(std::string_view name) {
  std::string out(name);
  for (char &c : out)
    if (c >= 'A' && c <= 'Z')
      c = static_cast<char>(c - 'A' + 'a');
  return out;
}

Val Interp::node_value(std::size_t node) const {
  // An index out of range, a removed node and an empty value all read as null. The callers
  // therefore need no check of their own before passing a node.
  if (node >= host.nodes.size() || host.nodes[node].removed || host.nodes[node].value.empty())
    return Val{};
  const xfa::HNode &n = host.nodes[node];
  // A numeric field whose text does not start with a number falls through and is read as text.
  if (n.numeric)
    if (auto d = parse_num(n.value))
      return Val::of(*d);
  return Val::str(n.value);
}

// Never fails: null, objects and text without a leading number count as 0. A list stands for its
// first item. node_value returns no node, so the recursion through a node ends after one step.
double Interp::to_num(const Val &v) const {
  switch (v.kind) {
  case K::Num: return v.num;
  case K::Str: return parse_num(v.text).value_or(0);
  case K::Node: return to_num(node_value(v.node));
  case K::List: return v.list.empty() ? 0 : to_num(v.list.front());
  default: return 0;
  }
}

std::string Interp::to_str(const Val &v) const {
  switch (v.kind) {
  case K::Null: return {};
  case K::Num: return num_text(v.num);
  case K::Str: return v.text;
  case K::Node: return to_str(node_value(v.node));
  case K::List: return v.list.empty() ? std::string() : to_str(v.list.front());
  case K::Host: return "host";
  case K::Layout: return "layout";
  case K::Event: return "event";
  case K::Xfa: return "xfa";
  case K::Manager: return "instanceManager";
  case K::Other: break;
  }
  return {};
}

// Hands over the text of a temporary instead of copying it, which matters for long strings. Other
// kinds go to the const overload.
std::string Interp::to_str(Val &&v) const {
  if (v.kind == K::Str)
    return std::move(v.text);
  return to_str(std::as_const(v));
}

// Text is true only when it starts with a number other than zero, so "abc" and "0" are false and
// "5 items" is true. A list is true as soon as it holds anything, even a single 0.
bool Interp::truthy(const Val &v) const {
  switch (v.kind) {
  case K::Null: return false;
  case K::Num: return v.num != 0 && !std::isnan(v.num);
  case K::Str: {
    const auto d = parse_num(v.text);
    return d && *d != 0;
  }
  case K::Node: return truthy(node_value(v.node));
  case K::List: return !v.list.empty();
  default: return true;
  }
}

// An empty text is not null here, but a node with an empty value is, because node_value turns it
// into null.
bool Interp::is_null(const Val &v) const {
  switch (v.kind) {
  case K::Null: return true;
  case K::Node: return node_value(v.node).kind == K::Null;
  case K::List: return v.list.empty();
  default: return false;
  }
}

// Replaces nodes by their present values, also inside nested lists. The result is a snapshot:
// later changes to a field do not show in it.
Val Interp::deref(const Val &v) const {
  if (v.kind == K::Node)
    return node_value(v.node);
  if (v.kind != K::List)
    return v;
  std::vector<Val> out;
  out.reserve(v.list.size());
  for (const Val &e : v.list)
    out.push_back(deref(e));
  return Val::list_of(std::move(out));
}

Val Interp::deref(Val &&v) const {
  if (v.kind == K::Node || v.kind == K::List)
    return deref(std::as_const(v));
  return std::move(v);
}

// Estimates the work of copying a value, one step for each full 256 bytes. A node counts the text
// of its field, since deref will copy that. Short values cost nothing here and are covered by the
// single steps charged in eval.
std::uint64_t Interp::cost(const Val &v) const {
  const auto own_bytes = [this](const Val &at) -> std::uint64_t {
    if (at.kind == K::Str)
      return at.text.size();
    if (at.kind == K::Node && at.node < host.nodes.size() && !host.nodes[at.node].removed)
      return host.nodes[at.node].value.size();
    return 0;
  };
  // Most values are no list and need no walk.
  if (v.kind != K::List)
    return own_bytes(v) / 256;
  // Bytes held, walked without recursion.
  std::uint64_t bytes = 0;
  std::vector<const Val *> pending{&v};
  while (!pending.empty()) {
    const Val *at = pending.back();
    pending.pop_back();
    if (at->kind != K::List)
      bytes += own_bytes(*at);
    else
      for (const Val &e : at->list) {
        // Each item counts 16 bytes besides its own content, so long lists of small items are not
        // free: 100 numbers make 1600 bytes, or 6 steps.
        bytes += 16;
        pending.push_back(&e);
      }
  }
  return bytes / 256;
}

Run<void> Interp::charge(std::uint64_t n) {
  const std::uint64_t before = steps;
  // Saturates instead of wrapping round, as a wrapped count would fall back below the limit. The
  // raised count stays after a failure, so the next charge fails too.
  steps = steps > UINT64_MAX - n ? UINT64_MAX : steps + n;
  if (steps > step_limit)
    return std::unexpected(std::string(steps_text));
  // The clock is read only when the count crosses a multiple of 256, to keep charging cheap. Going
  // from 250 to 260 reads it, going from 260 to 270 does not.
  if ((before >> 8) != (steps >> 8) && deadline && std::chrono::steady_clock::now() > *deadline)
    return std::unexpected(std::string("the script ran too long"));
  return {};
}

// Searches from the innermost scope outwards through all of them, so a function also sees the
// variables of its callers. The pointer leads into the scope itself and must not be used after
// that scope is popped.
const Val *Interp::variable(const std::string &name) const {
  for (auto scope = scopes.rbegin(); scope != scopes.rend(); ++scope)
    if (auto found = scope->find(name); found != scope->end())
      return &found->second;
  return nullptr;
}

std::optional<Val> Interp::lookup(const std::string &name) const {
  if (const Val *v = variable(name))
    return *v;
  return std::nullopt;
}

// Works on the innermost scope only: it hides an outer variable of the same name and overwrites
// one in the same scope. At least one scope must exist.
void Interp::declare(const std::string &name, Val value) { scopes.back()[name] = std::move(value); }

// Changes the nearest variable of that name and creates none. False means no scope has it.
bool Interp::set_var(const std::string &name, Val value) {
  for (auto scope = scopes.rbegin(); scope != scopes.rend(); ++scope)
    if (auto found = scope->find(name); found != scope->end()) {
      found->second = std::move(value);
      return true;
    }
  return false;
}

Run<Val> Interp::take(Val v) {
  // Charged before deref makes its copy, so a script near its limit is stopped before the work is
  // done.
  if (auto c = charge(cost(v)); !c)
    return std::unexpected(c.error());
  return deref(std::move(v));
}

Run<Val> Interp::arg(const std::vector<ExprP> &args, std::size_t i) {
  // A missing argument is null and no error, so optional arguments need no check of the count.
  // Arguments are evaluated when asked for; asking twice would run their side effects twice.
  if (i >= args.size())
    return Val{};
  auto v = eval(*args[i]);
  if (!v)
    return v;
  return take(std::move(*v));
}

Run<double> Interp::arg_num(const std::vector<ExprP> &args, std::size_t i) {
  auto v = arg(args, i);
  if (!v)
    return std::unexpected(v.error());
  // A missing or null argument arrives as 0 here.
  return to_num(*v);
}

Run<std::string> Interp::arg_str(const std::vector<ExprP> &args, std::size_t i) {
  auto v = arg(args, i);
  if (!v)
    return std::unexpected(v.error());
  return to_str(std::move(*v));
}

Run<Text> Interp::arg_text(const std::vector<ExprP> &args, std::size_t i) {
  if (i >= args.size())
    return Text{};
  auto v = eval(*args[i]);
  if (!v)
    return std::unexpected(v.error());
  // Literals and names read the store without changing it.
  const auto reads_only = [](const ExprP &a) {
    using E = Expr::Kind;
    return a->kind == E::Num || a->kind == E::Str || a->kind == E::Null || a->kind == E::Name;
  };
  // A borrowed field text must survive the evaluation of the arguments after it. A call among them
  // could change the field, so borrowing is allowed only when the rest are literals or plain
  // names.
  const bool rest_reads_only =
      std::all_of(args.begin() + static_cast<std::ptrdiff_t>(i) + 1, args.end(), reads_only);
  // A numeric field's text is its number as FormCalc writes it, made below.
  if (rest_reads_only && v->kind == K::Node && v->node < host.nodes.size() &&
      !host.nodes[v->node].removed && !host.nodes[v->node].numeric) {
    // Borrowing costs as much as a copy would, as the caller is still going to read the whole
    // text.
    if (auto c = charge(cost(*v)); !c)
      return std::unexpected(c.error());
    // Points into the store, so it holds only until the field changes.
    return Text{{}, &host.nodes[v->node].value};
  }
  auto taken = take(std::move(*v));
  if (!taken)
    return std::unexpected(taken.error());
  return Text{to_str(std::move(*taken)), nullptr};
}

// Gathers the arguments from index from on into one flat list without nulls. Lists are opened one
// level deep. With keep set, nodes stay nodes, and a field with an empty value stays in the list;
// without it such a field reads as null and is dropped.
Run<std::vector<Val>> Interp::arg_values_keeping(const std::vector<ExprP> &args, std::size_t from,
                                                 bool keep) {
  std::vector<Val> out;
  const auto too_long = [] { return std::unexpected(std::string("a list is too long")); };
  for (std::size_t i = from; i < args.size(); ++i) {
    auto v = eval(*args[i]);
    if (!v)
      return std::unexpected(v.error());
    Val value = std::move(*v);
    if (!keep) {
      auto taken = take(std::move(value));
      if (!taken)
        return std::unexpected(taken.error());
      value = std::move(*taken);
    }
    if (value.kind == K::Null)
      continue;
    if (value.kind == K::List) {
      for (Val &e : value.list)
        if (e.kind != K::Null)
          out.push_back(std::move(e));
      // A list is added whole and measured afterwards, whereas single values are checked before
      // they are added. Either way no more than max_list items are returned.
      if (out.size() > max_list)
        return too_long();
      continue;
    }
    if (out.size() >= max_list)
      return too_long();
    out.push_back(std::move(value));
  }
  return out;
}

Run<Val> Interp::ident(const std::string &name) {
  // Variables come first, so a script variable hides a field of the same name. Then follow the
  // fixed names, instance managers and at last the form's own nodes.
  if (const Val *v = variable(name))
    return *v;
  const std::string low = lowered(name);
  if (low == "$" || low == "this")
    return Val::node_at(host.this_node);
  if (low == "xfa" || low == "$xfa" || low == "$template")
    return Val::tag(K::Xfa);
  if (low == "$host")
    return Val::tag(K::Host);
  if (low == "$event")
    return Val::tag(K::Event);
  if (low == "$layout")
    return Val::tag(K::Layout);
  if (low == "$form" || low == "$data" || low == "$dataset" || low == "$datasets")
    return Val::node_at(0);
  // Falls back to node 0 when node 1 does not exist or was removed.
  if (low == "$record")
    return Val::node_at(host.nodes.size() >= 2 && !host.nodes[1].removed ? 1 : 0);
  if (name.starts_with("_")) {
    // "_Item" looks up Item from the current node and yields a manager for that name under the
    // parent of the first match. A match without a parent, or a removed one, is reported as
    // unknown.
    const std::string rest = name.substr(1);
    const auto found = xfa::resolve_som(host, host.this_node, rest);
    if (!found.empty() && found.front() < host.nodes.size() && !host.nodes[found.front()].removed &&
        host.nodes[found.front()].parent)
      return Val::manager(rest, *host.nodes[found.front()].parent);
    return std::unexpected(fmt::format("unknown instance manager _{}", rest));
  }
  const auto found = xfa::resolve_som(host, host.this_node, name);
  if (found.empty())
    return std::unexpected(fmt::format("unknown name {}", name));
  return set_val(found, false);
}

Run<Val> Interp::binary(std::string_view op, Val left_in, Val right_in) {
  const Val left = deref(left_in), right = deref(right_in);
  if (op == "+" || op == "-" || op == "*" || op == "/") {
    // Null results only from two nulls. A single null counts as 0, so null + 5 is 5.
    if (is_null(left) && is_null(right))
      return Val{};
    const double a = to_num(left), b = to_num(right);
    if (op == "+")
      return Val::of(a + b);
    if (op == "-")
      return Val::of(a - b);
    if (op == "*")
      return Val::of(a * b);
    // Also reached with a null divisor or one whose text holds no number, since to_num makes both
    // 0. Null divided by null has already returned null above.
    if (b == 0)
      return std::unexpected(std::string("division by zero"));
    return Val::of(a / b);
  }
  // Two nulls are equal, and a null beside anything else is unordered, so only "<>" holds. Two
  // texts compare as numbers only if both are numeric throughout: "10" is greater than "9", but
  // "10" is less than "9a", byte by byte. A number beside non-numeric text is compared as its
  // written form. Other pairings go through to_num.
  int order = 2;
  if (left.kind == K::Null && right.kind == K::Null)
    order = 0;
  else if (left.kind == K::Null || right.kind == K::Null)
    order = 2;
  else if (left.kind == K::Str && right.kind == K::Str)
    order = is_numeric_text(left.text) && is_numeric_text(right.text)
                ? order_numbers(to_num(left), to_num(right))
                : order_texts(left.text, right.text);
  else if (left.kind == K::Str && right.kind == K::Num)
    order = is_numeric_text(left.text) ? order_numbers(to_num(left), right.num)
                                       : order_texts(left.text, num_text(right.num));
  else if (left.kind == K::Num && right.kind == K::Str)
    order = is_numeric_text(right.text) ? order_numbers(left.num, to_num(right))
                                        : order_texts(num_text(left.num), right.text);
  else
    order = order_numbers(to_num(left), to_num(right));
  bool yes = false;
  if (op == "==")
    yes = order == 0;
  else if (op == "<>")
    yes = order != 0;
  else if (op == "<")
    yes = order == -1;
  else if (op == ">")
    yes = order == 1;
  else if (op == "<=")
    yes = order == -1 || order == 0;
  else if (op == ">=")
    yes = order == 1 || order == 0;
  return Val::of(yes ? 1 : 0);
}

Run<Val> Interp::chain(const Expr &e) {
  // The left spine of a chain, walked without recursion.
  std::vector<const Expr *> spine;
  // Operators are pushed from the outside in and applied in reverse. For (10 - 4) - 3 the spine
  // holds the outer minus first, and the loop computes 6 and then 3. A long sum thus takes one
  // level of depth, not one for each operator.
  const Expr *leftmost = &e;
  while (leftmost->kind == Expr::Kind::Binary) {
    spine.push_back(leftmost);
    leftmost = leftmost->left.get();
  }
  auto value = eval(*leftmost);
  if (!value)
    return value;
  Val acc = std::move(*value);
  for (auto at = spine.rbegin(); at != spine.rend(); ++at) {
    const Expr &op = **at;
    // The inner operators of the spine do not pass through eval, so their step is charged here.
    if (auto c = charge(1); !c)
      return std::unexpected(c.error());
    if (op.text == "|" || op.text == "&") {
      const bool is_or = op.text == "|";
      // A true left side settles "|" and a false one settles "&". The right side is then not
      // evaluated, and its side effects do not happen. The result is 1 or 0, not the operand.
      if (truthy(acc) == is_or) {
        acc = Val::of(is_or ? 1 : 0);
        continue;
      }
      auto right = eval(*op.right);
      if (!right)
        return right;
      acc = Val::of(truthy(*right) ? 1 : 0);
      continue;
    }
    auto right = eval(*op.right);
    if (!right)
      return right;
    // Charged before binary runs, because it copies both operands when it dereferences them.
    if (auto c = charge(cost(acc) + cost(*right)); !c)
      return std::unexpected(c.error());
    auto combined = binary(op.text, std::move(acc), std::move(*right));
    if (!combined)
      return combined;
    acc = std::move(*combined);
  }
  return acc;
}

Run<Val> Interp::eval(const Expr &e) {
  if (auto c = charge(1); !c)
    return std::unexpected(c.error());
  // Tested before the counter rises, so a refused call has nothing to undo. From there on Leave
  // lowers it on every way out, errors included.
  if (depth + 1 > max_depth)
    return std::unexpected(std::string("the script is nested too deeply"));
  ++depth;
  struct Leave {
    std::uint64_t &depth;
    ~Leave() { --depth; }
  } leave{depth};
  switch (e.kind) {
  case Expr::Kind::Num:
    return Val::of(e.num);
  case Expr::Kind::Str:
    // Copying a long literal costs more than the one step of the expression, which matters when it
    // stands in a loop.
    if (auto c = charge(e.text.size() / 256); !c)
      return std::unexpected(c.error());
    return Val::str(e.text);
  case Expr::Kind::Null:
    return Val{};
  case Expr::Kind::Name: {
    auto v = ident(e.text);
    if (!v)
      return v;
    if (auto c = charge(cost(*v)); !c)
      return std::unexpected(c.error());
    return v;
  }
  case Expr::Kind::Member: {
    auto object = eval(*e.left);
    if (!object)
      return object;
    return member(*object, e.text);
  }
  case Expr::Kind::Index:
    return index(*e.left, e.idx);
  case Expr::Kind::Descend: {
    auto object = eval(*e.left);
    if (!object)
      return object;
    NodeSet set;
    // The matches of all nodes go into one set, and gather can stop the search with an error.
    for (std::size_t n : nodes_list(*object))
      if (auto g = gather(set, xfa::descendants_named(host, n, e.text)); !g)
        return std::unexpected(g.error());
    return set_val(set.order, false);
  }
  case Expr::Kind::Call:
    return call(*e.left, e.args);
  case Expr::Kind::Neg: {
    auto v = eval(*e.left);
    if (!v)
      return v;
    // Negating null gives null, not 0.
    if (is_null(*v))
      return Val{};
    return Val::of(-to_num(*v));
  }
  case Expr::Kind::Not: {
    auto v = eval(*e.left);
    if (!v)
      return v;
    return Val::of(truthy(*v) ? 0 : 1);
  }
  case Expr::Kind::Binary:
    return chain(e);
  }
  return Val{};
}

Run<Val> Interp::call(const Expr &callee, const std::vector<ExprP> &args) {
  if (callee.kind == Expr::Kind::Name) {
    // Functions of the script are looked up before the built-in ones, so a script can replace a
    // built-in name.
    const auto f = functions.find(lowered(callee.text));
    if (f == functions.end()) {
      auto v = builtin_inner(callee.text, args);
      if (!v)
        return v;
      if (v->kind == K::Str && v->text.size() > max_string_bytes)
        return std::unexpected(std::string("a string is too long"));
      if (v->kind == K::Str)
        if (auto c = charge(v->text.size() / 256); !c)
          return std::unexpected(c.error());
      return v;
    }
    // Holds its own share of the function. The body may define a function of the same name, which
    // replaces the map entry while this one is still running.
    const std::shared_ptr<const Func> fn = f->second;
    std::vector<Val> values;
    for (const ExprP &a : args) {
      // The number of values so far is also the index of the next argument. All arguments are
      // evaluated, even those beyond the parameters, and before the new scope exists, so they see
      // the caller's variables.
      auto v = arg(args, values.size());
      if (!v)
        return v;
      (void)a;
      values.push_back(std::move(*v));
    }
    if (scopes.size() > max_depth)
      return std::unexpected(std::string("functions are nested too deeply"));
    std::unordered_map<std::string, Val> scope;
    // Parameters without an argument become null, and surplus values are dropped.
    for (std::size_t i = 0; i < fn->params.size(); ++i)
      scope[fn->params[i]] = i < values.size() ? std::move(values[i]) : Val{};
    scopes.push_back(std::move(scope));
    auto ran = block(fn->body);
    // Popped before the result is checked, so the scopes stay balanced after an error too.
    scopes.pop_back();
    if (!ran)
      return std::unexpected(ran.error());
    // An expression has no way to pass on a Flow, so an Exit inside a function is left in
    // exit_flag, which block checks after each statement.
    if (ran->first.kind == Flow::Kind::Exit)
      exit_flag = true;
    return std::move(ran->second);
  }
  if (callee.kind == Expr::Kind::Member) {
    auto object = eval(*callee.left);
    if (!object)
      return object;
    switch (object->kind) {
    case K::Null:
      return std::unexpected(fmt::format("no object to call {} on", callee.text));
    case K::Num:
    case K::Str:
      return std::unexpected(fmt::format("{} has no method {}", to_str(*object), callee.text));
    // Calls on these kinds quietly give null, and their arguments are not evaluated.
    case K::List:
    case K::Event:
    case K::Other:
      return Val{};
    default:
      return method(*object, lowered(callee.text), args);
    }
  }
  return std::unexpected(std::string("not a function"));
}

// One counter serves all loops, so the passes of nested loops add up.
Run<void> Interp::loop_budget() {
  if (loops_left == 0)
    return std::unexpected(std::string("the script looped too many times"));
  --loops_left;
  return {};
}

// Runs a loop body: nothing to continue the loop, or what the loop statement ends with (a Break
// ends it normally, a Return with its value).
Run<std::optional<std::pair<Flow, std::optional<Val>>>> Interp::loop_body(const Block &body) {
  using Ended = std::optional<std::pair<Flow, std::optional<Val>>>;
  auto ran = block(body);
  if (!ran)
    return std::unexpected(ran.error());
  const Flow::Kind k = ran->first.kind;
  if (k == Flow::Kind::Normal || k == Flow::Kind::Continue)
    return Ended{};
  if (k == Flow::Kind::Break)
    return Ended{std::pair{Flow{}, std::optional<Val>{}}};
  // Return and Exit both end here and leave the loop with their flow unchanged, so the enclosing
  // blocks stop as well.
  return Ended{std::pair{ran->first, std::optional<Val>{std::move(ran->second)}}};
}

Run<void> Interp::assign(const Expr &target, Val value) {
  switch (target.kind) {
  case Expr::Kind::Name: {
    // The same order as in ident: an existing variable takes the value, otherwise the name must
    // lead to an object whose rawValue is set. An unknown name is an error and creates no
    // variable.
    if (variable(target.text)) {
      set_var(target.text, std::move(value));
      return {};
    }
    auto object = ident(target.text);
    if (!object)
      return std::unexpected(object.error());
    return assign_to(*object, "rawValue", value);
  }
  case Expr::Kind::Member: {
    auto object = eval(*target.left);
    if (!object)
      return std::unexpected(object.error());
    return assign_to(*object, target.text, value);
  }
  case Expr::Kind::Index:
  case Expr::Kind::Descend: {
    auto object = eval(target);
    if (!object)
      return std::unexpected(object.error());
    return assign_to(*object, "rawValue", value);
  }
  default:
    return std::unexpected(std::string("cannot assign to that"));
  }
}

Run<std::pair<Flow, std::optional<Val>>> Interp::statement(const Stmt &s) {
  using Result = std::pair<Flow, std::optional<Val>>;
  // No value differs from a null value: block keeps its earlier result for the first and replaces
  // it for the second.
  const auto normal = [](std::optional<Val> v = std::nullopt) { return Result{Flow{}, std::move(v)}; };
  const auto evaluated = [this](const Expr &e) -> Run<Val> {
    auto v = eval(e);
    if (!v)
      return v;
    // Fields are read at this point, so a variable set from a field holds the value of that moment
    // and does not follow the field.
    return take(std::move(*v));
  };
  switch (s.kind) {
  case Stmt::Kind::Var: {
    Val v;
    if (s.a) {
      auto init = evaluated(*s.a);
      if (!init)
        return std::unexpected(init.error());
      v = std::move(*init);
    }
    declare(s.name, v);
    return normal(std::move(v));
  }
  case Stmt::Kind::Assign: {
    // The right side runs before the target is evaluated, so its side effects are visible to the
    // target.
    auto v = evaluated(*s.b);
    if (!v)
      return std::unexpected(v.error());
    if (auto done = assign(*s.a, *v); !done)
      return std::unexpected(done.error());
    return normal(std::move(*v));
  }
  case Stmt::Kind::Expr: {
    auto v = evaluated(*s.a);
    if (!v)
      return std::unexpected(v.error());
    return normal(std::move(*v));
  }
  case Stmt::Kind::If: {
    const Block *chosen = nullptr;
    // Conditions run in order up to the first true one; those after it are not evaluated.
    for (const auto &[cond, body] : s.arms) {
      auto c = eval(*cond);
      if (!c)
        return std::unexpected(c.error());
      if (truthy(*c)) {
        chosen = &body;
        break;
      }
    }
    if (!chosen && s.otherwise)
      chosen = &*s.otherwise;
    if (!chosen)
      return normal();
    auto ran = block(*chosen);
    if (!ran)
      return std::unexpected(ran.error());
    // The flow is passed on, so a Break or Continue inside an If reaches the loop around it.
    return Result{ran->first, std::move(ran->second)};
  }
  case Stmt::Kind::While:
    while (true) {
      auto c = eval(*s.a);
      if (!c)
        return std::unexpected(c.error());
      if (!truthy(*c))
        return normal();
      // Spent after the test, so the final, failing test uses up no pass.
      if (auto b = loop_budget(); !b)
        return std::unexpected(b.error());
      auto ended = loop_body(s.body);
      if (!ended)
        return std::unexpected(ended.error());
      if (*ended)
        return std::move(**ended);
    }
  case Stmt::Kind::For: {
    auto start = eval(*s.a);
    if (!start)
      return std::unexpected(start.error());
    auto end = eval(*s.b);
    if (!end)
      return std::unexpected(end.error());
    double magnitude = 1;
    if (s.step) {
      auto step = eval(*s.step);
      if (!step)
        return std::unexpected(step.error());
      // Only the size of the step counts, as the direction comes from s.down. Text without a
      // number gives 0 and is refused, since the counter would never move.
      const double d = to_num(*step);
      if (d == 0 || std::isnan(d))
        return std::unexpected(std::string("bad for loop bounds"));
      magnitude = std::fabs(d);
    }
    const double from = to_num(*start), to = to_num(*end);
    if (!std::isfinite(from) || !std::isfinite(to))
      return std::unexpected(std::string("bad for loop bounds"));
    declare(s.name, Val::of(from));
    // The counter is kept apart from the script's variable, so assignments in the body do not
    // change the number of passes. From 1 up to 10 by 4 runs with 1, 5 and 9. A step too small to
    // move a huge counter is ended by the loop budget.
    for (double counter = from; s.down ? counter >= to : counter <= to;
         counter = s.down ? counter - magnitude : counter + magnitude) {
      if (auto b = loop_budget(); !b)
        return std::unexpected(b.error());
      set_var(s.name, Val::of(counter));
      auto ended = loop_body(s.body);
      if (!ended)
        return std::unexpected(ended.error());
      if (*ended)
        return std::move(**ended);
    }
    return normal();
  }
  case Stmt::Kind::Foreach: {
    // The list is complete before the first pass, so changes made in the body do not alter it.
    // Nodes are kept as nodes, which lets the body reach the fields themselves.
    auto values = arg_values_keeping(s.list, 0, true);
    if (!values)
      return std::unexpected(values.error());
    declare(s.name, Val{});
    for (Val &v : *values) {
      if (auto b = loop_budget(); !b)
        return std::unexpected(b.error());
      set_var(s.name, std::move(v));
      auto ended = loop_body(s.body);
      if (!ended)
        return std::unexpected(ended.error());
      if (*ended)
        return std::move(**ended);
    }
    return normal();
  }
  case Stmt::Kind::Func:
    // A later definition under the same name, in any letter case, replaces the earlier one.
    functions[lowered(s.name)] = s.func;
    return normal();
  case Stmt::Kind::Return: {
    Val v;
    if (s.a) {
      auto r = evaluated(*s.a);
      if (!r)
        return std::unexpected(r.error());
      v = std::move(*r);
    }
    return Result{Flow{Flow::Kind::Return}, std::move(v)};
  }
  case Stmt::Kind::Break:
    return Result{Flow{Flow::Kind::Break}, std::nullopt};
  case Stmt::Kind::Continue:
    return Result{Flow{Flow::Kind::Continue}, std::nullopt};
  case Stmt::Kind::Exit:
    return Result{Flow{Flow::Kind::Exit}, std::nullopt};
  case Stmt::Kind::Throw: {
    auto v = eval(*s.a);
    if (!v)
      return std::unexpected(v.error());
    // The thrown value leaves by the same path as any runtime error, so enclosing blocks and loops
    // end with it.
    if (auto c = charge(cost(*v)); !c)
      return std::unexpected(c.error());
    return std::unexpected(xfa::clip(to_str(*v)));
  }
  }
  return normal();
}

Run<std::pair<Flow, Val>> Interp::block(const Block &statements) {
  // Shares the depth counter with eval, so nested blocks and nested expressions draw on one limit.
  if (depth + 1 > max_depth)
    return std::unexpected(std::string("the script is nested too deeply"));
  ++depth;
  struct Leave {
    std::uint64_t &depth;
    ~Leave() { --depth; }
  } leave{depth};
  Val value;
  for (const Stmt &s : statements) {
    if (auto c = charge(1); !c)
      return std::unexpected(c.error());
    auto ran = statement(s);
    if (!ran)
      return std::unexpected(ran.error());
    auto &[flow, produced] = *ran;
    if (flow.kind != Flow::Kind::Normal) {
      // A Return carries its own value; other flows keep the list's.
      if (flow.kind == Flow::Kind::Return)
        return std::pair{flow, produced ? std::move(*produced) : Val{}};
      return std::pair{flow, std::move(value)};
    }
    // The value of a block is that of its last statement that produced one. A loop that runs to
    // its end or an If without a matching arm leaves the earlier value in place.
    if (produced)
      value = std::move(*produced);
    // Set by a function call somewhere inside the statement. The check follows the assignment
    // above, so the value of that last statement is still returned.
    if (exit_flag)
      return std::pair{Flow{Flow::Kind::Exit}, std::move(value)};
  }
  return std::pair{Flow{}, std::move(value)};
}

} // namespace folvex_js::formcalc
