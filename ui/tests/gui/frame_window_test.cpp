// The frame in a real window under a private X server, with input injected through the
// binding: the layout's panels in the widget tree and on screen, the title the window system
// shows, automation screenshots checked by pngcheck and mutool, wheel steps, and closing. The
// screenshots are kept for a person to look at.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "folvex/platform/window.h"
#include "folvex/platform/window_png.h"
#include "folvex/testing/testing.h"
#include "folvex/ui/app.h"
#include "folvex/ui/canvas/doc_view.h"
#include "folvex/ui/look/theme.h"
#include "../support/control_test_channel.h"
#include "xvfb.h"

namespace {

namespace w = folvex_platform::window;
namespace theme = folvex_ui::theme;
using folvex_ui_tests::ChannelParts;

// Tests that use it call it at least once outside the run, so that a skip for an absent corpus is
// raised where the test itself can end.
std::filesystem::path minimal() { return folvex_testing::corpus_dir() / "qpdf" / "minimal-1.pdf"; }

// The application state in the window, with a script run after each frame's drawing; the script
// answers true when the run is over.
class Harness final : public w::App {
 public:
  using Script = std::function<bool(Harness&, w::Frame&)>;
  // The executor installed here ignores each command the interface issues, so a click on a command
  // has no effect unless a test's setup replaces it. Setup runs after this constructor, so its
  // executor wins. The textures pointer refers into the creation context and must not outlive what
  // that context refers to.
  explicit Harness(w::CreationContext& context, Script script) : script_(std::move(script)) {
    app.textures = &context.textures();
    app.executor = [](folvex_ui::FolvexApp&, std::string_view) {};
  }
  // Public so that setups and scripts can read and change the application's state directly between
  // frames, without going through the widgets.
  folvex_ui::FolvexApp app = folvex_ui::FolvexApp::make();
  // The number of the frame being handled. ui() refreshes it after drawing and before the script
  // runs, so a script sees the current frame's number, not the one before; the tests measure their
  // waits with it.
  std::uint64_t pass = 0;
  // While this is empty the frame's own input stands. Once a script fills it, it replaces the
  // hovered files on each later frame until it is emptied again.
  std::vector<std::filesystem::path> hovering;

  void raw_input_hook(w::Frame& f) override { app.raw_input_hook(f); }
  void logic(w::Frame& f) override { app.logic(f); }
  // The order matters: the hovered files are put in before the application draws, so that the
  // drawing reacts to them, and the script comes after it, so that the widget tree it reads holds
  // what this frame drew.
  void ui(w::Frame& f) override {
    // The window system reports no files dragged over the window; a test says there are.
    if (!hovering.empty())
      const_cast<w::FrameInput&>(f.input()).hovered_files = hovering;
    app.ui(f);
    pass = f.input().pass;
    // The script is dropped as soon as it answers true. The close command may take further frames
    // to act, and a script called again in them would repeat its last stage.
    if (script_ && script_(*this, f)) {
      script_ = nullptr;
      f.send(w::ViewportCommand::close());
    }
    // Asks for the next frame even when nothing changed. Scripts wait by counting frames, so an
    // idle window that stopped drawing would leave them waiting for good.
    f.request_redraw();
  }
  std::array<float, 4> clear_color() const override { return folvex_ui::FolvexApp::clear_color(); }
  bool persist_gui_memory() const override { return false; }

