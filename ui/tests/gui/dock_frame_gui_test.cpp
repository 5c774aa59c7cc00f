// The dock frame in a real window under Xvfb at 1440 x 920: the default arrangement's pixels
// carry the theme's tokens in both themes, and a drag injected through the window's binding
// moves the inspector left of the document view. The screenshots are kept for a person.
#include <gtest/gtest.h>

#include <imgui.h>

#include <filesystem>
#include <fstream>
#include <functional>

#include "folvex/platform/window.h"
#include "folvex/platform/window_png.h"
#include "folvex/ui/docking/app/show.h"
#include "folvex/ui/look/theme.h"
#include "folvex/ui/look/theme_fonts.h"
#include "../support/app_test_support.h"
#include "xvfb.h"

namespace {

namespace w = folvex_platform::window;
namespace theme = folvex_ui::theme;
using folvex_ui::docking::Panel;

struct Shot {
  // Doubles as the PNG's base name and as the trace label when a pixel check fails.
  std::string name;
  std::shared_ptr<const w::Image> image;
};

// Each step waits some frames, then acts once.
struct Step {
  // A minimum, not an exact count: the step also holds until the last requested screenshot has
  // arrived, and the frames spent on that count toward it.
  int wait;
  std::function<void(w::Frame&)> act;
};

// Plays a fixed script against the dock frame, at most one step per frame, and hands the results
// out through two vectors owned by the test. It is built once on the heap and stays there, because
// the stored steps capture its address.
class DockShots final : public w::App {
 public:
  DockShots(const std::filesystem::path& file, std::vector<Shot>& shots, std::vector<Panel>& order)
      : app_(folvex_ui::FolvexApp::make()), shots_(shots), order_(order) {
    app_.open_path(file);
    app_.panels.right = folvex_ui::RightPanel::Comments;
    app_.panels.left_open = true;
    auto inject = [](w::InputEvent e) { return [e](w::Frame& f) { f.waker().inject(e); }; };
    auto shoot = [this](std::string name) {
      return [this, name](w::Frame& f) {
        pending_ = name;
        f.send(w::ViewportCommand::screenshot(shots_.size() + 1));
      };
    };
    // The order matters: the drop preview is shot while the button is still down, and the release
    // cannot run until that image is in. The light theme is restored before the drag, so the last
    // two shots are light.
    steps_ = {
        {8, shoot("dock-light")},
        {6, [](w::Frame&) { theme::apply(true); }},
        {8, shoot("dock-dark")},
        {6, [](w::Frame&) { theme::apply(false); }},
        {4, inject(w::InputEvent::focus(true))},
        {2, inject(w::InputEvent::pointer_moved({1140, 13}))},
        {2, inject(w::InputEvent::pointer_button({1140, 13}, w::PointerButton::Primary, true))},
        {2, inject(w::InputEvent::pointer_moved({1150, 13}))},
        {2, inject(w::InputEvent::pointer_moved({700, 200}))},
        {2, inject(w::InputEvent::pointer_moved({350, 400}))},
        {4, shoot("dock-drop-preview")},
        {4, inject(w::InputEvent::pointer_button({350, 400}, w::PointerButton::Primary, false))},
        {4, inject(w::InputEvent::pointer_moved({900, 600}))},
        {6, shoot("dock-after-drop")},
        {4, [this](w::Frame& f) {
           // Copied out before the close is sent, since the test sees the layout only through this
           // vector.
           order_ = app_.workspace.layout.panels();
           f.send(w::ViewportCommand::close());
         }},
    };
  }

  std::array<float, 4> clear_color() const override { return {0, 0, 0, 1}; }
  bool persist_gui_memory() const override { return false; }

  void ui(w::Frame& frame) override {
    // The first frame only installs fonts and theme; it draws no panels and counts toward no step.
    if (!started_) {
      theme::install_fonts(frame, theme::installed_font_definitions());
      theme::apply(false);
      started_ = true;
      frame.request_redraw();
      return;
    }
    // An image is matched to the name waiting for it, not to its request number, so only one shot
    // may be outstanding at a time.
    for (const auto& e : frame.input().events) {
      if (e.kind == w::InputEvent::Kind::Image && e.image && !pending_.empty()) {
        shots_.push_back({pending_, e.image});
        pending_.clear();
      }
    }
    ImGui::SetNextWindowPos(ImVec2(0, 0));
    ImGui::SetNextWindowSize(ImGui::GetIO().DisplaySize);
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(0, 0));
    ImGui::PushStyleVar(ImGuiStyleVar_WindowBorderSize, 0);
    ImGui::Begin("panels", nullptr,
                 ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoBringToFrontOnFocus |
                     ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoMove);
    // Begin has already taken the zero padding and border for the host window; popping here keeps
    // them from the panels drawn inside it.
    ImGui::PopStyleVar(2);
    folvex_ui::docking::show(app_, frame);
    ImGui::End();
    theme::complete_atlas(frame);
    // Waits are counted in frames, so each frame asks for the next even when nothing changes.
    frame.request_redraw();
    // The counter rises even while a shot is pending. With a wait of 6 and an image that takes 9
    // frames, the step acts on the frame the image is collected.
    if (next_ < steps_.size() && ++waited_ >= steps_[next_].wait && pending_.empty()) {
      steps_[next_].act(frame);
      ++next_;
      waited_ = 0;
    }
  }

