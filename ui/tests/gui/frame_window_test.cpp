// The frame in a real window under a private X server, with input injected through the
// binding: the layout's panels in the widget tree and on screen, the title the window system
// shows, automation screenshots checked by pngcheck and mutool, wheel steps, and closing. The
// screenshots are kept for a person to look at.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "control_test_channel.h"
#include "folvex/platform/window.h"
#include "folvex/platform/window_png.h"
#include "folvex/testing/testing.h"
#include "folvex/ui/app.h"
#include "folvex/ui/theme.h"
#include "xvfb.h"

namespace {

namespace w = folvex_platform::window;
namespace theme = folvex_ui::theme;
using folvex_ui_tests::ChannelParts;

std::filesystem::path minimal() { return folvex_testing::corpus_dir() / "qpdf" / "minimal-1.pdf"; }

// The application state in the window, with a script run after each frame's drawing; the script
// answers true when the run is over.
class Harness final : public w::App {
 public:
  using Script = std::function<bool(Harness&, w::Frame&)>;
  explicit Harness(w::CreationContext& context, Script script) : script_(std::move(script)) {
    app.textures = &context.textures();
    app.executor = [](folvex_ui::FolvexApp&, std::string_view) {};
  }
  folvex_ui::FolvexApp app = folvex_ui::FolvexApp::make();
  std::uint64_t pass = 0;

  void raw_input_hook(w::Frame& f) override { app.raw_input_hook(f); }
  void logic(w::Frame& f) override { app.logic(f); }
  void ui(w::Frame& f) override {
    app.ui(f);
    pass = f.input().pass;
    if (script_ && script_(*this, f)) {
      script_ = nullptr;
      f.send(w::ViewportCommand::close());
    }
    f.request_redraw();
  }
  std::array<float, 4> clear_color() const override { return folvex_ui::FolvexApp::clear_color(); }
  bool persist_gui_memory() const override { return false; }

