#include "canvas_host.h"

#include <imgui.h>

#include <chrono>
#include <filesystem>
#include <fstream>

#include "folvex/platform/window_png.h"
#include "folvex/ui/canvas/app/document_area.h"
#include "folvex/ui/look/theme.h"
#include "folvex/ui/look/theme_fonts.h"

namespace folvex_ui_tests {

constexpr double script_limit = 120;  // seconds of the input clock

CanvasHost::CanvasHost(w::CreationContext& context, std::function<void(CanvasHost&)> setup,
                       std::vector<Step> steps, std::string& failure)
    : failure(failure), setup_(std::move(setup)), steps_(std::move(steps)) {
  loaders_.emplace(context.textures());
  textures = std::make_unique<folvex_ui::canvas::WindowTextures>(
      context.textures(), context.waker(), context.renderer().max_texture_size);
}

CanvasHost::~CanvasHost() {
  app.views.clear();  // textures go while the renderer lives
}

void CanvasHost::logic(w::Frame& frame) {
  if (!started_) {
    folvex_ui::theme::install_fonts(frame, folvex_ui::theme::installed_font_definitions());
    started_ = true;
    setup_(*this);
    folvex_ui::theme::apply(dark);
    deadline_ = frame.input().time + script_limit;
  }
  // As the program's logic step: summaries read in the background are taken in without waiting.
  app.take_summaries();
  if (app.summaries_pending()) frame.request_redraw_after(std::chrono::milliseconds(30));
  if (view_keys && app.active_view) app.shortcuts(frame);
}

void CanvasHost::ui(w::Frame& frame) {
  ++frames;
  for (const auto& e : frame.input().events) {
    if (e.kind == w::InputEvent::Kind::Image && e.image) shot = e.image;
  }
  const ImGuiViewport* vp = ImGui::GetMainViewport();
  ImGui::SetNextWindowPos(vp->WorkPos);
  ImGui::SetNextWindowSize(vp->WorkSize);
  ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(0, 0));
  ImGui::PushStyleVar(ImGuiStyleVar_WindowBorderSize, 0);
  // Square, as the program's own window-filling host is: a rounded background is a blended fill
  // over the whole window, which a software renderer pays for in every frame.
  ImGui::PushStyleVar(ImGuiStyleVar_WindowRounding, 0);
  ImGui::Begin("Canvas", nullptr,
               ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove |
                   ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoScrollWithMouse |
                   ImGuiWindowFlags_NoBringToFrontOnFocus);
  const auto start = std::chrono::steady_clock::now();
  // As the program's drawing: each frame states its thumbnail demand anew.
  for (auto& view : app.views) view.thumb_demand.clear();
  if (app.active_view) folvex_ui::canvas::document_area(app, *app.active_view, frame, *textures);
  asked.clear();
  if (app.active_view && *app.active_view < app.views.size()) asked = view().frame_requests;
  ImGui::End();
  ImGui::PopStyleVar(3);
  app.finish_render_frame(*textures, ImGui::GetIO().DisplayFramebufferScale.x);
  canvas_seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  // As the program's drawing: sizes and characters first drawn are baked before it is shown.
  folvex_ui::theme::complete_atlas(frame);

  if (redraw_every_frame) frame.request_redraw();
  if (at_ < steps_.size() && steps_[at_](*this, frame)) ++at_;
  if (at_ >= steps_.size()) {
    frame.send(w::ViewportCommand::close());
  } else if (frame.input().time > deadline_) {
    failure = "the script did not finish (stuck at step " + std::to_string(at_) + ")";
    frame.send(w::ViewportCommand::close());
    at_ = steps_.size();
  }
}

std::string run_host(w::Vec2 size, std::function<void(CanvasHost&)> setup, std::vector<Step> steps) {
  w::Options options;
  options.title = "Folvex canvas test";
  options.inner_size = size;
  options.min_inner_size = {200, 200};
  options.vsync = false;
  std::string failure;
  auto run = w::run("folvex-canvas-test", options,
                    [&](w::CreationContext& context)
                        -> std::expected<std::unique_ptr<w::App>, std::string> {
                      return std::make_unique<CanvasHost>(context, setup, steps, failure);
                    });
  if (!run) return run.error().message();
  return failure;
}

void keep_shot(const w::Image& shot, const std::string& name) {
  std::filesystem::create_directories(FOLVEX_CANVAS_SHOTS);
  const auto png = w::encode_png(shot);
  std::ofstream(std::string(FOLVEX_CANVAS_SHOTS) + "/" + name + ".png", std::ios::binary)
      .write(reinterpret_cast<const char*>(png.data()), static_cast<long>(png.size()));
}

Step settled() {
  auto good = std::make_shared<int>(0);
  return [good](CanvasHost& h, w::Frame& f) {
    const auto& v = h.view();
    const bool quiet =
        !v.visible_pages.empty() && v.sent_requests.empty() && !h.app.summaries_pending();
    *good = quiet ? *good + 1 : 0;
    // A quiet view asks for no frame of its own: without this a host that stopped redrawing
    // every frame would wait here for ever, and so would the next step, which runs from the
    // frame after the last one here.
    f.request_redraw();
    return *good >= 3;
  };
}

Step screenshot() {
  auto sent = std::make_shared<bool>(false);
  return [sent](CanvasHost& h, w::Frame& f) {
    if (!*sent) {
      h.shot.reset();
      f.send(w::ViewportCommand::screenshot(7));
      *sent = true;
      return false;
    }
    return h.shot != nullptr;
  };
}

Step frames(int n) {
  auto left = std::make_shared<int>(n);
  return [left](CanvasHost&, w::Frame&) { return --*left <= 0; };
}

Step wait_seconds(double seconds) {
  auto until = std::make_shared<double>(-1);
  return [until, seconds](CanvasHost&, w::Frame& f) {
    if (*until < 0) *until = f.input().time + seconds;
    return f.input().time >= *until;
  };
}

Step act(std::function<void(CanvasHost&, w::Frame&)> fn) {
  return [fn](CanvasHost& h, w::Frame& f) {
    fn(h, f);
    return true;
  };
}

}  // namespace folvex_ui_tests
