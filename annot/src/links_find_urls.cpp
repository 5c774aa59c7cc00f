// The hand-written scanner for web and e-mail addresses in page text.
#include <string_view>

#include "folvex/annot/links.h"
#include "folvex/cos/utf8.h"
#include "folvex/platform/icu.h"
#include "folvex/platform/icu_chars.h"

namespace folvex_annot::links {
namespace {

constexpr std::size_t max_local_part = 64;   // longer local parts are not e-mail addresses
constexpr std::size_t max_domain = 253;      // longer host names are not valid
constexpr std::size_t max_label = 63;        // nor longer labels
constexpr std::size_t min_web_bytes = 7;     // shorter candidates are no address

bool ascii_alnum(char32_t c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
}

bool stopper(char32_t c) {
  return std::u32string_view(U"<>\"'()[]{}").find(c) != std::u32string_view::npos;
}

bool trailing_punctuation(char32_t c) {
  return std::u32string_view(U".,;:!?").find(c) != std::u32string_view::npos;
}

bool local_char(char32_t c) {
  return ascii_alnum(c) || std::u32string_view(U"._+%-").find(c) != std::u32string_view::npos;
}

bool domain_char(char32_t c) { return ascii_alnum(c) || c == '-' || c == '.'; }

char32_t ascii_lower(char32_t c) { return (c >= 'A' && c <= 'Z') ? c + ('a' - 'A') : c; }

// Whether the text from `at` begins with the lower-case ASCII prefix, ASCII letters compared
// without case.
bool starts_with(std::span<const char32_t> text, std::size_t at, std::u32string_view prefix) {
  if (text.size() - at < prefix.size())
    return false;
  for (std::size_t k = 0; k < prefix.size(); ++k)
    if (ascii_lower(text[at + k]) != prefix[k])
      return false;
  return true;
}

std::string utf8_of(std::span<const char32_t> text, std::size_t start, std::size_t end) {
  std::string out;
  for (std::size_t k = start; k < end; ++k)
    folvex_cos::utf8::append(out, text[k]);
  return out;
}

struct WebTry {
  std::size_t end = 0; // where the candidate ends after trimming
  bool accepted = false;
};

WebTry try_web(std::span<const char32_t> text, std::size_t j) {
  std::size_t e = j;
  while (e < text.size() && !folvex_platform::icu::is_white_space(text[e]) && !stopper(text[e]))
    ++e;
  while (e > j && trailing_punctuation(text[e - 1]))
    --e;
  std::size_t bytes = 0;
  bool dot = false;
  for (std::size_t k = j; k < e; ++k) {
    const char32_t c = text[k];
    bytes += c < 0x80 ? 1 : c < 0x800 ? 2 : c < 0x10000 ? 3 : 4;
    dot = dot || c == '.';
  }
  return {e, bytes >= min_web_bytes && dot};
}

// The end of the e-mail address that starts at j, or none.
std::optional<std::size_t> try_mail(std::span<const char32_t> text, std::size_t j) {
  if (j > 0) {
    const char32_t before = text[j - 1];
    if (ascii_alnum(before) || std::u32string_view(U"@._+%-").find(before) != std::u32string_view::npos)
      return std::nullopt;
  }
  std::size_t k = j;
  while (k < text.size() && local_char(text[k])) {
    if (k - j == max_local_part)
      return std::nullopt; // a 65th character
    ++k;
  }
  if (k == j || text[j] == '.' || text[k - 1] == '.')
    return std::nullopt;
  for (std::size_t p = j + 1; p < k; ++p)
    if (text[p] == '.' && text[p - 1] == '.')
      return std::nullopt;
  if (k >= text.size() || text[k] != '@')
    return std::nullopt;
  const std::size_t domain_start = k + 1;
  std::size_t end = domain_start;
  while (end < text.size() && domain_char(text[end])) {
    if (end - domain_start == max_domain)
      return std::nullopt; // a 254th character
    ++end;
  }
  while (end > domain_start && text[end - 1] == '.')
    --end;
  if (end == domain_start)
    return std::nullopt;
  if (end < text.size() && (ascii_alnum(text[end]) || text[end] == '@' || text[end] == '_'))
    return std::nullopt;
  std::size_t labels = 0;
  std::size_t label_start = domain_start;
  std::size_t last_length = 0;
  for (std::size_t p = domain_start; p <= end; ++p) {
    if (p < end && text[p] != '.')
      continue;
    const std::size_t length = p - label_start;
    if (length < 1 || length > max_label || !ascii_alnum(text[label_start]) ||
        !ascii_alnum(text[p - 1]))
      return std::nullopt;
    ++labels;
    last_length = length;
    label_start = p + 1;
  }
  if (labels < 2 || last_length < 2)
    return std::nullopt;
  return end;
}

} // namespace

std::vector<UrlMatch> find_urls(std::span<const char32_t> text) {
  std::vector<UrlMatch> out;
  // A web candidate that was rejected ends here; a later prefix before this point would end at
  // the same place with a shorter text and still no full stop, so it is not tried again. This
  // keeps runs such as "http://http://http://…" linear.
  std::size_t rejected_until = 0;
  std::size_t j = 0;
  while (j < text.size()) {
    if (j > 0 && folvex_platform::icu::is_alphanumeric(text[j - 1])) {
      ++j;
      continue;
    }
    if (j >= rejected_until &&
        (starts_with(text, j, U"https://") || starts_with(text, j, U"http://") ||
         starts_with(text, j, U"www."))) {
      const WebTry web = try_web(text, j);
      if (web.accepted) {
        std::string candidate = utf8_of(text, j, web.end);
        std::string target =
            starts_with(text, j, U"www.") ? "http://" + candidate : std::move(candidate);
        out.push_back({j, web.end, std::move(target)});
        j = web.end;
        continue;
      }
      rejected_until = web.end;
    }
    if (const auto end = try_mail(text, j)) {
      out.push_back({j, *end, "mailto:" + utf8_of(text, j, *end)});
      j = *end;
      continue;
    }
    ++j;
  }
  return out;
}

} // namespace folvex_annot::links
