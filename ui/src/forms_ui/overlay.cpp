// The form-filling overlay: the text editor over the focused widget, the options' pop-up of
// combo and list boxes, and Tab navigation between the fillable widgets.
#include "folvex/ui/forms_ui/overlay.h"

#include <imgui.h>
#include <imgui_internal.h>
#include <imgui_stdlib.h>

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "folvex/platform/window_frame.h"
#include "folvex/platform/window_widgets.h"
#include "folvex/quarn-ui/color.h"
#include "folvex/render/inspect/inspect.h"
#include "folvex/ui/i18n/i18n.h"
#include "folvex/ui/look/theme.h"
#include "folvex/ui/look/text_paint.h"
#include "folvex/ui/look/theme_fonts.h"
#include "displayed_text.h"
#include "folvex/ui/forms_ui/editor_input.h"

namespace folvex_ui::forms_ui {

namespace {

namespace w = folvex_platform::window;
using folvex_forms::FieldKind;
using editor_input::cut_text;
using editor_input::cut_to_max_length;
using editor_input::MaxChars;
using editor_input::rewrap;
using editor_input::utf8_chars;
using editor_input::WrapCx;

constexpr float row_factor = 1.3f;         // a row of the multi-line editor, in font sizes
constexpr float choices_min_width = 160;   // the pop-up stays readable over a narrow widget
constexpr float choices_max_height = 260;  // longer lists scroll
constexpr float choices_gap = 2;           // between the widget and its pop-up

ImU32 overlay_colour(theme::Color c) { return quarn_ui::packed_straight(c); }

const ImGuiWindowFlags area_flags = ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove |
                                    ImGuiWindowFlags_NoSavedSettings |
                                    ImGuiWindowFlags_NoFocusOnAppearing;

struct Keys {
  bool escape = false, tab = false, back = false;
};

Keys read_keys(w::Frame& frame) {
  Keys k;
  k.escape = frame.consume_key(w::Key::Escape);
  w::Modifiers shift;
  shift.shift = true;
  k.back = frame.key_pressed(w::Key::Tab, shift);
  k.tab = frame.consume_key(w::Key::Tab) || k.back;
  return k;
}

// The page scale on screen: the placed width over the page's width in points.
float page_scale_of(const canvas::PageXform& xf) {
  const bool turned = xf.rotation % 180 == 90;
  const float points = turned ? xf.size.y : xf.size.x;
  return points > 0 ? xf.rect.width() / points : 1.0f;
}

// Close: Escape shut the editor or the pop-up; the field keeps the keyboard, its value as it
// was, so that Tab goes on from it.
// Leave: Escape on a field without an open editor or pop-up takes the keyboard out of the form.
enum class After : std::uint8_t { Keep, Commit, Drop, Navigate, Close, Leave };

// The visible page area, where pop-ups must fit; the whole screen when it is not known.
ScreenRect room_of(const OverlayCx& cx) {
  const canvas::Rect& c = cx.canvas;
  if (!std::isfinite(c.width()) || !std::isfinite(c.height()) || c.width() <= 0 || c.height() <= 0)
    return {-FLT_MAX / 4, -FLT_MAX / 4, FLT_MAX / 4, FLT_MAX / 4};
  return {c.x0, c.y0, c.x1, c.y1};
}

constexpr ImU32 ink = IM_COL32(0, 0, 0, 255);

std::string choices_window(std::string_view doc_id) { return fmt::format("##form-choices-{}", doc_id); }

// Whether the point lies on the options' pop-up as last drawn.
bool on_choices(std::string_view doc_id, ImVec2 at) {
  const ImGuiWindow* shown = ImGui::FindWindowByName(choices_window(doc_id).c_str());
  if (!shown || !shown->WasActive) return false;
  return at.x >= shown->Pos.x && at.x <= shown->Pos.x + shown->Size.x && at.y >= shown->Pos.y &&
         at.y <= shown->Pos.y + shown->Size.y;
}

// The field's text in display order over the toolkit's field just drawn (`id`), with the caret
// where the toolkit has it in the typed text.
void paint_displayed(std::string_view shown, const std::string& id, bool multiline, float pad_y) {
  const ImVec2 lo = ImGui::GetItemRectMin(), hi = ImGui::GetItemRectMax();
  const ImVec2 pad = ImGui::GetStyle().FramePadding;
  const ImGuiID item = ImGui::GetID(id.c_str());
  std::optional<std::size_t> caret;
  if (ImGui::GetActiveID() == item)
    if (const ImGuiInputTextState* state = ImGui::GetInputTextState(item))
      caret = static_cast<std::size_t>(std::max(state->Stb.cursor, 0));
  const ImVec2 origin(lo.x + pad.x, lo.y + (multiline ? pad.y : pad_y));
  // Above the toolkit's field, which a multi-line editor draws in a window of its own.
  displayed_text::paint(ImGui::GetForegroundDrawList(), ImGui::GetFont(), ImGui::GetFontSize(),
                        origin, ImGui::GetTextLineHeight(), ImVec4(lo.x + 1, lo.y, hi.x - 1, hi.y),
                        ink, shown, caret);
}

// The one-line or multi-line field over the widget; what the frame's keys and focus decide.
After text_editor(w::Frame& frame, OverlayCx& cx, const folvex_forms::Field& field,
                  const canvas::Rect& r, float page_scale, bool turned, bool& back) {
  Focus& focus = *cx.form.focus;
  const auto& widget = field.widgets[focus.widget];
  const auto& wr = widget.rect;
  const float points = editor_points(field.da, static_cast<float>(std::abs(wr[3] - wr[1])));
  const bool multiline = (field.flags & flag_multiline) != 0;
  // A multi-line field is shown in the lines its appearance will have, at the size they have.
  // A widget turned on its page has its lines along the rectangle's height, as its appearance.
  const bool own_turn = widget.rotation % 180 == 90;
  const double across = std::abs(wr[2] - wr[0]), up = std::abs(wr[3] - wr[1]);
  const WrapBox wrap = wrap_box(focus.text, da_font_size(field.da).value_or(0),
                                own_turn ? up : across, own_turn ? across : up);
  const float size =
      editor_screen_size(multiline ? static_cast<float>(wrap.size) : points, page_scale);
  const EditorBox box = editor_box(r, cx.canvas, size, multiline, turned);
  const theme::Tokens tokens = theme::Tokens::get();
  const std::string area = fmt::format("##form-editor-{}", cx.doc_id);
  ImGui::SetNextWindowPos(ImVec2(box.area.x0, box.area.y0));
  ImGui::SetNextWindowSize(ImVec2(box.area.width(), box.area.height()));
  ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(0, 0));
  ImGui::PushStyleVar(ImGuiStyleVar_WindowBorderSize, 0.0f);
  ImGui::PushStyleVar(ImGuiStyleVar_WindowMinSize, ImVec2(1, 1));
  ImGui::PushStyleColor(ImGuiCol_WindowBg, IM_COL32(0, 0, 0, 0));
  After after = After::Keep;
  Keys keys;
  bool lost = false;
  if (ImGui::Begin(area.c_str(), nullptr, area_flags | ImGuiWindowFlags_NoScrollbar |
                                              ImGuiWindowFlags_NoScrollWithMouse)) {
    // Above the pages and the bars drawn over them.
    ImGui::BringWindowToDisplayFront(ImGui::GetCurrentWindow());
    theme::push_editor_font(size);
    const float font = ImGui::GetFontSize();
    const float pad_y = multiline ? 2.0f : std::max((box.area.height() - font) / 2, 0.0f);
    ImGui::PushStyleVar(ImGuiStyleVar_FramePadding, ImVec2(3, pad_y));
    ImGui::PushStyleVar(ImGuiStyleVar_FrameRounding, 0.0f);
    // Lying across a turned field it covers other parts of the page: a frame shows its bounds.
    ImGui::PushStyleVar(ImGuiStyleVar_FrameBorderSize, turned ? 1.0f : 0.0f);
    // White as the paper in both themes; opaque, so the widget's old appearance stays hidden.
    ImGui::PushStyleColor(ImGuiCol_FrameBg, IM_COL32(255, 255, 255, 255));
    ImGui::PushStyleColor(ImGuiCol_FrameBgHovered, IM_COL32(255, 255, 255, 255));
    ImGui::PushStyleColor(ImGuiCol_FrameBgActive, IM_COL32(255, 255, 255, 255));
    // Right-to-left letters are painted by displayed_text: the toolkit's own text, caret and
    // selection (in typed order, unjoined) are kept out of sight.
    const bool rtl = !(field.flags & flag_password) && text::has_rtl(focus.text);
    ImGui::PushStyleColor(ImGuiCol_Text, rtl ? IM_COL32(0, 0, 0, 0) : ink);
    ImGui::PushStyleColor(ImGuiCol_TextSelectedBg,
                          rtl ? IM_COL32(0, 0, 0, 0)
                              : overlay_colour(quarn_ui::scaled(tokens.accent, 0.35f)));
    ImGui::PushStyleColor(ImGuiCol_Border, overlay_colour(tokens.accent));
    const std::string id =
        fmt::format("##form-field-{}-{}-{}", field.name, cx.doc_id, focus.widget);
    ImGuiInputTextFlags flags = 0;
    if (field.flags & flag_password) flags |= ImGuiInputTextFlags_Password;
    if (focus.select_all) flags |= ImGuiInputTextFlags_AutoSelectAll;
    MaxChars limit;
    if (field.max_len) {
      flags |= ImGuiInputTextFlags_CallbackEdit;
      limit.count = *field.max_len;
      if (utf8_chars(focus.text) > limit.count) focus.text = cut_text(focus.text, limit.count);
    }
    // Tab commits a field and opens the next before that fill is applied, and the fill's
    // scripts may write the next field: one the user has not typed in yet shows what the
    // document now holds, so that leaving it writes nothing back.
    if (field.values != focus.opened && focus.selection == focus.opened &&
        focus.text == (focus.opened.empty() ? std::string() : focus.opened.front())) {
      focus.opened = field.values;
      focus.selection = field.values;
      focus.text = field.values.empty() ? std::string() : field.values.front();
      if (ImGui::GetActiveID() == ImGui::GetID(id.c_str())) {
        // The toolkit edits its own copy while active: it takes the new text when it starts again.
        ImGui::ClearActiveID();
        focus.request_focus = true;
        focus.select_all = true;
        flags |= ImGuiInputTextFlags_AutoSelectAll;
      }
    }
    // Its own copy let go of here is no leaving of the field.
    const bool reloaded =
        std::exchange(focus.reload, false) && ImGui::GetActiveID() == ImGui::GetID(id.c_str());
    if (reloaded) ImGui::ClearActiveID();
    if (std::exchange(focus.request_focus, false)) ImGui::SetKeyboardFocusHere();
    const bool password = (field.flags & flag_password) != 0;
    // The field's keystroke scripts and native format see each change as it is typed and may
    // change or refuse it.
    editor_input::KeystrokeRun keystroke;
    if ((field.actions.keystroke_script || !field.actions.format.is_none()) && cx.keystroke)
      keystroke = [&](std::string_view value, std::string_view change, std::uint64_t start,
                      std::uint64_t end) {
        return cx.keystroke(field.name, value, change, start, end);
      };
    if (multiline) {
      // While the toolkit edits the text it keeps its own copy; otherwise the value is laid
      // out afresh (it may have changed: a refusal brought typing back, a script formatted it).
      if (ImGui::GetActiveID() != ImGui::GetID(id.c_str()))
        focus.wrapped = soft_wrap(focus.text, wrap.size, wrap.width);
      std::string shown = focus.wrapped.shown;
      WrapCx wrap_cx{&focus.wrapped, wrap, field.max_len, {}, keystroke};
      ImGui::InputTextMultiline(id.c_str(), &shown, ImVec2(box.area.width(), box.area.height()),
                                (flags & ~ImGuiInputTextFlags_CallbackEdit) |
                                    ImGuiInputTextFlags_CallbackAlways,
                                rewrap, &wrap_cx);
      focus.text = unwrap(focus.wrapped);
    } else {
      ImGui::SetNextItemWidth(box.area.width());
      if (keystroke) {
        editor_input::KeystrokeCx typing{focus.text, keystroke, field.max_len};
        ImGui::InputText(id.c_str(), &focus.text, flags | ImGuiInputTextFlags_CallbackEdit,
                         editor_input::keystroke_edit, &typing);
      } else {
        ImGui::InputText(id.c_str(), &focus.text, flags,
                         field.max_len ? cut_to_max_length : nullptr, &limit);
      }
    }
    // What is typed after the arrows is the value again, not the option they stood on.
    if (ImGui::IsItemEdited()) focus.highlight.reset();
    if (ImGui::IsItemActive()) focus.select_all = false;
    lost = ImGui::IsItemDeactivated() && !reloaded;
    if (rtl)
      paint_displayed(multiline ? std::string_view(focus.wrapped.shown) : focus.text, id,
                      multiline, pad_y);
    w::WidgetNode& node = w::widgets::record_last_item(
        frame, password ? w::Role::PasswordInput : w::Role::TextInput, field.name);
    if (auto request = frame.take_access_request(node.id);
        request && request->action == w::AccessAction::SetValue) {
      focus.text = field.max_len ? cut_text(request->text, *field.max_len) : request->text;
    }
    // Other processes read the tree: a password never goes into it.
    if (!password) node.text = focus.text;
    node.actions = w::action_bit(w::AccessAction::Focus) | w::action_bit(w::AccessAction::SetValue);
    ImGui::PopStyleColor(6);
    ImGui::PopStyleVar(3);
    ImGui::PopFont();
    keys = read_keys(frame);
  }
  ImGui::End();
  ImGui::PopStyleColor();
  ImGui::PopStyleVar(3);
  const bool enter = frame.key_pressed(w::Key::Enter);
  const ImVec2 mouse = ImGui::GetIO().MousePos;
  const bool over_calendar =
      focus.calendar_rect && focus.calendar_rect->contains(mouse.x, mouse.y);
  // A typed drop-down's editor gives the keyboard up to a press on its options.
  const bool over_options = types_choice(field) && !enter && on_choices(cx.doc_id, mouse);
  if (keys.escape) {
    after = After::Close;
  } else if (keys.tab) {
    after = After::Navigate;
    back = keys.back;
  } else if (lost && over_options) {
    focus.on_options = true;
  } else if (lost && !(enter && multiline) && !over_calendar) {
    // Enter on an option the arrows stand on takes it as the value, as choosing it would.
    if (enter && types_choice(field) && focus.highlight && *focus.highlight < field.options.size())
      focus.text = field.options[*focus.highlight].second;
    after = After::Commit;
  }
  return after;
}

// The option the arrows stand on when the pop-up opens: the chosen one, else the first.
std::size_t first_highlight(const folvex_forms::Field& field) {
  if (!field.values.empty())
    for (std::size_t i = 0; i < field.options.size(); ++i)
      if (field.options[i].first == field.values.front()) return i;
  return 0;
}

// The arrow keys move the highlighted option (Home and End to the ends); whether it moved.
bool move_highlight(w::Frame& frame, Focus& focus, std::size_t count) {
  if (count == 0) return false;
  const std::size_t was = std::min(*focus.highlight, count - 1);
  std::size_t at = was;
  if (frame.consume_key(w::Key::Down) && at + 1 < count) ++at;
  if (frame.consume_key(w::Key::Up) && at > 0) --at;
  if (frame.consume_key(w::Key::Home)) at = 0;
  if (frame.consume_key(w::Key::End)) at = count - 1;
  focus.highlight = at;
  return at != was;
}

// In a typed drop-down the arrows go from its editor into the options: the first press lands on
// the option the typed text names (else the first one, or the last for Up), the next ones move
// on; Home and End stay with the editor's caret.
bool move_typed_highlight(w::Frame& frame, Focus& focus, const folvex_forms::Field& field) {
  const std::size_t count = field.options.size();
  const bool down = frame.consume_key(w::Key::Down), up = frame.consume_key(w::Key::Up);
  if (count == 0 || down == up) return false;
  if (!focus.highlight) {
    std::size_t at = down ? 0 : count - 1;
    for (std::size_t i = 0; i < count; ++i)
      if (field.options[i].second == focus.text || field.options[i].first == focus.text) {
        at = i;
        break;
      }
    focus.highlight = at;
    return true;
  }
  const std::size_t was = std::min(*focus.highlight, count - 1);
  const std::size_t at = down ? std::min(was + 1, count - 1) : was - (was > 0 ? 1 : 0);
  focus.highlight = at;
  return at != was;
}

// The options of a combo or list box under the widget. A single choice makes its edit at once.
// The keyboard: the arrows move the highlighted option, Enter chooses it (in a list of several
// choices Space ticks it and Enter is Done), Escape closes the list and changes nothing, the
// field keeping the keyboard.
// Beside a typed drop-down's editor (`typed`) the editor has the keys but the arrows, which
// move a highlight that starts on no option; Enter in the editor takes it (`text_editor`).
After choices(w::Frame& frame, OverlayCx& cx, const folvex_forms::Field& field,
              const canvas::Rect& r, bool& back, std::optional<folvex_engine::Edit>& chosen,
              bool typed = false) {
  Focus& focus = *cx.form.focus;
  const bool multi = field.kind == FieldKind::List && (field.flags & folvex_forms::flag_multi_select);
  if (!focus.highlight && !typed) focus.highlight = first_highlight(field);
  const bool moved = typed ? move_typed_highlight(frame, focus, field)
                           : move_highlight(frame, focus, field.options.size());
  const bool enter = !typed && frame.consume_key(w::Key::Enter);
  const bool space = multi && frame.consume_key(w::Key::Space);
  const std::optional<std::size_t> lit = focus.highlight;
  const theme::Tokens tokens = theme::Tokens::get();
  const std::string area = choices_window(cx.doc_id);
  const float width = std::max(r.width(), choices_min_width);
  const ImGuiWindow* last = ImGui::FindWindowByName(area.c_str());
  const PopupAt at = popup_at({r.x0, r.y0, r.x1, r.y1}, last ? last->SizeFull.x : width,
                              last ? last->SizeFull.y : 0, room_of(cx), choices_gap);
  ImGui::SetNextWindowPos(ImVec2(at.x, at.y));
  ImGui::SetNextWindowSizeConstraints(ImVec2(width, 0), ImVec2(std::max(width, 480.0f), FLT_MAX));
  ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(8, 8));
  ImGui::PushStyleVar(ImGuiStyleVar_WindowRounding, 6.0f);
  ImGui::PushStyleColor(ImGuiCol_WindowBg, overlay_colour(tokens.raised));
  ImGui::PushStyleColor(ImGuiCol_Border, overlay_colour(tokens.border));
  After after = After::Keep;
  ScreenRect frame_rect;
  Keys keys;
  if (ImGui::Begin(area.c_str(), nullptr, area_flags | ImGuiWindowFlags_AlwaysAutoResize)) {
    ImGui::BringWindowToDisplayFront(ImGui::GetCurrentWindow());
    theme::paint_window_shadow(theme::ShadowKind::Popup);
    ImGui::BeginGroup();
    ImGui::PushStyleColor(ImGuiCol_Text, overlay_colour(tokens.text_secondary));
    w::widgets::label(frame, field.name);
    ImGui::PopStyleColor();
    const float row = multi ? ImGui::GetFrameHeightWithSpacing() : ImGui::GetTextLineHeightWithSpacing();
    const float list_height =
        std::min(choices_max_height, row * static_cast<float>(std::max<std::size_t>(field.options.size(), 1)));
    const std::string list_id = fmt::format("form-options-{}", cx.doc_id);
    if (w::widgets::begin_scroll_area(frame, list_id.c_str(), {width - 16, list_height})) {
      const std::string_view current =
          field.values.empty() ? std::string_view() : std::string_view(field.values.front());
      for (std::size_t i = 0; i < field.options.size(); ++i) {
        const auto& [value, shown] = field.options[i];
        const std::string label = fmt::format("{}##option-{}", shown, i);
        if (multi) {
          bool ticked = std::ranges::find(focus.selection, value) != focus.selection.end();
          bool changed = ImGui::Checkbox(label.c_str(), &ticked);
          w::WidgetNode& node = w::widgets::record_last_item(frame, w::Role::CheckBox, label);
          if (frame.take_access_request(node.id, w::AccessAction::Click) || (space && i == lit)) {
            ticked = !ticked;
            changed = true;
          }
          node.states.toggled = ticked;
          node.states.focused = i == lit;
          node.actions = w::action_bit(w::AccessAction::Click) | w::action_bit(w::AccessAction::Focus);
          if (changed) {
            if (ticked) {
              focus.selection.push_back(value);
            } else {
              std::erase(focus.selection, value);
            }
          }
        } else {
          bool clicked = ImGui::Selectable(label.c_str(), value == current);
          w::WidgetNode& node = w::widgets::record_last_item(frame, w::Role::Button, shown);
          node.actions = w::action_bit(w::AccessAction::Click);
          if (auto request = frame.take_access_request(node.id);
              request && request->action == w::AccessAction::Click)
            clicked = true;
          node.states.selected = value == current;
          node.states.focused = i == lit;
          const bool keyed = enter && i == lit;
          if ((clicked || keyed) && !chosen) {
            namespace ed = folvex_engine::edits;
            chosen = folvex_engine::Edit(ed::FillField{
                field.name, folvex_forms::FieldValue{folvex_forms::FieldValue::Choice{{value}}}});
            // Chosen from the keyboard, the field keeps it so that Tab goes on from here.
            if (keyed) {
              focus.choices_closed = true;
            } else {
              after = After::Drop;
            }
          }
        }
        if (i == lit) {
          // The keyboard's place: a ring round the row, kept in sight as it moves. The row's
          // text starts at the list's clipping edge: the ring stands just outside the list's
          // sides, and within its top and bottom where the row is scrolled half out.
          constexpr float out = 3;
          ImDrawList* dl = ImGui::GetWindowDrawList();
          const ImVec2 lo = ImGui::GetItemRectMin(), hi = ImGui::GetItemRectMax();
          const ImVec2 clip_lo = dl->GetClipRectMin(), clip_hi = dl->GetClipRectMax();
          const ImVec2 a(std::max(lo.x, clip_lo.x) - out, std::max(lo.y, clip_lo.y));
          const ImVec2 b(std::min(hi.x, clip_hi.x) + out, std::min(hi.y, clip_hi.y));
          if (a.y < b.y) {
            dl->PushClipRect(ImVec2(a.x - 1, a.y), ImVec2(b.x + 1, b.y), false);
            dl->AddRect(ImVec2(a.x, a.y + 1), ImVec2(b.x, b.y - 1), overlay_colour(tokens.accent),
                        3, 0, 2);
            dl->PopClipRect();
          }
          if (moved) ImGui::SetScrollHereY();
        }
      }
    }
    w::widgets::end_scroll_area(frame, list_id.c_str());
    if (multi && enter && !chosen) {
      // Done from the keyboard: the ticks are kept and the field keeps the keyboard.
      chosen = draft_edit(focus, cx.fields);
      focus.choices_closed = true;
    }
    if (multi && w::widgets::button(frame, std::string(i18n::t("Done")).c_str()))
      after = After::Commit;
    ImGui::EndGroup();
    // The field's options; the keyboard stands on the highlighted one.
    w::widgets::record_last_item(frame, w::Role::Group, field.name);
    const ImVec2 p = ImGui::GetWindowPos(), s = ImGui::GetWindowSize();
    frame_rect = {p.x, p.y, p.x + s.x, p.y + s.y};
    if (!typed) keys = read_keys(frame);
  }
  ImGui::End();
  ImGui::PopStyleColor(2);
  ImGui::PopStyleVar(2);
  if (after != After::Keep || typed) return after;
  if (keys.escape) return After::Close;
  if (keys.tab) {
    back = keys.back;
    return After::Navigate;
  }
  const ImGuiIO& io = ImGui::GetIO();
  if (ImGui::IsMouseClicked(ImGuiMouseButton_Left)) {
    const ImVec2 m = io.MousePos;
    if (!frame_rect.contains(m.x, m.y) && !(m.x >= r.x0 && m.x <= r.x1 && m.y >= r.y0 && m.y <= r.y1))
      return After::Commit;
  }
  return After::Keep;
}

