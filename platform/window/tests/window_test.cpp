// The real window under a private Xvfb: input injected through the binding, the widget tree
// read, screenshots checked, viewport commands, idling and the renderer start-up error.
#include <sys/stat.h>
#include <unistd.h>

#include <fmt/format.h>
#include <gtest/gtest.h>
#include <imgui.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <future>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "folvex/platform/window.h"
#include "folvex/platform/window_png.h"
#include "folvex/platform/window_widgets.h"
#include "folvex/testing/testing.h"
#include "gl_renderer.h"
#include "xvfb.h"

namespace w = folvex_platform::window;
using namespace std::chrono_literals;
using w::InputEvent;

namespace {

constexpr std::uint64_t frame_limit = 3000; // a broken test ends instead of hanging

// An application whose drawing is a script run every frame.
class ScriptApp : public w::App {
public:
  using Script = std::function<void(w::Frame &)>;
  explicit ScriptApp(Script script) : script_(std::move(script)) {}
  void ui(w::Frame &frame) override {
    script_(frame);
    if (frame.input().pass > frame_limit) {
      ADD_FAILURE() << "the test script did not finish";
      frame.send(w::ViewportCommand::close());
      frame.send(w::ViewportCommand::close());
    }
  }
  std::array<float, 4> clear_color() const override { return {0, 0, 1, 1}; }

private:
  Script script_;
};

w::Creator script(ScriptApp::Script s) {
  return [s](w::CreationContext &) -> std::expected<std::unique_ptr<w::App>, std::string> {
    return std::make_unique<ScriptApp>(s);
  };
}

w::Options small_options(std::string title) {
  w::Options o;
  o.title = std::move(title);
  o.window_class = "folvex-test";
  o.inner_size = {640, 480};
  o.min_inner_size = {320, 240};
  o.vsync = false;
  return o;
}

// A window whose textures are the GL renderer's: `start` is given it before the first frame (to
// make textures with) and answers the frames' script.
std::expected<void, w::WindowError>
run_on_renderer(std::string title, const std::function<ScriptApp::Script(w::GlRenderer &)> &start) {
  return w::run(
      "folvex-test", small_options(std::move(title)),
      [&start](w::CreationContext &ctx) -> std::expected<std::unique_ptr<w::App>, std::string> {
        auto *renderer = dynamic_cast<w::GlRenderer *>(&ctx.textures());
        if (!renderer)
          return std::unexpected(std::string("the window's textures are not the GL renderer's"));
        return std::make_unique<ScriptApp>(start(*renderer));
      });
}

class Window : public ::testing::Test {
protected:
  void SetUp() override { ASSERT_TRUE(xvfb_.ok()) << xvfb_.error(); }
  folvex_platform::window::testing::Xvfb xvfb_;
};

// Waits, on a thread of the test, until the first frames and the window system's first redraws
// have settled: the frame count no longer moves.
void wait_until_idle(const std::function<std::size_t()> &frame_count) {
  while (frame_count() == 0)
    std::this_thread::sleep_for(50ms);
  for (std::size_t n = SIZE_MAX; n != frame_count();) {
    n = frame_count();
    std::this_thread::sleep_for(700ms);
  }
}

void red_button_window() {
  ImGui::SetNextWindowPos(ImVec2(0, 0));
  ImGui::SetNextWindowSize(ImVec2(400, 300));
  ImGui::Begin("Main", nullptr, ImGuiWindowFlags_NoTitleBar);
  for (ImGuiCol c : {ImGuiCol_Button, ImGuiCol_ButtonHovered, ImGuiCol_ButtonActive}) {
    ImGui::PushStyleColor(c, ImVec4(1, 0, 0, 1));
  }
}

} // namespace

TEST_F(Window, ButtonIsListedClickedOnceAndSeenInTheScreenshot) {
  int clicks = 0;
  int stage = 0;
  std::uint64_t click_pass = 0;
  w::Rect rect;
  std::shared_ptr<const w::Image> shot;
  w::Vec2 framebuffer;
  std::string xprop;
  auto run = w::run(
      "folvex-test", small_options("Folvex test window"), script([&](w::Frame &f) {
        f.request_redraw();
        red_button_window();
        if (w::widgets::button(f, "Press me", {120, 40})) {
          ++clicks;
          click_pass = f.input().pass;
        }
        ImGui::PopStyleColor(3);
        ImGui::End();
        const w::WidgetNode *node = f.tree().find_label("Press me");
        if (!node)
          return;
        if (stage == 0 && f.input().pass >= 4) {
          rect = node->rect;
          const w::Vec2 c = rect.center();
          f.waker().inject(InputEvent::pointer_moved(c));
          f.waker().inject(InputEvent::pointer_button(c, w::PointerButton::Primary, true));
          f.waker().inject(InputEvent::pointer_button(c, w::PointerButton::Primary, false));
          stage = 1;
        } else if (stage == 1 && clicks > 0 && f.input().pass > click_pass + 2) {
          // Move away so that the fill is the plain one, then shoot.
          f.waker().inject(InputEvent::pointer_moved({600, 450}));
          stage = 2;
        } else if (stage == 2) {
          f.send(w::ViewportCommand::screenshot(42));
          framebuffer = f.input().framebuffer_size;
          stage = 3;
        } else if (stage == 3) {
          for (const auto &e : f.input().events) {
            if (e.kind == InputEvent::Kind::Image && e.user_data == 42)
              shot = e.image;
          }
          if (shot) {
            xprop = folvex_testing::run_tool({"xprop", "-name", "Folvex test window"}).output;
            stage = 4;
            f.send(w::ViewportCommand::close());
          }
        }
      }));
  ASSERT_TRUE(run.has_value()) << run.error().message();
  EXPECT_EQ(clicks, 1);
  EXPECT_NEAR(rect.width(), 120, 1);
  EXPECT_NEAR(rect.height(), 40, 1);
  ASSERT_TRUE(shot);
  EXPECT_EQ(shot->width, static_cast<int>(framebuffer.x));
  EXPECT_EQ(shot->height, static_cast<int>(framebuffer.y));
  EXPECT_EQ(shot->width, 640);
  auto pixel = [&](w::Vec2 p) {
    const std::size_t i = (static_cast<std::size_t>(p.y) * static_cast<std::size_t>(shot->width) +
                           static_cast<std::size_t>(p.x)) *
                          4;
    return std::array<int, 3>{shot->rgba[i], shot->rgba[i + 1], shot->rgba[i + 2]};
  };
  const w::Vec2 c = rect.center();
  EXPECT_EQ(pixel({c.x, c.y + 12}), (std::array<int, 3>{255, 0, 0}));
  EXPECT_EQ(pixel({600, 450}), (std::array<int, 3>{0, 0, 255})); // the clear colour
  // Kept for looking at: the test's working folder is the build folder.
  folvex_testing::write_file(std::filesystem::current_path() / "window-button.png",
                             w::encode_png(*shot));
  EXPECT_NE(xprop.find("WM_CLASS(STRING) = \"folvex-test\", \"folvex-test\""), std::string::npos)
      << xprop;
  EXPECT_NE(xprop.find("minimum size: 320 by 240"), std::string::npos) << xprop;
  EXPECT_NE(xprop.find("\"Folvex test window\""), std::string::npos) << xprop;
}

TEST_F(Window, TitleCommandRenamesTheWindow) {
  std::string before, after;
  auto run = w::run(
      "folvex-test", small_options("First title"), script([&](w::Frame &f) {
        const auto pass = f.input().pass;
        if (pass == 2)
          f.send(w::ViewportCommand::title("Second title"));
        if (pass == 4) {
          after = folvex_testing::run_tool({"xprop", "-name", "Second title", "WM_NAME"}).output;
          before = folvex_testing::run_tool({"xprop", "-name", "First title", "WM_NAME"}).output;
          f.send(w::ViewportCommand::close());
        }
        if (pass < 6)
          f.request_redraw();
      }));
  ASSERT_TRUE(run.has_value()) << run.error().message();
  EXPECT_NE(after.find("\"Second title\""), std::string::npos) << after;
  EXPECT_EQ(before.find("\"First title\""), std::string::npos) << before;
}

// The toolkit's copy reaches other programs and its paste reads theirs: its text fields use the
// system clipboard, read and written here by xclip.
TEST_F(Window, TheToolkitCopiesToAndPastesFromTheSystemClipboard) {
  ASSERT_TRUE(folvex_testing::require_tool("xclip"));
  std::string read_by_xclip, pasted;
  auto run = w::run(
      "folvex-test", small_options("Clipboard"), script([&](w::Frame &f) {
        const auto pass = f.input().pass;
        if (pass == 2) {
          ImGui::SetClipboardText("from a text field \u2192");
          read_by_xclip = folvex_testing::run_tool(
                              {"xclip", "-o", "-selection", "clipboard", "-t", "UTF8_STRING"})
                              .output;
          const auto put = folvex_testing::run_tool(
              {"sh", "-c", "printf elsewhere | xclip -selection clipboard -i >/dev/null 2>&1"});
          EXPECT_EQ(put.exit_code, 0);
          // xclip's background half takes the clipboard after its first half has returned.
          for (int i = 0; i < 200 && folvex_testing::run_tool({"xclip", "-o", "-selection",
                                                               "clipboard"})
                                             .output != "elsewhere";
               ++i) {
          }
        }
        if (pass == 3) {
          const char *text = ImGui::GetClipboardText();
          pasted = text ? text : "<none>";
          f.send(w::ViewportCommand::close());
        }
        if (pass < 5)
          f.request_redraw();
      }));
  ASSERT_TRUE(run.has_value()) << run.error().message();
  EXPECT_EQ(read_by_xclip, "from a text field \u2192");
  EXPECT_EQ(pasted, "elsewhere");
}

