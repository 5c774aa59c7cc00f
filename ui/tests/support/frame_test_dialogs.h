#pragma once
// Frames of the dialog hub without a window: the last frame's widgets, clicks and keys sent
// through the harness, and an edited one-page document to close.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "folvex/engine/edit.h"
#include "frame_test_support.h"

namespace folvex_ui_tests {

struct DialogUi {
  FrameHarness h;
  std::vector<w::WidgetNode> nodes;
  folvex_testing::TempDir dir;

  void frames(int n = 2) {
    for (int i = 0; i < n; ++i) h.frame([&](w::Frame& f) { nodes = f.tree().nodes(); });
  }
  // The topmost (last drawn) widget of the role with the label.
  const w::WidgetNode* find(std::string_view label, w::Role role) const {
    for (auto n = nodes.rbegin(); n != nodes.rend(); ++n)
      if (n->label == label && n->role == role) return &*n;
    return nullptr;
  }
  bool shown(std::string_view label) const { return find(label, w::Role::Label) != nullptr; }
  void click(std::string_view label, w::Role role = w::Role::Button) {
    const auto* node = find(label, role);
    ASSERT_TRUE(node) << "no widget " << label;
    h.gui.inject(w::InputEvent::access(node->id, w::AccessAction::Click, 0));
    frames();
  }
  // Gives the topmost field of the label a value, as the automation channel does.
  void set(std::string_view label, std::string text) {
    const auto* node = find(label, w::Role::TextInput);
    ASSERT_TRUE(node) << "no field " << label;
    auto event = w::InputEvent::access(node->id, w::AccessAction::SetValue);
    event.text = std::move(text);
    h.gui.inject(event);
    frames();
  }
  void key(w::Key key) {
    h.gui.inject(w::InputEvent::key_event(key, true));
    h.gui.inject(w::InputEvent::key_event(key, false));
    frames();
  }
  void type(std::string text) {
    h.gui.inject(w::InputEvent::text_input(std::move(text)));
    frames();
  }
  // Opens a copy of the one-page file under `name` and rotates its page.
  std::filesystem::path edited(std::string_view name) {
    const std::filesystem::path path = copy_of_minimal(dir, name);
    h.open(path);
    EXPECT_TRUE(h.app.apply_edit(folvex_engine::edits::RotatePages{{0}, 90})) << toast_text(h.app);
    return path;
  }
};

}  // namespace folvex_ui_tests
