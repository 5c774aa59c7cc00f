// FormCalc's parser: statements by their first word, expressions by five binary levels and a
// unary one, with the nesting and operator-chain limits that bound its recursion and size.
#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "folvex/js/formcalc/syntax.h"
#include "formcalc_lex.h"

namespace folvex_js::formcalc {
namespace {

// Builds the statement tree by recursive descent over the finished token list. parse() lexes the
// whole text and hands the tokens to a Parser, whose block() and statement() call each other for
// nested bodies, while expressions descend from expr() through the binary levels to unary(),
// primary() and postfix(). All of them share one read position that only moves forward, and they
// choose by looking a token or two ahead without backtracking. Failures travel up as return values
// and the first one ends the parse. Two shared counters, one for nesting and one for operators,
// keep the recursion and the tree within bounds.
template <typename T> using Parsed = std::expected<T, std::string>;
using Words = std::initializer_list<std::string_view>;

// Keywords match in any letter case, so EndIf equals endif. Folding covers A to Z only; other
// bytes, including those of UTF-8 sequences, must be equal.
bool same_word(std::string_view a, std::string_view b) {
  if (a.size() != b.size())
    return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; };
    if (lower(a[i]) != lower(b[i]))
      return false;
  }
  return true;
}

ExprP make(Expr::Kind kind) {
  auto e = std::make_unique<Expr>();
  e->kind = kind;
  return e;
}

ExprP number(double v) {
  ExprP e = make(Expr::Kind::Num);
  e->num = v;
  return e;
}

ExprP binary(std::string_view op, ExprP left, ExprP right) {
  ExprP e = make(Expr::Kind::Binary);
  e->text.assign(op);
  e->left = std::move(left);
  e->right = std::move(right);
  return e;
}

// Serves one parse: the tokens are never changed after construction, so references from peek()
// stay valid while pos_ advances. There is no recovery after an error.
class Parser {
public:
  explicit Parser(std::vector<Token> tokens) : tokens_(std::move(tokens)) {}

  // Reads statements until one of terms stands where a statement would start, or until the tokens
  // end. The closing word is left unconsumed, so the caller can tell else from endif and report a
  // missing one. Such words are special only to the block that lists them.
  Parsed<Block> block(Words terms) {
    if (auto entered = enter(); !entered)
      return std::unexpected(entered.error());
    Block out;
    while (true) {
      // Blank lines are skipped here, but no line break is demanded between statements, so "if a
      // then b endif" fits on one line.
      while (peek().kind == Tok::Newline)
        ++pos_;
      const Token &t = peek();
      if (t.kind == Tok::End)
        break;
      if (t.kind == Tok::Name &&
          std::any_of(terms.begin(), terms.end(), [&](std::string_view w) { return same_word(t.text, w); }))
        break;
      auto s = statement();
      if (!s) {
        leave();
        return std::unexpected(s.error());
      }
      out.push_back(std::move(*s));
    }
    leave();
    return out;
  }

private:
  std::vector<Token> tokens_;
  std::size_t pos_ = 0;
  int nesting_ = 0;
  // Operators consumed so far in the current statement expression, including those inside its
  // parentheses, indexes and call arguments.
  int chain_ = 0;
  // A member, not a temporary, because peek() returns a reference to it when asked for a position
  // past the last token.
  Token end_{Tok::End, 0, {}, {}, 0};

  const Token &peek(std::size_t ahead = 0) const {
    return pos_ + ahead < tokens_.size() ? tokens_[pos_ + ahead] : end_;
  }
  bool is_op(std::string_view op, std::size_t ahead = 0) const {
    return peek(ahead).kind == Tok::Op && peek(ahead).op == op;
  }
  bool is_word(std::string_view w, std::size_t ahead = 0) const {
    return peek(ahead).kind == Tok::Name && same_word(peek(ahead).text, w);
  }
  std::string at_line(std::string_view what, std::uint64_t line) const {
    return fmt::format("line {}: {}", line, what);
  }

