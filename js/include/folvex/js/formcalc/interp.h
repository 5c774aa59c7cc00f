#pragma once
// The FormCalc interpreter: values, statement flow, and the walk over a syntax tree against an
// XFA run's host state, bounded by steps, a deadline, a loop budget and a nesting depth.
#include <chrono>
#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "folvex/js/formcalc/syntax.h"
#include "folvex/js/xfa/host.h"

namespace folvex_js::formcalc {

// A FormCalc value.
struct Val {
  enum class Kind : std::uint8_t { Null, Num, Str, Node, List, Host, Layout, Event, Xfa, Manager, Other };
  Kind kind = Kind::Null;
  double num = 0;
  std::string text;       // Str; Manager's managed name
  std::size_t node = 0;   // Node; Manager's parent
  std::vector<Val> list;  // List

  static Val of(double n) { return Val{Kind::Num, n, {}, 0, {}}; }
  static Val str(std::string s) { return Val{Kind::Str, 0, std::move(s), 0, {}}; }
  static Val node_at(std::size_t i) { return Val{Kind::Node, 0, {}, i, {}}; }
  static Val list_of(std::vector<Val> l) { return Val{Kind::List, 0, {}, 0, std::move(l)}; }
  static Val manager(std::string name, std::size_t parent) {
    return Val{Kind::Manager, 0, std::move(name), parent, {}};
  }
  static Val tag(Kind k) { return Val{k, 0, {}, 0, {}}; }
};

// How a statement list ended.
struct Flow {
  enum class Kind : std::uint8_t { Normal, Break, Continue, Return, Exit };
  Kind kind = Kind::Normal;
};

template <typename T> using Run = std::expected<T, std::string>;

// A text argument: a field's own value viewed where the store holds it, or a text of its own.
// A view stays good only while the store is unchanged.
struct Text {
  std::string owned;
  const std::string *held = nullptr;
  std::string_view view() const { return held ? std::string_view(*held) : std::string_view(owned); }
  std::string release() { return held ? std::string(*held) : std::move(owned); }
};

// Node indexes in first-reached order, without repeats.
struct NodeSet {
  std::vector<std::size_t> order;
  std::unordered_set<std::size_t> seen;
};

// Most steps of one run (unless the run sets its own), and most entries of one list or node set.
inline constexpr std::uint64_t max_steps = 5'000'000;
inline constexpr std::size_t max_list = 100'000;

class Interp {
public:
  std::vector<std::unordered_map<std::string, Val>> scopes{1};
  xfa::XfaEvent event;
  std::optional<std::chrono::steady_clock::time_point> deadline;
  xfa::XHost host;
  std::unordered_map<std::string, std::shared_ptr<const Func>> functions;
  std::uint64_t steps = 0;
  std::uint64_t step_limit = max_steps;
  std::uint64_t loops_left = 0;
  std::uint64_t depth = 0;
  std::uint64_t max_depth = 128;
  bool exit_flag = false;

  Run<Val> eval(const Expr &e);
  Run<std::pair<Flow, Val>> block(const Block &statements);
  Run<Val> call(const Expr &callee, const std::vector<ExprP> &args);
  Run<Val> ident(const std::string &name);
  Run<Val> binary(std::string_view op, Val left, Val right);

  std::optional<Val> lookup(const std::string &name) const;
  // The variable of that name in the nearest scope holding one, without a copy; null for none.
  const Val *variable(const std::string &name) const;
  void declare(const std::string &name, Val value);
  bool set_var(const std::string &name, Val value);

  double to_num(const Val &v) const;
  std::string to_str(const Val &v) const;
  std::string to_str(Val &&v) const;
  bool truthy(const Val &v) const;
  bool is_null(const Val &v) const;
  Val deref(const Val &v) const;
  Val deref(Val &&v) const;
  Val node_value(std::size_t node) const;

  std::uint64_t cost(const Val &v) const;
  Run<void> charge(std::uint64_t n);

  Run<Val> take(Val v);
  Run<Val> arg(const std::vector<ExprP> &args, std::size_t i);
  Run<double> arg_num(const std::vector<ExprP> &args, std::size_t i);
  Run<std::string> arg_str(const std::vector<ExprP> &args, std::size_t i);
  // Argument i as text, charged as arg_str charges it; a field's value is viewed rather than
  // copied when no argument after it can change the store before the caller reads the view.
  Run<Text> arg_text(const std::vector<ExprP> &args, std::size_t i);
  // Every argument from position `from` on, gathered flat: nulls left out, lists expanded one
  // level; `keep` takes values as they are (node references stay) without charging them.
  Run<std::vector<Val>> arg_values_keeping(const std::vector<ExprP> &args, std::size_t from,
                                           bool keep);

  // Form-object access.
  Run<Val> member(const Val &v, const std::string &name);
  Run<Val> index(const Expr &object, const Idx &idx);
  Run<NodeSet> all_of(const Expr &e);
  std::vector<std::size_t> nodes_of(const Val &v) const;
  std::vector<std::size_t> nodes_list(const Val &v) const;
  Run<void> gather(NodeSet &set, const std::vector<std::size_t> &nodes);
  Run<void> list_push(std::vector<Val> &list, std::unordered_set<std::size_t> &seen, Val v);
  Val set_val(const std::vector<std::size_t> &nodes, bool many) const;
  Run<void> assign_to(const Val &target, const std::string &name, const Val &value);
  Run<Val> method(const Val &object, const std::string &lowered, const std::vector<ExprP> &args);

  // The wall clock "date" and "time" read, replaceable by a test.
  std::function<std::chrono::system_clock::time_point()> wall_clock = [] {
    return std::chrono::system_clock::now();
  };

  // The built-in functions, found by name without regard to ASCII case.
  Run<Val> builtin_inner(const std::string &name, const std::vector<ExprP> &args);

private:
  Run<std::pair<Flow, std::optional<Val>>> statement(const Stmt &s);
  Run<Val> chain(const Expr &e);
  Run<std::optional<std::pair<Flow, std::optional<Val>>>> loop_body(const Block &body);
  Run<void> assign(const Expr &target, Val value);
  Run<void> loop_budget();
  std::string som_name(std::size_t node) const;
};

// The ASCII lower case of a name.
std::string lowered(std::string_view name);

} // namespace folvex_js::formcalc
