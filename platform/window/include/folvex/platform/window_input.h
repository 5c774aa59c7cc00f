#pragma once
// The window's input as the frame sees it: one ordered list of events that the window system's
// callbacks and injected events (tests, automation) share. Positions are in points.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace folvex_platform::window {

struct Vec2 {
  float x = 0;
  float y = 0;
};

struct Rect {
  Vec2 min;
  Vec2 max;
  Vec2 center() const { return {(min.x + max.x) / 2, (min.y + max.y) / 2}; }
  float width() const { return max.x - min.x; }
  float height() const { return max.y - min.y; }
};

// An RGBA image, rows top to bottom, 4 bytes a pixel.
struct Image {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> rgba;
};

// Keys the binding knows; modifier keys are merged left and right. Plus, Equals and Minus are
// the keys the keyboard layout names "+", "=" and "-" (and the keypad's), not key positions.
enum class Key : std::uint16_t {
  None,
  A,
  B,
  C,
  D,
  E,
  F,
  G,
  H,
  I,
  J,
  K,
  L,
  M,
  N,
  O,
  P,
  Q,
  R,
  S,
  T,
  U,
  V,
  W,
  X,
  Y,
  Z,
  Num0,
  Num1,
  Num2,
  Num3,
  Num4,
  Num5,
  Num6,
  Num7,
  Num8,
  Num9,
  F1,
  F2,
  F3,
  F4,
  F5,
  F6,
  F7,
  F8,
  F9,
  F10,
  F11,
  F12,
  Escape,
  Enter,
  Tab,
  Backspace,
  Insert,
  Delete,
  Left,
  Right,
  Up,
  Down,
  PageUp,
  PageDown,
  Home,
  End,
  Space,
  Minus,
  Equals,
  Comma,
  Period,
  Slash,
  Semicolon,
  Apostrophe,
  LeftBracket,
  RightBracket,
  Backslash,
  GraveAccent,
  Shift,
  Ctrl,
  Alt,
  Super,
  Plus, // the layout's "+" key, or the keypad's
  Count
};

// Held modifiers. `command` is the platform's shortcut modifier: Ctrl on Linux; `option` is
// Alt and `control` is Super there.
struct Modifiers {
  bool alt = false;
  bool ctrl = false;
  bool shift = false;
  bool super = false;
  bool command = false;
  bool option = false;
  bool control = false;
};

enum class PointerButton : std::uint8_t { Primary, Secondary, Middle, Extra1, Extra2 };
constexpr int pointer_button_count = 5;

enum class WheelUnit : std::uint8_t { Line, Point, Page };

// What an accessibility request asks of a widget. Click counts as a primary click.
enum class AccessAction : std::uint8_t { Click, Focus, Increment, Decrement, SetValue };

// One input event; `kind` says which fields hold.
struct InputEvent {
  enum class Kind : std::uint8_t {
    PointerMoved,  // pos
    PointerButton, // pos, button, pressed, modifiers
    PointerGone,   // the pointer left the window
    Key,           // key, pressed, repeat, modifiers
    Wheel,         // delta, unit, modifiers
    Text,          // text (UTF-8)
    Focus,         // pressed = focused
    DroppedFiles,  // files
    Access,        // target, action, value
    Image,         // user_data, image (a screenshot)
    Copy,          // the platform's copy shortcut while no text field has keyboard focus
    Cut,           // the same for cut
    Paste,         // the same for paste
  };
  Kind kind = Kind::PointerMoved;
  Vec2 pos;
  PointerButton button = PointerButton::Primary;
  Key key = Key::None;
  bool pressed = false;
  bool repeat = false;
  Modifiers modifiers;
  Vec2 delta;
  WheelUnit unit = WheelUnit::Line;
  std::string text;
  std::vector<std::filesystem::path> files;
  std::uint64_t target = 0;
  AccessAction action = AccessAction::Click;
  double value = 0;
  std::uint64_t user_data = 0;
  std::shared_ptr<const Image> image;

  static InputEvent pointer_moved(Vec2 pos);
  static InputEvent pointer_button(Vec2 pos, PointerButton button, bool pressed,
                                   Modifiers modifiers = {});
  static InputEvent key_event(Key key, bool pressed, Modifiers modifiers = {}, bool repeat = false);
  static InputEvent wheel(Vec2 delta, WheelUnit unit, Modifiers modifiers = {});
  static InputEvent text_input(std::string utf8);
  static InputEvent focus(bool focused);
  static InputEvent dropped_files(std::vector<std::filesystem::path> files);
  static InputEvent access(std::uint64_t target, AccessAction action, double value = 0);
  static InputEvent clipboard(Kind kind); // Copy, Cut or Paste
};

} // namespace folvex_platform::window
