// Toasts and progress notices.
#include "folvex/ui/look/notices.h"

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <chrono>
#include <cmath>

#include "folvex/platform/window_widgets.h"
#include "folvex/ui/i18n/i18n.h"
#include "folvex/ui/look/text_paint.h"
#include "folvex/ui/look/theme_fonts.h"
#include "look/theme_memory.h"

namespace folvex_ui::widgets {
namespace {

namespace w = folvex_platform::window;
using theme::Color;
using theme::ThemeKind;

constexpr ImGuiWindowFlags notice_flags =
    ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoSavedSettings |
    ImGuiWindowFlags_AlwaysAutoResize | ImGuiWindowFlags_NoFocusOnAppearing |
    ImGuiWindowFlags_NoNav;
constexpr double progress_step_seconds = std::chrono::duration<double>(progress_step).count();

Color bubble_fill(ThemeKind k) { return Color::opaque(k == ThemeKind::Dark ? 0xECECEF : 0x2A2A2F); }
Color notice_text(ThemeKind k) { return k == ThemeKind::Dark ? Color::opaque(0x222226) : Color::white(); }
ImU32 notice_col(Color c) { return quarn_ui::packed_straight(c); }

ImVec4 notice_vec(Color c) { return ImGui::ColorConvertU32ToFloat4(notice_col(c)); }

// A floating area whose bottom-centre point sits `lift` points above the content area's
// bottom edge, in the top-most layer.
void place(float lift) {
  const ImGuiViewport* vp = ImGui::GetMainViewport();
  ImGui::SetNextWindowPos(ImVec2(vp->WorkPos.x + vp->WorkSize.x / 2,
                                 vp->WorkPos.y + vp->WorkSize.y - lift),
                          ImGuiCond_Always, ImVec2(0.5f, 1.0f));
}

float content_width() { return ImGui::GetMainViewport()->WorkSize.x; }

}  // namespace

float notice_height() {
  const auto* memory = theme::detail::find_memory(ImGui::GetCurrentContext());
  return memory ? memory->notice_height : 0;
}

void toast(Frame& frame, std::optional<ToastSlot>& slot, bool progress_present) {
  if (!slot) return;
  const double now = frame.input().time;
  if (slot->shown_at == 0) slot->shown_at = now;
  if (now - slot->shown_at > toast_seconds) {
    slot.reset();
    return;
  }
  const ThemeKind kind = theme::Tokens::get().kind;
  const float h = notice_height();
  place(progress_present && h > 0 ? h + 38 : 28);
  const float wrap = std::clamp(content_width() - 64, 1.0f, 560.0f);
  std::string scratch;
  const std::string_view shown = text::displayed(slot->text, scratch);
  const ImVec2 padding(16, 10);
  // Sized from its text in this frame, not from the last frame's contents as an auto-sized
  // window is: a new text is centred in the frame that first shows it, instead of being shown
  // off centre for one frame and drawn again centred in the next (two full redraws for one
  // change, with every file of a batch run).
  ImFont* body = theme::font(theme::body_font);
  ImGui::PushFont(body);
  const ImVec2 text = ImGui::CalcTextSize(shown.data(), shown.data() + shown.size(), false, wrap);
  ImGui::PopFont();
  ImGui::SetNextWindowSize(ImVec2(text.x + 2 * padding.x, text.y + 2 * padding.y));
  ImGui::PushStyleColor(ImGuiCol_WindowBg, notice_vec(bubble_fill(kind)));
  ImGui::PushStyleColor(ImGuiCol_Text, notice_vec(notice_text(kind)));
  ImGui::PushStyleVar(ImGuiStyleVar_WindowRounding, 8);
  ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, padding);
  ImGui::PushStyleVar(ImGuiStyleVar_WindowBorderSize, 0);
  constexpr ImGuiWindowFlags flags =
      (notice_flags & ~ImGuiWindowFlags_AlwaysAutoResize) | ImGuiWindowFlags_NoInputs;
  if (ImGui::Begin("##folvex_toast", nullptr, flags)) {
    ImGui::BringWindowToDisplayFront(ImGui::GetCurrentWindow());
    ImGui::PushFont(body);
    ImGui::PushTextWrapPos(ImGui::GetCursorPosX() + wrap);
    ImGui::TextUnformatted(shown.data(), shown.data() + shown.size());
    w::widgets::record_last_item(frame, w::Role::Label, slot->text);
    ImGui::PopTextWrapPos();
    ImGui::PopFont();
  }
  ImGui::End();
  ImGui::PopStyleVar(3);
  ImGui::PopStyleColor(2);
  frame.request_redraw_after(std::chrono::milliseconds(100));
}

