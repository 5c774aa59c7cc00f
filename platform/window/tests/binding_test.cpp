// The input binding and widget tree through the windowless context (same configuration and
// binding as the window).
#include <gtest/gtest.h>
#include <imgui.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "cursors.h"
#include "frame_state.h"
#include "folvex/platform/window_cursors.h"
#include "glfw_keys.h"
#include "folvex/platform/window_headless.h"
#include "folvex/platform/window_widgets.h"

namespace w = folvex_platform::window;
using w::InputEvent;
using w::Key;

namespace {

// Searches the events handed to this frame, so a test can tell a release from a press and see
// whether an event that was held back has arrived yet.
bool has_key_event(const w::Frame &f, Key key, bool pressed) {
  for (const auto &e : f.input().events) {
    if (e.kind == InputEvent::Kind::Key && e.key == key && e.pressed == pressed)
      return true;
  }
  return false;
}

} // namespace

// A release waits for the frame after its press, and whatever came behind it waits too, so the
// order is kept. The first frame therefore sees A go down; the second sees A go up and B go down
// together, which is allowed because they are different keys.
TEST(Binding, PressAndReleaseInOneBatchReachTheToolkitInTwoFrames) {
  w::HeadlessGui gui;
  gui.inject(InputEvent::key_event(Key::A, true));
  gui.inject(InputEvent::key_event(Key::A, false));
  gui.inject(InputEvent::key_event(Key::B, true));

  w::Frame &first = gui.begin_frame();
  EXPECT_TRUE(first.key_pressed(Key::A));
  EXPECT_FALSE(has_key_event(first, Key::A, false));
  EXPECT_TRUE(ImGui::IsKeyPressed(static_cast<int>(Key::A)));
  EXPECT_FALSE(has_key_event(first, Key::B, true)); // waits behind the release, in order
  const auto first_pass = first.input().pass;
  gui.end_frame();
  // The two still queued are A's release and B's press. Ending a frame does not take them; the
  // next begin_frame does.
  EXPECT_EQ(gui.waiting(), 2u);

  w::Frame &second = gui.begin_frame();
  EXPECT_TRUE(has_key_event(second, Key::A, false));
  EXPECT_FALSE(ImGui::IsKeyDown(static_cast<int>(Key::A)));
  EXPECT_TRUE(second.key_pressed(Key::B));
  // The pass number goes up by one from this frame to the next, even though both serve the same
  // injected batch.
  EXPECT_EQ(second.input().pass, first_pass + 1);
  gui.end_frame();
  EXPECT_EQ(gui.waiting(), 0u);
}

// The toolkit reads a press's position from the pointer at the end of the frame, so moves
// that follow a press in one batch wait: the press is seen where it happened.
TEST(Binding, MovesAfterAPressWaitForTheNextFrame) {
  w::HeadlessGui gui;
  gui.inject(InputEvent::pointer_moved({10, 20}));
  gui.inject(InputEvent::pointer_button({10, 20}, w::PointerButton::Primary, true));
  gui.inject(InputEvent::pointer_moved({50, 60}));
  gui.inject(InputEvent::pointer_moved({90, 100}));
  gui.inject(InputEvent::pointer_button({90, 100}, w::PointerButton::Primary, false));

  gui.begin_frame();
  EXPECT_TRUE(ImGui::IsMouseClicked(0));
  EXPECT_EQ(ImGui::GetIO().MouseClickedPos[0].x, 10);
  EXPECT_EQ(ImGui::GetIO().MouseClickedPos[0].y, 20);
  gui.end_frame();
  // Still queued are both moves and the release. The next frame takes the two moves together but
  // not the release, which would otherwise end the hold before the drag was seen, so the third
  // frame takes it alone.
  EXPECT_EQ(gui.waiting(), 3u);

  gui.begin_frame();
  EXPECT_TRUE(ImGui::IsMouseDown(0));
  EXPECT_EQ(ImGui::GetIO().MousePos.x, 90);  // both moves in one frame, still held
  gui.end_frame();

  gui.begin_frame();
  EXPECT_TRUE(ImGui::IsMouseReleased(0));
  gui.end_frame();
  EXPECT_EQ(gui.waiting(), 0u);
}

