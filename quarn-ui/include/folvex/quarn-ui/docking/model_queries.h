/*
 * Walks the docked tree and the floating windows to list, find and check panels. The tree walks
 * share one pattern: pop a node, push a split's second child and then its first, so that groups
 * come up in pre-order. panels and contains both run on visit_panels, which stops at the size
 * limits and so stays bounded on a layout that was not validated. validate is the gate the actions
 * use before and after a change; the pointers from find_group and stack_entry_mut let those
 * actions edit a node in place.
 */
#pragma once
// Read-only queries of a docking layout and its nodes. Walks that carry limits use an explicit
// stack of pending nodes, so deep trees cannot exhaust the call stack.
#include "folvex/quarn-ui/docking/model.h"

namespace quarn_ui::docking::model {

// Appends every panel of a subtree in pre-order.
template <class P>
void node_members(const Node<P>& node, std::vector<P>& out) {
  detail::SmallStack<const Node<P>*> pending(&node);
  while (!pending.empty()) {
    const Node<P>* n = pending.back();
    pending.pop_back();
    if (const auto* s = n->split()) {
      // The first child is pushed last and so popped first: a split of A and (B | C) lists A, B,
      // C.
      pending.push_back(&*s->second);
      pending.push_back(&*s->first);
    } else if (const auto* t = n->tabs()) {
      out.insert(out.end(), t->panels.begin(), t->panels.end());
    } else {
      for (const auto& e : n->stack()->entries) out.push_back(e.panel);
    }
  }
}

// Empty groups are passed over, so nothing is returned only when the whole subtree holds no panel.
template <class P>
std::optional<P> first_panel(const Node<P>& node) {
  detail::SmallStack<const Node<P>*> pending(&node);
  while (!pending.empty()) {
    const Node<P>* n = pending.back();
    pending.pop_back();
    if (const auto* s = n->split()) {
      pending.push_back(&*s->second);
      pending.push_back(&*s->first);
    } else if (const auto* t = n->tabs()) {
      if (!t->panels.empty()) return t->panels.front();
    } else if (!n->stack()->entries.empty()) {
      return n->stack()->entries.front().panel;
    }
  }
  return std::nullopt;
}

// The tab group or stack holding the panel, first in pre-order.
template <class P, class N>
N* find_group(N& node, const P& panel) {
  // N may be a const or a mutable node, so one body serves readers and editors; the pointer
  // returned has the same constness.
  detail::SmallStack<N*> pending(&node);
  while (!pending.empty()) {
    N* n = pending.back();
    pending.pop_back();
    if (auto* s = n->split()) {
      pending.push_back(&*s->second);
      pending.push_back(&*s->first);
    } else if (auto* t = n->tabs()) {
      if (std::ranges::find(t->panels, panel) != t->panels.end()) return n;
    } else {
      for (const auto& e : n->stack()->entries)
        if (e.panel == panel) return n;
    }
  }
  return nullptr;
}

// The panel's stack entry; a panel in a tab group gives none.
template <class P>
StackEntry<P>* stack_entry_mut(Node<P>& node, const P& panel) {
  // The pointer leads into the stack's entry list, so it must not be kept across an insertion or
  // removal there.
  detail::SmallStack<Node<P>*> pending(&node);
  while (!pending.empty()) {
    Node<P>* n = pending.back();
    pending.pop_back();
    if (auto* s = n->split()) {
      pending.push_back(&*s->second);
      // A tab group matches neither branch and is skipped; the walk goes on to the remaining
      // nodes.
      pending.push_back(&*s->first);
    } else if (auto* st = n->stack()) {
      for (auto& e : st->entries)
        if (e.panel == panel) return &e;
    }
  }
  return nullptr;
}

namespace same_group {

// a and b sit in the same tab group or stack of this subtree.
template <class P>
bool in_node(const Node<P>& node, const P& a, const P& b) {
  // Each group is judged alone, so two panels in different groups of one split do not count. When
  // a equals b, the answer is whether the panel is docked in this subtree.
  detail::SmallStack<const Node<P>*> pending(&node);
  while (!pending.empty()) {
    const Node<P>* n = pending.back();
    pending.pop_back();
    if (const auto* s = n->split()) {
      pending.push_back(&*s->second);
      pending.push_back(&*s->first);
    } else if (const auto* t = n->tabs()) {
      const auto& ps = t->panels;
      if (std::ranges::find(ps, a) != ps.end() && std::ranges::find(ps, b) != ps.end())
        return true;
    } else {
      // The flags start afresh for each stack; carried over, they would join panels from two
      // different stacks.
      bool has_a = false, has_b = false;
      for (const auto& e : n->stack()->entries) {
        has_a = has_a || e.panel == a;
        has_b = has_b || e.panel == b;
      }
      if (has_a && has_b) return true;
    }
  }
  return false;
}

}  // namespace same_group

// Visits the panels Layout::panels lists, in its order and within its limits, until visit
// returns true; returns whether it did.
template <class P, class F>
bool visit_panels(const Layout<P>& layout, F&& visit) {
  std::size_t collected = 0;
  // Counts the panel before visiting it. Once max_panels have been visited this gives false
  // without calling visit, so the rest of a long group goes by unseen.
  auto take = [&](const P& p) { return collected < max_panels && (++collected, visit(p)); };
  if (layout.root) {
    detail::SmallStack<const Node<P>*> pending(&*layout.root);
    std::size_t taken = 0;
    // Splits count towards max_nodes as well as groups, just as in validate.
    while (!pending.empty() && taken < max_nodes && collected < max_panels) {
      const Node<P>* n = pending.back();
      pending.pop_back();
      ++taken;
      if (const auto* s = n->split()) {
        pending.push_back(&*s->second);
        pending.push_back(&*s->first);
      } else if (const auto* t = n->tabs()) {
        for (const auto& p : t->panels)
          if (take(p)) return true;
      } else {
        for (const auto& e : n->stack()->entries)
          if (take(e.panel)) return true;
      }
    }
  }
  // Windows beyond max_floating are left out, so panels in them are neither listed nor found by
  // contains.
  const std::size_t windows = std::min(layout.floating.size(), max_floating);
  for (std::size_t i = 0; i < windows && collected < max_panels; ++i)
    for (const auto& p : layout.floating[i].panels)
      if (take(p)) return true;
  return false;
}

template <class P>
Layout<P>& Layout<P>::operator=(const Layout& o) {
  if (this == &o) return *this;
  // Two layouts never share a node, so the tree needs no overlap test.
  if (root && o.root) {
    // Used only when both sides have a tree; otherwise the plain assignment below copies the other
    // tree or clears this one.
    root->assign_disjoint(*o.root);
  } else {
    root = o.root;
  }
  floating = o.floating;
  return *this;
}

template <class P>
std::vector<P> Layout<P>::panels() const {
  std::vector<P> out;
  // Returning false keeps the walk going to its end or to the limits.
  visit_panels(*this, [&](const P& p) {
    out.push_back(p);
    return false;
  });
  return out;
}

template <class P>
bool Layout<P>::contains(const P& panel) const {
  // Stops at the first match.
  return visit_panels(*this, [&](const P& p) { return p == panel; });
}

template <class P>
bool Layout<P>::same_group(const P& a, const P& b) const {
  // A docked panel and a floating one never share a group, so the tree and each window are tested
  // separately.
  if (root && same_group::in_node(*root, a, b)) return true;
  for (const auto& w : floating) {
    if (std::ranges::find(w.panels, a) != w.panels.end() &&
        std::ranges::find(w.panels, b) != w.panels.end())
      return true;
  }
  return false;
}

template <class P>
DockResult Layout<P>::validate() const {
  if (floating.size() > max_floating) return refuse(DockError::TooLarge);
  // One set serves the tree and the floating windows, so a panel that is both docked and floating
  // is reported as a duplicate.
  detail::PanelSet<P> seen;
  auto add = [&](const P& p) -> DockResult {
    // The limit is tested before the insertion, so a panel beyond max_panels gives TooLarge even
    // if it is also a duplicate.
    if (seen.size() >= max_panels) return refuse(DockError::TooLarge);
    if (!seen.insert(p)) return refuse(DockError::DuplicatePanel);
    return {};
  };
  if (root) {
    struct Pending {  // no initialisers: the inline stack stays unset until pushed
      const Node<P>* node;
      std::size_t depth;
    };
    // The root counts as depth 1 and its children as 2, so a tree may be exactly max_depth levels
    // deep.
    detail::SmallStack<Pending> pending(Pending{&*root, 1});
    std::size_t visits = 0;
    while (!pending.empty()) {
      const auto [n, depth] = pending.back();
      pending.pop_back();
      if (visits < SIZE_MAX) ++visits;
      // Tested before the node's contents are read, which bounds the work on an oversized tree.
      if (depth > max_depth || visits > max_nodes) return refuse(DockError::TooLarge);
      if (const auto* s = n->split()) {
        if (!s->size.valid()) return refuse(DockError::InvalidGeometry);
        pending.push_back(Pending{&*s->second, depth + 1});
        pending.push_back(Pending{&*s->first, depth + 1});
      } else if (const auto* t = n->tabs()) {
        if (t->panels.size() > max_group_panels) return refuse(DockError::TooLarge);
        // An empty docked tab group passes if active is 0. With three tabs, active may be 0 to 2
        // and 3 is refused.
        if (t->active >= t->panels.size() && !(t->active == 0 && t->panels.empty()))
          return refuse(DockError::ActiveOutOfBounds);
        for (const auto& p : t->panels)
          if (auto r = add(p); !r) return r;
      } else {
        const auto& entries = n->stack()->entries;
        if (entries.size() > max_group_panels) return refuse(DockError::TooLarge);
        for (const auto& e : entries) {
          // An entry without a height is accepted; only a height that is set has to pass
          // height_ok.
          if (e.height && !height_ok(*e.height)) return refuse(DockError::InvalidGeometry);
          if (auto r = add(e.panel); !r) return r;
        }
      }
    }
  }
  for (const auto& w : floating) {
    // Unlike a docked group, a floating window must hold at least one panel, so the active test
    // below needs no exception for an empty list.
    if (!rect_ok(w.rect) || w.panels.empty()) return refuse(DockError::InvalidGeometry);
    if (w.panels.size() > max_group_panels) return refuse(DockError::TooLarge);
    if (w.active >= w.panels.size()) return refuse(DockError::ActiveOutOfBounds);
    for (const auto& p : w.panels)
      if (auto r = add(p); !r) return r;
  }
  return {};
}

}  // namespace quarn_ui::docking::model
