#include <algorithm>
#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

#include "folvex/content/content_stream.h"
#include "folvex/cos/parser.h"
#include "folvex/platform/memory.h"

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

constexpr std::size_t reserve_bytes_per_op = 8;     // dense content; see parse
constexpr std::size_t max_reserved_ops = 1 << 20;   // the guess never reserves more than this
// From this size on the list asks for large pages: faulting in a fresh list page by page costs
// as much as a good part of the parse.
constexpr std::size_t large_ops_bytes = 4u << 20;
constexpr int max_plain_digits = 15;  // below 2^53: such a decimal converts exactly, see below

// Exact powers of ten, up to the most digits a plain number's fraction may have.
constexpr std::array<double, max_plain_digits + 1> plain_powers = [] {
  std::array<double, max_plain_digits + 1> out{};
  double p = 1;
  for (double& v : out) {
    v = p;
    p *= 10;
  }
  return out;
}();

// White space and comments from pos on; the lexer reads the comments.
std::size_t parser_skip_space(Lexer& lexer, std::size_t pos) {
  const auto bytes = lexer.data;
  for (;;) {
    while (pos < bytes.size() && folvex_cos::parser::is_white(bytes[pos])) ++pos;
    if (pos >= bytes.size() || bytes[pos] != '%') return pos;
    lexer.pos = pos;
    lexer.skip_space();
    pos = lexer.pos;
  }
}

// Whether "num gen R" may stand at pos, just after a number: space, a token of digits, space
// and "R". A comment on the way answers yes too, leaving the question to the lexer.
bool maybe_reference(std::span<const std::uint8_t> bytes, std::size_t pos) {
  const auto space = [&] {
    while (pos < bytes.size() && folvex_cos::parser::is_white(bytes[pos])) ++pos;
    return pos < bytes.size() && bytes[pos] == '%';
  };
  if (space()) return true;
  if (pos >= bytes.size() || bytes[pos] < '0' || bytes[pos] > '9') return false;
  for (; pos < bytes.size() && folvex_cos::parser::is_regular(bytes[pos]); ++pos)
    if (bytes[pos] < '0' || bytes[pos] > '9') return false;
  if (space()) return true;
  return pos < bytes.size() && bytes[pos] == 'R' &&
         (pos + 1 >= bytes.size() || !folvex_cos::parser::is_regular(bytes[pos + 1]));
}

// An operand waiting for its operator: a plain number as its value, a plain name as the place of
// its bytes, or the position of an object the lexer read among those kept aside. Objects are
// made only once the operator comes, straight into its list.
struct PendingOperand {
  enum class Kind : std::uint8_t { Integer, Real, Name, Read };
  Kind kind = Kind::Read;
  std::int64_t integer = 0;
  double real = 0;
  std::size_t at = 0;    // a name's first byte, or the read object's position
  std::size_t size = 0;  // a name's length
};

// The common operands read without the general lexer, to the same values: a number of an
// optional minus, at most fifteen digits and at most one point (not a reference), and a name
// without # escapes, written into `out`. False for every other form, which the lexer then reads;
// pos moves past the operand only when one is read. (Written in place: a returned record read
// back straight away stalled the parse on its own stores.)
bool plain_operand(std::span<const std::uint8_t> bytes, std::size_t& pos, PendingOperand& out) {
  std::size_t i = pos;
  if (bytes[i] == '/') {
    for (++i; i < bytes.size() && folvex_cos::parser::is_regular(bytes[i]); ++i)
      if (bytes[i] == '#') return false;
    out.kind = PendingOperand::Kind::Name;
    out.at = pos + 1;
    out.size = i - pos - 1;
    pos = i;
    return true;
  }
  const bool negative = bytes[i] == '-';
  if (negative) ++i;
  std::uint64_t mantissa = 0;
  int digits = 0;
  int fraction = -1;  // digits after the point; -1 without one
  for (; i < bytes.size(); ++i) {
    const std::uint8_t c = bytes[i];
    if (c >= '0' && c <= '9') {
      if (++digits > max_plain_digits) return false;
      mantissa = mantissa * 10 + (c - '0');
      if (fraction >= 0) ++fraction;
    } else if (c == '.' && fraction < 0) {
      fraction = 0;
    } else {
      break;
    }
  }
  if (digits == 0) return false;
  if (i < bytes.size() && folvex_cos::parser::is_regular(bytes[i])) return false;
  if (fraction >= 0) {
    // Both numbers are exact doubles, so the one rounding of the division is the correctly
    // rounded decimal, as the general conversion gives it.
    const double value = static_cast<double>(mantissa) / plain_powers[fraction];
    out.kind = PendingOperand::Kind::Real;
    out.real = negative ? -value : value;
    pos = i;
    return true;
  }
  const auto value = static_cast<std::int64_t>(mantissa);
  // A reference is no operator's operand, but reading one is the lexer's business.
  if ((value == 0 || !negative) && maybe_reference(bytes, i)) return false;
  out.kind = PendingOperand::Kind::Integer;
  out.integer = negative ? -value : value;
  pos = i;
  return true;
}

