// The save-before-close prompt: which tab it asks about, the heading with the document's name,
// and Don't save / Cancel / Save. While it is the topmost modal, Escape, Enter and the Don't-save
// keys are answered by the frame's keys before this is drawn; a click on the backdrop cancels.
#include <imgui.h>

#include <fmt/format.h>

#include <optional>
#include <vector>

#include "folvex/platform/window_widgets.h"
#include "folvex/ui/app.h"
#include "folvex/ui/canvas/doc_view.h"
#include "folvex/ui/dialogs/dialogs.h"
#include "folvex/ui/i18n/i18n.h"
#include "folvex/ui/look/widgets.h"
#include "base/utf8.h"
#include "dialogs/modal.h"
#include "dialogs/prompts.h"
#include "home/home_draw.h"

namespace folvex_ui::dialogs {

namespace w = folvex_platform::window;
using home::draw::label;
using home::draw::space;

namespace {

// The session's record of the document the pending request asks about, or null.
const folvex_engine::Document* asked_record(const FolvexApp& app) {
  if (!app.close_prompt) return nullptr;
  const std::optional<std::size_t> tab = asked_tab(app, *app.close_prompt);
  return tab ? app.session.find(app.views[*tab].doc) : nullptr;
}

}  // namespace

std::optional<std::size_t> asked_tab(const FolvexApp& app, const ClosePrompt& request) {
  for (std::size_t i = 0; i < app.views.size(); ++i) {
    const bool fits = request.kind == ClosePrompt::Kind::Tab ? app.views[i].doc == request.document
                                                             : app.has_unsaved_work(i);
    if (fits) return i;
  }
  return std::nullopt;
}

std::string save_prompt_name(std::string_view name) {
  constexpr std::size_t most = 80, head = 59, tail = 20;
  std::vector<std::size_t> at;  // where each character starts
  for (std::size_t i = 0; i < name.size(); i += utf8::decode_at(name, i).length) at.push_back(i);
  if (at.size() <= most) return std::string(name);
  return fmt::format("{}\u2026{}", name.substr(0, at[head]), name.substr(at[at.size() - tail]));
}

bool close_prompt_topmost(const FolvexApp& app) {
  return app.close_prompt && !app.link_prompt && !app.update_window_open && !app.dialog;
}

namespace prompts {

bool settle_close_request(FolvexApp& app, w::Frame& frame) {
  // Each answer closes a tab or ends the request, so this ends within a pass per tab.
  for (std::size_t pass = 0; app.close_prompt && pass <= app.views.size(); ++pass) {
    if (asked_record(app)) return true;
    // Nothing left to ask about: the request finishes at once (a quit then closes the window).
    app.resolve_close(frame, CloseAnswer::DontSave);
  }
  return app.close_prompt && asked_record(app);
}

Drawn save(FolvexApp& app, w::Frame& frame, bool topmost) {
  const theme::Tokens t = theme::Tokens::get();
  const std::string name = asked_record(app)->name;
  const std::string shown = save_prompt_name(name);
  const float right = modal::content_right();
  modal::icon_heading(
      frame, "save",
      i18n::fmt(i18n::t("Save changes to \u201c{name}\u201d before closing?"), {{"name", shown}}),
      16, right, shown != name ? std::string_view(name) : std::string_view());
  space(6);
  label(frame, i18n::t("Your changes will be lost if you don't save them."), theme::body_font,
        t.text_secondary, right);
  space(14);
  // Laid out from the right: Save at the right end, Don't save apart at the left.
  const std::string save(i18n::t("Save")), cancel(i18n::t("Cancel")),
      discard(i18n::t("Don't save"));
  const float row = widgets::pill_width(discard) + 24 + widgets::pill_width(cancel) + 8 +
                    widgets::pill_width(save);
  ImGui::SetCursorScreenPos(ImVec2(right - row, ImGui::GetCursorScreenPos().y));
  std::optional<CloseAnswer> answer;
  if (widgets::pill_button(frame, discard, false).clicked) answer = CloseAnswer::DontSave;
  ImGui::SameLine(0, 24);
  if (widgets::pill_button(frame, cancel, false).clicked) answer = CloseAnswer::Cancel;
  ImGui::SameLine(0, 8);
  if (widgets::pill_button(frame, save, true).clicked) answer = CloseAnswer::Save;
  if (!answer && topmost && modal::asked_to_close(frame)) answer = CloseAnswer::Cancel;
  Drawn drawn;
  drawn.close = answer.has_value();
  if (answer) drawn.after = [&app, &frame, a = *answer] { app.resolve_close(frame, a); };
  return drawn;
}

}  // namespace prompts

}  // namespace folvex_ui::dialogs