// A check box, radio button, push button or signature field reached with Tab (the page paints
// its focus ring): Space ticks the box or chooses the button, the arrows walk the radio group;
// Space or Enter presses a push button as a click would; Enter on a signature field asks for
// it as a click does (signing an empty one); Tab moves on, Escape or a click elsewhere leaves
// it. Its node tells other programs which widget has the keyboard.
// An invisible window over a widget that has the keyboard without an editor of its own (the
// page paints its focus ring), holding the widget's node: `body` records it and reads the keys.
template <typename Body>
void ring_window(const OverlayCx& cx, const canvas::Rect& r, Body body) {
  const std::string area = fmt::format("##form-button-{}", cx.doc_id);
  constexpr float ring = 3;  // the ring stands off the widget's own border
  ImGui::SetNextWindowPos(ImVec2(r.x0 - ring, r.y0 - ring));
  ImGui::SetNextWindowSize(ImVec2(r.width() + 2 * ring, r.height() + 2 * ring));
  ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(ring, ring));
  ImGui::PushStyleVar(ImGuiStyleVar_WindowBorderSize, 0.0f);
  ImGui::PushStyleVar(ImGuiStyleVar_WindowMinSize, ImVec2(1, 1));
  ImGui::PushStyleColor(ImGuiCol_WindowBg, IM_COL32(0, 0, 0, 0));
  if (ImGui::Begin(area.c_str(), nullptr, area_flags | ImGuiWindowFlags_NoInputs |
                                              ImGuiWindowFlags_NoScrollbar)) {
    ImGui::BringWindowToDisplayFront(ImGui::GetCurrentWindow());
    ImGui::Dummy(ImVec2(std::max(r.width(), 1.0f), std::max(r.height(), 1.0f)));
    body();
  }
  ImGui::End();
  ImGui::PopStyleColor();
  ImGui::PopStyleVar(3);
}

