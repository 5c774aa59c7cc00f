#pragma once
// What the application's hooks see each frame: the applied input, key tests, viewport commands,
// redraw requests and the widget tree being recorded.
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "folvex/platform/window_input.h"
#include "folvex/platform/window_tree.h"

namespace folvex_platform::window {

struct FrameState;
struct WakerState;

enum class Theme : std::uint8_t { Light, Dark };

struct FrameInput {
  std::vector<InputEvent> events; // applied this frame, in order
  std::vector<std::filesystem::path> dropped_files;
  std::vector<std::filesystem::path> hovered_files; // the window system reports no hovering
  float pixels_per_point = 1;
  Rect inner_rect; // the window's content area, in points
  Vec2 framebuffer_size;
  bool focused = false;
  bool close_requested = false;
  std::optional<Theme> system_theme; // none on Linux
  double time = 0;                   // seconds since the run started
  float points_per_wheel_line = 40;
  float zoom = 1;
  std::uint64_t pass = 0; // frames applied so far
};

// What a frame asks of its window; applied after the frame.
struct ViewportCommand {
  enum class Kind : std::uint8_t {
    Close,
    CancelClose,
    Title,
    Fullscreen,
    Screenshot,
    OpenAddress,
    InnerSize,
  };
  Kind kind;
  std::string text;
  bool on = false;
  std::uint64_t user_data = 0;
  Vec2 size; // InnerSize, in points

  static ViewportCommand close() { return {Kind::Close, {}, false, 0, {}}; }
  static ViewportCommand cancel_close() { return {Kind::CancelClose, {}, false, 0, {}}; }
  static ViewportCommand title(std::string t) { return {Kind::Title, std::move(t), false, 0, {}}; }
  static ViewportCommand fullscreen(bool on) { return {Kind::Fullscreen, {}, on, 0, {}}; }
  static ViewportCommand screenshot(std::uint64_t data) {
    return {Kind::Screenshot, {}, false, data, {}};
  }
  static ViewportCommand open_address(std::string a) {
    return {Kind::OpenAddress, std::move(a), false, 0, {}};
  }
  static ViewportCommand inner_size(Vec2 size) { return {Kind::InnerSize, {}, false, 0, size}; }
};

// A font face for the atlas: the file's bytes and its size in points; `merge` adds its glyphs
// to the face before it. A face that does not merge starts a new toolkit font, named `name`
// (at most 39 bytes are kept). `ranges` lists inclusive pairs of code points ending in 0; the
// toolkit's Latin range when absent.
struct FontFace {
  std::shared_ptr<const std::vector<std::uint8_t>> bytes;
  float size_points = 13;
  bool merge = false;
  std::string name;
  int face_index = 0; // the face of a collection
  std::shared_ptr<const std::vector<std::uint16_t>> ranges;
};

// Text is drawn from one of two textures of the font atlas: plain coverage, or coverage raised
// through a gamma of 0.75 so that text renders slightly heavier (light backgrounds). Takes
// effect for windows begun after the call; the choice survives atlas rebuilds.
void set_heavier_text(bool heavier);

// Wakes the loop from any thread: a redraw now or after a delay, or an injected event.
class Waker {
public:
  explicit Waker(std::shared_ptr<WakerState> state) : state_(std::move(state)) {}
  void request_redraw() const;
  void request_redraw_after(std::chrono::milliseconds delay) const;
  // Queues an event behind those already waiting, as if the window system had sent it.
  void inject(InputEvent event) const;

private:
  std::shared_ptr<WakerState> state_;
};

class Frame {
public:
  explicit Frame(FrameState &state) : state_(state) {}

  const FrameInput &input() const;
  // The events waiting to be applied; the raw-input hook may edit them.
  std::vector<InputEvent> &raw_events();

  // A press of `key` this frame with the listed modifiers held (an extra Shift or Alt is
  // tolerated).
  bool key_pressed(Key key, Modifiers modifiers = {}) const;
  // As key_pressed, and removes the press so later widgets of this frame do not see it.
  bool consume_key(Key key, Modifiers modifiers = {});

  void send(ViewportCommand command);
  void request_redraw();
  void request_redraw_after(std::chrono::milliseconds delay);
  Waker waker() const;

  WidgetTree &tree();
  // An accessibility request to `id` applied this frame, taken once.
  std::optional<InputEvent> take_access_request(WidgetId id);
  // The same for one action only.
  std::optional<InputEvent> take_access_request(WidgetId id, AccessAction action);

  // Our zoom factor (content scale above the display's) and the wheel's points per line
  // (20, 40 or 80); both apply from the next frame.
  void set_zoom(float zoom);
  void set_points_per_wheel_line(float points);
  // Installs fonts; the atlas is rebuilt before the next frame.
  void install_fonts(std::vector<FontFace> faces);
  // This frame's picture is not shown (nor screenshot): the next frame follows at once and is
  // shown instead. For a frame drawn before what it needs was ready, such as glyphs the atlas
  // lacked; a few frames in a row at most are held back, then one is shown anyway.
  void draw_again();
  bool drawing_again() const;

  // A small record kept per widget id between frames (drag state and the like).
  std::string *temp_memory(WidgetId id);
  void set_temp_memory(WidgetId id, std::string value);
  void clear_temp_memory(WidgetId id);

private:
  FrameState &state_;
};

} // namespace folvex_platform::window
