#pragma once
// The widget tree: what each frame drew, one node per recorded widget, for the automation
// channel and tests. The toolkit has no accessibility tree of its own, so our widget wrappers
// record these nodes as they draw.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "folvex/platform/window_input.h"

namespace folvex_platform::window {

using WidgetId = std::uint64_t;

enum class Role : std::uint8_t {
  Unknown,
  Window,
  Button,
  CheckBox,
  TextInput,
  PasswordInput,
  Label,
  Slider,
  Tab,
  MenuItem,
  Group,
  ScrollArea,
  Splitter
};

struct WidgetStates {
  bool hovered = false;
  bool focused = false;
  bool active = false;
  bool clicked = false;
  bool selected = false;
  bool toggled = false;
  bool disabled = false;
};

enum class Orientation : std::uint8_t { None, Horizontal, Vertical };

struct WidgetValue {
  double value = 0;
  double minimum = 0;
  double maximum = 0;
  double step = 0;
};

// Bits of the actions a node supports (1 << AccessAction).
constexpr std::uint32_t action_bit(AccessAction a) { return 1u << static_cast<unsigned>(a); }

struct WidgetNode {
  WidgetId id = 0;
  WidgetId parent = 0; // the toolkit window the widget was drawn in
  Role role = Role::Unknown;
  std::string label;
  Rect rect; // in points
  WidgetStates states;
  Orientation orientation = Orientation::None;
  std::optional<WidgetValue> value;
  // A text field's content (never a password field's); for other widgets the one further text
  // they show: a button's or tab's hover text, a menu item's shortcut.
  std::string text;
  std::uint32_t actions = 0;
};

class WidgetTree {
public:
  WidgetNode &add(WidgetNode node) {
    nodes_.push_back(std::move(node));
    return nodes_.back();
  }
  void clear() { nodes_.clear(); }
  const std::vector<WidgetNode> &nodes() const { return nodes_; }
  const WidgetNode *find(WidgetId id) const;
  // The first node with this label.
  const WidgetNode *find_label(std::string_view label) const;

private:
  std::vector<WidgetNode> nodes_;
};

} // namespace folvex_platform::window