bool clicked_outside(const canvas::Rect& r) {
  if (!ImGui::IsMouseClicked(ImGuiMouseButton_Left)) return false;
  const ImVec2 m = ImGui::GetIO().MousePos;
  return !(m.x >= r.x0 && m.x <= r.x1 && m.y >= r.y0 && m.y <= r.y1);
}

// How a field holding the keyboard without an open editor or pop-up is left: Escape takes the
// keyboard out of the form, a click elsewhere drops the focus, Tab moves on; none: it stays.
std::optional<After> ring_keys(const Keys& keys, const canvas::Rect& r, bool& back) {
  if (keys.escape) return After::Leave;
  if (clicked_outside(r)) return After::Drop;
  if (keys.tab) {
    back = keys.back;
    return After::Navigate;
  }
  return std::nullopt;
}

// A combo or list box whose pop-up was closed by a choice from the keyboard or by Escape: it
// keeps the keyboard, Tab moves on, Enter, Space or Down opens the options again, Escape leaves
// it.
After closed_choices(w::Frame& frame, OverlayCx& cx, const folvex_forms::Field& field,
                     const canvas::Rect& r, bool& back) {
  Focus& focus = *cx.form.focus;
  Keys keys;
  ring_window(cx, r, [&] {
    w::WidgetNode& node = w::widgets::record_last_item(frame, w::Role::Group, field.name);
    node.states.focused = true;
    if (!field.values.empty()) node.text = field.values.front();
    keys = read_keys(frame);
  });
  if (const auto left = ring_keys(keys, r, back)) return *left;
  const bool enter = frame.consume_key(w::Key::Enter), space = frame.consume_key(w::Key::Space);
  if (enter || space || frame.consume_key(w::Key::Down)) {
    focus.choices_closed = false;
    focus.highlight.reset();
  }
  return After::Keep;
}