 private:
  Script script_;
};

std::expected<void, w::WindowError> run(Harness::Script script,
                                        std::function<void(Harness&)> setup = {}) {
  w::Options options;
  options.title = "Folvex";
  options.inner_size = {1440, 920};
  options.vsync = false;
  return w::run("folvex-frame-test", options,
                [&](w::CreationContext& context)
                    -> std::expected<std::unique_ptr<w::App>, std::string> {
                  auto h = std::make_unique<Harness>(context, script);
                  if (setup) setup(*h);
                  return h;
                });
}

struct Pixel {
  int r, g, b;
};
Pixel at(const w::Image& img, float x, float y) {
  const int px = std::clamp(static_cast<int>(x), 0, img.width - 1);
  const int py = std::clamp(static_cast<int>(y), 0, img.height - 1);
  const std::size_t i = (static_cast<std::size_t>(py) * img.width + px) * 4;
  return {img.rgba[i], img.rgba[i + 1], img.rgba[i + 2]};
}
void expect_colour(Pixel p, theme::Color c) {
  EXPECT_NEAR(p.r, c.r, 2);
  EXPECT_NEAR(p.g, c.g, 2);
  EXPECT_NEAR(p.b, c.b, 2);
}

void keep(const w::Image& image, std::string_view name) {
  std::filesystem::create_directories(FOLVEX_FRAME_SHOTS);
  const auto png = w::encode_png(image);
  std::ofstream(std::string(FOLVEX_FRAME_SHOTS) + "/" + std::string(name), std::ios::binary)
      .write(reinterpret_cast<const char*>(png.data()), static_cast<long>(png.size()));
}

std::shared_ptr<const w::Image> image_of(w::Frame& f, std::uint64_t marker) {
  for (const auto& e : f.input().events)
    if (e.kind == w::InputEvent::Kind::Image && e.user_data == marker) return e.image;
  return nullptr;
}

TEST(FrameWindow, LayoutTitleAndPanels) {
  folvex_platform::window::testing::Xvfb xvfb;
  ASSERT_TRUE(xvfb.ok()) << xvfb.error();
  ASSERT_TRUE(folvex_testing::require_tool("xprop"));
  std::size_t first_frame_nodes = 99;
  std::vector<w::WidgetNode> home_nodes, doc_nodes, read_nodes, resized_nodes;
  std::shared_ptr<const w::Image> home_shot, read_shot;
  std::string home_title, doc_title;
  int stage = 0;
  std::uint64_t since = 0;
  w::Vec2 grip;
  auto result = run([&](Harness& h, w::Frame& f) {
    const auto wait = [&](std::uint64_t n) { return h.pass >= since + n; };
    const auto next = [&] {
      ++stage;
      since = h.pass;
    };
    switch (stage) {
      case 0:
        first_frame_nodes = f.tree().nodes().size();
        next();
        break;
      case 1:
        if (!wait(6)) break;
        home_nodes = f.tree().nodes();
        f.send(w::ViewportCommand::screenshot(1));
        next();
        break;
      case 2:
        if (auto img = image_of(f, 1)) {
          home_shot = img;
          home_title = folvex_testing::run_tool({"xprop", "-name", "Folvex", "WM_NAME"}).output;
          h.app.open_path(minimal());
          next();
        }
        break;
      case 3:
        if (!wait(4)) break;
        doc_nodes = f.tree().nodes();
        doc_title = folvex_testing::run_tool({"xwininfo", "-root", "-tree"}, true).output;
        h.app.panels.mode = folvex_ui::Mode::Read;
        h.app.panels.right = folvex_ui::RightPanel::Bookmarks;
        next();
        break;
      case 4:
        if (!wait(4)) break;
        read_nodes = f.tree().nodes();
        f.send(w::ViewportCommand::screenshot(2));
        next();
        break;
      case 5:
        if (auto img = image_of(f, 2)) {
          read_shot = img;
          if (const auto* edge = f.tree().find_label("Right panel width")) grip = edge->rect.center();
          f.waker().inject(w::InputEvent::pointer_moved(grip));
          next();
        }
        break;
      case 6:
        // Drag the panel's edge 400 points to the left, a step a frame: the width stops at 520.
        if (h.pass == since + 2)
          f.waker().inject(w::InputEvent::pointer_button(grip, w::PointerButton::Primary, true));
        if (h.pass > since + 2 && h.pass <= since + 10)
          f.waker().inject(w::InputEvent::pointer_moved(
              {grip.x - 50.0f * static_cast<float>(h.pass - since - 2), grip.y}));
        if (h.pass == since + 12) {
          f.waker().inject(
              w::InputEvent::pointer_button({grip.x - 400, grip.y}, w::PointerButton::Primary, false));
          next();
        }
        break;
      case 7:
        if (!wait(6)) break;
        resized_nodes = f.tree().nodes();
        return true;
    }
    return false;
  });
  ASSERT_TRUE(result) << result.error().message();
  EXPECT_EQ(first_frame_nodes, 0u);
  const auto find = [](const std::vector<w::WidgetNode>& nodes, std::string_view label) {
    const auto it = std::ranges::find_if(nodes, [&](const auto& n) { return n.label == label; });
    return it == nodes.end() ? nullptr : &*it;
  };
  const auto* top = find(home_nodes, "Top bar");
  const auto* modes = find(home_nodes, "Mode bar");
  ASSERT_TRUE(top && modes);
  EXPECT_FLOAT_EQ(top->rect.height(), 38);
  EXPECT_FLOAT_EQ(top->rect.width(), 1440);
  EXPECT_FLOAT_EQ(modes->rect.min.y, 38);
  EXPECT_FLOAT_EQ(modes->rect.height(), 48);
  EXPECT_NE(find(home_nodes, "Main area"), nullptr);
  EXPECT_EQ(find(home_nodes, "Right rail"), nullptr);
  ASSERT_TRUE(home_shot);
  keep(*home_shot, "frame-home.png");
  const theme::Tokens t = theme::Tokens::light();
  expect_colour(at(*home_shot, 700, 19), t.chrome);
  expect_colour(at(*home_shot, 700, 60), t.panel);
  expect_colour(at(*home_shot, 700, 85), t.border);  // the mode bar's 1-point border
  expect_colour(at(*home_shot, 700, 84), t.panel);
  expect_colour(at(*home_shot, 700, 500), t.canvas);
  EXPECT_NE(home_title.find("\"Folvex\""), std::string::npos) << home_title;

  const auto* rail = find(doc_nodes, "Right rail");
  ASSERT_NE(rail, nullptr);
  EXPECT_FLOAT_EQ(rail->rect.width(), 48);
  EXPECT_FLOAT_EQ(rail->rect.max.x, 1440);
  EXPECT_NE(doc_title.find("\"minimal-1.pdf \u2014 Folvex\""), std::string::npos) << doc_title;

  const auto* panel = find(read_nodes, "Right panel");
  ASSERT_NE(panel, nullptr);
  EXPECT_FLOAT_EQ(panel->rect.width(), 330);
  EXPECT_FLOAT_EQ(panel->rect.max.x, 1440 - 48);
  ASSERT_TRUE(read_shot);
  keep(*read_shot, "frame-read.png");
  const auto* resized = find(resized_nodes, "Right panel");
  ASSERT_NE(resized, nullptr);
  EXPECT_FLOAT_EQ(resized->rect.width(), 520);
}

TEST(FrameWindow, AutomationScreenshotIsTheFramesPixels) {
  folvex_platform::window::testing::Xvfb xvfb;
  ASSERT_TRUE(xvfb.ok()) << xvfb.error();
  ASSERT_TRUE(folvex_testing::require_tool("pngcheck"));
  ASSERT_TRUE(folvex_testing::require_tool("mutool"));
  ChannelParts parts;
  std::shared_ptr<const w::Image> own;
  int stage = 0;
  std::uint64_t since = 0;
  auto result = run(
      [&](Harness& h, w::Frame& f) {
        ++*parts.passes;
        switch (stage) {
          case 0:
            if (h.pass < 8) break;
            parts.request("screenshot");
            f.send(w::ViewportCommand::screenshot(7));  // the test's own, unmarked
            stage = 1;
            since = h.pass;
            break;
          case 1:
            if (auto img = image_of(f, 7)) own = img;
            if (!parts.answers->replies.empty() && own) return true;
            if (h.pass > since + 200) return true;
            break;
        }
        return false;
      },
      [&](Harness& h) { parts.attach(h.app); });
  ASSERT_TRUE(result) << result.error().message();
  ASSERT_EQ(parts.answers->replies.size(), 1u);
  ASSERT_TRUE(parts.answers->replies[0]) << parts.answers->replies[0].error();
  const auto& answer = *parts.answers->replies[0];
  EXPECT_EQ(answer.find("width")->number(), 1440);
  EXPECT_EQ(answer.find("height")->number(), 920);
  EXPECT_EQ(answer.find("pixels_per_point")->number(), 1);
  folvex_testing::TempDir dir;
  folvex_testing::write_file(dir / "shot.b64", *answer.find("png_base64")->string());
  const auto png = (dir / "shot.png").string();
  const auto pam = (dir / "shot.pam").string();
  const auto checked = folvex_testing::run_tool(
      {"sh", "-c",
       "base64 -d " + folvex_testing::shell_quote((dir / "shot.b64").string()) + " > " +
           folvex_testing::shell_quote(png) + " && pngcheck " + folvex_testing::shell_quote(png)},
      true);
  ASSERT_EQ(checked.exit_code, 0) << checked.output;
  // mutool reads the PNG as an image document; drawn at its own resolution it gives the pixels.
  const auto drawn = folvex_testing::run_tool(
      {"mutool", "draw", "-q", "-r", "96", "-c", "rgb", "-o", (dir / "shot.pnm").string(), png},
      true);
  ASSERT_EQ(drawn.exit_code, 0) << drawn.output;
  const auto pnm = folvex_testing::read_file(dir / "shot.pnm");
  ASSERT_TRUE(own);
  // P6 header: "P6\n1440 920\n255\n".
  const std::string header = "P6\n1440 920\n255\n";
  ASSERT_GT(pnm.size(), header.size());
  ASSERT_EQ(std::string(pnm.begin(), pnm.begin() + static_cast<long>(header.size())), header);
  std::size_t differing = 0;
  for (std::size_t i = 0; i < std::size_t{1440} * 920; ++i) {
    for (std::size_t c = 0; c < 3; ++c) {
      if (std::abs(int{pnm[header.size() + i * 3 + c]} - int{own->rgba[i * 4 + c]}) > 1) ++differing;
    }
  }
  EXPECT_EQ(differing, 0u);
  (void)pam;
}

TEST(FrameWindow, WheelStepsFollowTheSpeedExceptZoomSteps) {
  folvex_platform::window::testing::Xvfb xvfb;
  ASSERT_TRUE(xvfb.ok()) << xvfb.error();
  std::vector<w::InputEvent> wheels;
  float points_per_line = 0;
  int stage = 0;
  auto result = run(
      [&](Harness& h, w::Frame& f) {
        for (const auto& e : f.input().events)
          if (e.kind == w::InputEvent::Kind::Wheel) wheels.push_back(e);
        points_per_line = f.input().points_per_wheel_line;
        if (stage == 0 && h.pass >= 6) {
          w::Modifiers ctrl;
          ctrl.ctrl = true;
          ctrl.command = true;
          f.waker().inject(w::InputEvent::wheel({0, 1}, w::WheelUnit::Line, ctrl));
          f.waker().inject(w::InputEvent::wheel({0, 1}, w::WheelUnit::Line));
          f.waker().inject(w::InputEvent::wheel({0, 3}, w::WheelUnit::Point, ctrl));
          stage = 1;
        }
        return wheels.size() >= 3 || h.pass > 100;
      },
      [](Harness& h) { h.app.scroll_speed = folvex_ui::ScrollSpeed::Fast; });
  ASSERT_TRUE(result) << result.error().message();
  ASSERT_EQ(wheels.size(), 3u);
  EXPECT_FLOAT_EQ(points_per_line, 80);
  EXPECT_FLOAT_EQ(wheels[0].delta.y * points_per_line, 40);  // a zoom step stays 40 points
  EXPECT_FLOAT_EQ(wheels[1].delta.y * points_per_line, 80);
  EXPECT_FLOAT_EQ(wheels[2].delta.y, 3);  // points are left alone
}

TEST(FrameWindow, ACloseRequestWithNoUnsavedWorkEndsTheRun) {
  folvex_platform::window::testing::Xvfb xvfb;
  ASSERT_TRUE(xvfb.ok()) << xvfb.error();
  std::uint64_t closed_at = 0;
  auto result = run(
      [&](Harness& h, w::Frame& f) {
        if (h.pass == 6) {
          f.send(w::ViewportCommand::close());
          closed_at = h.pass;
        }
        if (h.pass > 200) ADD_FAILURE() << "the window stayed open";
        return h.pass > 200;
      },
      [](Harness& h) { h.app.open_path(minimal()); });
  ASSERT_TRUE(result) << result.error().message();
  EXPECT_EQ(closed_at, 6u);
}

}  // namespace
