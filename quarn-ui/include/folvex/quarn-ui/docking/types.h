#pragma once
// The docking model's data: a docked tree of split, tab-group and stack nodes plus floating
// windows, over a panel identity type P (small, copyable, equality-comparable and hashable).
// Every type is a value: copying copies the whole tree, equality is structural.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

// The standard headers fmt/format.h used to bring along here, which sources rely on.
#include <bit>
#include <cmath>
#include <memory>
#include <stdexcept>
#include <system_error>

#include <fmt/core.h>

#include "folvex/quarn-ui/docking/small_stack.h"
#include "folvex/quarn-ui/layout/geometry.h"

namespace quarn_ui::docking::model {

using layout::geometry::max_extent;
using layout::geometry::SplitAxis;
using layout::geometry::SplitSize;

// Limits that keep every walk of a stored or remote layout bounded.
constexpr std::size_t max_floating = 4096;      // floating windows in one layout
constexpr std::size_t max_group_panels = 4096;  // panels in one group, stack or window
constexpr std::size_t max_panels = 4096;        // distinct panels in one layout
constexpr std::size_t max_depth = 64;           // depth of the docked tree, the root is 1
constexpr std::size_t max_nodes = 8192;         // nodes one walk may visit

// Why a docking operation was refused; message() is the text callers show.
struct DockError {
  enum Kind : std::uint8_t {
    TooLarge,
    DuplicatePanel,
    MissingPanel,
    MissingTarget,
    ActiveOutOfBounds,
    InvalidGeometry,
    UnsupportedPlacement,
    NotPermitted,
  };
  Kind kind = TooLarge;

  std::string_view message() const;
  bool operator==(const DockError&) const = default;
};

// Where a dropped panel goes relative to a target group.
enum class Zone : std::uint8_t { Center, Left, Right, Top, Bottom };

// A floating window's position and size in the main window's logical points.
struct WindowRect {
  float x = 0;
  float y = 0;
  float width = 0;
  float height = 0;
  bool operator==(const WindowRect&) const = default;
};

template <class P>
struct StackEntry {
  P panel{};
  bool open = true;               // false: collapsed to its header
  std::optional<float> height;    // body height last set by resizing
  bool operator==(const StackEntry&) const = default;
};

// A heap-held value with value semantics (deep copy, structural equality). Copy-assignment
// reuses the held object through T's own assignment, which must therefore cope with a source
// that lives inside the value it replaces (Node's does).
template <class T>
class Boxed {
 public:
  Boxed() : p_(std::make_unique<T>()) {}
  Boxed(T v) : p_(std::make_unique<T>(std::move(v))) {}
  Boxed(const Boxed& o) : p_(std::make_unique<T>(*o.p_)) {}
  Boxed(Boxed&&) noexcept = default;
  Boxed& operator=(const Boxed& o) {
    if (this == &o) return *this;
    if (p_) {
      *p_ = *o.p_;
    } else {  // moved from: nothing to reuse
      p_ = std::make_unique<T>(*o.p_);
    }
    return *this;
  }
  Boxed& operator=(Boxed&&) noexcept = default;
  T& operator*() { return *p_; }
  const T& operator*() const { return *p_; }
  T* operator->() { return p_.get(); }
  const T* operator->() const { return p_.get(); }
  // Null only once moved from.
  T* get() { return p_.get(); }
  const T* get() const { return p_.get(); }
  bool operator==(const Boxed& o) const { return *p_ == *o.p_; }

 private:
  std::unique_ptr<T> p_;
};

template <class P>
struct Layout;

template <class P>
struct Node {
  struct Split {
    SplitAxis axis = SplitAxis::Horizontal;
    SplitSize size;
    Boxed<Node> first;
    Boxed<Node> second;
    bool operator==(const Split&) const = default;
  };
  // A tab group: panels in tab order, active names the shown tab.
  struct Tabs {
    std::vector<P> panels;
    std::size_t active = 0;
    bool operator==(const Tabs&) const = default;
  };
  // Panels shown at once, top to bottom, each under its own collapsible header.
  struct Stack {
    std::vector<StackEntry<P>> entries;
    bool operator==(const Stack&) const = default;
  };

  std::variant<Split, Tabs, Stack> v;

  Node() : v(Tabs{}) {}
  Node(Split s) : v(std::move(s)) {}
  Node(Tabs t) : v(std::move(t)) {}
  Node(Stack s) : v(std::move(s)) {}
  Node(const Node&) = default;
  Node(Node&&) noexcept = default;
  Node& operator=(Node&&) noexcept = default;
  // Keeps this node's boxes and lists wherever the two trees have the same shape, so copying
  // one layout over another of the same arrangement allocates nothing. A source inside this
  // node's subtree, or one holding this node, is copied out whole first.
  Node& operator=(const Node& o) {
    if (this == &o) return *this;
    if (holds(o) || o.holds(*this)) {
      Node copy(o);
      return *this = std::move(copy);
    }
    assign_disjoint(o);
    return *this;
  }
  bool operator==(const Node&) const = default;

