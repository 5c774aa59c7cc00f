#pragma once
// The lexer and the quoting of literals, shared by the parser and its messages.
#include <expected>
#include <string>
#include <string_view>
#include <vector>

#include "folvex/js/formcalc/syntax.h"

namespace folvex_js::formcalc {

std::expected<std::vector<Token>, std::string> lex(std::string_view text);
// The text between the quote characters, escaped as in a literal.
std::string quoted(std::string_view text, char quote);

} // namespace folvex_js::formcalc
