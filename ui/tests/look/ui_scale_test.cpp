// The interface size's text, its zoom factor and the per-frame pushes of zoom and wheel speed.
#include <gtest/gtest.h>

#include <imgui.h>

#include <clocale>
#include <cmath>

#include "folvex/platform/window_headless.h"
#include "folvex/ui/app.h"
#include "folvex/ui/look/scroll_speed.h"
#include "folvex/ui/look/ui_scale.h"

namespace {

namespace ui_scale = folvex_ui::ui_scale;
namespace scroll_speed = folvex_ui::scroll_speed;
namespace w = folvex_platform::window;

// Shared by the cases whose text reads as a number but falls outside the limits, infinity and NaN
// included.
constexpr std::string_view range_error = "ui-scale must be between 50% and 300%";

// Kept apart from the tests so that the same table runs under two locales. It returns void because
// ASSERT needs that, and a failed ASSERT leaves only this function, so the caller still gets to
// put its locale back.
void expect_parse_cases() {
  struct Case {
    std::string_view text;
    // A fraction, not a percentage: "125" is expected as 1.25.
    std::optional<float> size;       // when accepted; none with automatic
    bool automatic = false;
    std::string_view error;          // when refused
  };
  // Spaces around the text and the case of "auto" do not matter, and percent signs may be missing
  // or doubled. A refusal quotes the text, so an empty one leaves the message ending after "not ".
  // "1e400" is too large for a double, yet it is refused as out of range and not as something
  // other than a number.
  const Case cases[] = {
      {" AUTO ", {}, true, ""},
      {"auto", {}, true, ""},
      {"autos", {}, false, "ui-scale must be auto or a percentage, not autos"},
      {"au to", {}, false, "ui-scale must be auto or a percentage, not au to"},
      {"abc%", {}, false, "ui-scale must be auto or a percentage, not abc%"},
      {"", {}, false, "ui-scale must be auto or a percentage, not "},
      {"12,5", {}, false, "ui-scale must be auto or a percentage, not 12,5"},
      {"125", 1.25f, false, ""},
      {"125%", 1.25f, false, ""},
      {"125 %", 1.25f, false, ""},
      {"125%%", 1.25f, false, ""},
      {" 150.5 ", 1.505f, false, ""},
      {"50", 0.5f, false, ""},
      {"300%", 3.0f, false, ""},
      {"49.9", {}, false, range_error},
      {"300.1", {}, false, range_error},
      {"inf", {}, false, range_error},
      {"nan", {}, false, range_error},
      {"1e400", {}, false, range_error},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const auto got = ui_scale::parse(c.text);
    // The error is tested first because a refused case also has no size and would otherwise look
    // like an incomplete accepted one.
    if (!c.error.empty()) {
      ASSERT_FALSE(got);
      EXPECT_EQ(got.error(), c.error);
    } else if (c.automatic) {
      ASSERT_TRUE(got);
      // Two layers: the outer result says whether the text was accepted, the inner optional is
      // empty for automatic. That is why the size below is reached with two dereferences.
      EXPECT_FALSE(got->has_value());
    } else {
      ASSERT_TRUE(got) << got.error();
      ASSERT_TRUE(got->has_value());
      EXPECT_FLOAT_EQ(**got, *c.size);
    }
  }
}

TEST(UiScale, ParsesAutoAndPercentages) { expect_parse_cases(); }

TEST(UiScale, ParsingIgnoresTheProcessLocale) {
  // A decimal comma locale: the text is still read with a point.
  const char* set = std::setlocale(LC_ALL, "de_DE.UTF-8");
  // setlocale returns null and changes nothing when it fails, so the numeric category, the one
  // that sets the decimal sign, is tried alone before giving up.
  if (set == nullptr) set = std::setlocale(LC_NUMERIC, "de_DE.UTF-8");
  ASSERT_NE(set, nullptr) << "the de_DE.UTF-8 locale is not installed";
  // Reading by the locale would show up in two rows: "12,5" would become 12.5 and be refused for
  // its range, and " 150.5 " would stop at the point.
  expect_parse_cases();
  // The locale belongs to the whole process, so leaving it set would change how later tests read
  // and print numbers.
  std::setlocale(LC_ALL, "C");
}

TEST(UiScale, StoredSizesOutsideTheRangeReadAsAutomatic) {
  // 4.0 means 400%, above the 300% limit, and 0.49 is just under 50%. NaN needs care because every
  // ordered comparison with it is false, so a check written as "below or above" would let it pass.
  EXPECT_EQ(ui_scale::checked(4.0), std::nullopt);
  EXPECT_EQ(ui_scale::checked(0.49), std::nullopt);
  EXPECT_EQ(ui_scale::checked(NAN), std::nullopt);
  EXPECT_EQ(ui_scale::checked(std::nullopt), std::nullopt);
  EXPECT_EQ(ui_scale::checked(1.5), 1.5f);
  auto app = folvex_ui::FolvexApp::make();
  // A bad stored value, whether out of range or a string in place of a number, leaves the size
  // automatic. The valid 1.5 comes last and shows that restore does read this key.
  app.restore(R"({"ui_scale": 4})");
  EXPECT_FALSE(app.ui_scale);
  app.restore(R"({"ui_scale": "1.5"})");
  EXPECT_FALSE(app.ui_scale);
  app.restore(R"({"ui_scale": 1.5})");
  EXPECT_EQ(app.ui_scale, 1.5f);
}

TEST(UiScale, ZoomFactorFollowsSizeOverDensity) {
  // The chosen size is divided by the density: 1.5 / 2 = 0.75. A density of 0, NaN or a subnormal
  // number is treated as 1, since 1.5 / 1e-40 would overflow a float to infinity.
  EXPECT_FLOAT_EQ(ui_scale::zoom_factor(1.5f, 1, 2), 0.75f);
  EXPECT_FLOAT_EQ(ui_scale::zoom_factor(2.0f, 1, 2), 1.0f);
  EXPECT_FLOAT_EQ(ui_scale::zoom_factor(1.5f, 1, 0), 1.5f);       // density unknown
  EXPECT_FLOAT_EQ(ui_scale::zoom_factor(1.5f, 1, NAN), 1.5f);
  EXPECT_FLOAT_EQ(ui_scale::zoom_factor(1.5f, 1, 1e-40f), 1.5f);  // not a normal number
  // With no chosen size the second argument is used as it is, not divided by the density: 1.25
  // stays 1.25 at density 2. The values 4 and NaN are not taken over and give 1.
  EXPECT_FLOAT_EQ(ui_scale::zoom_factor(std::nullopt, 1.25f, 2), 1.25f);
  EXPECT_FLOAT_EQ(ui_scale::zoom_factor(std::nullopt, 4.0f, 2), 1.0f);
  EXPECT_FLOAT_EQ(ui_scale::zoom_factor(std::nullopt, NAN, 2), 1.0f);
}

// Counts what the pushes write.
struct CountingZoom final : ui_scale::Target {
  float zoom = 1;
  int sets = 0, redraws = 0, keyboard_offs = 0;
  float current_zoom() const override { return zoom; }
  // Takes effect at once, unlike a real frame, where the new zoom shows in the next one. The next
  // sync in the test therefore already sees it as current.
  void set_pending_zoom(float z) override {
    zoom = z;
    ++sets;
  }
  void request_redraw() override { ++redraws; }
  void disable_keyboard_zoom() override { ++keyboard_offs; }
};

TEST(UiScale, SyncWritesOnlyOnChange) {
  CountingZoom target;
  std::optional<float> last;
  // An empty `last` marks the first call, the one that turns keyboard zoom off. Nothing is set
  // because the target already reports 1, but `last` is still filled in.
  ui_scale::sync(target, last, 1.0f);  // first call: the toolkit already has 1
  EXPECT_EQ(target.keyboard_offs, 1);
  EXPECT_EQ(target.sets, 0);
  EXPECT_EQ(target.redraws, 0);
  EXPECT_EQ(last, 1.0f);
  ui_scale::sync(target, last, 1.0f);
  ui_scale::sync(target, last, 0.75f);
  EXPECT_EQ(target.sets, 1);
  EXPECT_EQ(target.redraws, 1);
  EXPECT_FLOAT_EQ(target.zoom, 0.75f);
  // Repeating a value must cost nothing: a redraw requested on each call would keep the window
  // drawing without end.
  for (int i = 0; i < 5; ++i) ui_scale::sync(target, last, 0.75f);
  EXPECT_EQ(target.sets, 1);
  EXPECT_EQ(target.redraws, 1);
  EXPECT_EQ(target.keyboard_offs, 1);
}

struct CountingLines final : scroll_speed::Target {
  // Starts at the Normal speed, so setting Normal first expects no write.
  float points = 40;
  int writes = 0;
  float points_per_line() const override { return points; }
  void set_points_per_line(float p) override {
    points = p;
    ++writes;
  }
};

TEST(ScrollSpeed, LineSpeedWritesOnlyOnChange) {
  CountingLines target;
  scroll_speed::set_line_speed(scroll_speed::ScrollSpeed::Normal, target);
  EXPECT_EQ(target.writes, 0);
  scroll_speed::set_line_speed(scroll_speed::ScrollSpeed::Fast, target);
  // The second call finds 80 already in the target and skips the write. No earlier value is passed
  // in, so the target's own reading is what tells a change.
  scroll_speed::set_line_speed(scroll_speed::ScrollSpeed::Fast, target);
  EXPECT_EQ(target.writes, 1);
  EXPECT_EQ(target.points, 80);
  scroll_speed::set_line_speed(scroll_speed::ScrollSpeed::Slow, target);
  EXPECT_EQ(target.points, 20);
  EXPECT_EQ(scroll_speed::from_name("fast"), scroll_speed::ScrollSpeed::Fast);
  EXPECT_EQ(scroll_speed::from_name("Fast"), std::nullopt);
}

// The scroll of a tall window after one wheel line at the given speed.
float scrolled_by_one_line(scroll_speed::ScrollSpeed speed) {
  // A new context for each call, so the scroll starts at 0 and one speed cannot carry over into
  // the next measurement.
  w::HeadlessGui gui({600, 600});
  float scroll = 0;
  auto frame = [&](bool set_speed) {
    w::Frame& f = gui.begin_frame();
    if (set_speed) scroll_speed::set_line_speed(speed, f);
    ImGui::SetNextWindowPos(ImVec2(0, 0));
    ImGui::SetNextWindowSize(ImVec2(400, 500));
    ImGui::Begin("tall", nullptr, ImGuiWindowFlags_NoSavedSettings);
    // 5000 points of content in a window 500 high leave far more room than the 80 points of the
    // fastest case, so the end of the content never cuts the scroll short.
    ImGui::Dummy(ImVec2(10, 5000));
    scroll = ImGui::GetScrollY();
    ImGui::End();
    gui.end_frame();
  };
  frame(true);
  // The wheel scrolls the window under the pointer, so the pointer is put inside it and frames are
  // run before the wheel event arrives.
  gui.inject(w::InputEvent::pointer_moved({100, 100}));
  frame(true);
  frame(true);
  gui.inject(w::InputEvent::wheel({0, -1}, w::WheelUnit::Line));
  // More than one frame follows the event, since the toolkit may apply a scroll a frame after it
  // reads the wheel. The value returned is from the last one.
  frame(true);
  frame(true);
  frame(true);
  return scroll;
}

TEST(ScrollSpeed, FastScrollsEightyPointsAWheelLineFromTheNextFrame) {
  EXPECT_NEAR(scrolled_by_one_line(scroll_speed::ScrollSpeed::Normal), 40, 1);
  EXPECT_NEAR(scrolled_by_one_line(scroll_speed::ScrollSpeed::Fast), 80, 1);
  EXPECT_NEAR(scrolled_by_one_line(scroll_speed::ScrollSpeed::Slow), 20, 1);
}

TEST(UiScale, SyncOnAFrameSwitchesKeyboardZoomOffAndAppliesNextFrame) {
  w::HeadlessGui gui({800, 600});
  std::optional<float> last;
  {
    w::Frame& f = gui.begin_frame();
    // Switched on by hand so that the check after sync shows it being cleared, whatever its
    // default.
    ImGui::GetIO().FontAllowUserScaling = true;
    ui_scale::sync(f, last, 2.0f);
    EXPECT_FALSE(ImGui::GetIO().FontAllowUserScaling);
    // The zoom is only pending here: this frame's input was fixed when it began, and changing it
    // midway would mix two sizes in one layout.
    EXPECT_FLOAT_EQ(f.input().zoom, 1.0f);
    gui.end_frame();
  }
  w::Frame& f = gui.begin_frame();
  EXPECT_FLOAT_EQ(f.input().zoom, 2.0f);
  // 800 / 2 = 400: the window keeps its size while each point doubles, so half as many points fit.
  EXPECT_FLOAT_EQ(ImGui::GetIO().DisplaySize.x, 400.0f);  // twice the size per point
  gui.end_frame();
}

}  // namespace
