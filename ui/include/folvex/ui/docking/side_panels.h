#pragma once
// The application's view of its two side panels, shared with the docking workspace: whether the
// tools pane is open, which inspector tab is chosen, and the panels waiting to be revealed.
#include <cstdint>
#include <optional>
#include <vector>

#include "folvex/ui/docking/panel.h"

namespace folvex_ui {

// The workspace mode, written "all", "read", "edit", "convert", "sign".
enum class Mode : std::uint8_t { AllTools, Read, Edit, Convert, Sign };

// The inspector's tab.
enum class RightPanel : std::uint8_t {
  Comments,
  Bookmarks,
  Pages,
  Fields,
  Layers,
  Attachments,
  Signatures,
  Accessibility,
  Search,
  Compare,
};

namespace docking {

struct SidePanels {
  bool left_open = true;                   // the tools pane is shown
  std::optional<RightPanel> right;         // the inspector's tab; none: the inspector is hidden
  std::optional<RightPanel> saved_right;   // the tab to come back to after reading mode
  bool comments_closed = false;            // the user closed the inspector on its comments
  Mode mode = Mode::AllTools;
  std::vector<Panel> reveals;              // panels to activate at the next frame, in order
  // A narrow window: the side pane folded away so that the page keeps its width (the stored
  // layout keeps it), and the one revealed last, which stays when only one fits. Not stored.
  std::optional<Panel> folded;
  std::optional<Panel> last_revealed;
};

}  // namespace docking

}  // namespace folvex_ui