// A text field whose editor Escape closed: it keeps the keyboard (the page paints its ring),
// Tab moves on, Enter opens the editor again (a typed drop-down's also the arrows), Escape or a
// click elsewhere leaves it.
After closed_editor(w::Frame& frame, OverlayCx& cx, const folvex_forms::Field& field,
                    const canvas::Rect& r, bool& back) {
  Focus& focus = *cx.form.focus;
  Keys keys;
  bool opened = false;
  ring_window(cx, r, [&] {
    const bool password = (field.flags & flag_password) != 0;
    w::WidgetNode& node = w::widgets::record_last_item(
        frame, password ? w::Role::PasswordInput : w::Role::TextInput, field.name);
    node.states.focused = true;
    if (!password) node.text = focus.text;
    node.actions = w::action_bit(w::AccessAction::Focus);
    opened = frame.take_access_request(node.id, w::AccessAction::Focus).has_value();
    keys = read_keys(frame);
  });
  if (const auto left = ring_keys(keys, r, back)) return *left;
  // A drop-down that takes typed text opens on the arrows too, standing on an option.
  const bool arrowed = types_choice(field) && move_typed_highlight(frame, focus, field);
  if (frame.consume_key(w::Key::Enter) || opened || arrowed) {
    focus.editor_closed = false;
    focus.request_focus = true;
    focus.select_all = true;
  }
  return After::Keep;
}

