// Applying the frame's one action to the staged list, its selections and the view state.
#include <algorithm>
#include <map>

#include "folvex/ui/app.h"
#include "folvex/ui/canvas/doc_view.h"

namespace folvex_ui {

namespace cu = combine_ui;

namespace {

// Turns a file id into its present index. Selection, focus and anchor hold ids because indices
// shift as files move. No id, or the id of a file that has gone, gives no position.
std::optional<std::size_t> position_of(const std::vector<cu::CombineFile>& files,
                                       std::optional<std::uint64_t> id) {
  if (!id) return std::nullopt;
  const auto at = std::ranges::find(files, *id, &cu::CombineFile::id);
  if (at == files.end()) return std::nullopt;
  return static_cast<std::size_t>(at - files.begin());
}

// A file can show its pages separately when it is open, has no problem, and its checked range
// counts between min_expand_pages and max_expand_pages, both included.
bool expandable(cu::CombineFile& file) {
  if (file.access != cu::Access::Open || file.problem) return false;
  const auto check = file.checked_range();
  return check && check->first >= cu::min_expand_pages && check->first <= cu::max_expand_pages;
}

// Moves the selected files one place up or down, each run of them as a block.
void move_selected(FolvexApp& app, bool up) {
  auto& files = app.combine_files;
  // Looks up whichever file is at position i now, so after a swap the loops below see the new
  // order.
  const auto selected = [&](std::size_t i) { return app.combine.selection.contains(files[i].id); };
  // Looks first for a selected file with an unselected neighbour on the side it would move to.
  // Without one, nothing is recorded and the sort mark stays.
  bool can = false;
  for (std::size_t i = 1; i < files.size(); ++i)
    if (up ? selected(i) && !selected(i - 1) : selected(i - 1) && !selected(i)) can = true;
  if (!can) return;
  app.combine_record();
  if (up) {
    // Running upwards from the front carries a whole run along: with b and c selected, a b c
    // becomes b a c and then b c a. Each selected file moves by one place at most.
    for (std::size_t i = 1; i < files.size(); ++i)
      if (selected(i) && !selected(i - 1)) std::swap(files[i], files[i - 1]);
  } else {
    // The mirror image, from the back. At least two files exist here, since the check above found
    // a pair, so size - 1 cannot wrap.
    for (std::size_t i = files.size() - 1; i >= 1; --i)
      if (selected(i - 1) && !selected(i)) std::swap(files[i], files[i - 1]);
  }
  // The order is now the user's own, so no sort key describes it any longer.
  app.combine.sort.reset();
}

// Moves the focus by s.step places and selects the file it lands on, or with extend the range from
// the anchor. A step of 2 or more can be a move between grid rows, where an expanded file takes up
// several cells.
void step(FolvexApp& app, const cu::act::Step& s) {
  auto& tab = app.combine;
  const auto& files = app.combine_files;
  const std::size_t n = files.size();
  if (n == 0) return;
  std::size_t target = 0;
  if (const auto f = position_of(files, tab.focus)) {
    target = *f;
    const auto& cells = tab.grid_order;
    // More cells than files means that some file is spread over several cells. The row arithmetic
    // must then count cells, not files.
    if (s.step >= 2 && cells.size() > n) {
      std::optional<std::size_t> cell;
      for (std::size_t c = 0; c < cells.size(); ++c)
        if (cells[c] == *f && (s.forward || !cell)) cell = c;
      if (cell) {
        const std::size_t m = cells.size();
        std::size_t c = std::min(*cell, m - 1);
        if (s.forward) {
          // Moves down unless the cell is already in the last row. With 10 cells in rows of 4, the
          // last row starts at 8: cell 6 goes to 9, the last cell, and cell 8 stays.
          if (c < s.step * ((m - 1) / s.step)) c = std::min(m - 1, c + s.step);
        } else if (c >= s.step) {
          c -= s.step;
        }
        target = cells[c];
      }
    } else {
      // At least 1, because the step is a divisor below.
      const std::size_t step = std::max<std::size_t>(s.step, 1);
      if (s.forward) {
        if (*f < step * ((n - 1) / step)) target = std::min(n - 1, *f + step);
      } else if (*f >= step) {
        target = *f - step;
      }
    }
  } else {
    // With no focus, or a focused file that has gone, forward starts at the first file and
    // backward at the last.
    target = s.forward ? 0 : n - 1;
  }
  const std::uint64_t id = files[target].id;
  if (s.extend) {
    // The anchor stays put while extending, so stepping back shrinks the range again. Without an
    // anchor, the range is the target alone.
    const std::size_t a = position_of(files, tab.select_anchor).value_or(target);
    tab.selection.clear();
    for (std::size_t i = std::min(a, target); i <= std::max(a, target); ++i)
      tab.selection.insert(files[i].id);
  } else {
    tab.selection = {id};
    tab.select_anchor = id;
  }
  tab.focus = id;
  tab.scroll_to = id;
}

// The page cells without the removed or with the moved pages, made parts and written back.
void put_items(FolvexApp& app, const std::vector<cu::Part>& old, const std::vector<cu::Item>& items) {
  auto& tab = app.combine;
  // The callback supplies a fresh id from the tab's counter whenever parts_of asks for one.
  auto parts = cu::parts_of(items, old, [&] { return tab.next_id++; });
  // An edit that leaves the parts as they were is dropped before it is recorded, and the page
  // selection survives it.
  if (parts == old) return;
  app.combine_record();
  app.combine_put_parts(std::move(parts));
  // A page is named by its file id and position, and both may now mean something else, so the page
  // selection and anchor are dropped.
  tab.selected_pages.clear();
  tab.page_anchor.reset();
  tab.sort.reset();
}

// Items that are not single pages are not matched, so they stay where they are.
bool moving_page(const cu::Item& item, const std::set<cu::PageRef>& set) {
  const auto* page = std::get_if<cu::PageItem>(&item);
  return page && set.contains({page->id, page->position});
}

// The preview Space opens: the focused or first selected file, at the focused or first selected
// page when it is one of that file's.
std::optional<cu::Preview> preview_of_selection(const std::vector<cu::CombineFile>& files,
                                                const cu::CombineTab& tab) {
  // Sorts pages by the place of their file in the list, then by position. A page whose file has
  // gone sorts behind all others.
  const auto order = [&](const cu::PageRef& p) {
    return std::pair{position_of(files, p.first).value_or(files.size()), p.second};
  };
  std::optional<cu::PageRef> first_page;
  for (const auto& p : tab.selected_pages)
    if (!first_page || order(p) < order(*first_page)) first_page = p;
  const std::optional<cu::PageRef> candidate = tab.page_focus ? tab.page_focus : first_page;
  std::optional<std::uint64_t> target;
  // The file is chosen in this order: the focused file if selected, the first selected file, the
  // file of the focused page if that page is selected, then the file of the first selected page.
  if (tab.focus && tab.selection.contains(*tab.focus)) {
    target = tab.focus;
  } else if (const auto f = std::ranges::find_if(files, [&](const auto& f) { return tab.selection.contains(f.id); });
             f != files.end()) {
    target = f->id;
  } else if (tab.page_focus && tab.selected_pages.contains(*tab.page_focus)) {
    target = tab.page_focus->first;
  } else if (first_page) {
    target = first_page->first;
  }
  const auto at = position_of(files, target);
  if (!at) return std::nullopt;
  const auto& file = files[*at];
  // A locked or faulty file, or one without known page sizes, has no page to show.
  if (file.access != cu::Access::Open || file.problem || !file.sizes || file.sizes->empty())
    return std::nullopt;
  // The page counts only if it belongs to the chosen file. Otherwise the preview opens at the
  // first page, position 0.
  const std::size_t page = candidate && candidate->first == file.id ? candidate->second : 0;
  return cu::Preview{file.id, page, {}, {}};
}

}  // namespace

// Handles a click on a page in the grid. Pages and files are not selected together, so the file
// selection is cleared first, while the focus moves to the page's file.
void FolvexApp::combine_click_page(std::uint64_t id, std::size_t position, cu::Mods mods) {
  auto& tab = combine;
  tab.selection.clear();
  tab.focus = id;
  const cu::PageRef clicked{id, position};
  if (mods.shift && tab.page_anchor) {
    // Lists the pages on show, meaning those of expanded files in list order, so that a range can
    // run across several files.
    std::vector<cu::PageRef> listed;
    for (auto& file : combine_files) {
      if (!tab.expanded.contains(file.id)) continue;
      const auto check = file.checked_range();
      if (!check) continue;
      for (std::size_t p = 0; p < check->first; ++p) listed.emplace_back(file.id, p);
    }
    const auto a = std::ranges::find(listed, *tab.page_anchor);
    const auto b = std::ranges::find(listed, clicked);
    // If the anchor or the clicked page is not listed, the click is treated as one without shift.
    if (a != listed.end() && b != listed.end()) {
      // Shift alone replaces the selection with the range; with command held the range is added.
      // The return leaves the anchor in place, so the next shift click starts from the same page.
      if (!mods.command) tab.selected_pages.clear();
      for (auto i = std::min(a, b); i <= std::max(a, b); ++i) tab.selected_pages.insert(*i);
      return;
    }
  }
  if (mods.command) {
    // erase reports whether the page was selected, which makes this a toggle.
    if (!tab.selected_pages.erase(clicked)) tab.selected_pages.insert(clicked);
  } else {
    tab.selected_pages = {clicked};
  }
  tab.page_anchor = clicked;
}

// Carries out one action in three stages: page and file selections are reconciled, the matching
// branch runs, and split pieces of one input are rejoined unless the action concerned pages.
void FolvexApp::combine_apply_once(cu::TabAction action) {
  auto& tab = combine;
  auto& files = combine_files;
  const std::size_t n = files.size();
  // Remove means the selected pages when no listed file is selected. The files themselves are
  // checked, so leftover ids in the selection do not count.
  if (std::holds_alternative<cu::act::RemoveSelected>(action) && !tab.selected_pages.empty() &&
      std::ranges::none_of(files, [&](const auto& f) { return tab.selection.contains(f.id); }))
    action = cu::act::RemovePages{false, 0, 0};
  if (std::holds_alternative<cu::act::ClickFile>(action) ||
      std::holds_alternative<cu::act::SelectAll>(action) ||
      std::holds_alternative<cu::act::Step>(action))
    tab.selected_pages.clear();
  // Worked out after the replacement above, so a remove that was turned into a page remove counts
  // as a page action.
  const bool page_action = std::holds_alternative<cu::act::ClickPage>(action) ||
                           std::holds_alternative<cu::act::DropPages>(action) ||
                           std::holds_alternative<cu::act::RemovePages>(action);
  std::visit(
      [&](auto& a) {
        using A = std::decay_t<decltype(a)>;
        namespace ca = cu::act;
        if constexpr (std::is_same_v<A, ca::ClickFile>) {
          // This and the returns in the branches below leave only the lambda. The steps after the
          // visit still run.
          if (a.position >= n) return;
          const std::uint64_t id = files[a.position].id;
          if (!a.mods.shift) {
            if (a.mods.command) {
              if (!tab.selection.erase(id)) tab.selection.insert(id);
            } else {
              tab.selection = {id};
            }
            tab.select_anchor = id;
          } else {
            // A shift click selects from the anchor to the clicked file and leaves the anchor
            // alone. Without an anchor, the clicked file is the whole range.
            const std::size_t anchor = position_of(files, tab.select_anchor).value_or(a.position);
            if (!a.mods.command) tab.selection.clear();
            for (std::size_t i = std::min(anchor, a.position); i <= std::max(anchor, a.position); ++i)
              tab.selection.insert(files[i].id);
          }
          tab.focus = id;
        } else if constexpr (std::is_same_v<A, ca::SelectAll>) {
          for (const auto& f : files) tab.selection.insert(f.id);
        } else if constexpr (std::is_same_v<A, ca::Step>) {
          step(*this, a);
        } else if constexpr (std::is_same_v<A, ca::MoveUp>) {
          move_selected(*this, true);
        } else if constexpr (std::is_same_v<A, ca::MoveDown>) {
          move_selected(*this, false);
        } else if constexpr (std::is_same_v<A, ca::RemoveSelected>) {
          // The position is needed after the removal, to select the file that moves into the gap.
          std::optional<std::size_t> first;
          for (std::size_t i = 0; i < n && !first; ++i)
            if (tab.selection.contains(files[i].id)) first = i;
          if (!first) return;
          combine_record();
          // Empties the selection while keeping the ids, so that the erase below does not depend
          // on the set being rebuilt.
          const auto chosen = std::exchange(tab.selection, {});
          std::erase_if(files, [&](const auto& f) { return chosen.contains(f.id); });
          if (!files.empty()) {
            // With files 1 and 2 of 0 to 3 removed, position 1 now holds the former file 3, which
            // is selected. If the end of the list went, the last remaining file is taken.
            const std::uint64_t id = files[std::min(*first, files.size() - 1)].id;
            tab.selection = {id};
            tab.select_anchor = tab.focus = id;
          } else {
            tab.select_anchor.reset();
            tab.focus.reset();
          }
        } else if constexpr (std::is_same_v<A, ca::RemoveFile>) {
          if (!position_of(files, a.id)) return;
          combine_record();
          std::erase_if(files, [&](const auto& f) { return f.id == a.id; });
          tab.selection.erase(a.id);
          if (tab.select_anchor == a.id) tab.select_anchor.reset();
          if (tab.focus == a.id) tab.focus.reset();
        } else if constexpr (std::is_same_v<A, ca::OpenPreview>) {
          if (position_of(files, a.id)) tab.preview = cu::Preview{a.id, 0, {}, {}};
        } else if constexpr (std::is_same_v<A, ca::OpenPreviewAt>) {
          if (position_of(files, a.id)) tab.preview = cu::Preview{a.id, a.page, {}, {}};
        } else if constexpr (std::is_same_v<A, ca::PreviewSelection>) {
          // The current preview is left as it is when the selection offers nothing to show.
          if (auto opened = preview_of_selection(files, tab)) tab.preview = std::move(*opened);
        } else if constexpr (std::is_same_v<A, ca::Expand>) {
          // Collapsing needs no check, but expanding is refused for files that expandable rejects.
          if (!a.on) {
            tab.expanded.erase(a.id);
            tab.scroll_to = a.id;
          } else if (const auto at = position_of(files, a.id); at && expandable(files[*at])) {
            tab.expanded.insert(a.id);
          }
        } else if constexpr (std::is_same_v<A, ca::ExpandAll>) {
          tab.expanded.clear();
          if (a.on) {
            for (auto& f : files)
              if (expandable(f)) tab.expanded.insert(f.id);
          } else {
            tab.scroll_to = tab.focus;
          }
        } else if constexpr (std::is_same_v<A, ca::ClickPage>) {
          combine_click_page(a.id, a.position, a.mods);
        } else if constexpr (std::is_same_v<A, ca::DropPages>) {
          // The list has changed since the drag began its count, so the gap and positions no
          // longer fit and the drop is ignored.
          if (a.revision != tab.revision) return;
          std::set<cu::PageRef> set = tab.selected_pages;
          // Dragging a page outside the selection moves that page alone.
          if (!set.contains({a.id, a.position})) set = {{a.id, a.position}};
          const auto old = combine_parts();
          auto items = cu::items_of(old);
          const std::size_t g = std::min(a.gap, items.size());
          std::size_t k = 0;
          // Counts the moving pages ahead of the gap. They leave their places, so the gap shifts
          // back by that many.
          for (std::size_t i = 0; i < g; ++i) k += moving_page(items[i], set);
          std::vector<cu::Item> moved, kept;
          for (auto& item : items) (moving_page(item, set) ? moved : kept).push_back(item);
          // With A B C D, A and C moving and a gap of 3, k is 2 and B D are kept. The insertion
          // point is 1, which gives B A C D.
          const std::size_t at = std::min(g - k, kept.size());
          kept.insert(kept.begin() + static_cast<std::ptrdiff_t>(at), moved.begin(), moved.end());
          put_items(*this, old, kept);
        } else if constexpr (std::is_same_v<A, ca::RemovePages>) {
          // A single remove takes the named page even if others are selected; otherwise the whole
          // page selection goes.
          std::set<cu::PageRef> set = a.single ? std::set<cu::PageRef>{{a.id, a.position}}
                                               : tab.selected_pages;
          if (set.empty()) return;
          const auto old = combine_parts();
          auto items = cu::items_of(old);
          std::erase_if(items, [&](const cu::Item& item) { return moving_page(item, set); });
          put_items(*this, old, items);
        } else if constexpr (std::is_same_v<A, ca::DropInList>) {
          const auto from = position_of(files, a.id);
          if (a.revision != tab.revision || !from || a.to >= n) return;
          std::set<std::uint64_t> set = tab.selection.contains(a.id) ? tab.selection
                                                                      : std::set{a.id};
          // Dropping onto a file that is itself being moved changes nothing.
          if (set.contains(files[a.to].id)) return;
          // Dragging down lands behind the target and dragging up lands before it: from 1 to 3 is
          // gap 4, from 3 to 1 is gap 1.
          combine_move_to_gap(set, *from < a.to ? a.to + 1 : a.to);
        } else if constexpr (std::is_same_v<A, ca::DropInGrid>) {
          if (a.revision != tab.revision || !position_of(files, a.id)) return;
          std::set<std::uint64_t> set = tab.selection.contains(a.id) ? tab.selection
                                                                      : std::set{a.id};
          combine_move_to_gap(set, a.gap);
        } else if constexpr (std::is_same_v<A, ca::SortBy>) {
          combine_record();
          // Choosing the same key again flips the direction: a stored true passes false to
          // combine_sort. A new key, or a stored false, passes true.
          const bool reverse = tab.sort && tab.sort->first == a.key && tab.sort->second;
          combine_sort(a.key, !reverse);
        } else if constexpr (std::is_same_v<A, ca::Unlock>) {
          std::vector<std::uint64_t> targets;
          const auto locked = [](const cu::CombineFile& f) { return f.access != cu::Access::Open; };
          if (a.single && a.position < n) {
            const std::uint64_t id = files[a.position].id;
            // A click inside the selection asks for all its locked files at once. A click outside
            // selects that file alone, and it is asked for only if locked.
            if (tab.selection.contains(id)) {
              for (const auto& f : files)
                if (tab.selection.contains(f.id) && locked(f)) targets.push_back(f.id);
            } else {
              tab.selection = {id};
              tab.select_anchor = tab.focus = id;
              if (locked(files[a.position])) targets.push_back(id);
            }
          } else if (!a.single) {
            for (const auto& f : files)
              if (tab.selection.contains(f.id) && locked(f)) targets.push_back(f.id);
          }
          combine_ask_password(std::move(targets), a.point);
        }
      },
      action);
  // Whatever the action did, selected files win: the page selection and its anchor go as soon as a
  // file is selected.
  if (!tab.selection.empty()) {
    tab.selected_pages.clear();
    tab.page_anchor.reset();
  }
  // Page edits have already rebuilt the parts through put_items, and a page click changes no
  // order.
  if (page_action) return;
  // Pieces of one input that stand apart are joined again where they meet.
  std::set<std::uint64_t> origins;
  bool shared = false;
  // insert reports false for an origin seen before, so two files from one input set the flag.
  // Without such a pair there is nothing to join.
  for (const auto& f : files) shared |= !origins.insert(f.origin).second;
  if (!shared) return;
  const auto old = combine_parts();
  auto parts = cu::parts_of(cu::items_of(old), old, [&] { return tab.next_id++; });
  // Written back only if the rebuilt parts differ, which is the case when neighbouring pieces were
  // joined.
  if (parts != old) combine_put_parts(std::move(parts));
}

}  // namespace folvex_ui
