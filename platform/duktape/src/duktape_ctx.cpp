// The value-stack operations of a heap, over Duktape's API.
#include <cmath>
#include <cstring>
#include <string>

#include "heap_state.h"
#include "text_codec.h"

namespace folvex_platform::duktape {
namespace {

duk_context *raw_of(const Ctx &ctx) { return static_cast<duk_context *>(ctx.raw()); }

// Hidden keys (the leading 0xFF byte keeps them out of the script's sight).
constexpr const char captured_key[] = "\xFF" "cap";
constexpr const char stash_prefix[] = "\xFF" "k";

duk_uint_t attr_flags(Attrs a) {
  return DUK_DEFPROP_HAVE_WRITABLE | DUK_DEFPROP_HAVE_ENUMERABLE | DUK_DEFPROP_HAVE_CONFIGURABLE |
         (a.writable ? DUK_DEFPROP_WRITABLE : 0) | (a.enumerable ? DUK_DEFPROP_ENUMERABLE : 0) |
         (a.configurable ? DUK_DEFPROP_CONFIGURABLE : 0) | DUK_DEFPROP_FORCE;
}

void push_key(duk_context *ctx, std::string_view key) {
  const std::string k = to_engine(key);
  duk_push_lstring(ctx, k.data(), k.size());
}

// Every native starts here: it checks the limits first, so that a loop made only of native calls
// stops at the deadline too, then calls the function kept on the function object.
duk_ret_t trampoline(duk_context *ctx) {
  Ctx c(ctx, duk_get_top(ctx));
  if (past_limits(c))
    duk_range_error(ctx, "execution timeout");
  const HeapState &state = state_of(ctx);
  const auto at = static_cast<std::size_t>(duk_get_current_magic(ctx));
  if (at >= state.natives.size())
    duk_type_error(ctx, "the native function is not registered");
  const Native fn = state.natives[at];
  if (duk_get_top(ctx) < padded_args)
    duk_set_top(ctx, padded_args);
  return fn(c);
}

struct Protected {
  Step step;
  void *data;
};

duk_ret_t run_protected(duk_context *ctx, void *udata) {
  auto *p = static_cast<Protected *>(udata);
  Ctx c(ctx);
  p->step(c, p->data);
  return 0;
}

} // namespace

void Ctx::set_user(const void *tag, void *data) {
  HeapState &s = state_of(raw_of(*this));
  s.user_tag = tag;
  s.user = data;
}

void *Ctx::user(const void *tag) const {
  HeapState &s = state_of(raw_of(*this));
  return s.user_tag == tag ? s.user : nullptr;
}

int Ctx::top() const { return duk_get_top(raw_of(*this)); }
int Ctx::absolute(int index) const { return duk_normalize_index(raw_of(*this), index); }
void Ctx::pop(int n) { duk_pop_n(raw_of(*this), n); }
void Ctx::dup(int index) { duk_dup(raw_of(*this), index); }
void Ctx::remove(int index) { duk_remove(raw_of(*this), index); }

void Ctx::push_undefined() { duk_push_undefined(raw_of(*this)); }
void Ctx::push_null() { duk_push_null(raw_of(*this)); }
void Ctx::push_bool(bool value) { duk_push_boolean(raw_of(*this), value); }
void Ctx::push_number(double value) { duk_push_number(raw_of(*this), value); }
void Ctx::push_text(std::string_view utf8) {
  const std::string s = to_engine(utf8);
  duk_push_lstring(raw_of(*this), s.data(), s.size());
}
void Ctx::push_object() { duk_push_object(raw_of(*this)); }
void Ctx::push_array() { duk_push_array(raw_of(*this)); }
void Ctx::push_global() { duk_push_global_object(raw_of(*this)); }
void Ctx::push_this() { duk_push_this(raw_of(*this)); }

void Ctx::push_native(Native fn, int nargs, int length, std::optional<std::string_view> captured) {
  duk_context *ctx = raw_of(*this);
  // The function's magic number names its native: a few dozen per heap, found by a short scan.
  HeapState &state = state_of(ctx);
  std::size_t at = 0;
  while (at < state.natives.size() && state.natives[at] != fn)
    ++at;
  if (at == state.natives.size()) {
    if (at > 0x7FFF)
      duk_range_error(ctx, "too many native functions");
    state.natives.push_back(fn);
  }
  duk_push_c_function(ctx, trampoline, nargs < 0 ? DUK_VARARGS : nargs);
  duk_set_magic(ctx, -1, static_cast<duk_int_t>(at));
  if (captured) {
    push_text(*captured);
    duk_put_prop_string(ctx, -2, captured_key);
  }
  // A function of a fixed number of arguments has that length already; one taking any number
  // is built with length 0 and a fixed property.
  if (nargs != length) {
    duk_push_string(ctx, "length");
    duk_push_int(ctx, length);
    duk_def_prop(ctx, -3, DUK_DEFPROP_HAVE_VALUE | attr_flags({false, false, true}));
  }
}

std::string Ctx::captured() {
  duk_context *ctx = raw_of(*this);
  duk_push_current_function(ctx);
  duk_get_prop_string(ctx, -1, captured_key);
  duk_size_t len = 0;
  const char *s = duk_get_lstring(ctx, -1, &len);
  std::string out = s ? from_engine(std::string_view(s, len)) : std::string();
  duk_pop_2(ctx);
  return out;
}

bool Ctx::is_undefined(int i) const { return duk_is_undefined(raw_of(*this), i); }
bool Ctx::is_null(int i) const { return duk_is_null(raw_of(*this), i); }
bool Ctx::is_nullish(int i) const { return duk_is_null_or_undefined(raw_of(*this), i); }
bool Ctx::is_bool(int i) const { return duk_is_boolean(raw_of(*this), i); }
bool Ctx::is_number(int i) const { return duk_is_number(raw_of(*this), i); }
bool Ctx::is_string(int i) const { return duk_is_string(raw_of(*this), i) && !duk_is_symbol(raw_of(*this), i); }
bool Ctx::is_object(int i) const { return duk_is_object(raw_of(*this), i); }
bool Ctx::is_array(int i) const { return duk_is_array(raw_of(*this), i); }
bool Ctx::is_callable(int i) const { return duk_is_callable(raw_of(*this), i); }
double Ctx::number_at(int i) const { return duk_get_number_default(raw_of(*this), i, NAN); }
bool Ctx::bool_at(int i) const { return duk_get_boolean(raw_of(*this), i); }

double Ctx::to_number(int i) {
  duk_context *ctx = raw_of(*this);
  duk_dup(ctx, i);
  const double d = duk_to_number(ctx, -1);
  duk_pop(ctx);
  return d;
}

bool Ctx::to_boolean(int i) {
  duk_context *ctx = raw_of(*this);
  duk_dup(ctx, i);
  const bool b = duk_to_boolean(ctx, -1);
  duk_pop(ctx);
  return b;
}

std::string Ctx::to_text(int i) {
  duk_context *ctx = raw_of(*this);
  // Numbers are written by our own conversion: the engine's misses on exact ties.
  if (duk_is_number(ctx, i))
    return number_text(duk_get_number(ctx, i));
  duk_dup(ctx, i);
  duk_size_t len = 0;
  const char *s = duk_to_lstring(ctx, -1, &len);
  std::string out = from_engine(std::string_view(s, len));
  duk_pop(ctx);
  return out;
}

bool Ctx::get_prop(int object, std::string_view key) {
  duk_context *ctx = raw_of(*this);
  const duk_idx_t obj = duk_normalize_index(ctx, object);
  push_key(ctx, key);
  return duk_get_prop(ctx, obj);
}

void Ctx::put_prop(int object, std::string_view key) {
  duk_context *ctx = raw_of(*this);
  const duk_idx_t obj = duk_normalize_index(ctx, object);
  push_key(ctx, key);
  duk_swap_top(ctx, -2);
  duk_put_prop(ctx, obj);
}

void Ctx::get_index(int object, std::uint32_t index) {
  duk_get_prop_index(raw_of(*this), object, index);
}

void Ctx::put_index(int object, std::uint32_t index) {
  duk_put_prop_index(raw_of(*this), object, index);
}

double Ctx::length_of(int object) {
  duk_context *ctx = raw_of(*this);
  duk_get_prop_string(ctx, object, "length");
  const double d = duk_to_number(ctx, -1);
  duk_pop(ctx);
  return d;
}

void Ctx::def_value(int object, std::string_view key, Attrs attrs) {
  duk_context *ctx = raw_of(*this);
  const duk_idx_t obj = duk_normalize_index(ctx, object);
  push_key(ctx, key);
  duk_swap_top(ctx, -2);
  duk_def_prop(ctx, obj, DUK_DEFPROP_HAVE_VALUE | attr_flags(attrs));
}

void Ctx::def_accessor(int object, std::string_view key, bool has_setter, Attrs attrs) {
  duk_context *ctx = raw_of(*this);
  const duk_idx_t obj = duk_normalize_index(ctx, object);
  push_key(ctx, key);
  duk_insert(ctx, has_setter ? -3 : -2);
  attrs.writable = false;  // accessors have no writable attribute
  duk_uint_t flags = DUK_DEFPROP_HAVE_GETTER | DUK_DEFPROP_HAVE_ENUMERABLE |
                     DUK_DEFPROP_HAVE_CONFIGURABLE | DUK_DEFPROP_FORCE |
                     (attrs.enumerable ? DUK_DEFPROP_ENUMERABLE : 0) |
                     (attrs.configurable ? DUK_DEFPROP_CONFIGURABLE : 0);
  if (has_setter)
    flags |= DUK_DEFPROP_HAVE_SETTER;
  duk_def_prop(ctx, obj, flags);
}

void Ctx::call_method(int nargs) { duk_call_method(raw_of(*this), nargs); }

void Ctx::eval(std::string_view source) {
  duk_context *ctx = raw_of(*this);
  const std::string s = to_engine(source);
  duk_push_string(ctx, "script");
  duk_compile_lstring_filename(ctx, 0, s.data(), s.size());
  duk_call(ctx, 0);
}

void Ctx::stash_put(std::string_view key) {
  duk_context *ctx = raw_of(*this);
  duk_push_heap_stash(ctx);
  duk_swap_top(ctx, -2);
  const std::string k = std::string(stash_prefix) + std::string(key);
  duk_put_prop_lstring(ctx, -2, k.data(), k.size());
  duk_pop(ctx);
}

void Ctx::stash_get(std::string_view key) {
  duk_context *ctx = raw_of(*this);
  duk_push_heap_stash(ctx);
  const std::string k = std::string(stash_prefix) + std::string(key);
  duk_get_prop_lstring(ctx, -1, k.data(), k.size());
  duk_remove(ctx, -2);
}

void Ctx::throw_type_error(std::string_view message) {
  const std::string m = to_engine(message);
  duk_type_error(raw_of(*this), "%s", m.c_str());
  __builtin_unreachable();
}

void Ctx::throw_range_error(std::string_view message) {
  const std::string m = to_engine(message);
  duk_range_error(raw_of(*this), "%s", m.c_str());
  __builtin_unreachable();
}

std::optional<Failure> Ctx::protect(Step step, void *data) {
  duk_context *ctx = raw_of(*this);
  Protected p{step, data};
  const duk_int_t rc = duk_safe_call(ctx, run_protected, &p, 0, 1);
  if (rc == DUK_EXEC_SUCCESS) {
    duk_pop(ctx);
    return std::nullopt;
  }
  Failure failure;
  // The error's own conversion ("TypeError: …"), protected: a getter or toString of the
  // script's that throws gives the engine's fallback text instead.
  duk_size_t len = 0;
  const char *s = duk_safe_to_lstring(ctx, -1, &len);
  std::string text = s ? from_engine(std::string_view(s, len)) : std::string("Error");
  duk_pop(ctx);
  failure.text = std::move(text);
  switch (state_of(ctx).stop) {
  case Stop::Loops:
    failure.kind = Failure::Kind::Loops;
    break;
  case Stop::Deadline:
    failure.kind = Failure::Kind::Deadline;
    break;
  case Stop::Memory:
    failure.kind = Failure::Kind::Memory;
    break;
  case Stop::Fatal:
    failure.kind = Failure::Kind::Fatal;
    break;
  case Stop::None:
    if (failure.text == std::string("RangeError: ") + callstack_text ||
        failure.text == std::string("RangeError: ") + native_stack_text)
      failure.kind = Failure::Kind::Recursion;
    break;
  }
  return failure;
}

} // namespace folvex_platform::duktape
