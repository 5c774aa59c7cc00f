/*
 * Draws a window full of sample widgets and, when a capture function is given, photographs it in
 * the light and then the dark theme. logic() installs fonts and theme once, which the drawing in
 * ui() relies on. The capture is a small state machine spread over frames: it lets the drawing
 * settle, resets the toast and places the pointer, asks for a screenshot, and picks up the image
 * from a later frame's input events. draw_gallery() records where its probes landed in a Layout,
 * and each Shot keeps a copy beside its image.
 */
#include "gallery.h"

#include <imgui.h>

#include "folvex/platform/window_widgets.h"
#include "folvex/ui/i18n/bidi.h"
#include "folvex/ui/look/text_paint.h"
#include "folvex/ui/look/theme_fonts.h"
#include "folvex/ui/look/widgets.h"

namespace folvex_ui::gallery {
namespace {

constexpr int settle_frames = 8;  // the atlas, textures and window sizes settle over a few frames

// Call it directly after the widget to be measured: ImGui keeps the rectangle of the latest item
// only.
w::Rect last_item() {
  const ImVec2 a = ImGui::GetItemRectMin(), b = ImGui::GetItemRectMax();
  return {{a.x, a.y}, {b.x, b.y}};
}

void heading(std::string_view s) {
  const theme::Tokens t = theme::Tokens::get();
  // Read before Dummy(), which moves the cursor on. Text painted through the draw list takes no
  // room in the layout, so Dummy() reserves it.
  const ImVec2 p = ImGui::GetCursorScreenPos();
  ImGui::Dummy(ImVec2(text::width(theme::heading_font, s), 22));
  text::draw(ImGui::GetWindowDrawList(), theme::heading_font, p.x, p.y, t.text, s);
}

}  // namespace

void draw_gallery(w::Frame& frame, Layout& layout, std::optional<widgets::ToastSlot>& toast,
                  const widgets::ProgressRecord& progress) {
  namespace wg = widgets;
  const theme::Tokens t = theme::Tokens::get();
  const ImGuiViewport* vp = ImGui::GetMainViewport();
  ImGui::SetNextWindowPos(vp->WorkPos);
  ImGui::SetNextWindowSize(vp->WorkSize);
  // NoBringToFrontOnFocus keeps this full-size window from covering the floating one when it is
  // clicked.
  ImGui::Begin("Gallery", nullptr,
               ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove |
                   ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoBringToFrontOnFocus);
  ImGui::PushFont(theme::font(theme::body_font));

  wg::folvex_mark(frame, 40);
  ImGui::SameLine();
  ImGui::BeginGroup();
  heading(theme::Tokens::get().kind == theme::ThemeKind::Dark ? "Interface gallery, dark"
                                                               : "Interface gallery, light");
  // A document title in Arabic ("the document"), in display order and joined.
  const auto title = bidi::visual("\u0627\u0644\u0645\u0633\u062A\u0646\u062F \u0627\u0644\u0623\u0648\u0644.pdf");
  std::string scratch;
  const std::string_view shown = text::displayed(title.str(), scratch);
  const ImVec2 tp = ImGui::GetCursorScreenPos();
  ImGui::Dummy(ImVec2(text::width(theme::semibold(13.5f), shown), 18));
  text::draw(ImGui::GetWindowDrawList(), theme::semibold(13.5f), tp.x, tp.y, t.text, shown);
  ImGui::EndGroup();

  wg::section_title(frame, "Buttons");
  wg::pill_button(frame, "Save", true);
  layout.primary_pill = last_item();
  ImGui::SameLine();
  wg::pill_button(frame, "Cancel", false);
  layout.secondary_pill = last_item();
  ImGui::SameLine();
  wg::pill_button(frame, "", false);
  ImGui::SameLine();
  wg::pill_button(frame, "Hover me", false);
  ImGui::SameLine();
  wg::icon_pill(frame, "file-plus", "New document", true);
  ImGui::SameLine();
  wg::icon_pill(frame, "folder-open", "Open file", false);
  ImGui::SameLine();
  wg::ghost_button_sized(frame, "printer", "Print", 30);
  ImGui::SameLine();
  wg::ghost_button_sized(frame, "share-2", "Share", 30);

  wg::section_title(frame, "Mode tabs");
  wg::mode_tab(frame, "View", true);
  // An offset and spacing of 0 make the tabs touch.
  ImGui::SameLine(0, 0);
  wg::mode_tab(frame, "Edit", false);
  ImGui::SameLine(0, 0);
  wg::mode_tab(frame, "Comment", false);
  ImGui::SameLine(0, 0);
  wg::mode_tab(frame, "Sign", false);

  wg::section_title(frame, "Icon buttons");
  icons::button(frame, "panel-left", false, "Tools", 28);
  ImGui::SameLine();
  icons::button(frame, "layers", true, "", 28);
  ImGui::SameLine();
  icons::button(frame, "search", false, "Find", 28);
  ImGui::SameLine();
  icons::button(frame, "zoom-in", false, "", 32);
  ImGui::SameLine();
  icons::button(frame, "settings", true, "Settings", 32);

  wg::section_title(frame, "Menu and list");
  ImGui::BeginChild("menu", ImVec2(300, 120), true);
  wg::menu_item(frame, "Open…", "Ctrl+O");
  wg::menu_item(frame, "Save as…", "Ctrl+Shift+S");
  wg::menu_item(frame, "Print…", "Ctrl+P");
  ImGui::EndChild();
  ImGui::SameLine();
  {
    const ImVec2 p = ImGui::GetCursorScreenPos();
    // Reserves the area that the rows are painted over; their text positions start 14, 38 and 62
    // points below its top.
    ImGui::Dummy(ImVec2(260, 120));
    const char* rows[] = {"Quarterly report 2026.pdf",
                          "A very long file name that does not fit into its row at all.pdf",
                          "\u05D3\u05D5\u05D7 \u05E9\u05E0\u05EA\u05D9.pdf"};
    for (int i = 0; i < 3; ++i) {
      wg::row_text(rows[i], theme::body_font, i == 1 ? t.text_secondary : t.text, p.x + 8,
                   p.y + 14 + 24.0f * static_cast<float>(i), 240);
    }
  }
  ImGui::SameLine();
  ImGui::BeginGroup();
  // Static, so that what the user changes lasts from frame to frame; every gallery in the process
  // shares these values.
  static bool check = true;
  static float value = 0.4f;
  static std::string field = "Text field";
  w::widgets::checkbox(frame, "Check box", check);
  w::widgets::slider(frame, "Slider", value, 0, 1, 0.01f);
  w::widgets::text_input(frame, "Field", field);
  ImGui::EndGroup();

  wg::section_title(frame, "Links");
  wg::community_links(frame);

  wg::section_title(frame, "Icons");
  // The caller's layout lives on between frames, so without this the list would grow by a full set
  // of icons each time.
  layout.icon_cells.clear();
  const auto names = icons::names();
  constexpr int per_row = 31;
  const ImVec2 origin = ImGui::GetCursorScreenPos();
  for (std::size_t i = 0; i < names.size(); ++i) {
    // Icon 33 falls in column 2 of row 1, so its cell starts 60 points right of and 30 points
    // below the origin.
    const float x = origin.x + 30.0f * static_cast<float>(i % per_row);
    const float y = origin.y + 30.0f * static_cast<float>(i / per_row);
    const w::Rect cell{{x, y}, {x + 28, y + 28}};
    icons::paint(frame, cell, names[i], t.icon, 20);
    layout.icon_cells.push_back(cell);
  }
  // The icons are painted at computed places, so their room is reserved here, with the row count
  // rounded up: 62 icons take 2 rows, 63 take 3.
  ImGui::Dummy(ImVec2(30.0f * per_row, 30.0f * static_cast<float>((names.size() + per_row - 1) / per_row)));
  ImGui::Dummy(ImVec2(300, 24));
  layout.blank = last_item();

  ImGui::PopFont();
  ImGui::End();

  // A floating window with its shadow, over the gallery.
  ImGui::SetNextWindowPos(ImVec2(vp->WorkPos.x + vp->WorkSize.x - 330, vp->WorkPos.y + 470),
                          ImGuiCond_Always);
  ImGui::SetNextWindowSize(ImVec2(290, 96));
  ImGui::Begin("Floating window", nullptr,
               ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoCollapse |
                   ImGuiWindowFlags_NoResize);
  theme::paint_window_shadow(theme::ShadowKind::FloatingWindow);
  ImGui::PushFont(theme::font(theme::body_font));
  ImGui::TextUnformatted("A floating window casts a shadow.");
  wg::pill_button(frame, "Done", true);
  ImGui::PopFont();
  ImGui::End();

  // The answer is dropped, as there is no work here to stop.
  const bool cancelled = widgets::progress_notice(frame, t, progress);
  (void)cancelled;
  widgets::toast(frame, toast, true);
}

GalleryApp::GalleryApp(w::CreationContext& context, std::function<void(std::vector<Shot>)> capture)
    : loaders_(context.textures()), capture_(std::move(capture)) {
  progress_ = {"Optimizing… cleaning up", 0.62f, true};
  toast_ = widgets::ToastSlot{"Saved \u201CQuarterly report 2026.pdf\u201D", 0};
}

std::array<float, 4> GalleryApp::clear_color() const {
  // Follows `dark_` rather than the theme in force, so the two must be changed together, as
  // capture_step() does.
  const theme::Color c = theme::Tokens::of(dark_ ? theme::ThemeKind::Dark : theme::ThemeKind::Light).canvas;
  return {c.r / 255.0f, c.g / 255.0f, c.b / 255.0f, 1};
}

void GalleryApp::logic(w::Frame& frame) {
  if (!started_) {
    theme::install_fonts(frame, theme::installed_font_definitions());
    // False selects the light theme, matching the starting value of `dark_`.
    theme::apply(false);
    started_ = true;
  }
}

void GalleryApp::draw(w::Frame& frame) { draw_gallery(frame, layout_, toast_, progress_); }

void GalleryApp::ui(w::Frame& frame) {
  draw(frame);
  // After draw(), so that a shot taken in this step copies rectangles from this frame.
  if (capture_) capture_step(frame);
  // Sizes and characters first drawn here are baked before the frame is shown.
  theme::complete_atlas(frame);
}

void GalleryApp::capture_step(w::Frame& frame) {
  // The steps below count passes, so each one asks for another frame; otherwise an idle window
  // could leave the capture waiting.
  frame.request_redraw();
  const std::uint64_t pass = frame.input().pass;
  for (const auto& e : frame.input().events) {
    if (e.kind != w::InputEvent::Kind::Image || !e.image) continue;
    Shot shot;
    shot.kind = dark_ ? theme::ThemeKind::Dark : theme::ThemeKind::Light;
    shot.image = e.image;
    shot.layout = layout_;
    shot.missing_glyphs = theme::glyphs_missing_from_atlas();
    shots_.push_back(std::move(shot));
    // The first image is the light one. The theme changes only once that image is in hand, and the
    // stage restarts so that the dark look gets its own settling frames.
    if (!dark_) {
      dark_ = true;
      theme::apply(true);
      stage_ = 0;
      stage_pass_ = pass;
    } else {
      capture_(std::move(shots_));
      // An empty function stops ui() from calling this step again while the window closes. The
      // return also skips the stage code below, which has nothing left to do.
      capture_ = nullptr;
      frame.send(w::ViewportCommand::close());
      return;
    }
  }
  // With `stage_pass_` at 0 and passes rising by one, this stage ends at pass 9 and the screenshot
  // is asked for at pass 13, which leaves the pointer and toast a few frames to show.
  if (stage_ == 0 && pass > stage_pass_ + settle_frames) {
    // The toast is shown afresh for each shot: a slow first frame must not time it out.
    toast_ = widgets::ToastSlot{"Saved \u201CQuarterly report 2026.pdf\u201D", 0};
    // Rest the pointer on one pill so that the shot shows a look under the pointer.
    if (const auto* node = frame.tree().find_label("Hover me")) {
      frame.waker().inject(w::InputEvent::pointer_moved(node->rect.center()));
    }
    stage_ = 1;
    stage_pass_ = pass;
  } else if (stage_ == 1 && pass > stage_pass_ + 3) {
    frame.send(w::ViewportCommand::screenshot(dark_ ? 2 : 1));
    // No branch handles stage 2: it only waits for the image event, so the screenshot is asked for
    // once per theme.
    stage_ = 2;
  }
}

}  // namespace folvex_ui::gallery
