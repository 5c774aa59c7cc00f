// The logical built-ins, which read only the arguments they need, and the two that evaluate:
// "eval" runs script text on the same interpreter, "ref" gives a reference undereferenced.
#include "builtins.h"

#include "folvex/platform/icu.h"

namespace folvex_js::formcalc {
namespace {

using K = Val::Kind;

Run<Val> fc_choose(Interp &in, const std::string &, const Args &args) {
  FC_ARG(i, in.arg_num(args, 0));
  if (!(*i >= 1) || std::isinf(*i) || std::trunc(*i) >= static_cast<double>(args.size()))
    return Val{};
  return in.arg(args, static_cast<std::size_t>(std::trunc(*i)));
}

Run<Val> fc_exists(Interp &in, const std::string &, const Args &args) {
  if (args.empty())
    return Val::of(0);
  auto found = in.all_of(*args[0]);
  if (!found) {
    if (is_limit(found.error()))
      return std::unexpected(std::move(found.error()));
    return Val::of(0);
  }
  return truth(!found->order.empty());
}

Run<Val> fc_hasvalue(Interp &in, const std::string &, const Args &args) {
  if (args.empty())
    return Val::of(0);
  FC_ARG(raw, in.eval(*args[0]));
  FC_ARG(v, in.take(std::move(*raw)));
  if (v->kind == K::Null || (v->kind == K::List && v->list.empty()))
    return Val::of(0);
  if (v->kind == K::Str)
    return truth(!trim_white(v->text, true, false).empty());
  return Val::of(1);
}

// Whether the comparison holds; a comparison that fails counts as false.
bool holds(Interp &in, std::string_view op, const Val &a, const Val &b) {
  auto r = in.binary(op, a, b);
  return r && in.truthy(*r);
}

Run<Val> fc_oneof(Interp &in, const std::string &, const Args &args) {
  FC_ARG(x, in.arg(args, 0));
  FC_ARG(candidates, in.arg_values_keeping(args, 1, false));
  for (const Val &c : *candidates) {
    if (auto charged = in.charge(in.cost(*x) + in.cost(c) + 1); !charged)
      return std::unexpected(charged.error());
    if (holds(in, "==", *x, c))
      return Val::of(1);
  }
  return Val::of(0);
}

Run<Val> fc_within(Interp &in, const std::string &, const Args &args) {
  FC_ARG(x, in.arg(args, 0));
  FC_ARG(low, in.arg(args, 1));
  FC_ARG(high, in.arg(args, 2));
  return truth(holds(in, ">=", *x, *low) && holds(in, "<=", *x, *high));
}

Run<Val> fc_eval(Interp &in, const std::string &, const Args &args) {
  FC_ARG(source, in.arg_str(args, 0));
  if (auto c = in.charge(source->size() / 16); !c)
    return std::unexpected(c.error());
  FC_ARG(tree, parse(*source));
  FC_ARG(ran, in.block(*tree));
  // How the list ended is not passed on, and a returned value is dropped.
  if (ran->first.kind == Flow::Kind::Return)
    return Val{};
  return std::move(ran->second);
}

Run<Val> fc_ref(Interp &in, const std::string &, const Args &args) {
  if (args.empty())
    return Val{};
  return in.eval(*args[0]);
}

} // namespace

Builtin logic_builtin(std::string_view name) {
  static constexpr std::array<BuiltinEntry, 7> table{{
      {"choose", fc_choose}, {"exists", fc_exists}, {"hasvalue", fc_hasvalue},
      {"oneof", fc_oneof}, {"within", fc_within}, {"eval", fc_eval}, {"ref", fc_ref},
  }};
  return find_builtin(table, name);
}

} // namespace folvex_js::formcalc
