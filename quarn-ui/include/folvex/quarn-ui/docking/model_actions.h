/*
 * Carries an Action out as edits of the docked tree and the floating windows.
 * apply_with_permissions validates, asks the permission function, runs apply_inner on a copy,
 * validates the copy and only then moves it over the layout; apply_checked takes the same steps on
 * the layout itself. Most moves and openings come down to two edits: take removes a panel and
 * hands back its StackEntry, and insert places an entry beside or into the anchor's group. The
 * edits check little themselves, so a size limit overrun or a duplicate shows up only in the
 * closing validate.
 */
#pragma once
// The actions that change a docking layout, the tree edits they are made of, the permission test
// and the transactional wrapper.
#include "folvex/quarn-ui/docking/model.h"

namespace quarn_ui::docking::model {

namespace detail {

// Gives the first match, or nothing when the panel is absent. Several callers dereference the
// result directly, which they may do only where the panel is known to be in the list.
template <class P>
std::optional<std::size_t> index_of(const std::vector<P>& panels, const P& panel) {
  const auto it = std::ranges::find(panels, panel);
  if (it == panels.end()) return std::nullopt;
  return static_cast<std::size_t>(it - panels.begin());
}

// Removes index i of a tab list and keeps `active` on the tab that was shown, or on the tab
// that took the removed one's place.
template <class P>
void remove_tab(std::vector<P>& panels, std::size_t& active, std::size_t i) {
  // The shown tab is remembered by value because its index may shift once an earlier tab is
  // erased.
  std::optional<P> was_active;
  if (active < panels.size()) was_active = panels[active];
  const P removed = panels[i];
  panels.erase(panels.begin() + static_cast<std::ptrdiff_t>(i));
  const std::size_t n = panels.size();
  // With A, B, C and C shown, removing A finds C again at 1. Removing C itself (i = 2) leaves two
  // tabs, so active becomes min(2, 1) = 1, which is B. An emptied list gets 0.
  if (!was_active || n == 0 || *was_active == removed) {
    active = n == 0 ? 0 : std::min(i, n - 1);
  } else {
    // The lookup must succeed: the shown panel was in the list and differs from the one erased.
    active = *index_of(panels, *was_active);
  }
}

// Where a joining panel goes in a group's list.
template <class P>
std::size_t join_position(const std::vector<P>& panels, const P& anchor,
                          const Placement<P>& placement) {
  // Callers test joins_group() first, so a split placement seen here is one that joins the group;
  // it goes right behind the anchor. The anchor must be in the list, since the lookup is
  // dereferenced.
  if (placement.split_placement()) return *index_of(panels, anchor) + 1;
  if (const auto& before = placement.tab_placement()->before) {
    // A `before` panel that is not in this list is passed over and the newcomer goes to the end;
    // apply_inner refuses such a target earlier.
    if (auto i = index_of(panels, *before)) return *i;
  }
  return panels.size();
}

// Gives a stack the plain panel list join_position works on. Positions match the entries one for
// one, so the result can be used as an index into them.
template <class P>
std::vector<P> entry_panels(const std::vector<StackEntry<P>>& entries) {
  std::vector<P> out;
  out.reserve(entries.size());
  for (const auto& e : entries) out.push_back(e.panel);
  return out;
}

}  // namespace detail

// Rebuilds a subtree without the panel; empty groups anywhere in it are pruned and a split that
// keeps one child is replaced by it.
template <class P>
std::optional<Node<P>> remove_node(Node<P> node, const P& panel,
                                   std::optional<StackEntry<P>>& out) {
  // Both children are searched even after a hit, so a panel held by several groups leaves each of
  // them, while `out` keeps the entry found first in pre-order.
  if (auto* s = node.split()) {
    auto first = remove_node(std::move(*s->first), panel, out);
    auto second = remove_node(std::move(*s->second), panel, out);
    // The children were moved out for the recursive calls, so the split's boxes hold moved-from
    // nodes until they are filled again here.
    if (first && second) {  // both kept: back into the split's own boxes, no allocation
      *s->first = std::move(*first);
      *s->second = std::move(*second);
      return node;
    }
    // When neither child is left, `second` is empty too and the loss passes up to the parent
    // split.
    if (first) return first;
    return second;
  }
  if (auto* t = node.tabs()) {
    if (auto i = detail::index_of(t->panels, panel)) {
      detail::remove_tab(t->panels, t->active, *i);
      // A tab has no open flag or height of its own, so it leaves as an open entry without a
      // height.
      if (!out) out = StackEntry<P>{panel, true, std::nullopt};
    }
    if (t->panels.empty()) return std::nullopt;
    return node;
  }
  auto& entries = node.stack()->entries;
  const auto it = std::ranges::find_if(entries, [&](const auto& e) { return e.panel == panel; });
  if (it != entries.end()) {
    // The entry is copied before the erase so that its open flag and height survive a move to
    // another stack.
    if (!out) out = *it;
    entries.erase(it);
  }
  if (entries.empty()) return std::nullopt;
  return node;
}

// Puts the entry next to or into the docked group holding the anchor.
template <class P>
bool insert_node(Node<P>& node, const StackEntry<P>& entry, const P& anchor,
                 const Placement<P>& placement) {
  // The pointer refers to the node inside the tree, so assigning through it replaces the group
  // where it stands and the parent split needs no change.
  Node<P>* group = find_group(node, anchor);
  if (!group) return false;
  if (!placement.joins_group()) {
    const Zone zone = placement.split_placement()->zone;
    // Left and Right divide horizontally, Top and Bottom vertically; Left and Top put the new
    // group first. Dropping X at the Left of group G gives a horizontal split of X then G, half
    // each.
    const auto axis = zone == Zone::Top || zone == Zone::Bottom ? SplitAxis::Vertical
                                                                : SplitAxis::Horizontal;
    // The new group is a tab group, so only the panel is carried over; the entry's open flag and
    // height are dropped.
    auto fresh = Node<P>::group({entry.panel}, 0);
    // The old group has to be moved out before *group is overwritten, because it becomes a child
    // of the split that replaces it.
    Node<P> old = std::move(*group);
    const bool fresh_first = zone == Zone::Left || zone == Zone::Top;
    *group = fresh_first ? Node<P>::make_split(axis, SplitSize::ratio(0.5f), std::move(fresh),
                                               std::move(old))
                         : Node<P>::make_split(axis, SplitSize::ratio(0.5f), std::move(old),
                                               std::move(fresh));
    return true;
  }
  if (auto* t = group->tabs()) {
    // The joining panel becomes the shown tab, whichever tab was shown before.
    const std::size_t pos = detail::join_position(t->panels, anchor, placement);
    t->panels.insert(t->panels.begin() + static_cast<std::ptrdiff_t>(pos), entry.panel);
    t->active = pos;
  } else {
    // A stack takes the whole entry, so a panel moved between stacks keeps its open flag and
    // height.
    auto& entries = group->stack()->entries;
    const std::size_t pos = detail::join_position(detail::entry_panels(entries), anchor, placement);
    entries.insert(entries.begin() + static_cast<std::ptrdiff_t>(pos), entry);
  }
  return true;
}

// Shows the panel in its docked group: the active tab, or its stack entry opened.
template <class P>
bool activate(Node<P>& node, const P& panel) {
  Node<P>* group = find_group(node, panel);
  if (!group) return false;
  if (auto* t = group->tabs()) {
    // find_group has just found the panel in this group, so the lookup cannot come back empty.
    t->active = *detail::index_of(t->panels, panel);
  } else {
    for (auto& e : group->stack()->entries)
      if (e.panel == panel) e.open = true;
  }
  return true;
}

namespace detail {

// remove_node's result made in place, for the usual tree: the panel in exactly one group and no
// group empty, so only that group and the split above it change. False, changing nothing, for
// any other tree.
template <class P>
bool take_in_place(std::optional<Node<P>>& root, const P& panel,
                   std::optional<StackEntry<P>>& out) {
  struct Pending {  // no initialisers: the inline stack stays unset until pushed
    Node<P>* node;
    Node<P>* parent;
  };
  Pending hit{nullptr, nullptr};
  // Counts the groups that hold the panel. The walk only reads, so any return before the edit
  // below leaves the tree untouched.
  std::size_t hits = 0;
  SmallStack<Pending> pending(Pending{&*root, nullptr});
  while (!pending.empty()) {
    const Pending cur = pending.back();
    pending.pop_back();
    Node<P>* n = cur.node;
    if (auto* s = n->split()) {
      pending.push_back(Pending{&*s->second, n});
      pending.push_back(Pending{&*s->first, n});
      continue;
    }
    bool holds = false;
    if (auto* t = n->tabs()) {
      // An empty group anywhere sends the caller to remove_node, which prunes such groups as it
      // rebuilds.
      if (t->panels.empty()) return false;
      holds = index_of(t->panels, panel).has_value();
    } else {
      const auto& entries = n->stack()->entries;
      if (entries.empty()) return false;
      holds = std::ranges::any_of(entries, [&](const auto& e) { return e.panel == panel; });
    }
    // The first holder is kept together with its parent, since an emptied group makes the parent
    // split collapse.
    if (holds && ++hits == 1) hit = cur;
  }
  // No holder counts as success with `out` still empty; two or more return false, because the
  // panel must then leave several groups.
  if (hits != 1) return hits == 0;  // none: remove_node keeps the tree as it is
  Node<P>& group = *hit.node;
  bool emptied = false;
  if (auto* t = group.tabs()) {
    remove_tab(t->panels, t->active, *index_of(t->panels, panel));
    out = StackEntry<P>{panel, true, std::nullopt};
    emptied = t->panels.empty();
  } else {
    auto& entries = group.stack()->entries;
    const auto it = std::ranges::find_if(entries, [&](const auto& e) { return e.panel == panel; });
    out = *it;
    entries.erase(it);
    emptied = entries.empty();
  }
  if (!emptied) return true;
  // Without a parent the emptied group was the whole docked tree, so nothing stays docked.
  if (!hit.parent) {
    root.reset();
    return true;
  }
  // The split keeps its other child, taken out of the split before the split is replaced.
  auto& s = *hit.parent->split();
  // The address tells which child was emptied. In a split of A and (B | C), taking A makes the
  // parent node itself become B | C. `group` and `s` must not be used after the assignment, as the
  // split that owned them is gone.
  Node<P> kept = std::move(&*s.first == &group ? *s.second : *s.first);
  *hit.parent = std::move(kept);
  return true;
}

}  // namespace detail

template <class P>
std::optional<StackEntry<P>> Layout<P>::take(const P& panel) {
  std::optional<StackEntry<P>> out;
  // take_in_place returns false only with the tree unchanged, so remove_node can start from the
  // whole tree.
  if (root && !detail::take_in_place(root, panel, out)) {
    Node<P> old = std::move(*root);
    root = remove_node(std::move(old), panel, out);
  }
  // A docked hit ends the search, so floating windows are looked at only when the tree did not
  // hold the panel.
  if (out) return out;
  for (auto& w : floating) {
    if (auto i = detail::index_of(w.panels, panel)) {
      detail::remove_tab(w.panels, w.active, *i);
      out = StackEntry<P>{panel, true, std::nullopt};
      break;
    }
  }
  // A window that lost its last panel is dropped after the loop, since erasing from `floating`
  // would disturb the iteration. validate refuses an empty window.
  if (out) std::erase_if(floating, [](const Floating<P>& w) { return w.panels.empty(); });
  return out;
}

template <class P>
DockResult Layout<P>::insert(StackEntry<P> entry, const P& anchor, const Placement<P>& placement) {
  for (auto& w : floating) {
    if (!detail::index_of(w.panels, anchor)) continue;
    // A floating window is a single tab list without a tree, so a placement that would split it is
    // refused.
    if (!placement.joins_group()) return refuse(DockError::UnsupportedPlacement);
    const std::size_t pos = detail::join_position(w.panels, anchor, placement);
    w.panels.insert(w.panels.begin() + static_cast<std::ptrdiff_t>(pos), entry.panel);
    w.active = pos;
    return {};
  }
  // A layout with no docked tree and an anchor found nowhere get the same refusal.
  if (!root || !insert_node(*root, entry, anchor, placement))
    return refuse(DockError::MissingTarget);
  return {};
}

template <class P>
DockResult Layout<P>::apply_inner(Action<P> action) {
  using A = Action<P>;
  // The docked tree is tried first, then the floating windows.
  auto activate_panel = [&](const P& panel) -> DockResult {
    if (root && activate(*root, panel)) return {};
    for (auto& w : floating) {
      if (auto i = detail::index_of(w.panels, panel)) {
        w.active = *i;
        return {};
      }
    }
    return refuse(DockError::MissingPanel);
  };
  auto move = [&](const P& panel, const P& anchor, const Placement<P>& placement) -> DockResult {
    // Taking the panel out would remove its own anchor, so this is refused before anything
    // changes.
    if (panel == anchor) return refuse(DockError::UnsupportedPlacement);
    if (!contains(anchor)) return refuse(DockError::MissingTarget);
    if (const auto* tab = placement.tab_placement(); tab && tab->before) {
      // Being placed before itself means staying put, which is accepted when the panel is already
      // in the anchor's group.
      if (*tab->before == panel) {
        if (same_group(panel, anchor)) return {};
        return refuse(DockError::UnsupportedPlacement);
      }
      if (!same_group(*tab->before, anchor)) return refuse(DockError::MissingTarget);
    }
    // The panel leaves before its new position is worked out. Moving A before C in A, B, C leaves
    // B, C; C is at 1, so the result is B, A, C with A shown.
    auto entry = take(panel);
    if (!entry) return refuse(DockError::MissingPanel);
    return insert(std::move(*entry), anchor, placement);
  };
  auto fresh = [](const P& panel) { return StackEntry<P>{panel, true, std::nullopt}; };

  if (auto* a = std::get_if<typename A::Move>(&action.v)) {
    return move(a->panel, a->anchor, a->placement);
  }
  if (auto* a = std::get_if<typename A::Float>(&action.v)) {
    // The rectangle is tested before take, so a bad one is refused with the layout unchanged.
    if (!rect_ok(a->rect)) return refuse(DockError::InvalidGeometry);
    if (!take(a->panel)) return refuse(DockError::MissingPanel);
    floating.push_back(Floating<P>{{a->panel}, 0, a->rect});
    return {};
  }
  if (auto* a = std::get_if<typename A::Close>(&action.v)) {
    if (!take(a->panel)) return refuse(DockError::MissingPanel);
    return {};
  }
  if (auto* a = std::get_if<typename A::Activate>(&action.v)) {
    return activate_panel(a->panel);
  }
  if (auto* a = std::get_if<typename A::Open>(&action.v)) {
    // Opening a panel that is already present only shows it where it is; the anchor is ignored.
    if (contains(a->panel)) return activate_panel(a->panel);
    if (a->anchor) {
      for (auto& w : floating) {
        if (detail::index_of(w.panels, *a->anchor)) {
          w.panels.push_back(a->panel);
          w.active = w.panels.size() - 1;
          return {};
        }
      }
      if (root && insert_node(*root, fresh(a->panel), *a->anchor, Placement<P>::tab()))
        return {};
      return refuse(DockError::MissingTarget);
    }
    // An opening without an anchor works only while nothing is docked; floating windows do not
    // stand in its way.
    if (root) return refuse(DockError::MissingTarget);
    root = Node<P>::group({a->panel}, 0);
    return {};
  }
  if (auto* a = std::get_if<typename A::OpenAt>(&action.v)) {
    if (contains(a->panel)) return move(a->panel, a->anchor, a->placement);
    if (const auto* tab = a->placement.tab_placement(); tab && tab->before) {
      // Tested here because insert would put the panel at the end of the group instead of
      // refusing.
      if (!same_group(*tab->before, a->anchor)) return refuse(DockError::MissingTarget);
    }
    return insert(fresh(a->panel), a->anchor, a->placement);
  }
  if (auto* a = std::get_if<typename A::MoveFloating>(&action.v)) {
    if (!rect_ok(a->rect)) return refuse(DockError::InvalidGeometry);
    for (auto& w : floating) {
      if (detail::index_of(w.panels, a->panel)) {
        // The rectangle belongs to the window, so the other panels in it move along.
        w.rect = a->rect;
        return {};
      }
    }
    return refuse(DockError::MissingPanel);
  }
  if (auto* a = std::get_if<typename A::ResizeSplit>(&action.v)) {
    // The root has depth 1, so a path of n steps ends at depth n + 1. A path of max_depth steps
    // would end below the deepest level validate accepts.
    if (a->path.size() >= max_depth) return refuse(DockError::TooLarge);
    if (!a->size.valid()) return refuse(DockError::InvalidGeometry);
    if (!root) return refuse(DockError::MissingTarget);
    Node<P>* n = &*root;
    // The path {false, true} goes to the root's first child, then to that node's second child,
    // which must itself be a split to be resized.
    for (const bool second : a->path) {
      auto* s = n->split();
      if (!s) return refuse(DockError::MissingTarget);
      n = second ? &*s->second : &*s->first;
    }
    auto* s = n->split();
    if (!s) return refuse(DockError::MissingTarget);
    s->size = a->size;
    return {};
  }
  if (auto* a = std::get_if<typename A::SetStackOpen>(&action.v)) {
    // Only stack entries qualify: a panel in a tab group or a floating window is refused as
    // missing.
    StackEntry<P>* e = root ? stack_entry_mut(*root, a->panel) : nullptr;
    if (!e) return refuse(DockError::MissingPanel);
    e->open = a->open;
    return {};
  }
  // ResizeStack is the one alternative left, so the pointer is not tested. An action type added to
  // the variant needs its own branch above this line.
  auto* a = std::get_if<typename A::ResizeStack>(&action.v);
  if (a->height && !height_ok(*a->height)) return refuse(DockError::InvalidGeometry);
  StackEntry<P>* e = root ? stack_entry_mut(*root, a->panel) : nullptr;
  if (!e) return refuse(DockError::MissingPanel);
  // An empty height is stored as well and clears the one set before.
  e->height = a->height;
  return {};
}

// Whether the panels named by the action allow it.
template <class P>
bool permitted(const Action<P>& action, const PermissionFn<P>& permissions) {
  using A = Action<P>;
  auto joining = [&](const P& panel, const P& anchor, const Placement<P>& placement) {
    if (!permissions(panel).can_move) return false;
    // The anchor is asked only when the panel joins its group; splitting beside it needs no
    // can_host.
    return !placement.joins_group() || permissions(anchor).can_host;
  };
  if (auto* a = std::get_if<typename A::Move>(&action.v))
    return joining(a->panel, a->anchor, a->placement);
  if (auto* a = std::get_if<typename A::OpenAt>(&action.v))
    return joining(a->panel, a->anchor, a->placement);
  if (auto* a = std::get_if<typename A::Float>(&action.v)) {
    const Permissions p = permissions(a->panel);
    return p.can_float && p.can_move;
  }
  if (auto* a = std::get_if<typename A::Close>(&action.v)) return permissions(a->panel).can_close;
  // The opened panel itself is not asked, only the anchor that would host it.
  if (auto* a = std::get_if<typename A::Open>(&action.v))
    return !a->anchor || permissions(*a->anchor).can_host;
  if (auto* a = std::get_if<typename A::MoveFloating>(&action.v))
    return permissions(a->panel).can_move;
  // Activate, ResizeSplit, SetStackOpen and ResizeStack need no permission.
  return true;
}

template <class P>
DockResult Layout<P>::apply_with_permissions(Action<P> action,
                                             const PermissionFn<P>& permissions) {
  if (auto r = validate(); !r) return r;
  // An empty permission function skips the test altogether.
  if (permissions && !permitted(action, permissions)) return refuse(DockError::NotPermitted);
  Layout copy = *this;
  if (auto r = copy.apply_inner(std::move(action)); !r) return r;
  // Catches what the edit let through, such as a group grown past max_group_panels. The copy is
  // then dropped and this layout stays as it was.
  if (auto r = copy.validate(); !r) return r;
  *this = std::move(copy);
  return {};
}

template <class P>
DockResult Layout<P>::apply_checked(Action<P> action, const PermissionFn<P>& permissions,
                                    bool already_valid) {
  if (!already_valid) {
    if (auto r = validate(); !r) return r;
  }
  if (permissions && !permitted(action, permissions)) return refuse(DockError::NotPermitted);
  if (auto r = apply_inner(std::move(action)); !r) return r;
  // A refusal here leaves the changed layout in place, so the caller must discard it.
  return validate();
}

template <class P>
DockResult Layout<P>::apply(Action<P> action) {
  // The null pointer becomes an empty std::function, which turns the permission test off.
  return apply_with_permissions(std::move(action), nullptr);
}

}  // namespace quarn_ui::docking::model
