#pragma once
// The floating editor of the open text box, drawn over its page after the page body.
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "folvex/engine/edit.h"
#include "folvex/ui/canvas/page_xform.h"
#include "folvex/ui/content_ui/content_view.h"

namespace folvex_platform::window {
class Frame;
}
namespace folvex_render::inspect {
struct DocInfo;
}

namespace folvex_ui::content_ui {

constexpr float editor_least_font = 8;    // pixels
constexpr float editor_least_width = 60;  // pixels
constexpr float editor_button = 24;       // the check and discard buttons

struct EditorCx {
  ContentView& view;
  const std::vector<Added>& items;
  const folvex_render::inspect::DocInfo& summary;
  const std::vector<std::pair<std::size_t, canvas::PageXform>>& placed;  // the pages drawn
  std::string doc_id;
  bool add_text_tool = false;
};

struct EditorOut {
  std::optional<folvex_engine::Edit> edit;  // replaces the queued edit
  bool leave_tool = false;                  // the check finished the box: back to selecting
};

// The editor's text colour: each component clamped to 0..1, times 255, truncated.
std::array<std::uint8_t, 3> editor_colour(const std::array<double, 3>& colour);

// Draws the open box while its page is drawn; a box whose page is not drawn is kept as it is.
EditorOut editor(folvex_platform::window::Frame& frame, EditorCx& cx);

}  // namespace folvex_ui::content_ui