TEST(Binding, ModifiersMustBeHeldAndExtraShiftOrAltIsTolerated) {
  struct Case {
    w::Modifiers wanted;
    w::Modifiers held;
    bool matches;
  };
  // Each row gives the wanted modifiers, the held ones and whether they match. A missing wanted
  // modifier fails, and so does an unasked ctrl, control or super, while extra Shift or Alt
  // passes: Ctrl wanted with Ctrl+Shift held matches, but nothing wanted with Ctrl held does not.
  // The names alt and option count as the same modifier, and a held super satisfies a wanted
  // control.
  const Case cases[] = {
      {{.ctrl = true}, {.ctrl = true}, true},
      {{.command = true}, {.ctrl = true, .command = true}, true},
      {{.ctrl = true}, {.ctrl = true, .shift = true}, true},
      {{.ctrl = true}, {.alt = true, .ctrl = true}, true},
      {{.ctrl = true}, {}, false},
      {{}, {.ctrl = true}, false},
      {{.shift = true}, {}, false},
      {{}, {.super = true}, false},
      {{.option = true}, {.alt = true}, true},
      {{.alt = true}, {.option = true}, true},
      {{.option = true}, {}, false},
      {{.control = true}, {.super = true}, true},
      {{.control = true}, {}, false},
      {{}, {.control = true}, false},
      {{.command = true, .option = true}, {.alt = true, .ctrl = true}, true},
  };
  for (const Case &c : cases) {
    // A new context for each row, because S is pressed and not released: in a shared one it would
    // still be down when the next row pressed it.
    w::HeadlessGui gui;
    gui.inject(InputEvent::key_event(Key::S, true, c.held));
    w::Frame &f = gui.begin_frame();
    EXPECT_EQ(f.key_pressed(Key::S, c.wanted), c.matches);
    gui.end_frame();
  }
}

// A consumed key is hidden from a text field drawn later in the frame; a tested one is not.
TEST(Binding, ConsumedKeyIsNotSeenByALaterTextField) {
  // The run that merely tests the key is the control: it shows that Backspace does reach the
  // field, so the unchanged text in the other run is due to the consuming.
  for (bool consume : {false, true}) {
    SCOPED_TRACE(consume ? "consumed" : "tested");
    w::HeadlessGui gui;
    std::string text = "hello";
    auto draw = [&](w::Frame &f, bool focus) {
      ImGui::SetNextWindowPos(ImVec2(0, 0));
      ImGui::Begin("Main");
      if (focus)
        ImGui::SetKeyboardFocusHere();
      w::widgets::text_input(f, "Name", text);
      ImGui::End();
    };
    // Focus is asked for in the first frame and takes hold in a later one, so a few frames pass
    // before the key is sent. Sent sooner, it could arrive while the field is not yet active, and
    // the text would stay unchanged in both runs.
    for (int i = 0; i < 3; ++i) {
      w::Frame &f = gui.begin_frame();
      draw(f, i == 0);
      gui.end_frame();
    }
    gui.inject(InputEvent::key_event(Key::Backspace, true));
    w::Frame &f = gui.begin_frame();
    // This has to come before the draw call below: the field reads the keys while it is being
    // drawn, so consuming afterwards would be too late to protect its text.
    if (consume) {
      EXPECT_TRUE(f.consume_key(Key::Backspace));
      // Consuming hides the key from later key_pressed calls in the same frame as well, so two
      // shortcuts cannot both act on one press.
      EXPECT_FALSE(f.key_pressed(Key::Backspace));
    } else {
      EXPECT_TRUE(f.key_pressed(Key::Backspace));
    }
    draw(f, false);
    gui.end_frame();
    if (consume) {
      EXPECT_EQ(text, "hello");
    } else {
      // Checks for a change and not for "hell", so the test holds whether Backspace removes one
      // character or a selection made when the field got focus.
      EXPECT_NE(text, "hello");
    }
  }
}

