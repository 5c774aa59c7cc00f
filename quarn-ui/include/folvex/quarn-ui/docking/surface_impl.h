/*
 * Works out how small and how large a docked subtree may get, and carries a layout of application
 * panels through drawing code that knows only 64-bit keys. Each frame the layout is validated,
 * copied into keys and drawn with wrapped callbacks and content; the resulting actions and panel
 * references are then turned back into panels. The tree walks recurse, so validation has to come
 * before conversion. Tree shape and panel order survive the copy, which keeps indices and split
 * paths meaningful on both sides.
 */
#pragma once
// The templates of surface.h: size limits of a subtree, and the conversion of layouts and
// actions between panels and their keys.
#include <algorithm>
#include <type_traits>

namespace quarn_ui::docking::surface {

// Works bottom up: a group merges its panels' limits, a split adds its sides along its axis and
// intersects them across it. After each merge a maximum below the minimum is raised to it, so the
// minimum wins.
template <class P>
SizeLimits node_limits(const model::Node<P>& node, const DockStyle& style,
                       const std::function<SizeLimits(const P&)>& limits,
                       const std::function<Permissions(const P&)>& permissions) {
  constexpr float top = layout::geometry::max_extent;
  const float g = style.split_gap, h = style.header_height, m = style.min_panel;
  // Sums are made in double and cut at top before narrowing, so adding two unlimited maxima still
  // gives top.
  auto cap = [](double v) { return static_cast<float>(std::min<double>(v, top)); };
  if (const auto* t = node.tabs()) {
    if (t->panels.empty()) return {{0, h}, {top, top}};
    SizeLimits out{{0, 0}, {top, top}};
    // Tabs share one body, so the largest minimum and the smallest maximum hold for all of them:
    // widths of 100 to 300 and 150 to 200 merge to 150 to 200.
    for (const P& p : t->panels) {
      const SizeLimits l = limits(p);
      out.min.width = std::max({out.min.width, l.min.width, m});
      out.min.height = std::max({out.min.height, l.min.height, m});
      out.max.width = std::min(out.max.width, l.max.width);
      out.max.height = std::min(out.max.height, l.max.height);
    }
    // Panels can contradict each other: a minimum of 300 beside a maximum of 200 gives 300 for
    // both.
    out.max.width = std::max(out.max.width, out.min.width);
    out.max.height = std::max(out.max.height, out.min.height);
    // A lone panel whose four permission flags are all false gets no header height.
    const bool headerless =
        t->panels.size() == 1 && permissions(t->panels[0]) == Permissions{false, false, false, false};
    if (!headerless) {
      // Added after the minimum and maximum are reconciled, so both shift alike: a body of 40 to
      // 200 with a header of 26 becomes 66 to 226.
      out.min.height = cap(double{out.min.height} + h);
      out.max.height = cap(double{out.max.height} + h);
    }
    return out;
  }
  if (const auto* s = node.stack()) {
    if (s->entries.empty()) return {{0, 0}, {top, top}};
    SizeLimits out{{0, 0}, {top, top}};
    // Entries are piled up, so heights add while widths merge as for tabs. With a header of 26 and
    // a panel minimum of 40, one open and one closed entry need 26 + 40 + 26 = 92. Panels' maximum
    // heights are not consulted; the stack's stays at top.
    double height = 0;
    for (const auto& e : s->entries) {
      const SizeLimits l = limits(e.panel);
      out.min.width = std::max({out.min.width, l.min.width, m});
      out.max.width = std::min(out.max.width, l.max.width);
      height += h;
      if (e.open) height += std::max(l.min.height, m);
    }
    out.min.width = cap(out.min.width);
    out.max.width = std::max(out.max.width, out.min.width);
    out.min.height = cap(height);
    return out;
  }
  const auto& sp = *node.split();
  const SizeLimits a = node_limits(*sp.first, style, limits, permissions);
  const SizeLimits b = node_limits(*sp.second, style, limits, permissions);
  SizeLimits out;
  if (sp.axis == model::SplitAxis::Horizontal) {
    // Side by side, widths add with the gap: minimums of 100 and 60 with a gap of 4 give 164.
    // Heights must suit both sides.
    out.min = {cap(double{a.min.width} + b.min.width + g), std::max(a.min.height, b.min.height)};
    out.max = {cap(double{a.max.width} + b.max.width + g), std::min(a.max.height, b.max.height)};
  } else {
    out.min = {std::max(a.min.width, b.min.width), cap(double{a.min.height} + b.min.height + g)};
    out.max = {std::min(a.max.width, b.max.width), cap(double{a.max.height} + b.max.height + g)};
  }
  // Across the axis one side's maximum can lie below the other's minimum, so it is raised here
  // too.
  out.max.width = cap(std::max(out.max.width, out.min.width));
  out.max.height = cap(std::max(out.max.height, out.min.height));
  return out;
}

namespace detail {

// Q cannot be deduced, so callers name both types. The callable is used once per panel and is
// therefore passed down as it is, never forwarded.
template <class P, class Q, class F>
model::Node<Q> convert_node(const model::Node<P>& node, F&& f) {
  if (const auto* t = node.tabs()) {
    std::vector<Q> panels;
    panels.reserve(t->panels.size());
    for (const P& p : t->panels) panels.push_back(f(p));
    return model::Node<Q>::group(std::move(panels), t->active);
  }
  if (const auto* s = node.stack()) {
    typename model::Node<Q>::Stack out;
    out.entries.reserve(s->entries.size());
    for (const auto& e : s->entries) out.entries.push_back({f(e.panel), e.open, e.height});
    return model::Node<Q>(std::move(out));
  }
  const auto& sp = *node.split();
  return model::Node<Q>::make_split(sp.axis, sp.size, convert_node<P, Q>(*sp.first, f),
                                    convert_node<P, Q>(*sp.second, f));
}

// Validation in show_customized sees panels, not keys, so PanelKey must give distinct panels
// distinct keys and be reversible.
template <class P>
model::Node<Key> key_node(const model::Node<P>& node) {
  return convert_node<P, Key>(node, [](const P& p) { return PanelKey<P>::key(p); });
}
template <class P>
model::Node<P> panel_node(const model::Node<Key>& node) {
  return convert_node<Key, P>(node, [](Key k) { return PanelKey<P>::panel(k); });
}

// A tab placement without a following panel stays without one; a split placement refers to no
// panel, so its zone is enough.
template <class P, class Q, class F>
model::Placement<Q> map_placement(const model::Placement<P>& placement, F&& f) {
  if (const auto* t = placement.tab_placement()) {
    std::optional<Q> before;
    if (t->before) before = f(*t->before);
    return model::Placement<Q>::tab(before);
  }
  return model::Placement<Q>::split(placement.split_placement()->zone);
}

template <class P, class Q, class F>
model::Action<Q> map_action(const model::Action<P>& action, F&& f) {
  using A = model::Action<P>;
  using B = model::Action<Q>;
  return std::visit(
      [&](const auto& a) -> B {
        using T = std::decay_t<decltype(a)>;
        if constexpr (std::is_same_v<T, typename A::Move>) {
          return typename B::Move{f(a.panel), f(a.anchor), map_placement<P, Q>(a.placement, f)};
        } else if constexpr (std::is_same_v<T, typename A::Float>) {
          return typename B::Float{f(a.panel), a.rect};
        } else if constexpr (std::is_same_v<T, typename A::Close>) {
          return typename B::Close{f(a.panel)};
        } else if constexpr (std::is_same_v<T, typename A::Activate>) {
          return typename B::Activate{f(a.panel)};
        } else if constexpr (std::is_same_v<T, typename A::Open>) {
          std::optional<Q> anchor;
          if (a.anchor) anchor = f(*a.anchor);
          return typename B::Open{f(a.panel), anchor};
        } else if constexpr (std::is_same_v<T, typename A::OpenAt>) {
          return typename B::OpenAt{f(a.panel), f(a.anchor), map_placement<P, Q>(a.placement, f)};
        } else if constexpr (std::is_same_v<T, typename A::MoveFloating>) {
          return typename B::MoveFloating{f(a.panel), a.rect};
        } else if constexpr (std::is_same_v<T, typename A::ResizeSplit>) {
          // The path names a split by position, not by panel. It fits the application's layout
          // because convert_node keeps the tree's shape.
          return typename B::ResizeSplit{a.path, a.size};
        } else if constexpr (std::is_same_v<T, typename A::SetStackOpen>) {
          return typename B::SetStackOpen{f(a.panel), a.open};
        } else {
          // Takes whatever alternative is not named above, so a new action type needs its own
          // branch before this one.
          return typename B::ResizeStack{f(a.panel), a.height};
        }
      },
      action.v);
}

// The application's content seen through keys.
template <class P>
class KeyedContent final : public DockContent<Key> {
 public:
  explicit KeyedContent(DockContent<P>& inner) : inner_(inner) {}
  void body(Frame& frame, const Key& k) override { inner_.body(frame, PanelKey<P>::panel(k)); }
  std::string label(Frame& frame, const Key& k, std::string_view title, const DockStyle& style,
                    Rgba colour) override {
    return inner_.label(frame, PanelKey<P>::panel(k), title, style, colour);
  }
  std::string action_label(Frame& frame, std::string_view text, const DockStyle& style,
                           Rgba colour) override {
    return inner_.action_label(frame, text, style, colour);
  }
  void panel_menu(Frame& frame, const Key& k) override {
    inner_.panel_menu(frame, PanelKey<P>::panel(k));
  }
  float group_header_width(std::span<const Key> panels, const Key& active,
                           bool floating) override {
    // The hook's span points into this local vector, so it is valid only during the call.
    const auto ps = to_panels(panels);
    return inner_.group_header_width(ps, PanelKey<P>::panel(active), floating);
  }
  void group_header(Frame& frame, std::span<const Key> panels, const Key& active,
                    bool floating) override {
    const auto ps = to_panels(panels);
    inner_.group_header(frame, ps, PanelKey<P>::panel(active), floating);
  }

