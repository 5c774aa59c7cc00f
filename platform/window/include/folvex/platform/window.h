#pragma once
// The window shell: one window with an OpenGL 3.3 renderer and the immediate-mode GUI toolkit.
// `run` opens it, runs the creator once, then every frame the raw-input hook, the logic and the
// drawing, until the window closes. Only this library includes GLFW, OpenGL and the toolkit's
// back-ends; interface code may include the toolkit's core header `imgui.h`.
#include <array>
#include <chrono>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <future>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "folvex/platform/window_frame.h"
#include "folvex/platform/window_store.h"

struct ImGuiContext;
struct ImDrawList;

namespace folvex_platform::window {

struct WindowError {
  enum class Kind : std::uint8_t {
    GpuStart,     // the renderer could not start; another run may try again
    WindowSystem, // no display or the window system failed
    Creator,      // the application's creator refused
  };
  Kind kind;
  std::string detail;
  std::string message() const;
};

struct RendererInfo {
  std::string name = "OpenGL 3.3 core";
  std::string vendor;
  std::string renderer;
  std::string version;
  int max_texture_size = 0;
};

struct Options {
  std::string title;
  std::string window_class; // the X11 class; the run's name when empty
  Vec2 inner_size{1440, 920};
  Vec2 min_inner_size{820, 520};
  std::optional<Image> icon;
  // An icon still being drawn (on a thread of the caller's): set once the window first has
  // nothing to do (or after its first thirty frames), so that neither drawing it nor handing it
  // to the window system delays the first frames; `icon` is set at once instead.
  std::shared_future<std::optional<Image>> icon_later;
  std::filesystem::path settings_folder; // empty: no key-value store
  std::chrono::milliseconds save_interval{30000};
  bool vsync = true;
  bool fail_gpu_start_for_tests = false; // test seam: the renderer "fails" to start
  WarningSink warn;                      // standard error when empty
};

// Textures the interface draws (page images); the id goes to ImGui::Image as ImTextureID.
class Textures {
public:
  virtual ~Textures() = default;
  virtual std::uint64_t create(const Image &image) = 0;
  // The same from RGBA bytes owned by the caller (width × height × 4), without a copy where the
  // back-end can take them as they are.
  virtual std::uint64_t create_rgba(int width, int height, std::span<const std::uint8_t> rgba) {
    Image image{width, height, std::vector<std::uint8_t>(rgba.begin(), rgba.end())};
    return create(image);
  }
  virtual bool update(std::uint64_t id, const Image &image) = 0;
  // Replaces the texels of a texture from (x, y) on with `part`; false when the back-end cannot
  // (or the part does not fit), and the caller then updates the whole texture.
  virtual bool update_part(std::uint64_t id, int x, int y, const Image &part) {
    (void)id;
    (void)x;
    (void)y;
    (void)part;
    return false;
  }
  virtual void remove(std::uint64_t id) = 0;
  // Sampled nearest (sharp) or linearly (the default). A sharp texture is drawn one texel on one
  // pixel and is opaque, so it is also drawn without blending: it looks the same either way, and
  // a software driver fills such pixels several times faster.
  virtual void set_sharp(std::uint64_t id, bool sharp) {
    (void)id;
    (void)sharp;
  }
  // A texture of `width` × `height` pixels holding what `list` draws (its clip rectangles and
  // the font atlas as in a frame), the list's point (0, 0) at the top left and `scale` pixels to
  // a point, with straight alpha over transparency: drawn as an image, it leaves the pixels the
  // list would. Shapes drawn every frame cost a software driver each of their triangles; one
  // image of them costs two. 0 when the back-end cannot draw into a texture: the caller then
  // draws the shapes themselves.
  virtual std::uint64_t create_drawn(int width, int height, float scale, const ImDrawList &list) {
    (void)width;
    (void)height;
    (void)scale;
    (void)list;
    return 0;
  }
  // Storage kept or being made for textures to come is given up once the frame is drawn: after a
  // document closes, its pages' sizes are not likely to come back soon.
  virtual void drop_spares() {}
};

// What a plug-in sees after a frame was drawn.
struct FrameOutput {
  const WidgetTree &tree;
  std::uint64_t pass;
};

class CreationContext;

// Sees every frame's raw input and output (the automation channel is one).
class Plugin {
public:
  virtual ~Plugin() = default;
  virtual void setup(CreationContext &) {}
  virtual void input_hook(std::vector<InputEvent> &) {}
  // True when the events its last input_hook handed in carry on a gesture it delivers a frame
  // at a time (the second press of a double click): that frame then counts as one 60 Hz frame
  // after the last, however long this machine took to draw it, so that the gesture reads as it
  // was sent and not as two slow single clicks.
  virtual bool continues_gesture() const { return false; }
  virtual void output_hook(const FrameOutput &) {}
  virtual void end_pass() {}
};

class CreationContext {
public:
  CreationContext(ImGuiContext *gui, Store *store, RendererInfo renderer, Waker waker,
                  Textures &textures, std::vector<std::shared_ptr<Plugin>> &plugins)
      : gui_(gui), store_(store), renderer_(std::move(renderer)), waker_(std::move(waker)),
        textures_(textures), plugins_(plugins) {}
  ImGuiContext *gui() const { return gui_; }
  Store *store() const { return store_; } // absent without a settings folder
  const RendererInfo &renderer() const { return renderer_; }
  const Waker &waker() const { return waker_; }
  Textures &textures() const { return textures_; }
  void add_plugin(std::shared_ptr<Plugin> plugin);

private:
  ImGuiContext *gui_;
  Store *store_;
  RendererInfo renderer_;
  Waker waker_;
  Textures &textures_;
  std::vector<std::shared_ptr<Plugin>> &plugins_;
};

class App {
public:
  virtual ~App() = default;
  virtual void raw_input_hook(Frame &) {}
  virtual void logic(Frame &) {}
  virtual void ui(Frame &frame) = 0;
  // A screenshot the frame asked for, read back once the frame is drawn and before it is shown.
  // True when the app has used it; otherwise it comes as an Image event in the next frame.
  virtual bool take_screenshot(std::uint64_t /*user_data*/,
                               const std::shared_ptr<const Image> & /*image*/) {
    return false;
  }
  // RGBA in 0..1.
  virtual std::array<float, 4> clear_color() const { return {0.1f, 0.1f, 0.1f, 1.0f}; }
  // Called every save interval and at exit, before the store is written.
  virtual void save(Store &) {}
  // Whether the toolkit's own memory (window and area state) goes into the store.
  virtual bool persist_gui_memory() const { return true; }
  virtual void on_exit() {}
};

using Creator = std::function<std::expected<std::unique_ptr<App>, std::string>(CreationContext &)>;

// Key under which the toolkit's own memory is stored.
constexpr std::string_view gui_memory_key = "gui";

std::expected<void, WindowError> run(std::string_view name, Options options, Creator creator);

} // namespace folvex_platform::window
