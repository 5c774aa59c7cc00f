// Deciding which addresses of a document the program opens, and how their hosts are shown.
#include "folvex/engine/links.h"

#include <algorithm>

#include <fmt/format.h>

#include "folvex/cos/utf8.h"
#include "folvex/platform/icu_idna.h"
#include "url.h"

namespace folvex_engine::links {

namespace utf8 = folvex_cos::utf8;

namespace {

// The text is checked as written and after each decoding, so at most nine checks are made.
constexpr std::size_t max_mail_decodings = 8;

// Covers control characters, white space other than the plain space, zero-width characters, marks
// that change text direction, and the byte order mark. The plain space has to be let through
// before the white-space test.
bool hidden(char32_t c) {
  if (c == U' ')
    return false;
  if (utf8::is_white_space(c) || c <= 0x1F || (c >= 0x7F && c <= 0x9F))
    return true;
  return (c >= 0x200B && c <= 0x200F) || (c >= 0x202A && c <= 0x202E) ||
         (c >= 0x2060 && c <= 0x2064) || (c >= 0x2066 && c <= 0x2069) || c == 0xFEFF;
}

bool ascii_alpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool ascii_digit(char c) { return c >= '0' && c <= '9'; }

using url::ascii_lower;

// One percent-decoding pass read as UTF-8 with invalid sequences replaced.
std::string percent_decode_once(std::string_view s) { return utf8::lossy(url::percent_decode(s)); }

BlockedLink blocked(BlockedLink::Kind kind) { return BlockedLink{kind, 0, {}}; }

bool has(const std::vector<Writing> &set, const Writing &w) {
  return std::find(set.begin(), set.end(), w) != set.end();
}

// Keeps what both sets hold.
std::vector<Writing> intersect(const std::vector<Writing> &a, const std::vector<Writing> &b) {
  std::vector<Writing> out;
  for (const auto &w : a)
    if (has(b, w))
      out.push_back(w);
  return out;
}

// Two kinds of nothing are kept apart: no value means there were no sets to compare, an empty list
// means the sets have nothing in common.
std::optional<std::vector<Writing>> common_writing(const std::vector<std::vector<Writing>> &sets) {
  if (sets.empty())
    return std::nullopt;
  std::vector<Writing> common = sets.front();
  for (std::size_t i = 1; i < sets.size(); ++i)
    common = intersect(common, sets[i]);
  return common;
}

// Whether a label's characters share a writing system, or its non-Latin characters share a
// combined one (Latin mixed with Japanese, Korean or Chinese writing is usual).
bool label_passes(std::string_view label) {
  std::vector<std::vector<Writing>> sets;
  utf8::for_each(label, [&](char32_t c, std::size_t, std::size_t) {
    if (auto set = writing_systems(c))
      sets.push_back(std::move(*set));
  });
  // Digits and hyphens belong to no particular script and add no set, so a label made only of them
  // passes.
  if (sets.empty())
    return true;
  if (auto common = common_writing(sets); common && !common->empty())
    return true;
  // Second chance for mixtures with Latin. Latin with hiragana and katakana leaves {Hira,
  // Japanese} and {Kana, Japanese}, which share Japanese, and passes. Latin with Cyrillic leaves
  // only the plain script Cyrl and fails.
  const Writing latin{Writing::Kind::Script, "Latn"};
  std::vector<std::vector<Writing>> non_latin;
  for (auto &set : sets)
    if (!has(set, latin))
      non_latin.push_back(set);
  auto common = common_writing(non_latin);
  if (!common)
    return false;
  return std::any_of(common->begin(), common->end(),
                     [](const Writing &w) { return w.kind != Writing::Kind::Script; });
}

// The loop runs one step past the end to push the last label. A trailing dot therefore gives an
// empty last label, and an empty host gives one empty label. The labels are views, so the text
// behind host must outlive them.
std::vector<std::string_view> labels_of(std::string_view host) {
  std::vector<std::string_view> labels;
  std::size_t start = 0;
  for (std::size_t i = 0; i <= host.size(); ++i)
    if (i == host.size() || host[i] == '.') {
      labels.push_back(host.substr(start, i - start));
      start = i + 1;
    }
  return labels;
}

} // namespace

std::string BlockedLink::message() const {
  switch (kind) {
  case Kind::Empty:
    return "the address is empty";
  case Kind::TooLong:
    return fmt::format("the address is {} characters long", count);
  case Kind::Hidden:
    return "the address contains hidden or invisible characters";
  case Kind::Incomplete:
    return "the address isn't a complete web or email address";
  case Kind::Scheme:
    return fmt::format("it is a \u201c{}:\u201d address", scheme);
  case Kind::MailAttachment:
    return "it asks your email app to attach or insert a file from your computer";
  case Kind::MailEncoded:
    return "it contains encoded text that some email apps turn into other instructions";
  }
  return "the address isn't a complete web or email address";
}

// Tests run from the cheapest to the most specific, and the first that fails names the reason.
// What comes back is the trimmed text as the document wrote it, not the parser's form of it. White
// space at the ends is cut off first, so it doesn't count as hidden.
std::expected<std::string, BlockedLink> document_url(std::string_view text) {
  using Kind = BlockedLink::Kind;
  const std::string_view trimmed = utf8::trim_white_space(text);
  if (trimmed.empty())
    return std::unexpected(blocked(Kind::Empty));
  // Counts characters, not bytes. An address that is both too long and has hidden characters is
  // reported as too long.
  std::size_t count = 0;
  bool any_hidden = false;
  utf8::for_each(trimmed, [&](char32_t c, std::size_t, std::size_t) {
    ++count;
    any_hidden = any_hidden || hidden(c);
  });
  if (count > max_address_chars)
    return std::unexpected(BlockedLink{Kind::TooLong, count, {}});
  if (any_hidden)
    return std::unexpected(blocked(Kind::Hidden));

  // Everything before the first colon must look like a scheme. With no colon, example.com is
  // incomplete, while example.com:80 is refused as having the scheme "example.com", since dots are
  // allowed there.
  const std::size_t colon = trimmed.find(':');
  if (colon == std::string_view::npos || colon == 0 || !ascii_alpha(trimmed[0]))
    return std::unexpected(blocked(Kind::Incomplete));
  const std::string_view raw_scheme = trimmed.substr(0, colon);
  for (const char c : raw_scheme)
    if (!ascii_alpha(c) && !ascii_digit(c) && c != '+' && c != '-' && c != '.')
      return std::unexpected(blocked(Kind::Incomplete));
  const std::string scheme = ascii_lower(raw_scheme);
  const bool web = scheme == "http" || scheme == "https";
  if (!web && scheme != "mailto")
    return std::unexpected(BlockedLink{Kind::Scheme, 0, scheme});

  const std::string_view after = trimmed.substr(colon + 1);
  // Requires the two slashes to be written out, as authority finds nothing in http:example.com.
  // Spaces need their own test here because hidden lets them pass.
  if (web) {
    const auto auth = authority(trimmed);
    if (!auth || auth->find(' ') != std::string::npos || !display_host(trimmed))
      return std::unexpected(blocked(Kind::Incomplete));
  } else if (after.empty()) {
    return std::unexpected(blocked(Kind::Incomplete));
  }
  // The parser must find the same scheme as the reading above, or the two would be judging
  // different addresses.
  const auto parsed = url::parse(trimmed);
  if (!parsed || parsed->scheme != scheme)
    return std::unexpected(blocked(Kind::Incomplete));
  if (!web)
    if (auto refused = check_mail_parameters(after))
      return std::unexpected(*refused);
  return std::string(trimmed);
}

std::optional<std::string> authority(std::string_view text) {
  const std::string head = ascii_lower(text.substr(0, std::min<std::size_t>(text.size(), 8)));
  std::size_t start = 0;
  if (head.starts_with("http://"))
    start = 7;
  else if (head.starts_with("https://"))
    start = 8;
  else
    return std::nullopt;
  const std::size_t end = text.find_first_of("/?#\\", start);
  return std::string(text.substr(start, end == std::string_view::npos ? text.npos : end - start));
}

std::optional<std::string> host(std::string_view text) {
  auto auth = authority(text);
  if (!auth)
    return std::nullopt;
  std::string_view h = *auth;
  if (const std::size_t at = h.rfind('@'); at != std::string_view::npos)
    h.remove_prefix(at + 1);
  // An IPv6 address holds colons itself, so it is cut after its bracket and not at a colon:
  // [::1]:80 gives [::1].
  if (h.starts_with('[')) {
    const std::size_t close = h.find(']');
    if (close == std::string_view::npos)
      return std::nullopt;
    h = h.substr(0, close + 1);
  } else {
    h = h.substr(0, h.find(':'));
  }
  if (h.empty())
    return std::nullopt;
  return std::string(h);
}

// host only decides whether the text as written names one; the host shown is the parser's. The
// Unicode form serves for judging the labels and is not returned.
std::optional<DisplayHost> display_host(std::string_view text) {
  if (!host(text))
    return std::nullopt;
  const auto parsed = url::parse(text);
  if (!parsed || !parsed->host || parsed->host->empty())
    return std::nullopt;
  DisplayHost shown{*parsed->host, false, false};
  const auto labels = labels_of(shown.host);
  shown.international = std::any_of(labels.begin(), labels.end(), [](std::string_view label) {
    return label.starts_with("xn--");
  });
  if (!shown.international)
    return shown;
  const auto unicode = folvex_platform::icu::domain_to_unicode(shown.host);
  // A name that can't be converted cleanly is marked as mixed, since its labels can't be judged.
  if (!unicode || unicode->errors) {
    shown.mixed = true;
    return shown;
  }
  for (const auto label : labels_of(unicode->text))
    if (!label_passes(label)) {
      shown.mixed = true;
      break;
    }
  return shown;
}

// Peels off percent-encoding one layer at a time until decoding changes nothing. For example
// %2561ttach= becomes %61ttach= and then attach=, which is refused at the third check.
std::optional<BlockedLink> check_mail_parameters(std::string_view text) {
  std::string current(text);
  for (std::size_t decodings = 0; decodings < max_mail_decodings; ++decodings) {
    if (auto refused = check_mail_layer(current))
      return refused;
    std::string decoded = percent_decode_once(current);
    if (decoded == current)
      return std::nullopt;
    current = std::move(decoded);
  }
  // The loop checks before it decodes, so the result of the last decoding still needs its own
  // check.
  return check_mail_layer(current);
}

std::optional<BlockedLink> check_mail_layer(std::string_view text) {
  using Kind = BlockedLink::Kind;
  // Looks for a MIME encoded word, =? and a later ?=. Searching from two characters on keeps =?=
  // from matching with a shared question mark.
  if (const std::size_t open = text.find("=?");
      open != std::string_view::npos && text.find("?=", open + 2) != std::string_view::npos)
    return blocked(Kind::MailEncoded);
  for (std::size_t i = 0; i + 1 < text.size(); ++i) {
    if (text[i] != '\\')
      continue;
    const char next = text[i + 1];
    // Skipping both characters keeps the second backslash from being read as the start of an
    // escape.
    if (next == '\\') {
      ++i; // an escaped backslash
      continue;
    }
    if (next == 'x' || next == 'X' || ascii_digit(next))
      return blocked(Kind::MailEncoded);
  }
  const std::string lower = ascii_lower(text);
  const auto word_char = [](char c) {
    return ascii_alpha(c) || ascii_digit(c) || c == '-' || c == '_';
  };
  for (std::size_t i = 0; i < lower.size();) {
    if (!word_char(lower[i])) {
      ++i;
      continue;
    }
    std::size_t end = i;
    while (end < lower.size() && word_char(lower[end]))
      ++end;
    const std::string_view word = std::string_view(lower).substr(i, end - i);
    // Matches on the start of a whole word, so attach and attachment count but reattach doesn't.
    // Blanks, quotes and plus signs before the equals sign are skipped; without an equals sign the
    // word is harmless text.
    if (word.size() >= 6 && (word.starts_with("attach") || word.starts_with("insert")) &&
        end < lower.size()) {
      std::size_t k = end;
      while (k < lower.size() && (lower[k] == '\t' || lower[k] == ' ' || lower[k] == '"' ||
                                  lower[k] == '\'' || lower[k] == '+'))
        ++k;
      if (k < lower.size() && lower[k] == '=')
        return blocked(Kind::MailAttachment);
    }
    i = end;
  }
  return std::nullopt;
}

// Gives the scripts a character is used in, plus the combined writings they belong to: hiragana
// gives {Hira, Japanese}. Characters common to many scripts (Zyyy) or taking on their neighbour's
// (Zinh) give no value, which tells label_passes to ignore them.
std::optional<std::vector<Writing>> writing_systems(char32_t c) {
  const auto scripts = folvex_platform::icu::script_extensions(c);
  std::vector<Writing> set;
  const auto add = [&](Writing::Kind kind) {
    const Writing w{kind, {}};
    if (!has(set, w))
      set.push_back(w);
  };
  for (const auto &script : scripts) {
    if (script == "Zyyy" || script == "Zinh")
      return std::nullopt;
    set.push_back(Writing{Writing::Kind::Script, script});
    if (script == "Hani") {
      add(Writing::Kind::Japanese);
      add(Writing::Kind::Korean);
      add(Writing::Kind::Chinese);
    } else if (script == "Hira" || script == "Kana") {
      add(Writing::Kind::Japanese);
    } else if (script == "Hang") {
      add(Writing::Kind::Korean);
    } else if (script == "Bopo") {
      add(Writing::Kind::Chinese);
    }
  }
  return set;
}

} // namespace folvex_engine::links
