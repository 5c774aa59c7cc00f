// The value-stack operations of a heap, over Duktape's API.
#include <cmath>
#include <cstring>
#include <optional>
#include <string>

#include "heap_state.h"
#include "text_codec.h"

namespace folvex_platform::duktape {
namespace {

duk_context *raw_of(const Ctx &ctx) { return static_cast<duk_context *>(ctx.raw()); }

// Hidden keys (the leading 0xFF byte keeps them out of the script's sight).
constexpr const char captured_key[] = "\xFF" "cap";
// The literals are split after \xFF because a hex escape takes every hex digit that follows:
// joined to "cap", it would swallow the c and the a.
constexpr const char stash_prefix[] = "\xFF" "k";

// All three HAVE bits are always set, so an attribute given as false is written as false and not
// left as the property had it. FORCE lets a definition replace a property that is not
// configurable. For {false, false, true} the result is the three HAVE bits, CONFIGURABLE and
// FORCE.
duk_uint_t attr_flags(Attrs a) {
  return DUK_DEFPROP_HAVE_WRITABLE | DUK_DEFPROP_HAVE_ENUMERABLE | DUK_DEFPROP_HAVE_CONFIGURABLE |
         (a.writable ? DUK_DEFPROP_WRITABLE : 0) | (a.enumerable ? DUK_DEFPROP_ENUMERABLE : 0) |
         (a.configurable ? DUK_DEFPROP_CONFIGURABLE : 0) | DUK_DEFPROP_FORCE;
}

// A text pushed as the engine's string; most need no conversion and are pushed as they are.
void push_engine_text(duk_context *ctx, std::string_view utf8) {
  if (!engine_differs(utf8)) {
    duk_push_lstring(ctx, utf8.data(), utf8.size());
    return;
  }
  const std::string s = to_engine(utf8);
  duk_push_lstring(ctx, s.data(), s.size());
}

void push_key(duk_context *ctx, std::string_view key) { push_engine_text(ctx, key); }

// The closure entry of a native and its text, made when new; none when the table is full.
std::optional<std::uint16_t> closure_entry(HeapState &state, std::uint32_t native,
                                           std::uint32_t text) {
  // Entries by text (row 0 for none, text t in row t + 1), then by native; 0 for none yet,
  // else the entry's index + 1.
  const std::size_t row = text == HeapState::no_text ? 0 : std::size_t{text} + 1;
  // The rows must grow before the reference below is taken, since a resize may move them.
  if (state.closure_of.size() <= row)
    state.closure_of.resize(row + 1);
  std::vector<std::uint16_t> &by_native = state.closure_of[row];
  if (by_native.size() <= native)
    by_native.resize(std::size_t{native} + 1, 0);
  // An existing pair is found before the bound is checked, so a full table still serves the
  // functions it already knows. The first closure made has index 0 and is stored as 1, which keeps
  // it apart from the 0 that means none.
  if (by_native[native] != 0)
    return static_cast<std::uint16_t>(by_native[native] - 1);
  if (state.closures.size() >= (text == HeapState::no_text ? HeapState::max_closures
                                                           : HeapState::max_text_closures))
    return std::nullopt;
  // push_native stores this index as the function's magic number and the trampoline looks it up
  // again, so an entry must keep its place for as long as the heap lives.
  const auto at = static_cast<std::uint16_t>(state.closures.size());
  state.closures.push_back({native, text});
  by_native[native] = static_cast<std::uint16_t>(at + 1);
  return at;
}

// The index of a text among the heap's captured texts, added when new; none when the closure
// table is full, as a new text would have no entry to go in.
std::optional<std::uint32_t> text_entry(HeapState &state, std::string_view text) {
  // A field object's functions come one after another with the same text.
  if (state.last_text < state.texts.size() && state.text_keys[state.last_text] == text)
    return state.last_text;
  const std::string key(text);
  if (const auto found = state.text_of.find(key); found != state.text_of.end())
    return state.last_text = found->second;
  // Texts are bounded through the closure table's size. A text already known was returned above
  // even when that table is full; closure_entry then decides whether this native has an entry with
  // it.
  if (state.closures.size() >= HeapState::max_text_closures)
    return std::nullopt;
  const auto at = static_cast<std::uint32_t>(state.texts.size());
  // Given back as the engine's string of it reads back, as a property holding it would be.
  state.texts.push_back(from_engine(to_engine(text)));
  state.text_keys.push_back(key);
  state.text_of.emplace(key, at);
  state.last_text = at;
  return at;
}

// Every native starts here: it checks the limits first, so that a loop made only of native calls
// stops at the deadline too, then calls the function kept on the function object.
duk_ret_t trampoline(duk_context *ctx) {
  // The count is taken before the padding below, so args() does not include the added undefined
  // values. For a function pushed with a fixed nargs the engine has already sized the frame to
  // that number; with variable arguments it is what the call passed.
  Ctx c(ctx, duk_get_top(ctx));
  if (past_limits(c))
    duk_range_error(ctx, "execution timeout");
  const HeapState &state = state_of(ctx);
  // A negative magic number becomes a huge index in this cast and is refused by the bound check.
  const auto at = static_cast<std::size_t>(duk_get_current_magic(ctx));
  if (at >= state.closures.size())
    duk_type_error(ctx, "the native function is not registered");
  const Native fn = state.natives[state.closures[at].native];
  // With one argument passed to a variadic native, args() is 1 while the stack holds four values,
  // so natives may read indices 0 to 3 without checking.
  if (duk_get_top(ctx) < padded_args)
    duk_set_top(ctx, padded_args);
  return fn(c);
}

// Carries the step and its data through the single pointer that duk_safe_call hands on. It lives
// on protect's C++ stack, which outlasts the call.
struct Protected {
  Step step;
  void *data;
};

// The step works in the value-stack frame of protect's caller, so it can still read values pushed
// earlier by their indices. Returning 0 says it leaves no result; the engine then supplies
// undefined for the one value protect asks for.
duk_ret_t run_protected(duk_context *ctx, void *udata) {
  auto *p = static_cast<Protected *>(udata);
  Ctx c(ctx);
  p->step(c, p->data);
  return 0;
}

} // namespace

// There is one slot per heap: a second call replaces both the tag and the data. Only the pointer
// is kept, and nothing here frees what it points to.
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
void Ctx::push_text(std::string_view utf8) { push_engine_text(raw_of(*this), utf8); }
void Ctx::push_object() { duk_push_object(raw_of(*this)); }
void Ctx::push_array() { duk_push_array(raw_of(*this)); }
void Ctx::push_global() { duk_push_global_object(raw_of(*this)); }
void Ctx::push_this() { duk_push_this(raw_of(*this)); }
void Ctx::push_proxy() { duk_push_proxy(raw_of(*this), 0); }

void Ctx::push_native(Native fn, int nargs, int length, std::optional<std::string_view> captured) {
  duk_context *ctx = raw_of(*this);
  HeapState &state = state_of(ctx);
  // The candidate index is the current size, the place a new function will take. When the function
  // is already registered, try_emplace leaves its old index alone and nothing is appended.
  const auto [found, added] =
      state.native_of.try_emplace(fn, static_cast<std::uint32_t>(state.natives.size()));
  if (added)
    state.natives.push_back(fn);
  const std::uint32_t native = found->second;
  const std::optional<std::uint32_t> text = captured ? text_entry(state, *captured) : std::nullopt;
  std::optional<std::uint16_t> magic =
      text ? closure_entry(state, native, *text) : std::optional<std::uint16_t>();
  // A full table still serves the native without its text, which then goes on the function.
  const bool text_on_function = captured && !magic;
  if (!magic)
    magic = closure_entry(state, native, HeapState::no_text);
  if (!magic)
    duk_range_error(ctx, "too many native functions");
  // Every native is the same C function to the engine; only the magic number set next tells the
  // trampoline which entry to run.
  duk_push_c_function(ctx, trampoline, nargs < 0 ? DUK_VARARGS : nargs);
  duk_set_magic(ctx, -1, static_cast<duk_int_t>(*magic));
  if (text_on_function) {
    push_text(*captured);
    duk_put_prop_string(ctx, -2, captured_key);
  }
  // A function of a fixed number of arguments has that length already; one taking any number
  // is built with length 0 and a fixed property.
  if (nargs != length) {
    // With nargs -1 and length 2 this runs; with both 2 it is skipped. The key and the value lie
    // above the function, hence -3, and duk_def_prop pops both, so the function is again on top.
    duk_push_string(ctx, "length");
    duk_push_int(ctx, length);
    duk_def_prop(ctx, -3, DUK_DEFPROP_HAVE_VALUE | attr_flags({false, false, true}));
  }
}

// Mirrors the two places push_native may put the text: the closure table first, then the hidden
// property on the function object. A native built without a text finds no string in either and
// gets an empty one.
std::string Ctx::captured() {
  duk_context *ctx = raw_of(*this);
  const HeapState &state = state_of(ctx);
  const auto at = static_cast<std::size_t>(duk_get_current_magic(ctx));
  if (at < state.closures.size() && state.closures[at].text != HeapState::no_text)
    return state.texts[state.closures[at].text];
  duk_push_current_function(ctx);
  duk_get_prop_string(ctx, -1, captured_key);
  duk_size_t len = 0;
  const char *s = duk_get_lstring(ctx, -1, &len);
  // The text must be copied out before the pop, after which the engine may free the string that s
  // points into.
  std::string out = s ? from_engine(std::string_view(s, len)) : std::string();
  duk_pop_2(ctx);
  return out;
}

bool Ctx::is_undefined(int i) const { return duk_is_undefined(raw_of(*this), i); }
bool Ctx::is_null(int i) const { return duk_is_null(raw_of(*this), i); }
bool Ctx::is_nullish(int i) const { return duk_is_null_or_undefined(raw_of(*this), i); }
bool Ctx::is_bool(int i) const { return duk_is_boolean(raw_of(*this), i); }
bool Ctx::is_number(int i) const { return duk_is_number(raw_of(*this), i); }
// The engine represents symbols as strings internally, so they have to be excluded by hand.
bool Ctx::is_string(int i) const { return duk_is_string(raw_of(*this), i) && !duk_is_symbol(raw_of(*this), i); }
bool Ctx::is_object(int i) const { return duk_is_object(raw_of(*this), i); }
bool Ctx::is_array(int i) const { return duk_is_array(raw_of(*this), i); }
bool Ctx::is_callable(int i) const { return duk_is_callable(raw_of(*this), i); }
// Reads without converting: the string "5" gives NaN here, while to_number gives 5.
double Ctx::number_at(int i) const { return duk_get_number_default(raw_of(*this), i, NAN); }
bool Ctx::bool_at(int i) const { return duk_get_boolean(raw_of(*this), i); }

double Ctx::to_number(int i) {
  duk_context *ctx = raw_of(*this);
  // The engine converts a stack slot in place. Converting a copy leaves the caller's value as it
  // was; an object passed in stays an object.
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
  // Copied before the pop releases the engine's string. Converting a symbol throws, as the
  // language requires, so this line is not reached for one.
  std::string out = from_engine(std::string_view(s, len));
  duk_pop(ctx);
  return out;
}

bool Ctx::get_prop(int object, std::string_view key) {
  duk_context *ctx = raw_of(*this);
  // The index is made absolute before the key is pushed, because the push shifts negative ones: an
  // object at -1 would be at -2 afterwards.
  const duk_idx_t obj = duk_normalize_index(ctx, object);
  push_key(ctx, key);
  return duk_get_prop(ctx, obj);
}

void Ctx::put_prop(int object, std::string_view key) {
  duk_context *ctx = raw_of(*this);
  const duk_idx_t obj = duk_normalize_index(ctx, object);
  push_key(ctx, key);
  // duk_put_prop wants the key under the value. From [object, value] the push gives [object,
  // value, key], the swap [object, key, value], and the put pops two, leaving [object].
  duk_swap_top(ctx, -2);
  duk_put_prop(ctx, obj);
}

void Ctx::get_index(int object, std::uint32_t index) {
  duk_get_prop_index(raw_of(*this), object, index);
}

void Ctx::put_index(int object, std::uint32_t index) {
  // Nothing is pushed first, so a negative index is passed on as it is. It counts the value on
  // top: an object directly under the value is -2.
  duk_put_prop_index(raw_of(*this), object, index);
}

std::vector<std::string> Ctx::own_keys(int object) {
  duk_context *ctx = raw_of(*this);
  std::vector<std::string> keys;
  duk_enum(ctx, object, DUK_ENUM_OWN_PROPERTIES_ONLY);
  // Each successful step pushes one key, popped at the end of the loop body so that the enumerator
  // is at -1 again. The last, failing step pushes nothing, which leaves only the enumerator to
  // pop.
  while (duk_next(ctx, -1, 0)) {
    duk_size_t len = 0;
    const char *key = duk_get_lstring(ctx, -1, &len);
    if (key)
      keys.push_back(from_engine(std::string_view(key, len)));
    duk_pop(ctx);
  }
  duk_pop(ctx);
  return keys;
}

double Ctx::length_of(int object) {
  duk_context *ctx = raw_of(*this);
  // A missing length reads as undefined and so gives NaN, which callers must allow for before
  // using it as a count.
  duk_get_prop_string(ctx, object, "length");
  const double d = duk_to_number(ctx, -1);
  duk_pop(ctx);
  return d;
}

// Unlike put_prop, this defines the property on the object itself and does not call a setter. The
// swap again puts the key under the value.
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
  // The key has to lie under the functions: [getter, setter, key] becomes [key, getter, setter],
  // and [getter, key] becomes [key, getter].
  duk_insert(ctx, has_setter ? -3 : -2);
  attrs.writable = false;  // accessors have no writable attribute
  duk_uint_t flags = DUK_DEFPROP_HAVE_GETTER | DUK_DEFPROP_HAVE_ENUMERABLE |
                     DUK_DEFPROP_HAVE_CONFIGURABLE | DUK_DEFPROP_FORCE |
                     (attrs.enumerable ? DUK_DEFPROP_ENUMERABLE : 0) |
                     (attrs.configurable ? DUK_DEFPROP_CONFIGURABLE : 0);
  // The flags tell duk_def_prop how many values to take from the stack, so this bit must be set
  // exactly when a setter was pushed.
  if (has_setter)
    flags |= DUK_DEFPROP_HAVE_SETTER;
  duk_def_prop(ctx, obj, flags);
}

