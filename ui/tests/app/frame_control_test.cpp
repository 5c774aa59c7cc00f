// The automation step of the frame, driven through a request source of the channel's shape:
// screenshots answered with PNG or a timeout, regions cut, premultiplied pixels made straight,
// input waits answered after their passes, and every queued request handled in one frame.
#include <gtest/gtest.h>

#include <deque>

#include "folvex/platform/window_png.h"
#include "folvex/testing/testing.h"
#include "../support/control_test_channel.h"
#include "../support/frame_test_support.h"

namespace {

using namespace folvex_ui_tests;
namespace control = folvex_ui::control;
namespace json = folvex_platform::json;
using folvex_ui_tests::TestChannel;

struct ControlHarness : FrameHarness, folvex_ui_tests::ChannelParts {
  std::shared_ptr<double> now = std::make_shared<double>(100);
  ControlHarness() { attach(app, [t = now] { return *t; }); }
  void pass() {
    frame();
    ++*passes;
  }
  // The image event a window sends for our screenshot of this number.
  void deliver(std::uint64_t number, std::shared_ptr<const w::Image> image) {
    w::InputEvent e;
    e.kind = w::InputEvent::Kind::Image;
    e.user_data = control::screenshot_marker | number;
    e.image = std::move(image);
    gui.inject(e);
  }
};

// The params of a screenshot of this region, in points.
json::Value region(double x0, double y0, double x1, double y1) {
  return json::Value(json::Object{{"x0", json::Value(x0)},
                                  {"y0", json::Value(y0)},
                                  {"x1", json::Value(x1)},
                                  {"y1", json::Value(y1)}});
}

// Opaque, half-transparent grey (premultiplied), fully transparent and opaque: one row.
std::shared_ptr<w::Image> four_pixels() {
  return std::make_shared<w::Image>(
      w::Image{4, 1, {1, 2, 3, 255, 128, 128, 128, 128, 0, 0, 0, 0, 9, 9, 9, 255}});
}

TEST(FrameControl, ScreenshotNotDrawnAnswersTheTimeoutAfterFiveSeconds) {
  ControlHarness h;
  h.start();
  h.request("screenshot");
  h.pass();
  ASSERT_EQ(h.app.control->pending.size(), 1u);
  for (int i = 0; i < 9; ++i) h.pass();
  *h.now += 5.0;
  h.pass();
  EXPECT_TRUE(h.answers->replies.empty());  // exactly 5 s is not yet over the limit
  *h.now += 0.01;
  h.pass();
  ASSERT_EQ(h.answers->replies.size(), 1u);
  EXPECT_EQ(h.answers->replies[0].error(),
            "the screenshot did not happen within 5s: the window is not being drawn (it may be "
            "hidden, minimized or covered); bring it to the front and retry");
}

TEST(FrameControl, FiftyQueuedRequestsAreAllHandledInTheNextFrame) {
  ControlHarness h;
  h.start();
  for (int i = 0; i < 50; ++i) h.request("ping");
  h.pass();
  EXPECT_EQ(h.answers->replies.size(), 50u);
  EXPECT_TRUE(h.queue->empty());
}

TEST(FrameControl, AnInputWaitOfTwoPassesAnswersTwoPassesLater) {
  ControlHarness h;
  h.start();
  h.request("wait", json::Value(json::Object{{"passes", json::Value(2)}}));
  h.pass();  // taken at passes 0: target 2
  EXPECT_TRUE(h.answers->replies.empty());
  h.pass();
  EXPECT_TRUE(h.answers->replies.empty());
  h.pass();
  ASSERT_EQ(h.answers->replies.size(), 1u);
  EXPECT_EQ(*h.answers->replies[0], json::Value("drawn"));
  // A wait that never passes times out and discards the injected input.
  h.request("wait", json::Value(json::Object{{"passes", json::Value(1000)}}));
  h.pass();
  // Nine frames of three seconds each: a slow window, still drawn, whose input is still coming.
  for (int i = 0; i < 9; ++i) {
    *h.now += 3;
    h.pass();
  }
  EXPECT_EQ(h.answers->replies.size(), 1u);
  EXPECT_EQ(*h.dropped, 0);
  h.pass();  // the tenth frame
  ASSERT_EQ(h.answers->replies.size(), 2u);
  EXPECT_EQ(h.answers->replies[1].error().substr(0, 42),
            "handling the input did not happen within 5");
  EXPECT_EQ(*h.dropped, 1);
}

TEST(FrameControl, StraightAlphaRegionsAndBase64) {
  std::vector<std::uint8_t> px = {128, 128, 128, 128, 9, 8, 7, 0, 10, 20, 30, 255, 200, 100, 0, 100};
  control::to_straight_alpha(px);
  EXPECT_EQ(px, (std::vector<std::uint8_t>{255, 255, 255, 128, 9, 8, 7, 0, 10, 20, 30, 255, 255,
                                           255, 0, 100}));
  EXPECT_FALSE(control::cut_region({{2000, 10}, {2100, 50}}, 1, 800, 600));
  EXPECT_FALSE(control::cut_region({{-50, -50}, {-1, -1}}, 2, 800, 600));
  EXPECT_EQ(control::cut_region({{-10, 0.25f}, {900.6f, 10}}, 2, 800, 600),
            (control::PixelBox{0, 1, 800, 20}));
  const auto b = [](std::string_view s) {
    return control::base64({reinterpret_cast<const std::uint8_t*>(s.data()), s.size()});
  };
  EXPECT_EQ(b(""), "");
  EXPECT_EQ(b("f"), "Zg==");
  EXPECT_EQ(b("fo"), "Zm8=");
  EXPECT_EQ(b("foobar"), "Zm9vYmFy");
}

// The image events a window would send: the marker with the screenshot's number.
TEST(FrameControl, ADeliveredScreenshotIsAPngOfTheRegionInStraightAlpha) {
  ASSERT_TRUE(folvex_testing::require_tool("pngcheck"));
  ControlHarness h;
  h.start();
  h.request("screenshot", region(1, 0, 3, 1));
  h.request("screenshot", region(500, 0, 600, 1));
  h.pass();
  const auto image = four_pixels();
  for (std::uint64_t n : {1ull, 2ull}) h.deliver(n, image);  // screenshot numbers start at 1
  h.pass();
  ASSERT_EQ(h.answers->replies.size(), 2u);
  ASSERT_TRUE(h.answers->replies[0]) << h.answers->replies[0].error();
  const json::Value& answer = *h.answers->replies[0];
  EXPECT_EQ(answer.find("width")->number(), 2);
  EXPECT_EQ(answer.find("height")->number(), 1);
  EXPECT_EQ(answer.find("pixels_per_point")->number(), 1);
  w::Image expected;
  expected.width = 2;
  expected.height = 1;
  expected.rgba = {255, 255, 255, 128, 0, 0, 0, 0};
  EXPECT_EQ(*answer.find("png_base64")->string(), control::base64(w::encode_png(expected)));
  folvex_testing::TempDir dir;
  const auto file = dir / "shot.png.b64";
  folvex_testing::write_file(file, *answer.find("png_base64")->string());
  const auto decoded = folvex_testing::run_tool(
      {"sh", "-c", "base64 -d " + folvex_testing::shell_quote(file.string()) + " > " +
                       folvex_testing::shell_quote((dir / "shot.png").string()) +
                       " && pngcheck " + folvex_testing::shell_quote((dir / "shot.png").string())});
  EXPECT_EQ(decoded.exit_code, 0) << decoded.output;
  EXPECT_EQ(h.answers->replies[1].error(), "the region is outside the window");
}

// An image whose pixels do not match its size is refused, not read past its end nor answered
// with an empty PNG.
TEST(FrameControl, AScreenshotWhosePixelsDoNotMatchItsSizeIsAnError) {
  ControlHarness h;
  h.start();
  h.request("screenshot");
  h.pass();
  auto image = std::make_shared<w::Image>();
  image->width = 4;
  image->height = 2;
  image->rgba.assign(4 * 4, 255);  // one row's worth
  h.deliver(1, image);
  h.pass();
  ASSERT_EQ(h.answers->replies.size(), 1u);
  EXPECT_EQ(h.answers->replies[0].error(), "the screenshot could not be read");
}

// The window hands over the read-back of the frame that asked, before it is shown: the request
// is answered there and then, once, and only for our own screenshot numbers.
TEST(FrameControl, AScreenshotReadBackInItsOwnFrameIsAnsweredAtOnce) {
  ControlHarness h;
  h.start();
  h.request("screenshot", region(1, 0, 3, 1));
  h.pass();
  ASSERT_TRUE(h.answers->replies.empty());
  const auto image = four_pixels();
  struct Case {
    const char* what;
    std::uint64_t user_data;
    bool taken;
    std::size_t replies_after;
  };
  const Case cases[] = {
      {"another program's screenshot", 1, false, 0},
      {"a number never asked for", control::screenshot_marker | 7, false, 0},
      {"the waiting one", control::screenshot_marker | 1, true, 1},
      {"the same one again", control::screenshot_marker | 1, false, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(h.app.take_screenshot(c.user_data, image), c.taken);
    EXPECT_EQ(h.answers->replies.size(), c.replies_after);
  }
  EXPECT_TRUE(h.app.control->pending.empty());
  ASSERT_EQ(h.answers->replies.size(), 1u);
  ASSERT_TRUE(h.answers->replies[0]) << h.answers->replies[0].error();
  const json::Value& answer = *h.answers->replies[0];
  EXPECT_EQ(answer.find("width")->number(), 2);
  EXPECT_EQ(answer.find("pixels_per_point")->number(), 1);
  w::Image expected{2, 1, {255, 255, 255, 128, 0, 0, 0, 0}};
  EXPECT_EQ(*answer.find("png_base64")->string(), control::base64(w::encode_png(expected)));
  // Should the same image still come as an event, it answers nothing twice.
  h.deliver(1, image);
  h.pass();
  EXPECT_EQ(h.answers->replies.size(), 1u);
}

}  // namespace
