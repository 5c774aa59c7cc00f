/*
 * Turns one language's tab-separated catalog text into lookup tables and answers lookups from
 * them. Each line is split, unescaped and checked; a refused line becomes a logged warning and the
 * rest of the catalog still loads. The context column decides which table an accepted entry goes
 * to. For a right-to-left language the translations are put into display order once, after the
 * tables are filled, so lookups do no reordering. Lookups return views into the catalog's own
 * strings, which hold only while the catalog lives and its tables stay unchanged.
 */
#include <algorithm>
#include <set>
#include <utility>

#include <fmt/format.h>

#include "folvex/ui/base/log.h"
#include "folvex/ui/i18n/bidi.h"
#include "folvex/ui/i18n/i18n_catalog.h"
#include "base/utf8.h"

namespace folvex_ui::i18n::catalog {
namespace {

// The single character U+2026. Three full stops don't count as an ellipsis in the check below.
constexpr std::string_view ellipsis = "\u2026";

bool ends_with_ellipsis(std::string_view s) { return s.ends_with(ellipsis); }

// Keeps empty pieces, which lets callers detect them: "a||b" gives three parts and an empty text
// gives one empty part. The parts are views into `s`, so they mustn't outlive it.
std::vector<std::string_view> split(std::string_view s, char sep) {
  std::vector<std::string_view> parts;
  std::size_t pos = 0;
  while (true) {
    const std::size_t at = s.find(sep, pos);
    if (at == std::string_view::npos) {
      parts.push_back(s.substr(pos));
      return parts;
    }
    parts.push_back(s.substr(pos, at - pos));
    pos = at + 1;
  }
}

// A text in double quotes with its special characters escaped, as problems show keys.
std::string quoted_text(std::string_view s) {
  std::string out = "\"";
  for (std::size_t i = 0; i < s.size();) {
    const utf8::Decoded d = utf8::decode_at(s, i);
    const char32_t c = d.c;
    // Bytes that aren't valid UTF-8 are shown one by one, such as \xff, so the log line itself
    // stays readable.
    if (!d.well_formed) {
      for (std::size_t k = 0; k < d.length; ++k)
        out += fmt::format("\\x{:02x}", static_cast<unsigned char>(s[i + k]));
    } else if (c == 0) {
      out += "\\0";
    } else if (c == '\t') {
      out += "\\t";
    } else if (c == '\r') {
      out += "\\r";
    } else if (c == '\n') {
      out += "\\n";
    } else if (c == '\\') {
      out += "\\\\";
    } else if (c == '"') {
      out += "\\\"";
    } else if (c < 0x20 || (c >= 0x7F && c < 0xA0)) {
      out += fmt::format("\\u{{{:x}}}", static_cast<std::uint32_t>(c));
    } else {
      out.append(s.substr(i, d.length));
    }
    i += d.length;
  }
  out += '"';
  return out;
}

// Checks one unescaped entry; the problem text when it is refused.
std::optional<std::string> check_entry(const Entry& e, std::size_t plural_forms) {
  if (e.source.empty() || e.translation.empty()) return "source and translation must be nonempty";
  if (e.context == "@plural") {
    const auto english = split(e.source, '|');
    // The source holds both English forms, as in "{n} file|{n} files", and that whole text is
    // later the lookup key.
    if (english.size() != 2) return "plural source must be one|other";
    const auto other_names = placeholders(english[1]);
    if (english[0].empty() || english[1].empty() || placeholders(english[0]) != other_names)
      return "English plural forms must be nonempty and have matching placeholders";
    const auto forms = split(e.translation, '|');
    // The language sets the count: with 3 forms, "a|b|c" passes, while "a|b" and "a||c" are
    // refused.
    if (forms.size() != plural_forms ||
        std::any_of(forms.begin(), forms.end(), [](std::string_view f) { return f.empty(); }))
      return fmt::format("expected {} nonempty plural forms", plural_forms);
    for (std::string_view form : forms)
      if (placeholders(form) != other_names)
        return "plural placeholders differ from the English source";
    return std::nullopt;
  }
  // The source here is an id and not English wording, so its placeholders and ellipsis aren't
  // compared with the label's.
  if (e.context == "@id") return std::nullopt;
  // A misspelling such as "@plurals" is reported here and can't turn into an ordinary context that
  // nobody looks up.
  if (e.context.starts_with('@'))
    return fmt::format("unknown reserved context {}", quoted_text(e.context));
  // The lists are sorted, so a translation may move placeholders around, but each must occur as
  // often as in the source.
  if (placeholders(e.source) != placeholders(e.translation))
    return "placeholders differ from the English source";
  if (ends_with_ellipsis(e.source) != ends_with_ellipsis(e.translation))
    return "trailing ellipsis differs from the English source";
  return std::nullopt;
}

// Reads one entry line (not blank, not a comment): the entry or the problem text.
std::expected<Entry, std::string> read_entry(std::string_view line, std::size_t plural_forms) {
  // Split before unescaping, so a tab written as \t inside a column doesn't act as a separator.
  const auto columns = split(line, '\t');
  if (columns.size() != 3)
    return std::unexpected(std::string("expected `context<TAB>source<TAB>translation`"));
  Entry e;
  std::string* fields[] = {&e.context, &e.source, &e.translation};
  for (std::size_t i = 0; i < 3; ++i) {
    auto text = unescape(columns[i]);
    if (!text) return std::unexpected(text.error().message());
    *fields[i] = std::move(*text);
  }
  // Checked after unescaping, so the rules see the text as it will be stored.
  if (auto problem = check_entry(e, plural_forms)) return std::unexpected(std::move(*problem));
  return e;
}

// Only translations change. The keys keep their logical order, because callers look entries up by
// the original source text. Plural forms are reordered one at a time, after their separators are
// gone.
void to_display_order(Catalog& c) {
  for (auto& [source, translation] : c.plain_entries)
    translation = bidi::visual_catalog_text(translation);
  for (auto& [context, table] : c.context_entries)
    for (auto& [source, translation] : table) translation = bidi::visual_catalog_text(translation);
  for (auto& [id, label] : c.id_entries) label = bidi::visual_catalog_text(label);
  for (auto& [key, forms] : c.plural_entries)
    for (auto& form : forms) form = bidi::visual_catalog_text(form);
}

}  // namespace

std::optional<std::string_view> Catalog::plain(std::string_view source) const {
  const auto it = plain_entries.find(source);
  if (it == plain_entries.end()) return std::nullopt;
  return std::string_view(it->second);
}

// Both steps must succeed. A source missing from this context isn't looked up among the plain
// entries here.
std::optional<std::string_view> Catalog::contextual(std::string_view context,
                                                    std::string_view source) const {
  const auto table = context_entries.find(context);
  if (table == context_entries.end()) return std::nullopt;
  const auto it = table->second.find(source);
  if (it == table->second.end()) return std::nullopt;
  return std::string_view(it->second);
}

std::optional<std::string_view> Catalog::id_label(std::string_view id) const {
  const auto it = id_entries.find(id);
  if (it == id_entries.end()) return std::nullopt;
  return std::string_view(it->second);
}

// The key is the full "one|other" source. Accepted entries have at least one form, so for a
// catalog made by build an empty span means the key is absent.
std::span<const std::string> Catalog::plural_forms(std::string_view key) const {
  const auto it = plural_entries.find(key);
  if (it == plural_entries.end()) return {};
  return it->second;
}

// Returns the names without braces, sorted and with repeats kept: "{b} of {a}{a}" gives a, a, b.
// An opening brace that is never closed ends the search.
std::vector<std::string> placeholders(std::string_view text) {
  std::vector<std::string> names;
  std::size_t pos = 0;
  while (true) {
    const std::size_t open = text.find('{', pos);
    if (open == std::string_view::npos) break;
    const std::size_t close = text.find('}', open + 1);
    if (close == std::string_view::npos) break;
    names.emplace_back(text.substr(open + 1, close - open - 1));
    pos = close + 1;
  }
  std::sort(names.begin(), names.end());
  return names;
}

// Knows \n, \t and a doubled backslash; anything else after a backslash is an error, which refuses
// the whole entry.
std::expected<std::string, UiError> unescape(std::string_view column) {
  std::string out;
  out.reserve(column.size());
  for (std::size_t i = 0; i < column.size(); ++i) {
    if (column[i] != '\\') {
      out.push_back(column[i]);
      continue;
    }
    // This test also keeps the read of the next character within the column.
    if (i + 1 == column.size()) return std::unexpected(UiError::trailing_backslash());
    switch (column[i + 1]) {
      case 'n':
        out.push_back('\n');
        break;
      case 't':
        out.push_back('\t');
        break;
      case '\\':
        out.push_back('\\');
        break;
      default:
        // Takes the whole UTF-8 character after the backslash, so the message doesn't show half of
        // a multi-byte one.
        return std::unexpected(UiError::unknown_escape(
            std::string(column.substr(i + 1, utf8::decode_at(column, i + 1).length))));
    }
    // Steps over the escaped character; the loop's own step covers the backslash.
    ++i;
  }
  return out;
}

Catalog build(std::string_view code, std::string_view text, std::size_t plural_forms, bool rtl) {
  std::vector<Entry> accepted;
  // The first accepted line with a key wins. Refused lines never enter the set, so a correct line
  // further down can still supply the same key.
  std::set<std::pair<std::string, std::string>> keys;  // (context, source) of accepted lines
  std::vector<std::string> problems;

  std::size_t line_number = 0;
  std::size_t pos = 0;
  // With <=, text that ends in a line feed gets one last empty line, which is skipped as blank.
  // The break below ends the loop when no feed is left.
  while (pos <= text.size()) {
    const std::size_t feed = text.find('\n', pos);
    const std::size_t end = feed == std::string_view::npos ? text.size() : feed;
    std::string_view line = text.substr(pos, end - pos);
    // Only a carriage return before a line feed is part of the line ending. On a last line without
    // a feed it stays in the text.
    if (feed != std::string_view::npos && line.ends_with('\r')) line.remove_suffix(1);
    // Blank and comment lines count too, so the numbers in warnings match the catalog text.
    ++line_number;

    if (!text::is_blank(line) && !line.starts_with('#')) {
      auto entry = read_entry(line, plural_forms);
      if (!entry) {
        problems.push_back(fmt::format("line {}: {}", line_number, entry.error()));
      } else if (!keys.emplace(entry->context, entry->source).second) {
        problems.push_back(fmt::format("line {}: duplicate key {} / {}", line_number,
                                       quoted_text(entry->context), quoted_text(entry->source)));
      } else {
        accepted.push_back(std::move(*entry));
      }
    }
    if (feed == std::string_view::npos) break;
    pos = feed + 1;
  }

  Catalog c;
  for (Entry& e : accepted) {
    // check_entry has refused other contexts starting with "@", so the final branch sees only
    // ordinary context names.
    if (e.context.empty()) {
      c.plain_entries.emplace(std::move(e.source), std::move(e.translation));
    } else if (e.context == "@id") {
      c.id_entries.emplace(std::move(e.source), std::move(e.translation));
    } else if (e.context == "@plural") {
      std::vector<std::string> forms;
      // The parts are views into e.translation, so each is copied into its own string before the
      // entry goes away.
      for (std::string_view form : split(e.translation, '|')) forms.emplace_back(form);
      c.plural_entries.emplace(std::move(e.source), std::move(forms));
    } else {
      // The first entry of a context creates its table.
      c.context_entries[e.context].emplace(std::move(e.source), std::move(e.translation));
    }
  }

  for (const std::string& problem : problems)
    log::warn(log_target,
              fmt::format("{} interface catalog: {}; that entry shows in English", code, problem));

  // Must come after the checks: in display order a trailing ellipsis can end up at the start of
  // the text, and the comparison with the English source would then fail.
  if (rtl) to_display_order(c);
  return c;
}

}  // namespace folvex_ui::i18n::catalog
