// The application state's construction, its shared names, the toasts and the mode and panel
// switches.
#include "folvex/ui/app.h"

#include <imgui.h>

#include <array>

#include "folvex/ui/canvas/doc_view.h"
#include "folvex/ui/i18n/i18n.h"
#include "folvex/ui/look/theme.h"

namespace folvex_ui {

namespace {
constexpr std::array<std::string_view, 5> MODE_NAMES = {"all", "read", "edit", "convert", "sign"};
constexpr std::array<std::string_view, 10> RIGHT_NAMES = {
    "Comments",   "Bookmarks",   "Pages",         "Fields", "Layers",
    "Attachments", "Signatures", "Accessibility", "Search", "Compare"};
}  // namespace

std::optional<Mode> parse_mode(std::string_view text) {
  for (std::size_t i = 0; i < MODE_NAMES.size(); ++i) {
    if (MODE_NAMES[i] == text) return static_cast<Mode>(i);
  }
  return std::nullopt;
}

std::string_view mode_name(Mode mode) { return MODE_NAMES[static_cast<std::size_t>(mode)]; }

std::string_view right_panel_name(RightPanel panel) {
  return RIGHT_NAMES[static_cast<std::size_t>(panel)];
}

std::optional<RightPanel> right_panel_from_name(std::string_view name) {
  for (std::size_t i = 0; i < RIGHT_NAMES.size(); ++i) {
    if (RIGHT_NAMES[i] == name) return static_cast<RightPanel>(i);
  }
  return std::nullopt;
}

FolvexApp::FolvexApp() = default;
FolvexApp::~FolvexApp() = default;
FolvexApp::FolvexApp(FolvexApp&&) noexcept = default;
FolvexApp FolvexApp::make() { return FolvexApp(); }

canvas::DocView* FolvexApp::active() {
  if (!active_view || *active_view >= views.size()) return nullptr;
  return &views[*active_view];
}

void FolvexApp::notify_tr(std::string_view english) {
  toast = Toast{std::string(i18n::t(english)), 0};
}

void FolvexApp::notify_fmt(std::string_view english_template,
                           std::initializer_list<i18n::FmtArg> values) {
  toast = Toast{i18n::fmt(i18n::t(english_template), values), 0};
}

void FolvexApp::notify_error(std::string_view text) { toast = Toast{std::string(text), 0}; }

namespace {
// The catalogue group a mode shows in the tools pane; none for the whole catalogue.
std::optional<std::string_view> mode_group(Mode mode) {
  switch (mode) {
    case Mode::Edit: return "edit";
    case Mode::Convert: return "export";
    case Mode::Sign: return "fill_sign";
    case Mode::AllTools:
    case Mode::Read: break;
  }
  return std::nullopt;
}
}  // namespace

void FolvexApp::select_mode(Mode mode) {
  panels.mode = mode;
  reveal_tools();
  left_panel = LeftPanel{mode_group(mode)};
}

void FolvexApp::start_document_mode(Mode mode) {
  left_panel = LeftPanel{mode_group(mode)};
  form_preview = false;
  if (page_tool.kind != PageTool::Kind::Select && page_tool.kind != PageTool::Kind::Hand)
    page_tool = PageTool::plain(PageTool::Kind::Select);
}

void FolvexApp::switch_mode(Mode mode) {
  const Mode old = panels.mode;
  panels.mode = mode;
  if (mode != Mode::AllTools && old != Mode::Read) {
    panels.saved_right = panels.right;
    panels.right.reset();
  } else if (mode == Mode::AllTools && old == Mode::Read) {
    auto saved = std::exchange(panels.saved_right, std::nullopt);
    if (!panels.right) panels.right = saved;
    if (panels.right) panels.reveals.push_back(docking::Panel::inspector);
  }
}

void FolvexApp::choose_right_panel(std::optional<RightPanel> panel) {
  if (panels.mode == Mode::Read) panels.saved_right.reset();
  if (panel == RightPanel::Comments) panels.comments_closed = false;
  if (!panel) {
    if (panels.right == RightPanel::Comments) panels.comments_closed = true;
    panels.right.reset();
    return;
  }
  panels.right = panel;
  panels.reveals.push_back(docking::Panel::inspector);
}

void FolvexApp::reveal_tools() {
  panels.left_open = true;
  panels.reveals.push_back(docking::Panel::tools);
}

bool FolvexApp::is_preparing() const {
  return ((panels.left_open && left_panel.group == "form") ||
          page_tool.kind == PageTool::Kind::AddField) &&
         !form_preview;
}

void FolvexApp::set_theme_preference(ThemePreference preference) {
  theme_preference = preference;
  switch (preference) {
    case ThemePreference::Light: dark = false; break;
    case ThemePreference::Dark: dark = true; break;
    case ThemePreference::System:
      // The window system's own report reaches the frame's theme step; here only the
      // desktop watcher's last reading is known.
      if (ImGui::GetCurrentContext() && desktop_dark) dark = *desktop_dark;
      break;
  }
  // Before the first frame the choice is only stored; with a context it shows at once, since
  // the frame's theme step only acts when the wanted theme differs from `dark`.
  if (ImGui::GetCurrentContext()) theme::apply(dark);
}

}  // namespace folvex_ui
