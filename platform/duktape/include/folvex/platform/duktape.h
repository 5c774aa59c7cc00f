#pragma once
// The JavaScript engine (Duktape, compiled here from its single-file source with a configuration
// that bounds every run): a fresh heap per run with loop, recursion, time and memory limits, and
// the value-stack operations the script hosts need, in our types. The only place the project
// includes Duktape's headers.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace folvex_platform::duktape {

// What bounds one heap's run.
struct Limits {
  std::uint64_t loop_limit = 1'000'000;  // charged as 64 instructions per iteration
  std::uint32_t recursion_limit = 256;   // nested calls
  std::chrono::steady_clock::time_point deadline = std::chrono::steady_clock::time_point::max();
  std::size_t memory_limit = std::size_t{128} << 20;  // bytes the heap may hold
};

// Why a heap stopped its script; once set it stays, so no catch in the script resumes it.
enum class Stop : std::uint8_t { None, Loops, Deadline, Memory, Fatal };

// Why a protected step failed.
struct Failure {
  enum class Kind : std::uint8_t { Script, Loops, Recursion, Deadline, Memory, Fatal };
  Kind kind = Kind::Script;
  std::string text;  // the error's display text as the engine renders it ("TypeError: …")
};

// Property attributes.
struct Attrs {
  bool writable = false;
  bool enumerable = false;
  bool configurable = false;
};
inline constexpr Attrs all_attrs{true, true, true};

class Ctx;
// A native function: reads its arguments from the stack, pushes its result and returns 1, or
// returns 0 for undefined. Script errors leave it by Ctx::throw_type_error.
using Native = int (*)(Ctx &);
// A step run under protection by Ctx::protect.
using Step = void (*)(Ctx &, void *data);
// Arguments a native can always read, missing ones being undefined.
inline constexpr int padded_args = 4;

// Handle on the value stack of a heap. Indices below 0 count from the top (-1 is the top).
class Ctx {
public:
  explicit Ctx(void *raw, int args = 0) : raw_(raw), args_(args) {}

  // Per-heap data that native functions reach, kept with a tag naming its type; a lookup with
  // another tag gives null.
  void set_user(const void *tag, void *data);
  void *user(const void *tag) const;

  int top() const;  // number of values; in a native, the number of arguments
  int absolute(int index) const;  // the index counted from the bottom
  void pop(int n = 1);
  void dup(int index);
  void remove(int index);

  void push_undefined();
  void push_null();
  void push_bool(bool value);
  void push_number(double value);
  void push_text(std::string_view utf8);  // characters above U+FFFF as surrogate pairs
  void push_object();
  void push_array();
  void push_global();
  void push_this();  // in a native: the call's this
  void push_proxy();  // pops the handler and the target under it; pushes their proxy
  // A native function object; nargs -1 takes any number of arguments. `length` is the declared
  // length scripts see; `captured` is kept with the function for Ctx::captured.
  void push_native(Native fn, int nargs, int length, std::optional<std::string_view> captured = {});
  // In a native: the text its function was built with.
  std::string captured();

  bool is_undefined(int index) const;
  bool is_null(int index) const;
  bool is_nullish(int index) const;  // null or undefined
  bool is_bool(int index) const;
  bool is_number(int index) const;
  bool is_string(int index) const;
  bool is_object(int index) const;
  bool is_array(int index) const;
  bool is_callable(int index) const;
  double number_at(int index) const;  // the stored number, NaN for other values
  bool bool_at(int index) const;

  // The language's conversions; they may run script code and throw script errors.
  double to_number(int index);
  bool to_boolean(int index);
  std::string to_text(int index);  // ToString, in UTF-8 (an unpaired surrogate as \uXXXX)

  // Property access; they may run getters and setters, which may throw.
  bool get_prop(int object, std::string_view key);  // pushes the value; false when absent
  void put_prop(int object, std::string_view key);  // pops the value
  void get_index(int object, std::uint32_t index);  // pushes the element
  void put_index(int object, std::uint32_t index);  // pops the value
  double length_of(int object);                     // the "length" property as a number
  // The names of the object's own enumerable properties, in the engine's order.
  std::vector<std::string> own_keys(int object);
  void def_value(int object, std::string_view key, Attrs attrs);  // pops the value
  // Pops the getter (and the setter above it when has_setter) and defines an accessor property.
  void def_accessor(int object, std::string_view key, bool has_setter, Attrs attrs);

  // [function, this, args...] → result.
  void call_method(int nargs);
  // Compiles the text as a program and runs it; pushes its completion value.
  void eval(std::string_view source);
  // Runs a program compiled by bytecode_of as eval would run its source; pushes its completion
  // value.
  void run_bytecode(std::string_view bytecode);

  // Values kept across protected steps, by key.
  void stash_put(std::string_view key);  // pops the value
  void stash_get(std::string_view key);  // pushes it

  [[noreturn]] void throw_type_error(std::string_view message);
  [[noreturn]] void throw_range_error(std::string_view message);

  // Runs the step so that a script error, a limit or an engine failure ends only the step; the
  // stack is as before afterwards.
  std::optional<Failure> protect(Step step, void *data);

  void *raw() const { return raw_; }
  // In a native: how many arguments the call passed. The stack holds at least
  // padded_args values, missing ones undefined.
  int args() const { return args_; }

private:
  void *raw_;
  int args_;
};

struct HeapState;

// One engine heap, owned by the thread that created it; its limits apply from creation on.
class Heap {
public:
  static std::expected<Heap, std::string> create(const Limits &limits);
  Heap(Heap &&) noexcept;
  Heap &operator=(Heap &&) noexcept;
  ~Heap();

  // Puts new limits on a heap that has run nothing yet, on the thread that will run it: a heap
  // made ahead of its run takes the run's limits when the run begins.
  void set_limits(const Limits &limits);

  Ctx ctx() const;
  Stop stop() const;  // why the heap stopped its script, if it did
  // Instructions executed so far, as the interrupt checks have counted them.
  std::uint64_t instructions() const;

private:
  explicit Heap(std::unique_ptr<HeapState> state);
  std::unique_ptr<HeapState> state_;
};

// Checks the calling heap's limits as the interrupt does; natives call it through their
// trampoline so that a loop of native calls stops at the deadline too.
bool past_limits(Ctx &ctx);

// A program of our own compiled once, so that each heap that runs it loads it instead of parsing
// it again; an error text when it does not compile. Loading is only safe for bytecode made here,
// never for bytes from outside.
std::expected<std::string, std::string> bytecode_of(std::string_view source);

// A number as the language's ToString writes it, from the shortest round-trip digits.
std::string number_text(double value);

} // namespace folvex_platform::duktape
