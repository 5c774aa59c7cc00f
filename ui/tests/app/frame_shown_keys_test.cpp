// Every shortcut the menus show runs its command: the keys are read back from the shown text
// ("Ctrl+Shift+S", "Ctrl+H"), not from the table's modifiers, and pressed as the user would.
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "folvex/engine/commands.h"
#include "../support/frame_test_support.h"

namespace {

using namespace folvex_ui_tests;
namespace commands = folvex_engine::commands;

struct Keys {
  w::Key key = w::Key::None;
  w::Modifiers held;
};

// The keys of a shown shortcut; the key None when its name is not one of those the table uses.
Keys keys_shown(std::string_view text) {
  Keys out;
  while (true) {
    const auto plus = text.find('+');
    if (plus == std::string_view::npos) break;
    const std::string_view part = text.substr(0, plus);
    if (part == "Ctrl") out.held.ctrl = out.held.command = true;
    if (part == "Shift") out.held.shift = true;
    text.remove_prefix(plus + 1);
  }
  if (text.size() != 1) return out;
  const char c = text[0];
  if (c >= 'A' && c <= 'Z') out.key = static_cast<w::Key>(static_cast<int>(w::Key::A) + (c - 'A'));
  if (c >= '0' && c <= '9') out.key = static_cast<w::Key>(static_cast<int>(w::Key::Num0) + (c - '0'));
  if (c == ',') out.key = w::Key::Comma;
  return out;
}

void type(FrameHarness& h, const Keys& k) {
  if (k.held.ctrl) h.gui.inject(w::InputEvent::key_event(w::Key::Ctrl, true, k.held));
  if (k.held.shift) h.gui.inject(w::InputEvent::key_event(w::Key::Shift, true, k.held));
  h.gui.inject(w::InputEvent::key_event(k.key, true, k.held));
  h.gui.inject(w::InputEvent::key_event(k.key, false, k.held));
  if (k.held.shift) h.gui.inject(w::InputEvent::key_event(w::Key::Shift, false, {}));
  if (k.held.ctrl) h.gui.inject(w::InputEvent::key_event(w::Key::Ctrl, false, {}));
}

TEST(FrameShownKeys, EveryShownShortcutRunsItsCommand) {
  FrameHarness h;
  h.start();
  h.open(corpus_file("minimal-1.pdf"));  // most shortcuts need a document
  std::size_t tried = 0;
  for (const commands::CommandSpec& spec : commands::COMMANDS) {
    if (!spec.shortcut) continue;
    const std::string shown = spec.shortcut->label(false);
    SCOPED_TRACE(std::string(spec.id) + " shown as " + shown);
    const Keys k = keys_shown(shown);
    ASSERT_NE(k.key, w::Key::None);
    h.executed.clear();
    h.app.toast.reset();
    const bool refused = h.app.refusal(spec.id).has_value();  // nothing to undo, say
    type(h, k);
    for (int i = 0; i < 8; ++i) h.frame();
    if (refused) {
      EXPECT_TRUE(h.executed.empty());
      EXPECT_TRUE(h.app.toast) << "the press reached the command, which said why not";
    } else {
      EXPECT_EQ(h.executed, (std::vector<std::string>{std::string(spec.id)}));
    }
    ++tried;
  }
  EXPECT_GT(tried, 10u);
}

}  // namespace