// The window system reports a typed key as a press followed by its text: consuming the press
// takes the text back too, and only that text.
TEST(Binding, ConsumedKeyTakesBackTheTextItTyped) {
  // The five events fit in one frame, as they hold two different presses and no release. Consuming
  // A must remove the text between A's press and B's, and leave "x" before it and "b" after it.
  for (bool consume : {false, true}) {
    SCOPED_TRACE(consume ? "consumed" : "tested");
    w::HeadlessGui gui;
    std::string text;
    auto draw = [&](w::Frame &f, bool focus) {
      ImGui::SetNextWindowPos(ImVec2(0, 0));
      ImGui::Begin("Main");
      if (focus)
        ImGui::SetKeyboardFocusHere();
      w::widgets::text_input(f, "Name", text);
      ImGui::End();
    };
    for (int i = 0; i < 3; ++i) {
      w::Frame &f = gui.begin_frame();
      draw(f, i == 0);
      gui.end_frame();
    }
    gui.inject(InputEvent::text_input("x"));  // typed before: stays
    gui.inject(InputEvent::key_event(Key::A, true));
    // One key may type more than one character, here an "a" and a two-byte é. Both belong to A's
    // press and have to go together.
    gui.inject(InputEvent::text_input("a\xC3\xA9"));
    gui.inject(InputEvent::key_event(Key::B, true));
    gui.inject(InputEvent::text_input("b"));  // another key's text: stays
    w::Frame &f = gui.begin_frame();
    if (consume) {
      EXPECT_TRUE(f.consume_key(Key::A));
      // Of three text events two are left, which shows that the text is removed from the frame's
      // own event list. The field's content, checked after drawing, shows that it is kept from the
      // toolkit too.
      EXPECT_EQ(std::ranges::count_if(f.input().events, [](const InputEvent &e) {
                  return e.kind == InputEvent::Kind::Text;
                }),
                2);
    }
    draw(f, false);
    gui.end_frame();
    // The literal is split before the last "b" because b is a hexadecimal digit: written in one
    // piece it would be read as part of the \xA9 escape.
    EXPECT_EQ(text, consume ? "xb" : "xa\xC3\xA9" "b");
  }
}

// Fonts installed during a frame are built before the next one, in the windowless context too.
TEST(Binding, InstalledFontsTakeEffectFromTheNextFrame) {
  const char *path = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
  std::ifstream in(path, std::ios::binary);
  ASSERT_TRUE(in) << "the font " << path << " is missing (fonts-dejavu-core)";
  // The whole file is read into shared bytes that stay alive until the test ends, so their size
  // can still be compared with what the font atlas reports.
  auto bytes = std::make_shared<std::vector<std::uint8_t>>(std::istreambuf_iterator<char>(in),
                                                           std::istreambuf_iterator<char>());
  w::HeadlessGui gui;
  w::Frame &first = gui.begin_frame();
  // 13 is the size of the toolkit's built-in font, in use until another is installed.
  EXPECT_FLOAT_EQ(ImGui::GetFontSize(), 13);
  // ImGui's font atlas must not change between the start of a frame and its rendering, so the new
  // font is held until the frame is over. Text laid out earlier in this frame keeps the metrics it
  // was measured with.
  first.install_fonts({w::FontFace{bytes, 30, false}});
  EXPECT_FLOAT_EQ(ImGui::GetFontSize(), 13); // not inside the frame
  gui.end_frame();
  gui.begin_frame();
  EXPECT_FLOAT_EQ(ImGui::GetFontSize(), 30);
  // One entry in the atlas means that the installed list replaced the built-in font and was not
  // added to it.
  EXPECT_EQ(ImGui::GetIO().Fonts->ConfigData.Size, 1);
  EXPECT_EQ(ImGui::GetIO().Fonts->ConfigData[0].FontDataSize, static_cast<int>(bytes->size()));
  gui.end_frame();
}

TEST(Binding, TextAboveTheBasicPlaneIsDropped) {
  w::HeadlessGui gui;
  std::string text;
  for (int i = 0; i < 3; ++i) {
    w::Frame &f = gui.begin_frame();
    ImGui::Begin("Main");
    if (i == 0)
      ImGui::SetKeyboardFocusHere();
    w::widgets::text_input(f, "Name", text);
    ImGui::End();
    gui.end_frame();
  }
  // The bytes are "a", a four-byte sequence for a character above U+FFFF, a two-byte é and 0xFF,
  // which cannot occur in UTF-8. The middle character and the stray byte are dropped without
  // losing the é that stands between them.
  gui.inject(InputEvent::text_input("a\xF0\x9F\x98\x80\xC3\xA9\xFF"));
  w::Frame &f = gui.begin_frame();
  ImGui::Begin("Main");
  w::widgets::text_input(f, "Name", text);
  ImGui::End();
  gui.end_frame();
  EXPECT_EQ(text, "a\xC3\xA9");
}

