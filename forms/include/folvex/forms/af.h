#pragma once
// Native form functions: the AF calls of format, keystroke, validate and calculate scripts read
// as data and written back as script text, and the recognised action of a push button. Pure
// functions of strings: no document, no errors, no state.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "folvex/cos/object.h"

namespace folvex_forms::af {

constexpr std::size_t max_list_depth = 64; // array literals nested deeper are hostile or broken

// A field's native display format.
struct Format {
  struct None {
    bool operator==(const None &) const = default;
  };
  struct Number {
    std::uint8_t decimals = 0;
    std::uint8_t sep_style = 0;
    std::uint8_t neg_style = 0;
    std::string currency;
    bool currency_prepend = true;
    bool operator==(const Number &) const = default;
  };
  struct Percent {
    std::uint8_t decimals = 0;
    std::uint8_t sep_style = 0;
    bool operator==(const Percent &) const = default;
  };
  struct Date {
    std::string format; // such as "mm/dd/yyyy"
    bool operator==(const Date &) const = default;
  };
  struct Time {
    std::string format; // such as "h:MM tt"
    bool operator==(const Time &) const = default;
  };
  struct Special {
    std::uint8_t index = 0; // 0 zip, 1 zip + 4, 2 phone, 3 social security number
    bool operator==(const Special &) const = default;
  };
  struct Mask {
    std::string mask;
    bool operator==(const Mask &) const = default;
  };
  std::variant<None, Number, Percent, Date, Time, Special, Mask> value;
  bool is_none() const { return std::holds_alternative<None>(value); }
  bool operator==(const Format &) const = default;
};

// A range check; a range without bounds accepts everything.
struct Validate {
  struct None {
    bool operator==(const None &) const = default;
  };
  struct Range {
    std::optional<double> min;
    std::optional<double> max;
    bool operator==(const Range &) const = default;
  };
  std::variant<None, Range> value;
  bool is_none() const { return std::holds_alternative<None>(value); }
  bool operator==(const Validate &) const = default;
};

// The aggregate of a simple calculation, in the order and with the names scripts use.
enum class SimpleOp : std::uint8_t { Sum, Product, Average, Minimum, Maximum };
std::string_view op_name(SimpleOp op); // "SUM", "PRD", "AVG", "MIN", "MAX"

struct Calculate {
  struct None {
    bool operator==(const None &) const = default;
  };
  struct Simple {
    SimpleOp op = SimpleOp::Sum;
    std::vector<std::string> fields;
    bool operator==(const Simple &) const = default;
  };
  struct Notation {
    std::string expression; // such as "(price * qty) - discount"
    bool operator==(const Notation &) const = default;
  };
  std::variant<None, Simple, Notation> value;
  bool is_none() const { return std::holds_alternative<None>(value); }
  bool operator==(const Calculate &) const = default;
};

// What a field's additional actions say: native functions as data, other scripts as text.
struct Actions {
  Format format;
  Validate validate;
  Calculate calculate;
  std::vector<std::string> scripted; // "format", "keystroke", "validate", "calculate" as read
  std::optional<std::string> format_script;
  std::optional<std::string> keystroke_script;
  std::optional<std::string> validate_script;
  std::optional<std::string> calculate_script;
  bool operator==(const Actions &) const = default;
};

// One parsed argument of a call.
struct Arg {
  enum class Kind : std::uint8_t { Num, Str, Bool, List };
  Kind kind = Kind::Num;
  double number = 0;      // Num
  std::string text;       // Str
  bool flag = false;      // Bool
  std::vector<Arg> items; // List

  static Arg num_of(double v) { return {Kind::Num, v, {}, false, {}}; }
  static Arg str_of(std::string s) { return {Kind::Str, 0, std::move(s), false, {}}; }
  static Arg bool_of(bool b) { return {Kind::Bool, 0, {}, b, {}}; }
  static Arg list_of(std::vector<Arg> l) { return {Kind::List, 0, {}, false, std::move(l)}; }

  // Num its value, Bool 1 or 0, Str its trimmed text read as a number; List nothing.
  std::optional<double> num() const;
  // Str its text, Num its shortest decimal text without exponent; Bool and List nothing.
  std::optional<std::string> string() const;
  bool operator==(const Arg &) const = default;
};

// Reading an argument list: the script, the position, and the depth of array literals.
struct Parser {
  std::string_view text;
  std::size_t pos = 0;
  std::size_t depth = 0; // 0 for the call's own list

