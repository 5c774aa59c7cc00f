#pragma once
// The page organiser, drawn by the document area in place of the pages while a view's
// `organize` flag is set: the toolbar, the thumbnail grid with its insertion buttons, and the
// frame around them (keys, grid zoom, file-drop gap, grid thumbnails).
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "folvex/engine/edit.h"
#include "folvex/ui/canvas/doc_view.h"
#include "folvex/ui/canvas/organize_geometry.h"
#include "folvex/ui/look/theme.h"

namespace folvex_platform::window {
class Frame;
}
namespace folvex_render::inspect {
struct DocInfo;
}
namespace folvex_ui::canvas {

// One grid frame's inputs, prepared by the organiser frame.
struct GridInput {
  const folvex_render::inspect::DocInfo* info = nullptr;
  Vec2 cell;
  bool may_organise = false;
  bool autoscroll = false;  // while it runs the grid takes no pointer input
  Vec2 autoscroll_delta;
  std::optional<std::pair<std::size_t, float>> reveal;  // page, offset in points
  bool drag_released = false;  // the primary button went up while a drag was on
  theme::Tokens tokens;
  float pixels_per_point = 1;
};

// What the grid hands back.
struct GridOutput {
  std::vector<GridCell> cells;                           // drawn, in drawing order
  std::vector<std::pair<std::size_t, float>> wanted;     // page, wanted width in pixels
  std::vector<folvex_render::raster::RenderRequest> requests;
  std::optional<std::size_t> open_page;                  // double-clicked
  std::optional<folvex_engine::Edit> edit;               // "Move page" after a drop
  Rect visible;                                          // the scroll area's visible rectangle
};

// The grid, drawn at the cursor of the scroll area it is the content of.
void organize_grid(folvex_platform::window::Frame& frame, DocView& view, const GridInput& in,
                   GridOutput& out);

// A round plus button centred on `centre` that draws a `line` high accent bar under the
// pointer; true when clicked (also by an accessibility click).
bool gap_button(folvex_platform::window::Frame& frame, std::uint64_t salt, std::string_view tooltip,
                const theme::Tokens& tokens, Vec2 centre, float line);

struct ToolbarInput {
  const folvex_render::inspect::DocInfo* info = nullptr;
  bool may_organise = false;
  bool unsaved = false;
  std::vector<std::size_t> targets;  // ascending, never empty for a document with pages
};

// The toolbar row; the edit it asks for, if any (requests and the zoom go into the view).
std::optional<folvex_engine::Edit> organize_toolbar(folvex_platform::window::Frame& frame,
                                                    DocView& view, const ToolbarInput& in);

// The toolbar's "Insert blank page": after the last target, of its box's size.
folvex_engine::Edit blank_page_edit(const folvex_render::inspect::DocInfo& info,
                                    std::span<const std::size_t> targets);
// The selection menu's entries: 0 all, 1 odd-numbered, 2 even-numbered, 3 landscape,
// 4 portrait, 5 none; the view's selection becomes the result.
void select_kind(DocView& view, const folvex_render::inspect::DocInfo& info, int kind);

// The organiser's keys of one frame: Delete or Backspace queue "Delete page" of the targets
// (not when they are every page), then Escape clears the selection.
struct OrganizeKeys {
  bool erase = false, escape = false;
};
std::optional<folvex_engine::Edit> organize_keys(DocView& view, OrganizeKeys keys);

}  // namespace folvex_ui::canvas
