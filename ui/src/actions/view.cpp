// History, view and workspace.
#include "folvex/ui/canvas/doc_view.h"
#include "folvex/ui/canvas/shortcuts.h"
#include "folvex/ui/docking/command.h"
#include "actions.h"

namespace folvex_ui::actions {

namespace view_actions {

using K = Dialog::Kind;
using canvas::Fit;
using canvas::PageLayout;

void undo(FolvexApp& app, Call&) { app.undo(); }
void redo(FolvexApp& app, Call&) { app.redo(); }

void find(FolvexApp& app, Call&) {
  // With no active document the command does nothing; the other handlers that need a view make the
  // same test.
  if (auto* view = app.active()) canvas::open_find(*view);
}

void advanced_search(FolvexApp& app, Call&) {
  auto* view = app.active();
  if (!view) return;
  canvas::open_find(*view);
  // open_find has to run first, because this line reaches through view->find, the state that call
  // opens.
  view->find->in_side_panel = true;
  app.choose_right_panel(RightPanel::Search);
}

void scroll_to_current(canvas::DocView& view) {
  // Only a request is stored on the view, and it replaces one still waiting there.
  view.scroll_request = canvas::ScrollRequest{view.page, 0};
}

// A changed layout scrolls to the current page; an unchanged one does nothing.
void use_layout(canvas::DocView& view, PageLayout layout) {
  if (view.layout == layout) return;
  view.layout = layout;
  scroll_to_current(view);
}

// Three rows share this handler. "view.layout.single" has no test of its own and takes the last
// branch.
void layout(FolvexApp& app, Call& call) {
  auto* view = app.active();
  if (!view) return;
  if (call.id == "view.layout.continuous") use_layout(*view, PageLayout::Continuous);
  else if (call.id == "view.layout.two_up") use_layout(*view, PageLayout::TwoUp);
  else use_layout(*view, PageLayout::Single);
}

void cover(FolvexApp& app, Call&) {
  auto* view = app.active();
  if (!view) return;
  view->cover_page = !view->cover_page;
  // The toggle does not go through use_layout, so it has to ask for the scroll itself.
  scroll_to_current(*view);
}

// "view.fit_width_scrolling" gives continuous pages at Fit::Width, and "view.fit_one_page" gives a
// single page at Fit::Page.
void fit(FolvexApp& app, Call& call) {
  auto* view = app.active();
  if (!view) return;
  const bool width = call.id == "view.fit_width_scrolling";
  use_layout(*view, width ? PageLayout::Continuous : PageLayout::Single);
  view->fit = width ? Fit::Width : Fit::Page;
  // use_layout returns early when the layout is already the wanted one, so the scroll is requested
  // here again for the case where only the fit changes.
  scroll_to_current(*view);
}

void fit_visible(FolvexApp& app, Call&) {
  // active_view is an optional index into views, so it is checked for presence and range before
  // use: with two views open, an index of 2 is ignored without a message.
  if (!app.active_view || *app.active_view >= app.views.size()) return;
  if (auto fitted = app.fit_visible(*app.active_view); !fitted)
    app.notify_fmt("Couldn't fit the visible content: {e}", {{"e", fitted.error()}});
}

void marquee(FolvexApp& app, Call&) { set_tool(app, PageTool::plain(PageTool::Kind::MarqueeZoom)); }
void column(FolvexApp& app, Call&) { set_tool(app, PageTool::plain(PageTool::Kind::ColumnSelect)); }

void snapshot(FolvexApp& app, Call&) {
  set_tool(app, PageTool::plain(PageTool::Kind::Snapshot));
  app.notify_tr("Drag a rectangle around the area to copy");
}

// The frame lays the window out for full screen while the flag is set.
void full_screen(FolvexApp& app, Call&) { app.full_screen = !app.full_screen; }

void read_mode(FolvexApp& app, Call&) {
  // Leaving read mode goes to AllTools, whichever mode was in use before it was entered.
  app.switch_mode(app.panels.mode == Mode::Read ? Mode::AllTools : Mode::Read);
}

// The rail's page field takes the keyboard with its text selected, so typing replaces it.
void go_to_page(FolvexApp& app, Call&) {
  if (auto* view = app.active()) view->page_field_request = true;
}

void palette(FolvexApp& app, Call&) { app.palette_open = !app.palette_open; }

// Plain "view.theme" takes the last branch and flips what app.dark says. With app.dark true it
// sets Light, so a System preference becomes a fixed one.
void theme(FolvexApp& app, Call& call) {
  if (call.id == "view.theme.system") app.set_theme_preference(ThemePreference::System);
  else if (call.id == "view.theme.light") app.set_theme_preference(ThemePreference::Light);
  else if (call.id == "view.theme.dark") app.set_theme_preference(ThemePreference::Dark);
  else app.set_theme_preference(app.dark ? ThemePreference::Light : ThemePreference::Dark);
}

void dock_reset(FolvexApp& app, Call&) {
  auto done = docking::command(app.panels, app.workspace, true, folvex_platform::json::Value());
  // A reset that worked says nothing; only a failure reaches the user.
  if (!done) app.notify_error(done.error().message());
}

// "sign.panel" is the id that falls through to the signatures panel.
void panel(FolvexApp& app, Call& call) {
  if (call.id == "comment.list") app.choose_right_panel(RightPanel::Comments);
  else if (call.id == "form.fields") app.choose_right_panel(RightPanel::Fields);
  else app.choose_right_panel(RightPanel::Signatures);
}

void js_console(FolvexApp& app, Call&) { app.dialog = Dialog::plain(K::JsConsole); }
void document_js(FolvexApp& app, Call&) {
  // The state is cleared before the dialog opens, so nothing from an earlier opening carries over.
  app.doc_js = {};
  app.dialog = Dialog::plain(K::DocumentJs);
}

// Handlers shared by several ids tell them apart by call.id, and their last branch takes whatever
// is left. A new id pointed at such a handler without a branch of its own gets that behaviour: a
// new row using layout would set the single page layout.
constexpr Row rows[] = {
    {"edit.undo", undo},
    {"edit.redo", redo},
    {"edit.find", find},
    {"edit.advanced_search", advanced_search},
    {"view.layout.continuous", layout},
    {"view.layout.single", layout},
    {"view.layout.two_up", layout},
    {"view.layout.cover", cover},
    {"view.fit_width_scrolling", fit},
    {"view.fit_one_page", fit},
    {"view.fit_visible", fit_visible},
    {"view.marquee_zoom", marquee},
    {"edit.column_select", column},
    {"edit.snapshot", snapshot},
    {"view.full_screen", full_screen},
    {"view.read_mode", read_mode},
    {"view.focus_page_input", go_to_page},
    {"view.palette", palette},
    {"ui.dock.reset", dock_reset},
    {"view.theme", theme},
    {"view.theme.system", theme},
    {"view.theme.light", theme},
    {"view.theme.dark", theme},
    {"comment.list", panel},
    {"form.fields", panel},
    {"sign.panel", panel},
    {"tools.js_console", js_console},
    {"tools.document_js", document_js},
};

}  // namespace view_actions

// The table has static storage, so the span stays valid for as long as the program runs.
std::span<const Row> view_rows() { return view_actions::rows; }

}  // namespace folvex_ui::actions
