#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "folvex/ui/i18n/i18n.h"

namespace {

namespace i18n = folvex_ui::i18n;

// Threads that first need a language at the same moment share one build of its catalog, and each
// translates into its own current language.
TEST(CatalogThreads, BuildEachCatalogOnceAndKeepTheirOwnLanguage) {
  const char* codes[] = {"de", "ar", "ja", "de", "ar", "ja", "de", "ar"};
  constexpr std::size_t n = std::size(codes);
  std::vector<const i18n::catalog::Catalog*> seen(n);
  std::vector<std::string> undo(n);
  std::vector<i18n::Lang> system(n);
  std::vector<std::thread> threads;
  for (std::size_t i = 0; i < n; ++i) {
    threads.emplace_back([&, i] {
      const i18n::Lang lang = *i18n::Lang::from_code(codes[i]);
      i18n::CURRENT = lang;
      seen[i] = &lang.info().catalog();
      undo[i] = std::string(i18n::t("Undo"));
      system[i] = i18n::detect_system_lang();
    });
  }
  for (auto& t : threads) t.join();
  for (std::size_t i = 0; i < n; ++i) {
    SCOPED_TRACE(codes[i]);
    EXPECT_EQ(seen[i], &i18n::Lang::from_code(codes[i])->info().catalog());
    EXPECT_EQ(undo[i], i18n::t(i18n::Lang::from_code(codes[i])->info().catalog(), "Undo"));
    EXPECT_EQ(system[i], system[0]);
  }
  EXPECT_EQ(undo[0], "Widerrufen");
  EXPECT_EQ(i18n::CURRENT, i18n::Lang{});  // the test's own thread kept English
}

}  // namespace
