#pragma once
// What the right panel's header and tab bodies ask for while they draw. The frame carries the
// requests out after drawing, in a fixed order, so that no body changes state mid-frame.
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "folvex/engine/edit.h"
#include "folvex/ui/a11y_ui/a11y_ui.h"
#include "folvex/render/inspect/inspect.h"
#include "folvex/ui/compare_ui/compare.h"
#include "folvex/ui/files/types.h"
#include "folvex/ui/prepare/prepare_view.h"
#include "folvex/ui/sign_ui/panel.h"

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
  // The document tabs: a field's properties to open, a layer's wanted visibility and an
  // attachment to open (true) or save, a signature row's and the comparison's requests.
  std::optional<prepare::Target> field_props;
  std::optional<std::pair<std::size_t, bool>> layer;
  std::optional<std::pair<std::size_t, bool>> attachment;
  std::optional<sign_ui::PanelAction> signature;
  std::optional<compare_ui::CompareAction> comparison;
  a11y_ui::A11yAction a11y;
};

}  // namespace folvex_ui::panels
