#pragma once
// What the right panel's header and tab bodies ask for while they draw. The frame carries the
// requests out after drawing, in a fixed order, so that no body changes state mid-frame.
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "folvex/engine/edit.h"
#include "folvex/render/inspect/inspect.h"
#include "folvex/ui/files/types.h"

namespace folvex_ui::panels {

// The one navigation of a frame.
struct NavRequest {
  enum class Kind : std::uint8_t { GoToPage, GoToDest, ShowRect };
  Kind kind = Kind::GoToPage;
  std::size_t page = 0;
  folvex_render::inspect::DestView dest;  // GoToDest
  std::array<float, 4> rect{};            // ShowRect
};

// One frame's request slots; the last write of a slot in a frame wins.
struct PanelRequests {
  bool close = false;
  std::optional<folvex_engine::Edit> edit;
  std::optional<std::string> command;
  std::optional<files::BookmarkAction> bookmark;
  // Read by the bookmark rows of the same frame, never carried out afterwards.
  std::optional<std::uint32_t> bookmark_expand;
  std::optional<NavRequest> navigation;
};

}  // namespace folvex_ui::panels
