// The application's dock frame: the workspace kept in step with the side panels, the dock area
// dressed in the theme's colours, and the frame's actions applied through the docking command.
#include "folvex/ui/docking/app/show.h"

#include <imgui.h>
#include <imgui_internal.h>

#include <cstring>
#include <string>
#include <utility>

#include "folvex/quarn-ui/docking/json_form.h"
#include "folvex/quarn-ui/docking/surface.h"
#include "folvex/ui/app.h"
#include "folvex/ui/docking/command.h"
#include "folvex/ui/docking/fit_panes.h"
#include "folvex/ui/docking/split_path.h"
#include "folvex/ui/i18n/i18n.h"
#include "folvex/ui/look/theme.h"
#include "folvex/ui/look/theme_fonts.h"
#include "folvex/ui/panels/left_panel.h"
#include "app/frame_seams.h"

namespace folvex_ui::docking {

namespace {

namespace surface = quarn_ui::docking::surface;
namespace w = folvex_platform::window;
using Rect = w::Rect;

// Runs one frame of the dock area: it takes the workspace out of the app, checks it against the
// side panels' state, draws it, puts it back and then applies the user's actions. Two layouts are
// in play, the saved one and a displayed copy from which panels may be left out for lack of a
// document or of width. Such panels stay in the saved layout, so split paths from the displayed
// one are translated before use. The inspector's rectangle is passed on through the frame's
// temporary memory under one key.
constexpr std::string_view inspector_rect_key = "folvex-inspector-rect";
constexpr float medium_tab_size = 12;

// Fills the one "{}" of a translated template.
std::string with_detail(std::string_view english, std::string_view detail) {
  // The place is looked up after translation, so a translated text may put it anywhere. A text
  // without it comes back as it is, without the detail.
  std::string text(i18n::t(english));
  if (const auto at = text.find("{}"); at != std::string::npos) text.replace(at, 2, detail);
  return text;
}

// Built anew on each call of show, so the labels and colours follow the current translation and
// theme tokens.
surface::DockStyle style_for(const theme::Tokens& t) {
  surface::DockStyle s;
  s.font = {theme::font(theme::medium(medium_tab_size)), medium_tab_size};
  s.float_label = std::string(i18n::t("Float panel"));
  s.close_label = std::string(i18n::t("Close panel"));
  s.move_label = std::string(i18n::t("Move to group"));
  s.panels_label = std::string(i18n::t("Panels"));
  s.resize_label = std::string(i18n::t("Resize panels"));
  s.resize_window_label = std::string(i18n::t("Resize panel window"));
  s.stroke = {1, t.divider};
  s.min_panel = 96;
  s.body_fill = t.surface;
  s.tab_fill = t.panel;
  s.tab_fill_active = t.highlight;
  s.tab_text_active = t.text;
  s.tab_text = t.text_secondary;
  s.accent = t.accent;
  return s;
}

// The tools pane's frame: the panel fill, a thin border and the inner margins (left 14, right
// 10, top 12, bottom 10) around the pane's views.
void tools_pane(FolvexApp& app, w::Frame& frame, const theme::Tokens& t) {
  ImDrawList* dl = ImGui::GetWindowDrawList();
  const ImVec2 min = ImGui::GetWindowPos();
  const ImVec2 size = ImGui::GetWindowSize();
  const ImVec2 max(min.x + size.x, min.y + size.y);
  dl->AddRectFilled(min, max, quarn_ui::packed_straight(t.panel));
  dl->AddRect(ImVec2(min.x + 0.5f, min.y + 0.5f), ImVec2(max.x - 0.5f, max.y - 0.5f),
              quarn_ui::packed_straight(t.border), 0, 0, 1);
  const Rect inner{{min.x + 14, min.y + 12}, {max.x - 10, max.y - 10}};
  // The margins take 24 of the width and 22 of the height. A pane no larger than that shows only
  // its fill and border.
  if (inner.width() > 0 && inner.height() > 0) panels::left_panel(app, frame, inner, t);
}

// Copies the side panels' open state into the workspace, the inspector only if the tools panel was
// accepted. Failures are dropped, unlike in the checked calls at the start of show.
void keep_in_step(FolvexApp& app, Workspace& ws) {
  if (ws.set_visible(Panel::tools, app.panels.left_open))
    (void)ws.set_visible(Panel::inspector, app.panels.right.has_value());
}

}  // namespace

// Gives the rectangle the inspector was last drawn in. show clears the entry before drawing and
// only the inspector's body writes it, so a frame without the inspector leaves nullopt.
std::optional<Rect> inspector_rect(w::Frame& frame) {
  const std::string* bytes = frame.temp_memory(ImHashStr(inspector_rect_key.data(), inspector_rect_key.size()));
  // The size must match exactly, because the copy below reads sizeof(Rect) bytes from the string.
  if (!bytes || bytes->size() != sizeof(Rect)) return std::nullopt;
  Rect r;
  std::memcpy(&r, bytes->data(), sizeof r);
  return r;
}

void show(FolvexApp& app, w::Frame& frame) {
  const theme::Tokens tokens = theme::Tokens::get();
  // A default workspace stands in while the real one is held here, so the app has a whole one
  // while the bodies run. Whatever they write to app.workspace is lost when ws is moved back.
  Workspace ws = std::exchange(app.workspace, Workspace::make_default());
  // Each step runs only if the one before it succeeded, so the message shown belongs to the first
  // failure.
  UiResult checked = ws.validate();
  if (checked) checked = ws.set_visible(Panel::tools, app.panels.left_open);
  if (checked) checked = ws.set_visible(Panel::inspector, app.panels.right.has_value());
  if (!checked) {
    app.notify_error(with_detail("Panel layout could not be restored: {}", checked.error().message()));
    // The failed workspace may be half changed, so it is replaced whole, and the default then has
    // to take on the panels' open state again.
    ws = Workspace::make_default();
    keep_in_step(app, ws);
  }
  const surface::DockStyle style = style_for(tokens);
  drain_reveals(ws, app.panels);
  const bool document = app.active() != nullptr;
  // A copy, so that hiding the inspector without a document does not close it in the saved layout.
  // It returns once a document is active.
  Layout shown = ws.layout;
  std::vector<Panel> closed;
  if (!document && shown.contains(Panel::inspector)) {
    (void)shown.apply_with_permissions(Action::Close{Panel::inspector},
                                       [](const Panel&) { return model::Permissions{}; });
    closed.push_back(Panel::inspector);
  }
  // A narrow window: the side panes narrow, then fold, so that the page keeps its width.
  FittedLayout fitted =
      fit_layout(shown, ImGui::GetContentRegionAvail().x, style.split_gap, app.panels.last_revealed);
  // Cleared each frame, then set to a side pane that fit_layout closed. If it closed more than
  // one, the last in its list remains.
  app.panels.folded.reset();
  for (const Panel p : fitted.closed) {
    closed.push_back(p);
    if (p != Panel::canvas) app.panels.folded = p;
  }
  const Layout displayed = std::move(fitted.displayed);
  const ImGuiID inspector_key = ImHashStr(inspector_rect_key.data(), inspector_rect_key.size());
  // Cleared before drawing, so that no rectangle of an earlier frame remains when the inspector is
  // not shown.
  frame.clear_temp_memory(inspector_key);
  // Captures by reference, so it must not be used beyond this call. The bodies run inside
  // show_customized below.
  surface::BodyContent<Panel> content([&](w::Frame& f, const Panel& panel) {
    switch (panel) {
      case Panel::canvas: {
        const ImVec2 min = ImGui::GetWindowPos(), size = ImGui::GetWindowSize();
        const Rect region{{min.x, min.y}, {min.x + size.x, min.y + size.y}};
        // The page view paints its own backdrop; the Combine Files page and the Home page draw
        // over this fill.
        if (app.active() && app.texture_maker) {
          seams::document_area(app, f, *app.active_view, region);
          break;
        }
        ImGui::GetWindowDrawList()->AddRectFilled(min, ImVec2(min.x + size.x, min.y + size.y),
                                                  quarn_ui::packed_straight(tokens.canvas));
        // A document that is active without a texture maker ends here, with only the plain fill in
        // the canvas.
        if (app.active()) break;
        if (app.combine.open && app.combine.current) seams::combine_page(app, f, region);
        else seams::home(app, f, region);
        break;
      }
      case Panel::tools: tools_pane(app, f, tokens); break;
      case Panel::inspector: {
        const ImVec2 min = ImGui::GetWindowPos(), size = ImGui::GetWindowSize();
        const Rect r{{min.x, min.y}, {min.x + size.x, min.y + size.y}};
        // Temporary memory holds strings, so the rectangle is stored as its raw bytes. It is set
        // before the panel is drawn and can be read from inside it.
        std::string bytes(sizeof r, '\0');
        std::memcpy(bytes.data(), &r, sizeof r);
        f.set_temp_memory(inspector_key, std::move(bytes));
        seams::right_panel(app, f, r);
        break;
      }
    }
  });
  const surface::DockArea<Panel> area{{}, surface::area_id("folvex-docking"), std::nullopt};
  const surface::Callbacks<Panel> callbacks{
      [](const Panel& p) { return std::string(i18n::t(panel_title(p))); },
      [](const Panel& p) { return permissions(p); },
      [](const Panel& p) { return panel_limits(p); },
  };
  // The displayed layout is constant: moves and resizes come back as actions and are applied to
  // the saved one below.
  const auto output = area.show_customized(frame, displayed, style, callbacks, content);
  // The bodies just drawn may have opened or closed side panels, so the workspace is matched again
  // before its visibility is published.
  keep_in_step(app, ws);
  drain_reveals(ws, app.panels);
  publish_visibility(app.panels, ws.layout);
  // Must come before the loop, since command and saved_split_path work on app.workspace.
  app.workspace = std::move(ws);
  // Taken by value, because the path of a resize may be rewritten.
  for (Action action : output.actions) {
    if (!closed.empty()) {
      if (auto* resize = std::get_if<Action::ResizeSplit>(&action.v)) {
        // With panels left out, a path into the displayed tree may lead to another split in the
        // saved one. It is translated against the layout as changed by earlier actions, and a
        // resize without a counterpart is skipped.
        auto path = saved_split_path(fitted.folded, app.workspace.layout, resize->path, closed);
        if (!path) continue;
        resize->path = std::move(*path);
      }
    }
    folvex_platform::json::Object args{
        {"action", quarn_ui::docking::json_form::write_action(action)}};
    // Actions go through the docking command in its JSON form and are not applied to the layout
    // directly. A refused one is reported, and the loop goes on to the next.
    auto answer = command(app.panels, app.workspace, false, folvex_platform::json::Value(std::move(args)));
    if (!answer) app.notify_error(with_detail("Panel move was not applied: {}", answer.error().message()));
  }
}

}  // namespace folvex_ui::docking