bool progress_notice(Frame& frame, const theme::Tokens& tokens, const ProgressRecord& record) {
  ImGuiContext* gui = ImGui::GetCurrentContext();
  theme::detail::ContextMemory& memory = theme::detail::memory_of(gui);
  // The bar's motion (its approach and its gloss) moves on in steps of the notice's redraw, not
  // with every frame: frames between two steps then repeat the screen, and the window is neither
  // redrawn nor swapped for them (a full redraw is costly on a software GL driver).
  const double now =
      std::floor(frame.input().time / progress_step_seconds) * progress_step_seconds;
  float target = std::isfinite(record.fraction) ? std::clamp(record.fraction, 0.0f, 1.0f) : 0.0f;
  // Animated towards the target over 0.3 s; the first frame shows the target at once, and so
  // does a target below the last one: a job's share of work never goes back, so a lower one is
  // a new job's, and the bar must not run down to it from where the last job ended.
  if (!memory.progress_started || target < memory.progress_to) {
    memory.progress_from = memory.progress_to = target;
    memory.progress_since = now;
    memory.progress_started = true;
  } else if (target != memory.progress_to) {
    const double t = std::clamp((now - memory.progress_since) / 0.3, 0.0, 1.0);
    memory.progress_from = memory.progress_from +
                           (memory.progress_to - memory.progress_from) * static_cast<float>(t);
    memory.progress_to = target;
    memory.progress_since = now;
  }
  const double t = std::clamp((now - memory.progress_since) / 0.3, 0.0, 1.0);
  const float eased = static_cast<float>(1 - (1 - t) * (1 - t));
  const float shown = memory.progress_from + (memory.progress_to - memory.progress_from) * eased;

  const ThemeKind kind = tokens.kind;
  const Color fg = notice_text(kind);
  place(28);
  bool cancelled = false;
  const float width = std::clamp(content_width() - 64, 160.0f, 340.0f);
  ImGui::PushStyleColor(ImGuiCol_WindowBg, notice_vec(bubble_fill(kind)));
  ImGui::PushStyleColor(ImGuiCol_Text, notice_vec(fg));
  ImGui::PushStyleVar(ImGuiStyleVar_WindowRounding, 10);
  ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(16, 12));
  ImGui::PushStyleVar(ImGuiStyleVar_WindowBorderSize, 0);
  ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(0, 0));
  if (ImGui::Begin("##folvex_progress", nullptr, notice_flags)) {
    ImGuiWindow* window = ImGui::GetCurrentWindow();
    ImGui::BringWindowToDisplayFront(window);
    ImDrawList* dl = window->DrawList;
    // The row: text on the left, the percentage at the right end.
    const theme::FontId body = theme::body_font;
    const theme::FontId pct_font = theme::medium(12);
    // The figure is the job's own share of work done; only the bar moves towards it.
    char pct[8];
    std::snprintf(pct, sizeof pct, "%d%%", static_cast<int>(std::lround(target * 100)));
    const ImVec2 row = ImGui::GetCursorScreenPos();
    const float row_h = std::max(body.size, pct_font.size) + 2;
    ImGui::Dummy(ImVec2(width, row_h));
    std::string scratch;
    const std::string_view label = text::displayed(record.text, scratch);
    const float pw = text::width(pct_font, pct);
    text::draw(dl, body, row.x, row.y, fg, label);
    text::draw(dl, pct_font, row.x + width - pw, row.y + (body.size - pct_font.size) / 2,
               quarn_ui::scaled(fg, 0.7f), pct);
    // For a reader of the window: the bar's share as the label's value, the figure after it.
    w::widgets::record_last_item(frame, w::Role::Label, record.text).value =
        w::WidgetValue{shown, 0, 1, 0};
    w::widgets::record_last_item(frame, w::Role::Label, pct);
    ImGui::Dummy(ImVec2(width, 6));
    // The bar with its track, fill and the sweeping gloss.
    const ImVec2 bar = ImGui::GetCursorScreenPos();
    ImGui::Dummy(ImVec2(width, 6));
    dl->AddRectFilled(bar, ImVec2(bar.x + width, bar.y + 6), notice_col(quarn_ui::scaled(fg, 0.18f)), 3);
    const float filled = shown * width;
    if (filled > 0.5f) {
      dl->AddRectFilled(bar, ImVec2(bar.x + filled, bar.y + 6), notice_col(tokens.accent), 3);
      dl->PushClipRect(bar, ImVec2(bar.x + filled, bar.y + 6), true);
      const float start = (bar.x - 48) + static_cast<float>(std::fmod(now * 160.0, filled + 48.0));
      const std::uint8_t alphas[3] = {26, 56, 26};
      for (int i = 0; i < 3; ++i) {
        const Color gloss{alphas[i], alphas[i], alphas[i], alphas[i]};  // white, premultiplied
        dl->AddRectFilled(ImVec2(start + 16.0f * i, bar.y), ImVec2(start + 16.0f * (i + 1), bar.y + 6),
                          notice_col(gloss));
      }
      dl->PopClipRect();
    }
    if (record.cancellable) {
      ImGui::Dummy(ImVec2(width, 4));
      ImGui::PushStyleColor(ImGuiCol_Button, ImVec4(0, 0, 0, 0));
      ImGui::PushStyleColor(ImGuiCol_ButtonHovered, notice_vec(quarn_ui::scaled(fg, 0.12f)));
      ImGui::PushStyleColor(ImGuiCol_ButtonActive, notice_vec(quarn_ui::scaled(fg, 0.2f)));
      ImGui::PushStyleVar(ImGuiStyleVar_FramePadding, ImVec2(0, 2));
      ImGui::PushFont(theme::font(theme::medium(12.5f)));
      const std::string cancel = std::string(i18n::t("Cancel")) + "##progress_cancel";
      cancelled = w::widgets::button(frame, cancel.c_str());
      ImGui::PopFont();
      ImGui::PopStyleVar();
      ImGui::PopStyleColor(3);
    }
    memory.notice_height = window->Size.y;
  }
  ImGui::End();
  ImGui::PopStyleVar(4);
  ImGui::PopStyleColor(2);
  frame.request_redraw_after(progress_step);
  return cancelled;
}

void progress_notice_gone() {
  if (ImGuiContext* gui = ImGui::GetCurrentContext())
    theme::detail::memory_of(gui).progress_started = false;
}

}  // namespace folvex_ui::widgets
