// One frame of the page view: fit, zoom gesture, layout, wheel flipping and scrolling, scroll
// targets, the scroll area with the page body, and the frame's render list.
#include "folvex/ui/canvas/app/document_area.h"

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "folvex/platform/window_frame.h"
#include "folvex/platform/window_widgets.h"
#include "folvex/ui/app.h"
#include "folvex/ui/canvas/app/organize_frame.h"
#include "folvex/ui/canvas/camera_ui.h"
#include "folvex/ui/canvas/find_bar.h"
#include "folvex/ui/canvas/notice.h"
#include "folvex/ui/canvas/organize.h"
#include "folvex/ui/canvas/page_layout.h"
#include "folvex/ui/commands/commands.h"
#include "folvex/ui/edit_text_ui/app/image_menu.h"
#include "folvex/ui/edit_text_ui/overlay.h"
#include "folvex/ui/comments/composer.h"
#include "folvex/ui/fill_sign/app/pad.h"
#include "folvex/ui/fill_sign/text_box.h"
#include "canvas/app/added_content.h"
#include "folvex/ui/forms_ui/overlay.h"
#include "folvex/ui/i18n/i18n.h"
#include "folvex/ui/look/theme.h"
#include "canvas/app/area_results.h"
#include "canvas/app/form_results.h"
#include "canvas/app/object_frame.h"
#include "canvas/app/page_context_menu.h"
#include "canvas/app/quick_bar.h"
#include "canvas/page_body.h"

