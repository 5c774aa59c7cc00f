// The window and its frame loop.
#define GLFW_INCLUDE_NONE
#include <GLFW/glfw3.h>
#include <dlfcn.h>
#include <imgui.h>
#include <spawn.h>
#include <sys/wait.h>

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <exception>

#include "cursors.h"
#include "folvex/platform/memory.h"
#include "folvex/platform/window.h"
#include "folvex/platform/window_cursors.h"
#include "folvex/platform/window_requests.h"
#include "frame_state.h"
#include "gl_renderer.h"
#include "glfw_keys.h"
#include "window_move.h"

extern char **environ;

namespace folvex_platform::window {
namespace {

constexpr int settle_frames = 3; // the toolkit sizes new windows over its first frames
// Frames held back in a row before one is shown whatever it asks: a frame that always finds
// something missing must not keep the window from showing anything.
constexpr int max_frames_held_back = 3;
// The window icon is set once the window first has nothing to do, when the start's frames are
// done; a window that keeps drawing gets it after this many shown frames.
constexpr int frames_before_icon = 30;
// How soon a frame follows one that repeated the screen: a display's refresh.
constexpr auto refresh_interval = std::chrono::microseconds(16'667);

// The window system's last error text (read on the main thread; the texture stock's thread
// keeps its own).
std::string &last_glfw_error() {
  thread_local std::string text;
  return text;
}

void on_glfw_error(int code, const char *description) {
  last_glfw_error() = fmt::format("{} (error {:#x})", description ? description : "", code);
}

void post_empty_event() { glfwPostEmptyEvent(); }

// The window system loads the GL library at its start and unloads it at its end, but the driver
// it hands windows to can stay loaded (the renderer's loader keeps the GL library until exit,
// and anything else in the process may hold the driver), and Mesa's driver registers with the
// GL library only on its own first load: a GL library loaded afresh then finds no driver and no
// window can be made. So the GL library stays loaded from the first run on, however that run ended.
void keep_gl_library_loaded() {
  [[maybe_unused]] static void *const gl = ::dlopen("libGL.so.1", RTLD_LAZY | RTLD_NODELETE);
}

std::string utf8_of(unsigned int cp) {
  std::string s;
  if (cp < 0x80) {
    s += static_cast<char>(cp);
  } else if (cp < 0x800) {
    s += static_cast<char>(0xC0 | (cp >> 6));
    s += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    s += static_cast<char>(0xE0 | (cp >> 12));
    s += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    s += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x110000) {
    s += static_cast<char>(0xF0 | (cp >> 18));
    s += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    s += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    s += static_cast<char>(0x80 | (cp & 0x3F));
  }
  return s;
}

struct WindowDeleter {
  void operator()(GLFWwindow *w) const { glfwDestroyWindow(w); }
};
struct CursorDeleter {
  void operator()(GLFWcursor *c) const { glfwDestroyCursor(c); }
};

// Everything one run owns, in the order it is torn down (reverse of declaration).
class Loop {
public:
  Loop(std::string_view name, Options options) : name_(name), options_(std::move(options)) {
    state_.waker = std::make_shared<WakerState>();
    if (!options_.warn) {
      options_.warn = [](std::string_view m) {
        std::fprintf(stderr, "%.*s\n", static_cast<int>(m.size()), m.data());
      };
    }
  }

  std::expected<void, WindowError> run(const Creator &creator);
  ~Loop();

private:
  std::expected<void, WindowError> open_window();
  void set_icon(const std::optional<Image> &icon);
  void set_icon_later();
  void install_callbacks();
  void push(InputEvent e) {
    std::lock_guard lock(state_.waker->mutex);
    state_.waker->queue.push_back(std::move(e));
  }
  Vec2 cursor_points(double x, double y) const;
  void query_geometry();
  void update_geometry();
  bool frame_due() const;
  void wait_for_work();
  bool run_frame(); // false when the window closes
  void present();   // draws the frame, takes its screenshots, shows it
  void apply_commands(bool &close_now);
  void set_cursor();
  void save();
  void open_address(const std::string &address);

  std::string name_;
  Options options_;
  std::unique_ptr<GLFWwindow, WindowDeleter> window_;
  // Never shown: its context shares the window's objects, for the texture stock's thread.
  std::unique_ptr<GLFWwindow, WindowDeleter> stock_window_;
  std::vector<std::unique_ptr<GLFWcursor, CursorDeleter>> cursors_;
  std::unique_ptr<GlRenderer> renderer_;
  ImGuiContext *gui_ = nullptr;
  std::optional<Store> store_;
  std::vector<std::shared_ptr<Plugin>> plugins_;
  std::unique_ptr<App> app_;
  FrameState state_;
  std::vector<FontFace> fonts_;
  float font_scale_ = 0;
  // The window as its events last reported it. Asking the display server instead waits for its
  // answer, queued behind the frame it is still copying: four such waits a frame made frames late.
  struct Geometry {
    int window_w = 0, window_h = 0, framebuffer_w = 0, framebuffer_h = 0, x = 0, y = 0;
    float scale = 1;
    bool focused = false, maximized = false;
  } geometry_;
  bool close_pending_ = false;
  int held_back_ = 0; // frames in a row not shown (Frame::draw_again)
  // Frames in a row that repeated the screen and were not swapped. The swap's wait for the
  // display's refresh did not pace them: past the few that settle input, the next one waits for
  // that time instead, so that a frame asked for again and again does not spin.
  bool repeated_ = false;
  int repeats_ = 0;
  int shown_ = 0;     // frames shown, up to frames_before_icon
  bool fullscreen_ = false;
  int windowed_[4] = {0, 0, 0, 0};
  Clock::time_point start_ = Clock::now();
  Clock::time_point last_frame_ = Clock::now();
  Clock::time_point next_save_;
  std::vector<pid_t> children_;
};

Loop::~Loop() {
  {
    std::lock_guard lock(state_.waker->mutex);
    state_.waker->post = nullptr;
  }
  app_.reset();
  plugins_.clear();
  if (gui_) {
    ImGui::SetCurrentContext(gui_);
    release_font_data(ImGui::GetIO());
    renderer_.reset();
    ImGui::DestroyContext(gui_);
  }
  stock_window_.reset();
  cursors_.clear();
  window_.reset();
  for (pid_t pid : children_)
    ::waitpid(pid, nullptr, WNOHANG);
  glfwTerminate();
}

std::expected<void, WindowError> Loop::open_window() {
  glfwDefaultWindowHints();
  glfwWindowHint(GLFW_CONTEXT_VERSION_MAJOR, 3);
  glfwWindowHint(GLFW_CONTEXT_VERSION_MINOR, 3);
  glfwWindowHint(GLFW_OPENGL_PROFILE, GLFW_OPENGL_CORE_PROFILE);
  glfwWindowHint(GLFW_OPENGL_FORWARD_COMPAT, GLFW_TRUE);
  const std::string cls = options_.window_class.empty() ? name_ : options_.window_class;
  glfwWindowHintString(GLFW_X11_CLASS_NAME, cls.c_str());
  glfwWindowHintString(GLFW_X11_INSTANCE_NAME, cls.c_str());
  const std::string title = options_.title.empty() ? name_ : options_.title;
  last_glfw_error().clear();
  GLFWwindow *w =
      glfwCreateWindow(static_cast<int>(options_.inner_size.x),
                       static_cast<int>(options_.inner_size.y), title.c_str(), nullptr, nullptr);
  if (!w) {
    // Creating the window is where an OpenGL 3.3 context is refused.
    return std::unexpected(WindowError{WindowError::Kind::GpuStart, last_glfw_error()});
  }
  window_.reset(w);
  // The same context hints, without a title or class that a search for the window would find.
  glfwWindowHint(GLFW_VISIBLE, GLFW_FALSE);
  glfwWindowHintString(GLFW_X11_CLASS_NAME, "");
  glfwWindowHintString(GLFW_X11_INSTANCE_NAME, "");
  stock_window_.reset(glfwCreateWindow(1, 1, "texture stock", nullptr, w));
  glfwSetWindowUserPointer(w, this);
  glfwMakeContextCurrent(w);
  glfwSwapInterval(options_.vsync ? 1 : 0);
  glfwSetWindowSizeLimits(w, static_cast<int>(options_.min_inner_size.x),
                          static_cast<int>(options_.min_inner_size.y), GLFW_DONT_CARE,
                          GLFW_DONT_CARE);
  set_icon(options_.icon);
  if (options_.fail_gpu_start_for_tests) {
    return std::unexpected(
        WindowError{WindowError::Kind::GpuStart, "the renderer was made to fail for a test"});
  }
  return {};
}

void Loop::set_icon(const std::optional<Image> &icon) {
  if (!icon || icon->width <= 0 ||
      icon->rgba.size() !=
          static_cast<std::size_t>(icon->width) * static_cast<std::size_t>(icon->height) * 4)
    return;
  // The window system takes a copy of the pixels.
  GLFWimage image{icon->width, icon->height, const_cast<unsigned char *>(icon->rgba.data())};
  glfwSetWindowIcon(window_.get(), 1, &image);
}

void Loop::set_icon_later() {
  if (!options_.icon_later.valid())
    return;
  const std::optional<Image> icon = options_.icon_later.get();
  options_.icon_later = {};
  if (icon)
    set_icon(icon);
  else
    options_.warn("the window icon could not be drawn");
}

Vec2 Loop::cursor_points(double x, double y) const {
  // Window coordinates are the display's; points are pixels divided by pixels per point.
  const int ww = geometry_.window_w, fw = geometry_.framebuffer_w;
  const float sx = ww > 0 ? static_cast<float>(fw) / static_cast<float>(ww) : 1;
  const float ppp = std::max(state_.input.pixels_per_point, 0.1f);
  return {static_cast<float>(x) * sx / ppp, static_cast<float>(y) * sx / ppp};
}

Loop *loop_of(GLFWwindow *w) { return static_cast<Loop *>(glfwGetWindowUserPointer(w)); }

void Loop::install_callbacks() {
  GLFWwindow *w = window_.get();
  // Callbacks run on the main thread inside the wait; they only queue events.
  struct Callbacks {
    static void cursor(GLFWwindow *w, double x, double y) {
      Loop *l = loop_of(w);
      l->push(InputEvent::pointer_moved(l->cursor_points(x, y)));
    }
    static void button(GLFWwindow *w, int button, int action, int mods) {
      if (button < 0 || button >= pointer_button_count)
        return;
      Loop *l = loop_of(w);
      double x = 0, y = 0;
      glfwGetCursorPos(w, &x, &y);
      l->push(InputEvent::pointer_button(l->cursor_points(x, y), static_cast<PointerButton>(button),
                                         action == GLFW_PRESS, modifiers_from_glfw(mods)));
    }
    static void scroll(GLFWwindow *w, double dx, double dy) {
      loop_of(w)->push(
          InputEvent::wheel({static_cast<float>(dx), static_cast<float>(dy)}, WheelUnit::Line));
    }
    static void key(GLFWwindow *w, int code, int scancode, int action, int mods) {
      Key k = key_from_glfw(code);
      // Printable keys mean what the layout prints on them; the keypad's keys are fixed.
      if (code < GLFW_KEY_KP_0 || code > GLFW_KEY_KP_EQUAL)
        k = logical_key(k, glfwGetKeyName(code, scancode));
      if (k == Key::None)
        return;
      Modifiers m = modifiers_from_glfw(mods);
      // A modifier key's own event reports the state before it; the state after is wanted.
      const bool down = action != GLFW_RELEASE;
      if (k == Key::Shift)
        m.shift = down;
      if (k == Key::Ctrl)
        m.ctrl = m.command = down;
      if (k == Key::Alt)
        m.alt = down;
      if (k == Key::Super)
        m.super = down;
      loop_of(w)->push(InputEvent::key_event(k, down, m, action == GLFW_REPEAT));
    }
    static void character(GLFWwindow *w, unsigned int cp) {
      loop_of(w)->push(InputEvent::text_input(utf8_of(cp)));
    }
    static void focus(GLFWwindow *w, int focused) {
      loop_of(w)->geometry_.focused = focused == GLFW_TRUE;
      loop_of(w)->push(InputEvent::focus(focused == GLFW_TRUE));
    }
    static void enter(GLFWwindow *w, int entered) {
      if (!entered) {
        InputEvent e;
        e.kind = InputEvent::Kind::PointerGone;
        loop_of(w)->push(std::move(e));
      }
    }
    static void drop(GLFWwindow *w, int count, const char **paths) {
      Loop *l = loop_of(w);
      double x = 0, y = 0;
      glfwGetCursorPos(w, &x, &y);
      l->push(InputEvent::pointer_moved(l->cursor_points(x, y)));
      std::vector<std::filesystem::path> files;
      for (int i = 0; i < count; ++i)
        files.emplace_back(paths[i]);
      l->push(InputEvent::dropped_files(std::move(files)));
    }
    static void refresh(GLFWwindow *w) {
      // The window system lost the window's pixels: the next frame draws them all again.
      Loop *l = loop_of(w);
      if (l->renderer_)
        l->renderer_->forget_last();
      l->state_.redraw = true;
    }
    static void resized(GLFWwindow *w, int width, int height) {
      Loop *l = loop_of(w);
      l->geometry_.framebuffer_w = width;
      l->geometry_.framebuffer_h = height;
      l->state_.redraw = true;
    }
    static void sized(GLFWwindow *w, int width, int height) {
      loop_of(w)->geometry_.window_w = width;
      loop_of(w)->geometry_.window_h = height;
    }
    static void moved(GLFWwindow *w, int x, int y) {
      loop_of(w)->geometry_.x = x;
      loop_of(w)->geometry_.y = y;
    }
    static void rescaled(GLFWwindow *w, float x, float) { loop_of(w)->geometry_.scale = x; }
    static void maximized(GLFWwindow *w, int yes) {
      loop_of(w)->geometry_.maximized = yes == GLFW_TRUE;
    }
  };
  glfwSetCursorPosCallback(w, Callbacks::cursor);
  glfwSetMouseButtonCallback(w, Callbacks::button);
  glfwSetScrollCallback(w, Callbacks::scroll);
  glfwSetKeyCallback(w, Callbacks::key);
  glfwSetCharCallback(w, Callbacks::character);
  glfwSetWindowFocusCallback(w, Callbacks::focus);
  glfwSetCursorEnterCallback(w, Callbacks::enter);
  glfwSetDropCallback(w, Callbacks::drop);
  glfwSetWindowRefreshCallback(w, Callbacks::refresh);
  glfwSetFramebufferSizeCallback(w, Callbacks::resized);
  glfwSetWindowSizeCallback(w, Callbacks::sized);
  glfwSetWindowPosCallback(w, Callbacks::moved);
  glfwSetWindowContentScaleCallback(w, Callbacks::rescaled);
  glfwSetWindowMaximizeCallback(w, Callbacks::maximized);
  query_geometry();
}

void Loop::query_geometry() {
  GLFWwindow *w = window_.get();
  Geometry &g = geometry_;
  glfwGetWindowSize(w, &g.window_w, &g.window_h);
  glfwGetFramebufferSize(w, &g.framebuffer_w, &g.framebuffer_h);
  glfwGetWindowPos(w, &g.x, &g.y);
  float sy = 1;
  glfwGetWindowContentScale(w, &g.scale, &sy);
  g.focused = glfwGetWindowAttrib(w, GLFW_FOCUSED) == GLFW_TRUE;
  g.maximized = glfwGetWindowAttrib(w, GLFW_MAXIMIZED) == GLFW_TRUE;
}

void Loop::update_geometry() {
  const Geometry &g = geometry_;
  state_.input.pixels_per_point = g.scale > 0 ? g.scale : 1;
  const int fw = g.framebuffer_w, fh = g.framebuffer_h;
  state_.input.framebuffer_size = {static_cast<float>(fw), static_cast<float>(fh)};
  const int x = g.x, y = g.y;
  const float ppp = state_.input.pixels_per_point;
  state_.input.inner_rect = {{static_cast<float>(x), static_cast<float>(y)},
                             {static_cast<float>(x) + static_cast<float>(fw) / ppp,
                              static_cast<float>(y) + static_cast<float>(fh) / ppp}};
  state_.input.focused = g.focused;
}

bool Loop::frame_due() const {
  if (state_.redraw || !state_.waiting.empty() || close_pending_)
    return true;
  if (glfwWindowShouldClose(window_.get()))
    return true;
  return state_.redraw_at.due(Clock::now());
}

void Loop::wait_for_work() {
  auto until = next_save_;
  if (const auto next = state_.redraw_at.next(); next && *next < until)
    until = *next;
  const double seconds = std::chrono::duration<double>(until - Clock::now()).count();
  if (seconds > 0)
    glfwWaitEventsTimeout(std::min(seconds, 3600.0));
}

void Loop::save() {
  if (!store_)
    return;
  app_->save(*store_);
  if (app_->persist_gui_memory()) {
    std::size_t size = 0;
    const char *text = ImGui::SaveIniSettingsToMemory(&size);
    store_->set(std::string(gui_memory_key), std::string(text, size));
  }
  if (auto saved = store_->save(); !saved)
    options_.warn(saved.error().message());
}

void Loop::open_address(const std::string &address) {
  // Handed to the desktop's opener as one argument, never through a shell; an address that
  // looks like an option is refused.
  if (address.empty() || address.front() == '-') {
    options_.warn(fmt::format("the address \"{}\" cannot be opened", address));
    return;
  }
  std::string program = "xdg-open";
  std::vector<char *> argv = {program.data(), const_cast<char *>(address.c_str()), nullptr};
  pid_t pid = 0;
  if (::posix_spawnp(&pid, program.c_str(), nullptr, nullptr, argv.data(), environ) == 0) {
    children_.push_back(pid);
  } else {
    options_.warn(fmt::format("the address \"{}\" cannot be opened: xdg-open is missing", address));
  }
}

void Loop::set_cursor() {
  if (ImGui::GetIO().ConfigFlags & ImGuiConfigFlags_NoMouseCursorChange)
    return;
  ImGuiMouseCursor c = ImGui::GetMouseCursor();
  if (c < 0 || c >= static_cast<int>(cursors_.size()))
    return;
  if (c == ImGuiMouseCursor_None) {
    glfwSetInputMode(window_.get(), GLFW_CURSOR, GLFW_CURSOR_HIDDEN);
  } else {
    glfwSetInputMode(window_.get(), GLFW_CURSOR, GLFW_CURSOR_NORMAL);
    glfwSetCursor(window_.get(), cursors_[static_cast<std::size_t>(c)].get());
  }
}

void Loop::apply_commands(bool &close_now) {
  bool cancel = false;
  for (const ViewportCommand &c : state_.commands) {
    switch (c.kind) {
    case ViewportCommand::Kind::Close:
      close_pending_ = true;
      break;
    case ViewportCommand::Kind::CancelClose:
      cancel = true;
      break;
    case ViewportCommand::Kind::Title:
      glfwSetWindowTitle(window_.get(), c.text.c_str());
      break;
    case ViewportCommand::Kind::Fullscreen:
      if (c.on == fullscreen_)
        break;
      if (c.on) {
        GLFWmonitor *monitor = glfwGetPrimaryMonitor();
        const GLFWvidmode *mode = monitor ? glfwGetVideoMode(monitor) : nullptr;
        if (!mode)
          break;
        glfwGetWindowPos(window_.get(), &windowed_[0], &windowed_[1]);
        glfwGetWindowSize(window_.get(), &windowed_[2], &windowed_[3]);
        glfwSetWindowMonitor(window_.get(), monitor, 0, 0, mode->width, mode->height,
                             mode->refreshRate);
      } else {
        glfwSetWindowMonitor(window_.get(), nullptr, windowed_[0], windowed_[1], windowed_[2],
                             windowed_[3], GLFW_DONT_CARE);
      }
      fullscreen_ = c.on;
      state_.redraw = true;
      break;
    case ViewportCommand::Kind::Screenshot:
      break; // taken before the swap
    case ViewportCommand::Kind::OpenAddress:
      open_address(c.text);
      break;
    case ViewportCommand::Kind::InnerSize: {
      // Points to the window system's coordinates, which are pixels on X11.
      const float scale = state_.input.pixels_per_point * state_.input.zoom;
      glfwSetWindowSize(window_.get(), static_cast<int>(std::lround(c.size.x * scale)),
                        static_cast<int>(std::lround(c.size.y * scale)));
      state_.redraw = true;
      break;
    }
    }
  }
  if (state_.input.close_requested) {
    if (cancel) {
      glfwSetWindowShouldClose(window_.get(), GLFW_FALSE);
      close_pending_ = false;
    } else {
      close_now = true;
    }
  }
  if (close_pending_)
    state_.redraw = true;
}

void Loop::present() {
  const int fw = static_cast<int>(state_.input.framebuffer_size.x);
  const int fh = static_cast<int>(state_.input.framebuffer_size.y);
  const bool screenshot = std::ranges::any_of(state_.commands, [](const ViewportCommand &c) {
    return c.kind == ViewportCommand::Kind::Screenshot;
  });
  // A frame that repeats the one on the screen is neither drawn nor swapped; a screenshot reads
  // the back buffer, which only a drawn frame fills.
  repeated_ = renderer_->repeats_last(ImGui::GetDrawData(), fw, fh, app_->clear_color()) &&
              !screenshot;
  repeats_ = repeated_ ? repeats_ + 1 : 0;
  if (!repeated_)
    renderer_->draw(ImGui::GetDrawData(), fw, fh, app_->clear_color());
  else
    renderer_->settle_undrawn();
  for (const ViewportCommand &c : state_.commands) {
    if (c.kind != ViewportCommand::Kind::Screenshot)
      continue;
    auto image = std::make_shared<const Image>(renderer_->read_back(fw, fh));
    // Used at once, it needs no further frame to be delivered.
    if (app_->take_screenshot(c.user_data, image))
      continue;
    InputEvent e;
    e.kind = InputEvent::Kind::Image;
    e.user_data = c.user_data;
    e.image = std::move(image);
    push(std::move(e));
    state_.redraw = true;
  }
  FrameOutput output{state_.tree, state_.input.pass};
  for (auto &plugin : plugins_)
    plugin->output_hook(output);
  for (auto &plugin : plugins_)
    plugin->end_pass();
  if (!repeated_)
    glfwSwapBuffers(window_.get());
}

bool Loop::run_frame() {
  ImGuiIO &io = ImGui::GetIO();
  begin_frame_state(state_);
  Frame frame(state_);
  const auto now = Clock::now();
  state_.input.time = std::chrono::duration<double>(now - start_).count();
  io.DeltaTime = std::max(std::chrono::duration<float>(now - last_frame_).count(), 1e-4f);
  last_frame_ = now;
  state_.redraw_at.drop_due(now);
  state_.redraw = false;
  if (glfwWindowShouldClose(window_.get()))
    close_pending_ = true;
  state_.input.close_requested = close_pending_;
  set_maximized_state(frame, geometry_.maximized);
  close_pending_ = false;
  state_.input.zoom = state_.next_zoom;
  state_.input.points_per_wheel_line = state_.next_points_per_line;
  update_geometry();

  for (auto &plugin : plugins_) {
    plugin->input_hook(state_.waiting);
    if (plugin->continues_gesture())
      io.DeltaTime = std::min(io.DeltaTime, 1.0f / 60);
  }
  app_->raw_input_hook(frame);

  // Fonts change only between frames.
  const float scale = state_.input.pixels_per_point * state_.input.zoom;
  if (state_.new_fonts || scale != font_scale_) {
    if (state_.new_fonts)
      fonts_ = std::move(*state_.new_fonts);
    state_.new_fonts.reset();
    build_fonts(io, fonts_, scale);
    renderer_->rebuild_fonts_texture();
    FontTextures &textures = state_.font_textures;
    textures.plain = io.Fonts->TexID;
    if (textures.heavier)
      renderer_->remove(reinterpret_cast<std::uintptr_t>(textures.heavier));
    const std::uint64_t heavier = renderer_->create_single(heavier_atlas(io));
    textures.heavier = heavier ? reinterpret_cast<void *>(static_cast<std::uintptr_t>(heavier))
                               : nullptr;
    textures.select(io);
    // Both textures hold the pixels now; the atlas keeps only its glyph tables.
    io.Fonts->ClearTexData();
    font_scale_ = scale;
  }
  io.DisplaySize =
      ImVec2(state_.input.framebuffer_size.x / scale, state_.input.framebuffer_size.y / scale);
  io.DisplayFramebufferScale = ImVec2(scale, scale);

  const bool had_input = !state_.waiting.empty();
  const float font_size =
      io.Fonts->Fonts.empty() ? 13.0f : io.Fonts->Fonts[0]->FontSize * io.FontGlobalScale;
  apply_input(io, state_, font_size);
  state_.input.pass += 1;

  renderer_->new_frame();
  ImGui::NewFrame();
  state_.has_imgui_frame = true;
  app_->logic(frame);
  app_->ui(frame);
  state_.has_imgui_frame = false;
  ImGui::Render();
  const bool shown = !state_.draw_again || held_back_ >= max_frames_held_back;
  held_back_ = shown ? 0 : held_back_ + 1;
  if (shown) {
    present();
    if (shown_ < frames_before_icon && ++shown_ == frames_before_icon)
      set_icon_later();
  } else {
    // Not shown: the screenshots asked for go to the next frame, which follows at once.
    for (ViewportCommand &c : state_.commands)
      if (c.kind == ViewportCommand::Kind::Screenshot)
        state_.carried.push_back(c);
    std::erase_if(state_.commands, [](const ViewportCommand &c) {
      return c.kind == ViewportCommand::Kind::Screenshot;
    });
    state_.redraw = true;
  }
  set_cursor();

  // One more frame after input lets hover and release states settle; new windows take a few.
  if (had_input || state_.input.pass < settle_frames)
    state_.redraw = true;
  bool close_now = false;
  apply_commands(close_now);
  const WindowRequests requests = take_window_requests(frame);
  if (requests.move)
    request_move(window_.get());
  if (requests.maximized) {
    if (*requests.maximized)
      glfwMaximizeWindow(window_.get());
    else
      glfwRestoreWindow(window_.get());
    state_.redraw = true;
  }
  std::erase_if(children_, [](pid_t pid) { return ::waitpid(pid, nullptr, WNOHANG) != 0; });
  return !close_now;
}

std::expected<void, WindowError> Loop::run(const Creator &creator) {
  if (auto opened = open_window(); !opened)
    return opened;
  install_callbacks();
  // Standard shapes where the window system has them; the others are drawn (arrow if that fails).
  // The toolkit's cursors, then our extra ones (crosshair, open and closed hand).
  const int shapes[] = {GLFW_ARROW_CURSOR,   GLFW_IBEAM_CURSOR,   GLFW_ARROW_CURSOR,
                        GLFW_VRESIZE_CURSOR, GLFW_HRESIZE_CURSOR, GLFW_ARROW_CURSOR,
                        GLFW_ARROW_CURSOR,   GLFW_HAND_CURSOR,    GLFW_ARROW_CURSOR,
                        GLFW_CROSSHAIR_CURSOR, GLFW_HAND_CURSOR,  GLFW_HAND_CURSOR};
  static_assert(std::size(shapes) == extra_cursor_end);
  static_assert(int{cursor_crosshair} == int{ImGuiMouseCursor_COUNT});
  for (int c = 0; c < extra_cursor_end; ++c) {
    GLFWcursor *made = nullptr;
    if (auto drawn = drawn_cursor_for(c)) {
      CursorBitmap bitmap = cursor_bitmap(*drawn);
      GLFWimage image{bitmap.image.width, bitmap.image.height, bitmap.image.rgba.data()};
      made = glfwCreateCursor(&image, bitmap.hot_x, bitmap.hot_y);
    }
    if (!made)
      made = glfwCreateStandardCursor(shapes[c]);
    cursors_.emplace_back(made);
  }

  IMGUI_CHECKVERSION();
  gui_ = ImGui::CreateContext();
  ImGuiIO &io = ImGui::GetIO();
  configure_gui(io);
  io.UserData = &state_.font_textures;
  std::function<bool()> enter_shared;
  std::function<void()> leave_shared;
  if (GLFWwindow *shared = stock_window_.get()) {
    enter_shared = [shared] {
      glfwMakeContextCurrent(shared);
      return glfwGetCurrentContext() == shared;
    };
    leave_shared = [] { glfwMakeContextCurrent(nullptr); };
  }
  auto renderer = GlRenderer::start(std::move(enter_shared), std::move(leave_shared));
  if (!renderer)
    return std::unexpected(WindowError{WindowError::Kind::GpuStart, renderer.error()});
  renderer_ = std::move(*renderer);

  if (!options_.settings_folder.empty()) {
    store_.emplace(Store::open(options_.settings_folder, options_.warn));
    if (auto memory = store_->get(gui_memory_key)) {
      ImGui::LoadIniSettingsFromMemory(memory->data(), memory->size());
    }
  }
  {
    std::lock_guard lock(state_.waker->mutex);
    state_.waker->post = post_empty_event;
  }
  CreationContext context(gui_, store_ ? &*store_ : nullptr, renderer_->info(), Waker(state_.waker),
                          *renderer_, plugins_);
  auto app = creator(context);
  if (!app)
    return std::unexpected(WindowError{WindowError::Kind::Creator, app.error()});
  if (!*app)
    return std::unexpected(WindowError{WindowError::Kind::Creator, "no application"});
  app_ = std::move(*app);

  next_save_ = Clock::now() + options_.save_interval;
  state_.redraw = true;
  for (;;) {
    glfwPollEvents();
    take_queued(state_);
    if (Clock::now() >= next_save_) {
      save();
      next_save_ = Clock::now() + options_.save_interval;
    }
    if (!frame_due()) {
      set_icon_later();
      wait_for_work();
      continue;
    }
    if (state_.woken)
      repeats_ = 0; // the frames that settle what it asked for follow at once
    if (repeats_ >= settle_frames && options_.vsync) {
      const auto due = last_frame_ + refresh_interval;
      if (const auto now = Clock::now(); now < due) {
        glfwWaitEventsTimeout(std::chrono::duration<double>(due - now).count());
        continue;
      }
    }
    if (!run_frame())
      break;
  }
  save();
  app_->on_exit();
  return {};
}

} // namespace

std::expected<void, WindowError> run(std::string_view name, Options options, Creator creator) {
  // The GL driver starts its own threads with the window, before any document is open.
  folvex_platform::memory::share_allocator_arenas();
  glfwSetErrorCallback(on_glfw_error);
  last_glfw_error().clear();
  keep_gl_library_loaded();
  if (!glfwInit()) {
    return std::unexpected(WindowError{WindowError::Kind::WindowSystem, last_glfw_error()});
  }
  try {
    Loop loop(name, std::move(options));
    return loop.run(creator);
  } catch (const std::exception &e) {
    return std::unexpected(WindowError{WindowError::Kind::WindowSystem,
                                       fmt::format("the window loop failed: {}", e.what())});
  } catch (...) {
    return std::unexpected(WindowError{WindowError::Kind::WindowSystem, "the window loop failed"});
  }
}

} // namespace folvex_platform::window
