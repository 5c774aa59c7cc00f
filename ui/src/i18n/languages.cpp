/*
 * Holds the table of interface languages and turns a row's embedded catalog text into a searchable
 * catalog the first time that row is asked for it. Every row carries its own plural rule, and the
 * catalog is built with the number of forms that rule can return.
 */
#include <cstddef>

#include "folvex/ui/i18n/i18n.h"
#include "folvex_catalogs.h"

namespace folvex_ui::i18n {
namespace {

// The embedded bytes of a catalog, without the terminating NUL of the literal.
template <std::size_t N>
constexpr std::string_view embedded_text(const char (&bytes)[N]) {
  return std::string_view(bytes, N - 1);
}

}  // namespace

// Lang::from_code makes a Lang from the row's position here. The English row has no catalog text:
// the source strings are English already, and t() returns the source when it finds no translation.
constinit const std::array<LangInfo, language_count> LANGUAGES = {{
    {"en", "English", {}, plural_one_other, {}, false},
    {"ja", "日本語", embedded_text(embedded::catalog_ja), plural_none, {}, false},
    {"zh-hans", "简体中文", embedded_text(embedded::catalog_zh_hans), plural_none, {}, false},
    {"zh-hant", "繁體中文", embedded_text(embedded::catalog_zh_hant), plural_none, {}, false},
    {"cs", "Čeština", embedded_text(embedded::catalog_cs), plural_cs, {}, false},
    {"pt-br", "Português (Brasil)", embedded_text(embedded::catalog_pt_br), plural_fr, {}, false},
    {"de", "Deutsch", embedded_text(embedded::catalog_de), plural_one_other, {}, false},
    {"es", "Español", embedded_text(embedded::catalog_es), plural_one_other, {}, false},
    {"fr", "Français", embedded_text(embedded::catalog_fr), plural_fr, {}, false},
    {"ru", "Русский", embedded_text(embedded::catalog_ru), plural_russian, {}, false},
    {"bg", "Български", embedded_text(embedded::catalog_bg), plural_one_other, {}, false},
    {"te", "తెలుగు", embedded_text(embedded::catalog_te), plural_one_other, {}, false},
    {"hu", "Magyar", embedded_text(embedded::catalog_hu), plural_one_other, {}, false},
    {"uk", "Українська", embedded_text(embedded::catalog_uk), plural_russian, {}, false},
    {"it", "Italiano", embedded_text(embedded::catalog_it), plural_one_other, {}, false},
    {"ar", "العربية", embedded_text(embedded::catalog_ar), plural_arabic, {}, true},
    {"pl", "Polski", embedded_text(embedded::catalog_pl), plural_polish, {}, false},
}};

const catalog::Catalog& LangInfo::catalog() const {
  // Concurrent first callers wait for one build. If the build throws, the flag stays unset and the
  // next call tries again.
  std::call_once(catalog_cell.once_, [this] {
    catalog_cell.built_.emplace(catalog::build(code, catalog_text, plural_form_count(plural), rtl));
  });
  return *catalog_cell.built_;
}

}  // namespace folvex_ui::i18n