TEST(WidgetTree, RecordsRolesLabelsRectanglesAndNeverAPassword) {
  w::HeadlessGui gui;
  std::string name = "Ada";
  std::string password = "hunter2";
  bool check = true;
  float value = 0.5f;
  w::Frame &f = gui.begin_frame();
  ImGui::SetNextWindowPos(ImVec2(10, 20));
  ImGui::Begin("Main");
  w::widgets::label(f, "Hello");
  // In ImGui labels the part from ## on goes into the widget's identity but is not displayed, so
  // the tree is expected to carry the plain "OK".
  w::widgets::button(f, "OK##ok");
  w::widgets::checkbox(f, "Remember", check);
  w::widgets::text_input(f, "Name", name);
  w::widgets::text_input(f, "Password", password, true);
  w::widgets::slider(f, "Zoom", value, 0, 1, 0.1f);
  ImGui::End();
  const auto nodes = f.tree().nodes();
  gui.end_frame();
  // The checks below index the nodes in drawing order, so a wrong count has to stop the test here
  // before an index runs past the end.
  ASSERT_EQ(nodes.size(), 6u);
  EXPECT_EQ(nodes[0].role, w::Role::Label);
  EXPECT_NE(nodes[0].id, 0u);
  EXPECT_EQ(nodes[1].label, "OK");
  EXPECT_EQ(nodes[1].role, w::Role::Button);
  // The window was placed at x = 10, so a button measured from the window's corner and not from
  // the screen's could come out below that.
  EXPECT_GE(nodes[1].rect.min.x, 10);
  EXPECT_GT(nodes[1].rect.width(), 0);
  EXPECT_GT(nodes[1].rect.min.y, nodes[0].rect.min.y);
  EXPECT_TRUE(nodes[2].states.toggled);
  EXPECT_EQ(nodes[3].text, "Ada");
  EXPECT_EQ(nodes[4].role, w::Role::PasswordInput);
  // The node keeps its role, so a screen reader can announce a password field, but the typed
  // characters must not get into the tree.
  EXPECT_TRUE(nodes[4].text.empty());
  ASSERT_TRUE(nodes[5].value.has_value());
  EXPECT_DOUBLE_EQ(nodes[5].value->maximum, 1);
  EXPECT_EQ(nodes[5].orientation, w::Orientation::Horizontal);
  // A set drops duplicates, so equal sizes prove that the ids are distinct. Requests are addressed
  // by id, and two widgets sharing one could not be told apart.
  std::set<w::WidgetId> ids;
  for (const auto &n : nodes)
    ids.insert(n.id);
  EXPECT_EQ(ids.size(), nodes.size());
}

TEST(WidgetTree, AccessibilityClickReachesTheButtonAsAPrimaryClick) {
  w::HeadlessGui gui;
  int clicks = 0;
  w::WidgetId id = 0;
  float value = 0.5f;
  for (int i = 0; i < 3; ++i) {
    w::Frame &f = gui.begin_frame();
    ImGui::Begin("Main");
    if (w::widgets::button(f, "Go"))
      ++clicks;
    w::widgets::slider(f, "Zoom", value, 0, 1, 0.25f);
    ImGui::End();
    id = f.tree().find_label("Go")->id;
    // The requests go in once, after the widgets have been drawn and their ids are known, and a
    // later frame answers them. The frames left over would reveal a request that was answered
    // twice: two clicks, or a slider at 1 instead of 0.5 + 0.25 = 0.75.
    if (i == 0) {
      gui.inject(InputEvent::access(id, w::AccessAction::Click));
      gui.inject(InputEvent::access(f.tree().find_label("Zoom")->id, w::AccessAction::Increment));
    }
    gui.end_frame();
  }
  EXPECT_EQ(clicks, 1);
  EXPECT_FLOAT_EQ(value, 0.75f);
}

// The toolkit scrolls five font heights a wheel unit; the binding scales a line to the chosen
// points per line.
TEST(Binding, WheelLineScrollsTheChosenPoints) {
  for (float points : {20.0f, 40.0f, 80.0f}) {
    SCOPED_TRACE(points);
    w::HeadlessGui gui;
    // A scroll position is not negative, so -1 cannot pass for a measured value.
    float scroll = -1;
    for (int i = 0; i < 4; ++i) {
      w::Frame &f = gui.begin_frame();
      // With the 13-point default font one wheel unit is 65 points, so a line of 20 points has to
      // reach the toolkit as about 0.31 of a unit, and one of 80 points as about 1.23.
      f.set_points_per_wheel_line(points);
      ImGui::SetNextWindowPos(ImVec2(0, 0));
      ImGui::SetNextWindowSize(ImVec2(400, 300));
      ImGui::Begin("Scroll");
      // Content far taller than the 300-point window gives it room to scroll; otherwise the
      // position would stay at 0 whatever the wheel did.
      ImGui::Dummy(ImVec2(10, 5000));
      scroll = ImGui::GetScrollY();
      ImGui::End();
      // The pointer has to be over the window, as the wheel scrolls what lies under it. Two more
      // frames follow so that the scroll can take effect, and the value read in the last one
      // counts.
      if (i == 1) {
        gui.inject(InputEvent::pointer_moved({100, 100}));
        gui.inject(InputEvent::wheel({0, -1}, w::WheelUnit::Line));
      }
      gui.end_frame();
    }
    EXPECT_NEAR(scroll, points, 0.5f);
  }
}

