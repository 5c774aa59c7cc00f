#pragma once
// The JavaScript Console and the Document JavaScripts editor: their state, their bodies inside
// the dialog host and the row of pill buttons that they and the Preferences dialog share.
#include <cstddef>
#include <cstdint>
#include <deque>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace folvex_platform::window {
class Frame;
}
namespace folvex_ui {
class FolvexApp;
}

namespace folvex_ui::js_ui {

// Lines the console keeps: scripts that print on every edit would otherwise grow the output (and
// the time to draw it) without end. Older lines are dropped first.
inline constexpr std::size_t console_line_limit = 10000;
// Shown above the kept lines once older ones were dropped.
inline constexpr std::string_view dropped_line = "Earlier lines were dropped";

// The console of the whole application, not of one document.
struct JsConsole {
  std::string input;  // what is typed; running does not clear it
  // Oldest first, at most console_line_limit lines.
  std::deque<std::string> output;
  std::size_t dropped = 0;  // lines dropped from the front since the last clear
  std::size_t followed = 0; // lines shown when the output last scrolled to its end

  void append(std::string line);
  void clear();
};

// The document-level script being edited.
struct DocJsDraft {
  std::string name;
  std::string source;
};

// One document-level script: its name in the name tree and its source.
struct NamedScript {
  std::string name;
  std::string source;
  bool operator==(const NamedScript&) const = default;
};

// The active document's scripts as last read, so that a frame of the dialog does not walk the
// name tree again: read again only when the document, its editable state or its change count
// differs from the reading's.
struct ListedScripts {
  std::uint64_t doc = 0;
  const void* editor = nullptr;
  std::uint64_t changes = 0;
  bool read = false;
  std::vector<NamedScript> scripts;
};

// One row of pill buttons: the primary one emphasised, then the others, each label translated
// for display. The untranslated label of the button clicked this frame, or none.
std::optional<std::string_view> buttons(folvex_platform::window::Frame& frame,
                                        std::string_view primary,
                                        std::initializer_list<std::string_view> others);

// The dialog bodies; each answers whether its "Close" was clicked.
bool console_body(folvex_platform::window::Frame& frame, FolvexApp& app);
bool document_js_body(folvex_platform::window::Frame& frame, FolvexApp& app);


}  // namespace folvex_ui::js_ui
