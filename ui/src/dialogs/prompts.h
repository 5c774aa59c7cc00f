#pragma once
// The prompts the hub stacks under the active dialog. Each draws inside the modal the hub began
// for it and says whether that modal closes; what it answered is carried out by `after`, once
// every modal of the frame has ended.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "folvex/platform/window_frame.h"

namespace folvex_ui {
class FolvexApp;
}

namespace folvex_ui::dialogs::prompts {

struct Drawn {
  bool close = false;           // the prompt's modal closes this frame
  std::function<void()> after;  // its answer, carried out after the modals
};

inline constexpr const char* password_id = "Password required##password-prompt";
inline constexpr const char* save_id = "Save changes##save-prompt";
inline constexpr const char* link_id = "Open link##link-prompt";
inline constexpr const char* update_id = "Check for updates##update-dialog";
inline constexpr const char* owner_password_id = "Permissions password##owner-prompt";
inline constexpr float password_width = 400, save_width = 420, link_width = 460, update_width = 420,
                       owner_password_width = 420;

// A password prompt's body: the heading and the answering button (English), the text shown and
// the last error (English), if any.
struct PasswordBody {
  const char* heading;
  std::string text;
  const std::optional<std::string>& message;
  const char* button;
};
enum class Answer : std::uint8_t { None, Submit, Cancel };
// Draws the body with its masked field bound to `typed`; the answer of this frame.
Answer password_body(folvex_platform::window::Frame& frame, const PasswordBody& body,
                     std::string& typed, bool& field_focus_due, bool topmost);

Drawn password(FolvexApp& app, folvex_platform::window::Frame& frame, bool topmost);
Drawn save(FolvexApp& app, folvex_platform::window::Frame& frame, bool topmost);
Drawn link(FolvexApp& app, folvex_platform::window::Frame& frame, bool topmost);
Drawn update(FolvexApp& app, folvex_platform::window::Frame& frame, bool topmost);
// The permissions password of the active document, above every other modal.
Drawn owner_password(FolvexApp& app, folvex_platform::window::Frame& frame, bool topmost);

// Whether the save prompt is to be drawn this frame: a close request with a tab to ask about.
// Without one the request is resolved at once (Don't save), as often as it comes back.
bool settle_close_request(FolvexApp& app, folvex_platform::window::Frame& frame);

}  // namespace folvex_ui::dialogs::prompts
