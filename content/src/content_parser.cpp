#include <cstdint>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

#include "folvex/content/content_stream.h"
#include "folvex/cos/parser.h"

namespace folvex_content {
namespace {

using folvex_cos::parser::Lexer;

bool starts_operand(std::uint8_t c) {
  switch (c) {
    case '(':
    case '+':
    case '-':
    case '.':
    case '/':
    case '<':
    case '[':
      return true;
    default:
      return c >= '0' && c <= '9';
  }
}

bool stray_closer(std::uint8_t c) {
  return c == ')' || c == '>' || c == ']' || c == '}' || c == '{';
}

bool content_white(std::uint8_t c) {
  return c == 0x00 || c == 0x09 || c == 0x0A || c == 0x0C || c == 0x0D || c == 0x20;
}

// What may follow "EI" for it to end an inline image: the end, white space or a delimiter.
bool ends_ei(std::span<const std::uint8_t> bytes, std::size_t at) {
  if (at >= bytes.size()) return true;
  std::uint8_t c = bytes[at];
  return content_white(c) || folvex_cos::parser::is_delimiter(c);
}

bool ei_at(std::span<const std::uint8_t> bytes, std::size_t at) {
  return at + 2 <= bytes.size() && bytes[at] == 'E' && bytes[at + 1] == 'I' &&
         ends_ei(bytes, at + 2);
}

}  // namespace

Op Op::make(std::string_view op, std::vector<Object> operands) {
  Op result;
  result.operator_ = std::string(op);
  result.operands = std::move(operands);
  return result;
}

InlineImageRead inline_image(std::span<const std::uint8_t> bytes, std::size_t position) {
  InlineImageRead read;
  Lexer lexer(bytes, position);
  // The dictionary: key and value pairs up to "ID". Anything unreadable ends the image there,
  // with no data, and the rest of the content is given up.
  while (!lexer.eat_keyword("ID")) {
    auto key = lexer.object();
    if (!key || key->kind() != Object::Kind::Name) {
      read.next = bytes.size();
      return read;
    }
    auto value = lexer.object();
    if (!value) {
      read.next = bytes.size();
      return read;
    }
    read.image.dict.set(*key->as_name(), std::move(*value));
  }
  // One white-space byte separates "ID" from the data.
  std::size_t start = lexer.pos < bytes.size() ? lexer.pos + 1 : bytes.size();
  if (ei_at(bytes, start)) {
    read.next = start + 2;
    return read;
  }
  for (std::size_t j = start; j + 3 <= bytes.size(); ++j) {
    if (content_white(bytes[j]) && ei_at(bytes, j + 1)) {
      read.image.data.assign(bytes.begin() + static_cast<std::ptrdiff_t>(start),
                             bytes.begin() + static_cast<std::ptrdiff_t>(j));
      read.next = j + 3;
      return read;
    }
  }
  // No proper end: the image takes the rest of the content.
  read.image.data.assign(bytes.begin() + static_cast<std::ptrdiff_t>(start), bytes.end());
  read.next = bytes.size();
  return read;
}

Parsed parse(std::span<const std::uint8_t> bytes) {
  Parsed parsed;
  std::vector<Object> pending;
  std::size_t first_start = 0;  // where the first pending operand began
  Lexer lexer(bytes);

  auto add_operand = [&](Object operand, std::size_t start) {
    if (pending.empty()) first_start = start;
    pending.push_back(std::move(operand));
  };

  for (;;) {
    lexer.skip_space();
    if (lexer.at_end()) break;
    std::size_t start = lexer.pos;
    std::uint8_t c = bytes[start];

    if (starts_operand(c)) {
      auto operand = lexer.object();
      if (operand) {
        add_operand(std::move(*operand), start);
      } else if (c == '(') {
        // An unterminated literal string swallows everything after it.
        parsed.skipped += bytes.size() - start;
        lexer.pos = bytes.size();
      } else {
        parsed.skipped += 1;
        lexer.pos = start + 1;
      }
      continue;
    }
    if (stray_closer(c)) {
      parsed.skipped += 1;
      lexer.pos = start + 1;
      continue;
    }

    std::string_view token = lexer.token();
    if (token.empty()) {
      parsed.skipped += 1;
      lexer.pos = start + 1;
      continue;
    }
    if (token == "true" || token == "false") {
      add_operand(Object(token == "true"), start);
      continue;
    }
    if (token == "null") {
      add_operand(Object(), start);
      continue;
    }

    Op op;
    op.operator_ = std::string(token);
    op.range.start = pending.empty() ? start : first_start;
    if (token == "BI") {
      // Operands before an inline image have no meaning; they are dropped uncounted.
      pending.clear();
      InlineImageRead read = inline_image(bytes, lexer.pos);
      op.inline_ = std::move(read.image);
      lexer.pos = read.next;
    } else {
      op.operands = std::move(pending);
      pending.clear();
    }
    op.range.end = lexer.pos;
    parsed.ops.push_back(std::move(op));
  }
  parsed.skipped += pending.size();
  return parsed;
}

}  // namespace folvex_content
