// Breaking a paragraph's text into lines of whole words.
#include <cmath>

#include "folvex/cos/utf8.h"
#include "edit_common.h"
#include "folvex/edit/rewrite.h"

namespace folvex_edit::text {

namespace detail {

// Splits at white space of any length, so leading, trailing and doubled spaces leave no empty
// words. The original bytes are copied, not encoded again.
std::vector<std::string> words_of(std::string_view text) {
  std::vector<std::string> words;
  std::string current;
  folvex_cos::utf8::for_each(text, [&](char32_t c, std::size_t pos, std::size_t length) {
    if (folvex_cos::utf8::is_white_space(c)) {
      if (!current.empty()) words.push_back(std::move(current));
      current.clear();
    } else {
      current.append(text.substr(pos, length));
    }
  });
  if (!current.empty()) words.push_back(std::move(current));
  return words;
}

}  // namespace detail

// Fills lines greedily. With a limit of 10 and a width of 1 per character, "aa bbb cccccc" becomes
// "aa bbb" and "cccccc", as all three words would take 13. A word is never split: one wider than
// the limit stands alone on its line.
std::vector<std::string> wrap(std::string_view text,
                              const std::function<double(std::string_view)>& measure,
                              double limit) {
  std::vector<std::string> lines;
  std::string current;
  bool started = false;
  for (std::string& word : detail::words_of(text)) {
    if (!started) {
      current = std::move(word);
      started = true;
      continue;
    }
    std::string candidate = current + " " + word;
    const double width = measure(candidate);
    // A NaN compares false with the limit, so it is tested separately and counts as too wide.
    if (std::isnan(width) || width > limit) {
      lines.push_back(std::move(current));
      current = std::move(word);
    } else {
      current = std::move(candidate);
    }
  }
  if (!current.empty()) lines.push_back(std::move(current));
  // Text without words still gives one empty line, so callers can rely on at least one.
  if (lines.empty()) lines.emplace_back();
  return lines;
}

// Picks a standard family by parts of the font's name, ignoring ASCII case.
added::Family source_family(std::string_view font_name) {
  std::string lower(font_name);
  for (char& c : lower)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  const auto has = [&](std::initializer_list<std::string_view> words) {
    for (std::string_view word : words)
      if (lower.find(word) != std::string::npos) return true;
    return false;
  };
  // The order decides names that match twice: "DejaVuSansMono" is Courier because "mono" comes
  // before "sans", and "MS Sans Serif" is Helvetica because "sans" comes before "serif".
  if (has({"courier", "mono", "consolas", "menlo", "monaco", "lucida console"}))
    return added::Family::Courier;
  if (has({"sans"})) return added::Family::Helvetica;
  if (has({"times", "serif", "roman", "mincho", "cambria", "georgia", "palatino", "garamond"}))
    return added::Family::Times;
  return added::Family::Helvetica;
}

// Walks back from the operator just before index; an index past the end starts at the last one.
// The nearest Tf decides: if its size isn't a number the result is nullopt, and no earlier Tf is
// tried.
std::optional<double> font_size_before(const std::vector<Op>& ops, std::size_t index) {
  for (std::size_t i = std::min(index, ops.size()); i-- > 0;) {
    if (ops[i].operator_ != "Tf") continue;
    const auto& operands = ops[i].operands;
    if (operands.size() >= 2 && (operands[1].kind() == folvex_cos::object::Object::Kind::Integer ||
                                 operands[1].kind() == folvex_cos::object::Object::Kind::Real))
      return *operands[1].as_f64();
    return std::nullopt;
  }
  return std::nullopt;
}

}  // namespace folvex_edit::text