namespace folvex_ui::canvas {

namespace {

namespace w = folvex_platform::window;

constexpr double precise_hold = 0.25;  // seconds a trackpad scroll keeps the toolkit's off
constexpr float wheel_zoom_step = 1.1f;  // zoom factor per wheel line with Ctrl held

bool zoom_modifier(const w::Modifiers& m) { return m.ctrl || m.command; }

// What the Fill & Sign tool needs of the application this frame.
FillStageCx fill_stage_cx(FolvexApp& app) {
  FillStageCx fill;
  fill.tool = app.page_tool.fill;
  fill.author = app.comment_prefs.author;
  if (fill.tool == fill_sign::FillTool::Date) fill.date = app.session.today_text_for_pdf();
  if (app.saved_signature) fill.signature = &*app.saved_signature;
  if (app.saved_initials) fill.initials = &*app.saved_initials;
  const bool initials = fill.tool == fill_sign::FillTool::Initials;
  const auto& saved = initials ? app.saved_initials : app.saved_signature;
  if ((initials || fill.tool == fill_sign::FillTool::Signature) && saved)
    if (const auto* image = std::get_if<fill_sign::SavedSig::Image>(&saved->value))
      fill.picture = fill_sign::image_texture(app, image->image, app.pad_preview);
  return fill;
}

// The pad opens for a missing signature or initials; a date that can't be written says why.
void carry_out_fill(FolvexApp& app, const FillStageOut& out) {
  if (out.toast) app.notify_error(*out.toast);
  if (out.create_signature || out.create_initials) {
    app.drafts.signature =
        fill_sign::SigDraft::new_draft(out.create_initials, app.comment_prefs.author);
    app.dialog = Dialog::plain(Dialog::Kind::Signature);
  }
}

void no_pages_label() {
  const std::string_view text = i18n::t("This document has no pages.");
  const ImVec2 avail = ImGui::GetContentRegionAvail();
  const ImVec2 at = ImGui::GetCursorScreenPos();
  const ImVec2 size = ImGui::CalcTextSize(text.data(), text.data() + text.size());
  ImGui::GetWindowDrawList()->AddText(
      ImVec2(at.x + (avail.x - size.x) / 2, at.y + (avail.y - size.y) / 2),
      quarn_ui::packed_straight(theme::Tokens::get().text_secondary), text.data(),
      text.data() + text.size());
}

// Whether the keyboard is the page area's: the toolkit's focused window is the area itself, a
// window inside it, a window holding it (as when a document has just opened: the main window,
// none of its panels), a window of the form overlay or none. A side panel, a menu or a dialog in
// focus keeps its keys.
bool page_area_has_keys(const ImGuiWindow* area) {
  const ImGuiWindow* nav = ImGui::GetCurrentContext()->NavWindow;
  // The form overlay's own windows float over the pages: one left behind by a closed editor
  // or pop-up still counts as the pages'.
  if (!nav || std::string_view(nav->Name).starts_with("##form-")) return true;
  for (const ImGuiWindow* w = area; w; w = w->ParentWindow)
    if (w == nav) return true;
  for (const ImGuiWindow* w = nav; w; w = w->ParentWindow)
    if (w == area) return true;
  return false;
}

// The scroll area's window from the last frame, to read its offsets before it begins.
ImGuiWindow* scroll_window(const char* id) {
  ImGuiWindow* parent = ImGui::GetCurrentWindow();
  const ImGuiID child = ImGui::GetID(id);
  return ImGui::FindWindowByName(fmt::format("{}/{}_{:08X}", parent->Name, id, child).c_str());
}

// The photographed-page tool's bar, floating at the top right of the area (below the find
// bar when that shows).
void camera_bar(w::Frame& frame, DocView& view, const Rect& canvas, float below, bool modifiable,
                const theme::Tokens& tokens) {
  const ImVec2 padding{8, 6};
  const bool review = view.camera_review.has_value();
  const ImVec2 size(camera_ui::bar_width(review) + 2 * padding.x,
                    camera_ui::row_height + 2 * padding.y);
  const ImVec2 end = ImGui::GetCursorScreenPos();
  ImGui::SetCursorScreenPos(ImVec2(canvas.x1 - size.x - 16, canvas.y0 + 10 + below));
  ImGui::PushStyleColor(ImGuiCol_ChildBg, quarn_ui::packed_straight(tokens.surface));
  ImGui::PushStyleColor(ImGuiCol_Border, quarn_ui::packed_straight(tokens.border));
  ImGui::PushStyleVar(ImGuiStyleVar_ChildRounding, 8);
  ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, padding);
  if (ImGui::BeginChild("##camera-bar", size, true,
                        ImGuiWindowFlags_NoScrollbar | ImGuiWindowFlags_NoScrollWithMouse)) {
    camera_ui::bar(frame, view.camera, view.camera_review, view.pending_request, modifiable, tokens);
  }
  ImGui::EndChild();
  ImGui::PopStyleVar(2);
  ImGui::PopStyleColor(2);
  ImGui::SetCursorScreenPos(end);
}

constexpr float quick_bar_inset = 14;   // from the canvas's top-left corner
constexpr float quick_bar_padding = 4;  // inside its frame

// The quick bar floats at the top left of the area, over the pages, above everything else of
// the area but the tooltip.
void quick_bar_column(FolvexApp& app, w::Frame& frame, const Rect& canvas,
                      const theme::Tokens& tokens) {
  const Rect at = quick_bar_frame(app, canvas);
  const ImVec2 end = ImGui::GetCursorScreenPos();
  ImGui::SetCursorScreenPos(ImVec2(at.x0, at.y0));
  ImGui::PushStyleColor(ImGuiCol_ChildBg, quarn_ui::packed_straight(tokens.surface));
  ImGui::PushStyleColor(ImGuiCol_Border, quarn_ui::packed_straight(tokens.border));
  ImGui::PushStyleVar(ImGuiStyleVar_ChildRounding, 10);
  ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(quick_bar_padding, quick_bar_padding));
  if (ImGui::BeginChild("##quick-bar", ImVec2(at.width(), at.height()), true,
                        ImGuiWindowFlags_NoScrollbar | ImGuiWindowFlags_NoScrollWithMouse)) {
    theme::paint_window_shadow(theme::ShadowKind::Popup);
    quick_bar(app, frame, tokens);
  }
  ImGui::EndChild();
  ImGui::PopStyleVar(2);
  ImGui::PopStyleColor(2);
  ImGui::SetCursorScreenPos(end);
}

}  // namespace

