// Telling a frame that repeats the last one: only the very same draw data, at the same size and
// clear, with no texture changed since, counts; a callback's drawing is never taken as known; and
// the textures it drew, whose changes alone can make a frame that repeats it look different.
#include <gtest/gtest.h>
#include <imgui.h>

#include <array>
#include <functional>
#include <string>

#include "folvex/platform/window_headless.h"
#include "frame_print.h"

namespace folvex_platform::window {
namespace {

void no_op(const ImDrawList *, const ImDrawCmd *) {}

struct Drawn {
  std::string text = "a line of text";
  ImVec2 at{10, 10};
  bool callback = false;
};

// One frame of `what` in `gui`, asked of `print`.
bool repeats(HeadlessGui &gui, FramePrint &print, const Drawn &what, int width = 800,
             std::array<float, 4> clear = {0, 0, 0, 1}, std::uint64_t textures = 0) {
  gui.begin_frame();
  ImGui::SetNextWindowPos(what.at);
  ImGui::Begin("Frame", nullptr, ImGuiWindowFlags_NoDecoration);
  ImGui::TextUnformatted(what.text.c_str());
  if (what.callback)
    ImGui::GetWindowDrawList()->AddCallback(&no_op, nullptr);
  ImGui::End();
  gui.end_frame();
  return print.same_as_last(*ImGui::GetDrawData(), width, 600, clear, textures);
}

TEST(FramePrint, OnlyTheSameFrameRepeats) {
  HeadlessGui gui({800, 600});
  FramePrint print;
  const Drawn plain;
  EXPECT_FALSE(repeats(gui, print, plain)) << "the first frame";
  // The toolkit sizes a new window over its first frames.
  for (int settle = 0; settle < 3; ++settle)
    repeats(gui, print, plain);
  EXPECT_TRUE(repeats(gui, print, plain));
  EXPECT_TRUE(repeats(gui, print, plain));

  struct Case {
    const char *name;
    std::function<bool()> frame;
  };
  Drawn other_text = plain;
  other_text.text = "a line of texT";
  Drawn moved = plain;
  moved.at.y += 1;
  Drawn longer = plain;
  longer.text += "\nand a second line";
  Drawn shorter = plain;
  shorter.text = "a line";
  const Case cases[] = {
      {"another glyph", [&] { return repeats(gui, print, other_text); }},
      {"a line more", [&] { return repeats(gui, print, longer); }},
      {"fewer glyphs", [&] { return repeats(gui, print, shorter); }},
      {"moved by a point", [&] { return repeats(gui, print, moved); }},
      {"another size", [&] { return repeats(gui, print, plain, 801); }},
      {"another clear", [&] { return repeats(gui, print, plain, 800, {0, 0, 0.5f, 1}); }},
      {"a texture changed", [&] { return repeats(gui, print, plain, 800, {0, 0, 0, 1}, 1); }},
  };
  for (const Case &c : cases) {
    // Settle on the plain frame, then the change is drawn once and repeats after.
    repeats(gui, print, plain);
    ASSERT_TRUE(repeats(gui, print, plain)) << c.name;
    EXPECT_FALSE(c.frame()) << c.name;
    EXPECT_TRUE(c.frame()) << c.name << ", asked again";
  }
}

TEST(FramePrint, AFrameWithACallbackOrAfterForgettingIsDrawn) {
  HeadlessGui gui({800, 600});
  FramePrint print;
  Drawn called;
  called.callback = true;
  for (int settle = 0; settle < 3; ++settle)
    repeats(gui, print, called);
  EXPECT_FALSE(repeats(gui, print, called));
  EXPECT_FALSE(repeats(gui, print, called));

  const Drawn plain;
  repeats(gui, print, plain);
  ASSERT_TRUE(repeats(gui, print, plain));
  print.forget();
  EXPECT_FALSE(repeats(gui, print, plain));
  EXPECT_TRUE(repeats(gui, print, plain));
}

TEST(FramePrint, KnowsTheTexturesTheLastFrameDrew) {
  HeadlessGui gui({800, 600});
  FramePrint print;
  const auto frame = [&](std::initializer_list<std::uintptr_t> images) {
    gui.begin_frame();
    ImGui::SetNextWindowPos({10, 10});
    ImGui::Begin("Frame", nullptr, ImGuiWindowFlags_NoDecoration);
    for (const std::uintptr_t id : images)
      ImGui::Image(reinterpret_cast<ImTextureID>(id), {16, 16});
    ImGui::End();
    gui.end_frame();
    print.same_as_last(*ImGui::GetDrawData(), 800, 600, {0, 0, 0, 1}, 0);
  };
  // The toolkit sizes a new window over its first frames before it draws it.
  for (int settle = 0; settle < 3; ++settle)
    frame({7, 3, 7});
  EXPECT_TRUE(print.drew(7));
  EXPECT_TRUE(print.drew(3));
  EXPECT_FALSE(print.drew(5)) << "made since: the next frame that draws it differs anyway";
  frame({5});
  EXPECT_TRUE(print.drew(5));
  EXPECT_FALSE(print.drew(7));
  EXPECT_FALSE(print.drew(3));
}

} // namespace
} // namespace folvex_platform::window
