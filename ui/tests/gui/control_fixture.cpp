// A small window served through the automation channel, for the channel's end-to-end tests:
// two buttons with one label, a disabled button, a check box, a text field, a password field,
// a slider, a frame counter and a red square at a known place; beside them a menu bar with the
// command table's File and Edit menus and a button that rotates the active document's first page. Arguments: the control file's
// path, then optionally the connection's reply limit in milliseconds. While the file
// "<control path>.stall" exists, frames are neither counted nor fed, as when the window is not
// drawn.
#include <imgui.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include <fmt/format.h>

#include "folvex/app/creator.h"
#include "folvex/platform/window.h"
#include "folvex/platform/window_widgets.h"
#include "folvex/ui/app.h"
#include "folvex/ui/canvas/doc_view.h"
#include "folvex/ui/commands/commands.h"
#include "folvex/ui/control/control_channel.h"

namespace {

namespace w = folvex_platform::window;
namespace widgets = folvex_platform::window::widgets;

class Fixture final : public w::App {
 public:
  Fixture(folvex_ui::FolvexApp app, std::shared_ptr<folvex_ui::control::Shared> shared,
          std::filesystem::path stall)
      : app_(std::move(app)), shared_(std::move(shared)), stall_(std::move(stall)) {}

  void logic(w::Frame& frame) override {
    std::error_code ec;
    const bool stalled = std::filesystem::exists(stall_, ec);
    {
      std::lock_guard lock(shared_->mutex);
      shared_->frames_stalled_for_tests = stalled;
    }
    app_.logic(frame);
    frame.request_redraw_after(std::chrono::milliseconds{50});  // notices the stall file
  }

  void ui(w::Frame& frame) override {
    ImGui::SetNextWindowPos(ImVec2(0, 0));
    ImGui::SetNextWindowSize(ImGui::GetIO().DisplaySize);
    ImGui::Begin("fixture", nullptr,
                 ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove |
                     ImGuiWindowFlags_NoBackground);
    if (widgets::button(frame, "Same##first")) ++first_;
    if (widgets::button(frame, "Same##second")) ++second_;
    ImGui::BeginDisabled();
    widgets::button(frame, "Disabled");
    ImGui::EndDisabled();
    if (widgets::button(frame, "\xC3\x84rger")) ++umlaut_;  // "Ärger"
    widgets::checkbox(frame, "Check", checked_);
    widgets::text_input(frame, "Name", name_);
    widgets::text_input(frame, "Secret", secret_, true);
    widgets::slider(frame, "Level", level_, 0, 10, 1);
    widgets::label(frame, fmt::format("frames {}", frame.input().pass));
    widgets::label(frame, fmt::format("clicks {} {} {}", first_, second_, umlaut_));
    widgets::label(frame, fmt::format("pointer {:.1f} {:.1f} down {}", ImGui::GetIO().MousePos.x,
                                      ImGui::GetIO().MousePos.y, ImGui::GetIO().MouseDown[0]));
    widgets::label(frame, fmt::format("secret length {}", secret_.size()));
    // The red square: points (600, 300) to (640, 340), right of the widgets.
    ImGui::GetForegroundDrawList()->AddRectFilled(ImVec2(600, 300), ImVec2(640, 340),
                                                  IM_COL32(255, 0, 0, 255));
    ImGui::End();
    menus(frame);
  }

  // Away from the widgets above and the red square, so that their places stay as they were.
  void menus(w::Frame& frame) {
    ImGui::SetNextWindowPos(ImVec2(40, 420));
    ImGui::SetNextWindowSize(ImVec2(520, 160));
    ImGui::Begin("menus", nullptr,
                 ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove |
                     ImGuiWindowFlags_MenuBar);
    if (ImGui::BeginMenuBar()) {
      for (const char* name : {"File", "Edit"}) {
        const bool open = ImGui::BeginMenu(name);
        widgets::record_last_item(frame, w::Role::MenuItem, name);
        if (open) {
          folvex_ui::commands::registry_menu(app_, frame, name);
          ImGui::EndMenu();
        }
      }
      ImGui::EndMenuBar();
    }
    if (widgets::button(frame, "Rotate first page"))
      app_.apply_edit(folvex_engine::Edit{folvex_engine::edits::RotatePages{{0}, 90}});
    widgets::label(frame, fmt::format("active tab {}", app_.active_view ? std::to_string(*app_.active_view)
                                                                          : std::string("none")));
    widgets::label(frame, fmt::format("tabs {}", app_.views.size()));
    ImGui::End();
  }

  bool take_screenshot(std::uint64_t user_data,
                       const std::shared_ptr<const w::Image>& image) override {
    return app_.take_screenshot(user_data, image);
  }

  std::array<float, 4> clear_color() const override { return {0.0f, 0.0f, 1.0f, 1.0f}; }
  bool persist_gui_memory() const override { return false; }

 private:
  folvex_ui::FolvexApp app_;
  std::shared_ptr<folvex_ui::control::Shared> shared_;
  std::filesystem::path stall_;
  int first_ = 0, second_ = 0, umlaut_ = 0;
  bool checked_ = false;
  std::string name_, secret_;
  float level_ = 5;
};

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s CONTROL_FILE [REPLY_LIMIT_MS]\n", argv[0]);
    return 2;
  }
  const std::filesystem::path control = argv[1];
  if (argc > 2)
    folvex_ui::control::set_reply_limit_for_tests(std::chrono::milliseconds(std::stoll(argv[2])));
  w::Options options;
  options.title = "control fixture";
  options.inner_size = {800, 600};
  options.min_inner_size = {100, 100};
  options.vsync = false;
  auto result = w::run(
      "folvex-control-fixture", options,
      [&](w::CreationContext& context) -> std::expected<std::unique_ptr<w::App>, std::string> {
        auto attached = folvex_ui::control::attach(context);
        auto served = folvex_ui::control::serve(std::move(attached.client));
        if (!served) return std::unexpected(served.error());
        auto app = folvex_ui::FolvexApp::make();
        app.executor = [](folvex_ui::FolvexApp&, std::string_view) {};
        app.control = std::move(attached.control);
        auto written = folvex::write_control_file(
            control, folvex::control_file_text(::getpid(), served->port, served->token));
        if (!written) return std::unexpected(written.error());
        return std::make_unique<Fixture>(std::move(app), attached.shared,
                                         control.string() + ".stall");
      });
  if (!result) {
    std::fprintf(stderr, "%s\n", result.error().message().c_str());
    return 1;
  }
  return 0;
}