  Split* split() { return std::get_if<Split>(&v); }
  const Split* split() const { return std::get_if<Split>(&v); }
  Tabs* tabs() { return std::get_if<Tabs>(&v); }
  const Tabs* tabs() const { return std::get_if<Tabs>(&v); }
  Stack* stack() { return std::get_if<Stack>(&v); }
  const Stack* stack() const { return std::get_if<Stack>(&v); }

  static Node group(std::vector<P> panels, std::size_t active = 0) {
    return Node(Tabs{std::move(panels), active});
  }
  static Node make_split(SplitAxis axis, SplitSize size, Node first, Node second) {
    return Node(Split{axis, size, std::move(first), std::move(second)});
  }

 private:
  template <class>
  friend struct Layout;

  // Whether n lies strictly below this node.
  bool holds(const Node& n) const {
    if (!split()) return false;
    detail::SmallStack<const Node*> pending(this);
    while (!pending.empty()) {
      const Node* cur = pending.back();
      pending.pop_back();
      if (cur != this && cur == &n) return true;
      if (const auto* s = cur->split()) {
        if (s->second.get()) pending.push_back(s->second.get());
        if (s->first.get()) pending.push_back(s->first.get());
      }
    }
    return false;
  }
  // The copy, for trees that share no node.
  void assign_disjoint(const Node& o) {
    auto* s = split();
    const auto* os = o.split();
    if (s && os && s->first.get() && s->second.get()) {
      s->axis = os->axis;
      s->size = os->size;
      s->first->assign_disjoint(*os->first);
      s->second->assign_disjoint(*os->second);
    } else if (auto* t = tabs(); t && o.tabs()) {
      *t = *o.tabs();  // the list keeps its capacity
    } else if (auto* k = stack(); k && o.stack()) {
      *k = *o.stack();
    } else {
      v = o.v;
    }
  }
};

template <class P>
struct Floating {
  std::vector<P> panels;  // tab order
  std::size_t active = 0;
  WindowRect rect;
  bool operator==(const Floating&) const = default;
};

// How a panel joins a target panel's group.
template <class P>
struct Placement {
  struct Tab {
    std::optional<P> before;  // none: at the end
    bool operator==(const Tab&) const = default;
  };
  struct Split {
    Zone zone = Zone::Center;  // Center: into the group, right after the target
    bool operator==(const Split&) const = default;
  };
  std::variant<Tab, Split> v;

  Placement() = default;
  Placement(Tab t) : v(std::move(t)) {}
  Placement(Split s) : v(s) {}
  static Placement tab(std::optional<P> before = std::nullopt) { return Placement(Tab{before}); }
  static Placement split(Zone z) { return Placement(Split{z}); }
  const Tab* tab_placement() const { return std::get_if<Tab>(&v); }
  const Split* split_placement() const { return std::get_if<Split>(&v); }
  // Tab, or a split into the group: the panel joins the target's group.
  bool joins_group() const { return tab_placement() || split_placement()->zone == Zone::Center; }
  bool operator==(const Placement&) const = default;
};

// Where a hidden panel goes back when it is shown again.
template <class P>
struct Location {
  std::optional<WindowRect> floating;  // it sat in a floating window with this rectangle
  std::optional<P> anchor;             // the panel next to which it is put back
  Placement<P> placement;              // relative to the anchor
  std::optional<SplitSize> size;       // size of the split that held it alone
  std::optional<std::pair<bool, std::optional<float>>> stack;  // its stack entry's open, height
  std::vector<P> sibling;  // panels of the subtree it stood beside
  bool operator==(const Location&) const = default;
};

struct Permissions {
  bool can_move = true;   // may be dragged, moved or floated
  bool can_float = true;  // may be put into a floating window
  bool can_close = true;  // may be closed
  bool can_host = true;   // other panels may join its group
  bool operator==(const Permissions&) const = default;
};

// Value rules shared by validation and the actions.
inline bool height_ok(float h) { return std::isfinite(h) && h >= 0.0f && h <= max_extent; }
inline bool rect_ok(const WindowRect& r) {
  auto bounded = [](float f) { return std::isfinite(f) && std::fabs(f) <= max_extent; };
  return bounded(r.x) && bounded(r.y) && bounded(r.width) && bounded(r.height) && r.width > 0 &&
         r.height > 0;
}

}  // namespace quarn_ui::docking::model

template <>
struct fmt::formatter<quarn_ui::docking::model::DockError> : fmt::formatter<std::string_view> {
  // Defined beside the type, so that this header needs only fmt's core.
  fmt::format_context::iterator format(const quarn_ui::docking::model::DockError &e,
                                       fmt::format_context &ctx) const;
};
