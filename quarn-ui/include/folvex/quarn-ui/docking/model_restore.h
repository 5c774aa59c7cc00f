#pragma once
// Hidden panels: where a docked panel sits, as a location relative to its neighbours, and
// putting a panel back at such a location.
#include "folvex/quarn-ui/docking/model.h"

namespace quarn_ui::docking::model {

// The place of a docked panel within a subtree; none when the subtree does not hold it.
template <class P>
std::optional<Location<P>> node_location(const Node<P>& node, const P& panel) {
  auto in_group = [&](const std::vector<P>& panels) -> std::optional<Location<P>> {
    const auto i = detail::index_of(panels, panel);
    if (!i) return std::nullopt;
    Location<P> loc;
    for (const auto& p : panels) {
      if (p != panel) {
        loc.anchor = p;
        break;
      }
    }
    std::optional<P> before;
    if (*i + 1 < panels.size()) before = panels[*i + 1];
    loc.placement = Placement<P>::tab(before);
    return loc;
  };
  if (const auto* t = node.tabs()) return in_group(t->panels);
  if (const auto* st = node.stack()) {
    auto loc = in_group(detail::entry_panels(st->entries));
    if (loc) {
      const auto& e = *std::ranges::find_if(st->entries,
                                            [&](const auto& x) { return x.panel == panel; });
      loc->stack = std::pair{e.open, e.height};
    }
    return loc;
  }
  const auto& s = *node.split();
  auto loc = node_location(*s.first, panel);
  const bool in_first = loc.has_value();
  if (!loc) loc = node_location(*s.second, panel);
  if (!loc || loc->anchor) return loc;
  // Alone in its group: the other side of this split is its reference.
  const Node<P>& other = in_first ? *s.second : *s.first;
  const auto other_first = first_panel(other);
  if (!other_first) return loc;
  const bool horizontal = s.axis == SplitAxis::Horizontal;
  const Zone zone = in_first ? (horizontal ? Zone::Left : Zone::Top)
                             : (horizontal ? Zone::Right : Zone::Bottom);
  loc->anchor = other_first;
  loc->placement = Placement<P>::split(zone);
  loc->size = s.size;
  loc->sibling.clear();
  node_members(other, loc->sibling);
  return loc;
}

// Replaces the first subtree holding exactly the given panels by a split of it and a new group
// of the panel on the zone's side.
template <class P>
bool restore_around_subtree(Node<P>& node, const P& panel, const detail::PanelSet<P>& set,
                            Zone zone, SplitSize size) {
  detail::SmallStack<Node<P>*> pending(&node);
  std::vector<P> members;  // reused: one allocation for the whole walk
  while (!pending.empty()) {
    Node<P>* n = pending.back();
    pending.pop_back();
    members.clear();
    node_members(*n, members);
    const bool match = members.size() == set.size() &&
                       std::ranges::all_of(members, [&](const P& p) { return set.contains(p); });
    if (match) {
      const auto axis = zone == Zone::Top || zone == Zone::Bottom ? SplitAxis::Vertical
                                                                  : SplitAxis::Horizontal;
      auto fresh = Node<P>::group({panel}, 0);
      Node<P> old = std::move(*n);
      *n = zone == Zone::Left || zone == Zone::Top
               ? Node<P>::make_split(axis, size, std::move(fresh), std::move(old))
               : Node<P>::make_split(axis, size, std::move(old), std::move(fresh));
      return true;
    }
    if (auto* s = n->split()) {
      pending.push_back(&*s->second);
      pending.push_back(&*s->first);
    }
  }
  return false;
}

// Gives the size to the split whose child is the panel alone in a tab group.
template <class P>
bool restore_parent_size(Node<P>& node, const P& panel, SplitSize size) {
  auto alone = [&](const Node<P>& n) {
    const auto* t = n.tabs();
    return t && t->panels.size() == 1 && t->panels.front() == panel;
  };
  detail::SmallStack<Node<P>*> pending(&node);
  while (!pending.empty()) {
    Node<P>* n = pending.back();
    pending.pop_back();
    auto* s = n->split();
    if (!s) continue;
    if (alone(*s->first) || alone(*s->second)) {
      s->size = size;
      return true;
    }
    pending.push_back(&*s->second);
    pending.push_back(&*s->first);
  }
  return false;
}

// Every tab group holding exactly the panel becomes a stack of it.
template <class P>
void restore_stack_kind(Node<P>& node, const P& panel) {
  detail::SmallStack<Node<P>*> pending(&node);
  while (!pending.empty()) {
    Node<P>* n = pending.back();
    pending.pop_back();
    if (auto* s = n->split()) {
      pending.push_back(&*s->second);
      pending.push_back(&*s->first);
    } else if (auto* t = n->tabs(); t && t->panels.size() == 1 && t->panels.front() == panel) {
      *n = Node<P>(typename Node<P>::Stack{{StackEntry<P>{panel, true, std::nullopt}}});
    }
  }
}

namespace detail {

// Visits the nodes of a subtree in pre-order with their depth (the subtree's root has `depth`)
// until visit returns true; returns the node it stopped at.
template <class P, class F>
const Node<P>* visit_depths(const Node<P>& node, std::size_t depth, F&& visit) {
  struct Pending {  // no initialisers: the inline stack stays unset until pushed
    const Node<P>* node;
    std::size_t depth;
  };
  SmallStack<Pending> pending(Pending{&node, depth});
  while (!pending.empty()) {
    const auto [n, d] = pending.back();
    pending.pop_back();
    if (visit(*n, d)) return n;
    if (const auto* s = n->split()) {
      pending.push_back(Pending{&*s->second, d + 1});
      pending.push_back(Pending{&*s->first, d + 1});
    }
  }
  return nullptr;
}

// What restore would refuse once its checks that need no change have passed, decided without
// making the layout. The layout is valid and the panel absent, so the change can break nothing
// but the limits on size and depth, the placement's own rules and the presence of its target.
template <class P>
DockResult restore_trial(const Layout<P>& layout, const Location<P>& location, bool around_subtree,
                         const PanelSet<P>& sibling) {
  // A valid layout holds each panel once, so its groups' sizes add up to the panels present.
  std::size_t present = 0;
  std::size_t nodes = 0;
  if (layout.root) {
    visit_depths(*layout.root, 1, [&](const Node<P>& n, std::size_t) {
      ++nodes;
      if (const auto* t = n.tabs()) present += t->panels.size();
      if (const auto* k = n.stack()) present += k->entries.size();
      return false;
    });
  }
  for (const auto& w : layout.floating) present += w.panels.size();
  const bool panel_free = present < max_panels;
  // A split put in a group's place adds that split and the panel's own group.
  const bool nodes_free = nodes + 2 <= max_nodes;
  const auto fits = [](bool ok) -> DockResult {
    if (!ok) return refuse(DockError::TooLarge);
    return {};
  };

  if (!location.anchor) {  // a window of its own, or the first docked group
    if (location.floating) return fits(layout.floating.size() < max_floating && panel_free);
    return fits(panel_free);
  }
  if (around_subtree) {
    std::size_t depth = 0;
    std::vector<P> members;  // reused: one allocation for the whole walk
    const Node<P>* match = visit_depths(*layout.root, 1, [&](const Node<P>& n, std::size_t d) {
      members.clear();
      node_members(n, members);
      depth = d;
      return members.size() == sibling.size() &&
             std::ranges::all_of(members, [&](const P& p) { return sibling.contains(p); });
    });
    if (!match) return refuse(DockError::MissingTarget);
    // Every node of the subtree moves one level down.
    std::size_t deepest = 0;
    visit_depths(*match, depth + 1, [&](const Node<P>&, std::size_t d) {
      deepest = std::max(deepest, d);
      return false;
    });
    return fits(deepest <= max_depth && nodes_free && panel_free);
  }
  // The panel joins the anchor's group, or a split puts it beside that group.
  const P& anchor = *location.anchor;
  if (const auto* tab = location.placement.tab_placement(); tab && tab->before) {
    if (!layout.same_group(*tab->before, anchor)) return refuse(DockError::MissingTarget);
  }
  const bool joins = location.placement.joins_group();
  for (const auto& w : layout.floating) {
    if (!index_of(w.panels, anchor)) continue;
    if (!joins) return refuse(DockError::UnsupportedPlacement);
    return fits(w.panels.size() < max_group_panels && panel_free);
  }
  // The group find_group picks: the first in pre-order.
  std::size_t depth = 0;
  const auto holds_anchor = [&](const Node<P>& n, std::size_t d) {
    depth = d;
    if (const auto* t = n.tabs()) return index_of(t->panels, anchor).has_value();
    if (const auto* k = n.stack())
      return std::ranges::any_of(k->entries, [&](const auto& e) { return e.panel == anchor; });
    return false;
  };
  const Node<P>* group = layout.root ? visit_depths(*layout.root, 1, holds_anchor) : nullptr;
  if (!group) return refuse(DockError::MissingTarget);
  if (!joins) return fits(depth + 1 <= max_depth && nodes_free && panel_free);
  const std::size_t size =
      group->tabs() ? group->tabs()->panels.size() : group->stack()->entries.size();
  return fits(size < max_group_panels && panel_free);
}

}  // namespace detail

template <class P>
DockResult Layout<P>::restore(const P& panel, const Location<P>& location) {
  auto r = restored(panel, location);
  if (!r) return std::unexpected(r.error());
  *this = std::move(*r);
  return {};
}

template <class P>
std::expected<Layout<P>, DockError> Layout<P>::restored(const P& panel,
                                                        const Location<P>& location,
                                                        bool already_valid) const {
  auto r = restored_or_trial(panel, location, already_valid, false);
  if (!r) return std::unexpected(r.error());
  return std::move(**r);
}

template <class P>
DockResult Layout<P>::restore_allowed(const P& panel, const Location<P>& location,
                                      bool already_valid) const {
  auto r = restored_or_trial(panel, location, already_valid, true);
  if (!r) return std::unexpected(r.error());
  return {};
}

template <class P>
std::expected<std::optional<Layout<P>>, DockError> Layout<P>::restored_or_trial(
    const P& panel, const Location<P>& location, bool already_valid, bool trial) const {
  if (!already_valid) {
    if (auto r = validate(); !r) return std::unexpected(r.error());
  }
  if (contains(panel)) return refuse(DockError::DuplicatePanel);
  if (location.size && !location.size->valid()) return refuse(DockError::InvalidGeometry);
  if (location.stack && location.stack->second && !height_ok(*location.stack->second))
    return refuse(DockError::InvalidGeometry);

  // Refusals that need no change are made before the layout is copied.
  if (location.floating) {
    if (!rect_ok(*location.floating)) return refuse(DockError::InvalidGeometry);
    const bool anchor_floats = location.anchor && std::ranges::any_of(floating, [&](const auto& w) {
      return std::ranges::find(w.panels, *location.anchor) != w.panels.end();
    });
    if (location.anchor && !anchor_floats) return refuse(DockError::MissingTarget);
  } else if (!location.anchor) {
    if (root) return refuse(DockError::MissingTarget);
  } else if (!contains(*location.anchor)) {
    return refuse(DockError::MissingTarget);
  }
  const bool around_subtree = !location.floating && location.anchor &&
                              !location.placement.joins_group() && !location.sibling.empty();
  detail::PanelSet<P> set;
  if (around_subtree) {
    if (location.sibling.size() > max_panels) return refuse(DockError::TooLarge);
    bool repeated = false;
    for (const P& p : location.sibling) repeated = !set.insert(p) || repeated;
    if (repeated || !set.contains(*location.anchor))
      return refuse(DockError::UnsupportedPlacement);
    if (!root) return refuse(DockError::MissingTarget);
  }

  if (trial) {
    if (auto r = detail::restore_trial(*this, location, around_subtree, set); !r)
      return std::unexpected(r.error());
    return std::optional<Layout>{};
  }

  std::optional<Layout> result{*this};
  Layout& copy = *result;
  const auto open_at = [&]() {
    return copy.apply_inner(typename Action<P>::OpenAt{panel, *location.anchor,
                                                       location.placement});
  };
  if (location.floating && !location.anchor) {
    copy.floating.push_back(Floating<P>{{panel}, 0, *location.floating});
  } else if (!location.anchor) {
    copy.root = Node<P>::group({panel}, 0);
  } else if (around_subtree) {
    if (!restore_around_subtree(*copy.root, panel, set, location.placement.split_placement()->zone,
                                location.size.value_or(SplitSize::ratio(0.5f))))
      return refuse(DockError::MissingTarget);
  } else {
    if (auto r = open_at(); !r) return std::unexpected(r.error());
    if (!location.floating && location.size && copy.root)
      restore_parent_size(*copy.root, panel, *location.size);
  }
  if (location.stack && copy.root) {
    restore_stack_kind(*copy.root, panel);
    if (auto* e = stack_entry_mut(*copy.root, panel)) {
      e->open = location.stack->first;
      e->height = location.stack->second;
    }
  }
  if (auto r = copy.validate(); !r) return std::unexpected(r.error());
  return result;
}

}  // namespace quarn_ui::docking::model
