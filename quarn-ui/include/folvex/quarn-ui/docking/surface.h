#pragma once
// The dock area: draws one docking layout for one frame of the toolkit (docked tree, floating
// windows, tab strips, stacks, split handles, panel menus, drop previews) and turns clicks,
// drags and keys into docking actions, which it returns without applying them.
//
// The drawing works on panels reduced to 64-bit keys (PanelKey), so that it is compiled once;
// DockArea<P> converts the layout in and the actions out.
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "folvex/platform/window_frame.h"
#include "folvex/quarn-ui/color.h"
#include "folvex/quarn-ui/docking/model.h"
#include "folvex/quarn-ui/layout/geometry.h"

struct ImFont;

namespace quarn_ui::docking::surface {

using folvex_platform::window::Frame;
using layout::geometry::Rect;
using layout::geometry::SizeLimits;
using layout::geometry::Vec2;
using model::DockError;
using model::Permissions;

using Key = std::uint64_t;
using Id = std::uint32_t;  // the toolkit's widget id

// A panel's key and back; enumerations and integers convert as they are.
template <class P>
struct PanelKey {
  static Key key(const P& p) { return static_cast<Key>(p); }
  static P panel(Key k) { return static_cast<P>(k); }
};

// Largest measure of a style: anything above is refused as invalid geometry.
inline constexpr float max_style_measure = 4096.0f;
inline constexpr std::size_t max_owned = 32'768;  // widget ids the area remembers as its own

struct Font {
  ImFont* face = nullptr;  // none: the toolkit's current font
  float size = 12;
};

struct Stroke {
  float width = 1;
  Rgba colour;
};

struct DockStyle {
  Font font;
  std::string float_label = "Float panel";
  std::string close_label = "Close panel";
  std::string move_label = "Move to group";
  std::string panels_label = "Panels";
  std::string resize_label = "Resize panels";
  std::string resize_window_label = "Resize panel window";
  Stroke stroke;
  float header_height = 26;
  float split_gap = 4;
  float min_panel = 40;
  Rgba body_fill;
  Rgba tab_fill;
  Rgba tab_fill_active;
  Rgba tab_text_active;
  Rgba tab_text;
  Rgba accent;

  // The defaults, with the colours and stroke of the toolkit's current style.
  static DockStyle from_ui();
};

// What the area asks of the application while it draws. Each call draws into the toolkit's
// current region (the body's child region, the menu, the header area).
template <class P>
class DockContent {
 public:
  virtual ~DockContent() = default;
  virtual void body(Frame& frame, const P& panel) = 0;
  virtual std::string label(Frame&, const P&, std::string_view title, const DockStyle&, Rgba) {
    return std::string(title);
  }
  virtual std::string action_label(Frame&, std::string_view text, const DockStyle&, Rgba) {
    return std::string(text);
  }
  virtual void panel_menu(Frame&, const P&) {}
  virtual float group_header_width(std::span<const P>, const P&, bool) { return 0; }
  virtual void group_header(Frame&, std::span<const P>, const P&, bool) {}
};

// The ready-made content: one body callback, every other hook at its default.
template <class P>
class BodyContent final : public DockContent<P> {
 public:
  explicit BodyContent(std::function<void(Frame&, const P&)> body) : body_(std::move(body)) {}
  void body(Frame& frame, const P& panel) override {
    if (body_) body_(frame, panel);
  }

 private:
  std::function<void(Frame&, const P&)> body_;
};

template <class P>
struct Callbacks {
  std::function<std::string(const P&)> title;
  std::function<Permissions(const P&)> permissions;
  std::function<SizeLimits(const P&)> limits;
};

template <class P>
struct DockOutput {
  std::vector<model::Action<P>> actions;           // in the order produced
  std::optional<std::pair<P, Vec2>> released_group;  // a floating group dropped over the window
  std::optional<P> focused;                          // clicked or pressed this frame, or dropped
  std::optional<P> dragging_group;                   // a floating group being dragged
  std::optional<DockError> error;                    // the frame was refused
};

// Records kept between frames in the toolkit's temporary memory.
struct Drag {
  Vec2 start;  // the pointer where the toolkit recognised the drag
  Rect source;
  Vec2 grab;  // start minus the source's top-left, within the source
  Key panel = 0;
};
struct GroupDrag {
  Vec2 origin;
  Vec2 size;
  Key panel = 0;
};

// The area's ids: the area's own from a text, the others from it.
Id area_id(std::string_view text);
Id derived_id(Id base, std::string_view text);
Id derived_id(Id base, std::string_view text, Key panel);

// Ends every drag of the area and forgets its widgets.
void cancel_drag(Frame& frame, Id area);
// Keeps a floating window inside bounds: moved, shrunk only when larger than the bounds.
// Unusable bounds leave the rectangle as it is.
Rect clamp_float(Rect rect, Rect bounds);

std::optional<Drag> read_drag(Frame& frame, Id area);
std::optional<GroupDrag> read_group_drag(Frame& frame, Id area);

// The size limits of a subtree from its panels' limits and the style's measures.
template <class P>
SizeLimits node_limits(const model::Node<P>& node, const DockStyle& style,
                       const std::function<SizeLimits(const P&)>& limits,
                       const std::function<Permissions(const P&)>& permissions);

namespace detail {
using KeyLayout = model::Layout<Key>;

struct KeyOutput {
  std::vector<model::Action<Key>> actions;
  std::optional<std::pair<Key, Vec2>> released_group;
  std::optional<Key> focused;
  std::optional<Key> dragging_group;
  std::optional<DockError> error;
};

// The frame's drawing over keyed panels.
KeyOutput show_keyed(Frame& frame, std::span<const Rect> exclusions, Id id,
                     std::optional<Key> focus_request, const KeyLayout& layout,
                     const DockStyle& style, const Callbacks<Key>& callbacks,
                     DockContent<Key>& content);

template <class P>
model::Node<Key> key_node(const model::Node<P>& node);
template <class P>
model::Node<P> panel_node(const model::Node<Key>& node);
template <class P, class Q, class F>
model::Action<Q> map_action(const model::Action<P>& action, F&& f);
}  // namespace detail

template <class P>
struct DockArea {
  std::vector<Rect> exclusions;  // nothing can be dropped over these
  Id id = 0;
  std::optional<P> focus_request;  // raise this panel's window and focus its tab

  // Draws the layout into the rest of the toolkit's current region.
  DockOutput<P> show_customized(Frame& frame, const model::Layout<P>& layout,
                                const DockStyle& style, const Callbacks<P>& callbacks,
                                DockContent<P>& content) const;
};

}  // namespace quarn_ui::docking::surface

#include "folvex/quarn-ui/docking/surface_impl.h"
