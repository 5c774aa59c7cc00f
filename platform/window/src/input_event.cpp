/*
 * Builds input events, each from a default one on which a factory sets the kind and the fields it
 * was given, leaving the rest at their defaults. Code reading an event has to look at its kind
 * first, because fields such as pressed, pos and modifiers are not filled in for every kind.
 */
#include "folvex/platform/window_input.h"

namespace folvex_platform::window {

InputEvent InputEvent::pointer_moved(Vec2 pos) {
  InputEvent e;
  e.kind = Kind::PointerMoved;
  e.pos = pos;
  return e;
}

InputEvent InputEvent::pointer_button(Vec2 pos, PointerButton button, bool pressed,
                                      Modifiers modifiers) {
  InputEvent e;
  e.kind = Kind::PointerButton;
  e.pos = pos;
  e.button = button;
  e.pressed = pressed;
  e.modifiers = modifiers;
  return e;
}

InputEvent InputEvent::key_event(Key key, bool pressed, Modifiers modifiers, bool repeat) {
  InputEvent e;
  e.kind = Kind::Key;
  e.key = key;
  e.pressed = pressed;
  e.modifiers = modifiers;
  e.repeat = repeat;
  return e;
}

InputEvent InputEvent::wheel(Vec2 delta, WheelUnit unit, Modifiers modifiers) {
  InputEvent e;
  e.kind = Kind::Wheel;
  e.delta = delta;
  e.unit = unit;
  e.modifiers = modifiers;
  return e;
}

InputEvent InputEvent::text_input(std::string utf8) {
  InputEvent e;
  e.kind = Kind::Text;
  // The string is taken by value and moved on, so a caller handing over a temporary pays for no
  // copy.
  e.text = std::move(utf8);
  return e;
}

InputEvent InputEvent::focus(bool focused) {
  InputEvent e;
  // Focus has no field of its own: pressed is true when focus is gained and false when lost.
  e.kind = Kind::Focus;
  e.pressed = focused;
  return e;
}

InputEvent InputEvent::dropped_files(std::vector<std::filesystem::path> files) {
  InputEvent e;
  e.kind = Kind::DroppedFiles;
  e.files = std::move(files);
  return e;
}

InputEvent InputEvent::access(std::uint64_t target, AccessAction action, double value) {
  InputEvent e;
  e.kind = Kind::Access;
  e.target = target;
  e.action = action;
  e.value = value;
  return e;
}

InputEvent InputEvent::clipboard(Kind kind) {
  InputEvent e;
  e.kind = kind;
  return e;
}

} // namespace folvex_platform::window