 private:
  Script script_;
};

// Runs one window to its end and returns what the window run answered. Scripts write their
// findings into the test's locals by reference, and the test checks them after this returns. The
// optional setup sees the Harness before its first frame.
std::expected<void, w::WindowError> run(Harness::Script script,
                                        std::function<void(Harness&)> setup = {}) {
  w::Options options;
  options.title = "Folvex";
  // The tests' coordinates rest on this size: the rail's right edge at 1440, the sampled pixels
  // and the 1440 by 920 image header all change with it.
  options.inner_size = {1440, 920};
  options.vsync = false;
  return w::run("folvex-frame-test", options,
                [&](w::CreationContext& context)
                    -> std::expected<std::unique_ptr<w::App>, std::string> {
                  // The script is copied into the Harness, while the variables it captured by
                  // reference stay the test's own. They must live until run() returns, which they
                  // do as locals of the test body.
                  auto h = std::make_unique<Harness>(context, script);
                  if (setup) setup(*h);
                  return h;
                });
}

// As ints the channels can be subtracted to a signed difference and are printed as numbers in a
// failure message. Alpha is left out.
struct Pixel {
  int r, g, b;
};
// Reads one pixel from rows of four bytes each, top row first. Fractions are cut off and positions
// outside the image move to its nearest edge, so the image must have at least one pixel. At (700,
// 19) in a 1440-wide image the index is (19 * 1440 + 700) * 4 = 112240.
Pixel at(const w::Image& img, float x, float y) {
  const int px = std::clamp(static_cast<int>(x), 0, img.width - 1);
  const int py = std::clamp(static_cast<int>(y), 0, img.height - 1);
  const std::size_t i = (static_cast<std::size_t>(py) * img.width + px) * 4;
  return {img.rgba[i], img.rgba[i + 1], img.rgba[i + 2]};
}
// Each channel may be off by 2 either way: against 255, a 253 passes and a 252 fails. These are
// expectations, not assertions, so a wrong colour doesn't stop the checks after it.
void expect_colour(Pixel p, theme::Color c) {
  EXPECT_NEAR(p.r, c.r, 2);
  EXPECT_NEAR(p.g, c.g, 2);
  EXPECT_NEAR(p.b, c.b, 2);
}

// The folder comes from a macro set by the build and is created when needed. Opening the stream
// empties an existing file, so each run replaces the screenshot of the same name from the run
// before.
void keep(const w::Image& image, std::string_view name) {
  std::filesystem::create_directories(FOLVEX_FRAME_SHOTS);
  const auto png = w::encode_png(image);
  std::ofstream(std::string(FOLVEX_FRAME_SHOTS) + "/" + std::string(name), std::ios::binary)
      .write(reinterpret_cast<const char*>(png.data()), static_cast<long>(png.size()));
}

// A screenshot comes back as an input event in some later frame, carrying the number it was
// requested with. Scripts therefore call this on each frame until it answers something other than
// null, and use a different number for each request so that two pictures can't be mixed up. The
// shared pointer keeps the image alive after the frame has ended.
std::shared_ptr<const w::Image> image_of(w::Frame& f, std::uint64_t marker) {
  for (const auto& e : f.input().events)
    if (e.kind == w::InputEvent::Kind::Image && e.user_data == marker) return e.image;
  return nullptr;
}

// The script only gathers: it moves through numbered stages, one step per frame at most, and
// copies nodes, titles and pictures out. The checks follow once the window has closed.
TEST(FrameWindow, LayoutTitleAndPanels) {
  (void)minimal();  // before the window runs, which would catch a missing corpus's skip
  folvex_platform::window::testing::Xvfb xvfb;
  ASSERT_TRUE(xvfb.ok()) << xvfb.error();
  ASSERT_TRUE(folvex_testing::require_tool("xprop"));
  bool first_frame_drew_home = false;
  std::vector<w::WidgetNode> home_nodes, doc_nodes, read_nodes, resized_nodes;
  std::shared_ptr<const w::Image> home_shot, read_shot;
  std::string home_title, doc_title;
  int stage = 0;
  std::uint64_t since = 0;
  w::Vec2 grip;
  auto result = run([&](Harness& h, w::Frame& f) {
    // Counts frames from the one in which the current stage was entered, since next() stores that
    // frame's number. A stage that changes state uses it to let the layout settle before the next
    // one looks.
    const auto wait = [&](std::uint64_t n) { return h.pass >= since + n; };
    const auto next = [&] {
      ++stage;
      since = h.pass;
    };
    switch (stage) {
      case 0:
        first_frame_drew_home = f.tree().find_label("Top bar") != nullptr;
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
          // xprop looks the window up by its exact name, so this has to happen before the document
          // is opened: from then on the title also holds the file's name and "Folvex" alone no
          // longer matches.
          home_title = folvex_testing::run_tool({"xprop", "-name", "Folvex", "WM_NAME"}).output;
          h.app.open_path(minimal());
          next();
        }
        break;
      case 3:
        if (!wait(4)) break;
        doc_nodes = f.tree().nodes();
        // Lists the names of all windows under the root, so the changed title can be searched for
        // in the output without knowing it in advance.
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
          // Takes the centre of the panel's edge as the place to grab and moves the pointer there
          // first, so that the edge is already hovered when the button goes down two frames later.
          if (const auto* edge = f.tree().find_label("Right panel width")) grip = edge->rect.center();
          f.waker().inject(w::InputEvent::pointer_moved(grip));
          next();
        }
        break;
      case 6:
        // Drag the panel's edge 400 points to the left, a step a frame: the width stops at 520.
        if (h.pass == since + 2)
          f.waker().inject(w::InputEvent::pointer_button(grip, w::PointerButton::Primary, true));
        // The eight frames from since + 3 to since + 10 give offsets of 50, 100 and so on up to
        // 400 points. Starting from 330 the panel would reach 730 if nothing held it, well past
        // the limit being tested.
        if (h.pass > since + 2 && h.pass <= since + 10)
          f.waker().inject(w::InputEvent::pointer_moved(
              {grip.x - 50.0f * static_cast<float>(h.pass - since - 2), grip.y}));
        // The button is released two frames after the last move and at the same point, so the
        // release itself adds no movement.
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
  // The fonts are installed before the first frame begins: it draws Home at once.
  EXPECT_TRUE(first_frame_drew_home);
  // Returns a pointer into the vector it was given, or null when no label matches exactly. The
  // node vectors are locals of the test and aren't changed after the run, so the pointers stay
  // valid through the checks.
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
  EXPECT_NE(find(home_nodes, "Home"), nullptr) << "the Home page fills the docked document panel";
  ASSERT_TRUE(home_shot);
  keep(*home_shot, "frame-home.png");
  const theme::Tokens t = theme::Tokens::light();
  // The sampled rows follow from the heights above: the top bar covers 0 to 38 and the mode bar 38
  // to 86. Row 19 is the middle of the first, row 60 lies inside the second, and row 85 is the
  // second's last.
  expect_colour(at(*home_shot, 700, 19), t.chrome);
  expect_colour(at(*home_shot, 700, 60), t.panel);
  expect_colour(at(*home_shot, 700, 85), t.divider);  // the mode bar's 1-point border (tile_border)
  expect_colour(at(*home_shot, 700, 84), t.panel);
  // The Home page stands on the document panel's backdrop: its margin left of the cards.
  expect_colour(at(*home_shot, 292, 690), t.canvas);
  expect_colour(at(*home_shot, 700, 500), t.panel);  // the recommended tools' card
  EXPECT_NE(home_title.find("\"Folvex\""), std::string::npos) << home_title;

  const auto* rail = find(doc_nodes, "Right rail");
  ASSERT_NE(rail, nullptr);
  EXPECT_FLOAT_EQ(rail->rect.width(), 48);
  EXPECT_FLOAT_EQ(rail->rect.max.x, 1440);
  EXPECT_NE(doc_title.find("\"minimal-1.pdf \u2014 Folvex\""), std::string::npos) << doc_title;

  const auto* panel = find(read_nodes, "Right panel");
  ASSERT_NE(panel, nullptr);
  EXPECT_FLOAT_EQ(panel->rect.width(), 330);
  // The panel ends where the 48-point rail begins, at 1392, so at a width of 330 its left edge,
  // the one that is dragged, stands at 1062.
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
            // Both pictures are requested in the same frame, one through the automation channel
            // and one directly. Nothing changes the page afterwards, so the two can be compared
            // pixel by pixel.
            f.send(w::ViewportCommand::screenshot(7));  // the test's own, unmarked
            stage = 1;
            since = h.pass;
            break;
          case 1:
            if (auto img = image_of(f, 7)) own = img;
            // The two answers may come in different frames, so the run goes on until both are
            // there. After 200 frames it ends anyway, and the assertions below report what didn't
            // arrive.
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
  // The paths go through a shell, hence the quoting. Because of the &&, pngcheck runs only if
  // decoding succeeded, and an exit code of 0 stands for both steps.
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
  // Checked before the header is compared: taking 16 bytes from a shorter file would run past its
  // end.
  ASSERT_GT(pnm.size(), header.size());
  ASSERT_EQ(std::string(pnm.begin(), pnm.begin() + static_cast<long>(header.size())), header);
  // Counts channels rather than pixels, 1440 * 920 * 3 = 3974400 comparisons in all, and reports
  // one total instead of a failure for each. The file has three bytes to a pixel and the window's
  // image four, so the blue of pixel 1 is byte 5 after the header in one and byte 6 in the other.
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
        // Events are collected before anything is injected, so the injected steps are picked up
        // from the input of later frames, after the application's raw input hook has had its turn.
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
        // Ends with the third wheel event, or after 100 frames if they don't all come. The count
        // is asserted before the events are indexed.
        return wheels.size() >= 3 || h.pass > 100;
      },
      [](Harness& h) { h.app.scroll_speed = folvex_ui::ScrollSpeed::Fast; });
  ASSERT_TRUE(result) << result.error().message();
  ASSERT_EQ(wheels.size(), 3u);
  EXPECT_FLOAT_EQ(points_per_line, 80);
  // At the fast speed a line is worth 80 points, so the step sent as 1 with Ctrl held must arrive
  // as 0.5: 0.5 * 80 = 40. The plain step below arrives unchanged as 1.
  EXPECT_FLOAT_EQ(wheels[0].delta.y * points_per_line, 40);  // a zoom step stays 40 points
  EXPECT_FLOAT_EQ(wheels[1].delta.y * points_per_line, 80);
  EXPECT_FLOAT_EQ(wheels[2].delta.y, 3);  // points are left alone
}

