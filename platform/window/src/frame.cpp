// Frame, Waker and the small value types of the window shell.
#include "folvex/platform/window_frame.h"

#include <fmt/format.h>
#include <imgui.h>

#include <algorithm>
#include <cfloat>

#include "folvex/platform/window.h"
#include "frame_state.h"

namespace folvex_platform::window {
namespace {

// Listed modifiers must be held; an extra Shift or Alt is tolerated, an extra Ctrl or Super is
// not (Ctrl+S is not S). Command means Ctrl here, Option Alt and Control Super.
bool modifiers_match(const Modifiers &wanted, const Modifiers &held) {
  // Either name on one side matches either on the other, so a wanted command is met by a held
  // ctrl.
  if ((wanted.ctrl || wanted.command) != (held.ctrl || held.command))
    return false;
  if ((wanted.super || wanted.control) != (held.super || held.control))
    return false;
  // Checked one way: a missing Shift fails, an extra one passes.
  if (wanted.shift && !held.shift)
    return false;
  if ((wanted.alt || wanted.option) && !(held.alt || held.option))
    return false;
  return true;
}

// Takes back from the toolkit the text the consumed press typed: the first text event after
// it, before another press (the window system reports a key's text right after the key).
void take_back_text(std::vector<InputEvent> &events, std::size_t press, bool in_frame) {
  std::size_t before = 0; // characters the earlier text events gave the toolkit this frame
  for (std::size_t i = 0; i < press; ++i)
    if (events[i].kind == InputEvent::Kind::Text)
      before += toolkit_characters(events[i].text).size();
  for (std::size_t i = press + 1; i < events.size(); ++i) {
    const InputEvent &e = events[i];
    // Text after another press belongs to that press, so the search ends with nothing removed.
    if (e.kind == InputEvent::Kind::Key && e.pressed)
      return;
    if (e.kind != InputEvent::Kind::Text)
      continue;
    if (in_frame) {
      auto &queue = ImGui::GetIO().InputQueueCharacters;
      const std::size_t count = toolkit_characters(e.text).size();
      // The toolkit's queue is one run of characters with no event borders, so the place is found
      // by counting: after texts of 2 characters, a 1-character text is entry 2. If the queue is
      // shorter than the count says, it is left alone.
      if (before + count <= static_cast<std::size_t>(queue.Size))
        queue.erase(queue.begin() + before, queue.begin() + before + count);
    }
    // The erased event comes after the press, so the caller's index of the press stays right.
    events.erase(events.begin() + static_cast<std::ptrdiff_t>(i));
    return;
  }
}

bool is_press_of(const InputEvent &e, Key key, const Modifiers &modifiers) {
  return e.kind == InputEvent::Kind::Key && e.pressed && e.key == key &&
         modifiers_match(modifiers, e.modifiers);
}

} // namespace

const FrameInput &Frame::input() const { return state_.input; }
std::vector<InputEvent> &Frame::raw_events() { return state_.waiting; }

// Leaves the press in place, so other callers can still see it, unlike consume_key.
bool Frame::key_pressed(Key key, Modifiers modifiers) const {
  return std::ranges::any_of(state_.input.events,
                             [&](const InputEvent &e) { return is_press_of(e, key, modifiers); });
}

// Removes the first matching press, the text it typed and the toolkit's view of it. A second press
// of the same key in the frame stays for the next call.
bool Frame::consume_key(Key key, Modifiers modifiers) {
  auto &events = state_.input.events;
  auto it = std::ranges::find_if(
      events, [&](const InputEvent &e) { return is_press_of(e, key, modifiers); });
  if (it == events.end())
    return false;
  const bool in_frame = state_.has_imgui_frame && ImGui::GetCurrentContext() != nullptr;
  const auto press = static_cast<std::size_t>(it - events.begin());
  // Must run before the press is erased, because it finds the text by the position of the press.
  take_back_text(events, press, in_frame);
  events.erase(events.begin() + static_cast<std::ptrdiff_t>(press));
  // The toolkit sees a press while the key's held time is exactly 0: move it past 0 so that
  // widgets drawn later this frame do not act on it.
  if (in_frame) {
    auto k = static_cast<int>(key);
    ImGuiIO &io = ImGui::GetIO();
    // A key that is up has a negative time and one held from before a positive one; both are left
    // as they are.
    if (io.KeysDownDuration[k] == 0.0f)
      io.KeysDownDuration[k] = FLT_MIN;
  }
  return true;
}

void Frame::send(ViewportCommand command) { state_.commands.push_back(std::move(command)); }
void Frame::request_redraw() { state_.redraw = true; }
void Frame::request_redraw_after(std::chrono::milliseconds delay) {
  // The delay goes along with the time because it sets how far deadlines may be merged.
  state_.redraw_at.add(Clock::now() + delay, delay);
}
Waker Frame::waker() const { return Waker(state_.waker); }
WidgetTree &Frame::tree() { return state_.tree; }

// Hands over the oldest request for the widget and removes it, so repeated calls go through the
// rest in order until none is left.
std::optional<InputEvent> Frame::take_access_request(WidgetId id) {
  auto it =
      std::ranges::find_if(state_.access, [&](const InputEvent &e) { return e.target == id; });
  if (it == state_.access.end())
    return std::nullopt;
  InputEvent e = std::move(*it);
  state_.access.erase(it);
  return e;
}

// Requests for the same widget with other actions stay in the list.
std::optional<InputEvent> Frame::take_access_request(WidgetId id, AccessAction action) {
  auto it = std::ranges::find_if(
      state_.access, [&](const InputEvent &e) { return e.target == id && e.action == action; });
  if (it == state_.access.end())
    return std::nullopt;
  InputEvent e = std::move(*it);
  state_.access.erase(it);
  return e;
}

void Frame::set_zoom(float zoom) {
  // Values out of range, and NaN, are ignored and leave any earlier request standing.
  if (zoom > 0 && zoom < 100)
    state_.next_zoom = zoom;
}
void Frame::set_points_per_wheel_line(float points) {
  if (points > 0 && points < 10000)
    state_.next_points_per_line = points;
}
void Frame::install_fonts(std::vector<FontFace> faces) {
  state_.new_fonts = std::move(faces);
  state_.redraw = true;
}

void Frame::draw_again() {
  state_.draw_again = true;
  state_.redraw = true;
}

bool Frame::drawing_again() const { return state_.draw_again; }

// Points at the stored string itself, so changes through it are kept; clear_temp_memory for the
// same id ends its life.
std::string *Frame::temp_memory(WidgetId id) {
  auto it = state_.temp_memory.find(id);
  return it == state_.temp_memory.end() ? nullptr : &it->second;
}
void Frame::set_temp_memory(WidgetId id, std::string value) {
  state_.temp_memory[id] = std::move(value);
}
void Frame::clear_temp_memory(WidgetId id) { state_.temp_memory.erase(id); }

// The flag is set and the wake made under one hold of the mutex, which wake_locked expects to be
// held already.
void Waker::request_redraw() const {
  std::lock_guard lock(state_->mutex);
  state_->redraw = true;
  state_->wake_locked();
}

void Waker::request_redraw_after(std::chrono::milliseconds delay) const {
  std::lock_guard lock(state_->mutex);
  state_->deadlines.add(Clock::now() + delay, delay);
  state_->wake_locked();
}

// Keeps the entries sorted by time. A new deadline that falls soon after an existing one is merged
// into it, moving it to the later time with the shorter delay. With an entry at 1000 ms and delay
// 100 ms, one at 1020 is merged (20 < 25), while one at 1030 gets its own entry. An entry with
// zero delay never absorbs another.
void RedrawDeadlines::add(Clock::time_point at, Clock::duration delay) {
  // A frame late by under this part of its own delay still serves a deadline.
  constexpr int merge_fraction = 4;
  auto after = std::ranges::upper_bound(entries_, at, {}, &Entry::at);
  if (after != entries_.begin()) {
    Entry &before = *std::prev(after);
    if (at - before.at < before.delay / merge_fraction) {
      // The order holds after the move, since upper_bound puts every later entry past the new
      // time.
      before = {at, std::min(delay, before.delay)};
      return;
    }
  }
  entries_.insert(after, {at, delay});
}

// Goes through add so that the order and merging rules hold across both lists. The other list must
// be a different object, as add changes the entries being walked.
void RedrawDeadlines::take_from(RedrawDeadlines &other) {
  for (const Entry &e : other.entries_)
    add(e.at, e.delay);
  other.entries_.clear();
}

std::optional<Clock::time_point> RedrawDeadlines::next() const {
  if (entries_.empty())
    return std::nullopt;
  // The entries are sorted, so the first is the earliest.
  return entries_.front().at;
}

void RedrawDeadlines::drop_due(Clock::time_point now) {
  // upper_bound also takes in a deadline at exactly now.
  entries_.erase(entries_.begin(), std::ranges::upper_bound(entries_, now, {}, &Entry::at));
}

void Waker::inject(InputEvent event) const {
  std::lock_guard lock(state_->mutex);
  state_->queue.push_back(std::move(event));
  state_->wake_locked();
}

void CreationContext::add_plugin(std::shared_ptr<Plugin> plugin) {
  if (!plugin)
    return;
  // Setup runs before the plugin is stored, so one whose setup throws is not kept.
  plugin->setup(*this);
  plugins_.push_back(std::move(plugin));
}

std::string WindowError::message() const {
  switch (kind) {
  case Kind::GpuStart:
    return fmt::format("the graphics renderer did not start: {}", detail);
  case Kind::WindowSystem:
    return fmt::format("the window could not be opened: {}", detail);
  case Kind::Creator:
    return detail;
  }
  return detail;
}

// Searches in order and returns the first match; the pointer leads into nodes_ and lasts only as
// long as that element.
const WidgetNode *WidgetTree::find(WidgetId id) const {
  auto it = std::ranges::find_if(nodes_, [&](const WidgetNode &n) { return n.id == id; });
  return it == nodes_.end() ? nullptr : &*it;
}

const WidgetNode *WidgetTree::find_label(std::string_view label) const {
  auto it = std::ranges::find_if(nodes_, [&](const WidgetNode &n) { return n.label == label; });
  return it == nodes_.end() ? nullptr : &*it;
}

} // namespace folvex_platform::window
