// The list's, toolbar's and status line's texts and rules, free of drawing.
#include "folvex/ui/combine/list_model.h"

#include <algorithm>
#include <fmt/format.h>
#include <map>

#include "folvex/ui/i18n/i18n.h"

namespace folvex_ui::combine_ui {

std::string size_text(std::uint64_t bytes) {
  if (bytes < 1024) return fmt::format("{} bytes", bytes);
  if (bytes < 1024 * 1024) return fmt::format("{:.1f} KB", static_cast<double>(bytes) / 1024.0);
  return fmt::format("{:.1f} MB", static_cast<double>(bytes) / (1024.0 * 1024.0));
}

std::vector<bool> duplicates(const std::vector<CombineFile>& files) {
  DuplicateIndex index;
  std::vector<bool> out;
  out.reserve(files.size());
  for (const auto& f : files) index.add(f, out);
  return out;
}

// Appends exactly one flag per call and may turn earlier ones on, so the files must be added in
// row order with the same `flags` each time. Rows of one origin alone are not duplicates: name and
// length equal with origins 1, 1, 2 give false, false, and then all three true.
void DuplicateIndex::add(const CombineFile& file, std::vector<bool>& flags) {
  // The inputs by name and length; a key held by two inputs marks every row of both.
  const std::size_t at = flags.size();
  // A file without bytes counts as length 0, so two of them with the same name and different
  // origins match.
  auto [found, made] = inputs_.try_emplace({file.name, file.bytes ? file.bytes->size() : 0});
  Input& input = found->second;
  if (made) {
    input.origin = file.origin;
    input.first = at;
    flags.push_back(false);
    return;
  }
  // Listed before the marking loop below, which thereby sets this row's own flag too.
  input.more.push_back(at);
  flags.push_back(input.several);
  if (input.several || input.origin == file.origin) return;
  // The rows of the key are marked once, when its second input arrives; later rows mark
  // themselves.
  input.several = true;
  flags[input.first] = true;
  for (const std::size_t row : input.more) flags[row] = true;
}

// Selected pages win over selected files, so the label names what is the narrower choice.
std::string remove_label(const std::vector<CombineFile>& files,
                         const std::set<std::uint64_t>& selection, std::size_t selected_pages) {
  if (selected_pages == 1) return std::string(i18n::t("Remove page"));
  if (selected_pages > 1)
    return i18n::fmt(i18n::t("Remove {n} pages"), {{"n", fmt::format("{}", selected_pages)}});
  // Counted over the files, not taken from the size of `selection`: an id with no file left in the
  // list adds nothing.
  std::size_t count = 0;
  const CombineFile* one = nullptr;
  for (const auto& f : files)
    if (selection.contains(f.id)) {
      ++count;
      one = &f;
    }
  if (count == 0) return std::string(i18n::t("Remove"));
  if (count == 1) return i18n::fmt(i18n::t("Remove {name}"), {{"name", one->name}});
  return i18n::fmt(i18n::t("Remove {n} files"), {{"n", fmt::format("{}", count)}});
}

// True when some selected row has an unselected one above it. Selected, unselected, selected can
// move; selected, selected, unselected cannot, as the block is already at the top.
bool can_move_up(const std::vector<bool>& selected) {
  const auto gap = std::ranges::find(selected, false);
  return gap != selected.end() && std::find(gap, selected.end(), true) != selected.end();
}

// The same test from the end: some selected row needs an unselected one below it.
bool can_move_down(const std::vector<bool>& selected) {
  const auto gap = std::ranges::find(selected.rbegin(), selected.rend(), false);
  return gap != selected.rend() && std::find(gap, selected.rend(), true) != selected.rend();
}

StatusTexts status_texts(const std::vector<CombineFile>& files, const std::vector<RangeCheck>& checks) {
  StatusCount count;
  // `checks` may be shorter than `files`; a row without a check adds no pages.
  for (std::size_t i = 0; i < files.size(); ++i)
    count.add(files[i], i < checks.size() ? &checks[i] : nullptr);
  return count.texts();
}

namespace {

// Adds `origin` to a sorted list; false when it was there already.
bool insert_sorted(std::vector<std::uint64_t>& list, std::uint64_t origin) {
  // Origins that arrive in rising order are appended without a search.
  if (list.empty() || origin > list.back()) {
    list.push_back(origin);
    return true;
  }
  const auto at = std::ranges::lower_bound(list, origin);
  if (at != list.end() && *at == origin) return false;
  list.insert(at, origin);
  return true;
}

}  // namespace

void StatusCount::add(const CombineFile& f, const RangeCheck* check) {
  // An input staged in several rows counts once as a file and once for its bytes, while the pages
  // below add up per row. The insert comes first in the test, so an input without bytes is still
  // counted.
  if (insert_sorted(inputs_, f.origin) && f.bytes) bytes_ += f.bytes->size();
  if (check && check->has_value()) pages_ += (*check)->first;
  // Also by origin: two rows of one input with bad ranges are one file needing attention.
  if (f.problem || (check && !*check)) insert_sorted(attention_, f.origin);
}

StatusTexts StatusCount::texts() const {
  const auto lang = i18n::CURRENT;
  StatusTexts out;
  out.summary = fmt::format("{} \u00b7 {} \u00b7 {}", i18n::trn(lang, inputs_.size(), "1 file", "{n} files"),
                            i18n::trn(lang, pages_, "1 page", "{n} pages"), size_text(bytes_));
  if (!attention_.empty())
    out.attention = i18n::trn(lang, attention_.size(), "1 file needs attention",
                              "{n} files need attention");
  return out;
}

// Can be negative in a very narrow tab; default_widths puts a floor under it.
float width_basis(float available, float spacing) {
  return available - list_handle_width - 6 * spacing;
}

// Name and Warnings share what the three fixed columns leave, 55 to 45. With 400 left they get 220
// and 180; at the floor of 260 they get 143 and 120, since 117 is below the minimum for Warnings.
std::array<float, 5> default_widths(float basis) {
  const float fixed = fixed_column_widths[1] + fixed_column_widths[2] + fixed_column_widths[3];
  const float w = std::max(basis - fixed, 260.0f);
  std::array<float, 5> widths = fixed_column_widths;
  widths[static_cast<std::size_t>(SortKey::Name)] = std::max(0.55f * w, 140.0f);
  widths[static_cast<std::size_t>(SortKey::Warnings)] = std::max(0.45f * w, 120.0f);
  return widths;
}

// Gives no order when the move changes nothing or the result would not hold each column exactly
// once.
std::optional<std::array<SortKey, 5>> moved_columns(const std::array<SortKey, 5>& order,
                                                    const heading_act::Move& move) {
  if (move.dragged == move.target) return std::nullopt;
  std::vector<SortKey> rest;
  for (const SortKey k : order)
    if (k != move.dragged) rest.push_back(k);
  // The place is found after the dragged column is taken out, so no shift needs correcting. With A
  // B C D E, dragging A after C searches B C D E, finds C at 1, adds 1 and gives B C A D E.
  const auto target = std::ranges::find(rest, move.target);
  std::size_t at = target == rest.end() ? rest.size()
                                        : static_cast<std::size_t>(target - rest.begin()) + move.after;
  rest.insert(rest.begin() + static_cast<std::ptrdiff_t>(at), move.dragged);
  if (rest.size() != 5) return std::nullopt;
  std::array<SortKey, 5> out{};
  unsigned seen = 0;
  for (std::size_t i = 0; i < 5; ++i) {
    out[i] = rest[i];
    seen |= 1u << static_cast<unsigned>(rest[i]);
  }
  // Five entries set all five low bits only if none repeats, so this rejects an order with a
  // column twice and another lost.
  if (seen != 0x1f) return std::nullopt;
  return out;
}

}  // namespace folvex_ui::combine_ui
