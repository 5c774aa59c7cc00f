// The dock area's frame: the docked tree, the floating windows with their size grips, and the
// ends of panel and group drags.
#include <algorithm>
#include <cmath>
#include <string>

#include <fmt/format.h>

#include "folvex/quarn-ui/layout/geometry.h"
#include "renderer.h"

// Compiles the members of Layout for 64-bit keys in this file. It stands at global scope because
// an explicit instantiation must appear in a namespace that encloses its template, and the one
// opened below does not.
template struct quarn_ui::docking::model::Layout<std::uint64_t>;

namespace quarn_ui::docking::surface {

using layout::geometry::contains;
using layout::geometry::usable;
namespace w = folvex_platform::window;

namespace {

constexpr float grip_side = 12;           // a floating window's size grip
constexpr float click_distance = 2;       // a drag released nearer its start is a click
constexpr float min_float_width = 40;     // a floating window is never narrower
constexpr float min_float_body = 20;      // nor lower than its strip and this much body
constexpr float key_step = 8;             // one arrow press on a focused grip

bool measure_ok(float v) { return std::isfinite(v) && v >= 0 && v <= max_style_measure; }

// A gap, minimum or stroke of zero is accepted, but the header height and font size must be above
// zero. show_keyed refuses the whole frame when this fails.
bool style_ok(const DockStyle& s) {
  return measure_ok(s.header_height) && measure_ok(s.split_gap) && measure_ok(s.min_panel) &&
         measure_ok(s.stroke.width) && s.header_height > 0 && std::isfinite(s.font.size) &&
         s.font.size > 0 && s.font.size <= max_style_measure;
}

bool excluded(std::span<const Rect> exclusions, Vec2 p) {
  return std::ranges::any_of(exclusions, [&](const Rect& r) { return contains(r, p); });
}

Rect of_window(const model::WindowRect& r) { return {{r.x, r.y}, {r.x + r.width, r.y + r.height}}; }
model::WindowRect to_window(Rect r) { return {r.min.x, r.min.y, r.width(), r.height()}; }

// The toolkit identifies a window by its name, so the lookup of the layer and the later Begin must
// both build it here. The ## prefix keeps the name from being shown as a label.
std::string floating_name(Id id) { return fmt::format("##dock-floating-{:08x}", id); }

}  // namespace

Id area_id(std::string_view text) { return ImHashStr(text.data(), text.size(), 0); }

Id derived_id(Id base, std::string_view text) { return ImHashStr(text.data(), text.size(), base); }

// The text's hash seeds the hash of the key's bytes, so the id depends on the area, the purpose
// and the panel, and is the same each frame.
Id derived_id(Id base, std::string_view text, Key panel) {
  return ImHashData(&panel, sizeof panel, derived_id(base, text));
}

// Fits the size first, then the position, because the far limit depends on the final width. With
// bounds 0 to 800, a rectangle from 700 to 1000 keeps its width of 300 and moves to 500. Unusable
// bounds leave the rectangle as it is.
Rect clamp_float(Rect rect, Rect bounds) {
  if (!usable(bounds)) return rect;
  const float w = std::clamp(rect.width(), 1.0f, bounds.width());
  const float h = std::clamp(rect.height(), 1.0f, bounds.height());
  const float x = std::min(std::max(rect.min.x, bounds.min.x), bounds.max.x - w);
  const float y = std::min(std::max(rect.min.y, bounds.min.y), bounds.max.y - h);
  return {{x, y}, {x + w, y + h}};
}

std::optional<Drag> read_drag(Frame& frame, Id area) {
  return detail::get_record<Drag>(frame, derived_id(area, "drag"));
}
std::optional<GroupDrag> read_group_drag(Frame& frame, Id area) {
  return detail::get_record<GroupDrag>(frame, derived_id(area, "group-drag"));
}

void cancel_drag(Frame& frame, Id area) {
  ImGuiContext* g = ImGui::GetCurrentContext();
  const ImGuiID dragging = g ? g->ActiveId : 0;
  // Read before the records below are cleared, since the list is one of them. It tells whether the
  // toolkit's active item belongs to this area; an item of some other widget stays active.
  const std::vector<Id> owned = detail::read_owned(frame, area);
  frame.clear_temp_memory(derived_id(area, "drag"));
  frame.clear_temp_memory(derived_id(area, "group-drag"));
  frame.clear_temp_memory(derived_id(area, "owned-interactions"));
  if (dragging != 0 && std::ranges::find(owned, dragging) != owned.end()) ImGui::ClearActiveID();
}

DockStyle DockStyle::from_ui() {
  DockStyle s;
  s.font = {nullptr, 12};
  // A theme without window borders still gets a 1-point stroke.
  s.stroke = {ImGui::GetStyle().WindowBorderSize > 0 ? ImGui::GetStyle().WindowBorderSize : 1.0f,
              kit::from_toolkit(ImGuiCol_Border)};
  s.body_fill = kit::from_toolkit(ImGuiCol_WindowBg);
  s.tab_fill = kit::from_toolkit(ImGuiCol_Tab);
  s.tab_fill_active = kit::from_toolkit(ImGuiCol_TabActive);
  s.tab_text_active = kit::from_toolkit(ImGuiCol_Text);
  s.tab_text = kit::from_toolkit(ImGuiCol_TextDisabled);
  s.accent = kit::from_toolkit(ImGuiCol_NavHighlight);
  return s;
}

namespace detail {

std::vector<Id> read_owned(Frame& frame, Id area) {
  std::vector<Id> ids;
  const std::string* bytes = frame.temp_memory(derived_id(area, "owned-interactions"));
  if (!bytes) return ids;
  // The division drops an incomplete id at the end of the record. The bytes are copied out rather
  // than cast, because a string's buffer is not an array of ids.
  ids.resize(bytes->size() / sizeof(Id));
  if (!ids.empty()) std::memcpy(ids.data(), bytes->data(), ids.size() * sizeof(Id));
  return ids;
}

void write_owned(Frame& frame, Id area, std::span<const Id> ids) {
  std::string bytes(ids.size() * sizeof(Id), '\0');
  // An area showing only panels without interactions owns none: an empty span has no data.
  if (!ids.empty()) std::memcpy(bytes.data(), ids.data(), bytes.size());
  frame.set_temp_memory(derived_id(area, "owned-interactions"), std::move(bytes));
}

// Folds the turns from the root into one hash, each step seeded by the last, so first-then-second
// differs from second-then-first. The id follows the position in the tree and not the panels
// there: a divider keeps it when panels below it change. The path's length seeds the final hash.
Id path_id(Id area, const std::vector<bool>& path) {
  Id h = derived_id(area, "split");
  for (const bool b : path) {
    const unsigned char c = b ? 1 : 0;
    h = ImHashData(&c, 1, h);
  }
  return ImHashData(&h, sizeof h, static_cast<Id>(path.size()));
}

void Renderer::register_interaction(Id widget) {
  if (owned.size() < max_owned && std::ranges::find(owned, widget) == owned.end())
    owned.push_back(widget);
  // The widget also joins the stored list at once, beside the ids of the previous frame, so that a
  // cancel_drag later in this same frame can recognise it. write_owned at the end of show_keyed
  // then replaces that list with this frame's ids alone. Past max_owned an id is not recorded.
  std::vector<Id> stored = read_owned(frame, id);
  if (stored.size() < max_owned && std::ranges::find(stored, widget) == stored.end()) {
    stored.push_back(widget);
    write_owned(frame, id, stored);
  }
}

namespace {

// Step 6: the floating windows, top of the toolkit's layers last.
void floating_windows(Renderer& r, Rect bounds) {
  if (!usable(bounds)) return;
  ImGuiContext& g = *GImGui;
  struct Entry {
    const model::Floating<Key>* window;
    Id id;
    int layer;
  };
  std::vector<Entry> order;
  for (const auto& win : r.layout.floating) {
    if (win.panels.empty()) continue;
    // The first panel gives the window its identity, so putting another panel first makes it a new
    // window to the toolkit.
    const Id wid = derived_id(r.id, "floating", win.panels.front());
    ImGuiWindow* known = ImGui::FindWindowByName(floating_name(wid).c_str());
    // A window the toolkit has not seen yet has no layer and sorts last, which draws it above the
    // known ones.
    int layer = INT32_MAX;
    if (known) {
      for (int i = 0; i < g.Windows.Size; ++i)
        if (g.Windows[i] == known) layer = i;
    }
    order.push_back({&win, wid, layer});
  }
  // The toolkit keeps its windows back to front, so the topmost is drawn last. resolve_drop
  // searches the targets from the end and so finds the topmost one under the pointer. The stable
  // sort leaves new windows in layout order.
  std::ranges::stable_sort(order, {}, &Entry::layer);
  for (const Entry& e : order) {
    const auto& win = *e.window;
    const SizeLimits lim = r.node_limits(KeyNode::group(win.panels, win.active));
    // std::clamp needs its low bound not above its high one, so the minimum wins over a smaller
    // maximum: limits of 300 and 200 give 300. clamp_float may still cut the result to fit the
    // bounds.
    const float w = std::clamp(win.rect.width, lim.min.width, std::max(lim.min.width, lim.max.width));
    const float h =
        std::clamp(win.rect.height, lim.min.height, std::max(lim.min.height, lim.max.height));
    const Rect rect = clamp_float({{win.rect.x, win.rect.y}, {win.rect.x + w, win.rect.y + h}}, bounds);
    const bool asked = r.focus_request &&
                       std::ranges::find(win.panels, *r.focus_request) != win.panels.end();
    if (asked) {
      // Must precede Begin, as must the position and size below, because these calls apply to the
      // next window begun.
      ImGui::SetNextWindowFocus();
      r.focused = r.focus_request;
    }
    ImGui::SetNextWindowPos(kit::im(rect.min));
    ImGui::SetNextWindowSize(ImVec2(rect.width(), rect.height()));
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(0, 0));
    ImGui::PushStyleVar(ImGuiStyleVar_WindowBorderSize, 0);
    // Lets the window be as small as the rectangle computed above; the toolkit's own minimum would
    // enlarge it.
    ImGui::PushStyleVar(ImGuiStyleVar_WindowMinSize, ImVec2(1, 1));
    ImGui::PushStyleVar(ImGuiStyleVar_WindowRounding, 0);
    const ImGuiWindowFlags flags = ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove |
                                   ImGuiWindowFlags_NoSavedSettings |
                                   ImGuiWindowFlags_NoBackground |
                                   ImGuiWindowFlags_NoScrollWithMouse;
    const bool open = ImGui::Begin(floating_name(e.id).c_str(), nullptr, flags);
    // Popped straight after Begin, so that the group's contents do not inherit the zero padding
    // and borders. The count must match the pushes above.
    ImGui::PopStyleVar(4);
    if (open) {
      r.group(win.panels, win.active, rect, true);
      // The grip in a region of its own, above the body's region, so that it gets the pointer.
      const Rect grip{{std::max(rect.max.x - grip_side, rect.min.x),
                       std::max(rect.max.y - grip_side, rect.min.y)},
                      rect.max};
      ImGui::SetCursorScreenPos(kit::im(grip.min));
      const Id grip_id = derived_id(e.id, "resize");
      ImGui::BeginChild(grip_id, ImVec2(grip.width(), grip.height()), false,
                        ImGuiWindowFlags_NoScrollbar | ImGuiWindowFlags_NoBackground |
                            ImGuiWindowFlags_NoScrollWithMouse);
      const kit::Hit hit = kit::interact(r.frame, grip_id, grip, {false, true, true},
                                         w::Role::Button, r.style.resize_window_label);
      r.register_interaction(grip_id);
      float dx = 0, dy = 0;
      if (hit.enabled) {
        if (hit.hovered || hit.dragged) ImGui::SetMouseCursor(ImGuiMouseCursor_ResizeNWSE);
        if (hit.dragged) {
          dx += ImGui::GetIO().MouseDelta.x;
          dy += ImGui::GetIO().MouseDelta.y;
        }
        if (hit.focused) {
          kit::hold_navigation(true, true);
          if (kit::take_presses(r.frame, w::Key::Left)) dx -= key_step;
          if (kit::take_presses(r.frame, w::Key::Right)) dx += key_step;
          if (kit::take_presses(r.frame, w::Key::Up)) dy -= key_step;
          if (kit::take_presses(r.frame, w::Key::Down)) dy += key_step;
        }
        // Pointer movement and key steps of one frame add up to a single action. A non-finite
        // mouse delta is dropped here, before it can reach a stored rectangle.
        if (std::isfinite(dx) && std::isfinite(dy) && (dx != 0 || dy != 0)) {
          // Unlike std::clamp this allows crossed limits, and the lower one wins: with 40 as the
          // lowest and 30 as the highest the result is 40.
          auto size = [](float v, float lo, float hi) { return std::max(lo, std::min(hi, v)); };
          const float nw = size(rect.width() + dx, std::max(lim.min.width, min_float_width),
                                std::min(lim.max.width, bounds.width()));
          const float nh = size(rect.height() + dy,
                                std::max(lim.min.height, r.style.header_height + min_float_body),
                                std::min(lim.max.height, bounds.height()));
          // Only asks for the change: the layout is const here, and the window keeps this frame's
          // size until the caller applies the action. The top left corner stays where it was
          // drawn.
          r.actions.push_back(KeyAction{KeyAction::MoveFloating{
              win.panels.front(), {rect.min.x, rect.min.y, nw, nh}}});
        }
        if (hit.hovered || hit.dragged || hit.focus_shown) {
          kit::line(ImGui::GetWindowDrawList(), {grip.min.x, grip.max.y}, {grip.max.x, grip.min.y},
                    2, r.style.accent);
        }
      }
      ImGui::EndChild();
    }
    // Needed even when Begin returned false, or the toolkit's window stack is left unbalanced.
    ImGui::End();
  }
}

// Null when the panel is in no floating window. The pointer leads into the layout and lasts only
// as long as its floating list is unchanged.
const model::Floating<Key>* window_of(const KeyLayout& layout, Key panel) {
  for (const auto& win : layout.floating)
    if (std::ranges::find(win.panels, panel) != win.panels.end()) return &win;
  return nullptr;
}

// Step 7: a floating group's drag goes on, ends or is cancelled.
void end_group_drag(Renderer& r) {
  const auto record = read_group_drag(r.frame, r.id);
  if (!record) return;
  const Id key = derived_id(r.id, "group-drag");
  const auto* win = window_of(r.layout, record->panel);
  // Checked anew each frame, since the window may vanish or a permission change in mid-drag. One
  // panel that may not move holds the whole window.
  const bool movable = win && std::ranges::all_of(win->panels, [&](Key p) {
                         return r.permissions(p).can_move;
                       });
  if (!movable) {
    r.frame.clear_temp_memory(key);
    return;
  }
  // Restores the rectangle the window had when the drag began; used for Escape and for lost focus.
  const KeyAction back{KeyAction::MoveFloating{
      record->panel, {record->origin.x, record->origin.y, record->size.x, record->size.y}}};
  if (r.frame.key_pressed(w::Key::Escape)) {
    r.frame.clear_temp_memory(key);
    r.actions.push_back(back);
    return;
  }
  const bool focused = r.frame.input().focused;
  const auto p = kit::pointer();
  if (ImGui::IsMouseDown(ImGuiMouseButton_Left) && focused) {
    // Over an excluded area the drag is not reported, but its record stays, so it resumes when the
    // pointer comes out.
    if (p && !excluded(r.exclusions, *p)) r.dragging_group = record->panel;
    return;
  }
  // From here on the drag is over in every case. A release over an excluded area adds neither an
  // action nor a released group.
  r.frame.clear_temp_memory(key);
  if (!focused) {
    r.actions.push_back(back);
  } else if (ImGui::IsMouseReleased(ImGuiMouseButton_Left) && p && !excluded(r.exclusions, *p)) {
    r.released_group = {{record->panel, *p}};
  }
}

// Step 8: a panel drag goes on (preview), is dropped, or is cancelled.
void end_panel_drag(Renderer& r, Rect bounds) {
  const auto drag = read_drag(r.frame, r.id);
  if (!drag) return;
  const bool down = ImGui::IsMouseDown(ImGuiMouseButton_Left);
  const bool released = ImGui::IsMouseReleased(ImGuiMouseButton_Left);
  // Escape is tested first so that it is consumed whatever the other conditions say. A button
  // neither down nor just released means that the release was missed, and the leftover record is
  // dropped.
  if (r.frame.consume_key(w::Key::Escape) || !r.frame.input().focused ||
      !r.layout.contains(drag->panel) || (!down && !released)) {
    cancel_drag(r.frame, r.id);
    return;
  }
  const auto p = kit::pointer();
  if (!p || excluded(r.exclusions, *p)) {
    // While the button is held, an excluded area only hides the preview; a release there drops the
    // panel nowhere.
    if (released) cancel_drag(r.frame, r.id);
    return;
  }
  const auto drop = targets::resolve_drop<Key>(r.targets, drag->panel, *p);
  const Permissions allowed = r.permissions(drag->panel);
  const bool floats_now = window_of(r.layout, drag->panel) != nullptr;
  // The floating rectangle keeps the pointer at the spot where the panel was grabbed: with the
  // pointer at 300, a grab of 20 and a source 200 wide, it spans 280 to 480 before clamping.
  const Rect float_rect = clamp_float(
      {{p->x - drag->grab.x, p->y - drag->grab.y},
       {p->x - drag->grab.x + drag->source.width(), p->y - drag->grab.y + drag->source.height()}},
      bounds);
  if (released) {
    // The drag ends before its outcome is known, so no return below can leave a record behind. The
    // local drag is a copy and stays usable.
    cancel_drag(r.frame, r.id);
    // A move of (1, 1) is about 1.4 points and counts as a click; (2, 0) is already a drop.
    if (std::hypot(p->x - drag->start.x, p->y - drag->start.y) < click_distance) return;
    std::optional<KeyAction> action;
    if (drop) {
      action = KeyAction{KeyAction::Move{drag->panel, drop->panel, drop->placement}};
    } else if (allowed.can_float && (!contains(drag->source, *p) || floats_now)) {
      // A docked panel floats only when released outside the rectangle it came from, while one
      // already floating may also be moved by a short distance within it.
      action = KeyAction{KeyAction::Float{drag->panel, to_window(float_rect)}};
    }
    if (!action) return;
    // Tried on a copy first, so that an action the model or the permissions refuse is never handed
    // to the caller and does not move the focus.
    KeyLayout trial = r.layout;
    if (trial.apply_with_permissions(*action, r.callbacks.permissions)) {
      r.actions.push_back(std::move(*action));
      r.focused = drag->panel;
    }
    return;
  }
  // The foreground list lies above all windows, so a floating window cannot cover the preview.
  ImDrawList* dl = ImGui::GetForegroundDrawList();
  if (drop) {
    const Rect h{{drop->highlight.min.x + 1, drop->highlight.min.y + 1},
                 {drop->highlight.max.x - 1, drop->highlight.max.y - 1}};
    kit::fill(dl, h, scaled(r.style.accent, 0.15f));
    kit::stroke_inside(dl, h, 2, r.style.accent);
    if (drop->bar) kit::fill(dl, *drop->bar, r.style.accent);
  } else if (allowed.can_float) {
    kit::stroke_inside(dl, float_rect, 2, r.style.accent);
  }
}

}  // namespace

KeyOutput show_keyed(Frame& frame, std::span<const Rect> exclusions, Id id,
                     std::optional<Key> focus_request, const KeyLayout& layout,
                     const DockStyle& style, const Callbacks<Key>& callbacks,
                     DockContent<Key>& content) {
  KeyOutput out;
  ImGuiWindow* window = ImGui::GetCurrentWindow();
  const ImVec2 origin = window->DC.CursorPos;
  const ImVec2 avail = ImGui::GetContentRegionAvail();
  const Rect area{kit::ours(origin), {origin.x + avail.x, origin.y + avail.y}};
  // This early return draws nothing and claims no space. The drag is cancelled because no later
  // step of this frame could end it.
  if (!style_ok(style) || !usable(area)) {
    cancel_drag(frame, id);
    out.error = DockError{DockError::InvalidGeometry};
    return out;
  }
  // The values are matched to the renderer's members by position, so a member added or moved there
  // must be mirrored here.
  Renderer r{frame, exclusions, {}, {}, {}, {}, {}, {}, {},
             id, style, callbacks, content, layout, focus_request};
  if (layout.root) {
    std::vector<bool> path;
    r.node(*layout.root, area, path);
    // Drawing the tree has moved the cursor. It goes back to the start so that the dummy item
    // claims exactly the dock area in the surrounding window.
    ImGui::SetCursorScreenPos(origin);
    ImGui::Dummy(avail);
  }
  const Rect bounds = kit::viewport_rect();
  // The order matters: the tree and then the floating windows must have registered their targets
  // before end_panel_drag looks for one, with the floating ones last so that they win over the
  // tree beneath.
  floating_windows(r, bounds);
  end_group_drag(r);
  end_panel_drag(r, bounds);
  // Comes after both drag steps, because cancel_drag erases the stored list; it also drops the ids
  // of widgets that were not drawn this time.
  write_owned(frame, id, r.owned);
  out.actions = std::move(r.actions);
  out.released_group = r.released_group;
  out.focused = r.focused;
  out.dragging_group = r.dragging_group;
  out.error = r.error;
  return out;
}

}  // namespace detail
}  // namespace quarn_ui::docking::surface