// The shapes the window system lacks are drawn: each has a visible outline and fill, its hot
// spot on the picture, and the two diagonals mirror each other.
TEST(Cursors, DrawnShapesCoverTheMissingStandardOnes) {
  using w::DrawnCursor;
  EXPECT_EQ(w::drawn_cursor_for(ImGuiMouseCursor_ResizeAll), DrawnCursor::ResizeAll);
  EXPECT_EQ(w::drawn_cursor_for(ImGuiMouseCursor_ResizeNESW), DrawnCursor::ResizeNesw);
  EXPECT_EQ(w::drawn_cursor_for(ImGuiMouseCursor_ResizeNWSE), DrawnCursor::ResizeNwse);
  EXPECT_EQ(w::drawn_cursor_for(ImGuiMouseCursor_NotAllowed), DrawnCursor::NotAllowed);
  EXPECT_EQ(w::drawn_cursor_for(w::cursor_grab), DrawnCursor::Grab);
  EXPECT_EQ(w::drawn_cursor_for(w::cursor_grabbing), DrawnCursor::Grabbing);
  // For these shapes the lookup comes back empty, which leaves them to the window system's own
  // cursors.
  for (int c : {int{ImGuiMouseCursor_Arrow}, int{ImGuiMouseCursor_TextInput},
                int{ImGuiMouseCursor_ResizeNS}, int{ImGuiMouseCursor_ResizeEW},
                int{ImGuiMouseCursor_Hand}, int{w::cursor_crosshair}})
    EXPECT_FALSE(w::drawn_cursor_for(c));
  for (auto shape : {DrawnCursor::ResizeAll, DrawnCursor::ResizeNesw, DrawnCursor::ResizeNwse,
                     DrawnCursor::NotAllowed, DrawnCursor::Grab, DrawnCursor::Grabbing}) {
    SCOPED_TRACE(static_cast<int>(shape));
    const auto b = w::cursor_bitmap(shape);
    ASSERT_EQ(b.image.width, 16);
    ASSERT_EQ(b.image.height, 16);
    ASSERT_EQ(b.image.rgba.size(), 16u * 16u * 4u);
    int black = 0, white = 0;
    for (std::size_t i = 0; i < b.image.rgba.size(); i += 4) {
      // Fully transparent pixels belong to neither outline nor fill. Of the rest, red 0 counts as
      // black and anything else as white.
      if (b.image.rgba[i + 3] == 0)
        continue;
      (b.image.rgba[i] == 0 ? black : white) += 1;
    }
    EXPECT_GT(black, 10);
    EXPECT_GT(white, 5);
    // Four bytes a pixel, row by row, with alpha last: a hot spot at x 7, y 8 would be pixel 135
    // and its alpha byte 543. It has to be opaque, so that the point that clicks is on the drawn
    // shape.
    EXPECT_EQ(b.image.rgba[static_cast<std::size_t>((b.hot_y * 16 + b.hot_x) * 4 + 3)], 255);
  }
  const auto nesw = w::cursor_bitmap(DrawnCursor::ResizeNesw).image;
  const auto nwse = w::cursor_bitmap(DrawnCursor::ResizeNwse).image;
  // Column x of one picture is compared with column 15 - x of the other, so 0 meets 15. Alpha
  // alone is compared, which covers the shape but not its colours.
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 16; ++x)
      EXPECT_EQ(nesw.rgba[static_cast<std::size_t>((y * 16 + x) * 4 + 3)],
                nwse.rgba[static_cast<std::size_t>((y * 16 + 15 - x) * 4 + 3)]);
}