After button_focus(w::Frame& frame, OverlayCx& cx, const folvex_forms::Field& field,
                   const canvas::Rect& r, bool& back, std::optional<folvex_engine::Edit>& set) {
  Focus& focus = *cx.form.focus;
  bool pressed = false;
  Keys keys;
  ring_window(cx, r, [&] {
    const auto& widget = field.widgets[focus.widget];
    const bool on = !field.values.empty() &&
                    (field.kind == FieldKind::CheckBox || widget.on_state == field.values.front());
    const bool pressable = field.kind == FieldKind::PushButton || field.kind == FieldKind::Signature;
    w::WidgetNode& node = w::widgets::record_last_item(
        frame, pressable ? w::Role::Button : w::Role::CheckBox, field.name);
    node.states.focused = true;
    node.states.toggled = on && !pressable;
    if (field.kind == FieldKind::Radio && widget.on_state) node.text = *widget.on_state;
    node.actions = w::action_bit(w::AccessAction::Click);
    pressed = frame.take_access_request(node.id, w::AccessAction::Click).has_value();
    keys = read_keys(frame);
  });
  if (keys.escape) return After::Leave;
  if (keys.tab) {
    back = keys.back;
    return After::Navigate;
  }
  if (field.kind == FieldKind::PushButton || field.kind == FieldKind::Signature) {
    const bool enter = frame.consume_key(w::Key::Enter);
    const bool space = field.kind == FieldKind::PushButton && frame.consume_key(w::Key::Space);
    if (enter || space || pressed) {
      // The click's own rules: a refusal, the button's action, or the signature request.
      Click click = click_widget(field, focus.widget, cx.permitted);
      if (click.kind == Click::Kind::Refuse) cx.form.refusal = std::move(click.refusal);
      if (click.kind == Click::Kind::Press) cx.form.press = std::move(click.press);
      if (click.kind == Click::Kind::Sign) cx.form.signature_click = field.name;
    }
    return clicked_outside(r) ? After::Drop : After::Keep;
  }
  if (frame.consume_key(w::Key::Space) || pressed) {
    set = space_edit(field, focus.widget);
    return After::Keep;
  }
  if (field.kind == FieldKind::Radio) {
    const bool next = frame.consume_key(w::Key::Right) | frame.consume_key(w::Key::Down);
    const bool previous = frame.consume_key(w::Key::Left) | frame.consume_key(w::Key::Up);
    if (next != previous) {
      if (auto to = radio_step(cx.fields, field.name, focus.widget, next)) focus.widget = to->widget;
    }
  }
  return clicked_outside(r) ? After::Drop : After::Keep;
}

