// The toast texts that name the pages a page command changed.
#include "folvex/ui/app/page_changes.h"

#include <algorithm>
#include <vector>

#include <fmt/format.h>

#include "folvex/ui/i18n/i18n.h"

namespace folvex_ui {

namespace {

std::vector<std::size_t> distinct(std::span<const std::size_t> pages) {
  std::vector<std::size_t> out(pages.begin(), pages.end());
  std::ranges::sort(out);
  out.erase(std::unique(out.begin(), out.end()), out.end());
  return out;
}

}  // namespace

std::string page_numbers_text(std::span<const std::size_t> pages) {
  const std::vector<std::size_t> sorted = distinct(pages);
  std::string out;
  const auto add = [&](std::size_t first, std::size_t last) {
    if (!out.empty()) out += ", ";
    out += first == last ? fmt::format("{}", first + 1)
                         : fmt::format("{}\xE2\x80\x93{}", first + 1, last + 1);
  };
  for (std::size_t i = 0; i < sorted.size();) {
    std::size_t j = i;
    while (j + 1 < sorted.size() && sorted[j + 1] == sorted[j] + 1) ++j;
    if (j - i >= 2) {
      add(sorted[i], sorted[j]);
    } else {
      for (std::size_t k = i; k <= j; ++k) add(sorted[k], sorted[k]);
    }
    i = j + 1;
  }
  return out;
}

std::string page_change_text(PageChange change, std::span<const std::size_t> pages) {
  // The text lists the pages instead of counting them, so its form only tells one page from
  // several: 21 pages must not take the singular that some languages give to 21.
  const std::uint64_t n = std::min<std::uint64_t>(distinct(pages).size(), 2);
  std::string form;
  switch (change) {
    case PageChange::Rotated:
      form = i18n::trn(i18n::CURRENT, n, "Rotated page {pages}", "Rotated pages {pages}");
      break;
    case PageChange::Deleted:
      form = i18n::trn(i18n::CURRENT, n, "Deleted page {pages}", "Deleted pages {pages}");
      break;
    case PageChange::Duplicated:
      form = i18n::trn(i18n::CURRENT, n, "Duplicated page {pages}", "Duplicated pages {pages}");
      break;
  }
  const std::string numbers = page_numbers_text(pages);
  return i18n::fmt(form, {{"pages", numbers}});
}

}  // namespace folvex_ui
