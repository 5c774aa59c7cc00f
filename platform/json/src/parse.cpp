// Builds our document tree from the JSON library's event reader, which walks the text without
// recursion; the nesting limit is kept here so that no tree deeper than asked is ever built.
#include <nlohmann/json.hpp>

#include "folvex/platform/json.h"

namespace folvex_platform::json {

namespace {

class TreeBuilder final : public nlohmann::json_sax<nlohmann::json> {
 public:
  TreeBuilder(std::size_t max_depth, Repeats* repeats) : max_depth_(max_depth), repeats_(repeats) {}

  bool null() override { return add(Value()); }
  bool boolean(bool b) override { return add(Value(b)); }
  bool number_integer(number_integer_t i) override { return add(Value(std::int64_t{i})); }
  bool number_unsigned(number_unsigned_t u) override { return add(Value(std::uint64_t{u})); }
  bool number_float(number_float_t d, const string_t&) override { return add(Value(double{d})); }
  bool string(string_t& s) override { return add(Value(std::move(s))); }
  bool binary(binary_t&) override { return false; }  // never produced by JSON text

  bool start_object(std::size_t) override { return open(Value(Object{})); }
  bool key(string_t& k) override {
    key_ = std::move(k);
    return true;
  }
  bool end_object() override { return close(); }
  bool start_array(std::size_t) override { return open(Value(Array{})); }
  bool end_array() override { return close(); }

  bool parse_error(std::size_t position, const std::string&,
                   const nlohmann::detail::exception& e) override {
    error_ = ParseError{ParseError::Kind::Syntax, reader_words(e.what()), 0, position};
    return false;
  }

  std::optional<ParseError> error_;
  Value root_;
  bool too_deep_ = false;

 private:
  struct Open {
    Value value;
    std::string key;  // the member name this container will take in its parent
    bool repeated = false;  // already reported
  };

  // The JSON Pointer of the innermost open container: each level's member name (escaped) or
  // element index in its parent.
  std::string pointer() const {
    std::string out;
    for (std::size_t i = 1; i < stack_.size(); ++i) {
      out.push_back('/');
      if (const auto* a = stack_[i - 1].value.array()) {
        out += std::to_string(a->size());
        continue;
      }
      for (const char c : stack_[i].key) {
        if (c == '~') out += "~0";
        else if (c == '/') out += "~1";
        else out.push_back(c);
      }
    }
    return out;
  }

  // The library's message reads "[json.exception...] parse error at line 1, column 5: words".
  static std::string reader_words(std::string_view what) {
    const auto colon = what.find(": ");
    if (colon != std::string_view::npos) what.remove_prefix(colon + 2);
    return std::string(what);
  }

  bool add(Value v) {
    if (stack_.empty()) {
      root_ = std::move(v);
      return true;
    }
    Value& parent = stack_.back().value;
    if (auto* a = parent.array()) {
      a->push_back(std::move(v));
    } else if (auto* o = parent.object()) {
      auto [at, fresh] = o->try_emplace(std::move(key_));
      at->second = std::move(v);  // a repeated key keeps its last value
      if (!fresh && repeats_ && !stack_.back().repeated) {
        stack_.back().repeated = true;
        repeats_->push_back(pointer());
      }
      key_.clear();
    }
    return true;
  }

  bool open(Value container) {
    if (stack_.size() >= max_depth_) {
      too_deep_ = true;
      return false;
    }
    stack_.push_back(Open{std::move(container), std::move(key_)});
    key_.clear();
    return true;
  }

  bool close() {
    Open done = std::move(stack_.back());
    stack_.pop_back();
    key_ = std::move(done.key);
    return add(std::move(done.value));
  }

  std::size_t max_depth_;
  Repeats* repeats_;
  std::vector<Open> stack_;
  std::string key_;
};

// 1-based line and column of a byte offset.
void locate(std::string_view text, std::size_t offset, ParseError& e) {
  offset = std::min(offset, text.size());
  e.line = 1;
  std::size_t line_start = 0;
  for (std::size_t i = 0; i < offset; ++i) {
    if (text[i] == '\n') {
      ++e.line;
      line_start = i + 1;
    }
  }
  e.column = offset - line_start + 1;
}

}  // namespace

namespace {

std::expected<Value, ParseError> parse_into(std::string_view text, std::size_t max_depth,
                                            Repeats* repeats) {
  TreeBuilder builder(max_depth, repeats);
  bool ok = false;
  try {
    ok = nlohmann::json::sax_parse(text.begin(), text.end(), &builder,
                                   nlohmann::json::input_format_t::json, true, false);
  } catch (const std::exception& e) {
    return std::unexpected(ParseError{ParseError::Kind::Syntax, e.what(), 0, 0});
  }
  if (ok) return std::move(builder.root_);
  if (builder.too_deep_) {
    return std::unexpected(
        ParseError{ParseError::Kind::TooDeep, "nesting too deep", 0, 0});
  }
  ParseError e = builder.error_.value_or(ParseError{ParseError::Kind::Syntax, "syntax error", 0, 0});
  locate(text, e.column, e);
  return std::unexpected(std::move(e));
}

}  // namespace

std::expected<Value, ParseError> parse(std::string_view text, std::size_t max_depth) {
  return parse_into(text, max_depth, nullptr);
}

std::expected<Value, ParseError> parse(std::string_view text, std::size_t max_depth,
                                       Repeats& repeats) {
  repeats.clear();
  return parse_into(text, max_depth, &repeats);
}

}  // namespace folvex_platform::json
