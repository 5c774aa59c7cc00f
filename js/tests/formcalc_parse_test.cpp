// FormCalc's lexer and parser: the tree of each form, shown as a compact text, and every error
// message with the line it reports.
#include <gtest/gtest.h>

#include <bit>
#include <random>

#include <fmt/format.h>

#include "folvex/js/formcalc/syntax.h"
#include "folvex/testing/testing.h"

namespace {

using namespace folvex_js::formcalc;

// Declared ahead because show_all and show call each other.
std::string show(const Expr &e);

// Joins with single blanks; an empty list gives an empty text, so the callers decide about
// brackets and the blank before it.
std::string show_all(const std::vector<ExprP> &list) {
  std::string out;
  for (const ExprP &e : list)
    out += (out.empty() ? "" : " ") + show(*e);
  return out;
}

// Writes the operator first and brackets each operation, so precedence and grouping can be read
// from the text: a - b - c becomes (- (- a b) c). A kind outside the switch falls through to "?".
std::string show(const Expr &e) {
  switch (e.kind) {
  case Expr::Kind::Num: return fmt::format("{}", e.num);
  // The text is printed raw, without escaping, so quotes inside a string appear as they are
  // stored.
  case Expr::Kind::Str: return "\"" + e.text + "\"";
  case Expr::Kind::Null: return "null";
  case Expr::Kind::Name: return e.text;
  case Expr::Kind::Member: return "(. " + show(*e.left) + " " + e.text + ")";
  case Expr::Kind::Descend: return "(.. " + show(*e.left) + " " + e.text + ")";
  case Expr::Kind::Index:
    // Three forms of subscript: [*] for the whole list, a signed literal as a relative offset, and
    // an expression as a position. Just the last one has a subtree in idx.at to print.
    switch (e.idx.kind) {
    case Idx::Kind::All: return "([*] " + show(*e.left) + ")";
    case Idx::Kind::Rel: return fmt::format("([rel {}] {})", e.idx.rel, show(*e.left));
    case Idx::Kind::At: return "([] " + show(*e.left) + " " + show(*e.idx.at) + ")";
    }
    break;
  case Expr::Kind::Call: return "(call " + show(*e.left) + (e.args.empty() ? "" : " ") + show_all(e.args) + ")";
  case Expr::Kind::Neg: return "(neg " + show(*e.left) + ")";
  case Expr::Kind::Not: return "(not " + show(*e.left) + ")";
  // The operator is in e.text in its symbol form, whichever spelling the script used: both eq and
  // == show as ==.
  case Expr::Kind::Binary: return "(" + e.text + " " + show(*e.left) + " " + show(*e.right) + ")";
  }
  return "?";
}

// Declared ahead because statements contain blocks and blocks contain statements.
std::string show(const Block &b);

std::string show(const Stmt &s) {
  switch (s.kind) {
  // The initial value is optional, so s.a has to be tested before it is followed; return does the
  // same.
  case Stmt::Kind::Var: return "var " + s.name + (s.a ? " = " + show(*s.a) : "");
  case Stmt::Kind::Assign: return show(*s.a) + " = " + show(*s.b);
  case Stmt::Kind::Expr: return show(*s.a);
  case Stmt::Kind::If: {
    std::string out = "if";
    // The if and its elseif branches are arms in source order. A do block also arrives here, as
    // one arm with the condition 1.
    for (const auto &[cond, body] : s.arms)
      out += " " + show(*cond) + " {" + show(body) + "}";
    if (s.otherwise)
      out += " else {" + show(*s.otherwise) + "}";
    return out;
  }
  case Stmt::Kind::While: return "while " + show(*s.a) + " {" + show(s.body) + "}";
  case Stmt::Kind::For:
    // In a fmt string a doubled brace prints one brace, so the last part writes the body between {
    // and }. The step is shown just when the script gave one.
    return fmt::format("for {} {} {} {}{} {{{}}}", s.name, show(*s.a), s.down ? "downto" : "upto",
                       show(*s.b), s.step ? " step " + show(*s.step) : "", show(s.body));
  case Stmt::Kind::Foreach: return "foreach " + s.name + " (" + show_all(s.list) + ") {" + show(s.body) + "}";
  case Stmt::Kind::Func: {
    // Parameters are joined by commas without blanks, unlike call arguments, which show_all
    // separates with blanks.
    std::string params;
    for (const std::string &p : s.func->params)
      params += (params.empty() ? "" : ",") + p;
    return "func " + s.name + "(" + params + ") {" + show(s.func->body) + "}";
  }
  case Stmt::Kind::Return: return s.a ? "return " + show(*s.a) : "return";
  case Stmt::Kind::Break: return "break";
  case Stmt::Kind::Continue: return "continue";
  case Stmt::Kind::Exit: return "exit";
  case Stmt::Kind::Throw: return "throw " + show(*s.a);
  }
  return "?";
}

// Statements are separated by "; " and an empty block gives an empty text, so an empty body shows
// as {}.
std::string show(const Block &b) {
  std::string out;
  for (const Stmt &s : b)
    out += (out.empty() ? "" : "; ") + show(s);
  return out;
}

// Folds the tree and the error into one text, so a table row can expect either. The prefix marks
// an error.
std::string parsed(const std::string &text) {
  auto tree = parse(text);
  return tree ? show(*tree) : "error: " + tree.error();
}

// Nested brackets around a 1, for the depth limit: parens(2) gives x = ((1)).
std::string parens(int pairs) {
  return "x = " + std::string(pairs, '(') + "1" + std::string(pairs, ')');
}

// The argument counts operators, not operands: chain(2) gives x = 1 + 1 + 1.
std::string chain(int operators) {
  std::string s = "x = 1";
  for (int i = 0; i < operators; ++i)
    s += " + 1";
  return s;
}

TEST(FormcalcParse, BuildsTheTreeOfEachForm) {
  struct Case {
    std::string text, tree;
  };
  // Statements need no separator, so x = 1 y = 2 is two of them, and a line end inside brackets
  // does not end one. In 1e5.5 the second number starts at the dot, leaving 0.5 as its own
  // statement. The row with eq to ge shows that the six comparisons share one precedence and group
  // from the left. For subscripts, [-1] is relative but [1] is a position, and -2000000 is kept as
  // an expression instead of an offset. A stray endif is read as a name.
  const std::vector<Case> cases = {
      {"", ""},
      {"// only a comment\n; and another\n\n", ""},
      {"x = 1 y = 2", "x = 1; y = 2"},
      {"a = (1 +\n2)", "a = (+ 1 2)"},
      {"s = \"say \"\"hi\"\" \\n\"", "s = \"say \"hi\" \\n\""},
      // Numbers: a dot before a second dot ends one; an e needs digits to continue it.
      {"x = 1.e5 + 1e5.5", "x = (+ 100000 100000); 0.5"},
      {"x = 1e", "x = 1; e"},
      {"x = 1e400 + .5e-1", "x = (+ inf 0.05)"},
      {"1..3", "error: line 1: expected a name after .."},
      {"1..a", "(.. 1 a)"},
      {"IF x THEN y = 1 ENDIF", "if x {y = 1}"},
      {"x = TRUE + False", "x = (+ 1 0)"},
      {"a OR b and c", "(| a (& b c))"},
      {"a < b == c", "(== (< a b) c)"},
      {"a - b - c", "(- (- a b) c)"},
      {"-a.b[0](1)", "(neg (call ([] (. a b) 0) 1))"},
      {"x[+2] x[-1] x[1] x[*] x[-x] x[-2000000] x[-0]",
       "([rel 2] x); ([rel -1] x); ([] x 1); ([*] x); ([] x (neg x)); ([] x (neg 2000000)); ([rel 0] x)"},
      {"endif", "endif"},
      {"not !x !!x not not x", "(not x); (not (not x)); (not (not x))"},
      {"- -x +y", "(+ (neg (neg x)) y)"},
      {"f(\n1,\n2\n) g()", "(call f 1 2); (call g)"},
      {"a..b.c", "(. (.. a b) c)"},
      {"if a then 1 elseif b then 2 else 3 endif", "if a {1} b {2} else {3}"},
      {"do x = 1 end", "if 1 {x = 1}"},
      {"while i < 3 do i = i + 1 endwhile", "while (< i 3) {i = (+ i 1)}"},
      {"for i = 1 upto 3 step 2 do break endfor for j = 3 DownTo 1 do continue endfor",
       "for i 1 upto 3 step 2 {break}; for j 3 downto 1 {continue}"},
      {"foreach v in (a, b[*]) do exit endfor foreach w in () do endfor",
       "foreach v (a ([*] b)) {exit}; foreach w () {}"},
      {"func F(p, q) do return p endfunc", "func F(p,q) {return p}"},
      // return takes endfunc on its own line as its value, so the function has no end.
      {"func g() do return endfunc", "error: line 1: expected endfunc"},
      {"func h() do return\nendfunc", "func h() {return}"},
      {"var x var y = 2 throw \"no\"", "var x; var y = 2; throw \"no\""},
      {"x = nan <> infinity", "x = (<> nan inf)"},
      {"a eq b ne c lt d gt e le f ge g", "(>= (<= (> (< (<> (== a b) c) d) e) f) g)"},
      {"orx", "orx"},
      {"$form.Total = $event.newText", "(. $form Total) = (. $event newText)"},
      {"é_1 = 2", "é_1 = 2"},
  };
  for (const Case &c : cases)
    EXPECT_EQ(parsed(c.text), c.tree) << c.text;
}

TEST(FormcalcParse, ReportsErrorsWithTheirLines) {
  struct Case {
    std::string text, error;
  };
  const std::vector<Case> cases = {
      {"x = 1\n\n  y = (2 + )", "line 3: unexpected \")\""},
      {"x = 1\ny = ", "line 2: unexpected end of line"},
      {"x = (1", "line 1: expected )"},
      {"x = 1 +", "line 1: unexpected end of line"},
      {"#", "line 1: unexpected character '#'"},
      {"x = \u00a0", "line 1: unexpected character '\\u{a0}'"},
      {"x = 'y'", "line 1: unexpected character '\\''"},
      {"x = 1.2.3", "line 1: bad number 1.2.3"},
      {"x = 1.2.", "line 1: bad number 1.2."},
      {"\nx = \"abc\ndef", "line 3: unterminated string"},
      {"if x\nthen y endif", "line 2: expected then"},
      {"while x\ndo endwhile", "line 2: expected do"},
      {"for i = 1 upto 2\ndo endfor", "line 2: expected do"},
      {"foreach v in (1)\ndo endfor", "line 2: expected do"},
      {"if x then y", "line 1: expected endif"},
      {"do x\n", "line 2: expected end"},
      {"for i = 1 upto 2 do", "line 1: expected endfor"},
      {"func f() do", "line 1: expected endfunc"},
      {"a != b", "line 1: unexpected \"=\""},
      {"\nvar 1", "line 2: expected a name after var"},
      {"for i = 1 to 3 do endfor", "line 1: expected upto or downto"},
      {"for 1 = 1 upto 3 do endfor", "line 1: expected a variable after for"},
      {"for i 1 upto 3 do endfor", "line 1: expected ="},
      {"foreach 1 in (1) do endfor", "line 1: expected a variable after foreach"},
      {"foreach v (1) do endfor", "line 1: expected in"},
      {"foreach v in 1 do endfor", "line 1: expected ("},
      {"func (a) do endfunc", "line 1: expected a name after func"},
      {"func f(a, 1) do endfunc", "line 1: expected a parameter name"},
      {"x = a.\n1 + 2", "line 2: expected a name after ."},
      {"x = a.+ 2", "line 1: expected a name after ."},
      {"x = a..\"s\"\ny", "line 2: expected a name after .."},
      {"x = a[1", "line 1: expected ]"},
      {"x = f(1 2)", "line 1: expected )"},
      {"x = 1 = 2", "line 1: unexpected \"=\""},
      {"x = \"s\" \"t\" )", "line 1: unexpected \")\""},
      {"x = (1))", "line 1: unexpected \")\""},
      {"x = 5 + ,", "line 1: unexpected \",\""},
      {"x = * 2", "line 1: unexpected \"*\""},
      {"x = 1 + \"s\" 2e21 +\n", "line 2: unexpected end of line"},
      {"x = [", "line 1: unexpected \"[\""},
      {"x = + ]", "line 1: unexpected \"]\""},
      {"x = (\"a\tb\" ++)", "line 1: unexpected \")\""},
      {parens(31), "the script is nested too deeply"},
      {chain(1001), "line 1: an expression is too long"},
      {"x = \"" + std::string(1'048'577, 's') + "\"", "line 1: a string is too long"},
  };
  // The last input is over a megabyte long, so a failure message quotes just its beginning.
  for (const Case &c : cases)
    EXPECT_EQ(parsed(c.text), "error: " + c.error) << c.text.substr(0, 60);
  // Just inside the limits.
  EXPECT_TRUE(parse(parens(30)));
  // A thousand operators join 1,001 operands, so the limit is on the operators.
  EXPECT_TRUE(parse(chain(1000)));
  EXPECT_TRUE(parse("x = \"" + std::string(1'048'576, 's') + "\""));
}

TEST(FormcalcParse, DescribesTokens) {
  struct Case {
    Token token;
    std::string text;
  };
  const std::vector<Case> cases = {
      {{Tok::Num, 0.25, {}, {}, 1}, "number 0.25"},
      {{Tok::Num, 1e21, {}, {}, 1}, "number 1000000000000000000000"},
      {{Tok::Num, INFINITY, {}, {}, 1}, "number inf"},
      {{Tok::Str, 0, "a\"b\\c\t\r\n", {}, 1}, "string \"a\\\"b\\\\c\\t\\r\\n\""},
      {{Tok::Str, 0, std::string("\x01\0", 2) + "\u200b", {}, 1}, "string \"\\u{1}\\0\\u{200b}\""},
      {{Tok::Name, 0, "Total", {}, 1}, "Total"},
      {{Tok::Op, 0, {}, "<=", 1}, "\"<=\""},
      {{Tok::Newline, 0, {}, {}, 1}, "end of line"},
      {{Tok::End, 0, {}, {}, 1}, "end of script"},
  };
  for (const Case &c : cases)
    EXPECT_EQ(describe(c.token), c.text);
  // These messages must match as a whole, so rewording one where it is raised means changing it in
  // is_limit as well.
  for (std::string_view limit : {"a list is too long", "a string is too long", "the script ran too long",
                                 "the script is nested too deeply", "functions are nested too deeply",
                                 "the script looped too many times", "the script took too many steps"})
    EXPECT_TRUE(is_limit(limit)) << limit;
  // A trailing blank, a capital letter or an empty text is enough to make a message no limit.
  for (std::string_view other : {"division by zero", "a list is too long ", "The script ran too long", ""})
    EXPECT_FALSE(is_limit(other)) << other;
}

} // namespace
