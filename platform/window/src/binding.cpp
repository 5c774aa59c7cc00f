// Our input binding: events in one ordered list reach the toolkit's state at most one change
// per key or button a frame, so a press and release queued together are both seen.
#include <imgui.h>
#include <imgui_freetype.h>

#include <algorithm>
#include <array>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <optional>
#include <string>

#include "folvex/platform/clipboard_image.h"
#include "frame_state.h"

namespace folvex_platform::window {
namespace {

// The toolkit scrolls five font heights for one wheel unit.
constexpr float toolkit_lines_per_wheel_unit = 5;

int key_index(Key key) { return static_cast<int>(key); }

void add_text(ImGuiIO &io, const std::string &text) {
  for (const char16_t c : toolkit_characters(text))
    io.AddInputCharacter(c);
}

// The platform's copy, cut and paste shortcuts (Command+C, X, V) become their own events while
// no text field has keyboard focus; a held key's repeats and other modifiers stay key presses.
std::optional<InputEvent::Kind> clipboard_kind(const InputEvent &e, bool text_focus) {
  const Modifiers &m = e.modifiers;
  if (text_focus || !e.pressed || e.repeat || !(m.command || m.ctrl) || m.shift || m.alt ||
      m.option)
    return std::nullopt;
  switch (e.key) {
  case Key::C:
    return InputEvent::Kind::Copy;
  case Key::X:
    return InputEvent::Kind::Cut;
  case Key::V:
    return InputEvent::Kind::Paste;
  default:
    return std::nullopt;
  }
}

// The toolkit's text fields copy to and paste from the system clipboard, so what they copy
// reaches other programs and a paste after a snapshot finds no stale text. Without a display
// (headless tests) the text stays in this process, as the toolkit keeps it by itself.
std::string &kept_text() {
  static std::string text; // the toolkit calls these on the UI thread only
  return text;
}

void copy_text(void *, const char *text) {
  kept_text() = text ? text : "";
  (void)clipboard_image::set_text(kept_text());
}

const char *paste_text(void *) {
  if (auto text = clipboard_image::text())
    kept_text() = text->value_or("");
  return kept_text().c_str();
}

void set_modifiers(ImGuiIO &io, const Modifiers &m) {
  io.KeyCtrl = m.ctrl || m.command;
  io.KeyShift = m.shift;
  io.KeyAlt = m.alt || m.option;
  io.KeySuper = m.super || m.control;
}

} // namespace

std::u16string toolkit_characters(std::string_view text) {
  std::u16string out;
  std::size_t i = 0;
  while (i < text.size()) {
    auto b = static_cast<unsigned char>(text[i]);
    std::uint32_t cp = 0;
    int extra = 0;
    if (b < 0x80) {
      cp = b;
    } else if ((b & 0xE0) == 0xC0) {
      cp = b & 0x1F;
      extra = 1;
    } else if ((b & 0xF0) == 0xE0) {
      cp = b & 0x0F;
      extra = 2;
    } else if ((b & 0xF8) == 0xF0) {
      cp = b & 0x07;
      extra = 3;
    } else {
      ++i;
      continue;
    }
    bool ok = i + static_cast<std::size_t>(extra) < text.size();
    for (int k = 1; ok && k <= extra; ++k) {
      auto c = static_cast<unsigned char>(text[i + k]);
      if ((c & 0xC0) != 0x80)
        ok = false;
      cp = (cp << 6) | (c & 0x3F);
    }
    if (!ok) {
      ++i;
      continue;
    }
    i += 1 + extra;
    if (cp == 0 || cp > 0xFFFF || (cp >= 0xD800 && cp <= 0xDFFF))
      continue;
    out.push_back(static_cast<char16_t>(cp));
  }
  return out;
}

void take_queued(FrameState &state) {
  std::lock_guard lock(state.waker->mutex);
  auto &queue = state.waker->queue;
  state.woken = state.woken || !queue.empty() || state.waker->redraw;
  std::move(queue.begin(), queue.end(), std::back_inserter(state.waiting));
  queue.clear();
  if (state.waker->redraw) {
    state.redraw = true;
    state.waker->redraw = false;
  }
  state.redraw_at.take_from(state.waker->deadlines);
}

void begin_frame_state(FrameState &state) {
  state.input.events.clear();
  state.input.dropped_files.clear();
  state.input.close_requested = false;
  state.commands = std::move(state.carried);
  state.carried.clear();
  state.draw_again = false;
  state.woken = false;
  state.tree.clear();
  state.access.clear();
}

void apply_input(ImGuiIO &io, FrameState &state, float font_size) {
  std::array<bool, static_cast<std::size_t>(Key::Count)> key_changed{};
  std::array<bool, pointer_button_count> button_changed{};
  bool dragged = false; // the pointer moved this frame with a button held
  const float zoom = state.input.zoom;
  std::size_t used = 0;
  for (; used < state.waiting.size(); ++used) {
    InputEvent &e = state.waiting[used];
    bool stop = false;
    switch (e.kind) {
    case InputEvent::Kind::PointerMoved:
      // The toolkit sees one pointer state a frame. A move after a press or release waits for
      // the next frame, so a drag starts where it was pressed; a release after a move with a
      // button held waits too, so the toolkit sees the drag before its end.
      if (std::ranges::any_of(button_changed, [](bool b) { return b; })) {
        stop = true;
        break;
      }
      io.MousePos = ImVec2(e.pos.x / zoom, e.pos.y / zoom);
      dragged |= std::ranges::any_of(io.MouseDown, [](bool down) { return down; });
      break;
    case InputEvent::Kind::PointerButton: {
      auto b = static_cast<std::size_t>(e.button);
      if (b >= button_changed.size())
        break;
      if (button_changed[b] || dragged) {
        stop = true;
        break;
      }
      button_changed[b] = true;
      io.MousePos = ImVec2(e.pos.x / zoom, e.pos.y / zoom);
      io.MouseDown[b] = e.pressed;
      set_modifiers(io, e.modifiers);
      break;
    }
    case InputEvent::Kind::PointerGone:
      io.MousePos = ImVec2(-FLT_MAX, -FLT_MAX);
      break;
    case InputEvent::Kind::Key: {
      auto k = static_cast<std::size_t>(e.key);
      if (e.key == Key::None || k >= key_changed.size())
        break;
      set_modifiers(io, e.modifiers);
      if (const auto kind = clipboard_kind(e, io.WantTextInput)) {
        e = InputEvent::clipboard(*kind); // the text fields keep their own copy and paste
        break;
      }
      if (e.repeat)
        break; // the toolkit repeats held keys itself
      if (key_changed[k]) {
        stop = true;
        break;
      }
      key_changed[k] = true;
      io.KeysDown[key_index(e.key)] = e.pressed;
      break;
    }
    case InputEvent::Kind::Wheel: {
      float points_per_unit = 1;
      if (e.unit == WheelUnit::Line)
        points_per_unit = state.input.points_per_wheel_line;
      if (e.unit == WheelUnit::Page)
        points_per_unit = state.input.inner_rect.height();
      const float step = toolkit_lines_per_wheel_unit * std::max(font_size, 1.0f);
      io.MouseWheel += e.delta.y * points_per_unit / zoom / step;
      io.MouseWheelH += e.delta.x * points_per_unit / zoom / step;
      set_modifiers(io, e.modifiers);
      break;
    }
    case InputEvent::Kind::Text:
      add_text(io, e.text);
      break;
    case InputEvent::Kind::Focus:
      state.input.focused = e.pressed;
      io.AddFocusEvent(e.pressed);
      break;
    case InputEvent::Kind::DroppedFiles:
      state.input.dropped_files.insert(state.input.dropped_files.end(), e.files.begin(),
                                       e.files.end());
      break;
    case InputEvent::Kind::Access:
      state.access.push_back(e);
      break;
    case InputEvent::Kind::Image:
    case InputEvent::Kind::Copy:
    case InputEvent::Kind::Cut:
    case InputEvent::Kind::Paste:
      break;
    }
    if (stop)
      break;
    state.input.events.push_back(std::move(e));
  }
  state.waiting.erase(state.waiting.begin(), state.waiting.begin() + static_cast<long>(used));
  if (!state.waiting.empty())
    state.redraw = true;
}

void configure_gui(ImGuiIO &io) {
  // The toolkit's memory lives in our store, never in a file of the working folder.
  io.IniFilename = nullptr;
  io.LogFilename = nullptr;
  io.ConfigFlags |= ImGuiConfigFlags_NavEnableKeyboard;
  io.BackendPlatformName = "folvex_platform_window";
  io.SetClipboardTextFn = copy_text;
  io.GetClipboardTextFn = paste_text;
  const std::pair<ImGuiKey_, Key> map[] = {
      {ImGuiKey_Tab, Key::Tab},
      {ImGuiKey_LeftArrow, Key::Left},
      {ImGuiKey_RightArrow, Key::Right},
      {ImGuiKey_UpArrow, Key::Up},
      {ImGuiKey_DownArrow, Key::Down},
      {ImGuiKey_PageUp, Key::PageUp},
      {ImGuiKey_PageDown, Key::PageDown},
      {ImGuiKey_Home, Key::Home},
      {ImGuiKey_End, Key::End},
      {ImGuiKey_Insert, Key::Insert},
      {ImGuiKey_Delete, Key::Delete},
      {ImGuiKey_Backspace, Key::Backspace},
      {ImGuiKey_Space, Key::Space},
      {ImGuiKey_Enter, Key::Enter},
      {ImGuiKey_Escape, Key::Escape},
      {ImGuiKey_KeyPadEnter, Key::Enter},
      {ImGuiKey_A, Key::A},
      {ImGuiKey_C, Key::C},
      {ImGuiKey_V, Key::V},
      {ImGuiKey_X, Key::X},
      {ImGuiKey_Y, Key::Y},
      {ImGuiKey_Z, Key::Z},
  };
  for (auto [imgui_key, key] : map)
    io.KeyMap[imgui_key] = key_index(key);
}

// The toolkit's built-in face, whose bytes the toolkit made and frees itself.
constexpr std::string_view builtin_font_name = "toolkit built-in";

void release_font_data(ImGuiIO &io) {
  // Marked as not the atlas's own, the lent bytes are not freed by the toolkit.
  for (ImFontConfig &config : io.Fonts->ConfigData)
    if (std::string_view(config.Name) != builtin_font_name)
      config.FontDataOwnedByAtlas = false;
}

void build_fonts(ImGuiIO &io, const std::vector<FontFace> &faces, float pixels_per_unit) {
  release_font_data(io);
  io.Fonts->Clear();
  // FreeType hints the small interface sizes crisply and reads every face the interface uses.
  io.Fonts->FontBuilderIO = ImGuiFreeType::GetBuilderForFreeType();
  io.Fonts->FontBuilderFlags = ImGuiFreeTypeBuilderFlags_LightHinting;
  const float scale = std::max(pixels_per_unit, 0.25f);
  bool any = false;
  for (const FontFace &face : faces) {
    if (!face.bytes || face.bytes->empty())
      continue;
    ImFontConfig config;
    // The toolkit copies bytes it does not own, a copy per face and size (megabytes, and most
    // of the atlas's build time): it is told it owns them, and release_font_data takes them
    // back before it would free them. The bytes stay ours, shared with the caller.
    config.FontDataOwnedByAtlas = true;
    config.MergeMode = face.merge && any;
    config.OversampleH = 1;
    config.FontNo = face.face_index;
    if (face.ranges && !face.ranges->empty() && face.ranges->back() == 0)
      config.GlyphRanges = face.ranges->data();
    const std::size_t n = std::min(face.name.size(), sizeof(config.Name) - 1);
    std::copy_n(face.name.data(), n, config.Name);
    config.Name[n] = 0;
    void *data = const_cast<std::uint8_t *>(face.bytes->data());
    if (io.Fonts->AddFontFromMemoryTTF(data, static_cast<int>(face.bytes->size()),
                                       face.size_points * scale, &config) != nullptr) {
      any = true;
    }
  }
  if (!any) {
    ImFontConfig config;
    config.SizePixels = 13 * scale;
    std::copy(builtin_font_name.begin(), builtin_font_name.end(), config.Name);
    io.Fonts->AddFontDefault(&config);
  }
  io.FontGlobalScale = 1 / scale;
  io.Fonts->Build();
}

Image heavier_atlas(ImGuiIO &io) {
  unsigned char *pixels = nullptr;
  int w = 0, h = 0;
  io.Fonts->GetTexDataAsRGBA32(&pixels, &w, &h);
  Image image;
  if (!pixels || w <= 0 || h <= 0)
    return image;
  std::array<std::uint8_t, 256> curve{};
  for (int a = 0; a < 256; ++a)
    curve[static_cast<std::size_t>(a)] =
        static_cast<std::uint8_t>(std::lround(255.0 * std::pow(a / 255.0, 0.75)));
  image.width = w;
  image.height = h;
  image.rgba.assign(pixels, pixels + static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * 4);
  for (std::size_t i = 3; i < image.rgba.size(); i += 4)
    image.rgba[i] = curve[image.rgba[i]];
  return image;
}

void FontTextures::select(ImGuiIO &io) const {
  void *id = want_heavier && heavier ? heavier : plain;
  if (id)
    io.Fonts->SetTexID(id);
}

void set_heavier_text(bool heavier) {
  if (ImGui::GetCurrentContext() == nullptr)
    return;
  ImGuiIO &io = ImGui::GetIO();
  auto *textures = static_cast<FontTextures *>(io.UserData);
  if (!textures)
    return;
  textures->want_heavier = heavier;
  textures->select(io);
}

} // namespace folvex_platform::window
