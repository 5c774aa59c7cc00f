// The dialog hub's frame: whatever is pending shows, in a fixed order (the password prompt, the
// save-before-close prompt, the open-link prompt, the update dialog, the active dialog, the
// permissions-password prompt), each begun inside the modal below it, so a later one lies above
// the earlier ones and only the topmost is asked about Escape and the backdrop. What each answered is carried out in the same
// order once every modal of the frame has ended.
#include <imgui.h>
#include <imgui_internal.h>

#include <array>
#include <functional>

#include "folvex/platform/window_frame.h"
#include "folvex/ui/app.h"
#include "folvex/ui/dialogs/dialogs.h"
#include "folvex/ui/home/updates.h"
#include "folvex/ui/i18n/i18n.h"
#include "dialogs/active_dialog.h"
#include "dialogs/modal.h"
#include "dialogs/prompts.h"

namespace folvex_ui::dialogs {

namespace w = folvex_platform::window;

namespace {

struct Layer {
  const char* id;
  float width;
  std::function<prompts::Drawn(bool topmost)> draw;
  bool begun = false;
  prompts::Drawn drawn;
};

bool is_hub_modal(std::string_view name) {
  for (const char* id : {prompts::password_id, prompts::save_id, prompts::link_id,
                         prompts::update_id, active_dialog_id, prompts::owner_password_id})
    if (name == id) return true;
  return false;
}

// Closes the hub's modals that are open at a level no longer theirs: one whose prompt was
// answered elsewhere (a key, the automation channel) or a dialog reset by an opener. Left open
// without being begun, a modal would still block the window beneath it.
void close_stale(const std::array<Layer, 6>& layers, std::size_t count) {
  ImGuiContext& g = *ImGui::GetCurrentContext();
  const int base = g.BeginPopupStack.Size;
  for (int level = base; level < g.OpenPopupStack.Size; ++level) {
    const ImGuiWindow* window = g.OpenPopupStack[level].Window;
    if (!window) continue;  // opened in the last frame, not begun yet
    const std::string_view name = window->Name;
    const std::size_t i = static_cast<std::size_t>(level - base);
    if (i < count && name == layers[i].id) continue;
    // Above the topmost, a pop-up of the topmost's own (a choice list) stays.
    if (i >= count && !is_hub_modal(name)) return;
    ImGui::ClosePopupToLevel(level, true);
    return;
  }
}

}  // namespace

namespace prompts {

Drawn update(FolvexApp& app, w::Frame& frame, bool topmost) {
  bool chosen = false;
  std::optional<std::string> address;
  updates::dialog(frame, theme::Tokens::get(), app.update_state, updates::own_version, chosen,
                  address);
  // Escape, or a click outside the dialog, dismisses it without opening anything.
  if (!chosen && topmost && modal::asked_to_close(frame)) {
    chosen = true;
    address.reset();
  }
  Drawn drawn;
  drawn.close = chosen;
  if (chosen) {
    drawn.after = [&app, address = std::move(address)] {
      app.update_window_open = false;
      if (address) (void)app.open_url(*address);
    };
  }
  return drawn;
}

}  // namespace prompts

std::string yes(bool flag) { return std::string(i18n::t(flag ? "Yes" : "No")); }

void show(FolvexApp& app, w::Frame& frame) {
  // What is pending, bottom to top. The save prompt needs a tab to ask about; without one the
  // close request is answered here and now.
  std::array<Layer, 6> layers;
  std::size_t count = 0;
  if (app.password_prompt)
    layers[count++] = {prompts::password_id, prompts::password_width,
                       [&](bool top) { return prompts::password(app, frame, top); }};
  if (prompts::settle_close_request(app, frame))
    layers[count++] = {prompts::save_id, prompts::save_width,
                       [&](bool top) { return prompts::save(app, frame, top); }};
  if (app.link_prompt)
    layers[count++] = {prompts::link_id, prompts::link_width,
                       [&](bool top) { return prompts::link(app, frame, top); }};
  if (app.update_window_open)
    layers[count++] = {prompts::update_id, prompts::update_width,
                       [&](bool top) { return prompts::update(app, frame, top); }};
  ActiveDialog active(app);
  if (active.pending())
    layers[count++] = {active_dialog_id, active.width(),
                       [&](bool top) { return active.draw(frame, top); }};
  if (app.owner_prompt)
    layers[count++] = {prompts::owner_password_id, prompts::owner_password_width,
                       [&](bool top) { return prompts::owner_password(app, frame, top); }};
  close_stale(layers, count);
  // Each begins inside the one below, so the toolkit stacks them; they end innermost first.
  for (std::size_t i = 0; i < count; ++i) {
    Layer& layer = layers[i];
    layer.begun = modal::begin(layer.id, layer.width);
    if (layer.begun) layer.drawn = layer.draw(i + 1 == count);
  }
  for (std::size_t i = count; i-- > 0;)
    if (layers[i].begun) modal::end(layers[i].drawn.close);
  for (std::size_t i = 0; i < count; ++i)
    if (layers[i].drawn.after) layers[i].drawn.after();
}

}  // namespace folvex_ui::dialogs
