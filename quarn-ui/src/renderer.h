#pragma once
// The dock area's drawing state for one frame, shared by the node, group, tab and menu drawers.
#include <cstring>
#include <optional>
#include <span>
#include <string>
#include <type_traits>
#include <vector>

#include "folvex/quarn-ui/docking/surface.h"
#include "folvex/quarn-ui/docking/targets.h"
#include "kit.h"

extern template struct quarn_ui::docking::model::Layout<std::uint64_t>;

namespace quarn_ui::docking::surface::detail {

using KeyNode = model::Node<Key>;
using KeyAction = model::Action<Key>;

struct Renderer {
  Frame& frame;
  std::span<const Rect> exclusions;
  std::vector<targets::DropTarget<Key>> targets;
  std::vector<Id> owned;
  std::vector<KeyAction> actions;
  std::optional<std::pair<Key, Vec2>> released_group;
  std::optional<Key> focused;
  std::optional<Key> dragging_group;
  std::optional<DockError> error;
  Id id = 0;
  const DockStyle& style;
  const Callbacks<Key>& callbacks;
  DockContent<Key>& content;
  const KeyLayout& layout;
  std::optional<Key> focus_request;
  std::optional<Rect> border = {};  // the group border the next body strokes over itself

  // Draws a subtree; path is the way from the root (false: first) and is restored on return.
  void node(const KeyNode& n, Rect rect, std::vector<bool>& path);
  SizeLimits node_limits(const KeyNode& n) const;
  void group(std::span<const Key> panels, std::size_t active, Rect rect, bool floating);
  void stack(const KeyNode::Stack& s, Rect rect);
  void contents(Key panel, Rect rect);
  void tab(Key panel, Rect rect, bool active, Rect group_rect);
  void panel_menu(Key panel, const Permissions& allowed, Rect group_rect);
  // A plain button naming the panel; true when chosen.
  bool menu_label(Key panel);
  void register_interaction(Id widget);

  Permissions permissions(Key p) const { return callbacks.permissions(p); }
  std::string title(Key p) const { return callbacks.title(p); }
};

// Small records in the platform's per-id memory, kept as their bytes.
template <class T>
void put_record(Frame& frame, Id key, const T& value) {
  static_assert(std::is_trivially_copyable_v<T>);
  std::string bytes(sizeof(T), '\0');
  std::memcpy(bytes.data(), &value, sizeof(T));
  frame.set_temp_memory(key, std::move(bytes));
}
template <class T>
std::optional<T> get_record(Frame& frame, Id key) {
  static_assert(std::is_trivially_copyable_v<T>);
  const std::string* bytes = frame.temp_memory(key);
  if (!bytes || bytes->size() != sizeof(T)) return std::nullopt;
  T value;
  std::memcpy(&value, bytes->data(), sizeof(T));
  return value;
}

std::vector<Id> read_owned(Frame& frame, Id area);
void write_owned(Frame& frame, Id area, std::span<const Id> ids);
Id path_id(Id area, const std::vector<bool>& path);

}  // namespace quarn_ui::docking::surface::detail
