// The shared number box, typed into as a person does: a single pointer click in the
// middle of the box, Ctrl+A, the text, Tab. What is typed is the number taken; what the box
// can't take is refused as typed, with its reason, and the number keeps its last good value.
#include <gtest/gtest.h>

#include <imgui.h>

#include <optional>
#include <string>
#include <vector>

#include "../support/frame_test_support.h"
#include "folvex/ui/look/number_box.h"

namespace {

using namespace folvex_ui_tests;
namespace widgets = folvex_ui::widgets;

struct BoxUi {
  FrameHarness h;
  double scale = 100;
  std::size_t page = 1;
  widgets::Typed scale_typed, page_typed;
  std::vector<w::WidgetNode> nodes;

  // A frame with the two boxes in a window of their own over the home screen.
  void frame() {
    h.frame([&](w::Frame& f) {
      ImGui::SetNextWindowPos(ImVec2(200, 200));
      ImGui::SetNextWindowSize(ImVec2(300, 120));
      ImGui::Begin("number-box-test", nullptr, ImGuiWindowFlags_NoDecoration);
      scale_typed = widgets::number_field(f, "Scale", scale, 1, 1000, "%.0f %%", 90);
      page_typed = widgets::page_field(f, "Page", page, 5, 90);
      ImGui::End();
      nodes = f.tree().nodes();
    });
  }
  void frames(int n) {
    for (int i = 0; i < n; ++i) frame();
  }
  const w::WidgetNode& box(std::string_view label) const {
    for (const auto& n : nodes)
      if (n.label == label && n.role == w::Role::TextInput) return n;
    ADD_FAILURE() << "no box " << label;
    return nodes.front();
  }
  void inject(w::InputEvent e) {
    h.gui.inject(std::move(e));
    frame();
  }
  // A single click in the middle of the box, Ctrl+A, the text, Tab.
  void type_into(std::string_view label, std::string text) {
    const w::Vec2 at = box(label).rect.center();
    inject(w::InputEvent::pointer_moved(at));
    inject(w::InputEvent::pointer_button(at, w::PointerButton::Primary, true, {}));
    inject(w::InputEvent::pointer_button(at, w::PointerButton::Primary, false, {}));
    EXPECT_TRUE(box(label).states.focused) << "a single click gives the box the keyboard";
    w::Modifiers ctrl;
    ctrl.ctrl = true;
    ctrl.command = true;
    inject(w::InputEvent::key_event(w::Key::Ctrl, true, ctrl));
    inject(w::InputEvent::key_event(w::Key::A, true, ctrl));
    inject(w::InputEvent::key_event(w::Key::A, false, ctrl));
    inject(w::InputEvent::key_event(w::Key::Ctrl, false, {}));
    inject(w::InputEvent::text_input(std::move(text)));
    inject(w::InputEvent::key_event(w::Key::Tab, true, {}));
    inject(w::InputEvent::key_event(w::Key::Tab, false, {}));
    frames(2);
  }
};

TEST(NumberBox, TakesWhatIsTypedAfterASingleClickAndRefusesWhatItCannotTake) {
  BoxUi ui;
  ui.h.start();
  ui.frames(2);
  struct Case {
    const char* box;
    const char* typed;
    double scale;       // the numbers after the typing
    std::size_t page;
    const char* shown;  // the box's text
    std::optional<std::string> reason;
  };
  const Case cases[] = {
      {"Scale", "250", 250, 1, "250 %", std::nullopt},
      {"Scale", "99999", 250, 1, "99999", "Enter a number from 1 to 1000"},
      {"Scale", "0", 250, 1, "0", "Enter a number from 1 to 1000"},
      {"Scale", "abc", 250, 1, "abc", "Enter a number from 1 to 1000"},
      {"Scale", "12.5 %", 12.5, 1, "12 %", std::nullopt},  // the unit may be typed too
      {"Page", "4", 12.5, 4, "4", std::nullopt},
      {"Page", "9", 12.5, 4, "9", "There is no page 9 (1\u20135)"},
      {"Page", "2.5", 12.5, 4, "2.5", "There is no page 2.5 (1\u20135)"},
      {"Page", "3", 12.5, 3, "3", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.box) + " " + c.typed);
    ui.type_into(c.box, c.typed);
    EXPECT_DOUBLE_EQ(ui.scale, c.scale);
    EXPECT_EQ(ui.page, c.page);
    EXPECT_EQ(ui.box(c.box).text, c.shown);
    const auto& typed = std::string_view(c.box) == "Scale" ? ui.scale_typed : ui.page_typed;
    EXPECT_EQ(typed.refusal, c.reason);
  }
}

TEST(NumberBox, RangeReasons) {
  EXPECT_EQ(widgets::range_refusal(2, 3, 5), std::nullopt);
  EXPECT_EQ(widgets::range_refusal(4, 4, 5), std::nullopt);
  EXPECT_EQ(widgets::range_refusal(5, 1, 12), "Page 5 comes after page 1");
  EXPECT_EQ(widgets::range_refusal(9, 2, 5), "There is no page 9 (1\u20135)");
  EXPECT_EQ(widgets::range_refusal(2, 9, 5), "There is no page 9 (1\u20135)");
  EXPECT_EQ(widgets::no_page_text(" 99999 ", 12), "There is no page 99999 (1\u201312)");
  EXPECT_EQ(widgets::no_page_text("", 12), "Enter a page number from 1 to 12");
}

}  // namespace