  // The arguments up to the closing character (")" or "]"); none when the list is malformed.
  std::optional<std::vector<Arg>> list(char close);
};

// The arguments of the first call of the function in the script; none when that call is
// missing, not delimited, or its arguments cannot be read.
std::optional<std::vector<Arg>> call(std::string_view script, std::string_view function);
// Four hexadecimal digits, the first the most significant.
std::optional<std::uint16_t> hex4(std::string_view four);
// The text as a script string literal in double quotes.
std::string js_str(std::string_view text);
// The shortest decimal text that reads back as the number, without exponent.
std::string shortest_text(double number);

// Readers of one trigger's script; none when the script is not a recognised call.
std::optional<Format> parse_format(std::string_view script);
std::optional<Validate> parse_validate(std::string_view script);
std::optional<Calculate> parse_calculate(std::string_view script);

// Writers: the format and keystroke scripts; the validate and calculate scripts. None for None.
std::optional<std::pair<std::string, std::string>> format_js(const Format &format);
std::optional<std::string> validate_js(const Validate &validate);
std::optional<std::string> calculate_js(const Calculate &calculate);

// A layer switch of a SetOCGState action ("ON", "OFF", "Toggle").
enum class LayerOp : std::uint8_t { On, Off, Toggle };

// The recognised action of a push button.
struct ButtonAction {
  struct ResetForm {
    std::vector<std::string> fields;
    bool exclude = false; // reset every field but those listed
    bool operator==(const ResetForm &) const = default;
  };
  struct Named {
    std::string name; // "Print", "NextPage", "PrevPage", "FirstPage" or another
    bool operator==(const Named &) const = default;
  };
  struct Uri {
    std::string uri;
    bool operator==(const Uri &) const = default;
  };
  struct GoTo {
    std::size_t page = 0; // zero-based
    bool operator==(const GoTo &) const = default;
  };
  struct Hide {
    std::vector<std::string> fields; // full names
    bool hide = true;                // false shows them
    bool operator==(const Hide &) const = default;
  };
  struct SetOcgState {
    std::vector<std::pair<LayerOp, folvex_cos::object::ObjRef>> ops;
    bool preserve_rb = true;
    bool operator==(const SetOcgState &) const = default;
  };
  struct Alert {
    std::string message;
    bool operator==(const Alert &) const = default;
  };
  struct Submit {
    std::string target; // an address or file name; may be empty
    bool operator==(const Submit &) const = default;
  };
  struct ImportIcon {
    bool operator==(const ImportIcon &) const = default;
  };
  struct JavaScript {
    std::string script; // trimmed of white space
    bool operator==(const JavaScript &) const = default;
  };
  std::variant<ResetForm, Named, Uri, GoTo, Hide, SetOcgState, Alert, Submit, ImportIcon,
               JavaScript>
      value;
  bool operator==(const ButtonAction &) const = default;
};

// What a push button's JavaScript does; scripts that are not recognised stay JavaScript.
ButtonAction button_script(std::string_view script);

constexpr std::size_t max_notation_depth = 64; // deeper nesting of an expression is hostile

// The value texts a calculation reads for a name: every field of that name or below it.
using ValueLookup = std::function<std::vector<std::string>(std::string_view name)>;
// A native calculation's value text; none when it gives no result.
std::optional<std::string> calculate(const Calculate &calculation, const ValueLookup &lookup);

namespace eval_notation {
// One token of a field-notation expression: a number (a literal or a field's value) or one of
// "+-*/()".
struct T {
  enum class Kind : std::uint8_t { Num, Op };
  Kind kind = Kind::Num;
  double num = 0;
  char op = 0;
  bool operator==(const T &) const = default;
};
// The tokens of an expression with the fields' values; none when a number run does not read.
std::optional<std::vector<T>> tokens(std::string_view expression, const ValueLookup &lookup);
// Sums and differences of terms from the position, which moves past what was read.
std::optional<double> expr(const std::vector<T> &tokens, std::size_t &pos, std::size_t depth);
// A number, a bracketed expression or a negated factor.
std::optional<double> factor(const std::vector<T> &tokens, std::size_t &pos, std::size_t depth);
} // namespace eval_notation

} // namespace folvex_forms::af
