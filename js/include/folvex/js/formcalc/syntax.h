#pragma once
// FormCalc's tokens and syntax tree, and the parser that makes the tree from a script's text.
#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace folvex_js::formcalc {

// One token and the line it ends on (for a line break: the line after it).
struct Token {
  enum class Tok : std::uint8_t { Num, Str, Name, Op, Newline, End };
  Tok kind = Tok::End;
  double num = 0;
  std::string text;     // Str and Name
  std::string_view op;  // Op: one of the operator constants
  std::uint64_t line = 0;
};
using Tok = Token::Tok;

struct Expr;
using ExprP = std::unique_ptr<Expr>;

// An index in brackets: [*], [+n] / [-n] with a literal, or any other expression.
struct Idx {
  enum class Kind : std::uint8_t { All, At, Rel };
  Kind kind = Kind::All;
  ExprP at;
  std::int64_t rel = 0;
};

struct Expr {
  enum class Kind : std::uint8_t { Num, Str, Null, Name, Member, Index, Descend, Call, Neg, Not, Binary };
  Kind kind = Kind::Null;
  double num = 0;
  std::string text;  // Str's text, Name's name, Member's and Descend's member, Binary's operator
  ExprP left;        // the object, callee or operand; Binary's left side
  ExprP right;       // Binary's right side
  Idx idx;
  std::vector<ExprP> args;
};

struct Stmt;
using Block = std::vector<Stmt>;

// A user function: its parameters and body, shared by the tree and the function table.
struct Func {
  std::vector<std::string> params;
  Block body;
};

struct Stmt {
  enum class Kind : std::uint8_t {
    Var, Assign, Expr, If, While, For, Foreach, Func, Return, Break, Continue, Exit, Throw
  };
  Kind kind = Kind::Expr;
  std::string name;  // Var, For, Foreach and Func
  ExprP a;           // Var's initial value, Assign's target, Expr's, While's condition,
                     // For's start, Return's and Throw's value
  ExprP b;           // Assign's value, For's end
  ExprP step;        // For's step
  bool down = false; // For counting down
  std::vector<std::pair<ExprP, Block>> arms;  // If
  std::optional<Block> otherwise;             // If's else
  Block body;                                 // While, For, Foreach
  std::vector<ExprP> list;                    // Foreach's values
  std::shared_ptr<const Func> func;           // Func
};

// The whole tree of a script, or the one error that ended the parse.
std::expected<Block, std::string> parse(std::string_view text);
// A token as the "unexpected {}" messages word it.
std::string describe(const Token &token);
// Whether a message is one of the seven limit messages that no test for existence may hide.
bool is_limit(std::string_view message);
// The message of a run that used up its step budget.
inline constexpr const char *steps_text = "the script took too many steps";

// Most nesting of lists, expressions and prefixes; most operators in one statement's chain.
inline constexpr int max_parse_nesting = 64;
inline constexpr int max_chain = 1'000;
inline constexpr std::size_t max_string_bytes = 1'048'576;

} // namespace folvex_js::formcalc
