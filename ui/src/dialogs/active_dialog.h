#pragma once
// The active dialog in the hub's frame: the Properties drafts made or dropped, the width, the
// dialog's restyled widgets, its body and the shared footer; then, after the modals, its outcome
// carried out.
#include "folvex/platform/window_frame.h"
#include "folvex/ui/app/app_types.h"
#include "dialogs/prompts.h"

namespace folvex_ui {
class FolvexApp;
}

namespace folvex_ui::dialogs {

inline constexpr const char* active_dialog_id = "Dialog##folvex-dialog";

class ActiveDialog {
 public:
  // Drops the Properties drafts when no dialog is open and makes them for Properties.
  explicit ActiveDialog(FolvexApp& app);
  bool pending() const { return drawn_.has_value(); }
  float width() const;
  // Draws the body inside the begun modal; its `after` carries the outcome out.
  prompts::Drawn draw(folvex_platform::window::Frame& frame, bool topmost);

 private:
  FolvexApp& app_;
  std::optional<Dialog> drawn_;  // the case read before the modal
};

}  // namespace folvex_ui::dialogs