TEST_F(Window, CloseRequestShowsNextFrameAndCanBeCancelled) {
  std::vector<std::uint64_t> requested;
  std::uint64_t last = 0;
  auto run = w::run("folvex-test", small_options("Close test"), script([&](w::Frame &f) {
                      const auto pass = f.input().pass;
                      last = pass;
                      if (f.input().close_requested) {
                        requested.push_back(pass);
                        if (requested.size() == 1)
                          f.send(w::ViewportCommand::cancel_close());
                      }
                      if (pass == 5 || pass == 10)
                        f.send(w::ViewportCommand::close());
                      f.request_redraw();
                    }));
  ASSERT_TRUE(run.has_value()) << run.error().message();
  EXPECT_EQ(requested, (std::vector<std::uint64_t>{6, 11}));
  EXPECT_EQ(last, 11u);
}

// The window manager's close button: the request shows in a frame like the program's own, and
// a cancel keeps the window open for the next one.
TEST_F(Window, WindowManagerCloseIsAskedFirstAndCanBeCancelled) {
  std::vector<std::uint64_t> requested;
  std::atomic<int> closes{0};
  std::atomic<int> delivered{0};
  std::thread sender;
  auto send_twice = [&, display = xvfb_.display()] {
    for (int round = 0; round < 2; ++round) {
      for (int i = 0; i < 250 && closes.load() < round; ++i)
        std::this_thread::sleep_for(20ms);
      for (int i = 0; i < 100; ++i) {
        if (w::testing::send_wm_delete(display, "WM close test")) {
          ++delivered;
          break;
        }
        std::this_thread::sleep_for(20ms);
      }
    }
  };
  auto run = w::run("folvex-test", small_options("WM close test"), script([&](w::Frame &f) {
                      if (!sender.joinable())
                        sender = std::thread(send_twice);
                      if (f.input().close_requested) {
                        requested.push_back(f.input().pass);
                        ++closes;
                        if (requested.size() == 1)
                          f.send(w::ViewportCommand::cancel_close());
                      }
                      std::this_thread::sleep_for(10ms);
                      f.request_redraw();
                    }));
  if (sender.joinable())
    sender.join();
  ASSERT_TRUE(run.has_value()) << run.error().message();
  EXPECT_EQ(delivered.load(), 2);
  ASSERT_EQ(requested.size(), 2u);
  EXPECT_LT(requested[0], requested[1]);
}

// The frame learns the window's place, size and focus from the window system's events, without
// asking it each frame: a move and resize made by another client reaches the next frames.
TEST_F(Window, AMoveAndResizeByAnotherClientReachesTheFrame) {
  std::vector<w::Rect> inner;
  std::vector<w::Vec2> framebuffer;
  std::atomic<bool> sent{false};
  std::thread mover;
  auto run = w::run("folvex-test", small_options("Move test"), script([&](w::Frame &f) {
                      inner.push_back(f.input().inner_rect);
                      framebuffer.push_back(f.input().framebuffer_size);
                      if (f.input().pass == 3) {
                        mover = std::thread([&, display = xvfb_.display()] {
                          for (int i = 0; i < 100 && !sent; ++i) {
                            sent = w::testing::move_resize_window(display, "Move test", 50, 70,
                                                                  800, 500);
                            if (!sent)
                              std::this_thread::sleep_for(20ms);
                          }
                        });
                      }
                      const w::Rect last = inner.back();
                      if (sent && last.width() == 800 && last.min.x == 50)
                        f.send(w::ViewportCommand::close());
                      std::this_thread::sleep_for(5ms);
                      f.request_redraw();
                    }));
  if (mover.joinable())
    mover.join();
  ASSERT_TRUE(run.has_value()) << run.error().message();
  ASSERT_TRUE(sent.load());
  EXPECT_EQ(inner.front().width(), 640);
  EXPECT_EQ(inner.front().height(), 480);
  EXPECT_EQ(inner.back().min.x, 50);
  EXPECT_EQ(inner.back().min.y, 70);
  EXPECT_EQ(inner.back().width(), 800);
  EXPECT_EQ(inner.back().height(), 500);
  EXPECT_EQ(framebuffer.back().x, 800);
  EXPECT_EQ(framebuffer.back().y, 500);
}

// Full screen covers the screen (no window manager: the monitor's mode) and leaving it gives
// back the window's own size.
TEST_F(Window, FullScreenCoversTheScreenAndComesBack) {
  // The window system reports each new size some frames after it was asked for: the script
  // waits for it before the next step, a frame every 10 ms (the frame limit ends a wait that
  // never ends, after 30 s).
  w::Rect before, full, back;
  int step = 0;
  auto run = w::run("folvex-test", small_options("Full screen test"), script([&](w::Frame &f) {
                      const w::Rect now = f.input().inner_rect;
                      if (step == 0 && f.input().pass == 2) {
                        before = now;
                        f.send(w::ViewportCommand::fullscreen(true));
                        step = 1;
                      } else if (step == 1 && now.width() == 1920 && now.height() == 1200) {
                        full = now;
                        f.send(w::ViewportCommand::fullscreen(false));
                        step = 2;
                      } else if (step == 2 && now.width() == 640 && now.height() == 480) {
                        back = now;
                        f.send(w::ViewportCommand::close());
                        step = 3;
                      }
                      f.request_redraw_after(10ms);
                    }));
  ASSERT_TRUE(run.has_value()) << run.error().message();
  EXPECT_EQ(step, 3) << "the window did not cover the screen and come back";
  EXPECT_EQ(before.width(), 640);
  EXPECT_EQ(before.height(), 480);
  EXPECT_EQ(full.width(), 1920);
  EXPECT_EQ(full.height(), 1200);
  EXPECT_EQ(back.width(), 640);
  EXPECT_EQ(back.height(), 480);
}

TEST_F(Window, GpuStartErrorComesBeforeTheCreatorAndTheNextRunWorks) {
  bool created = false;
  auto options = small_options("Seam test");
  options.fail_gpu_start_for_tests = true;
  auto creator = [&](w::CreationContext &) -> std::expected<std::unique_ptr<w::App>, std::string> {
    created = true;
    return std::make_unique<ScriptApp>([](w::Frame &f) {
      if (f.input().pass == 3)
        f.send(w::ViewportCommand::close());
    });
  };
  auto failed = w::run("folvex-test", options, creator);
  ASSERT_FALSE(failed.has_value());
  EXPECT_EQ(failed.error().kind, w::WindowError::Kind::GpuStart);
  EXPECT_NE(failed.error().message().find("renderer did not start"), std::string::npos);
  EXPECT_FALSE(created);

  w::RendererInfo info;
  options.fail_gpu_start_for_tests = false;
  auto second = w::run("folvex-test", options, [&](w::CreationContext &ctx) {
    info = ctx.renderer();
    return creator(ctx);
  });
  ASSERT_TRUE(second.has_value()) << second.error().message();
  EXPECT_TRUE(created);
  EXPECT_NE(info.renderer.find("llvmpipe"), std::string::npos) << info.renderer;
  EXPECT_GE(info.max_texture_size, 4096);
  EXPECT_FALSE(info.version.empty());
}

TEST_F(Window, CreatorRefusalIsItsOwnError) {
  auto run =
      w::run("folvex-test", small_options("Refusal"),
             [](w::CreationContext &) -> std::expected<std::unique_ptr<w::App>, std::string> {
               return std::unexpected(std::string("no control file"));
             });
  ASSERT_FALSE(run.has_value());
  EXPECT_EQ(run.error().kind, w::WindowError::Kind::Creator);
  EXPECT_EQ(run.error().message(), "no control file");
}

TEST_F(Window, IdleRunsNoFramesAndDelayedRedrawFromAnotherThreadRunsOne) {
  std::mutex mutex;
  std::vector<std::chrono::steady_clock::time_point> frames;
  std::atomic<bool> done{false};
  std::optional<w::Waker> waker;
  std::chrono::steady_clock::time_point asked;
  std::size_t frames_in_idle_second = 99, frames_after_request = 0;
  std::chrono::milliseconds delay{0};
  std::thread driver;
  std::string why; // what each frame saw, for the failure message
  auto app = [&](w::Frame &f) {
    std::lock_guard lock(mutex);
    frames.push_back(std::chrono::steady_clock::now());
    why += fmt::format("pass {}:", f.input().pass);
    for (const auto &e : f.input().events)
      why += fmt::format(" {}", static_cast<int>(e.kind));
    why += "\n";
    if (done)
      f.send(w::ViewportCommand::close());
  };
  auto run =
      w::run("folvex-test", small_options("Idle test"),
             [&](w::CreationContext &ctx) -> std::expected<std::unique_ptr<w::App>, std::string> {
               waker.emplace(ctx.waker());
               driver = std::thread([&] {
                 auto count = [&] {
                   std::lock_guard lock(mutex);
                   return frames.size();
                 };
                 wait_until_idle(count);
                 const std::size_t before = count();
                 std::this_thread::sleep_for(1s);
                 frames_in_idle_second = count() - before;
                 asked = std::chrono::steady_clock::now();
                 waker->request_redraw_after(200ms);
                 // The frame it asked for (10 s: a loaded machine), then a second as idle as the
                 // first, in which no other frame may come.
                 const auto until = asked + 10s;
                 while (count() == before + frames_in_idle_second &&
                        std::chrono::steady_clock::now() < until)
                   std::this_thread::sleep_for(1ms);
                 std::this_thread::sleep_for(1s);
                 {
                   std::lock_guard lock(mutex);
                   frames_after_request = frames.size() - before - frames_in_idle_second;
                   if (frames.size() > before + frames_in_idle_second) {
                     delay = std::chrono::duration_cast<std::chrono::milliseconds>(
                         frames[before + frames_in_idle_second] - asked);
                   }
                 }
                 done = true;
                 waker->request_redraw();
               });
               return std::make_unique<ScriptApp>(app);
             });
  driver.join();
  ASSERT_TRUE(run.has_value()) << run.error().message();
  EXPECT_EQ(frames_in_idle_second, 0u) << why;
  EXPECT_EQ(frames_after_request, 1u);
  EXPECT_GE(delay.count(), 200);
  EXPECT_LE(delay.count(), 300);
  // A waker kept past the run does nothing harmful.
  waker->request_redraw();
  waker->inject(InputEvent::focus(true));
}

