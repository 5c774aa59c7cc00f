#pragma once
// The generic docking model: layouts, their queries, the actions that change them and the
// locations that put hidden panels back. Templates over the panel type: only docking code
// includes this header.
#include <algorithm>
#include <expected>
#include <functional>
#include <unordered_set>

#include "folvex/quarn-ui/docking/small_stack.h"
#include "folvex/quarn-ui/docking/types.h"

namespace quarn_ui::docking::model {

using DockResult = std::expected<void, DockError>;

inline std::unexpected<DockError> refuse(DockError::Kind k) {
  return std::unexpected(DockError{k});
}

template <class P>
struct Action {
  struct Move {  // move a present panel next to or into the anchor's group
    P panel{};
    P anchor{};
    Placement<P> placement;
    bool operator==(const Move&) const = default;
  };
  struct Float {  // take a present panel out into a new floating window
    P panel{};
    WindowRect rect;
    bool operator==(const Float&) const = default;
  };
  struct Close {
    P panel{};
    bool operator==(const Close&) const = default;
  };
  struct Activate {  // make it the shown tab, or open its stack entry
    P panel{};
    bool operator==(const Activate&) const = default;
  };
  struct Open {  // add an absent panel as a tab of the anchor's group, or as the first group
    P panel{};
    std::optional<P> anchor;
    bool operator==(const Open&) const = default;
  };
  struct OpenAt {  // add an absent panel at an exact place
    P panel{};
    P anchor{};
    Placement<P> placement;
    bool operator==(const OpenAt&) const = default;
  };
  struct MoveFloating {
    P panel{};
    WindowRect rect;
    bool operator==(const MoveFloating&) const = default;
  };
  struct ResizeSplit {  // path: false = into first, true = into second; empty = the root
    std::vector<bool> path;
    SplitSize size;
    bool operator==(const ResizeSplit&) const = default;
  };
  struct SetStackOpen {
    P panel{};
    bool open = true;
    bool operator==(const SetStackOpen&) const = default;
  };
  struct ResizeStack {
    P panel{};
    std::optional<float> height;
    bool operator==(const ResizeStack&) const = default;
  };

  std::variant<Move, Float, Close, Activate, Open, OpenAt, MoveFloating, ResizeSplit,
               SetStackOpen, ResizeStack>
      v;

  template <class T>
  Action(T t) : v(std::move(t)) {}
  bool operator==(const Action&) const = default;
};

template <class P>
using PermissionFn = std::function<Permissions(const P&)>;

template <class P>
struct Layout {
  std::optional<Node<P>> root;      // the docked tree; none: nothing is docked
  std::vector<Floating<P>> floating;  // creation order

  Layout() = default;
  Layout(const Layout&) = default;
  Layout(Layout&&) noexcept = default;
  Layout& operator=(Layout&&) noexcept = default;
  // Reuses this layout's nodes and lists where the arrangements agree.
  Layout& operator=(const Layout& o);
  bool operator==(const Layout&) const = default;

  // Panels present: docked ones first (pre-order), then floating ones; at most max_panels.
  std::vector<P> panels() const;
  bool contains(const P& panel) const;
  // a and b sit in the same tab group, stack or floating window.
  bool same_group(const P& a, const P& b) const;
  // No error, or the first rule broken.
  DockResult validate() const;

  // Transactional: validates before and after, changes nothing on refusal.
  DockResult apply_with_permissions(Action<P> action,
                                                        const PermissionFn<P>& permissions);
  DockResult apply(Action<P> action);
  // The checks and the change of apply_with_permissions, made in place: for callers that
  // already work on a copy they drop on refusal. already_valid: the caller has just validated
  // this very layout, so the first check is skipped.
  DockResult apply_checked(Action<P> action, const PermissionFn<P>& permissions,
                           bool already_valid = false);
  // In place, without validation or permissions; may leave a partial change on failure.
  DockResult apply_inner(Action<P> action);

  // Removes the panel and returns its entry.
  std::optional<StackEntry<P>> take(const P& panel);
  DockResult insert(StackEntry<P> entry, const P& anchor,
                                        const Placement<P>& placement);

  // Puts an absent panel back at a location; transactional.
  DockResult restore(const P& panel, const Location<P>& location);
  // The layout restore would make, leaving this one as it is.
  std::expected<Layout, DockError> restored(const P& panel, const Location<P>& location,
                                            bool already_valid = false) const;
  // Whether restore would succeed, with the refusal it would make; makes no layout.
  DockResult restore_allowed(const P& panel, const Location<P>& location,
                             bool already_valid = false) const;
  // The work of both: a trial only decides.
  std::expected<std::optional<Layout>, DockError> restored_or_trial(
      const P& panel, const Location<P>& location, bool already_valid, bool trial) const;
};

}  // namespace quarn_ui::docking::model

#include "folvex/quarn-ui/docking/model_queries.h"
#include "folvex/quarn-ui/docking/model_actions.h"
#include "folvex/quarn-ui/docking/model_restore.h"
