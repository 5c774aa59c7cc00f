/*
 * Chooses the interface language by matching language tags against the LANGUAGES table. The
 * environment variables and the system's preference listing both go through lang_from_tag, which
 * expands a tag into candidate codes, most specific first, and takes the first one Lang::from_code
 * knows. The environment is asked before the listing, and the default Lang{} ends the chain. The
 * detected language is kept for the life of the process, so a later change to the environment has
 * no effect on it.
 */
#include <algorithm>
#include <cstdlib>

#include "folvex/ui/i18n/i18n.h"
#include "base/utf8.h"
#include "i18n/system_languages.h"

namespace folvex_ui::i18n {
namespace {

// Independent of the C locale; bytes outside A to Z, including those of multi-byte UTF-8
// characters, pass through unchanged.
char ascii_lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool equals_ignoring_ascii_case(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return ascii_lower(x) == ascii_lower(y);
         });
}

std::optional<std::string_view> env(const char* name) {
  const char* value = std::getenv(name);
  if (value == nullptr) return std::nullopt;
  return std::string_view(value);
}

Lang detect_now() {
  if (auto lang = lang_from_env(env("LC_ALL"), env("LC_MESSAGES"), env("LANG"))) return *lang;
  const auto listing = system_preferred_languages();
  if (!listing) return Lang{};
  return lang_from_preference_list(*listing).value_or(Lang{});
}

}  // namespace

std::optional<Lang> Lang::from_code(std::string_view code) {
  for (std::size_t row = 0; row < LANGUAGES.size(); ++row)
    if (equals_ignoring_ascii_case(code, LANGUAGES[row].code)) return Lang(row);
  return std::nullopt;
}

// Example: "zh_TW.UTF-8" gives "zh-tw", "zh-hant", "zh", and "pt_PT" gives "pt-pt", "pt-br", "pt".
std::vector<std::string> candidates(std::string_view tag) {
  // Drop an encoding (de_DE.UTF-8) or a modifier (de_DE@euro).
  tag = tag.substr(0, tag.find_first_of("@."));
  std::string normal;
  normal.reserve(tag.size());
  for (char c : tag) normal.push_back(c == '_' ? '-' : ascii_lower(c));

  std::vector<std::string> subtags;
  std::size_t pos = 0;
  // The last subtag sets pos to size + 1, which ends the loop. Empty subtags, as in "de--at", are
  // dropped.
  while (pos <= normal.size()) {
    std::size_t dash = normal.find('-', pos);
    if (dash == std::string::npos) dash = normal.size();
    if (dash > pos) subtags.push_back(normal.substr(pos, dash - pos));
    pos = dash + 1;
  }

  std::vector<std::string> out;
  for (std::size_t n = subtags.size(); n > 0; --n) {
    std::string joined = subtags[0];
    for (std::size_t i = 1; i < n; ++i) joined += "-" + subtags[i];
    out.push_back(std::move(joined));
  }
  // Below, subtags[0] and out.end() - 1 both need at least one entry.
  if (subtags.empty()) return out;

  const auto has_subtag = [&](std::string_view s) {
    return std::find(subtags.begin(), subtags.end(), s) != subtags.end();
  };
  if (subtags[0] == "zh" && !has_subtag("hans") && !has_subtag("hant")) {
    const bool traditional = has_subtag("tw") || has_subtag("hk") || has_subtag("mo");
    // The last entry is the bare "zh", which has no row in LANGUAGES, so the script code placed
    // before it decides.
    out.insert(out.end() - 1, traditional ? "zh-hant" : "zh-hans");
  }
  if (subtags[0] == "pt" && std::find(out.begin(), out.end(), "pt-br") == out.end())
    out.insert(out.end() - 1, "pt-br");
  return out;
}

std::optional<Lang> lang_from_tag(std::string_view tag) {
  const auto list = candidates(tag);
  if (list.empty()) return std::nullopt;
  // "C" and "POSIX" are an answer, not a miss: LC_ALL=C.UTF-8 ends the search here instead of
  // passing on to LANG.
  if (list.front() == "c" || list.front() == "posix") return Lang{};
  for (const std::string& code : list)
    if (auto lang = Lang::from_code(code)) return lang;
  return std::nullopt;
}

std::optional<Lang> lang_from_env(std::optional<std::string_view> lc_all,
                                  std::optional<std::string_view> lc_messages,
                                  std::optional<std::string_view> lang) {
  for (const auto& value : {lc_all, lc_messages, lang}) {
    // A value that is unset, not valid UTF-8 or names no known language is passed over, so
    // LC_ALL=xx with LANG=de_DE still gives German.
    if (!value || !utf8::valid(*value)) continue;
    if (auto found = lang_from_tag(text::trim_white_space(*value))) return found;
  }
  return std::nullopt;
}

std::optional<Lang> lang_from_preference_list(std::string_view listing) {
  const std::string decoded = utf8::encode(utf8::decode(listing));
  const std::string_view text(decoded);
  std::size_t pos = 0;
  while (pos <= text.size()) {
    // Cutting at the list punctuation leaves the bare tags: ("de-AT", "en-US") yields de-AT first,
    // which matches the "de" row.
    std::size_t cut = text.find_first_of("(),\"\n", pos);
    if (cut == std::string_view::npos) cut = text.size();
    const std::string_view piece = text::trim_white_space(text.substr(pos, cut - pos));
    if (!piece.empty())
      if (auto lang = lang_from_tag(piece)) return lang;
    pos = cut + 1;
  }
  return std::nullopt;
}

Lang detect_system_lang() {
  static const Lang system = detect_now();
  return system;
}

Lang lang_for_setting(std::string_view setting) {
  // "auto" is no language code, so it reaches detection, as does any unknown setting.
  if (auto lang = Lang::from_code(setting)) return *lang;
  return detect_system_lang();
}

// The result never points into value: it is the literal "auto" or the table's own spelling, so
// "ZH-Hant" becomes "zh-hant". Tags are not expanded here, so "zh_TW" gives nothing.
std::optional<std::string_view> normalize_pref(std::string_view value) {
  if (equals_ignoring_ascii_case(value, "auto")) return "auto";
  if (auto lang = Lang::from_code(value)) return lang->info().code;
  return std::nullopt;
}

}  // namespace folvex_ui::i18n
