#pragma once
// Interface languages: the language table, the choice of the language, the per-thread current
// language, and the translation of English interface texts (placeholders, plurals, labels).
//
// At the place of use the English text is written in the code and passed through t (or tr_ctx),
// then through fmt when it has placeholders: fmt(t("Import {name}"), {{"name", file}}).
#include <array>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "folvex/ui/i18n/i18n_catalog.h"

namespace folvex_ui::i18n {

// A plural rule: from a count to the index of its plural form.
using PluralRule = std::size_t (*)(std::uint64_t n);

std::size_t plural_none(std::uint64_t n);       // ja, zh-hans, zh-hant: one form
std::size_t plural_one_other(std::uint64_t n);  // en, de, es, bg, te, hu, it
std::size_t plural_fr(std::uint64_t n);         // fr, pt-br: 0 and 1 are singular
std::size_t plural_cs(std::uint64_t n);         // cs: 1; 2 to 4; others
std::size_t plural_polish(std::uint64_t n);     // pl
std::size_t plural_russian(std::uint64_t n);    // ru, uk
std::size_t plural_arabic(std::uint64_t n);     // ar: six forms

// The counts over which the number of forms of a rule is taken.
inline constexpr std::uint64_t plural_probe_limit = 1000;
// One more than the largest form index that the rule gives for the counts 0 to 1,000.
std::size_t plural_form_count(PluralRule rule);

// A built catalog, filled once by the first thread that needs it; others wait for it.
class CatalogCell {
 public:
  constexpr CatalogCell() = default;
  CatalogCell(const CatalogCell&) = delete;
  CatalogCell& operator=(const CatalogCell&) = delete;

 private:
  friend struct LangInfo;
  mutable std::once_flag once_;
  mutable std::optional<catalog::Catalog> built_;
};

// One interface language.
struct LangInfo {
  std::string_view code;          // lower-case language code, such as "pt-br"
  std::string_view native_name;   // the language's own name, as the language picker shows it
  std::string_view catalog_text;  // the embedded catalog; empty for English
  PluralRule plural;
  CatalogCell catalog_cell;
  bool rtl = false;  // written right to left

  // The language's lookup tables, built from catalog_text on the first call.
  const catalog::Catalog& catalog() const;
};

inline constexpr std::size_t language_count = 17;
// The interface languages; lookups and every list shown to users follow this order.
extern const std::array<LangInfo, language_count> LANGUAGES;

// A handle to one row of LANGUAGES; the default is English (row 0).
class Lang {
 public:
  constexpr Lang() = default;
  // The row whose code equals the whole code, ignoring ASCII case: "PT-BR" is pt-br.
  static std::optional<Lang> from_code(std::string_view code);

  const LangInfo& info() const { return LANGUAGES[row_]; }
  std::size_t row() const { return row_; }
  bool operator==(const Lang&) const = default;

 private:
  constexpr explicit Lang(std::size_t row) : row_(row) {}
  std::size_t row_ = 0;
};

// The calling thread's current interface language; English until the thread sets it. The UI
// thread sets it at the start of every frame; a worker that produces interface text sets it to
// the language of the thread that started it.
inline thread_local Lang CURRENT;

// Locale tag to language-code candidates, longest first: de_DE.UTF-8 gives de-de, de.
std::vector<std::string> candidates(std::string_view tag);
// The language a locale tag names: C and POSIX are English; nothing when none is supported.
std::optional<Lang> lang_from_tag(std::string_view tag);

// The first of LC_ALL, LC_MESSAGES and LANG (in that order; nullopt when unset) that is valid
// UTF-8 and names a supported language once trimmed.
std::optional<Lang> lang_from_env(std::optional<std::string_view> lc_all,
                                  std::optional<std::string_view> lc_messages,
                                  std::optional<std::string_view> lang);
// The first supported language of the system's preference list as the system prints it, such as
// ("sr-RS", "ja-JP").
std::optional<Lang> lang_from_preference_list(std::string_view listing);
// The system's interface language: from the environment, else from the system's preference
// list, else English. Computed once per process.
Lang detect_system_lang();

// The language for the "language" setting: the language it names, else (for "auto", an empty
// or an unsupported value) the system language.
Lang lang_for_setting(std::string_view setting);
// The canonical form of a "language" value: "auto" (in any ASCII case) or a language code.
std::optional<std::string_view> normalize_pref(std::string_view value);

// The current language's translation of an English text, or the text itself. The result refers
// into the catalog or to the argument; nothing is copied.
std::string_view t(std::string_view source);
std::string_view t(const catalog::Catalog& catalog, std::string_view source);

// Translation under a context word, else the plain translation, else the source.
std::string_view tr_ctx(std::string_view context, std::string_view source);
std::string_view tr_ctx(const catalog::Catalog& catalog, std::string_view context,
                        std::string_view source);

// A keyboard key name ("Ctrl", "Esc", "Delete") under the context "key", else English; never
// the plain table, so a key never takes the translation of a command of the same name.
std::string_view key_name(std::string_view name);
std::string_view key_name(const catalog::Catalog& catalog, std::string_view name);

// One named placeholder value for fmt.
using FmtArg = std::pair<std::string_view, std::string_view>;

// Fills the {name} placeholders of an already translated template. A placeholder without an
// argument stays as written; an unclosed "{" is copied; values are never scanned again.
std::string fmt(std::string_view template_text, std::span<const FmtArg> args);
std::string fmt(std::string_view template_text, std::initializer_list<FmtArg> args);

// The plural text for count in a language: its catalog's forms of "one|other" chosen by its
// rule, else English (one for exactly 1, other otherwise), with "{n}" filled.
std::string trn(Lang lang, std::uint64_t count, std::string_view one, std::string_view other);
std::string trn(const catalog::Catalog& catalog, PluralRule rule, std::uint64_t count,
                std::string_view one, std::string_view other);

// A menu item's label: the catalog's label of the command id, else command_label.
std::string menu_label(std::string_view command_id, std::string_view english_label);
// A command's translated label; "Undo {action}" and "Redo {action}" are built from the action.
std::string command_label(std::string_view english_label);
// An undoable action's translated label; file and field names inside it stay as they are.
std::string action_label(std::string_view english_label);
// A translated label placed inside a sentence: lower case, except in German.
std::string in_sentence(std::string_view label);

}  // namespace folvex_ui::i18n
