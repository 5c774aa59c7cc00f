// The docked tree's nodes: splits with their dividers, stacks with their headers, toggles and
// dividers, and tab groups with their strips, overflow lists, grips and bodies.
#include <algorithm>
#include <cmath>
#include <limits>

#include "folvex/platform/window_widgets.h"
#include "folvex/quarn-ui/layout/resize.h"
#include "folvex/quarn-ui/tabs.h"
#include "renderer.h"

namespace quarn_ui::docking::surface::detail {

using layout::geometry::contains;
using layout::geometry::divider_bounds;
using layout::geometry::empty_rect;
using layout::geometry::split_rect;
using layout::geometry::SplitAxis;
using layout::geometry::usable;
using layout::resize::HandleValue;
using layout::resize::ResizeHandle;
namespace w = folvex_platform::window;

namespace {

constexpr float tab_padding = 24;     // a tab is its label plus this
constexpr float min_tab = 40;         // tabs are not squeezed below this
constexpr float overflow_width = 22;  // the button listing hidden tabs
constexpr float grip_width = 12;      // a floating group's drag grip
constexpr float grip_mark = 10;
constexpr float toggle_width = 18;    // a stack entry's collapse toggle
constexpr float list_height = 360;    // popup lists scroll beyond this

// Compares the permissions as a whole: a lone panel that is denied all four gets no strip, and
// granting it any single one brings the strip back.
bool headerless(const Renderer& r, std::span<const Key> panels) {
  return panels.size() == 1 && r.permissions(panels[0]) == Permissions{false, false, false, false};
}

// A vertical list of at most list_height points inside a popup.
template <class F>
void scroll_list(Id id, std::size_t rows, F&& draw) {
  const float row = ImGui::GetTextLineHeightWithSpacing() + ImGui::GetStyle().FramePadding.y;
  // No rows still leaves the height of one row. With 20 point rows, 5 rows give 100 and 30 rows
  // give 360 instead of 600, the rest being reached by scrolling.
  const float height = std::min(list_height, std::max(row, row * static_cast<float>(rows)));
  ImGui::BeginChild(id, ImVec2(std::max(160.0f, ImGui::GetContentRegionAvail().x), height));
  draw();
  ImGui::EndChild();
}

}  // namespace

SizeLimits Renderer::node_limits(const KeyNode& n) const {
  return surface::node_limits<Key>(n, style, callbacks.limits, callbacks.permissions);
}

// Draws the subtree into rect. path holds the turns taken from the root, false for a first child
// and true for a second, so {false, true} is the second child of the root's first child. Each call
// hands it back at the length it received. A subtree whose rect is unusable is skipped whole,
// along with its targets and handles.
void Renderer::node(const KeyNode& n, Rect rect, std::vector<bool>& path) {
  if (!usable(rect)) return;
  if (const auto* t = n.tabs()) {
    group(t->panels, t->active, rect, false);
    return;
  }
  if (const auto* s = n.stack()) {
    stack(*s, rect);
    return;
  }
  const auto& sp = *n.split();
  // This first layout uses the stored size only to learn the available extent and the wanted first
  // extent. The children's limits then clamp that extent, and the second layout places the
  // children with the clamped value.
  const auto first_layout = split_rect(rect, sp.axis, sp.size, style.split_gap, 0);
  if (!first_layout) return;
  const bool across = sp.axis == SplitAxis::Horizontal;
  const SizeLimits a = node_limits(*sp.first), b = node_limits(*sp.second);
  const auto bounds = across ? divider_bounds(first_layout->available, a.min.width, a.max.width,
                                              b.min.width, b.max.width)
                             : divider_bounds(first_layout->available, a.min.height,
                                              a.max.height, b.min.height, b.max.height);
  // std::clamp needs lower to be no greater than upper, so this relies on divider_bounds returning
  // them in order.
  const float first = std::clamp(first_layout->first_extent, bounds.lower, bounds.upper);
  const auto final_layout =
      split_rect(rect, sp.axis, model::SplitSize::fixed_first(first), style.split_gap, 0);
  if (!final_layout) return;
  const std::size_t depth = path.size();
  path.push_back(false);
  node(*sp.first, final_layout->first, path);
  path.resize(depth);
  path.push_back(true);
  node(*sp.second, final_layout->second, path);
  path.resize(depth);
  // The handle comes after both children, when path again names this split. Both the handle's id
  // and the ResizeSplit action depend on that.
  const ResizeHandle handle{HandleValue{first, bounds.lower, bounds.upper},
                            path_id(id, path),
                            style.resize_label,
                            final_layout->handle,
                            style.accent,
                            style.accent,
                            style.accent,
                            layout::resize::handle_margin,
                            layout::resize::handle_step,
                            sp.axis};
  const auto response = handle.show(frame);
  register_interaction(handle.id);
  if (response.delta != 0) {
    const float target = std::clamp(first + response.delta, bounds.lower, bounds.upper);
    // resized receives the movement left after clamping, not the raw delta: at first 200 with an
    // upper bound of 230, a delta of 50 is passed on as 30. The tree itself is not changed here,
    // only an action is queued.
    if (auto size = final_layout->resized(sp.size, target - first, 0))
      actions.push_back(KeyAction{KeyAction::ResizeSplit{path, *size}});
  }
}

// Lays the entries out from top to bottom. Each one gets a header row, and the open ones share the
// remaining height by weight. Dividers wait for a second loop, because each needs to know the next
// open entry.
void Renderer::stack(const KeyNode::Stack& s, Rect rect) {
  const std::size_t n = s.entries.size();
  if (n == 0) return;
  const float h = style.header_height, m = style.min_panel;
  // A stored height is a relative weight, not a height in points. An entry without one counts as
  // min_panel, and the floor of 1 keeps a tiny or zero height from giving an open entry no share.
  auto weight = [&](const model::StackEntry<Key>& e) { return std::max(e.height.value_or(m), 1.0f); };
  double total = 0;
  for (const auto& e : s.entries)
    if (e.open) total += weight(e);
  // When the headers alone overflow the stack they shrink evenly and leave no room for bodies:
  // four 30 point headers in 80 points become 20 each, with body_space at 0.
  const float row = std::min(h, rect.height() / static_cast<float>(n));
  const float body_space =
      std::max(rect.height() - std::min(h * static_cast<float>(n), rect.height()), 0.0f);
  struct Band {
    std::size_t entry;
    Rect rect;
  };
  std::vector<Band> bands;
  float y = rect.min.y;
  for (std::size_t i = 0; i < n; ++i) {
    const auto& e = s.entries[i];
    // With body_space 300 and two open entries of weight 50 and 100, the bodies get 100 and 200
    // points. A closed entry gets 0, so it is just its header.
    const float body = total > 0 && e.open ? static_cast<float>(body_space * weight(e) / total) : 0;
    const float bottom = std::min(y + row + body, rect.max.y);
    const Rect header{{rect.min.x, y}, {rect.max.x, std::min(y + row, bottom)}};
    const Rect entry{{rect.min.x, y}, {rect.max.x, bottom}};
    // The tab takes the full header row, and the toggle is painted after it, over its right end.
    tab(e.panel, header, e.open, entry);
    const Id toggle_id = derived_id(id, "collapse", e.panel);
    const Rect toggle{{std::max(rect.max.x - toggle_width, rect.min.x), y}, {rect.max.x, header.max.y}};
    const kit::Hit hit = kit::interact(frame, toggle_id, kit::intersect(toggle, kit::clip_rect()),
                                       {true, false, true}, w::Role::CheckBox, title(e.panel));
    hit.node->states.toggled = e.open;
    hit.node->actions = w::action_bit(w::AccessAction::Click) | w::action_bit(w::AccessAction::Focus);
    bool toggled = hit.clicked;
    // An accessibility click joins the mouse click in one flag, so both lead to the same
    // SetStackOpen action.
    if (auto request = frame.take_access_request(toggle_id);
        request && request->action == w::AccessAction::Click && hit.enabled)
      toggled = true;
    if (usable(toggle))
      kit::text_centred(ImGui::GetWindowDrawList(), style.font.face, style.font.size, toggle,
                        kit::intersect(toggle, kit::clip_rect()), style.tab_text_active,
                        e.open ? "\xE2\x88\x92" : "+");
    register_interaction(toggle_id);
    if (toggled) actions.push_back(KeyAction{KeyAction::SetStackOpen{e.panel, !e.open}});
    if (e.open) contents(e.panel, {{rect.min.x, header.max.y}, {rect.max.x, bottom}});
    // Closed entries add a target too; for them the entry rect and the header rect coincide.
    targets.push_back({{{e.panel, header}}, entry, header, true, permissions(e.panel).can_host, e.panel});
    // A two point band around the entry's lower edge, cut to the stack. The last open entry also
    // gets one, which the loop below drops because no open entry follows it.
    if (body_space > 0 && e.open)
      bands.push_back({i, {{rect.min.x, std::max(bottom - 1, rect.min.y)},
                           {rect.max.x, std::min(bottom + 1, rect.max.y)}}});
    y = bottom;
  }
  // Guards the division by total when no entry is open. Written in this form, it also returns when
  // total is NaN.
  if (!(total > 0)) return;
  // Points of body height per unit of weight, used to convert between drag distances and weights.
  const double u = body_space / total;
  for (const Band& band : bands) {
    // A divider trades height with the next open entry, skipping closed ones: with A open, B
    // closed and C open, the band under A resizes A and C.
    std::size_t next = band.entry + 1;
    while (next < n && !s.entries[next].open) ++next;
    if (next >= n) continue;
    const auto& ea = s.entries[band.entry];
    const auto& eb = s.entries[next];
    const double wa = weight(ea), wb = weight(eb), W = wa + wb;
    // The lower limit never drops below min_panel, and the upper is raised to at least the lower
    // so that the range cannot be inverted.
    auto side = [&](Key p) {
      const SizeLimits l = callbacks.limits(p);
      const float lo = std::max(l.min.height, m);
      return std::pair{lo, std::max(l.max.height, lo)};
    };
    const auto [amin, amax] = side(ea.panel);
    const auto [bmin, bmax] = side(eb.panel);
    const float current = static_cast<float>(u * wa);
    // The bounds apply to the first entry's share of the pair's combined height, so growing it is
    // also limited by how far the second may shrink.
    const auto bounds = divider_bounds(static_cast<float>(u * W), amin, amax, bmin, bmax);
    const ResizeHandle handle{HandleValue{current, bounds.lower, bounds.upper},
                              derived_id(id, "stack-resize", ea.panel),
                              style.resize_label,
                              band.rect,
                              style.accent,
                              style.accent,
                              style.accent,
                              layout::resize::handle_margin,
                              layout::resize::handle_step,
                              SplitAxis::Vertical};
    const auto response = handle.show(frame);
    register_interaction(handle.id);
    if (response.delta != 0 && u > 0) {
      const double target = std::clamp<double>(current + response.delta, bounds.lower, bounds.upper);
      // These limits keep both weights between 1 and max_extent, since the second is W minus the
      // first. If the two limits cross, the max in the clamp below makes lo win and keeps the
      // clamp's range valid.
      const double lo = std::max(W - layout::geometry::max_extent, 1.0);
      const double hi = std::min(W - 1, double{layout::geometry::max_extent});
      // Converts the drag back into weight. With u at 2 and weights 50 and 100, dragging 20 points
      // down within the bounds moves current from 100 to 120, so the weights become 60 and 90.
      const double next_a = std::clamp(wa + (target - current) / u, lo, std::max(lo, hi));
      // The two weights are queued together and still add up to W. That leaves the total as it
      // was, so the other open entries keep their heights; applying just one of the pair would
      // shift them all.
      actions.push_back(KeyAction{KeyAction::ResizeStack{ea.panel, static_cast<float>(next_a)}});
      actions.push_back(KeyAction{KeyAction::ResizeStack{eb.panel, static_cast<float>(W - next_a)}});
    }
  }
}

// Draws a tab group from its header inwards: grip, extra header content at the right, tabs,
// overflow button, then the active panel's body. An empty group returns at the first check, as any
// index is out of range for it, so the accesses to panels[active] and panels.front() below are
// valid.
void Renderer::group(std::span<const Key> panels, std::size_t active, Rect rect, bool floating) {
  if (active >= panels.size()) return;
  const Key shown = panels[active];
  // Such a panel gets the whole rect as its body. Its target has no tab rects and no strip, and
  // does not host.
  if (headerless(*this, panels)) {
    contents(shown, rect);
    targets.push_back({{}, rect, std::nullopt, !floating, false, shown});
    return;
  }
  ImDrawList* dl = ImGui::GetWindowDrawList();
  const float header_bottom = std::min(rect.min.y + style.header_height, rect.max.y);
  kit::fill(dl, {rect.min, {rect.max.x, header_bottom}}, style.tab_fill);
  // Left edge of the tabs, moved past the grip when the group floats.
  float strip = rect.min.x;
  if (floating) {
    const Rect grip{rect.min, {std::min(rect.min.x + grip_width, rect.max.x), header_bottom}};
    // A floating group is named by its first panel, here as well as in the drag record and the
    // MoveFloating action.
    const Id grip_id = derived_id(id, "grip", panels.front());
    const kit::Hit hit = kit::interact(frame, grip_id, kit::intersect(grip, kit::clip_rect()),
                                       {false, true, true}, w::Role::Button, style.move_label);
    hit.node->actions = w::action_bit(w::AccessAction::Focus);
    register_interaction(grip_id);
    if (hit.hovered) ImGui::SetMouseCursor(ImGuiMouseCursor_Hand);
    // One panel that may not move pins the whole floating group.
    const bool movable = std::ranges::all_of(panels, [&](Key p) { return permissions(p).can_move; });
    if (movable && hit.drag_started) {
      put_record(frame, derived_id(id, "group-drag"),
                 GroupDrag{rect.min, {rect.width(), rect.height()}, panels.front()});
    }
    // Motion needs the record stored at the start of the drag. A press of Escape or a window
    // without focus also holds the group still.
    if (movable && hit.dragged && read_group_drag(frame, id) &&
               !frame.key_pressed(w::Key::Escape) && frame.input().focused) {
      const ImVec2 d = ImGui::GetIO().MouseDelta;
      if (d.x != 0 || d.y != 0) {
        // Each step adds this frame's mouse movement to the rectangle now being drawn, then passes
        // it through clamp_float with the viewport. A frame without movement queues nothing.
        const Rect moved = clamp_float({{rect.min.x + d.x, rect.min.y + d.y},
                                        {rect.max.x + d.x, rect.max.y + d.y}},
                                       kit::viewport_rect());
        actions.push_back(KeyAction{KeyAction::MoveFloating{
            panels.front(), {moved.min.x, moved.min.y, moved.width(), moved.height()}}});
      }
    }
    const Vec2 c = grip.center();
    kit::line(dl, {c.x, c.y - grip_mark / 2}, {c.x, c.y + grip_mark / 2}, style.stroke.width,
              style.stroke.colour);
    strip = grip.max.x;
  }
  float header_w = content.group_header_width(panels, shown, floating);
  // The content may ask for any width. A value that is not finite counts as 0, and others are held
  // to the room right of the grip, so the width left for tabs cannot go negative.
  header_w = std::isfinite(header_w) ? std::clamp(header_w, 0.0f, std::max(rect.max.x - strip, 0.0f)) : 0;
  if (header_w > 0) {
    const Rect area{{rect.max.x - header_w, rect.min.y}, {rect.max.x, header_bottom}};
    ImGui::SetCursorScreenPos(kit::im(area.min));
    ImGui::BeginChild(derived_id(id, "header", shown), ImVec2(area.width(), area.height()), false,
                      ImGuiWindowFlags_NoScrollbar | ImGuiWindowFlags_NoBackground);
    content.group_header(frame, panels, shown, floating);
    ImGui::EndChild();
  }
  // Built in panel order, because the indexes that fit returns are used to look up panels.
  std::vector<float> natural;
  natural.reserve(panels.size());
  for (const Key p : panels) {
    const std::string text = content.label(frame, p, title(p), style, style.tab_text_active);
    natural.push_back(kit::text_size(style.font.face, style.font.size, text).x + tab_padding);
  }
  const auto fit = tabs::fit(natural, active, std::max(rect.max.x - strip - header_w, 0.0f),
                             min_tab, overflow_width);
  std::vector<std::pair<Key, Rect>> remembered;
  remembered.reserve(panels.size());
  float x = strip;
  for (const auto& [index, width] : fit.shown) {
    const Rect tab_rect{{x, rect.min.y}, {x + width, header_bottom}};
    tab(panels[index], tab_rect, index == active, rect);
    remembered.emplace_back(panels[index], tab_rect);
    x += width;
  }
  if (!fit.hidden.empty() && fit.overflow_width > 0) {
    const Id button_id = derived_id(id, "overflow", shown);
    // The button starts where the last shown tab ends.
    const Rect button{{x, rect.min.y}, {x + fit.overflow_width, header_bottom}};
    const kit::Hit hit = kit::interact(frame, button_id, kit::intersect(button, kit::clip_rect()),
                                       {true, false, true}, w::Role::Button, style.panels_label);
    hit.node->actions = w::action_bit(w::AccessAction::Click) | w::action_bit(w::AccessAction::Focus);
    bool clicked = hit.clicked;
    if (auto request = frame.take_access_request(button_id);
        request && request->action == w::AccessAction::Click && hit.enabled)
      clicked = true;
    kit::text_centred(dl, style.font.face, style.font.size, button,
                      kit::intersect(button, kit::clip_rect()), style.tab_text_active,
                      "\xE2\x80\xA6");
    register_interaction(button_id);
    const Id popup_id = derived_id(button_id, "list");
    if (clicked) {
      // Clicking the button while its list is open closes it. BeginPopupStack.Size is the number
      // of popups being drawn around this group, so only popups above that level close and an
      // enclosing one stays.
      if (ImGui::IsPopupOpen(popup_id, ImGuiPopupFlags_None)) {
        ImGui::ClosePopupToLevel(GImGui->BeginPopupStack.Size, true);
      } else {
        ImGui::OpenPopupEx(popup_id);
      }
    }
    if (ImGui::BeginPopupEx(popup_id, ImGuiWindowFlags_AlwaysAutoResize | ImGuiWindowFlags_NoTitleBar |
                                          ImGuiWindowFlags_NoSavedSettings)) {
      scroll_list(derived_id(popup_id, "scroll"), fit.hidden.size(), [&] {
        for (const std::size_t index : fit.hidden) {
          if (index >= panels.size()) continue;
          if (menu_label(panels[index])) {
            // Picking a hidden tab queues the same action as clicking a visible one, and moves
            // focus to it as well.
            actions.push_back(KeyAction{KeyAction::Activate{panels[index]}});
            focused = panels[index];
            ImGui::CloseCurrentPopup();
          }
        }
      });
      ImGui::EndPopup();
    }
  }
  // Panels without a visible tab are added with an empty rect, so the target still lists every
  // panel of the group, shown ones first.
  for (const Key p : panels) {
    const bool seen = std::ranges::any_of(remembered, [&](const auto& t) { return t.first == p; });
    if (!seen) remembered.emplace_back(p, empty_rect());
  }
  targets.push_back({std::move(remembered), rect,
                     Rect{{strip, rect.min.y}, {rect.max.x, header_bottom}}, !floating,
                     permissions(shown).can_host, shown});
  // The border goes over the body too: the body's region draws above this one, so it strokes
  // the border again once the body is drawn.
  border = rect;
  contents(shown, {{rect.min.x, header_bottom}, rect.max});
  // contents takes the border over itself, but returns before doing so when the body rect is
  // unusable. Without this reset, the next panel drawn would then stroke this group's border.
  border.reset();
  kit::stroke_inside(ImGui::GetWindowDrawList(), rect, style.stroke.width, style.stroke.colour);
}

void Renderer::contents(Key panel, Rect rect) {
  if (!usable(rect)) return;
  // Emptied before content.body runs, so the border is stroked for this body alone and not by
  // another contents call.
  const std::optional<Rect> border = std::exchange(this->border, std::nullopt);
  ImGuiWindow* parent = ImGui::GetCurrentWindow();
  // The fill goes to the parent's draw list because the child window is opened without a
  // background.
  kit::fill(parent->DrawList, rect, style.body_fill);
  // Taken from the parent's clip before the child opens. A press on a part of the body that is
  // clipped away therefore does not move focus.
  const Rect visible = kit::intersect(rect, kit::clip_rect());
  ImGui::SetCursorScreenPos(kit::im(rect.min));
  ImGui::BeginChild(derived_id(id, "body", panel), ImVec2(rect.width(), rect.height()), false,
                    ImGuiWindowFlags_NoBackground);
  content.body(frame, panel);
  if (border)
    kit::stroke_inside(ImGui::GetWindowDrawList(), *border, style.stroke.width, style.stroke.colour);
  ImGui::EndChild();
  // Tests the raw mouse press, so clicking a widget inside the body focuses the panel too.
  if (const auto p = kit::pointer();
      p && contains(visible, *p) && ImGui::IsMouseClicked(ImGuiMouseButton_Left))
    focused = panel;
}

}  // namespace quarn_ui::docking::surface::detail
