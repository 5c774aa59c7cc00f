// The "Edit image" section of an added picture: quarter turns of its rectangle, the crop fields
// (whole percent shown, one side changed at a time), the section drawn without a window, and
// its edits on a picture the content library added to a page.
#include <gtest/gtest.h>
#include <imgui.h>

#include "folvex/cos/writer.h"
#include "folvex/edit/added_writing.h"
#include "folvex/testing/documents.h"
#include "folvex/ui/content_ui/image_panel.h"
#include "../support/frame_test_support.h"
#include "../support/picker_test_support.h"
#include "panels/tool_options.h"

namespace image_panel_test {
namespace {

using namespace folvex_ui_tests;
namespace cu = folvex_ui::content_ui;
using folvex_edit::added::Image;

// Every side loses an eighth, a fraction that binary floating point holds exactly, so the crops
// can be compared with ==. As a percentage it is 12.5, which also shows whether a value has been
// rounded on the way.
Image picture(std::array<double, 4> rect, std::uint8_t turns = 0) {
  Image image;
  image.rect = rect;
  image.quarter_turns = turns;
  image.crop = {0.125, 0.125, 0.125, 0.125};
  return image;
}

TEST(ImagePanel, TurnsTheRectangleAQuarterAboutItsCentre) {
  const Image wide = picture({0, 0, 200, 100});
  const Image left = cu::turned(wide, true);
  // The centre (100, 50) stays put while the half sizes 100 and 50 change places: x runs from 100
  // - 50 to 100 + 50, y from 50 - 100 to 50 + 100. A negative edge is kept as it is, not pushed
  // back to zero.
  EXPECT_EQ(left.rect, (std::array<double, 4>{50, -50, 150, 150}));
  EXPECT_EQ(left.quarter_turns, 1);
  EXPECT_EQ(left.crop, wide.crop) << "the rest is carried through";
  const Image back = cu::turned(left, false);
  EXPECT_EQ(back.rect, wide.rect);
  EXPECT_EQ(back.quarter_turns, 0);
  // The count stays within 0 to 3, so one clockwise turn from 0 wraps to 3 instead of going below
  // zero.
  EXPECT_EQ(cu::turned(wide, false).quarter_turns, 3) << "clockwise from none";
  // Four turns one way must give the starting rectangle exactly, so repeated turning adds no
  // drift, and the count wraps from 3 back to 0.
  Image four = wide;
  for (int i = 0; i < 4; ++i) four = cu::turned(four, true);
  EXPECT_EQ(four.quarter_turns, 0);
  EXPECT_EQ(four.rect, wide.rect);
}

TEST(ImagePanel, CropFieldsShowWholePercentAndChangeOneSide) {
  struct Shown {
    double fraction;
    int percent;
  };
  // The shown value is rounded to the nearest whole percent, 12.4 down to 12 and 12.6 up to 13,
  // and held between 0 and 45, so a fraction of 0.5 shows as 45 and -0.1 as 0.
  for (const Shown& c : {Shown{0.12, 12}, Shown{0.124, 12}, Shown{0.126, 13}, Shown{0.45, 45},
                         Shown{0.5, 45}, Shown{0, 0}, Shown{-0.1, 0}}) {
    SCOPED_TRACE(c.fraction);
    EXPECT_EQ(cu::crop_percent(c.fraction), c.percent);
  }
  const std::array<double, 4> exact{0.125, 0.125, 0.125, 0.125};
  struct Typed {
    std::size_t side;
    double percent;
    std::array<double, 4> crop;
  };
  // Sides are indexed as in the crop array, where the panel's "B" field is 1 and its "T" field 3.
  // The typed percentage is held to 0 to 45 (50 gives 0.45, -5 gives 0) but not rounded: 12.5
  // stays 0.125. The three other sides must come back bit for bit, not as their rounded display
  // values.
  for (const Typed& c : {Typed{1, 20, {0.125, 0.2, 0.125, 0.125}},
                         Typed{0, 50, {0.45, 0.125, 0.125, 0.125}},
                         Typed{3, -5, {0.125, 0.125, 0.125, 0}},
                         Typed{2, 12.5, {0.125, 0.125, 0.125, 0.125}}}) {
    SCOPED_TRACE(c.side);
    EXPECT_EQ(cu::crop_with_side(exact, c.side, c.percent), c.crop);
  }
}

// The section drawn in a window of its own over the application's frame.
struct PanelUi {
  FrameHarness h;
  // Refilled by each frame. Both find and ask look here, so a frame must have been drawn before
  // either can name a widget.
  std::vector<w::WidgetNode> nodes;
  cu::ImagePanelOut out;
  void frame(const Image& image) {
    h.frame([&](w::Frame& f) {
      ImGui::SetNextWindowPos(ImVec2(900, 100));
      ImGui::SetNextWindowSize(ImVec2(300, 300));
      ImGui::Begin("image-panel-test");
      out = cu::image_panel(f, image);
      ImGui::End();
      // Copied after the panel has drawn its widgets, so the list includes them and can be
      // searched once the frame is over.
      nodes = f.tree().nodes();
    });
  }
  // The result points into nodes and is good only until the next frame replaces that list. Label
  // and role must both match.
  const w::WidgetNode* find(std::string_view label, w::Role role) const {
    for (const auto& n : nodes)
      if (n.label == label && n.role == role) return &n;
    return nullptr;
  }
  // A request to a widget of the last frame, answered in the next.
  cu::ImagePanelOut ask(const Image& image, std::string_view label, w::Role role,
                        w::AccessAction action, std::string text = {}) {
    // A missing widget is recorded as a failure and the frame is still drawn, without an event, so
    // the caller gets an answer with nothing asked of the panel.
    const auto* node = find(label, role);
    EXPECT_TRUE(node) << "no widget " << label;
    if (node) {
      auto event = w::InputEvent::access(node->id, action);
      event.text = std::move(text);
      h.gui.inject(std::move(event));
    }
    // The event was queued under an id from the previous frame; this frame's panel receives it and
    // leaves its answer in out.
    frame(image);
    return out;
  }
};

TEST(ImagePanel, ButtonsAndCropFieldsHandBackTheChangedPicture) {
  PanelUi ui;
  ui.h.start();
  const Image image = picture({0, 0, 200, 100});
  ui.frame(image);
  EXPECT_FALSE(ui.out.changed);
  ASSERT_TRUE(ui.find("L", w::Role::TextInput));
  // 12.5 percent is displayed as 13, while the picture itself keeps 0.125.
  EXPECT_EQ(ui.find("L", w::Role::TextInput)->text, "13%");
  struct Case {
    const char* tip;
    Image expected;
    bool replace;
  };
  Image flipped_h = image, flipped_v = image;
  flipped_h.flip_h = true;
  flipped_v.flip_v = true;
  const Case cases[] = {{"Rotate counterclockwise", cu::turned(image, true), false},
                        {"Rotate clockwise", cu::turned(image, false), false},
                        {"Flip horizontal", flipped_h, false},
                        {"Flip vertical", flipped_v, false},
                        {"Replace image", image, true}};
  // Each request starts again from the same unchanged image, so the edits do not add up and each
  // expected picture differs from it by one action.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.tip);
    const auto got = ui.ask(image, c.tip, w::Role::Button, w::AccessAction::Click);
    EXPECT_EQ(got.replace, c.replace);
    // Asking for a replacement hands back no changed picture; the other buttons hand one back and
    // leave replace unset. The fatal check comes before the value is read.
    ASSERT_EQ(got.changed.has_value(), !c.replace);
    if (got.changed) EXPECT_EQ(std::get<Image>(got.changed->value), c.expected);
  }
  // The bottom field set to 20 %: the other sides keep their exact eighths.
  const auto cropped = ui.ask(image, "B", w::Role::TextInput, w::AccessAction::SetValue, "20");
  ASSERT_TRUE(cropped.changed);
  EXPECT_EQ(std::get<Image>(cropped.changed->value).crop,
            (std::array<double, 4>{0.125, 0.2, 0.125, 0.125}));
  // A side past the most a side may lose is refused as typed, never bent to it.
  const auto refused = ui.ask(image, "T", w::Role::TextInput, w::AccessAction::SetValue, "50");
  // This is stricter than crop_with_side, which turns 50 into 0.45: the field hands back nothing
  // and goes on showing what was typed.
  EXPECT_FALSE(refused.changed);
  EXPECT_EQ(ui.find("T", w::Role::TextInput)->text, "50");
  // The limit itself is accepted, and a space and percent sign after the number do not stop it
  // from being read.
  const auto most = ui.ask(image, "T", w::Role::TextInput, w::AccessAction::SetValue, "45 %");
  ASSERT_TRUE(most.changed);
  EXPECT_EQ(std::get<Image>(most.changed->value).crop[3], 0.45);
}

// A page with a 2 × 2 picture the content library added at (100, 100, 300, 200), saved.
std::filesystem::path added_picture_file(const folvex_testing::TempDir& dir) {
  auto doc = folvex_testing::open_objects({
      {1, "<< /Type /Catalog /Pages 2 0 R >>"},
      {2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>"},
      {3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] >>"},
      {40, "<< /Type /XObject /Subtype /Image /Width 2 /Height 2 /ColorSpace /DeviceRGB "
           "/BitsPerComponent 8 /Length 12 >>\nstream\n" +
               std::string("\xff\x00\x00\xff\x00\x00\xff\x00\x00\xff\x00\x00", 12) +
               "\nendstream"},
  });
  // The new content refers to object 40, the image stream defined above, by number and generation.
  // That stream's 12 bytes are 2 × 2 pixels of three samples, built with an explicit length
  // because they contain zero bytes that would end a plain C string.
  Image image;
  image.rect = {100, 100, 300, 200};
  image.image = {40, 0};
  EXPECT_TRUE(folvex_edit::added::add_content(doc, 0, folvex_edit::added::Content{image}));
  const auto bytes = folvex_cos::writer::write_incremental(doc, folvex_cos::writer::WriteOptions{});
  EXPECT_TRUE(bytes);
  const auto path = dir / "added-picture.pdf";
  // A fatal assertion cannot be used in a function that returns a value, so after a failed save an
  // empty file is written and the test goes on to fail where it needs the picture.
  folvex_testing::write_file(path, bytes ? *bytes : folvex_cos::bytes::Buffer{});
  return path;
}

TEST(ImagePanel, TheToolPaneBlockEditsTheAddedPictureAndAsksForAReplacement) {
  folvex_testing::TempDir dir;
  FrameHarness h;
  h.start();
  h.open(added_picture_file(dir));
  // Looked up afresh on every call, so each check reads the record as the latest edit or undo left
  // it.
  const auto record = [&] { return h.app.session.find(h.app.views.at(0).doc); };
  ASSERT_EQ(record()->added.size(), 1u);
  const Image placed = std::get<Image>(record()->added[0].content.value);
  std::vector<w::WidgetNode> nodes;
  const auto block = [&] {
    h.frame([&](w::Frame& f) {
      ImGui::SetNextWindowPos(ImVec2(900, 100));
      ImGui::SetNextWindowSize(ImVec2(300, 300));
      ImGui::Begin("picture-block-test");
      // Read inside the frame, so the block is given the picture as it stands now and not the one
      // first placed.
      const Image now = std::get<Image>(record()->added.at(0).content.value);
      folvex_ui::panels::tool_options::picture_block(h.app, f, 0, 0, now);
      ImGui::End();
      nodes = f.tree().nodes();
    });
  };
  // Finds the widget in the last drawn frame, so block must have run before. The click is handled
  // by the frame drawn here, which also renews nodes for the next search.
  const auto click = [&](std::string_view tip) {
    const auto it = std::ranges::find_if(nodes, [&](const auto& n) { return n.label == tip; });
    ASSERT_NE(it, nodes.end()) << tip;
    h.gui.inject(w::InputEvent::access(it->id, w::AccessAction::Click));
    block();
  };
  block();
  click("Rotate counterclockwise");
  EXPECT_EQ(toast_text(h.app), "(no toast)");
  const Image turned = std::get<Image>(record()->added.at(0).content.value);
  EXPECT_EQ(turned.quarter_turns, 1);
  EXPECT_EQ(turned.rect, cu::turned(placed, true).rect);
  // One undo must take back the whole turn, since the rotation was applied as a single edit.
  h.app.undo();
  EXPECT_EQ(toast_text(h.app), "Undid Edit content");
  EXPECT_EQ(std::get<Image>(record()->added.at(0).content.value).rect, placed.rect);
  // The replacement: its dialog, then the library's refusal in the edit's words.
  auto dialogs = hand_dialogs(h.app);
  folvex_testing::write_file(dir / "new.png", std::string_view("picture bytes"));
  // Clears the undo's notice, so the text read at the end belongs to the replacement. The block is
  // then redrawn because nodes still date from before the undo.
  h.app.toast.reset();
  block();
  click("Replace image");
  ASSERT_TRUE(dialogs->wait_asked(1));
  EXPECT_EQ(dialogs->asked().front().title, std::optional<std::string>("Replace image"));
  // The file exists and can be read but holds no image, so the dialog succeeds and the failure
  // comes from the edit that follows.
  dialogs->answer_paths({dir / "new.png"});
  ASSERT_TRUE(settle(h.app));
  EXPECT_TRUE(toast_text(h.app).starts_with("Replace image failed: ")) << toast_text(h.app);
}

}  // namespace
}  // namespace image_panel_test
