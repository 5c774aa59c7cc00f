#pragma once
// A small window program for the page canvas tests: the application state with its opened
// documents, the active tab's document area filling the window, the end-of-frame render
// exchange, and a script of steps that a test drives frame by frame (screenshots included).
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "folvex/platform/window.h"
#include "folvex/ui/app.h"
#include "folvex/ui/canvas/window_textures.h"
#include "folvex/ui/look/icons.h"

namespace folvex_ui_tests {

namespace w = folvex_platform::window;

class CanvasHost;
// One step of a script: true when done (the next step runs from the next frame).
using Step = std::function<bool(CanvasHost&, w::Frame&)>;

class CanvasHost final : public w::App {
 public:
  CanvasHost(w::CreationContext& context, std::function<void(CanvasHost&)> setup,
             std::vector<Step> steps, std::string& failure);
  ~CanvasHost() override;

  void logic(w::Frame& frame) override;
  void ui(w::Frame& frame) override;
  bool persist_gui_memory() const override { return false; }

  folvex_ui::FolvexApp app = folvex_ui::FolvexApp::make();
  std::unique_ptr<folvex_ui::canvas::WindowTextures> textures;
  std::shared_ptr<const w::Image> shot;  // the latest screenshot
  std::string& failure;                  // set when the script timed out
  std::uint64_t frames = 0;
  double canvas_seconds = 0;
  // What the active view's pages asked for in the last frame, before the render queue held any
  // back (a blank visible page keeps the pool to its image).
  std::vector<folvex_render::raster::RenderRequest> asked;
  // Off: frames come only when the page view or the window asks for them, as in the program.
  bool redraw_every_frame = true;  // the document area and the render exchange of the last frame
  bool view_keys = false;          // the page view's keys run before the document area
  bool dark = false;               // the dark theme

  folvex_ui::canvas::DocView& view() { return app.views.at(*app.active_view); }

 private:
  std::optional<folvex_ui::icons::ImageLoaders> loaders_;
  std::function<void(CanvasHost&)> setup_;
  std::vector<Step> steps_;
  std::size_t at_ = 0;
  bool started_ = false;
  double deadline_ = 0;
};

// Keeps a screenshot as <name>.png in the test's screenshot folder, for a person to look at.
void keep_shot(const w::Image& shot, const std::string& name);

// Runs the host in a window of `size` points; false with the reason when it failed to run.
std::string run_host(w::Vec2 size, std::function<void(CanvasHost&)> setup, std::vector<Step> steps);

// Steps.
Step settled();  // every shown page has its wanted raster and nothing is outstanding
Step screenshot();
Step frames(int n);
Step wait_seconds(double seconds);
Step act(std::function<void(CanvasHost&, w::Frame&)> f);

}  // namespace folvex_ui_tests
