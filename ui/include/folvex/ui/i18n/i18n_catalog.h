#pragma once
// Translation catalogs: tab-separated lines of context, English source and translation, read and
// checked once per language into lookup tables. Refused lines are logged and their texts stay
// English.
#include <cstddef>
#include <expected>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "folvex/ui/base/error.h"

namespace folvex_ui::i18n::catalog {

// The log target of catalog problems.
inline constexpr std::string_view log_target = "folvex_ui::i18n";

// One accepted catalog line, unescaped.
struct Entry {
  std::string context;
  std::string source;
  std::string translation;
  bool operator==(const Entry&) const = default;
};

// Hashes any string-like key, so that lookups by std::string_view do not allocate.
struct TextHash {
  using is_transparent = void;
  std::size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
};
template <class V>
using TextMap = std::unordered_map<std::string, V, TextHash, std::equal_to<>>;

// The lookup tables of one language; read-only once built.
struct Catalog {
  TextMap<std::string> plain_entries;                // context "": source -> translation
  TextMap<TextMap<std::string>> context_entries;     // context word -> source -> translation
  TextMap<std::string> id_entries;                   // "@id": command id -> menu label
  TextMap<std::vector<std::string>> plural_entries;  // "@plural": "one|other" -> forms

  // The translation of a plain text (exact match), if any.
  std::optional<std::string_view> plain(std::string_view source) const;
  // The translation of source under a context word, if any; no fallback to the plain table.
  std::optional<std::string_view> contextual(std::string_view context,
                                             std::string_view source) const;
  // The menu label of a command id, if any.
  std::optional<std::string_view> id_label(std::string_view id) const;
  // The translated forms of a plural key ("{n} page|{n} pages"); empty when there is none.
  std::span<const std::string> plural_forms(std::string_view key) const;
};

// Reads and checks a catalog text into tables. plural_forms is the language's number of plural
// forms; rtl converts every translation into display order. Each refused line is logged as a
// warning under log_target: "{code} interface catalog: {problem}; that entry shows in English".
Catalog build(std::string_view code, std::string_view text, std::size_t plural_forms, bool rtl);

// The sorted placeholder names of a text ("{a} {b}" gives a, b); repeats are kept.
std::vector<std::string> placeholders(std::string_view text);

// One column with its escapes (\n, \t, \\) replaced.
std::expected<std::string, UiError> unescape(std::string_view column);

}  // namespace folvex_ui::i18n::catalog