void Ctx::call_method(int nargs) { duk_call_method(raw_of(*this), nargs); }

void Ctx::eval(std::string_view source) {
  duk_context *ctx = raw_of(*this);
  const std::string s = to_engine(source);
  // The file name is consumed by the compile, which leaves the function, and the call replaces
  // that with its result: one value more than before. bytecode_of compiles with the same name and
  // flags, so both routes give errors the same script name.
  duk_push_string(ctx, "script");
  duk_compile_lstring_filename(ctx, 0, s.data(), s.size());
  duk_call(ctx, 0);
}

void Ctx::run_bytecode(std::string_view bytecode) {
  duk_context *ctx = raw_of(*this);
  void *buffer = duk_push_fixed_buffer(ctx, bytecode.size());
  // The engine loads from a buffer on its own stack, so the bytes are copied into one. Loading
  // replaces the buffer with the function, and the call replaces that with the result.
  std::memcpy(buffer, bytecode.data(), bytecode.size());
  duk_load_function(ctx);
  duk_call(ctx, 0);
}

void Ctx::stash_put(std::string_view key) {
  duk_context *ctx = raw_of(*this);
  auto &stashed = state_of(ctx).stashed;
  // The old pointer has to go even when the new value adds none. If a key held an object and now
  // gets a number, stash_get would otherwise still find the object.
  std::erase_if(stashed, [&](const auto &entry) { return entry.first == key; });
  if (void *ptr = duk_get_heapptr(ctx, -1))
    stashed.emplace_back(std::string(key), ptr);
  // The property in the heap stash is what keeps the value alive; the pointer list alone does not
  // hold it against the collector. The list and the property must therefore change together.
  duk_push_heap_stash(ctx);
  duk_swap_top(ctx, -2);
  const std::string k = std::string(stash_prefix) + std::string(key);
  duk_put_prop_lstring(ctx, -2, k.data(), k.size());
  duk_pop(ctx);
}

