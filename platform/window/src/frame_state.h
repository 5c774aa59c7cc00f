#pragma once
// The state behind Frame and Waker, shared by the window loop and the windowless context.
#include <chrono>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "folvex/platform/window_frame.h"

struct ImGuiIO;

namespace folvex_platform::window {

using Clock = std::chrono::steady_clock;

// The frames asked for at later times, earliest first. Every one is kept until a frame at or
// after it has run, so a one-off request is not lost behind an earlier one. A request that
// falls shortly after a pending deadline moves that deadline instead of adding one, so a
// request repeated every frame stays one deadline rather than one per frame.
class RedrawDeadlines {
public:
  // A frame at `at`, asked for `delay` ahead.
  void add(Clock::time_point at, Clock::duration delay);
  // Every deadline of `other`, which is left empty.
  void take_from(RedrawDeadlines &other);
  std::optional<Clock::time_point> next() const;
  bool due(Clock::time_point now) const { return next() && *next() <= now; }
  // Drops the deadlines a frame at `now` serves.
  void drop_due(Clock::time_point now);

private:
  struct Entry {
    Clock::time_point at;
    Clock::duration delay;
  };
  std::vector<Entry> entries_; // ascending by time
};

// The queue shared with other threads and the window system's callbacks.
struct WakerState {
  std::mutex mutex; // guards every field
  std::vector<InputEvent> queue;
  bool redraw = false;
  RedrawDeadlines deadlines;
  // The loop's wake-up call, set only while the loop runs, so that a late waker never calls
  // into a window system that has shut down; called with the lock held for that reason.
  void (*post)() = nullptr;

  void wake_locked() {
    if (post)
      post();
  }
};

// The two textures of the font atlas (see set_heavier_text); io.UserData points here.
struct FontTextures {
  void *plain = nullptr;
  void *heavier = nullptr;
  bool want_heavier = false;
  void select(ImGuiIO &io) const;
};

// The atlas's pixels with each coverage value raised through the heavier-text gamma.
Image heavier_atlas(ImGuiIO &io);

struct FrameState {
  FrameInput input;
  std::vector<InputEvent> waiting; // taken from the queue, not yet applied
  std::vector<ViewportCommand> commands;
  bool redraw = false;
  // Another thread asked for this frame (an input, a finished job, the automation channel): it
  // answers something and is never held back to pace the frames.
  bool woken = false;
  RedrawDeadlines redraw_at;
  WidgetTree tree;
  std::vector<InputEvent> access; // accessibility requests applied this frame
  std::optional<std::vector<FontFace>> new_fonts;
  float next_zoom = 1;
  float next_points_per_line = 40;
  std::shared_ptr<WakerState> waker;
  std::unordered_map<WidgetId, std::string> temp_memory;
  FontTextures font_textures;
  bool has_imgui_frame = false; // key presses can be consumed only inside a toolkit frame
  bool draw_again = false;      // the frame's picture is not to be shown
  std::vector<ViewportCommand> carried; // screenshots a frame not shown passes to the next
};

// Moves what other threads queued into `waiting` and takes their redraw requests.
void take_queued(FrameState &state);

// Applies waiting events to the toolkit in order, stopping before a second change of one key or
// button (it waits for the next frame, with a redraw). Fills input.events, dropped files, focus
// and accessibility requests.
void apply_input(ImGuiIO &io, FrameState &state, float font_size);

// The characters the toolkit is given for UTF-8 text. Its characters are 16 bits wide, so
// characters above U+FFFF (and broken sequences) are dropped.
std::u16string toolkit_characters(std::string_view text);

// The toolkit configuration shared by the window and the windowless context.
void configure_gui(ImGuiIO &io);
// Rebuilds the font atlas for `pixels_per_unit` from `faces` (the built-in face when empty).
// The faces' bytes are lent to the atlas, not copied: `faces` must outlive its use (until the
// next build_fonts or release_font_data).
void build_fonts(ImGuiIO &io, const std::vector<FontFace> &faces, float pixels_per_unit);
// Takes the lent bytes back from the atlas before it is cleared or destroyed.
void release_font_data(ImGuiIO &io);

// Starts a frame's bookkeeping: clears what belongs to one frame.
void begin_frame_state(FrameState &state);

} // namespace folvex_platform::window
