// What a push button's script does, recognised from its text without running it.
#include "folvex/forms/af.h"
#include "text_classes.h"

namespace folvex_forms::af {

namespace {

std::optional<std::string> first_text(const std::optional<std::vector<Arg>> &args) {
  if (!args || args->empty())
    return std::nullopt;
  return (*args)[0].string();
}

// The script without the white space and semicolons that end it.
std::string_view statement_of(std::string_view trimmed) {
  while (trimmed.ends_with(';'))
    trimmed = text::trim(trimmed.substr(0, trimmed.size() - 1));
  return trimmed;
}

// Whether the bracket opened at `open` closes at the statement's last character, strings and
// nested brackets stepped over: the statement is then that one call and nothing else.
bool closes_at_end(std::string_view statement, std::size_t open) {
  std::size_t depth = 0;
  for (std::size_t i = open; i < statement.size(); ++i) {
    const char c = statement[i];
    if (c == '"' || c == '\'' || c == '`') {
      for (++i; i < statement.size() && statement[i] != c; ++i)
        if (statement[i] == '\\')
          ++i;
      continue;
    }
    if (c == '(' || c == '[' || c == '{') {
      ++depth;
    } else if (c == ')' || c == ']' || c == '}') {
      if (--depth == 0)
        return i + 1 == statement.size();
    }
  }
  return false;
}

// The arguments of `function` when the statement is one call of it and nothing else; a script
// that does more than that call must run whole, not be taken for its shortcut.
std::optional<std::vector<Arg>> single_call(std::string_view statement, std::string_view function) {
  if (!statement.starts_with(function) || statement.size() <= function.size() ||
      statement[function.size()] != '(')
    return std::nullopt;
  Parser parser{statement, function.size() + 1, 0};
  auto args = parser.list(')');
  if (!args || parser.pos != statement.size())
    return std::nullopt;
  return args;
}

bool single_print(std::string_view statement) {
  for (std::string_view function : {std::string_view("this.print("), std::string_view("print(")})
    if (statement.starts_with(function) && closes_at_end(statement, function.size() - 1))
      return true;
  return false;
}

} // namespace

ButtonAction button_script(std::string_view script) {
  const std::string_view trimmed = text::trim(script);
  const std::string_view statement = statement_of(trimmed);
  if (single_print(statement))
    return ButtonAction{ButtonAction::Named{"Print"}};

  auto reset = single_call(statement, "this.resetForm");
  if (!reset)
    reset = single_call(statement, "resetForm");
  if (reset) {
    ButtonAction::ResetForm r;
    if (!reset->empty()) {
      const Arg &first = (*reset)[0];
      if (first.kind == Arg::Kind::List) {
        for (const Arg &item : first.items)
          if (auto s = item.string())
            r.fields.push_back(std::move(*s));
      } else if (first.kind == Arg::Kind::Str) {
        r.fields.push_back(first.text);
      }
    }
    return ButtonAction{std::move(r)};
  }
  if (auto message = first_text(single_call(statement, "app.alert")))
    return ButtonAction{ButtonAction::Alert{std::move(*message)}};
  if (auto address = first_text(single_call(statement, "app.launchURL")))
    return ButtonAction{ButtonAction::Uri{std::move(*address)}};

  std::string bare;
  folvex_cos::utf8::for_each(trimmed, [&](char32_t c, std::size_t start, std::size_t length) {
    if (!text::is_space(c))
      bare.append(trimmed.substr(start, length));
  });
  while (!bare.empty() && bare.back() == ';')
    bare.pop_back();
  if (bare == "event.target.buttonImportIcon()")
    return ButtonAction{ButtonAction::ImportIcon{}};
  if (bare == "pageNum++" || bare == "this.pageNum++")
    return ButtonAction{ButtonAction::Named{"NextPage"}};
  if (bare == "pageNum--" || bare == "this.pageNum--")
    return ButtonAction{ButtonAction::Named{"PrevPage"}};
  if (bare == "this.pageNum=0")
    return ButtonAction{ButtonAction::Named{"FirstPage"}};
  return ButtonAction{ButtonAction::JavaScript{std::string(trimmed)}};
}

} // namespace folvex_forms::af
