#pragma once
// The JSON document tree (null, booleans, numbers, strings, arrays, objects with keys in
// ascending byte order), its text reader with a nesting limit and its compact writer. The only
// place the project includes the JSON library's headers is this adapter's sources.
#include <cstddef>
#include <cstdint>
#include <expected>
#include <map>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace folvex_platform::json {

class Value;
using Array = std::vector<Value>;
using Object = std::map<std::string, Value, std::less<>>;  // ascending byte order of keys

class Value {
 public:
  enum class Type { Null, Boolean, Integer, Unsigned, Float, String, Array, Object };

  Value() = default;
  Value(std::nullptr_t) {}
  Value(bool b) : v_(b) {}
  Value(int i) : v_(std::int64_t{i}) {}
  Value(unsigned u) : v_(std::uint64_t{u}) {}
  Value(std::int64_t i) : v_(i) {}
  Value(std::uint64_t u) : v_(u) {}
  Value(double d) : v_(d) {}
  Value(std::string s) : v_(std::move(s)) {}
  Value(std::string_view s) : v_(std::string(s)) {}
  Value(const char* s) : v_(std::string(s)) {}
  Value(Array a) : v_(std::move(a)) {}
  Value(Object o) : v_(std::move(o)) {}
  Value(const Value&) = default;
  Value(Value&&) noexcept = default;
  Value& operator=(const Value&) = default;
  Value& operator=(Value&&) noexcept = default;
  ~Value();  // without recursion, so that deep trees cannot exhaust the stack

  Type type() const { return static_cast<Type>(v_.index()); }
  bool is_null() const { return type() == Type::Null; }
  bool is_number() const;

  const bool* boolean() const { return std::get_if<bool>(&v_); }
  const std::int64_t* integer() const { return std::get_if<std::int64_t>(&v_); }
  const std::uint64_t* unsigned_integer() const { return std::get_if<std::uint64_t>(&v_); }
  const double* floating() const { return std::get_if<double>(&v_); }
  const std::string* string() const { return std::get_if<std::string>(&v_); }
  const Array* array() const { return std::get_if<Array>(&v_); }
  Array* array() { return std::get_if<Array>(&v_); }
  const Object* object() const { return std::get_if<Object>(&v_); }
  Object* object() { return std::get_if<Object>(&v_); }
  // Any number widened to a double.
  double number() const;
  // The member of an object with this key; null when absent or not an object.
  const Value* find(std::string_view key) const;

  bool operator==(const Value&) const = default;

 private:
  std::variant<std::monostate, bool, std::int64_t, std::uint64_t, double, std::string, Array,
               Object>
      v_;
};

struct ParseError {
  enum class Kind {
    Syntax,   // the text is not JSON
    TooDeep,  // arrays and objects nest beyond the limit given
  };
  Kind kind = Kind::Syntax;
  std::string text;   // the reader's own words
  std::size_t line = 0;    // 1-based position of the failure
  std::size_t column = 0;

  // The text followed by " at line {} column {}".
  std::string message() const;
};

// Reads one JSON text; arrays and objects nested deeper than max_depth are refused. An object
// that names a key twice keeps the last value.
std::expected<Value, ParseError> parse(std::string_view text, std::size_t max_depth);

// The objects of a text that name a key more than once, each by its JSON Pointer (RFC 6901:
// "" for the root, "/list/3" for the fourth element under "list"), in the order read.
using Repeats = std::vector<std::string>;
// parse, also telling where keys were repeated, for readers that refuse such an object.
std::expected<Value, ParseError> parse(std::string_view text, std::size_t max_depth,
                                       Repeats& repeats);

// Compact text: object members in key order, a double that holds an integer written with ".0",
// other doubles in shortest round-trip form, non-finite numbers as null.
std::string write(const Value& value);

}  // namespace folvex_platform::json