// Whether the widget's text runs up or down the screen: the page's own turn, the view's and the
// widget's add up to 90 or 270 degrees.
bool text_turned(const OverlayCx& cx, const canvas::PageXform& xf,
                 const folvex_forms::Widget& widget) {
  const std::size_t page = widget.page.value_or(0);
  const int own = page < cx.summary.pages.size() ? cx.summary.pages[page].rotation : 0;
  return (own + xf.rotation + widget.rotation) % 180 == 90;
}

const canvas::PageXform* placement(const OverlayCx& cx, std::size_t page) {
  for (const auto& [p, xf] : cx.placed)
    if (p == page) return &xf;
  return nullptr;
}

}  // namespace

EditorBox editor_box(const canvas::Rect& widget, const canvas::Rect& canvas, float size,
                     bool multiline, bool turned) {
  const bool known = std::isfinite(canvas.width()) && std::isfinite(canvas.height());
  const float cw = known ? std::max(canvas.width(), 1.0f) : widget.width();
  const float ch = known ? std::max(canvas.height(), 1.0f) : widget.height();
  EditorBox box;
  if (turned) {
    // The field's length runs down the screen: across, it is that long and the widget's width
    // high, centred on the widget and kept inside the visible area where it fits.
    const float w = std::clamp(widget.height(), 1.0f, cw), h = std::clamp(widget.width(), 1.0f, ch);
    float x0 = (widget.x0 + widget.x1) / 2 - w / 2, y0 = (widget.y0 + widget.y1) / 2 - h / 2;
    if (known) {
      x0 = std::clamp(x0, canvas.x0, canvas.x1 - w);
      y0 = std::clamp(y0, canvas.y0, canvas.y1 - h);
    }
    box.area = {x0, y0, x0 + w, y0 + h};
  } else {
    box.area = {widget.x0, widget.y0, widget.x0 + std::clamp(widget.width(), 1.0f, cw),
                widget.y0 + std::clamp(widget.height(), 1.0f, ch)};
  }
  if (multiline) {
    const float rows = std::floor(box.area.height() / (row_factor * std::max(size, 1.0f)));
    box.rows = static_cast<int>(std::max(rows, 1.0f));
  }
  return box;
}