// The operand's object added to the list, moved out of the read ones when the lexer made it;
// made in its place, not moved there.
void add_pending_object(std::vector<Object>& out, const PendingOperand& operand,
                        std::span<const std::uint8_t> bytes, std::vector<Object>& read) {
  switch (operand.kind) {
    case PendingOperand::Kind::Integer:
      out.emplace_back(operand.integer);
      return;
    case PendingOperand::Kind::Real:
      out.emplace_back(operand.real);
      return;
    case PendingOperand::Kind::Name:
      out.emplace_back(folvex_cos::object::Name{
          std::string(reinterpret_cast<const char*>(bytes.data()) + operand.at, operand.size)});
      return;
    case PendingOperand::Kind::Read:
      break;
  }
  out.push_back(std::move(read[operand.at]));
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

namespace {

// Where the parse puts its operators: `next` gives the record for the operator being read,
// `done` takes it once it is complete and answers whether to go on.
struct ListSink {
  std::vector<Op>& ops;
  Op& next() { return ops.emplace_back(); }
  bool done(Op&) { return true; }
};

// One record written over for every operator, handed to the caller's function as it completes;
// its operand list keeps its room from operator to operator.
struct EachSink {
  const std::function<bool(const Op&)>& take;
  Op scratch;
  Op& next() {
    scratch.operands.clear();
    scratch.inline_.reset();
    return scratch;
  }
  bool done(Op& op) { return take(op); }
};

// The operators of the content into the sink, in order; answers what was passed over.
template <typename Sink>
std::size_t parse_into(std::span<const std::uint8_t> bytes, Sink& sink) {
  std::size_t skipped = 0;
  std::vector<PendingOperand> pending;
  std::vector<Object> read;     // the pending operands the lexer made, in order
  std::size_t first_start = 0;  // where the first pending operand began
  Lexer lexer(bytes);
  std::size_t pos = 0;

  auto add_plain = [&](const PendingOperand& operand, std::size_t start) {
    if (pending.empty()) first_start = start;
    pending.push_back(operand);
  };
  auto add_operand = [&](Object operand, std::size_t start) {
    add_plain(PendingOperand{PendingOperand::Kind::Read, 0, 0, read.size(), 0}, start);
    read.push_back(std::move(operand));
  };

  for (;;) {
    pos = parser_skip_space(lexer, pos);
    if (pos >= bytes.size()) break;
    const std::size_t start = pos;
    const std::uint8_t c = bytes[start];

    if (starts_operand(c)) {
      if (plain_operand(bytes, pos, pending.emplace_back())) {
        if (pending.size() == 1) first_start = start;
        continue;
      }
      pending.pop_back();
      lexer.pos = start;
      auto operand = lexer.object();
      if (operand) {
        add_operand(std::move(*operand), start);
        pos = lexer.pos;
      } else if (c == '(') {
        // An unterminated literal string swallows everything after it.
        skipped += bytes.size() - start;
        pos = bytes.size();
      } else {
        skipped += 1;
        pos = start + 1;
      }
      continue;
    }
    if (stray_closer(c)) {
      skipped += 1;
      pos = start + 1;
      continue;
    }

    while (pos < bytes.size() && folvex_cos::parser::is_regular(bytes[pos])) ++pos;
    const std::string_view token(reinterpret_cast<const char*>(bytes.data()) + start, pos - start);
    if (token.empty()) {
      skipped += 1;
      pos = start + 1;
      continue;
    }
    // Keywords that are operands, told apart by their first byte before any comparison.
    if ((c == 't' || c == 'f') && (token == "true" || token == "false")) {
      add_operand(Object(token == "true"), start);
      continue;
    }
    if (c == 'n' && token == "null") {
      add_operand(Object(), start);
      continue;
    }

    Op& op = sink.next();
    op.operator_.assign(token);
    op.range.start = pending.empty() ? start : first_start;
    if (token == "BI") {
      // Operands before an inline image have no meaning; they are dropped uncounted.
      pending.clear();
      read.clear();
      InlineImageRead image = inline_image(bytes, pos);
      op.inline_ = std::move(image.image);
      pos = image.next;
    } else if (!pending.empty()) {
      // Made into a list of their own exact size; the pending lists keep their room.
      op.operands.reserve(pending.size());
      for (const PendingOperand& operand : pending)
        add_pending_object(op.operands, operand, bytes, read);
      pending.clear();
      read.clear();
    }
    op.range.end = pos;
    if (!sink.done(op)) return skipped;
  }
  return skipped + pending.size();
}

}  // namespace

Parsed parse(std::span<const std::uint8_t> bytes) {
  Parsed parsed;
  // Dense content runs at about eight bytes an operator: guessing so saves the copies and page
  // faults of growing a long list step by step; the room a sparser content leaves is given
  // back at the end.
  parsed.ops.reserve(std::min(bytes.size() / reserve_bytes_per_op, max_reserved_ops) + 1);
  if (parsed.ops.capacity() * sizeof(Op) >= large_ops_bytes)
    folvex_platform::memory::prefer_large_pages(parsed.ops.data(),
                                                parsed.ops.capacity() * sizeof(Op));
  ListSink sink{parsed.ops};
  parsed.skipped = parse_into(bytes, sink);
  if (parsed.ops.capacity() / 2 > parsed.ops.size()) parsed.ops.shrink_to_fit();
  return parsed;
}

std::size_t parse_each(std::span<const std::uint8_t> bytes,
                       const std::function<bool(const Op&)>& take) {
  EachSink sink{take, {}};
  return parse_into(bytes, sink);
}

}  // namespace folvex_content
