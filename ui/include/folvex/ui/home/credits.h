#pragma once
// The About box's credits: the contributors view (sortable, a grab bag of names or a table) and
// the models view, both drawn from tables built into the program.
#include <compare>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace folvex_platform::window {
class Frame;
}

namespace folvex_ui::credits {

struct Contributor {
  std::string_view login;
  std::string_view first;  // first commit date as shown; may be empty
  std::string_view last;
  std::optional<std::string_view> display_name;
  std::optional<std::string_view> real_name;
  std::uint64_t prs = 0, commits = 0, added = 0, deleted = 0, bin_added = 0, bin_deleted = 0;
};

struct ModelCredit {
  std::string_view company, model, version;
  std::uint64_t commits = 0, added = 0, deleted = 0;
};

// What the views show: the two tables and their commit totals.
struct Tables {
  std::span<const Contributor> contributors;
  std::span<const ModelCredit> models;
  std::uint64_t contributor_commits = 0;
  std::uint64_t model_commits = 0;
};
// The tables built into this copy.
const Tables& built_in();

enum class SortKey : std::uint8_t {
  Name, MergedPrs, Commits, LinesAdded, LinesDeleted, LineDelta, BinaryAdded, BinaryRemoved,
  FirstCommit, LastCommit,
};
inline constexpr int sort_key_count = 10;
enum class NameStyle : std::uint8_t { Username, DisplayName, RealName };

// The contributors view's settings, kept in the toolkit's per-widget memory.
struct View {
  SortKey sort = SortKey::FirstCommit;
  bool ascending = true;
  NameStyle names = NameStyle::Username;
  bool table = false;
  bool operator==(const View&) const = default;
};

std::string_view long_name(SortKey key);
std::string_view short_name(SortKey key);
bool ascending_by_default(SortKey key);  // the direction chosen with the key

// The name shown for the style: "@login", or the display or real name when there is one.
std::string shown_name(const Contributor& c, NameStyle names);
std::weak_ordering compare(const Contributor& a, const Contributor& b, NameStyle names,
                           SortKey key);
std::vector<const Contributor*> sorted(std::span<const Contributor> rows, const View& view);
std::string summary(const Contributor& c);

// 1234567 → "1,234,567".
std::string group(std::uint64_t n);
// "+1,000", "−1,000" (U+2212).
std::string signed_delta(__int128 d);

void contributors_ui(folvex_platform::window::Frame& frame, const Tables& tables = built_in());
void models_ui(folvex_platform::window::Frame& frame, const Tables& tables = built_in());
// The table layout's body; heading clicks change `view` (seen from the next frame).
void table(folvex_platform::window::Frame& frame, std::span<const Contributor* const> rows,
           View& view);

}  // namespace folvex_ui::credits