TEST_F(Window, EveryDelayedRedrawGetsItsFrameThoughAnEarlierOneFiresFirst) {
  // One-off requests, none asked again: two from another thread, two from a frame.
  const std::vector<std::chrono::milliseconds> from_thread{300ms, 700ms}, from_frame{150ms, 500ms};
  std::mutex mutex;
  std::vector<std::chrono::steady_clock::time_point> frames;
  std::atomic<bool> ask{false}, done{false};
  std::optional<w::Waker> waker;
  std::chrono::steady_clock::time_point asked;
  std::size_t before = 0;
  std::thread driver;
  auto app = [&](w::Frame &f) {
    if (done) {
      f.send(w::ViewportCommand::close());
      return;
    }
    std::lock_guard lock(mutex);
    frames.push_back(std::chrono::steady_clock::now());
    if (ask.exchange(false)) {
      for (const auto delay : from_frame)
        f.request_redraw_after(delay);
    }
  };
  auto run =
      w::run("folvex-test", small_options("Deadlines test"),
             [&](w::CreationContext &ctx) -> std::expected<std::unique_ptr<w::App>, std::string> {
               waker.emplace(ctx.waker());
               driver = std::thread([&] {
                 wait_until_idle([&] {
                   std::lock_guard lock(mutex);
                   return frames.size();
                 });
                 {
                   std::lock_guard lock(mutex);
                   before = frames.size();
                   asked = std::chrono::steady_clock::now();
                   for (const auto delay : from_thread)
                     waker->request_redraw_after(delay);
                   ask = true;
                   waker->request_redraw();
                 }
                 // The frame asked for at once and one for each deadline (10 s: a loaded
                 // machine), then 300 ms past the last in which no other frame may come.
                 const auto until = asked + 10s;
                 for (;; std::this_thread::sleep_for(1ms)) {
                   std::lock_guard lock(mutex);
                   if (frames.size() >= before + 1 + from_thread.size() + from_frame.size() ||
                       std::chrono::steady_clock::now() >= until)
                     break;
                 }
                 const auto last =
                     asked + std::max(std::ranges::max(from_thread), std::ranges::max(from_frame));
                 std::this_thread::sleep_until(std::max(std::chrono::steady_clock::now(), last) +
                                               300ms);
                 done = true;
                 waker->request_redraw();
               });
               return std::make_unique<ScriptApp>(app);
             });
  driver.join();
  ASSERT_TRUE(run.has_value()) << run.error().message();
  std::vector<std::chrono::milliseconds> wanted = from_thread;
  wanted.insert(wanted.end(), from_frame.begin(), from_frame.end());
  std::ranges::sort(wanted);
  // The frame asked for at once, then one for each deadline.
  ASSERT_EQ(frames.size(), before + 1 + wanted.size());
  for (std::size_t i = 0; i < wanted.size(); ++i) {
    SCOPED_TRACE(fmt::format("the frame for {} ms", wanted[i].count()));
    const auto at =
        std::chrono::duration_cast<std::chrono::milliseconds>(frames[before + 1 + i] - asked);
    EXPECT_GE(at, wanted[i]);
  }
}

