/*
 * Turns GLFW key codes and modifier bits into the platform's own Key and Modifiers values. A key
 * code is first mapped by its position on the keyboard, and that result can then be corrected by
 * the character the current layout prints there, which matters for plus, equals and minus. The
 * functions keep no state, and a code without a counterpart becomes Key::None.
 */
#include "glfw_keys.h"

#include <string_view>

#define GLFW_INCLUDE_NONE
#include <GLFW/glfw3.h>

namespace folvex_platform::window {

// The three ranges map by offset, so Key must keep its letters, digits and F1 to F12 consecutive
// and in GLFW's order: GLFW_KEY_C is 2 past GLFW_KEY_A and gives Key::A + 2.
Key key_from_glfw(int code) {
  if (code >= GLFW_KEY_A && code <= GLFW_KEY_Z) {
    return static_cast<Key>(static_cast<int>(Key::A) + (code - GLFW_KEY_A));
  }
  if (code >= GLFW_KEY_0 && code <= GLFW_KEY_9) {
    return static_cast<Key>(static_cast<int>(Key::Num0) + (code - GLFW_KEY_0));
  }
  if (code >= GLFW_KEY_F1 && code <= GLFW_KEY_F12) {
    return static_cast<Key>(static_cast<int>(Key::F1) + (code - GLFW_KEY_F1));
  }
  switch (code) {
  case GLFW_KEY_ESCAPE:
    return Key::Escape;
  case GLFW_KEY_ENTER:
    return Key::Enter;
  case GLFW_KEY_KP_ENTER:
    return Key::Enter;
  case GLFW_KEY_TAB:
    return Key::Tab;
  case GLFW_KEY_BACKSPACE:
    return Key::Backspace;
  case GLFW_KEY_INSERT:
    return Key::Insert;
  case GLFW_KEY_DELETE:
    return Key::Delete;
  case GLFW_KEY_LEFT:
    return Key::Left;
  case GLFW_KEY_RIGHT:
    return Key::Right;
  case GLFW_KEY_UP:
    return Key::Up;
  case GLFW_KEY_DOWN:
    return Key::Down;
  case GLFW_KEY_PAGE_UP:
    return Key::PageUp;
  case GLFW_KEY_PAGE_DOWN:
    return Key::PageDown;
  case GLFW_KEY_HOME:
    return Key::Home;
  case GLFW_KEY_END:
    return Key::End;
  case GLFW_KEY_SPACE:
    return Key::Space;
  case GLFW_KEY_MINUS:
    return Key::Minus;
  case GLFW_KEY_KP_SUBTRACT:
    return Key::Minus;
  case GLFW_KEY_EQUAL:
    return Key::Equals;
  case GLFW_KEY_KP_ADD:
    return Key::Plus;
  case GLFW_KEY_KP_EQUAL:
    return Key::Equals;
  case GLFW_KEY_COMMA:
    return Key::Comma;
  case GLFW_KEY_PERIOD:
    return Key::Period;
  case GLFW_KEY_SLASH:
    return Key::Slash;
  case GLFW_KEY_SEMICOLON:
    return Key::Semicolon;
  case GLFW_KEY_APOSTROPHE:
    return Key::Apostrophe;
  case GLFW_KEY_LEFT_BRACKET:
    return Key::LeftBracket;
  case GLFW_KEY_RIGHT_BRACKET:
    return Key::RightBracket;
  case GLFW_KEY_BACKSLASH:
    return Key::Backslash;
  case GLFW_KEY_GRAVE_ACCENT:
    return Key::GraveAccent;
  // Left and right modifiers share one Key, so a caller cannot tell from it which side was pressed
  // or released.
  case GLFW_KEY_LEFT_SHIFT:
  case GLFW_KEY_RIGHT_SHIFT:
    return Key::Shift;
  case GLFW_KEY_LEFT_CONTROL:
  case GLFW_KEY_RIGHT_CONTROL:
    return Key::Ctrl;
  case GLFW_KEY_LEFT_ALT:
  case GLFW_KEY_RIGHT_ALT:
    return Key::Alt;
  case GLFW_KEY_LEFT_SUPER:
  case GLFW_KEY_RIGHT_SUPER:
    return Key::Super;
  default:
    return Key::None;
  }
}

// A null or empty name leaves the positional key as it is. Otherwise the printed character wins: a
// key at the right bracket's position named "+" gives Key::Plus.
Key logical_key(Key positional, const char *name) {
  if (name == nullptr || name[0] == 0)
    return positional;
  const std::string_view n(name);
  if (n == "+")
    return Key::Plus;
  if (n == "=")
    return Key::Equals;
  if (n == "-")
    return Key::Minus;
  // The position of "=" or "-" in one layout prints something else in this one.
  return positional == Key::Equals || positional == Key::Minus ? Key::None : positional;
}

Modifiers modifiers_from_glfw(int mods) {
  Modifiers m;
  m.shift = (mods & GLFW_MOD_SHIFT) != 0;
  m.ctrl = (mods & GLFW_MOD_CONTROL) != 0;
  m.alt = (mods & GLFW_MOD_ALT) != 0;
  m.super = (mods & GLFW_MOD_SUPER) != 0;
  // Shortcuts testing command follow Ctrl here; the Super key sets only super.
  m.command = m.ctrl;
  return m;
}

} // namespace folvex_platform::window
