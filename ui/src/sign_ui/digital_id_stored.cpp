// The stored form of the digital ID list: one entry read from the settings document, and the
// keys an entry's object names twice, which the document tree (one value per key) cannot tell.
#include <fmt/format.h>

#include <set>

#include "folvex/ui/sign_ui/digital_id.h"
#include "base/utf8.h"

namespace folvex_ui::sign_ui {

namespace {

namespace json = folvex_platform::json;

// Deeper than the settings reader allows: such text never reaches the scan.
constexpr std::size_t max_scan_depth = 128;

// A scan of JSON text the settings reader accepted; any surprise ends it with nothing found.
class KeyScan {
 public:
  explicit KeyScan(std::string_view text) : s_(text) {}

  // Gives one slot per element of the top-level digital_ids array, in array order, so a slot's
  // index is also the entry's index. [{"path":1,"path":2}, 5, {}] gives a message and then two
  // empty slots. Text that is not an object, or has no such array, gives an empty list.
  std::vector<std::optional<std::string>> id_duplicates() {
    std::vector<std::optional<std::string>> out;
    space();
    if (!take('{')) return out;
    space();
    if (take('}')) return out;
    do {
      space();
      auto key = string();
      space();
      if (!key || !take(':')) return {};
      space();
      // When the key itself is repeated, the result of the last array replaces the earlier one. A
      // digital_ids value of another kind is passed over like the value of any other key.
      if (*key == "digital_ids" && peek('[')) {
        out = elements();
      } else if (!skip(0)) {
        return {};
      }
      space();
    } while (take(','));
    return out;
  }

 private:
  std::vector<std::optional<std::string>> elements() {
    std::vector<std::optional<std::string>> out;
    take('[');
    space();
    if (take(']')) return out;
    do {
      space();
      if (peek('{')) {
        out.push_back(first_repeat());
      } else {
        // An element that is not an object still gets an empty slot; without it the later slots
        // would move down by one and describe the wrong entries.
        out.emplace_back();
        ok_ = skip(1);
      }
      if (!ok_) return {};
      space();
    } while (take(','));
    if (!take(']')) return {};
    return out;
  }

  // The object at the cursor, passed over; its first key named before.
  std::optional<std::string> first_repeat() {
    // Keys are compared in decoded form. {"a":1,"b":2,"b":3,"a":4} reports b, because its second
    // use comes first. Nested objects are passed over by skip, and their keys are not compared.
    std::set<std::string> seen;
    std::optional<std::string> repeat;
    take('{');
    space();
    if (take('}')) return repeat;
    do {
      space();
      auto key = string();
      space();
      if (!key || !take(':') || !skip(1)) {
        // The empty result alone would read as an object without repeats, so the failure travels
        // to elements through ok_, and elements then drops its whole list.
        ok_ = false;
        return std::nullopt;
      }
      if (!repeat && !seen.insert(*key).second) repeat = fmt::format("duplicate field `{}`", *key);
      space();
    } while (take(','));
    ok_ = take('}');
    return repeat;
  }

  bool skip(std::size_t depth) {
    // Each nested level adds one call, so the depth limit also bounds the stack this recursion
    // uses.
    if (depth > max_scan_depth || pos_ >= s_.size()) return false;
    const char c = s_[pos_];
    if (c == '"') return string().has_value();
    if (c == '{' || c == '[') {
      const char close = c == '{' ? '}' : ']';
      ++pos_;
      space();
      if (take(close)) return true;
      do {
        space();
        if (c == '{') {
          if (!string()) return false;
          space();
          if (!take(':')) return false;
          space();
        }
        if (!skip(depth + 1)) return false;
        space();
      } while (take(','));
      return take(close);
    }
    // A number, true, false or null: up to the next delimiter.
    while (pos_ < s_.size() && s_[pos_] != ',' && s_[pos_] != '}' && s_[pos_] != ']' &&
           s_[pos_] != ' ' && s_[pos_] != '\t' && s_[pos_] != '\n' && s_[pos_] != '\r')
      ++pos_;
    return true;
  }