OverlayOut overlay(w::Frame& frame, OverlayCx& cx) {
  OverlayOut out;
  FormView& form = cx.form;
  if (!form.focus) return out;
  const folvex_forms::Field* field = find_field(cx.fields, form.focus->name);
  if (!field) {
    form.focus.reset();
    return out;
  }
  if (!takes_keyboard(*field)) {
    form.focus.reset();
    return out;
  }
  if (form.focus->widget >= field->widgets.size()) return out;
  const auto& widget = field->widgets[form.focus->widget];
  const canvas::PageXform* xf = widget.page ? placement(cx, *widget.page) : nullptr;
  if (!xf) return out;  // kept until its page is on the screen again
  const auto& wr = widget.rect;
  const canvas::Rect r =
      xf->user_rect(cx.summary, *widget.page,
                    {static_cast<float>(wr[0]), static_cast<float>(wr[1]),
                     static_cast<float>(wr[2]), static_cast<float>(wr[3])});
  bool back = false;
  After after = After::Keep;
  const bool typed = types_choice(*field);
  if ((field->kind == FieldKind::Text || typed) && form.focus->editor_closed) {
    after = closed_editor(frame, cx, *field, r, back);
  } else if (typed) {
    // The typed value in an editor over the widget, the options under it for the pointer; a
    // press on them that chose none gives the editor the keyboard back.
    after = text_editor(frame, cx, *field, r, page_scale_of(*xf), text_turned(cx, *xf, widget),
                        back);
    if (after == After::Keep && form.focus)
      after = choices(frame, cx, *field, r, back, out.edit, true);
    if (after == After::Keep && form.focus && form.focus->on_options &&
        !ImGui::IsMouseDown(ImGuiMouseButton_Left)) {
      form.focus->on_options = false;
      form.focus->request_focus = true;
    }
  } else if (field->kind == FieldKind::Text) {
    after = text_editor(frame, cx, *field, r, page_scale_of(*xf), text_turned(cx, *xf, widget),
                        back);
    const auto* date = std::get_if<folvex_forms::af::Format::Date>(&field->actions.format.value);
    if (date && after == After::Keep && form.focus) {
      if (auto picked = calendar(frame, *form.focus, cx.doc_id, date->format, cx.today,
                                 {r.x0, r.y0, r.x1, r.y1}, room_of(cx))) {
        form.focus->text = std::move(*picked);
        after = After::Commit;
      }
    }
  } else if (field->kind == FieldKind::CheckBox || field->kind == FieldKind::Radio ||
             field->kind == FieldKind::PushButton || field->kind == FieldKind::Signature) {
    after = button_focus(frame, cx, *field, r, back, out.edit);
  } else if (form.focus->choices_closed) {
    after = closed_choices(frame, cx, *field, r, back);
  } else {
    after = choices(frame, cx, *field, r, back, out.edit);
  }
  switch (after) {
    case After::Keep: break;
    case After::Drop: form.focus.reset(); break;
    case After::Leave:
      form.focus.reset();
      out.left_by_key = true;
      break;
    case After::Close: {
      // What was typed or ticked is dropped: the focus opens again on the field as it is.
      const bool text = field->kind == FieldKind::Text || typed;
      form.focus = open_focus(*field, form.focus->widget);
      form.focus->request_focus = false;
      form.focus->editor_closed = text;
      form.focus->choices_closed = !text;
      break;
    }
    case After::Commit:
      if (auto edit = commit(form, cx.fields)) out.edit = std::move(edit);
      break;
    case After::Navigate: {
      const std::string name = form.focus->name;
      const std::size_t from = form.focus->widget;
      if (auto edit = commit(form, cx.fields)) out.edit = std::move(edit);
      const auto next = tab_step(cx.fields, name, from, !back);
      if (!next) break;
      const auto& to = cx.fields[next->field];
      form.focus = open_focus(to, next->widget);
      form.focus->select_all = true;
      const auto page = to.widgets[next->widget].page;
      if (page && !placement(cx, *page)) out.go_to_page = *page;
      break;
    }
  }
  return out;
}

}  // namespace folvex_ui::forms_ui