TEST(FrameWindow, ACloseRequestWithNoUnsavedWorkEndsTheRun) {
  (void)minimal();  // before the window runs, which would catch a missing corpus's skip
  folvex_platform::window::testing::Xvfb xvfb;
  ASSERT_TRUE(xvfb.ok()) << xvfb.error();
  std::uint64_t closed_at = 0;
  auto result = run(
      [&](Harness& h, w::Frame& f) {
        if (h.pass == 6) {
          f.send(w::ViewportCommand::close());
          closed_at = h.pass;
        }
        // On the expected path the script never answers true, so the request sent at frame 6 is
        // what ends the run. Answering true would make the Harness send a close of its own, which
        // is left for the case that has already failed.
        if (h.pass > 200) ADD_FAILURE() << "the window stayed open";
        return h.pass > 200;
      },
      [](Harness& h) { h.app.open_path(minimal()); });
  ASSERT_TRUE(result) << result.error().message();
  // Stays 0 if the window ended before frame 6, so a run that stopped early for another reason
  // doesn't pass.
  EXPECT_EQ(closed_at, 6u);
}


// The Home page in a real window, driven through the widget tree the automation channel reads:
// tiles, recent rows and their remove buttons, "Clear", a pinned folder of 150 PDFs and one
// that goes away, the update dialog; screenshots of both themes are kept.
TEST(FrameWindow, HomePageTilesRecentFilesFoldersAndUpdates) {
  folvex_platform::window::testing::Xvfb xvfb;
  ASSERT_TRUE(xvfb.ok()) << xvfb.error();
  folvex_testing::TempDir dir;
  std::vector<std::string> files;
  for (const char* name : {"alpha.pdf", "beta.pdf", "gamma.pdf"}) {
    const auto path = dir / name;
    std::filesystem::copy_file(minimal(), path);
    files.push_back(path.string());
  }
  const auto many = dir / "Scans";
  std::filesystem::create_directory(many);
  // A header line is enough for these files: the test lists them in a folder and never opens one.
  for (int i = 0; i < 150; ++i) folvex_testing::write_file(many / ("s" + std::to_string(i) + ".pdf"), "%PDF-1.4\n");
  const auto going = dir / "Going";
  std::filesystem::create_directory(going);
  folvex_testing::write_file(going / "last.pdf", "%PDF-1.4\n");
  // The state the application starts from, three recent files and two pinned folders, written as
  // JSON by hand. The paths go in unescaped, so they must contain no quotes or backslashes.
  std::string settings = R"({"recent": [)";
  for (std::size_t i = 0; i < files.size(); ++i) {
    if (i) settings += ",";
    settings += R"({"name": ")" + std::filesystem::path(files[i]).filename().string() +
                R"(", "path": ")" + files[i] + R"(", "pages": 1, "size": 1536})";
  }
  settings += R"(], "pinned_folders": [")" + many.string() + R"(", ")" + going.string() + R"("]})";

  std::vector<std::string> executed;
  std::vector<w::WidgetNode> first_nodes, bottom_nodes, collapsed_nodes, expanded_nodes, gone_nodes, newer_nodes,
      current_nodes;
  std::shared_ptr<const w::Image> light_shot, dark_shot, dialog_shot;
  // The Harness is handed over to the window run, so the application's state is copied into these
  // locals at the stage where it matters and checked afterwards.
  folvex_ui::LeftPanel after_tile;
  bool home_after_tile = false, left_open_after_tile = false;
  std::size_t views_after_open = 0, views_after_second = 0, views_after_remove = 0;
  std::optional<std::size_t> active_after_second;
  std::vector<folvex_ui::RecentFile> recent_after_remove;
  std::optional<std::string> clear_toast;
  int stage = 0;
  std::uint64_t since = 0;
  const auto node_of = [](w::Frame& f, std::string_view label) { return f.tree().find_label(label); };
  // Clicks by node id through an accessibility action, so no pointer position is involved. A label
  // that isn't found gives null and no click; the test then fails on the effect that didn't
  // happen.
  const auto click = [](w::Frame& f, const w::WidgetNode* n) {
    if (n) f.waker().inject(w::InputEvent::access(n->id, w::AccessAction::Click));
  };
  // Each request scrolls only as far as the page's last measured height.
  // The Home page's scroll area (the tab strip's Home button has the same label).
  const auto home_area = [](w::Frame& f) -> const w::WidgetNode* {
    for (const auto& n : f.tree().nodes())
      if (n.label == "Home" && n.role == w::Role::ScrollArea) return &n;
    return nullptr;
  };
  // The target of 1e6 lies far beyond the page's end, so the request means "as far down as
  // possible". Stages repeat it on each frame until the row they need appears in the tree.
  const auto scroll_down = [&](w::Frame& f) {
    if (const auto* area = home_area(f))
      f.waker().inject(w::InputEvent::access(area->id, w::AccessAction::SetValue, 1e6));
  };
  // Builds an update source that answers at once with a given version instead of asking a server.
  // The version is captured by value because the function is called after this lambda has
  // returned.
  const auto release = [](std::string version) {
    return std::make_shared<const std::function<folvex_ui::updates::Result()>>(
        [version]() -> folvex_ui::updates::Result {
          return folvex_ui::updates::Release{version, "file:///etc/passwd"};
        });
  };
  auto result = run(
      [&](Harness& h, w::Frame& f) {
        const auto wait = [&](std::uint64_t n) { return h.pass >= since + n; };
        const auto next = [&] {
          ++stage;
          since = h.pass;
        };
        // True once both pinned folders have been read and no listing is under way. The first
        // picture waits for it as well as for frames, since reading folders isn't tied to a number
        // of frames.
        const auto listed = [&] {
          return h.app.pinned.listings.size() == 2 && !h.app.pinned.pending;
        };
        // The limit for the whole script. Several stages wait for a condition without a limit of
        // their own, and this ends the run with the number of the one that never moved on.
        if (h.pass > 1500) {
          ADD_FAILURE() << "stuck at stage " << stage;
          return true;
        }
        switch (stage) {
          case 0:
            if (!wait(8) || !listed()) break;
            first_nodes = f.tree().nodes();
            f.send(w::ViewportCommand::screenshot(11));
            next();
            break;
          case 1:
            if (auto img = image_of(f, 11)) {
              light_shot = img;
              click(f, node_of(f, "Prepare a form"));
              // The recent rows lie below the window: scroll to the end of the page.
              if (const auto* area = home_area(f))
                f.waker().inject(w::InputEvent::access(area->id, w::AccessAction::SetValue, 1e6));
              next();
            }
            break;
          case 2:
            if (!wait(3)) break;
            // Gives up on the row after 40 frames and goes on, so that the nodes are still
            // recorded and the checks below can print which labels were there.
            if (!node_of(f, "gamma.pdf") && !wait(40)) {
              scroll_down(f);
              break;
            }
            bottom_nodes = f.tree().nodes();
            after_tile = h.app.left_panel;
            left_open_after_tile = h.app.panels.left_open;
            home_after_tile = !h.app.active_view;
            click(f, node_of(f, "beta.pdf"));
            next();
            break;
          case 3:
            if (!wait(3)) break;
            views_after_open = h.app.views.size();
            // Only the active tab is cleared; the document stays in the list of views. The second
            // click on the same row can therefore show that an open file is activated and not
            // opened twice.
            h.app.active_view.reset();  // back to Home (opening chose the default mode)
            h.app.panels.mode = folvex_ui::Mode::Read;
            next();
            break;
          case 4:
            if (!wait(3)) break;
            if (!node_of(f, "beta.pdf")) {
              scroll_down(f);
              break;
            }
            click(f, node_of(f, "beta.pdf"));
            next();
            break;
          case 5:
            if (!wait(3)) break;
            views_after_second = h.app.views.size();
            active_after_second = h.app.active_view;
            h.app.active_view.reset();
            h.app.panels.mode = folvex_ui::Mode::Read;
            next();
            break;
          case 6: {
            if (!wait(3)) break;
            // The remove button shows while the pointer is in the row.
            if (const auto* row = node_of(f, "gamma.pdf")) {
              f.waker().inject(w::InputEvent::pointer_moved(row->rect.center()));
              next();
            } else {
              scroll_down(f);
            }
            break;
          }
          case 7:
            if (!wait(3)) break;
            click(f, node_of(f, "Remove gamma.pdf from Recent"));
            next();
            break;
          case 8:
            if (!wait(3)) break;
            // Copied before the list is emptied two lines down. Emptying it here, and removing any
            // earlier toast, means that the toast read at stage 10 can come from the "Clear" click
            // on an empty list.
            recent_after_remove = h.app.recent;
            views_after_remove = h.app.views.size();
            h.app.recent.clear();
            h.app.toast.reset();
            next();
            break;
          case 9:
            if (!wait(2)) break;
            click(f, node_of(f, "Clear Recent Files"));
            next();
            break;
          case 10:
            if (!wait(3)) break;
            if (h.app.toast) clear_toast = h.app.toast->text;
            collapsed_nodes = f.tree().nodes();
            // Eight rows show while the folder is folded and 100 of its 150 files when unfolded,
            // which leaves 100 - 8 = 92 for the label.
            for (const auto& n : f.tree().nodes())
              if (n.label.starts_with("Show 92 more")) click(f, &n);
            next();
            break;
          case 11:
            if (!wait(3)) break;
            expanded_nodes = f.tree().nodes();
            h.app.theme_preference = folvex_ui::ThemePreference::Dark;  // the frame applies it
            next();
            break;
          case 12:
            if (!wait(4)) break;
            f.send(w::ViewportCommand::screenshot(12));
            next();
            break;
          case 13:
            if (auto img = image_of(f, 12)) {
              dark_shot = img;
              std::filesystem::remove_all(going);
              // Dates the last refresh ten seconds back on the frame's own clock, so the deleted
              // folder is noticed without the test waiting out the interval.
              h.app.pinned.last_refresh = f.input().time - 10;  // due now
              next();
            }
            break;
          case 14: {
            // Looked up afresh on each frame, as a refresh may replace the listings. The test
            // against end() has to come before the folder's state is read.
            const auto it = std::ranges::find(h.app.pinned.listings, going.string(),
                                              &folvex_ui::folders_ui::FolderListing::path);
            if (!wait(3) || it == h.app.pinned.listings.end() || !it->unreadable) break;
            gone_nodes = f.tree().nodes();
            // The dialog is expected to show this as 0.6.1, without the letter. Both versions used
            // here depend on the one the application compares with: 0.6.1 must be newer than it
            // and 0.6.0 must not.
            h.app.update_source = release("V0.6.1");
            h.app.check_for_updates();
            next();
            break;
          }
          case 15:
            if (!wait(3) || h.app.update_state.phase != folvex_ui::updates::Updates::Phase::Finished) break;
            if (!wait(6)) break;
            newer_nodes = f.tree().nodes();
            f.send(w::ViewportCommand::screenshot(13));
            next();
            break;
          case 16:
            if (auto img = image_of(f, 13)) {
              dialog_shot = img;
              click(f, node_of(f, "Later"));
              next();
            }
            break;
          case 17:
            if (!wait(3)) break;
            if (h.app.update_window_open) ADD_FAILURE() << "Later left the dialog open";
            h.app.update_source = release("0.6.0");
            h.app.check_for_updates();
            next();
            break;
          case 18:
            if (!wait(3) || h.app.update_state.phase != folvex_ui::updates::Updates::Phase::Finished) break;
            if (!wait(6)) break;
            current_nodes = f.tree().nodes();
            return true;
        }
        return false;
      },
      [&](Harness& h) {
        h.app.restore(settings);
        h.app.panels.mode = folvex_ui::Mode::Read;
        // Replaces the Harness's silent executor: it records each command and answers the clear
        // command on an empty list with the toast the test looks for. It doesn't clear anything
        // itself.
        h.app.executor = [&](folvex_ui::FolvexApp& app, std::string_view id) {
          executed.emplace_back(id);
          if (id == "file.clear_recent" && app.recent.empty()) app.notify_tr("No recent files");
        };
      });
  ASSERT_TRUE(result) << result.error().message();
  const auto has = [](const std::vector<w::WidgetNode>& nodes, std::string_view label) {
    return std::ranges::any_of(nodes, [&](const auto& n) { return n.label == label; });
  };
  // Counts the rows of the big folder: with the prefix "s" the names s0.pdf to s149.pdf match,
  // while "Scans" and "Show less" don't, as the comparison respects case.
  const auto count = [](const std::vector<w::WidgetNode>& nodes, std::string_view prefix) {
    return std::ranges::count_if(nodes, [&](const auto& n) {
      return n.label.starts_with(prefix) && n.label.ends_with(".pdf");
    });
  };
  for (const char* tile : {"Organize pages", "Add comments", "Prepare a form", "Edit a PDF",
                           "Protect a PDF", "Open file", "Welcome to Folvex", "Folders"})
    EXPECT_TRUE(has(first_nodes, tile)) << tile;
  for (const char* row : {"Recent", "alpha.pdf", "beta.pdf", "gamma.pdf", "Clear Recent Files", "PRIVACY"})
    EXPECT_TRUE(has(bottom_nodes, row)) << row;
  if (!has(bottom_nodes, "alpha.pdf"))
    for (const auto& n : bottom_nodes) ADD_FAILURE() << n.label << " " << n.rect.min.y;
  EXPECT_EQ(after_tile, folvex_ui::LeftPanel::tool("form"));
  EXPECT_TRUE(left_open_after_tile);
  EXPECT_TRUE(home_after_tile);
  EXPECT_EQ(views_after_open, 1u);
  EXPECT_EQ(views_after_second, 1u);  // the second click activated the open tab
  EXPECT_EQ(active_after_second, std::optional<std::size_t>(0));
  EXPECT_EQ(views_after_remove, 1u);
  EXPECT_FALSE(std::ranges::any_of(recent_after_remove,
                                   [&](const auto& r) { return r.path == files[2]; }));
  EXPECT_EQ(recent_after_remove.size(), 2u);
  // Exactly one command was recorded, so the tile, the recent rows and the remove button did their
  // work without going through the executor.
  EXPECT_EQ(executed, std::vector<std::string>{"file.clear_recent"});
  EXPECT_EQ(clear_toast, std::optional<std::string>("No recent files"));
  EXPECT_TRUE(has(collapsed_nodes, "Files you open in Folvex appear here. Drop a PDF anywhere to open it."));
  EXPECT_EQ(count(collapsed_nodes, "s"), 8);
  EXPECT_TRUE(has(collapsed_nodes, "last.pdf"));
  EXPECT_GT(count(expanded_nodes, "s"), 8);  // rows outside the window are not in the tree
  EXPECT_TRUE(has(expanded_nodes, "Show less"));
  EXPECT_TRUE(has(expanded_nodes, "The newest 100 of 150 PDFs"));
  EXPECT_TRUE(has(gone_nodes, "This folder isn't available right now. It may have moved, or its "
                              "drive or cloud sync is offline."));
  EXPECT_TRUE(has(newer_nodes, "Folvex 0.6.1 is available."));
  EXPECT_TRUE(has(newer_nodes, "Download"));
  EXPECT_TRUE(has(newer_nodes, "Later"));
  EXPECT_FALSE(has(newer_nodes, "Close"));
  EXPECT_TRUE(has(current_nodes, "Folvex 0.6.0 is up to date."));
  EXPECT_TRUE(has(current_nodes, "Close"));
  ASSERT_TRUE(light_shot && dark_shot && dialog_shot);
  keep(*light_shot, "home-light.png");
  keep(*dark_shot, "home-dark.png");
  keep(*dialog_shot, "home-update-dialog.png");
  // The cards sit on the page's fill in both themes.
  expect_colour(at(*light_shot, 20, 300), theme::Tokens::light().canvas);
  expect_colour(at(*dark_shot, 20, 300), theme::Tokens::dark().canvas);
}