TEST_F(Window, StoreIsGivenToTheCreatorAndSavedAtExit) {
  folvex_testing::TempDir dir;
  const auto folder = dir.path() / "settings";
  class SavingApp : public ScriptApp {
  public:
    using ScriptApp::ScriptApp;
    void save(w::Store &store) override { store.set("folvex", "{\"theme\":\"dark\"}"); }
  };
  auto options = small_options("Store test");
  options.settings_folder = folder;
  bool had_store = false;
  auto first =
      w::run("folvex-test", options,
             [&](w::CreationContext &ctx) -> std::expected<std::unique_ptr<w::App>, std::string> {
               had_store = ctx.store() != nullptr && !ctx.store()->read_only();
               return std::make_unique<SavingApp>([](w::Frame &f) {
                 ImGui::Begin("Remembered");
                 ImGui::End();
                 if (f.input().pass == 3)
                   f.send(w::ViewportCommand::close());
               });
             });
  ASSERT_TRUE(first.has_value()) << first.error().message();
  EXPECT_TRUE(had_store);
  struct stat st {};
  ASSERT_EQ(::stat((folder / "store.json").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  std::optional<std::string> restored, memory;
  auto second =
      w::run("folvex-test", options,
             [&](w::CreationContext &ctx) -> std::expected<std::unique_ptr<w::App>, std::string> {
               restored = ctx.store()->get("folvex");
               memory = ctx.store()->get(w::gui_memory_key);
               return std::make_unique<ScriptApp>([](w::Frame &f) {
                 if (f.input().pass == 2)
                   f.send(w::ViewportCommand::close());
               });
             });
  ASSERT_TRUE(second.has_value()) << second.error().message();
  EXPECT_EQ(restored, "{\"theme\":\"dark\"}");
  ASSERT_TRUE(memory.has_value());
  EXPECT_NE(memory->find("[Window][Remembered]"), std::string::npos);
  EXPECT_FALSE(std::filesystem::exists("imgui.ini"));
}

TEST_F(Window, ProgramLinksNoGlfwBackEndOfTheToolkit) {
  ASSERT_TRUE(folvex_testing::require_tool("nm"));
  auto nm = folvex_testing::run_tool(
      {"nm", "-C", std::filesystem::read_symlink("/proc/self/exe").string()});
  EXPECT_NE(nm.output.find("ImGui_ImplOpenGL3_Init"), std::string::npos);
  EXPECT_EQ(nm.output.find("ImGui_ImplGlfw_"), std::string::npos);
}

TEST_F(Window, ZoomScalesTheContentAndTheTreeSpeaksPoints) {
  w::Rect rect;
  std::shared_ptr<const w::Image> shot;
  int stage = 0;
  auto run = w::run("folvex-test", small_options("Zoom test"), script([&](w::Frame &f) {
                      f.request_redraw();
                      if (f.input().pass == 1)
                        f.set_zoom(2);
                      red_button_window();
                      w::widgets::button(f, "Big", {100, 30});
                      ImGui::PopStyleColor(3);
                      ImGui::End();
                      if (stage == 0 && f.input().pass >= 5) {
                        EXPECT_EQ(f.input().zoom, 2);
                        rect = f.tree().find_label("Big")->rect;
                        f.send(w::ViewportCommand::screenshot(7));
                        stage = 1;
                      } else if (stage == 1) {
                        for (const auto &e : f.input().events) {
                          if (e.kind == InputEvent::Kind::Image && e.user_data == 7)
                            shot = e.image;
                        }
                        if (shot)
                          f.send(w::ViewportCommand::close());
                      }
                    }));
  ASSERT_TRUE(run.has_value()) << run.error().message();
  EXPECT_NEAR(rect.width(), 200, 1);
  EXPECT_NEAR(rect.height(), 60, 1);
  ASSERT_TRUE(shot);
  const auto px = [&](float x, float y) {
    const std::size_t i = (static_cast<std::size_t>(y) * static_cast<std::size_t>(shot->width) +
                           static_cast<std::size_t>(x)) *
                          4;
    return std::array<int, 3>{shot->rgba[i], shot->rgba[i + 1], shot->rgba[i + 2]};
  };
  // Near the button's right and bottom edges, inside: red only when drawn at twice the size.
  EXPECT_EQ(px(rect.max.x - 4, rect.max.y - 4), (std::array<int, 3>{255, 0, 0}));
  EXPECT_EQ(px(rect.max.x + 4, rect.max.y - 4) == (std::array<int, 3>{255, 0, 0}), false);
  folvex_testing::write_file(std::filesystem::current_path() / "window-zoom.png",
                             w::encode_png(*shot));
}

// An app may take a screenshot as soon as its frame is drawn; one it declines comes as an event
// in the next frame, as always. An odd height leaves a middle row that is turned on its own.
TEST_F(Window, AScreenshotTakenByTheAppComesInItsOwnFrameAndNoEventFollows) {
  // What the app saw, kept outside it: the window's run destroys the app.
  struct Seen {
    std::uint64_t pass = 0; // of the frame last drawn
    std::shared_ptr<const w::Image> taken;
    std::uint64_t taken_after_pass = 0;
  };
  struct Taker final : ScriptApp {
    Taker(Script script, Seen &seen) : ScriptApp(std::move(script)), seen_(seen) {}
    bool take_screenshot(std::uint64_t user_data,
                         const std::shared_ptr<const w::Image> &image) override {
      if (user_data != 5)
        return false;
      seen_.taken = image;
      seen_.taken_after_pass = seen_.pass;
      return true;
    }
    Seen &seen_;
  };
  Seen seen;
  std::uint64_t asked_in_pass = 0, event_pass = 0;
  std::shared_ptr<const w::Image> declined;
  bool taken_came_as_event = false;
  w::Options options = small_options("Taken screenshot");
  options.inner_size = {641, 481};
  const ScriptApp::Script draw = [&](w::Frame &f) {
    seen.pass = f.input().pass;
    f.request_redraw();
    // Red in the top left corner, orange across the middle row, the blue clear colour below.
    const float middle = f.input().framebuffer_size.y / 2 - 0.5f;
    ImGui::GetForegroundDrawList()->AddRectFilled(ImVec2(0, 0), ImVec2(10, 10),
                                                  IM_COL32(255, 0, 0, 255));
    ImGui::GetForegroundDrawList()->AddRectFilled(ImVec2(0, middle), ImVec2(40, middle + 1),
                                                  IM_COL32(255, 128, 0, 255));
    for (const auto &e : f.input().events) {
      if (e.kind != InputEvent::Kind::Image)
        continue;
      taken_came_as_event |= e.user_data == 5;
      if (e.user_data == 6) {
        declined = e.image;
        event_pass = f.input().pass;
      }
    }
    if (f.input().pass == 5) {
      f.send(w::ViewportCommand::screenshot(5));
      f.send(w::ViewportCommand::screenshot(6));
      asked_in_pass = f.input().pass;
    }
    if (f.input().pass == 8)
      f.send(w::ViewportCommand::close());
  };
  auto run =
      w::run("folvex-test", options,
             [&](w::CreationContext &) -> std::expected<std::unique_ptr<w::App>, std::string> {
               return std::make_unique<Taker>(draw, seen);
             });
  ASSERT_TRUE(run.has_value()) << run.error().message();
  ASSERT_TRUE(seen.taken);
  ASSERT_TRUE(declined);
  EXPECT_EQ(seen.taken_after_pass, asked_in_pass);
  EXPECT_EQ(event_pass, asked_in_pass + 1);
  EXPECT_FALSE(taken_came_as_event);
  EXPECT_EQ(seen.taken->rgba, declined->rgba);
  const w::Image &shot = *seen.taken;
  ASSERT_EQ(shot.width, 641);
  ASSERT_EQ(shot.height, 481);
  const auto px = [&](int x, int y) {
    const std::size_t i = (static_cast<std::size_t>(y) * 641 + static_cast<std::size_t>(x)) * 4;
    return std::array<int, 4>{shot.rgba[i], shot.rgba[i + 1], shot.rgba[i + 2], shot.rgba[i + 3]};
  };
  EXPECT_EQ(px(5, 5), (std::array<int, 4>{255, 0, 0, 255}));
  EXPECT_EQ(px(20, 240), (std::array<int, 4>{255, 128, 0, 255}));
  EXPECT_EQ(px(20, 239), (std::array<int, 4>{0, 0, 255, 255}));
  EXPECT_EQ(px(20, 241), (std::array<int, 4>{0, 0, 255, 255}));
  EXPECT_EQ(px(600, 470), (std::array<int, 4>{0, 0, 255, 255}));
}

TEST_F(Window, PluginsAndTheRawInputHookSeeEveryFrame) {
  struct Recorder : w::Plugin {
    void input_hook(std::vector<InputEvent> &events) override {
      // Drops every Q, as a plug-in that takes keys for itself would.
      std::erase_if(events, [](const InputEvent &e) {
        return e.kind == InputEvent::Kind::Key && e.key == w::Key::Q;
      });
    }
    void output_hook(const w::FrameOutput &out) override {
      if (out.tree.find_label("Seen"))
        last_pass_with_button = out.pass;
    }
    void end_pass() override { ++passes; }
    std::uint64_t last_pass_with_button = 0;
    int passes = 0;
  };
  class HookApp : public ScriptApp {
  public:
    using ScriptApp::ScriptApp;
    void raw_input_hook(w::Frame &f) override {
      for (auto &e : f.raw_events()) {
        if (e.kind == InputEvent::Kind::Key && e.key == w::Key::W)
          e.key = w::Key::E;
      }
    }
  };
  auto recorder = std::make_shared<Recorder>();
  bool saw_q = false, saw_w = false, saw_e = false;
  std::vector<std::filesystem::path> dropped;
  std::uint64_t last_pass = 0;
  auto run =
      w::run("folvex-test", small_options("Plug-in test"),
             [&](w::CreationContext &ctx) -> std::expected<std::unique_ptr<w::App>, std::string> {
               ctx.add_plugin(recorder);
               return std::make_unique<HookApp>([&](w::Frame &f) {
                 f.request_redraw();
                 ImGui::Begin("Main");
                 w::widgets::button(f, "Seen");
                 ImGui::End();
                 saw_q = saw_q || f.key_pressed(w::Key::Q);
                 saw_w = saw_w || f.key_pressed(w::Key::W);
                 saw_e = saw_e || f.key_pressed(w::Key::E);
                 for (const auto &p : f.input().dropped_files)
                   dropped.push_back(p);
                 last_pass = f.input().pass;
                 if (f.input().pass == 3) {
                   f.waker().inject(InputEvent::key_event(w::Key::Q, true));
                   f.waker().inject(InputEvent::key_event(w::Key::W, true));
                   f.waker().inject(InputEvent::dropped_files({"/tmp/a.pdf", "/tmp/b.pdf"}));
                 }
                 if (f.input().pass == 8)
                   f.send(w::ViewportCommand::close());
               });
             });
  ASSERT_TRUE(run.has_value()) << run.error().message();
  EXPECT_FALSE(saw_q);
  EXPECT_FALSE(saw_w);
  EXPECT_TRUE(saw_e);
  EXPECT_EQ(dropped, (std::vector<std::filesystem::path>{"/tmp/a.pdf", "/tmp/b.pdf"}));
  EXPECT_EQ(recorder->passes, static_cast<int>(last_pass));
  EXPECT_EQ(recorder->last_pass_with_button, last_pass);
}

// A plug-in's gesture delivered a frame at a time reads as sent however slow the frames are: a
// double click whose presses arrive in frames each longer than the toolkit's double-click time
// is still a double click when the plug-in says the second press carries on the gesture.
TEST_F(Window, AGestureAPluginDeliversOverSlowFramesKeepsItsPace) {
  struct Clicker : w::Plugin {
    explicit Clicker(bool paced) : paced(paced) {}
    void input_hook(std::vector<InputEvent> &events) override {
      continues = next > 0 && paced;
      const w::Vec2 at{40, 40};
      switch (next++) {
      case 0: events.push_back(InputEvent::pointer_moved(at)); break;
      case 1:
      case 3: events.push_back(InputEvent::pointer_button(at, w::PointerButton::Primary, true)); break;
      case 2:
      case 4: events.push_back(InputEvent::pointer_button(at, w::PointerButton::Primary, false)); break;
      default: continues = false; break;
      }
    }
    bool continues_gesture() const override { return continues; }
    bool paced;
    bool continues = false;
    int next = 0;
  };
  const auto double_clicked = [&](bool paced) {
    auto clicker = std::make_shared<Clicker>(paced);
    bool seen = false;
    auto run = w::run(
        "folvex-test", small_options("Gesture test"),
        [&](w::CreationContext &ctx) -> std::expected<std::unique_ptr<w::App>, std::string> {
          ctx.add_plugin(clicker);
          return std::make_unique<ScriptApp>([&](w::Frame &f) {
            f.request_redraw();
            seen = seen || ImGui::IsMouseDoubleClicked(ImGuiMouseButton_Left);
            // A frame slower than the double-click time, as a loaded machine draws them.
            if (clicker->next <= 5)
              std::this_thread::sleep_for(std::chrono::duration<float>(
                  ImGui::GetIO().MouseDoubleClickTime * 1.5f));
            if (clicker->next > 6)
              f.send(w::ViewportCommand::close());
          });
        });
    EXPECT_TRUE(run.has_value()) << run.error().message();
    return seen;
  };
  EXPECT_TRUE(double_clicked(true));
  EXPECT_FALSE(double_clicked(false));
}

namespace {

// A square picture of one opaque colour.
w::Image solid_image(int side, std::uint8_t r, std::uint8_t g, std::uint8_t b) {
  w::Image image{side, side, {}};
  for (int i = 0; i < side * side; ++i)
    image.rgba.insert(image.rgba.end(), {r, g, b, 255});
  return image;
}

// Draws texture `id` at 100 x 100 points in a window at the top left, and keeps the screenshots
// the frame's events bring.
// The screenshot a frame brings, if any.
void keep_screenshot(const w::Frame &f, std::shared_ptr<const w::Image> &shot) {
  for (const auto &e : f.input().events) {
    if (e.kind == InputEvent::Kind::Image)
      shot = e.image;
  }
}

// Asks for a screenshot once `ready` (stage 0 to 1), then closes the window once it came (to 2).
void shoot_then_close(w::Frame &f, int &stage, bool ready, bool shot_came) {
  if (stage == 0 && ready) {
    f.send(w::ViewportCommand::screenshot(1));
    stage = 1;
  } else if (stage == 1 && shot_came) {
    f.send(w::ViewportCommand::close());
    stage = 2;
  }
}

// A window at the top left, `size` points large, without a title bar.
void begin_main_window(ImVec2 size) {
  ImGui::SetNextWindowPos(ImVec2(0, 0));
  ImGui::SetNextWindowSize(size);
  ImGui::Begin("Main", nullptr, ImGuiWindowFlags_NoTitleBar);
}

void show_texture(w::Frame &f, std::uint64_t id, std::vector<std::shared_ptr<const w::Image>> &shots) {
  ImGui::SetNextWindowPos(ImVec2(0, 0));
  ImGui::Begin("Main", nullptr, ImGuiWindowFlags_NoTitleBar);
  ImGui::Image(reinterpret_cast<ImTextureID>(static_cast<std::uintptr_t>(id)), ImVec2(100, 100));
  ImGui::End();
  for (const auto &e : f.input().events) {
    if (e.kind == InputEvent::Kind::Image)
      shots.push_back(e.image);
  }
}

} // namespace

TEST_F(Window, UserTextureIsDrawnAndCanBeReplaced) {
  w::Textures *textures = nullptr;
  std::uint64_t id = 0;
  int stage = 0;
  std::vector<std::shared_ptr<const w::Image>> shots;
  auto run =
      w::run("folvex-test", small_options("Texture test"),
             [&](w::CreationContext &ctx) -> std::expected<std::unique_ptr<w::App>, std::string> {
               textures = &ctx.textures();
               id = textures->create(solid_image(4, 0, 255, 0));
               return std::make_unique<ScriptApp>([&](w::Frame &f) {
                 f.request_redraw();
                 show_texture(f, id, shots);
                 if (stage == 0 && f.input().pass >= 4) {
                   f.send(w::ViewportCommand::screenshot(1));
                   stage = 1;
                 } else if (stage == 1 && shots.size() == 1) {
                   EXPECT_TRUE(textures->update(id, solid_image(4, 255, 0, 255)));
                   EXPECT_EQ(textures->create(w::Image{0, 0, {}}), 0u); // refused, not a crash
                   stage = 2;
                 } else if (stage == 2) {
                   f.send(w::ViewportCommand::screenshot(2));
                   stage = 3;
                 } else if (stage == 3 && shots.size() == 2) {
                   textures->remove(id);
                   f.send(w::ViewportCommand::close());
                   stage = 4;
                 }
               });
             });
  ASSERT_TRUE(run.has_value()) << run.error().message();
  ASSERT_EQ(shots.size(), 2u);
  ASSERT_NE(id, 0u);
  auto centre = [](const w::Image &image) {
    // The image sits at the window's padding (8, 8); its centre is near (58, 58).
    const std::size_t i = (58u * static_cast<std::size_t>(image.width) + 58u) * 4;
    return std::array<int, 3>{image.rgba[i], image.rgba[i + 1], image.rgba[i + 2]};
  };
  EXPECT_EQ(centre(*shots[0]), (std::array<int, 3>{0, 255, 0}));
  EXPECT_EQ(centre(*shots[1]), (std::array<int, 3>{255, 0, 255}));
}

// Frames that repeat the screen are not drawn again, yet the screen keeps their picture; a
// texture given new pixels under the same draw data is drawn and shown.
TEST_F(Window, RepeatedFramesKeepTheScreenAndNewTexturePixelsAreShown) {
  const std::string title = "Repeat test";
  w::Textures *textures = nullptr;
  std::uint64_t id = 0;
  int stage = 0, repeated = 0;
  std::vector<std::shared_ptr<const w::Image>> shots;
  const auto shown = [&] { return w::testing::shown_colour(xvfb_.display(), title, 58, 58); };
  const std::array<int, 3> green{0, 255, 0}, magenta{255, 0, 255};
  auto run =
      w::run("folvex-test", small_options(title),
             [&](w::CreationContext &ctx) -> std::expected<std::unique_ptr<w::App>, std::string> {
               textures = &ctx.textures();
               id = textures->create(solid_image(4, 0, 255, 0));
               return std::make_unique<ScriptApp>([&](w::Frame &f) {
                 f.request_redraw();
                 show_texture(f, id, shots);
                 if (stage == 0 && shown() == green) {
                   stage = 1;
                 } else if (stage == 1 && ++repeated == 30) {
                   // Thirty frames that drew nothing new: the screen still shows the texture.
                   EXPECT_EQ(shown(), green);
                   EXPECT_TRUE(textures->update(id, solid_image(4, 255, 0, 255)));
                   stage = 2;
                 } else if (stage == 2 && shown() == magenta) {
                   f.send(w::ViewportCommand::close());
                   stage = 3;
                 }
               });
             });
  ASSERT_TRUE(run.has_value()) << run.error().message();
  EXPECT_EQ(stage, 3) << "the screen never showed the texture's new pixels";
}

// Part of a texture is replaced in place and the rest keeps its texels; a part that does not
// fit, or an unknown texture, is refused.
TEST_F(Window, TexturePartIsReplacedInPlace) {
  std::uint64_t id = 0;
  int stage = 0;
  std::vector<std::shared_ptr<const w::Image>> shots;
  auto run =
      w::run("folvex-test", small_options("Texture part test"),
             [&](w::CreationContext &ctx) -> std::expected<std::unique_ptr<w::App>, std::string> {
               w::Textures *textures = &ctx.textures();
               id = textures->create(solid_image(4, 0, 255, 0));
               return std::make_unique<ScriptApp>([&, textures](w::Frame &f) {
                 f.request_redraw();
                 show_texture(f, id, shots);
                 if (stage == 0 && f.input().pass >= 4) {
                   EXPECT_TRUE(textures->update_part(id, 2, 2, solid_image(2, 255, 0, 255)));
                   EXPECT_FALSE(textures->update_part(id, 3, 3, solid_image(2, 0, 0, 0)));
                   EXPECT_FALSE(textures->update_part(id, -1, 0, solid_image(1, 0, 0, 0)));
                   EXPECT_FALSE(textures->update_part(id + 1000, 0, 0, solid_image(1, 0, 0, 0)));
                   stage = 1;
                 } else if (stage == 1) {
                   f.send(w::ViewportCommand::screenshot(1));
                   stage = 2;
                 } else if (stage == 2 && shots.size() == 1) {
                   textures->remove(id);
                   f.send(w::ViewportCommand::close());
                   stage = 3;
                 }
               });
             });
  ASSERT_TRUE(run.has_value()) << run.error().message();
  ASSERT_EQ(shots.size(), 1u);
  auto at = [&](int x, int y) {
    // The image sits at the window's padding (8, 8), 25 pixels a texel.
    const w::Image &image = *shots[0];
    const std::size_t i = (static_cast<std::size_t>(8 + y) * image.width + 8 + x) * 4;
    return std::array<int, 3>{image.rgba[i], image.rgba[i + 1], image.rgba[i + 2]};
  };
  EXPECT_EQ(at(20, 20), (std::array<int, 3>{0, 255, 0}));
  EXPECT_EQ(at(80, 20), (std::array<int, 3>{0, 255, 0}));
  EXPECT_EQ(at(20, 80), (std::array<int, 3>{0, 255, 0}));
  EXPECT_EQ(at(80, 80), (std::array<int, 3>{255, 0, 255}));
}

// A removed texture is kept for a new one of its size, but only once the frame that may still
// show it was drawn: a texture made in the same frame is a different one, a later one of that
// size takes the kept one and shows its own pixels, and one of another size is not given it.
TEST_F(Window, RemovedTexturesAreReusedOnlyAfterTheirFrameWithTheNewPixels) {
  w::Textures *textures = nullptr;
  std::uint64_t shown = 0;
  std::vector<std::uint64_t> ids;
  int stage = 0;
  std::vector<std::shared_ptr<const w::Image>> shots;
  auto run =
      w::run("folvex-test", small_options("Texture reuse test"),
             [&](w::CreationContext &ctx) -> std::expected<std::unique_ptr<w::App>, std::string> {
               textures = &ctx.textures();
               shown = textures->create(solid_image(4, 0, 255, 0));
               ids.push_back(shown);
               return std::make_unique<ScriptApp>([&](w::Frame &f) {
                 f.request_redraw();
                 for (const auto &e : f.input().events) {
                   if (e.kind == InputEvent::Kind::Image)
                     shots.push_back(e.image);
                 }
                 if (stage == 1 && shots.size() == 1) {
                   // Removed and made anew in one frame: not the same texture.
                   textures->remove(shown);
                   shown = textures->create(solid_image(4, 255, 0, 0));
                   ids.push_back(shown);
                   f.send(w::ViewportCommand::screenshot(2));
                   stage = 2;
                 } else if (stage == 2 && shots.size() == 2) {
                   textures->remove(shown);
                   stage = 3;
                 } else if (stage == 3) {
                   ids.push_back(textures->create(solid_image(8, 255, 255, 0))); // another size
                   shown = textures->create(solid_image(4, 0, 0, 255));
                   ids.push_back(shown);
                   f.send(w::ViewportCommand::screenshot(3));
                   stage = 4;
                 } else if (stage == 4 && shots.size() == 3) {
                   f.send(w::ViewportCommand::close());
                   stage = 5;
                 }
                 ImGui::SetNextWindowPos(ImVec2(0, 0));
                 ImGui::Begin("Main", nullptr, ImGuiWindowFlags_NoTitleBar);
                 ImGui::Image(reinterpret_cast<ImTextureID>(static_cast<std::uintptr_t>(shown)),
                              ImVec2(100, 100));
                 ImGui::End();
                 if (stage == 0 && f.input().pass >= 4) {
                   f.send(w::ViewportCommand::screenshot(1));
                   stage = 1;
                 }
               });
             });
  ASSERT_TRUE(run.has_value()) << run.error().message();
  ASSERT_EQ(shots.size(), 3u);
  ASSERT_EQ(ids.size(), 4u);
  EXPECT_NE(ids[1], ids[0]) << "a texture removed in this frame may still be drawn in it";
  EXPECT_NE(ids[2], ids[1]) << "a texture of another size does not take the kept one";
  EXPECT_EQ(ids[3], ids[1]) << "the kept texture of this size is filled in place";
  auto centre = [](const w::Image &image) {
    const std::size_t i = (58u * static_cast<std::size_t>(image.width) + 58u) * 4;
    return std::array<int, 3>{image.rgba[i], image.rgba[i + 1], image.rgba[i + 2]};
  };
  EXPECT_EQ(centre(*shots[0]), (std::array<int, 3>{0, 255, 0}));
  EXPECT_EQ(centre(*shots[1]), (std::array<int, 3>{255, 0, 0}));
  EXPECT_EQ(centre(*shots[2]), (std::array<int, 3>{0, 0, 255}));
}

// Large textures after the first of their size take storage made ahead on the stock's thread:
// drawn in the window's context they show their own pixels, sampled as any other texture (an
// incomplete one would draw black). Such storage keeps its size when updated. A removed texture
// coming back for a size means nothing more is made ahead for it.
TEST_F(Window, LargeTexturesTakeStorageMadeAheadAndShowTheirOwnPixels) {
  constexpr int tw = 640, th = 480; // 1.2 MB: made ahead
  w::GlRenderer *renderer = nullptr;
  std::vector<std::uint64_t> ids;
  std::optional<bool> same_size_update, other_size_update;
  std::optional<w::GlRenderer::Counts> before, after_stock, after_recycle;
  std::size_t ordered_after_recycle = 99, spares_after_recycle = 0;
  int stage = 0;
  std::uint64_t waited_from = 0;
  std::vector<std::shared_ptr<const w::Image>> shots;
  auto solid = [](int width, int height, std::uint8_t r, std::uint8_t g, std::uint8_t b) {
    w::Image image{width, height, {}};
    image.rgba.reserve(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4);
    for (int i = 0; i < width * height; ++i)
      image.rgba.insert(image.rgba.end(), {r, g, b, 255});
    return image;
  };
  // Waits for the stock to have two of the size ready, at most 20 s.
  auto stocked = [&](w::Frame &f) {
    if (waited_from == 0)
      waited_from = f.input().pass;
    if (renderer->spares(tw, th) < 2) {
      std::this_thread::sleep_for(10ms);
      if (f.input().pass - waited_from > 2000) {
        ADD_FAILURE() << "nothing was made ahead";
        f.send(w::ViewportCommand::close());
        stage = 99;
      }
      return false;
    }
    waited_from = 0;
    return true;
  };
  auto run = w::run(
      "folvex-test", small_options("Texture stock test"),
      [&](w::CreationContext &ctx) -> std::expected<std::unique_ptr<w::App>, std::string> {
        renderer = dynamic_cast<w::GlRenderer *>(&ctx.textures());
        if (!renderer)
          return std::unexpected(std::string("the window's textures are not the GL renderer's"));
        before = renderer->counts(); // the font atlases may come later
        ids.push_back(renderer->create(solid(tw, th, 255, 0, 0)));
        return std::make_unique<ScriptApp>([&](w::Frame &f) {
          f.request_redraw();
          for (const auto &e : f.input().events) {
            if (e.kind == InputEvent::Kind::Image)
              shots.push_back(e.image);
          }
          if (stage == 0 && stocked(f)) {
            const auto fresh = renderer->counts().fresh;
            ids.push_back(renderer->create(solid(tw, th, 0, 255, 0)));
            ids.push_back(renderer->create(solid(tw, th, 255, 255, 0)));
            after_stock = renderer->counts();
            after_stock->fresh -= fresh;
            same_size_update = renderer->update(ids[2], solid(tw, th, 255, 0, 255));
            other_size_update = renderer->update(ids[2], solid(8, 8, 0, 0, 0));
            stage = 1;
          } else if (stage == 1) {
            f.send(w::ViewportCommand::screenshot(1));
            stage = 2;
          } else if (stage == 2 && shots.size() == 1 && stocked(f)) {
            renderer->remove(ids[1]);
            stage = 3;
          } else if (stage == 3) {
            // The removed texture's frame was drawn: it comes back for this one.
            const auto fresh = renderer->counts().fresh;
            ids.push_back(renderer->create(solid(tw, th, 0, 255, 255)));
            after_recycle = renderer->counts();
            after_recycle->fresh -= fresh;
            ordered_after_recycle = renderer->ordered(tw, th);
            spares_after_recycle = renderer->spares(tw, th);
            f.send(w::ViewportCommand::screenshot(2));
            stage = 4;
          } else if (stage == 4 && shots.size() == 2) {
            f.send(w::ViewportCommand::close());
            stage = 5;
          }
          ImGui::SetNextWindowPos(ImVec2(0, 0));
          ImGui::SetNextWindowSize(ImVec2(640, 480));
          ImGui::Begin("Main", nullptr, ImGuiWindowFlags_NoTitleBar);
          for (std::size_t i = 0; i < ids.size(); ++i) {
            if (stage >= 3 && i == 1)
              continue;
            ImGui::Image(reinterpret_cast<ImTextureID>(static_cast<std::uintptr_t>(ids[i])),
                         ImVec2(64, 48));
            ImGui::SameLine();
          }
          ImGui::End();
        });
      });
  ASSERT_TRUE(run.has_value()) << run.error().message();
  ASSERT_EQ(stage, 5);
  ASSERT_EQ(ids.size(), 4u);
  ASSERT_EQ(shots.size(), 2u);
  ASSERT_TRUE(before && after_stock && after_recycle);
  EXPECT_EQ(after_stock->fresh, 0u) << "only the first of the size is made in the frame";
  EXPECT_EQ(after_stock->ahead - before->ahead, 2u);
  EXPECT_EQ(same_size_update, true);
  EXPECT_EQ(other_size_update, false) << "storage made ahead keeps its size";
  EXPECT_EQ(after_recycle->recycled - before->recycled, 1u);
  EXPECT_EQ(after_recycle->fresh, 0u);
  EXPECT_EQ(ids[3], ids[1]) << "the removed texture is filled in place";
  EXPECT_EQ(ordered_after_recycle, 0u) << "nothing is made ahead while removed ones come back";
  EXPECT_EQ(spares_after_recycle, 2u) << "the two made ahead are still there";
  // Each image sits at the window's padding (8, 8), 64 + 8 pixels after the one before.
  auto colour_at = [](const w::Image &image, int slot) {
    const std::size_t i =
        (32u * static_cast<std::size_t>(image.width) + 8u + 72u * static_cast<std::size_t>(slot) +
         32u) *
        4;
    return std::array<int, 3>{image.rgba[i], image.rgba[i + 1], image.rgba[i + 2]};
  };
  using C = std::array<int, 3>;
  EXPECT_EQ(colour_at(*shots[0], 0), (C{255, 0, 0}));
  EXPECT_EQ(colour_at(*shots[0], 1), (C{0, 255, 0}));
  EXPECT_EQ(colour_at(*shots[0], 2), (C{255, 0, 255}));
  EXPECT_EQ(colour_at(*shots[1], 0), (C{255, 0, 0}));
  EXPECT_EQ(colour_at(*shots[1], 1), (C{255, 0, 255}));
  EXPECT_EQ(colour_at(*shots[1], 2), (C{0, 255, 255}));
}

// A sharp texture is sampled nearest: stretched, a red and a blue texel meet in a hard edge
// instead of a blend. Made smooth again it blends, and a sharp texture removed and filled in
// place for a new one of its size comes back smooth, as every new texture starts.
TEST_F(Window, SharpTexturesAreSampledNearestAndComeBackSmoothWhenReused) {
  w::Textures *textures = nullptr;
  std::uint64_t shown = 0, first = 0;
  int stage = 0;
  std::vector<std::shared_ptr<const w::Image>> shots;
  const w::Image red_blue{2, 1, {255, 0, 0, 255, 0, 0, 255, 255}};
  auto run =
      w::run("folvex-test", small_options("Sharp texture test"),
             [&](w::CreationContext &ctx) -> std::expected<std::unique_ptr<w::App>, std::string> {
               textures = &ctx.textures();
               first = shown = textures->create(red_blue);
               textures->set_sharp(shown, true);
               return std::make_unique<ScriptApp>([&](w::Frame &f) {
                 f.request_redraw();
                 for (const auto &e : f.input().events) {
                   if (e.kind == InputEvent::Kind::Image)
                     shots.push_back(e.image);
                 }
                 if (stage == 1 && shots.size() == 1) {
                   textures->set_sharp(shown, false);
                   f.send(w::ViewportCommand::screenshot(2));
                   stage = 2;
                 } else if (stage == 2 && shots.size() == 2) {
                   textures->set_sharp(shown, true);
                   textures->remove(shown);
                   shown = 0;
                   stage = 3;
                 } else if (stage == 3) {
                   // The removed texture's frame was drawn: it is filled in place for this one.
                   shown = textures->create(red_blue);
                   f.send(w::ViewportCommand::screenshot(3));
                   stage = 4;
                 } else if (stage == 4 && shots.size() == 3) {
                   f.send(w::ViewportCommand::close());
                   stage = 5;
                 }
                 ImGui::SetNextWindowPos(ImVec2(0, 0));
                 ImGui::Begin("Main", nullptr, ImGuiWindowFlags_NoTitleBar);
                 if (shown != 0)
                   ImGui::Image(reinterpret_cast<ImTextureID>(static_cast<std::uintptr_t>(shown)),
                                ImVec2(64, 32));
                 ImGui::End();
                 if (stage == 0 && f.input().pass >= 4) {
                   f.send(w::ViewportCommand::screenshot(1));
                   stage = 1;
                 }
               });
             });
  ASSERT_TRUE(run.has_value()) << run.error().message();
  ASSERT_EQ(shots.size(), 3u);
  EXPECT_EQ(shown, first) << "the removed texture was filled in place";
  // The image sits at the window's padding (8, 8); 30 pixels in lies just left of its middle,
  // where a linear filter takes nearly half of the blue texel.
  auto at = [](const w::Image &image) {
    const std::size_t i = (24u * static_cast<std::size_t>(image.width) + 8u + 30u) * 4;
    return std::array<int, 3>{image.rgba[i], image.rgba[i + 1], image.rgba[i + 2]};
  };
  using C = std::array<int, 3>;
  EXPECT_EQ(at(*shots[0]), (C{255, 0, 0})) << "sharp: the nearest texel alone";
  for (std::size_t i : {1u, 2u}) {
    SCOPED_TRACE(i);
    EXPECT_GT(at(*shots[i])[2], 60) << "smooth: blended with the blue texel";
    EXPECT_LT(at(*shots[i])[0], 200);
  }
}

// A sharp texture is opaque and drawn without blending; what comes after it, in its own draw
// list and in the next window's, still blends as before.
TEST_F(Window, SharpTexturesAreDrawnUnblendedAndLaterFillsStillBlend) {
  std::uint64_t id = 0;
  int stage = 0;
  std::shared_ptr<const w::Image> shot;
  const w::Image green{1, 1, {0, 255, 0, 255}};
  const ImU32 half_red = IM_COL32(255, 0, 0, 128);
  auto run = w::run(
      "folvex-test", small_options("Unblended texture test"),
      [&](w::CreationContext &ctx) -> std::expected<std::unique_ptr<w::App>, std::string> {
        w::Textures &textures = ctx.textures();
        id = textures.create(green);
        textures.set_sharp(id, true);
        return std::make_unique<ScriptApp>([&](w::Frame &f) {
          f.request_redraw();
          keep_screenshot(f, shot);
          begin_main_window(ImVec2(200, 100));
          ImDrawList *dl = ImGui::GetWindowDrawList();
          dl->AddImage(reinterpret_cast<ImTextureID>(static_cast<std::uintptr_t>(id)),
                       ImVec2(10, 10), ImVec2(40, 40));
          dl->AddRectFilled(ImVec2(50, 10), ImVec2(80, 40), half_red);
          // Last in its list: the next list must not inherit the unblended state.
          dl->AddImage(reinterpret_cast<ImTextureID>(static_cast<std::uintptr_t>(id)),
                       ImVec2(90, 10), ImVec2(120, 40));
          ImGui::End();
          ImGui::SetNextWindowPos(ImVec2(0, 120));
          ImGui::SetNextWindowSize(ImVec2(200, 60));
          ImGui::Begin("Next", nullptr, ImGuiWindowFlags_NoTitleBar);
          ImGui::GetWindowDrawList()->AddRectFilled(ImVec2(50, 130), ImVec2(80, 160), half_red);
          ImGui::End();
          shoot_then_close(f, stage, f.input().pass >= 4, shot != nullptr);
        });
      });
  ASSERT_TRUE(run.has_value()) << run.error().message();
  ASSERT_TRUE(shot);
  auto at = [&](int x, int y) {
    const std::size_t i =
        (static_cast<std::size_t>(y) * static_cast<std::size_t>(shot->width) +
         static_cast<std::size_t>(x)) *
        4;
    return std::array<int, 3>{shot->rgba[i], shot->rgba[i + 1], shot->rgba[i + 2]};
  };
  using C = std::array<int, 3>;
  EXPECT_EQ(at(25, 25), (C{0, 255, 0}));
  EXPECT_EQ(at(105, 25), (C{0, 255, 0}));
  for (const auto &[x, y] : {std::pair{65, 25}, std::pair{65, 145}}) {
    SCOPED_TRACE(y);
    EXPECT_GT(at(x, y)[0], 100);
    EXPECT_LT(at(x, y)[0], 200) << "half the red over the window's background, blended";
  }
}

// Spares given up after their frame: the storage made ahead and a removed texture go, an order
// still being made is deleted when it arrives, and the next texture of the size is made anew.
TEST_F(Window, DroppedSparesAreGoneAfterTheFrameAndTheNextTextureIsMadeAnew) {
  constexpr int tw = 640, th = 480; // 1.2 MB: made ahead
  w::GlRenderer *renderer = nullptr;
  std::uint64_t first = 0, second = 0, waited_from = 0;
  std::optional<w::GlRenderer::Counts> before_new, after_new;
  std::size_t spares_before = 0, spares_after = 99, ordered_after = 99;
  int stage = 0;
  w::Image image{tw, th, std::vector<std::uint8_t>(static_cast<std::size_t>(tw) * th * 4, 90)};
  auto run = w::run(
      "folvex-test", small_options("Texture drop test"),
      [&](w::CreationContext &ctx) -> std::expected<std::unique_ptr<w::App>, std::string> {
        renderer = dynamic_cast<w::GlRenderer *>(&ctx.textures());
        if (!renderer)
          return std::unexpected(std::string("the window's textures are not the GL renderer's"));
        first = renderer->create(image);
        second = renderer->create(image);
        return std::make_unique<ScriptApp>([&](w::Frame &f) {
          f.request_redraw();
          if (stage == 0) {
            if (waited_from == 0)
              waited_from = f.input().pass;
            if (renderer->spares(tw, th) + renderer->ordered(tw, th) == 0) {
              if (f.input().pass - waited_from > 2000) {
                ADD_FAILURE() << "nothing was made ahead";
                stage = 3;
                f.send(w::ViewportCommand::close());
              }
              std::this_thread::sleep_for(10ms);
              return;
            }
            renderer->remove(first);
            spares_before = renderer->spares(tw, th);
            renderer->drop_spares();
            stage = 1;
          } else if (stage == 1) {
            // The frame that asked has been drawn.
            spares_after = renderer->spares(tw, th);
            ordered_after = renderer->ordered(tw, th);
            before_new = renderer->counts();
            renderer->remove(second);
            second = renderer->create(image);
            after_new = renderer->counts();
            stage = 2;
          } else if (stage == 2) {
            renderer->remove(second);
            f.send(w::ViewportCommand::close());
            stage = 3;
          }
        });
      });
  ASSERT_TRUE(run.has_value()) << run.error().message();
  ASSERT_EQ(stage, 3);
  ASSERT_TRUE(before_new && after_new);
  EXPECT_GE(spares_before, 1u) << "the removed texture waited for reuse";
  EXPECT_EQ(spares_after, 0u);
  EXPECT_EQ(ordered_after, 0u);
  EXPECT_EQ(after_new->fresh - before_new->fresh, 1u) << "no spare was left to fill";
}

// The same drop asked for while the screen stands still, its frames repeating the one shown and
// so not drawn: the spares go all the same, rather than when the screen next changes (a closed
// document's textures would otherwise stay while the window shows Home unchanged).
TEST_F(Window, DroppedSparesGoWhileTheFramesRepeatTheScreen) {
  constexpr int tw = 640, th = 480; // 1.2 MB: made ahead
  w::GlRenderer *renderer = nullptr;
  std::uint64_t first = 0;
  std::uint64_t started_at = 0;
  std::size_t spares_before = 0, spares_after = 99;
  int stage = 0;
  w::Image image{tw, th, std::vector<std::uint8_t>(static_cast<std::size_t>(tw) * th * 4, 90)};
  auto run = run_on_renderer("Texture drop while still", [&](w::GlRenderer &made) {
    renderer = &made;
    first = renderer->create(image);
    return [&](w::Frame &f) {
      f.request_redraw();
      // The same small window every frame: once laid out, each frame repeats the last.
      ImGui::SetNextWindowPos(ImVec2(10, 10));
      ImGui::Begin("still", nullptr, ImGuiWindowFlags_AlwaysAutoResize);
      ImGui::TextUnformatted("unchanging");
      ImGui::End();
      if (stage == 0) {
        started_at = f.input().pass;
        stage = 1;
      } else if (stage == 1) {
        // A few frames for the window's size to settle, after which the frames repeat.
        if (f.input().pass < started_at + 8)
          return;
        renderer->remove(first);
        spares_before = renderer->spares(tw, th);
        renderer->drop_spares();
        stage = 2;
      } else if (stage == 2) {
        spares_after = renderer->spares(tw, th);
        f.send(w::ViewportCommand::close());
        stage = 3;
      }
    };
  });
  ASSERT_TRUE(run.has_value()) << run.error().message();
  ASSERT_EQ(stage, 3);
  EXPECT_GE(spares_before, 1u) << "the removed texture waited for reuse";
  EXPECT_EQ(spares_after, 0u);
}

// A window that closes while its stock is still making storage ends cleanly: the stock's thread
// finishes the one it is making and deletes what nobody took (the sanitizer run sees any leak).
TEST_F(Window, ClosingWhileStorageIsMadeAheadEndsCleanly) {
  for (int round = 0; round < 3; ++round) {
    SCOPED_TRACE(round);
    auto run = w::run(
        "folvex-test", small_options("Texture stock close test"),
        [&](w::CreationContext &ctx) -> std::expected<std::unique_ptr<w::App>, std::string> {
          w::Textures &textures = ctx.textures();
          w::Image image{1024, 1024, std::vector<std::uint8_t>(1024u * 1024u * 4u, 200)};
          const std::uint64_t id = textures.create(image);
          return std::make_unique<ScriptApp>([&textures, id, round](w::Frame &f) {
            if (round == 1)
              textures.remove(id);
            f.send(w::ViewportCommand::close());
          });
        });
    ASSERT_TRUE(run.has_value()) << run.error().message();
  }
}

// Real key presses on a German keyboard: "+" sits where US keyboards have "]" and "-" where they
// have "/"; the binding names them by what the layout prints, and Ctrl+C arrives as a copy event.
TEST_F(Window, KeysAreNamedByTheLayoutAndCtrlCIsACopyEvent) {
  ASSERT_TRUE(folvex_testing::require_tool("setxkbmap"));
  ASSERT_TRUE(folvex_testing::require_tool("xdotool"));
  const auto layout =
      folvex_testing::run_tool({"setxkbmap", "-display", xvfb_.display(), "de"}, true);
  ASSERT_EQ(layout.exit_code, 0) << layout.output;
  bool plus = false, minus = false, equals = false, copy = false, c_key = false;
  std::thread typist;
  auto run = w::run("folvex-test", small_options("Layout test"), script([&](w::Frame &f) {
                      // Frames until the typist starts; then only its keys bring frames, however
                      // long it takes (a frame that repeats the screen takes next to no time).
                      if (!typist.joinable())
                        f.request_redraw();
                      for (const auto &e : f.input().events) {
                        if (e.kind == InputEvent::Kind::Copy)
                          copy = true;
                        if (e.kind != InputEvent::Kind::Key || !e.pressed)
                          continue;
                        plus |= e.key == w::Key::Plus && e.modifiers.ctrl;
                        minus |= e.key == w::Key::Minus && e.modifiers.ctrl;
                        equals |= e.key == w::Key::Equals;
                        c_key |= e.key == w::Key::C;
                      }
                      if (f.input().pass == 5) {
                        // DISPLAY names the private server.
                        typist = std::thread([] {
                          folvex_testing::run_tool({"xdotool", "mousemove", "100", "100", "sleep",
                                                    "0.2", "key", "--delay", "60", "ctrl+plus",
                                                    "ctrl+minus", "ctrl+c"},
                                                   true);
                        });
                      }
                      if (plus && minus && copy)
                        f.send(w::ViewportCommand::close());
                    }));
  if (typist.joinable())
    typist.join();
  ASSERT_TRUE(run.has_value()) << run.error().message();
  EXPECT_TRUE(plus) << "Ctrl and the layout's + key";
  EXPECT_TRUE(minus) << "Ctrl and the layout's - key";
  EXPECT_FALSE(equals) << "no key of this layout prints =";
  EXPECT_TRUE(copy);
  EXPECT_FALSE(c_key) << "the copy shortcut is not a key press";
}

namespace {

// The passes whose frames were shown, as the plug-ins see them.
struct ShownPasses : w::Plugin {
  void output_hook(const w::FrameOutput &out) override { passes.push_back(out.pass); }
  std::vector<std::uint64_t> passes;
};

// Runs `draw` every frame until a screenshot asked with user data 7 arrives; returns it.
std::shared_ptr<const w::Image> run_until_screenshot(std::string title,
                                                     const std::shared_ptr<ShownPasses> &shown,
                                                     std::function<void(w::Frame &)> draw) {
  std::shared_ptr<const w::Image> shot;
  auto run =
      w::run("folvex-test", small_options(std::move(title)),
             [&](w::CreationContext &ctx) -> std::expected<std::unique_ptr<w::App>, std::string> {
               ctx.add_plugin(shown);
               return std::make_unique<ScriptApp>([&](w::Frame &f) {
                 f.request_redraw();
                 for (const auto &e : f.input().events)
                   if (e.kind == InputEvent::Kind::Image && e.user_data == 7 && !shot) {
                     shot = e.image;
                     f.send(w::ViewportCommand::close());
                   }
                 if (!shot)
                   draw(f);
               });
             });
  EXPECT_TRUE(run.has_value()) << run.error().message();
  return shot;
}

std::array<int, 4> corner_pixel(const w::Image &image) {
  const std::size_t i = (5 * static_cast<std::size_t>(image.width) + 5) * 4;
  return {image.rgba[i], image.rgba[i + 1], image.rgba[i + 2], image.rgba[i + 3]};
}

} // namespace

TEST_F(Window, AFrameDrawnAgainIsNotShownAndItsScreenshotIsOfTheNextFrame) {
  auto shown = std::make_shared<ShownPasses>();
  auto shot = run_until_screenshot("Drawn again", shown, [](w::Frame &f) {
    // Pass 4 draws red and asks to be drawn again; pass 5 draws green.
    const std::uint64_t pass = f.input().pass;
    const ImU32 colour = pass == 4 ? IM_COL32(255, 0, 0, 255) : IM_COL32(0, 255, 0, 255);
    ImGui::GetForegroundDrawList()->AddRectFilled(ImVec2(0, 0), ImVec2(10, 10), colour);
    if (pass == 4) {
      f.send(w::ViewportCommand::screenshot(7));
      f.draw_again();
    }
  });
  ASSERT_TRUE(shot);
  EXPECT_EQ(corner_pixel(*shot), (std::array<int, 4>{0, 255, 0, 255}));
  const auto &passes = shown->passes;
  EXPECT_EQ(std::ranges::count(passes, 4u), 0);
  EXPECT_EQ(std::ranges::count(passes, 3u), 1);
  EXPECT_EQ(std::ranges::count(passes, 5u), 1);
}

TEST_F(Window, AFrameThatAlwaysAsksToBeDrawnAgainIsShownEveryFourth) {
  auto shown = std::make_shared<ShownPasses>();
  auto shot = run_until_screenshot("Always drawn again", shown, [](w::Frame &f) {
    if (f.input().pass == 6)
      f.send(w::ViewportCommand::screenshot(7));
    f.draw_again();
  });
  // Three frames in a row are held back, the fourth is shown: the screenshot asked in the sixth
  // is taken in the eighth and arrives in the ninth, which no longer asks.
  ASSERT_TRUE(shot);
  std::vector<std::uint64_t> asking;
  std::ranges::copy_if(shown->passes, std::back_inserter(asking),
                       [](std::uint64_t pass) { return pass < 9; });
  EXPECT_EQ(asking, (std::vector<std::uint64_t>{4, 8}));
}

TEST_F(Window, AnIconDrawnLaterIsSetOnceTheWindowIsIdleOrSaidMissing) {
  struct Case {
    std::optional<w::Image> icon;
    std::vector<std::string> warnings;
  };
  const Case cases[] = {
      {w::Image{2, 2, std::vector<std::uint8_t>(16, 255)}, {}},
      {std::nullopt, {"the window icon could not be drawn"}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.icon ? "drawn" : "not drawn");
    std::promise<std::optional<w::Image>> drawn;
    w::Options options = small_options("Icon later");
    options.icon_later = drawn.get_future().share();
    std::vector<std::string> warnings;
    options.warn = [&](std::string_view m) { warnings.emplace_back(m); };
    bool kept_for_the_first_frame = false;
    auto run = w::run("folvex-test", std::move(options), script([&](w::Frame &f) {
                        // The first frame does not wait for the icon; it is set when the window
                        // has nothing to do between frames, or after a few dozen frames shown
                        // on a machine too busy to be idle. A missing icon is said at once then.
                        if (f.input().pass == 1) {
                          kept_for_the_first_frame = true;
                          drawn.set_value(c.icon);
                        }
                        if (!warnings.empty() || f.input().pass > 100)
                          f.send(w::ViewportCommand::close());
                        else
                          f.request_redraw_after(10ms);
                      }));
    ASSERT_TRUE(run.has_value()) << run.error().message();
    EXPECT_TRUE(kept_for_the_first_frame);
    EXPECT_EQ(warnings, c.warnings);
  }
}

namespace {

// Translucent and anti-aliased shapes with text, as a list of previews draws them.
void drawn_texture_shapes(ImDrawList &dl, ImVec2 at) {
  dl.AddRectFilled(ImVec2(at.x + 2, at.y + 2), ImVec2(at.x + 118, at.y + 30),
                   IM_COL32(25, 76, 178, 26), 5);
  dl.AddRect(ImVec2(at.x + 2.75f, at.y + 2.75f), ImVec2(at.x + 117.25f, at.y + 29.25f),
             IM_COL32(25, 76, 178, 255), 5, 0, 1.5f);
  dl.AddText(ImVec2(at.x + 20, at.y + 9), IM_COL32(25, 76, 178, 255), "REVISED Wg");
  dl.AddCircleFilled(ImVec2(at.x + 100, at.y + 40), 6, IM_COL32(216, 89, 12, 128));
}

} // namespace

// A list drawn into a texture and shown as an image leaves the pixels the same list leaves when
// drawn in the window: rows the right way up, translucent colour made straight again. Sizes out
// of bounds are refused.
TEST_F(Window, ADrawnTextureLeavesThePixelsOfItsShapes) {
  constexpr int tw = 124, th = 50;
  std::uint64_t id = 0;
  int stage = 0;
  std::shared_ptr<const w::Image> shot;
  w::Textures *textures = nullptr;
  auto run =
      w::run("folvex-test", small_options("Drawn texture test"),
             [&](w::CreationContext &ctx) -> std::expected<std::unique_ptr<w::App>, std::string> {
               textures = &ctx.textures();
               return std::make_unique<ScriptApp>([&](w::Frame &f) {
                 f.request_redraw();
                 keep_screenshot(f, shot);
                 begin_main_window(ImVec2(400, 200));
                 ImDrawList *dl = ImGui::GetWindowDrawList();
                 drawn_texture_shapes(*dl, ImVec2(20, 20));
                 if (id == 0 && f.input().pass >= 2) {
                   ImDrawList list(ImGui::GetDrawListSharedData());
                   list._ResetForNewFrame();
                   list.Flags = dl->Flags;
                   list.PushClipRect(ImVec2(0, 0), ImVec2(tw, th));
                   list.PushTextureID(ImGui::GetIO().Fonts->TexID);
                   drawn_texture_shapes(list, ImVec2(0, 0));
                   id = textures->create_drawn(tw, th, 1, list);
                   EXPECT_EQ(textures->create_drawn(5000, th, 1, list), 0u);
                   EXPECT_EQ(textures->create_drawn(0, th, 1, list), 0u);
                   EXPECT_EQ(textures->create_drawn(tw, th, 0, list), 0u);
                 }
                 if (id != 0)
                   dl->AddImage(reinterpret_cast<ImTextureID>(static_cast<std::uintptr_t>(id)),
                                ImVec2(220, 20), ImVec2(220 + tw, 20 + th));
                 ImGui::End();
                 shoot_then_close(f, stage, id != 0 && f.input().pass >= 6, shot != nullptr);
               });
             });
  ASSERT_TRUE(run.has_value()) << run.error().message();
  ASSERT_NE(id, 0u);
  ASSERT_TRUE(shot);
  int worst = 0, inked = 0;
  for (int y = 0; y < th; ++y) {
    for (int x = 0; x < tw; ++x) {
      const auto at = [&](int px) {
        return (static_cast<std::size_t>(20 + y) * static_cast<std::size_t>(shot->width) +
                static_cast<std::size_t>(px)) *
               4;
      };
      const std::size_t direct = at(20 + x), image = at(220 + x);
      for (std::size_t c = 0; c < 3; ++c)
        worst = std::max(worst, std::abs(shot->rgba[direct + c] - shot->rgba[image + c]));
      // Pixels where the outline's blue stands out from the window's background.
      inked += shot->rgba[direct] < 60 && shot->rgba[direct + 2] > 150;
    }
  }
  EXPECT_GT(inked, 100) << "the shapes were not drawn";
  EXPECT_LE(worst, 2) << "the image's pixels differ from the shapes'";
}
