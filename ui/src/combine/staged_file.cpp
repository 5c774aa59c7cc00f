// One staged file's small operations: its page choice, taking a new assessment, the unlock
// stamps; and the names the tab uses (extensions a folder walk takes, column labels).
#include <algorithm>
#include <array>
#include <atomic>
#include <cstring>

#include "folvex/print/range.h"
#include "folvex/ui/combine/combine_tab.h"
#include "folvex/ui/i18n/i18n.h"

namespace folvex_ui::combine_ui {

namespace {

std::atomic<std::uint64_t> auth_counter{1};

std::expected<std::vector<std::uint64_t>, std::string> selected(std::size_t pages,
                                                                std::string_view range) {
  auto got = folvex_print::range::select_pages(pages, range, {},
                                              folvex_print::range::PageSubset::All, false);
  if (got) return std::move(*got);
  if (got.error().kind == folvex_print::PrintError::Kind::NoPages)
    return std::unexpected(std::string(i18n::t("No pages selected")));
  return std::unexpected(got.error().message());
}

}  // namespace

Secret::Secret(std::string_view text) : text_(text) {}

Secret::~Secret() { wipe(text_.data(), text_.capacity()); }

void wipe(void* data, std::size_t size) {
  if (data && size) ::explicit_bzero(data, size);
}

std::uint64_t next_auth() { return auth_counter.fetch_add(1, std::memory_order_seq_cst); }

bool blank(std::string_view range) {
  return std::ranges::all_of(range, [](char c) { return c == ' ' || (c >= '\t' && c <= '\r'); });
}

std::expected<std::vector<std::size_t>, std::string> CombineFile::pages_taken() const {
  std::vector<std::size_t> all;
  if (blank(range)) {
    for (std::size_t p = 0; p < pages; ++p) all.push_back(p);
    return all;
  }
  auto got = selected(pages, range);
  if (!got) return std::unexpected(got.error());
  all.assign(got->begin(), got->end());
  return all;
}

RangeCheck CombineFile::checked_range() {
  if (range_check && range_check->first == range) return range_check->second;
  RangeCheck result = std::pair<std::size_t, std::size_t>{pages, 0};
  if (!blank(range)) {
    auto got = selected(pages, range);
    if (got) result = std::pair<std::size_t, std::size_t>{got->size(), got->front()};
    else result = std::unexpected(got.error());
  }
  range_check.emplace(range, result);
  return result;
}

void CombineFile::take(const Assessed& assessed, SharedSecret given) {
  pages = assessed.pages;
  sizes = assessed.sizes;
  problem = assessed.problem;
  access = assessed.access;
  password = std::move(given);
  auth = next_auth();
  warnings.clear();
  if (note) warnings.push_back(*note);
  warnings.insert(warnings.end(), assessed.warnings.begin(), assessed.warnings.end());
  range_check.reset();
}

std::optional<std::string_view> extension_of(std::string_view name) {
  const std::size_t dot = name.rfind('.');
  if (dot == name.npos || dot == 0) return std::nullopt;
  return name.substr(dot + 1);
}

bool combinable(std::string_view extension) {
  static constexpr std::array<std::string_view, 13> kinds = {
      "pdf", "jpg", "jpeg", "png", "tif", "tiff", "bmp", "gif", "jp2", "j2k", "jpx", "txt", "text"};
  return std::ranges::any_of(kinds, [&](std::string_view kind) {
    return kind.size() == extension.size() &&
           std::ranges::equal(kind, extension, [](char a, char b) {
             return a == ((b >= 'A' && b <= 'Z') ? static_cast<char>(b - 'A' + 'a') : b);
           });
  });
}

std::string_view label(SortKey key) {
  switch (key) {
    case SortKey::Name: return i18n::t("File name");
    case SortKey::Pages: return i18n::t("Pages");
    case SortKey::Size: return i18n::t("Size");
    case SortKey::Modified: return i18n::t("Modified");
    case SortKey::Warnings: return i18n::t("Warnings");
  }
  return i18n::t("File name");
}

}  // namespace folvex_ui::combine_ui
