// The automation plug-in: one injected batch reaches the widgets per frame, and every frame's
// widget tree is kept for the lookups and ui.inspect.
#include <algorithm>

#include "base/text_util.h"
#include "folvex/platform/icu.h"
#include "folvex/ui/control/control_channel.h"

namespace folvex_ui::control {

namespace w = folvex_platform::window;

namespace {

// Falls back to the unchanged text when lowering fails, so a lookup then compares exact spelling
// rather than failing.
std::string unicode_lower(std::string_view text) {
  auto lowered = folvex_platform::icu::to_lower(text);
  return lowered ? std::move(*lowered) : std::string(text);
}

// Runs `body` under the lock; an exception leaving it poisons the state for good.
template <typename Body> bool locked(Shared &shared, Body &&body) {
  std::lock_guard lock(shared.mutex);
  if (shared.poisoned)
    return false;
  try {
    body();
  } catch (...) {
    // Set while the mutex is still held, so the next caller to take the lock sees it and skips its
    // body.
    shared.poisoned = true;
    return false;
  }
  return true;
}

} // namespace

ControlPlugin::ControlPlugin(std::shared_ptr<Shared> shared, w::Waker waker)
    : shared_(std::move(shared)), waker_(std::move(waker)) {}

void ControlPlugin::input_hook(std::vector<w::InputEvent> &events) {
  bool more = false;
  // Cleared before the lock is tried, so a frame that takes no batch, or finds the state stalled
  // or poisoned, does not keep the last frame's value.
  continues_ = false;
  locked(*shared_, [&] {
    if (shared_->frames_stalled_for_tests || shared_->input_batches.empty())
      return;
    auto &batch = shared_->input_batches.front();
    for (auto &event : batch.events)
      events.push_back(std::move(event));
    // `batch` refers to the queue's front element, so it must be read before `pop_front` destroys
    // it.
    continues_ = batch.continues;
    shared_->input_batches.pop_front();
    more = !shared_->input_batches.empty();
  });
  // One batch is taken per frame, so the rest need further frames: three queued batches ask for a
  // redraw after the first and the second. The request is made once the lock is released.
  if (more)
    waker_.request_redraw();
}

// Builds the snapshot before taking the lock, which then covers only the count and a move. While
// frames are stalled neither changes, so the two advance together.
void ControlPlugin::output_hook(const w::FrameOutput &output) {
  Snapshot next;
  for (const w::WidgetNode &node : output.tree.nodes()) {
    // A repeated id keeps its last node but its first place in `order`, so `order` holds no
    // duplicates.
    if (next.nodes.insert_or_assign(node.id, node).second)
      next.order.push_back(node.id);
    if (node.states.focused)
      next.focus = node.id;
  }
  next.has_root = true;
  locked(*shared_, [&] {
    if (shared_->frames_stalled_for_tests)
      return;
    shared_->pass_count += 1;
    shared_->snapshot = std::move(next);
  });
}

// Every batch but the first is marked as continuing the one before. The result is one more than
// the number of batches, so three batches give 4.
std::uint32_t inject(Shared &shared, std::vector<std::vector<w::InputEvent>> batches) {
  const auto n = static_cast<std::uint32_t>(batches.size());
  locked(shared, [&] {
    bool first = true;
    for (auto &batch : batches) {
      shared.input_batches.push_back({std::move(batch), !first});
      first = false;
    }
  });
  return n + 1;
}

// Gives 0 both before the first pass and once the state is poisoned.
std::uint64_t passes(Shared &shared) {
  std::uint64_t count = 0;
  locked(shared, [&] { count = shared.pass_count; });
  return count;
}

// Returns every enabled, clickable match, in the order of `nodes`. Unlabelled nodes are skipped,
// so an empty label finds nothing.
std::vector<w::WidgetId> click_lookup(const Snapshot &snapshot, std::string_view label) {
  const std::string wanted = unicode_lower(label);
  std::vector<w::WidgetId> found;
  for (const auto &[id, node] : snapshot.nodes) {
    if (!(node.actions & w::action_bit(w::AccessAction::Click)) || node.states.disabled ||
        node.label.empty())
      continue;
    if (unicode_lower(node.label) == wanted)
      found.push_back(id);
  }
  return found;
}

// Unlike `click_lookup`, folds case one byte at a time and needs equal byte lengths, so letters
// whose two cases differ in length never match here.
std::vector<w::WidgetId> focus_lookup(const Snapshot &snapshot, std::string_view label) {
  std::vector<w::WidgetId> found;
  for (const auto &[id, node] : snapshot.nodes) {
    if (!(node.actions & w::action_bit(w::AccessAction::Focus)) || node.states.disabled ||
        node.label.empty() || node.label.size() != label.size())
      continue;
    if (std::ranges::equal(node.label, label,
                           [](char a, char b) { return text::lower(a) == text::lower(b); }))
      found.push_back(id);
  }
  return found;
}

} // namespace folvex_ui::control
