#pragma once
// Short builders of docking layouts over int panels for the model's tests.
#include <string_view>

#include "folvex/quarn-ui/docking/model.h"

namespace quarn_ui::docking::testing {

using namespace quarn_ui::docking::model;
using L = Layout<int>;
using N = Node<int>;
using A = Action<int>;
using Pl = Placement<int>;

inline N tabs(std::vector<int> panels, std::size_t active = 0) {
  return N::group(std::move(panels), active);
}
inline N hsplit(N a, N b, SplitSize s = SplitSize::ratio(0.5f)) {
  return N::make_split(SplitAxis::Horizontal, s, std::move(a), std::move(b));
}
inline N vsplit(N a, N b, SplitSize s = SplitSize::ratio(0.5f)) {
  return N::make_split(SplitAxis::Vertical, s, std::move(a), std::move(b));
}
inline N stack(std::vector<StackEntry<int>> entries) {
  return N(N::Stack{std::move(entries)});
}
inline L docked(N root) {
  L l;
  l.root = std::move(root);
  return l;
}
inline Floating<int> window(std::vector<int> panels, std::size_t active = 0,
                            WindowRect rect = {10, 10, 300, 200}) {
  return Floating<int>{std::move(panels), active, rect};
}

// The text of a refusal, or "ok".
inline std::string_view outcome(const std::expected<void, DockError>& r) {
  return r ? std::string_view("ok") : r.error().message();
}

// A chain of splits whose leaves sit at the given depth (the root is depth 1).
inline N chain(std::size_t leaf_depth) {
  N node = tabs({0});
  for (std::size_t d = leaf_depth; d > 1; --d) node = hsplit(tabs({static_cast<int>(d)}), std::move(node));
  return node;
}

}  // namespace quarn_ui::docking::testing