// Tabs, menu items, splitters and scroll areas record their nodes and answer requests.
TEST(WidgetTree, TabsMenusSplittersAndScrollAreasAnswerRequests) {
  w::HeadlessGui gui;
  int opened = 0;
  float width = 200;
  std::string shown_tab;
  std::optional<w::WidgetNode> area;
  for (int i = 0; i < 4; ++i) {
    w::Frame &f = gui.begin_frame();
    ImGui::SetNextWindowPos(ImVec2(0, 0));
    ImGui::SetNextWindowSize(ImVec2(600, 500));
    ImGui::Begin("Main", nullptr, ImGuiWindowFlags_MenuBar);
    if (ImGui::BeginMenuBar()) {
      if (ImGui::BeginMenu("File")) {
        if (w::widgets::menu_item(f, "Open", "Ctrl+O"))
          ++opened;
        ImGui::EndMenu();
      }
      ImGui::EndMenuBar();
    }
    if (ImGui::BeginTabBar("Pages")) {
      for (const char *tab : {"First", "Second"}) {
        if (w::widgets::begin_tab(f, tab)) {
          shown_tab = tab;
          ImGui::EndTabItem();
        }
      }
      ImGui::EndTabBar();
    }
    w::widgets::splitter(f, "Divider", w::Orientation::Horizontal, width, 100, 400, 25, {6, 100});
    w::widgets::begin_scroll_area(f, "List", {200, 100});
    // Fifty lines are far taller than the 100-point area, so there is something to scroll.
    for (int line = 0; line < 50; ++line)
      ImGui::Text("Line %d", line);
    w::widgets::end_scroll_area(f, "List");
    ImGui::End();
    const w::WidgetTree &tree = f.tree();
    // The lookups further down are dereferenced at once, so all four nodes must be known to exist
    // first.
    const bool complete = tree.find_label("First") && tree.find_label("Second") &&
                          tree.find_label("Divider") && tree.find_label("List");
    if (!complete) {
      for (const auto &n : tree.nodes())
        ADD_FAILURE() << "node " << n.label;
      // FAIL returns from the test, so the frame is closed before it.
      gui.end_frame();
      FAIL() << "a node is missing";
    }
    EXPECT_EQ(tree.find_label("First")->role, w::Role::Tab);
    EXPECT_EQ(tree.find_label("Divider")->role, w::Role::Splitter);
    EXPECT_EQ(tree.find_label("List")->role, w::Role::ScrollArea);
    // Stored as a node of its own and not as a pointer into the tree, because it is read again
    // after the loop, when this frame is gone.
    area = *tree.find_label("List");
    if (i == 0) {
      EXPECT_EQ(shown_tab, "First");
      EXPECT_TRUE(tree.find_label("First")->states.selected);
      EXPECT_FALSE(tree.find_label("Open")); // the menu is closed
      gui.inject(InputEvent::access(tree.find_label("Second")->id, w::AccessAction::Click));
      gui.inject(InputEvent::access(tree.find_label("Divider")->id, w::AccessAction::Increment));
      gui.inject(InputEvent::access(area->id, w::AccessAction::Increment));
    }
    gui.end_frame();
  }
  EXPECT_EQ(shown_tab, "Second");
  // One increment adds the splitter's step of 25 to the starting 200, well inside its limits of
  // 100 and 400.
  EXPECT_FLOAT_EQ(width, 225);
  ASSERT_TRUE(area && area->value);
  EXPECT_FLOAT_EQ(static_cast<float>(area->value->value), 40);
  // The end of the range lies beyond 40, so the 40 above is a full step and not a scroll cut short
  // at the bottom.
  EXPECT_GT(area->value->maximum, 40);
  EXPECT_EQ(opened, 0);

  // A menu item drawn in an open menu answers a click request.
  w::HeadlessGui menu_gui;
  // The popup is opened in the first frame, its item is asked to click in the second and answers
  // in the third. The counter still stands at 0 from the menu that stayed closed, so it must end
  // at 1.
  for (int i = 0; i < 3; ++i) {
    w::Frame &f = menu_gui.begin_frame();
    ImGui::Begin("Main");
    if (i == 0)
      ImGui::OpenPopup("Menu");
    if (ImGui::BeginPopup("Menu")) {
      if (w::widgets::menu_item(f, "Open", "Ctrl+O"))
        ++opened;
      if (i == 1) {
        const auto *item = f.tree().find_label("Open");
        ASSERT_TRUE(item);
        EXPECT_EQ(item->role, w::Role::MenuItem);
        EXPECT_EQ(item->text, "Ctrl+O"); // the shortcut drawn at the row's end
        menu_gui.inject(InputEvent::access(item->id, w::AccessAction::Click));
      }
      ImGui::EndPopup();
    }
    ImGui::End();
    menu_gui.end_frame();
  }
  EXPECT_EQ(opened, 1);
}

