// The composer window: the author and the kind's title, the text field, Cancel and Post.
#include "folvex/ui/comments/composer.h"

#include <imgui.h>
#include <imgui_internal.h>
#include <imgui_stdlib.h>

#include <algorithm>
#include <string>

#include "folvex/platform/window_frame.h"
#include "folvex/platform/window_widgets.h"
#include "folvex/quarn-ui/color.h"
#include "folvex/ui/i18n/i18n.h"
#include "folvex/ui/look/theme.h"
#include "folvex/ui/look/theme_fonts.h"
#include "folvex/ui/look/widgets.h"

namespace folvex_ui::comments {

namespace {

namespace w = folvex_platform::window;

constexpr float composer_padding = 12.0f, composer_rounding = 8.0f;
constexpr float field_height = 84.0f;
constexpr float edge_margin = 8.0f;  // the composer keeps this far from the window's edges

ImU32 straight(theme::Color c) { return quarn_ui::packed_straight(c); }

}  // namespace

// Called each frame, it returns an edit only in the frame in which the text is posted. Buttons and
// keys merely set flags; the composer is closed after the window has ended and the style stacks
// are balanced. Until then c refers into view.composer, which must not be reset.
std::optional<folvex_engine::Edit> composer(w::Frame& frame, CommentView& view, const PageCx* cx,
                                            const CommentPrefs& prefs, std::string_view id) {
  if (!view.composer || !cx || cx->page != view.composer->page) return std::nullopt;
  Composer& c = *view.composer;
  const theme::Tokens tokens = theme::Tokens::get();
  const canvas::Vec2 at = cx->to_screen(c.position);
  // ImGui identifies a window by its name, so the id keeps composers drawn under different ids
  // apart and lets the lookup below find last frame's size.
  const std::string name = "##comment-composer-" + std::string(id);
  // Kept inside the window (by last frame's size), clear of its edges, when the point lies near
  // one.
  ImVec2 pos(at.x + composer_offset, at.y);
  if (const ImGuiWindow* last = ImGui::FindWindowByName(name.c_str())) {
    const ImGuiViewport* screen = ImGui::GetMainViewport();
    const float x0 = screen->WorkPos.x + edge_margin, y0 = screen->WorkPos.y + edge_margin;
    const float x1 = screen->WorkPos.x + screen->WorkSize.x - edge_margin - last->Size.x;
    const float y1 = screen->WorkPos.y + screen->WorkSize.y - edge_margin - last->Size.y;
    // The lower bound is applied last, so in a window too small for the composer the top left
    // corner stays visible. With x0 = 8 and x1 = -20 the result is 8. std::clamp would not allow
    // such crossed bounds.
    pos.x = std::max(std::min(pos.x, x1), x0);
    pos.y = std::max(std::min(pos.y, y1), y0);
  }
  ImGui::SetNextWindowPos(pos);
  ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(composer_padding, composer_padding));
  ImGui::PushStyleVar(ImGuiStyleVar_WindowRounding, composer_rounding);
  ImGui::PushStyleColor(ImGuiCol_WindowBg, straight(tokens.raised));
  ImGui::PushStyleColor(ImGuiCol_Border, straight(tokens.border));
  const ImGuiWindowFlags flags = ImGuiWindowFlags_NoTitleBar | ImGuiWindowFlags_NoResize |
                                 ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoSavedSettings |
                                 ImGuiWindowFlags_AlwaysAutoResize | ImGuiWindowFlags_NoCollapse;
  // Both flags are declared outside the window block because they are acted on after End.
  bool post_now = false, cancel = false;
  if (ImGui::Begin(name.c_str(), nullptr, flags)) {
    // Above the pages and the bars drawn over them.
    ImGui::BringWindowToDisplayFront(ImGui::GetCurrentWindow());
    ImGui::PushFont(theme::font(theme::semibold(13.5f)));
    ImGui::PushStyleColor(ImGuiCol_Text, straight(tokens.text));
    ImGui::TextUnformatted(prefs.author.c_str());
    ImGui::PopStyleColor();
    ImGui::PopFont();
    ImGui::SameLine(0, 8);
    ImGui::PushFont(theme::font(theme::small_font));
    ImGui::PushStyleColor(ImGuiCol_Text, straight(tokens.text_muted));
    const std::string title(i18n::t(composer_title(c.kind)));
    ImGui::TextUnformatted(title.c_str());
    ImGui::PopStyleColor();
    ImGui::PopFont();
    ImGui::Dummy(ImVec2(0, 6 - ImGui::GetStyle().ItemSpacing.y));
    // The request is cleared as it is read, so the focus is taken once and not pulled back every
    // frame. The call applies to the next item, so it has to stay ahead of the text field.
    if (std::exchange(c.focus_request, false)) ImGui::SetKeyboardFocusHere();
    // Taken before the field is drawn, since drawing moves the cursor. The hint and the button row
    // are both placed from it.
    const ImVec2 field = ImGui::GetCursorScreenPos();
    ImGui::PushStyleColor(ImGuiCol_FrameBg, straight(tokens.field));
    ImGui::PushStyleVar(ImGuiStyleVar_FrameBorderSize, 1.0f);
    ImGui::PushStyleVar(ImGuiStyleVar_FrameRounding, static_cast<float>(tokens.radius));
    ImGui::InputTextMultiline("##composer-text", &c.text, ImVec2(composer_width, field_height));
    ImGui::PopStyleVar(2);
    ImGui::PopStyleColor();
    // Has to follow the field directly, because it records whichever item was drawn last.
    w::widgets::record_last_item(frame, w::Role::TextInput, title);
    if (c.text.empty()) {
      // The toolkit's multi-line field has no hint of its own.
      const std::string hint(i18n::t(composer_hint(c.kind)));
      const ImVec2 pad = ImGui::GetStyle().FramePadding;
      // The frame padding moves the hint to where the field's own first line of text begins.
      ImGui::GetWindowDrawList()->AddText(ImVec2(field.x + pad.x, field.y + pad.y),
                                          straight(tokens.text_muted), hint.c_str());
    }
    // Ctrl+Enter posts, Escape cancels; the keys are taken so nothing else acts on them.
    w::Modifiers ctrl;
    ctrl.ctrl = true;
    if (frame.consume_key(w::Key::Enter, ctrl)) post_now = true;
    if (frame.consume_key(w::Key::Escape)) cancel = true;
    ImGui::Dummy(ImVec2(0, 8 - ImGui::GetStyle().ItemSpacing.y));
    // Read after the field has been drawn, so it judges the text as typed in this frame.
    const bool enabled = can_post(c);
    const std::string post_label(i18n::t("Post")), cancel_label(i18n::t("Cancel"));
    // Right-aligns the buttons under the field: labels 60 and 50 wide with the gap of 8 make a row
    // of 118, which starts 118 left of the field's right edge.
    const float row = widgets::pill_width(cancel_label) + 8 + widgets::pill_width(post_label);
    ImGui::SetCursorScreenPos(
        ImVec2(field.x + composer_width - row, ImGui::GetCursorScreenPos().y));
    if (widgets::pill_button(frame, cancel_label, false).clicked) cancel = true;
    ImGui::SameLine(0, 8);
    ImGui::BeginDisabled(!enabled);
    if (widgets::pill_button(frame, post_label, true).clicked && enabled) post_now = true;
    ImGui::EndDisabled();
    // Ctrl+Enter sets the flag without looking at the text, so a blank composer is caught here and
    // stays open.
    if (!enabled) post_now = false;
  }
  // ImGui requires End whatever Begin returned, and the two colours and two style variables pushed
  // before Begin are popped on both paths as well.
  ImGui::End();
  ImGui::PopStyleColor(2);
  ImGui::PopStyleVar(2);
  // If both happen in one frame, posting wins over cancelling.
  if (cancel && !post_now) {
    view.composer.reset();
    return std::nullopt;
  }
  if (!post_now) return std::nullopt;
  // Moved out before the reset, which destroys the object c refers to; from here on only taken may
  // be used.
  const Composer taken = std::move(*view.composer);
  view.composer.reset();
  auto edit = post(taken, prefs, view.replace_quads);
  // Editing an existing text places nothing new, so it does not count as a use of the tool.
  if (edit && taken.kind != ComposerKind::EditText) view.placed_with_tool = true;
  return edit;
}

}  // namespace folvex_ui::comments