// Files dragged over the window: the Combine tab's main area takes a 2-point outline and the
// empty state's icon the accent colour; both go back when the drag leaves.
TEST(FrameWindow, CombineTabShowsFilesDraggedOverTheWindow) {
  folvex_platform::window::testing::Xvfb xvfb;
  ASSERT_TRUE(xvfb.ok()) << xvfb.error();
  const theme::Tokens t = theme::Tokens::light();
  std::shared_ptr<const w::Image> plain, dragged;
  w::Rect area{}, icon_row{};
  int stage = 0;
  std::uint64_t since = 0;
  auto result = run([&](Harness& h, w::Frame& f) {
    const auto next = [&] {
      ++stage;
      since = h.pass;
    };
    switch (stage) {
      case 0:
        h.app.show_combine();
        next();
        break;
      case 1:
        if (h.pass < since + 6) break;
        if (const auto* node = f.tree().find_label("Files to combine")) area = node->rect;
        if (const auto* node = f.tree().find_label("Add the files to combine")) icon_row = node->rect;
        f.send(w::ViewportCommand::screenshot(21));
        next();
        break;
      case 2:
        if (auto img = image_of(f, 21)) {
          plain = img;
          // Takes effect with the next frame, since this one is already drawn. It stays set until
          // the end, so the second picture is taken while the drag is still going on.
          h.hovering = {"/tmp/dragged.pdf"};
          next();
        }
        break;
      case 3:
        if (h.pass < since + 4) break;
        f.send(w::ViewportCommand::screenshot(22));
        next();
        break;
      case 4:
        if (auto img = image_of(f, 22)) {
          dragged = img;
          return true;
        }
        break;
    }
    return false;
  });
  ASSERT_TRUE(result.has_value()) << result.error().message();
  ASSERT_TRUE(plain && dragged);
  // Catches the label not being found too: the rectangle starts as zeros, and the points sampled
  // below would then mean nothing.
  ASSERT_GT(area.width(), 100);
  keep(*plain, "combine-not-dragged.png");
  keep(*dragged, "combine-dragged.png");
  // Node rectangles are in points and images in pixels. In a picture 1440 pixels wide the factor
  // is 1; the conversions keep the sampled points right at another scale.
  const float scale = static_cast<float>(plain->width) / 1440.0f;
  const float mid_x = (area.min.x + area.max.x) / 2 * scale;
  // The top edge: the border colour at rest and the accent when dragged; the row below it is
  // the surface at rest and reached by the 2-point stroke when dragged.
  const float edge = area.min.y * scale + 0.5f;
  expect_colour(at(*plain, mid_x, edge), t.border);
  expect_colour(at(*dragged, mid_x, edge), t.accent);
  expect_colour(at(*plain, mid_x, edge + 1), t.surface);
  const Pixel below = at(*dragged, mid_x, edge + 1);
  // Asks for a clear lean towards blue and not for the exact accent, because the stroke may cover
  // this row only in part and blend with the surface.
  EXPECT_GT(below.b - below.r, 60) << below.r << " " << below.g << " " << below.b;
  // The icon sits above the title, centred on the area: some of its pixels take the accent.
  const auto has_accent = [&](const w::Image& img) {
    // Searches a box of 44 by 44 points, from 52 to 8 points above the title and 22 to each side
    // of the centre, one sample per point. A tolerance of 30 per channel accepts slightly blended
    // pixels, and a single match is enough.
    for (float y = icon_row.min.y - 52; y < icon_row.min.y - 8; y += 1)
      for (float x = mid_x / scale - 22; x < mid_x / scale + 22; x += 1) {
        const Pixel p = at(img, x * scale, y * scale);
        if (std::abs(p.r - t.accent.r) < 30 && std::abs(p.g - t.accent.g) < 30 &&
            std::abs(p.b - t.accent.b) < 30)
          return true;
      }
    return false;
  };
  EXPECT_FALSE(has_accent(*plain));
  EXPECT_TRUE(has_accent(*dragged));
}

}  // namespace