  std::optional<std::string> string() {
    if (!take('"')) return std::nullopt;
    std::string out;
    while (pos_ < s_.size()) {
      const char c = s_[pos_++];
      if (c == '"') return out;
      if (c != '\\') {
        out.push_back(c);
        continue;
      }
      if (pos_ >= s_.size()) return std::nullopt;
      const char e = s_[pos_++];
      switch (e) {
        case 'b': out.push_back('\b'); break;
        case 'f': out.push_back('\f'); break;
        case 'n': out.push_back('\n'); break;
        case 'r': out.push_back('\r'); break;
        case 't': out.push_back('\t'); break;
        case 'u': {
          auto unit = hex4();
          if (!unit) return std::nullopt;
          char32_t c32 = *unit;
          if (c32 >= 0xD800 && c32 < 0xDC00 && s_.substr(pos_, 2) == "\\u") {
            pos_ += 2;
            auto low = hex4();
            if (!low) return std::nullopt;
            c32 = 0x10000 + ((c32 - 0xD800) << 10) + (*low - 0xDC00);
          }
          utf8::append(out, c32);
          break;
        }
        // An escaped quote, backslash or slash stands for itself.
        default: out.push_back(e);
      }
    }
    return std::nullopt;
  }

  std::optional<char32_t> hex4() {
    // Checked once here, because the loop below reads four characters without looking at the end
    // of the text again.
    if (pos_ + 4 > s_.size()) return std::nullopt;
    char32_t v = 0;
    for (int i = 0; i < 4; ++i) {
      const char h = s_[pos_++];
      v <<= 4;
      if (h >= '0' && h <= '9') v |= static_cast<char32_t>(h - '0');
      else if (h >= 'a' && h <= 'f') v |= static_cast<char32_t>(h - 'a' + 10);
      else if (h >= 'A' && h <= 'F') v |= static_cast<char32_t>(h - 'A' + 10);
      else return std::nullopt;
    }
    return v;
  }

  void space() {
    while (pos_ < s_.size() && (s_[pos_] == ' ' || s_[pos_] == '\t' || s_[pos_] == '\n' ||
                                s_[pos_] == '\r'))
      ++pos_;
  }
  bool peek(char c) const { return pos_ < s_.size() && s_[pos_] == c; }
  bool take(char c) {
    if (!peek(c)) return false;
    ++pos_;
    return true;
  }

  // A view, not a copy: the text must outlive the scan. The messages handed back own their
  // characters.
  std::string_view s_;
  std::size_t pos_ = 0;
  bool ok_ = true;
};

}  // namespace

std::expected<DigitalIdEntry, std::string> read_entry(const json::Value& value) {
  if (!value.object())
    return std::unexpected(std::string("invalid type: expected struct DigitalIdEntry"));
  DigitalIdEntry id;
  // The order of this table decides which error is reported: an object without path and email
  // gives "missing field `path`". The pointers aim into id, so each accepted string lands directly
  // in the result.
  const std::pair<std::string_view, std::string*> members[] = {{"path", &id.path},
                                                               {"name", &id.name},
                                                               {"issuer", &id.issuer},
                                                               {"email", &id.email},
                                                               {"expires", &id.expires}};
  for (const auto& [key, out] : members) {
    const json::Value* member = value.find(key);
    if (!member) return std::unexpected(fmt::format("missing field `{}`", key));
    if (!member->string())
      return std::unexpected(fmt::format("invalid type for `{}`: expected a string", key));
    *out = *member->string();
  }
  // Optional, unlike the members above: an absent key and an explicit null both leave id.unusable
  // empty, which the sign dialog treats as an ID that can be selected.
  if (const auto* u = value.find("unusable"); u && !u->is_null()) {
    if (!u->string())
      return std::unexpected(std::string("invalid type for `unusable`: expected a string"));
    id.unusable = *u->string();
  }
  return id;
}

std::vector<std::optional<std::string>> stored_id_duplicates(std::string_view settings_text) {
  return KeyScan(settings_text).id_duplicates();
}

}  // namespace folvex_ui::sign_ui