Rect quick_bar_frame(const FolvexApp& app, const Rect& canvas) {
  const float x = canvas.x0 + quick_bar_inset, y = canvas.y0 + quick_bar_inset;
  return {x, y, x + quick_button + 2 * quick_bar_padding,
          y + quick_bar_height(app) + 2 * quick_bar_padding};
}

void document_area(FolvexApp& app, std::size_t index, w::Frame& frame, TextureMaker& textures) {
  DocView& view = app.views.at(index);
  const float pending = std::exchange(view.scroll_delta, 0.0f);
  const float pending_x = std::exchange(view.scroll_delta_x, 0.0f);
  const auto* doc = app.session.find(view.doc);
  if (!doc) return;
  const auto& pages = doc->info.pages;
  if (pages.empty()) {
    no_pages_label();
    return;
  }
  if (!(app.dialog && app.dialog->kind == Dialog::Kind::Print)) view.print_tex.clear();
  const bool interactive = !app.password_prompt && !app.owner_prompt && !app.dialog &&
                           !app.palette_open && !app.link_prompt;
  // The notice takes its height from the top before the canvas is measured.
  if (const auto notice = notices(notice_inputs(*doc, view))) {
    carry_out_notice(app, view, notice_bar(frame, *notice, view.highlight_fields));
  }
  if (view.organize) {  // the organiser draws in place of the pages
    organize_frame(app, view, frame, interactive);
    return;
  }

  const ImGuiIO& io = ImGui::GetIO();
  const double now = frame.input().time;
  const float ppp = io.DisplayFramebufferScale.x > 0 ? io.DisplayFramebufferScale.x : 1.0f;
  app.display_pixels_per_point = ppp;  // the snapshot's pixel density
  const ImVec2 at = ImGui::GetCursorScreenPos();
  const ImVec2 avail = ImGui::GetContentRegionAvail();
  const float aw = std::max(avail.x, 1.0f), ah = std::max(avail.y, 1.0f);
  const Rect canvas{at.x, at.y, at.x + aw, at.y + ah};
  view.canvas_size = {aw, ah};
  // A comment shown from the Comments panel, before this frame's scroll targets are taken.
  view.serve_canvas_request(doc->info);

  view.zoom = fit_zoom(view, pages, aw, ah);

  // Middle-button drag scrolling, whatever the tool; while it runs the pointer is its own.
  const std::string id = "doc-" + view.doc.debug_text();
  Vec2 dragged{};
  if (interactive) {
    dragged = view.autoscroll.update(frame, canvas, id);
  } else {
    view.autoscroll.reset();
  }
  const bool autoscrolling = view.autoscroll.running;

  // Zoom gesture: no pinch on this platform; Ctrl with the wheel.
  const Vec2 mouse{io.MousePos.x, io.MousePos.y};
  const bool has_mouse = ImGui::IsMousePosValid();
  const bool in_canvas = has_mouse && canvas.contains(mouse) && ImGui::IsWindowHovered(
      ImGuiHoveredFlags_ChildWindows | ImGuiHoveredFlags_AllowWhenBlockedByActiveItem);
  float factor = 1.0f;
  for (const auto& e : frame.input().events) {
    if (e.kind == w::InputEvent::Kind::Wheel && zoom_modifier(e.modifiers) &&
        e.unit == w::WheelUnit::Line) {
      factor *= std::pow(wheel_zoom_step, e.delta.y);
    }
  }
  if (std::abs(factor - 1.0f) > 0.001f && (in_canvas || !has_mouse) && !autoscrolling) {
    view.zoom_at(view.zoom * factor, has_mouse ? mouse : view.canvas_rect.centre());
  }
  view.canvas_rect = canvas;

  const bool hand = app.page_tool.kind == PageTool::Kind::Hand;
  const float bar = ImGui::GetStyle().ScrollbarSize;
  float lw = aw;  // the width laid out in: the canvas less a vertical scroll bar
  PageLayoutResult layout = lay_out_in_canvas(view, pages, aw, ah, bar, hand, lw);
  app.canvas_seen.size = Vec2{aw, ah};
  app.canvas_seen.scrollbar = bar;

  // Single-page layout: a wheel notch over a page that fits flips it.
  bool over_page = false;
  if (view.layout == PageLayout::Single) {
    const std::size_t c = std::min(view.page, pages.size() - 1);
    const bool fits = layout.rects[c].height() + 56 <= ah + 1;
    over_page = interactive && fits && in_canvas && !autoscrolling;
    bool flipped = false;
    for (const auto& e : frame.input().events) {
      if (e.kind != w::InputEvent::Kind::Wheel) continue;
      const bool held = e.modifiers.ctrl || e.modifiers.command || e.modifiers.shift;
      flipped |= view.single_page_wheel(e.unit != w::WheelUnit::Point, WheelPhase::Move, over_page,
                                        held ? 0.0f : e.delta.y, now);
    }
    if (flipped) layout = lay_out_pages(view, pages, lw);
  }

  // Wheel scrolling: lines by the canvas, trackpad points without animation.
  Vec2 lines{}, precise{};
  bool line_event = false;
  if (in_canvas) {
    const float per_line = frame.input().points_per_wheel_line;
    for (const auto& e : frame.input().events) {
      if (e.kind != w::InputEvent::Kind::Wheel || zoom_modifier(e.modifiers)) continue;
      if (e.unit != w::WheelUnit::Point) {
        line_event = true;
        view.precise_until = 0;
        const float step = e.unit == w::WheelUnit::Page ? ah : per_line;
        if (e.modifiers.shift) {
          lines.x += (e.delta.x + e.delta.y) * step;
        } else {
          lines.x += e.delta.x * step;
          lines.y += e.delta.y * step;
        }
      } else if (e.modifiers.shift) {
        precise.x += e.delta.x + e.delta.y;
      } else {
        precise.x += e.delta.x;
        precise.y += e.delta.y;
      }
    }
    if ((precise.x != 0 || precise.y != 0) && !line_event) view.precise_until = now + precise_hold;
  }
  if (!(now < view.precise_until)) precise = {};
  if (over_page) lines.y = precise.y = 0;

  const ScrollOffsets forced = take_scroll_targets(view, layout, lw, ah);

  // The scroll area, one per document.
  Vec2 scroll{};
  if (const ImGuiWindow* last = scroll_window(id.c_str())) scroll = {last->Scroll.x, last->Scroll.y};
  scroll.x += pending_x - lines.x - precise.x;
  scroll.y += pending - lines.y - precise.y;
  // The pages follow the pointer.
  scroll.x -= dragged.x;
  scroll.y -= dragged.y;
  if (forced.x) scroll.x = *forced.x;
  if (forced.y) scroll.y = *forced.y;
  // The toolkit clamps the far end against the area's inner size.
  scroll.x = std::max(scroll.x, 0.0f);
  scroll.y = std::max(scroll.y, 0.0f);

  const float scale = render_scale(ppp, view.zoom);
  const std::uint64_t key = render_key(scale);
  const theme::Tokens tokens = theme::Tokens::get();
  ImGui::SetNextWindowContentSize(ImVec2(layout.content_width, layout.content_height));
  ImGui::SetNextWindowScroll(ImVec2(scroll.x, scroll.y));
  ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(0, 0));
  ImGui::PushStyleColor(ImGuiCol_ChildBg, quarn_ui::packed_straight(tokens.canvas));
  ImGuiWindowFlags flags = ImGuiWindowFlags_NoScrollWithMouse | ImGuiWindowFlags_HorizontalScrollbar;
  if (hand) flags |= ImGuiWindowFlags_AlwaysVerticalScrollbar;
  if (autoscrolling) flags = (flags & ~ImGuiWindowFlags_AlwaysVerticalScrollbar) | ImGuiWindowFlags_NoScrollbar;
  PageBodyResult body;
  bool pages_have_keys = false;
  const bool objects_run = object_selection_frame(app, view, *doc, frame, interactive);
  const forms_ui::Fields form_fields = forms_ui::fields_of(view.form, *doc);
  if (ImGui::BeginChild(id.c_str(), ImVec2(aw, ah), false, flags)) {
    const ImGuiWindow* win = ImGui::GetCurrentWindow();
    pages_have_keys = page_area_has_keys(win);
    const float sx = ImGui::GetScrollX(), sy = ImGui::GetScrollY();
    const Rect visible{sx, sy, sx + win->InnerRect.GetWidth(), sy + win->InnerRect.GetHeight()};
    PageBodyCx cx{view, doc->info, layout.drawn, layout.rects,
                  {layout.content_width, layout.content_height}, layout.origin};
    cx.pixels_per_point = ppp;
    cx.scale = scale;
    cx.key = key;
    cx.texture_cap = textures.max_side();
    cx.shadow = textures.shadow();
    cx.now = now;
    cx.hand_tool = hand;
    cx.autoscroll_running = autoscrolling;
    cx.disabled = !interactive;
    cx.tool = stage_tool(app.page_tool, app.is_preparing());
    cx.tool.content_may_change = content_may_change(*doc);
    cx.comment_tool = comment_tool_of(app.page_tool);
    cx.comment_prefs = &app.comment_prefs;
    cx.comments_editable = comments_may_change(*doc);
    cx.comments_hidden = doc->render.hide_comments;
    // Built again whenever what the document shows changes or its rest arrives.
    cx.comment_index = &view.comment_rects.get(
        doc->info, doc->changes * 2 + (doc->pending_summary ? 1 : 0));
    if (const auto queued = app.queued_edits.find(view.doc.value); queued != app.queued_edits.end())
      cx.queued = &queued->second.edit;
    cx.form.fields = form_fields;
    cx.form.permitted = filling_may_happen(*doc);
    cx.form_outlines = !app.is_preparing();
    cx.form_clicks = cx.form_outlines && app.page_tool.kind == PageTool::Kind::Select;
    // Adding a field changes the form: the gate of comments and form fields.
    if (app.page_tool.kind == PageTool::Kind::AddField && comments_may_change(*doc))
      cx.field_tool = app.page_tool.field;
    cx.preparing = app.is_preparing() && app.page_tool.kind == PageTool::Kind::Select &&
                   comments_may_change(*doc);
    cx.extend_selection = io.KeyShift || io.KeyCtrl;
    if (app.page_tool.kind == PageTool::Kind::FillSign && comments_may_change(*doc))
      cx.fill = fill_stage_cx(app);
    if (objects_run) {
      cx.objects.document = doc;
      cx.objects.queued = cx.queued;
      // An open text box or a changed line holds typing no group may take; the object open
      // alone (the selected added item, else the selected page image, else the line being
      // edited) is the one a Shift- or Ctrl-click adds a second one to.
      using folvex_edit::objects::TargetKind;
      const auto& inplace = view.inplace;
      cx.objects.text_pending =
          view.content.draft.has_value() || (inplace.editor && inplace.editor->differs());
      if (view.content.selected)
        cx.objects.single = {view.content.selected->page,
                             {TargetKind::AddedItem, view.content.selected->index}};
      else if (inplace.image)
        cx.objects.single = {inplace.image->page, {TargetKind::Image, inplace.image->index}};
      else if (inplace.editor)
        cx.objects.single = {inplace.editor->page, {TargetKind::Paragraph, inplace.editor->line}};
    }
    cx.link_tool = app.page_tool.kind == PageTool::Kind::Link;
    cx.links = doc->links;
    added_upkeep(app, view, *doc);
    cx.content_editing = content_editing(app);
    cx.add_text_tool = app.page_tool.kind == PageTool::Kind::AddText;
    cx.added_items = &doc->added;
    cx.text_style = text_format_style(app);
    if (app.page_tool.kind == PageTool::Kind::EditText && content_may_change(*doc))
      cx.edit_text = doc;
    else
      view.inplace.leave_tool();  // what the tool had open closes, its lists go
    cx.page_tools = page_tools_cx(app, *doc);
    if (app.page_tool.kind == PageTool::Kind::Measure) {
      cx.measure_tool = app.page_tool.measure;
      cx.measure_document = doc;
      cx.measure_permitted = comments_may_change(*doc);
    }
    cx.signature_document = doc;
    cx.changes = doc->changes;
    cx.textures = &textures;
    body = page_body(cx, frame, visible);
  }
  ImGui::EndChild();
  ImGui::PopStyleColor();
  ImGui::PopStyleVar();
  view.autoscroll.paint();
  if (view.layout == PageLayout::Single) {
    const ImGuiWindow* area = scroll_window(id.c_str());
    if (area) {
      view.scroll_edge = ScrollEdge{view.page, area->Scroll.y <= 0.5f,
                                    area->Scroll.y >= area->ScrollMax.y - 0.5f};
    }
  }

  if (body.hover_tip && !page_context_menu_open()) {
    ImGui::BeginTooltip();
    w::widgets::label(frame, body.hover_tip->second);  // read by assistive tools as shown
    ImGui::EndTooltip();
  }
  // The find bar floats at the top right of the area, over the pages.
  if (view.find && !view.find->in_side_panel) {
    const ImVec2 end = ImGui::GetCursorScreenPos();
    // A narrow page area narrows the bar (its field gives way) rather than cutting it off.
    const float bar_width = std::clamp(canvas.x1 - canvas.x0 - 32, find_bar_min_width, find_bar_width);
    ImGui::SetCursorScreenPos(ImVec2(canvas.x1 - bar_width - 16, canvas.y0 + 10));
    ImGui::PushStyleColor(ImGuiCol_ChildBg, quarn_ui::packed_straight(tokens.surface));
    ImGui::PushStyleVar(ImGuiStyleVar_ChildRounding, 8);
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(8, 6));
    if (ImGui::BeginChild("##find-bar", ImVec2(bar_width, find_bar_height), true,
                          ImGuiWindowFlags_NoScrollbar | ImGuiWindowFlags_NoScrollWithMouse)) {
      find_bar(view, frame, {commands::shortcut_label({"G", true, true, false}),
                             commands::shortcut_label({"G", true, false, false})});
    }
    ImGui::EndChild();
    ImGui::PopStyleVar(2);
    ImGui::PopStyleColor();
    ImGui::SetCursorScreenPos(end);
  }
  if (app.page_tool.kind == PageTool::Kind::EnhanceCamera) {
    const float below = view.find && !view.find->in_side_panel ? find_bar_height + 8 : 0;
    camera_bar(frame, view, canvas, below, content_may_change(*doc), tokens);
  }
  // The note composer floats beside its point while its page is shown.
  if (interactive && view.comments.composer) {
    std::optional<comments::PageCx> composer_page;
    for (const auto& [p, xf] : view.page_xforms) {
      if (p != view.comments.composer->page) continue;
      composer_page.emplace();
      composer_page->page = p;
      composer_page->xform = xf;
      composer_page->info = &doc->info;
      composer_page->prefs = &app.comment_prefs;
    }
    if (auto edit = comments::composer(frame, view.comments, composer_page ? &*composer_page : nullptr,
                                       app.comment_prefs, std::to_string(view.doc.value))) {
      app.queued_edits.insert_or_assign(
          view.doc.value,
          QueuedEdit{std::move(*edit), std::exchange(view.comments.placed_with_tool, false)});
    }
  }
  // Tab enters the form from the pages, with the select tool and nothing else open for typing.
  if (interactive && !app.is_preparing() && app.page_tool.kind == PageTool::Kind::Select &&
      !io.WantTextInput && !view.comments.composer && !view.fill_text && !view.content.draft &&
      !view.inplace.editor)
    enter_form_by_tab(view, frame, form_fields, pages_have_keys);
  // The form editor or the options' pop-up over the focused widget.
  if (interactive && view.form.focus) {
    const auto day = app.session.today();
    forms_ui::OverlayCx form_cx{view.form, form_fields, doc->info, view.page_xforms,
                                view.doc.debug_text(),
                                {static_cast<std::int32_t>(day.year), day.month, day.day}, canvas,
                                filling_may_happen(*doc),
                                [&app, doc = view.doc](std::string_view field, std::string_view value,
                                                       std::string_view change, std::uint64_t start,
                                                       std::uint64_t end) {
                                  auto typed = app.session.keystroke(doc, field, value, change, start, end);
                                  return forms_ui::editor_input::KeystrokeVerdict{typed.rc,
                                                                                  std::move(typed.change)};
                                }};
    auto form_out = forms_ui::overlay(frame, form_cx);
    if (form_out.edit) body.comment_edit = std::move(form_out.edit);
    // Left with Escape: the keyboard goes back to the pages (not to whichever window the
    // toolkit finds under the vanished overlay), so that Tab enters the form again.
    if (form_out.left_by_key)
      if (ImGuiWindow* pages = scroll_window(id.c_str())) ImGui::FocusWindow(pages);
    if (form_out.go_to_page) view.go_to_page(*form_out.go_to_page);
  }
  // The Fill & Sign text box over its page.
  if (interactive && view.fill_text) {
    fill_sign::TextBoxCx box_cx{view.fill_text, view.fill_committed, doc->info, view.page_xforms,
                                view.doc.debug_text(), app.comment_prefs.author};
    if (auto edit = fill_sign::text_box(frame, box_cx)) body.comment_edit = std::move(edit);
  }
  // The open added text box over its page, and the keys on a selected added item.
  added_after_body(app, view, frame, *doc, interactive, body.comment_edit);
  // The line editor over its paragraph, after the composer and the form editors.
  if (interactive && view.inplace.editor) {
    edit_text_ui::OverlayCx line_cx{view.inplace.editor, doc->info, view.page_xforms,
                                    view.doc.debug_text(), canvas};
    // A press on a page while the line's changes wait gives the field the keyboard back.
    line_cx.edit_press = view.object_selection.edit_press;
    if (doc->editor) line_cx.document = &doc->editor->doc;
    if (auto edit = edit_text_ui::overlay(frame, line_cx)) body.comment_edit = std::move(edit);
  }
  // Escape or Delete while the pages' menu is open belongs to the menu, not to the selection.
  if (interactive && app.is_preparing() && !io.WantTextInput && !page_context_menu_had_keys())
    prepare_keys(app, view, frame);
  if (body.open_field) app.open_field_props(*body.open_field);
  if (body.words_unreadable)
    app.notify_tr("This page's text couldn't be read, so no words were selected.");
  // A secondary click on a selected page image opens its own menu instead of the page's.
  const bool image_menu_opened = interactive && edit_text_ui::image_menu(app, view, frame);
  page_context_menu(app, view, frame, interactive && body.context_click && !image_menu_opened);
  SelectionKeys keys;
  keys.text_focus = io.WantTextInput;
  keys.escape = interactive && frame.key_pressed(w::Key::Escape);
  keys.erase = interactive &&
               (frame.key_pressed(w::Key::Delete) || frame.key_pressed(w::Key::Backspace));
  carry_out_body(app, view, interactive ? body.link_action : std::nullopt,
                 std::move(body.comment_edit), keys, {body.page_boxes, body.stamp_placed});
  // One field a tool: selection comes back for placing and sizing it.
  if (body.field_added) {
    app.page_tool = PageTool::plain(PageTool::Kind::Select);
    view.prepare.awaiting_new = form_fields.size();
  }
  carry_out_form(app, view, form_fields);
  carry_out_fill(app, body.fill);
  edit_text_ui::carry_out_image_request(app, view);
  quick_bar_column(app, frame, canvas, tokens);

  take_wants(view, std::move(body.wants), body.shown, scale, key, !hand);
}

}  // namespace folvex_ui::canvas