namespace {

// Keeps the order of arrival, so callers can check the sequence and not just which kinds came.
std::vector<InputEvent::Kind> clipboard_events(const w::Frame &f) {
  std::vector<InputEvent::Kind> out;
  for (const auto &e : f.input().events) {
    if (e.kind == InputEvent::Kind::Copy || e.kind == InputEvent::Kind::Cut ||
        e.kind == InputEvent::Kind::Paste)
      out.push_back(e.kind);
  }
  return out;
}

} // namespace

// Command+C, X and V arrive as copy, cut and paste events, not as key presses, while no text
// field has keyboard focus; with one focused they stay keys for the field's own clipboard.
TEST(Binding, CopyCutAndPasteShortcutsBecomeEventsOutsideTextFields) {
  w::Modifiers command;
  command.command = command.ctrl = true;
  for (bool typing : {false, true}) {
    SCOPED_TRACE(typing ? "text field focused" : "no text field");
    w::HeadlessGui gui;
    std::string text = "hello";
    auto draw = [&](w::Frame &f, bool focus) {
      ImGui::SetNextWindowPos(ImVec2(0, 0));
      ImGui::Begin("Main");
      if (focus)
        ImGui::SetKeyboardFocusHere();
      if (typing)
        w::widgets::text_input(f, "Name", text);
      ImGui::End();
    };
    for (int i = 0; i < 3; ++i) {
      w::Frame &f = gui.begin_frame();
      draw(f, i == 0);
      gui.end_frame();
    }
    for (Key k : {Key::C, Key::X, Key::V}) {
      gui.inject(InputEvent::key_event(k, true, command));
      gui.inject(InputEvent::key_event(k, false, command));
    }
    std::vector<InputEvent::Kind> seen;
    bool any_key = false;
    // As a release waits for the frame after its press, three presses and releases need up to four
    // frames. Six leave some to spare, and the results are gathered over all of them.
    for (int i = 0; i < 6; ++i) {
      w::Frame &f = gui.begin_frame();
      const auto kinds = clipboard_events(f);
      seen.insert(seen.end(), kinds.begin(), kinds.end());
      for (Key k : {Key::C, Key::X, Key::V})
        any_key |= f.key_pressed(k, command);
      draw(f, false);
      gui.end_frame();
    }
    if (typing) {
      EXPECT_TRUE(seen.empty());
      EXPECT_TRUE(any_key);
    } else {
      EXPECT_EQ(seen, (std::vector{InputEvent::Kind::Copy, InputEvent::Kind::Cut,
                                   InputEvent::Kind::Paste}));
      EXPECT_FALSE(any_key);
    }
  }
}

// Held modifiers beyond Command (Command+Shift+C), a repeat and a plain C stay key presses.
TEST(Binding, OtherPressesOfCStayKeys) {
  w::Modifiers shifted;
  shifted.command = shifted.ctrl = shifted.shift = true;
  w::Modifiers command;
  command.command = command.ctrl = true;
  struct Case {
    InputEvent event;
    const char *name;
  };
  // Each of these comes close to the copy shortcut but differs in one respect: an extra modifier,
  // no modifier, or the repeat flag set by the last argument.
  const Case cases[] = {
      {InputEvent::key_event(Key::C, true, shifted), "Command+Shift+C"},
      {InputEvent::key_event(Key::C, true, {}), "C"},
      {InputEvent::key_event(Key::C, true, command, true), "a repeat"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    w::HeadlessGui gui;
    gui.begin_frame();
    gui.end_frame();
    gui.inject(c.event);
    w::Frame &f = gui.begin_frame();
    EXPECT_TRUE(clipboard_events(f).empty());
    // Finding no clipboard event is not enough, as a press lost on the way would pass that too.
    // The key event itself must be in the list.
    EXPECT_TRUE(std::ranges::any_of(f.input().events, [](const InputEvent &e) {
      return e.kind == InputEvent::Kind::Key && e.key == Key::C;
    }));
    gui.end_frame();
  }
}

// Keys are named by what the layout prints on them: "+" is its own key wherever it sits.
TEST(Binding, PlusEqualsAndMinusComeFromTheLayout) {
  struct Case {
    Key position;
    const char *name;
    Key want;
  };
  // The printed name decides for punctuation, so the key at US "]" becomes Plus where it prints
  // "+". A punctuation key printing something unknown becomes None and not its US meaning, which
  // would fire the wrong shortcut. Letters ignore the name, and a missing name falls back to the
  // position.
  const Case cases[] = {
      {Key::Equals, "=", Key::Equals},     // US layout
      {Key::RightBracket, "+", Key::Plus}, // German layout
      {Key::Slash, "-", Key::Minus},       // German layout
      {Key::Equals, "\xC2\xB4", Key::None}, // the German acute accent where US has "="
      {Key::Minus, "\xC3\x9F", Key::None},  // the German sharp s where US has "-"
      {Key::A, "q", Key::A},               // letters keep their positions
      {Key::Up, nullptr, Key::Up},         // keys without a printed name
      {Key::Equals, nullptr, Key::Equals},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name ? c.name : "(no name)");
    EXPECT_EQ(w::logical_key(c.position, c.name), c.want);
  }
}