  // Counts one level of recursion; a successful call is paired with leave(), and a refused one has
  // counted nothing. Both expr() and unary() enter, so each pair of parentheses costs two levels:
  // ((1)) reaches six within its statement.
  std::expected<void, std::string> enter() {
    if (nesting_ + 1 > max_parse_nesting)
      return std::unexpected(std::string("the script is nested too deeply"));
    ++nesting_;
    return {};
  }
  void leave() {
    if (nesting_ > 0)
      --nesting_;
  }
  // Counts one operator just consumed.
  std::expected<void, std::string> chained() {
    if (chain_ + 1 > max_chain)
      return std::unexpected(at_line("an expression is too long", peek().line));
    ++chain_;
    return {};
  }

  // Consumes the word only on a match, so callers can test for optional parts such as elseif or
  // step in turn.
  bool eat_kw(std::string_view w) {
    if (!is_word(w))
      return false;
    ++pos_;
    return true;
  }
  // Line breaks are not skipped: the word must be the very next token.
  std::expected<void, std::string> expect_kw(std::string_view w) {
    if (eat_kw(w))
      return {};
    return std::unexpected(at_line(fmt::format("expected {}", w), peek().line));
  }
  std::expected<void, std::string> expect_op(std::string_view op) {
    if (is_op(op)) {
      ++pos_;
      return {};
    }
    return std::unexpected(at_line(fmt::format("expected {}", op), peek().line));
  }
  // A statement's own expression: the chain count starts again.
  Parsed<ExprP> fresh_expr() {
    chain_ = 0;
    return expr();
  }
  // Takes any Name token, keywords included, and returns a copy, leaving the token intact. A Name
  // can only come from the list itself, so the index is in range.
  std::optional<std::string> name_here() {
    if (peek().kind != Tok::Name)
      return std::nullopt;
    return tokens_[pos_++].text;
  }

// Unwraps a result into a new variable or returns its error from the enclosing function. It
// expands to several statements and declares two names, so it needs a braced scope and cannot be
// the body of a bare if.
#define FC_TRY(var, expression)                                                                    \
  auto var##_parsed = (expression);                                                                \
  if (!var##_parsed)                                                                               \
    return std::unexpected(std::move(var##_parsed.error()));                                       \
  auto var = std::move(*var##_parsed)
#define FC_CHECK(expression)                                                                       \
  if (auto checked = (expression); !checked)                                                       \
    return std::unexpected(std::move(checked.error()))

  // Chooses by the first word; anything that is no statement keyword is read as an expression or
  // an assignment. Early returns need no leave(), because the block() that called it does that.
  Parsed<Stmt> statement() {
    const Token &first = peek();
    const std::uint64_t line = first.line;
    Stmt s;
    // Each if or elseif adds a condition and body to arms, in source order, and else fills
    // otherwise: "if a then b elseif c then d else e endif" gives two arms and an otherwise
    // holding e.
    if (is_word("if")) {
      ++pos_;
      s.kind = Stmt::Kind::If;
      bool more = true;
      while (more) {
        // The condition ends by itself at then, since no expression level takes that word as an
        // operator. The same holds for do, upto, downto and step below.
        FC_TRY(cond, fresh_expr());
        FC_CHECK(expect_kw("then"));
        FC_TRY(body, block({"elseif", "else", "endif"}));
        s.arms.emplace_back(std::move(cond), std::move(body));
        more = eat_kw("elseif");
      }
      if (eat_kw("else")) {
        FC_TRY(otherwise, block({"endif"}));
        s.otherwise = std::move(otherwise);
      }
      FC_CHECK(expect_kw("endif"));
    } else if (is_word("do")) {
      ++pos_;
      // A plain do block has no kind of its own: it becomes an If with a single arm whose
      // condition is the number 1.
      s.kind = Stmt::Kind::If;
      FC_TRY(body, block({"end"}));
      s.arms.emplace_back(number(1), std::move(body));
      FC_CHECK(expect_kw("end"));
    } else if (is_word("while")) {
      ++pos_;
      s.kind = Stmt::Kind::While;
      FC_TRY(cond, fresh_expr());
      s.a = std::move(cond);
      FC_CHECK(expect_kw("do"));
      FC_TRY(body, block({"endwhile"}));
      s.body = std::move(body);
      FC_CHECK(expect_kw("endwhile"));
    } else if (is_word("for")) {
      ++pos_;
      s.kind = Stmt::Kind::For;
      auto name = name_here();
      if (!name)
        return std::unexpected(at_line("expected a variable after for", line));
      s.name = std::move(*name);
      FC_CHECK(expect_op("="));
      // The start goes to a, the bound to b and the direction to down, so "for i = 9 downto 1 step
      // 2 do" has a = 9, b = 1, down set and step = 2. Without a step clause, step is left as it
      // was built.
      FC_TRY(start, fresh_expr());
      s.a = std::move(start);
      if (eat_kw("downto"))
        s.down = true;
      else if (!eat_kw("upto"))
        return std::unexpected(at_line("expected upto or downto", line));
      FC_TRY(end, fresh_expr());
      s.b = std::move(end);
      if (eat_kw("step")) {
        FC_TRY(step, fresh_expr());
        s.step = std::move(step);
      }
      FC_CHECK(expect_kw("do"));
      FC_TRY(body, block({"endfor"}));
      s.body = std::move(body);
      FC_CHECK(expect_kw("endfor"));
    } else if (is_word("foreach")) {
      ++pos_;
      s.kind = Stmt::Kind::Foreach;
      auto name = name_here();
      if (!name)
        return std::unexpected(at_line("expected a variable after foreach", line));
      s.name = std::move(*name);
      FC_CHECK(expect_kw("in"));
      FC_CHECK(expect_op("("));
      // An empty list is accepted. After a comma another expression must follow, so (1, 2,) fails
      // at the closing bracket.
      if (!is_op(")")) {
        while (true) {
          FC_TRY(e, fresh_expr());
          s.list.push_back(std::move(e));
          if (!is_op(","))
            break;
          ++pos_;
        }
      }
      FC_CHECK(expect_op(")"));
      FC_CHECK(expect_kw("do"));
      // A foreach closes with endfor, the same word as a for.
      FC_TRY(body, block({"endfor"}));
      s.body = std::move(body);
      FC_CHECK(expect_kw("endfor"));
    } else if (is_word("func")) {
      ++pos_;
      s.kind = Stmt::Kind::Func;
      auto name = name_here();
      if (!name)
        return std::unexpected(at_line("expected a name after func", line));
      s.name = std::move(*name);
      // Parameters and body are filled in while f can still be modified; the statement receives it
      // only once endfunc has been seen. Parameter names are not checked for duplicates here.
      auto f = std::make_shared<Func>();
      FC_CHECK(expect_op("("));
      if (!is_op(")")) {
        while (true) {
          auto p = name_here();
          if (!p)
            return std::unexpected(at_line("expected a parameter name", line));
          f->params.push_back(std::move(*p));
          if (!is_op(","))
            break;
          ++pos_;
        }
      }
      FC_CHECK(expect_op(")"));
      FC_CHECK(expect_kw("do"));
      FC_TRY(body, block({"endfunc"}));
      f->body = std::move(body);
      FC_CHECK(expect_kw("endfunc"));
      s.func = std::move(f);
    } else if (is_word("var")) {
      ++pos_;
      s.kind = Stmt::Kind::Var;
      auto name = name_here();
      if (!name)
        return std::unexpected(at_line("expected a name after var", line));
      s.name = std::move(*name);
      // Without an initial value, a stays unset, which is how "var x" differs from "var x = null".
      if (is_op("=")) {
        ++pos_;
        FC_TRY(init, fresh_expr());
        s.a = std::move(init);
      }
    } else if (is_word("return")) {
      ++pos_;
      s.kind = Stmt::Kind::Return;
      if (peek().kind != Tok::Newline && peek().kind != Tok::End) {
        FC_TRY(value, fresh_expr());
        s.a = std::move(value);
      }
    } else if (is_word("break") || is_word("continue") || is_word("exit")) {
      // The kind must be settled before pos_ moves, because is_word looks at the current token.
      s.kind = is_word("break") ? Stmt::Kind::Break
               : is_word("continue") ? Stmt::Kind::Continue : Stmt::Kind::Exit;
      ++pos_;
    } else if (is_word("throw")) {
      ++pos_;
      s.kind = Stmt::Kind::Throw;
      FC_TRY(value, fresh_expr());
      s.a = std::move(value);
    } else {
      // The left side is read as an ordinary expression first. A single = belongs to no binary
      // level, so the expression stops in front of it, and the next token decides between an
      // assignment and a bare expression. Any expression is accepted as the target at this stage.
      FC_TRY(e, fresh_expr());
      if (is_op("=")) {
        ++pos_;
        FC_TRY(value, fresh_expr());
        s.kind = Stmt::Kind::Assign;
        s.a = std::move(e);
        s.b = std::move(value);
      } else {
        s.kind = Stmt::Kind::Expr;
        s.a = std::move(e);
      }
    }
    return s;
  }

  // One left-associative binary level: the operators and words it takes, and the next level.
  template <typename Next>
  Parsed<ExprP> level(std::initializer_list<std::pair<std::string_view, std::string_view>> ops,
                      Next next) {
    // Reads one operand of the tighter level, then folds in further operators in a loop: 8 - 3 - 2
    // becomes (8 - 3) - 2, which is 3. Operators of looser levels, closing words and line breaks
    // end the loop and stay for the caller.
    FC_TRY(left, (this->*next)());
    while (true) {
      std::string_view symbol;
      // Word forms are stored as their symbol, so "a or b" and "a | b" give the same tree. An
      // empty word marks an operator without one. Operators are compared as whole tokens, so <
      // does not match <=.
      for (const auto &[op, word] : ops)
        if (is_op(op) || (!word.empty() && is_word(word)))
          symbol = op;
      if (symbol.empty())
        return left;
      ++pos_;
      FC_CHECK(chained());
      FC_TRY(right, (this->*next)());
      left = binary(symbol, std::move(left), std::move(right));
    }
  }

  Parsed<ExprP> expr() {
    FC_CHECK(enter());
    // The result is kept wrapped until leave() has run, so the nesting count is restored on
    // failure as well. The looser the operator, the earlier its level is called: 1 + 2 * 3 groups
    // as 1 + (2 * 3).
    auto e = level({{"|", "or"}}, &Parser::and_expr);
    leave();
    return e;
  }
  Parsed<ExprP> and_expr() { return level({{"&", "and"}}, &Parser::cmp_expr); }
  Parsed<ExprP> cmp_expr() {
    return level({{"==", "eq"}, {"<>", "ne"}, {"<", "lt"}, {">", "gt"}, {"<=", "le"}, {">=", "ge"}},
                 &Parser::add_expr);
  }
  Parsed<ExprP> add_expr() { return level({{"+", ""}, {"-", ""}}, &Parser::mul_expr); }
  Parsed<ExprP> mul_expr() { return level({{"*", ""}, {"/", ""}}, &Parser::unary); }

  Parsed<ExprP> unary() {
    // A run of signs such as - - - x recurses once per sign without passing through expr(), so
    // this level needs its own count.
    FC_CHECK(enter());
    auto e = unary_inner();
    leave();
    return e;
  }

  Parsed<ExprP> unary_inner() {
    if (is_op("-")) {
      ++pos_;
      // The operand is another unary, so prefixes bind tighter than the binary operators and
      // looser than the postfix ones: -a.b negates a.b, and "not a eq b" compares "not a" with b.
      FC_TRY(operand, unary());
      ExprP e = make(Expr::Kind::Neg);
      e->left = std::move(operand);
      return e;
    }
    if (is_op("+")) {
      ++pos_;
      // A plus sign leaves no node in the tree; the operand is returned as it is.
      return unary();
    }
    if (is_word("not") || is_word("!")) {
      if (is_word("not") && is_word("!", 1))
        ++pos_;
      ++pos_;
      FC_TRY(operand, unary());
      ExprP e = make(Expr::Kind::Not);
      e->left = std::move(operand);
      return e;
    }
    FC_TRY(e, primary());
    return postfix(std::move(e));
  }

  Parsed<ExprP> primary() {
    const Token &t = peek();
    if (t.kind == Tok::Num) {
      ++pos_;
      return number(t.num);
    }
    if (t.kind == Tok::Str) {
      ExprP e = make(Expr::Kind::Str);
      e->text = t.text;
      ++pos_;
      return e;
    }
    if (t.kind == Tok::Name) {
      ++pos_;
      // These words are constants in any letter case, tested before the general name, so an
      // expression cannot read a variable called null or true. Truth values are the numbers 1 and
      // 0.
      if (same_word(t.text, "null"))
        return make(Expr::Kind::Null);
      if (same_word(t.text, "true"))
        return number(1);
      if (same_word(t.text, "false"))
        return number(0);
      if (same_word(t.text, "nan"))
        return number(NAN);
      if (same_word(t.text, "infinity"))
        return number(INFINITY);
      ExprP e = make(Expr::Kind::Name);
      e->text = t.text;
      return e;
    }
    if (is_op("(")) {
      ++pos_;
      skip_newlines();
      // Parentheses only steer the grouping: the inner tree is returned without a node of its own.
      FC_TRY(inner, expr());
      skip_newlines();
      FC_CHECK(expect_op(")"));
      return inner;
    }
    return std::unexpected(at_line(fmt::format("unexpected {}", describe(t)), t.line));
  }

  void skip_newlines() {
    while (peek().kind == Tok::Newline)
      ++pos_;
  }

  // Wraps e once per suffix, with the part before it as left: a.b[2](c) is a call whose left is an
  // index whose left is the member b of a. Each branch must move e into the new node before e is
  // reassigned.
  Parsed<ExprP> postfix(ExprP e) {
    while (true) {
      if (is_op(".") || is_op("..")) {
        const bool deep = is_op("..");
        ++pos_;
        FC_CHECK(chained());
        if (peek().kind != Tok::Name)
          return std::unexpected(at_line(deep ? "expected a name after .." : "expected a name after .",
                                         peek(1).line));
        ExprP m = make(deep ? Expr::Kind::Descend : Expr::Kind::Member);
        // The name is taken straight from the token, not through primary(), so a word such as null
        // after a point is an ordinary member name.
        m->text = tokens_[pos_++].text;
        m->left = std::move(e);
        e = std::move(m);
      } else if (is_op("[")) {
        ++pos_;
        FC_CHECK(chained());
        ExprP ix = make(Expr::Kind::Index);
        if (is_op("*")) {
          ++pos_;
          ix->idx.kind = Idx::Kind::All;
        } else if ((is_op("+") || is_op("-")) && peek(1).kind == Tok::Num && peek(1).num < 1e6 &&
                   is_op("]", 2)) {
          // Fractions are cut toward zero, so [+1.9] means +1.
          const double magnitude = std::trunc(peek(1).num);
          ix->idx.kind = Idx::Kind::Rel;
          ix->idx.rel = static_cast<std::int64_t>(is_op("-") ? -magnitude : magnitude);
          // Passes the sign and the number only; the bracket is left for the check shared by all
          // three forms.
          pos_ += 2;
        } else {
          FC_TRY(at, expr());
          ix->idx.kind = Idx::Kind::At;
          ix->idx.at = std::move(at);
        }
        FC_CHECK(expect_op("]"));
        ix->left = std::move(e);
        e = std::move(ix);
      } else if (is_op("(")) {
        ++pos_;
        FC_CHECK(chained());
        ExprP call = make(Expr::Kind::Call);
        skip_newlines();
        if (!is_op(")")) {
          while (true) {
            skip_newlines();
            // Arguments use expr(), so their operators count toward the same chain as the call.
            // Empty parentheses give no arguments, and a comma must be followed by another one.
            FC_TRY(arg, expr());
            call->args.push_back(std::move(arg));
            skip_newlines();
            if (!is_op(","))
              break;
            ++pos_;
            skip_newlines();
          }
        }
        FC_CHECK(expect_op(")"));
        call->left = std::move(e);
        e = std::move(call);
      } else {
        return e;
      }
    }
  }
#undef FC_TRY
#undef FC_CHECK
};

} // namespace

// Lexing finishes before parsing starts, so a bad character on the last line is reported even if
// an earlier statement is malformed.
std::expected<Block, std::string> parse(std::string_view text) {
  auto tokens = lex(text);
  if (!tokens)
    return std::unexpected(std::move(tokens.error()));
  Parser parser(std::move(*tokens));
  // With no closing words the block can end successfully only at the End token, so no check for
  // leftover tokens is needed.
  return parser.block({});
}

} // namespace folvex_js::formcalc
