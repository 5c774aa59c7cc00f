// The credits' ordering and number texts, and the tables this copy was built with.
#include "folvex/ui/home/credits.h"

#include <algorithm>
#include <array>

#include "folvex/platform/icu.h"
#include "folvex/ui/i18n/i18n.h"

namespace folvex_ui::credits {

// Supplies the credit tables and the rules by which their contributors are named, compared, sorted
// and written as text. A view's sort key picks a row of heading names and a default direction, and
// also the comparison that sorted runs. The comparison itself is in ascending order; sorted
// applies the direction and breaks ties. The number helpers feed both the summary text and the
// cells of the credits views.
const Tables& built_in() {
  // The build supplies no credit data yet; the views say so.
  static const Tables tables{};
  return tables;
}

namespace {

struct KeyNames {
  std::string_view long_name, short_name;
  bool ascending;
};
// Indexed by the value of SortKey, so the rows must stand in the order of its enumerators. Counts
// start with the largest first, names and dates in ascending order.
constexpr std::array<KeyNames, sort_key_count> keys = {{
    {"Name (A–Z)", "Name", true},
    {"Merged PRs", "PRs", false},
    {"Commits", "Commits", false},
    {"Lines added", "+LOC", false},
    {"Lines deleted", "\u2212LOC", false},
    {"Line delta", "\u0394LOC", false},
    {"Binary assets added", "+Bin", false},
    {"Binary assets removed", "\u2212Bin", false},
    {"First commit", "First", true},
    {"Last commit", "Last", true},
}};

// There is no range check: a key read from stored bytes must be checked against sort_key_count
// first.
const KeyNames& names_of(SortKey key) { return keys[static_cast<std::size_t>(key)]; }

// Leading @ signs are dropped so that a login shown for want of a name sorts among the names:
// "@Ann" compares as "ann". If lowering the case fails, the text is compared as it is.
std::string folded_name(const Contributor& c, NameStyle style) {
  std::string name = shown_name(c, style);
  std::string_view s = name;
  while (s.starts_with('@')) s.remove_prefix(1);
  auto lower = folvex_platform::icu::to_lower(s);
  return lower ? *lower : std::string(s);
}

// In ascending order a missing date comes after every known one, where plain text comparison would
// put the empty string first.
std::weak_ordering dates(std::string_view a, std::string_view b) {
  if (a.empty() != b.empty()) return a.empty() ? std::weak_ordering::greater : std::weak_ordering::less;
  return a <=> b;
}

// 128 bits hold the difference of any two 64-bit counts, whichever is larger.
__int128 delta(const Contributor& c) {
  return static_cast<__int128>(c.added) - static_cast<__int128>(c.deleted);
}

}  // namespace

std::string_view long_name(SortKey key) { return names_of(key).long_name; }
std::string_view short_name(SortKey key) { return names_of(key).short_name; }
bool ascending_by_default(SortKey key) { return names_of(key).ascending; }

// A contributor without the chosen kind of name is shown by login; a missing display name does not
// fall back to the real name.
std::string shown_name(const Contributor& c, NameStyle names) {
  if (names == NameStyle::DisplayName && c.display_name) return std::string(*c.display_name);
  if (names == NameStyle::RealName && c.real_name) return std::string(*c.real_name);
  return "@" + std::string(c.login);
}

std::weak_ordering compare(const Contributor& a, const Contributor& b, NameStyle names,
                           SortKey key) {
  switch (key) {
    case SortKey::Name: return folded_name(a, names) <=> folded_name(b, names);
    case SortKey::MergedPrs: return a.prs <=> b.prs;
    case SortKey::Commits: return a.commits <=> b.commits;
    case SortKey::LinesAdded: return a.added <=> b.added;
    case SortKey::LinesDeleted: return a.deleted <=> b.deleted;
    case SortKey::LineDelta: return delta(a) <=> delta(b);
    case SortKey::BinaryAdded: return a.bin_added <=> b.bin_added;
    case SortKey::BinaryRemoved: return a.bin_deleted <=> b.bin_deleted;
    case SortKey::FirstCommit: return dates(a.first, b.first);
    case SortKey::LastCommit: return dates(a.last, b.last);
  }
  return std::weak_ordering::equivalent;
}

// The result points into rows, which must outlive it.
std::vector<const Contributor*> sorted(std::span<const Contributor> rows, const View& view) {
  std::vector<const Contributor*> out;
  out.reserve(rows.size());
  for (const auto& row : rows) out.push_back(&row);
  std::ranges::stable_sort(out, [&](const Contributor* a, const Contributor* b) {
    auto order = compare(*a, *b, view.names, view.sort);
    // Only the chosen key is reversed. Ties are settled afterwards by name and then login, both
    // ascending, so two people with 5 commits each keep their order when the direction flips.
    if (!view.ascending) order = 0 <=> order;
    if (order == 0) order = compare(*a, *b, view.names, SortKey::Name);
    if (order == 0) order = a->login <=> b->login;
    return order < 0;
  });
  return out;
}

std::string group(std::uint64_t n) {
  std::string digits = std::to_string(n);
  std::string out;
  out.reserve(digits.size() + digits.size() / 3);
  for (std::size_t i = 0; i < digits.size(); ++i) {
    // A comma goes in where a multiple of three digits remains: for 1234567 before the digits at 1
    // and 4, giving 1,234,567. The test on i keeps 123 from starting with a comma.
    if (i > 0 && (digits.size() - i) % 3 == 0) out += ',';
    out += digits[i];
  }
  return out;
}

// Zero is written "+0", and a negative value gets the true minus sign, not a hyphen.
std::string signed_delta(__int128 d) {
  // The magnitude of any difference of two u64 values fits in a u64.
  if (d >= 0) return "+" + group(static_cast<std::uint64_t>(d));
  return "\u2212" + group(static_cast<std::uint64_t>(-d));
}

std::string summary(const Contributor& c) {
  const auto date = [](std::string_view s) { return s.empty() ? std::string_view("\u2014") : s; };
  const std::string prs = group(c.prs), commits = group(c.commits), added = group(c.added),
                    deleted = group(c.deleted), d = signed_delta(delta(c)),
                    bin_added = std::to_string(c.bin_added),
                    bin_deleted = std::to_string(c.bin_deleted);
  // The names in braces must match the keys listed below, in translations too.
  return i18n::fmt(i18n::t("@{login}: {prs} PRs, {commits} commits, +{added} / \u2212{deleted} "
                           "lines (\u0394 {delta}), +{bin_added} / \u2212{bin_deleted} binary "
                           "assets, {first} \u2013 {last}"),
                   {{"login", c.login},
                    {"prs", prs},
                    {"commits", commits},
                    {"added", added},
                    {"deleted", deleted},
                    {"delta", d},
                    {"bin_added", bin_added},
                    {"bin_deleted", bin_deleted},
                    {"first", date(c.first)},
                    {"last", date(c.last)}});
}

}  // namespace folvex_ui::credits