void Ctx::stash_get(std::string_view key) {
  duk_context *ctx = raw_of(*this);
  for (const auto &[k, ptr] : state_of(ctx).stashed)
    if (k == key) {
      duk_push_heapptr(ctx, ptr);
      return;
    }
  // Reached for values without a heap pointer, such as numbers and booleans, and for keys that
  // were not stashed, which give undefined.
  duk_push_heap_stash(ctx);
  const std::string k = std::string(stash_prefix) + std::string(key);
  duk_get_prop_lstring(ctx, -1, k.data(), k.size());
  duk_remove(ctx, -2);
}

void Ctx::throw_type_error(std::string_view message) {
  const std::string m = to_engine(message);
  // The message goes in as an argument, not as the format, so a percent sign in it is plain text.
  // As a C string it ends at the first NUL.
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
  // Asking for one result makes both outcomes leave exactly one value, undefined or the error.
  // Popping it restores the stack's height.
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
  // The heap's stop decides before the error's text does, since the script can choose the text but
  // not the stop. As a stop stays set, later failures on the same heap report the same kind.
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
  // Recursion sets no stop, so it is recognised by the engine's two messages. Any other error
  // keeps the default kind, Script.
  case Stop::None:
    if (failure.text == std::string("RangeError: ") + callstack_text ||
        failure.text == std::string("RangeError: ") + native_stack_text)
      failure.kind = Failure::Kind::Recursion;
    break;
  }
  return failure;
}

} // namespace folvex_platform::duktape
