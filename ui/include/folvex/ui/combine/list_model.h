#pragma once
// What the Combine tab's list, toolbar and status line work out without drawing: size texts,
// duplicate flags, the remove label, the move rules, the status texts, the columns' default
// widths and a heading's column move.
#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <variant>
#include <vector>

#include "folvex/ui/combine/combine_tab.h"

namespace folvex_ui::combine_ui {

// A Pages field takes at most this many bytes: a longer text would only list pages by the
// billion on the UI thread.
constexpr std::size_t max_range_bytes = 1024;
// The list's measures in points.
constexpr float list_row_height = 32;
constexpr float list_heading_height = 26;
constexpr float list_handle_width = 18;
// The data columns' minimum widths and the three fixed defaults, by key.
constexpr std::array<float, 5> min_column_widths = {120, 110, 60, 80, 100};
constexpr std::array<float, 5> fixed_column_widths = {0, 170, 84, 110, 0};
constexpr std::array<SortKey, 5> default_column_order = {
    SortKey::Name, SortKey::Pages, SortKey::Size, SortKey::Modified, SortKey::Warnings};

// "1023 bytes", "1.0 KB", "3.0 MB" (not translated).
std::string size_text(std::uint64_t bytes);

// For each file: another file of another input has the same name and byte length.
std::vector<bool> duplicates(const std::vector<CombineFile>& files);

// The same flags kept as files are appended to the end of the list, so that a row landing costs
// only its own key.
class DuplicateIndex {
 public:
  // The file at position `flags.size()`: its flag is appended, and the flags of the earlier rows
  // it makes duplicates are set.
  void add(const CombineFile& file, std::vector<bool>& flags);

 private:
  // One name and length: whether a second input holds it, and its rows (the first kept in
  // place, so that a key of one row allocates nothing beyond its entry).
  struct Input {
    std::uint64_t origin = 0;
    bool several = false;
    std::size_t first = 0;
    std::vector<std::size_t> more;
  };
  std::map<std::pair<std::string, std::size_t>, Input> inputs_;
};

// The remove button's label: by the selected pages when there are some, else by the files.
std::string remove_label(const std::vector<CombineFile>& files,
                         const std::set<std::uint64_t>& selection, std::size_t selected_pages);

// Whether Move up / Move down would change the order, by the selected flags in list order.
bool can_move_up(const std::vector<bool>& selected);
bool can_move_down(const std::vector<bool>& selected);

// The status line: "{n} files · {p} pages · {size}", and "{n} files need attention" when some do.
struct StatusTexts {
  std::string summary;
  std::optional<std::string> attention;
};
StatusTexts status_texts(const std::vector<CombineFile>& files, const std::vector<RangeCheck>& checks);

// The status line's counts kept as files are appended to the end of the list.
class StatusCount {
 public:
  // One more file and its range check (none when it has no check).
  void add(const CombineFile& file, const RangeCheck* check);
  StatusTexts texts() const;

 private:
  // Sorted origins: staged files bring ever larger ones, so most land at the end unallocated.
  std::vector<std::uint64_t> inputs_, attention_;
  std::uint64_t bytes_ = 0;
  std::size_t pages_ = 0;
};

// The width basis of the default widths: the list's width less the handle and the spacing.
float width_basis(float available, float spacing);
// The default widths by key for a basis: File name and Warnings share what is left 55 : 45.
std::array<float, 5> default_widths(float basis);

// What a heading asks for.
namespace heading_act {
struct Sort { SortKey key = SortKey::Name; };
struct Move { SortKey dragged = SortKey::Name, target = SortKey::Name; bool after = false; };
struct Reset {};
}  // namespace heading_act
using HeadingAction = std::variant<heading_act::Sort, heading_act::Move, heading_act::Reset>;

// The column order after a heading move; none when it would not hold each key once.
std::optional<std::array<SortKey, 5>> moved_columns(const std::array<SortKey, 5>& order,
                                                    const heading_act::Move& move);

}  // namespace folvex_ui::combine_ui