 private:
  static std::vector<P> to_panels(std::span<const Key> keys) {
    std::vector<P> out;
    out.reserve(keys.size());
    for (Key k : keys) out.push_back(PanelKey<P>::panel(k));
    return out;
  }
  // Not owned: the application's content must outlive this adapter, which show_customized keeps on
  // its stack for one frame.
  DockContent<P>& inner_;
};

}  // namespace detail

template <class P>
DockOutput<P> DockArea<P>::show_customized(Frame& frame, const model::Layout<P>& layout,
                                           const DockStyle& style, const Callbacks<P>& callbacks,
                                           DockContent<P>& content) const {
  DockOutput<P> out;
  // Checked here, before any walk of the tree, so the conversion below is bounded.
  if (auto r = layout.validate(); !r) {
    // A refused layout draws nothing and yields no actions; ending the drags keeps one begun on an
    // earlier layout from carrying on.
    cancel_drag(frame, id);
    out.error = r.error();
    return out;
  }
  detail::KeyLayout keyed;
  if (layout.root) keyed.root = detail::key_node(*layout.root);
  keyed.floating.reserve(layout.floating.size());
  for (const auto& w : layout.floating) {
    std::vector<Key> panels;
    panels.reserve(w.panels.size());
    for (const P& p : w.panels) panels.push_back(PanelKey<P>::key(p));
    // The active index needs no conversion, since the keys are in the panels' order.
    keyed.floating.push_back({std::move(panels), w.active, w.rect});
  }
  const auto to_panel = [](Key k) { return PanelKey<P>::panel(k); };
  // The wrappers are never empty themselves, so all three callbacks must be set: calling an empty
  // std::function throws. They capture by reference, which is enough as they are used within this
  // call.
  Callbacks<Key> keyed_callbacks{
      [&](const Key& k) { return callbacks.title(to_panel(k)); },
      [&](const Key& k) { return callbacks.permissions(to_panel(k)); },
      [&](const Key& k) { return callbacks.limits(to_panel(k)); },
  };
  std::optional<Key> focus;
  if (focus_request) focus = PanelKey<P>::key(*focus_request);
  detail::KeyedContent<P> keyed_content(content);
  detail::KeyOutput o = detail::show_keyed(frame, exclusions, id, focus, keyed, style,
                                           keyed_callbacks, keyed_content);
  out.actions.reserve(o.actions.size());
  // Order is kept, as a later action may depend on an earlier one having been applied.
  for (const auto& a : o.actions) out.actions.push_back(detail::map_action<Key, P>(a, to_panel));
  if (o.released_group) out.released_group = {{to_panel(o.released_group->first), o.released_group->second}};
  if (o.focused) out.focused = to_panel(*o.focused);
  if (o.dragging_group) out.dragging_group = to_panel(*o.dragging_group);
  out.error = o.error;
  return out;
}

}  // namespace quarn_ui::docking::surface