// The deadlines a loop would wake for, in order, taking each as a frame at that moment.
std::vector<std::chrono::milliseconds> frames_for(w::RedrawDeadlines deadlines,
                                                  w::Clock::time_point start) {
  // The deadlines came in by value, so dropping them here leaves the caller's set as it was. Each
  // round drops the deadline it has just recorded, which is what ends the loop.
  std::vector<std::chrono::milliseconds> out;
  while (const auto next = deadlines.next()) {
    out.push_back(std::chrono::duration_cast<std::chrono::milliseconds>(*next - start));
    deadlines.drop_due(*next);
  }
  return out;
}

TEST(RedrawDeadlines, RepeatedRequestsStayOneDeadlineAndOneOffsAreKept) {
  using std::chrono::milliseconds;
  struct Ask {
    int at_ms, delay_ms;
  };
  struct Case {
    const char *name;
    std::vector<Ask> asks;
    std::vector<milliseconds> frames;
  };
  std::vector<Ask> every_frame; // 250 ms asked again in each of ten frames 20 ms apart
  // The last of the ten requests is made at 180 ms, so the one deadline that remains is 180 + 250
  // = 430 ms.
  for (int t = 0; t < 200; t += 20)
    every_frame.push_back({t, 250});
  std::vector<Ask> with_one_off = every_frame;
  with_one_off.push_back({0, 1000});
  // Merging keeps the later moment: 400 and 450 ms become a single frame at 450. The gap alone
  // does not decide it, since 30 and 40 ms stay apart although they are closer together; add is
  // given the delay as well as the moment.
  const Case cases[] = {
      {"asked again every frame", every_frame, {milliseconds(430)}},
      {"a one-off behind a repeated one", with_one_off, {milliseconds(430), milliseconds(1000)}},
      {"a later one-off does not push a short one", {{0, 30}, {0, 40}}, {milliseconds(30), milliseconds(40)}},
      {"close enough to share a frame", {{0, 400}, {50, 400}}, {milliseconds(450)}},
      {"asked in any order", {{0, 700}, {0, 150}, {0, 300}}, {milliseconds(150), milliseconds(300), milliseconds(700)}},
  };
  // The clock is read once and the rest is arithmetic on that moment, so the test does not sleep
  // or depend on how fast it runs.
  const auto start = w::Clock::now();
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    w::RedrawDeadlines deadlines;
    for (const Ask &a : c.asks)
      deadlines.add(start + milliseconds(a.at_ms + a.delay_ms), milliseconds(a.delay_ms));
    EXPECT_EQ(frames_for(deadlines, start), c.frames);
  }
}

TEST(RedrawDeadlines, AFrameServesEveryDeadlineDueAndNoLaterOne) {
  using std::chrono::milliseconds;
  const auto start = w::Clock::now();
  w::RedrawDeadlines deadlines, from_thread;
  deadlines.add(start + milliseconds(100), milliseconds(100));
  from_thread.add(start + milliseconds(200), milliseconds(200));
  from_thread.add(start + milliseconds(900), milliseconds(900));
  // Moves both deadlines over and leaves the source empty, so a request handed across is not
  // served twice.
  deadlines.take_from(from_thread);
  EXPECT_FALSE(from_thread.next().has_value());
  // The boundary is inclusive: not due at 99 ms, due at exactly 100.
  EXPECT_FALSE(deadlines.due(start + milliseconds(99)));
  EXPECT_TRUE(deadlines.due(start + milliseconds(100)));
  deadlines.drop_due(start + milliseconds(100));
  EXPECT_EQ(deadlines.next(), start + milliseconds(200));
  // A frame that comes late, at 210 ms, still serves the deadline of 200 and leaves the one at 900
  // alone.
  deadlines.drop_due(start + milliseconds(210));
  EXPECT_EQ(deadlines.next(), start + milliseconds(900));
}