 private:
  folvex_ui::FolvexApp app_;
  // Must outlive the window's run, as the test reads both vectors after it.
  std::vector<Shot>& shots_;
  std::vector<Panel>& order_;
  std::vector<Step> steps_;
  std::size_t next_ = 0;
  int waited_ = 0;
  bool started_ = false;
  // Name of the shot still awaited; empty means none, which lets the next step run.
  std::string pending_;
};

struct Pixel {
  int r, g, b;
};

// Rows are packed at four bytes a pixel: (200, 13) in a 1440-wide image starts at byte (13 * 1440
// + 200) * 4 = 75680. Points outside are clamped to the edge, so the image must be at least one
// pixel each way.
Pixel at(const w::Image& img, float x, float y) {
  const int px = std::clamp(static_cast<int>(x), 0, img.width - 1);
  const int py = std::clamp(static_cast<int>(y), 0, img.height - 1);
  const std::size_t i = (static_cast<std::size_t>(py) * img.width + px) * 4;
  return {img.rgba[i], img.rgba[i + 1], img.rgba[i + 2]};
}

// Each channel may differ by 2, so a token value of 40 accepts 38 to 42; alpha is not compared.
void expect_token(const w::Image& img, float x, float y, theme::Color c, const char* what) {
  SCOPED_TRACE(testing::Message() << what << " at " << x << ", " << y);
  const Pixel p = at(img, x, y);
  EXPECT_NEAR(p.r, c.r, 2);
  EXPECT_NEAR(p.g, c.g, 2);
  EXPECT_NEAR(p.b, c.b, 2);
}

TEST(DockFrameWindow, TokensInBothThemesAndAnInjectedDrop) {
  folvex_platform::window::testing::Xvfb xvfb;
  ASSERT_TRUE(xvfb.ok()) << xvfb.error();
  folvex_testing::TempDir dir;
  const auto file = folvex_ui_tests::copy_of_minimal(dir, "one.pdf");
  std::vector<Shot> shots;
  std::vector<Panel> order;
  w::Options options;
  options.title = "Folvex dock frame";
  options.inner_size = {1440, 920};
  options.vsync = false;
  auto run = w::run("folvex-dock-frame-test", options,
                    [&](w::CreationContext&) -> std::expected<std::unique_ptr<w::App>, std::string> {
                      return std::make_unique<DockShots>(file, shots, order);
                    });
  ASSERT_TRUE(run) << run.error().message();
  // One per shoot step in the script; the checks below index shots 0, 1 and 3 by that order.
  ASSERT_EQ(shots.size(), 4u);
  // Written before the pixel checks, so the pictures exist even when a colour is wrong.
  std::filesystem::create_directories(FOLVEX_DOCK_SHOTS);
  for (const Shot& s : shots) {
    const auto png = w::encode_png(*s.image);
    std::ofstream(std::string(FOLVEX_DOCK_SHOTS) + "/" + s.name + ".png", std::ios::binary)
        .write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
  }
  for (int i = 0; i < 2; ++i) {
    const w::Image& img = *shots[i].image;
    SCOPED_TRACE(shots[i].name);
    ASSERT_EQ(img.width, 1440);
    ASSERT_EQ(img.height, 920);
    const theme::Tokens t = i == 0 ? theme::Tokens::light() : theme::Tokens::dark();
    expect_token(img, 200, 13, t.panel, "the tools strip");
    expect_token(img, 1400, 13, t.panel, "the inspector strip");
    expect_token(img, 4, 22, t.highlight, "the active tools tab");
    expect_token(img, 1113, 22, t.highlight, "the active inspector tab");
    expect_token(img, 1300, 500, t.surface, "the inspector body");
    expect_token(img, 136, 500, t.surface, "the tools frame");
    expect_token(img, 700, 500, t.canvas, "the document view");
    expect_token(img, 1110, 500, t.divider, "the inspector border");
  }
  EXPECT_EQ(order, (std::vector<Panel>{Panel::tools, Panel::inspector, Panel::canvas}));
  const w::Image& after = *shots[3].image;
  // Both points lie where the other panel was before the drop, so an unmoved inspector fails here
  // too.
  expect_token(after, 1200, 500, theme::Tokens::light().canvas, "the document view, moved right");
  expect_token(after, 600, 500, theme::Tokens::light().surface, "the inspector, moved left");
}

}  // namespace
