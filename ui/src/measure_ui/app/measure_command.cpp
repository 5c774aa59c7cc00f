// The "measure." commands and the CSV export of the saved measurements.
#include <filesystem>
#include <span>
#include <string>

#include "folvex/ui/app.h"
#include "folvex/ui/canvas/doc_view.h"
#include "folvex/ui/editing/editing.h"
#include "folvex/ui/measure_ui/app/measure_app.h"
#include "folvex/ui/pickers/pickers.h"

namespace folvex_ui::measure_ui {

// Cancelling first drops the vertices and reading collected with the previous tool, so they can't
// be continued as another kind of measurement. The label, the scale entry and the snapping choices
// survive the change.
void choose_tool(FolvexApp &app, canvas::DocView &view, Tool tool) {
  view.measure.cancel();
  app.page_tool = PageTool::plain(PageTool::Kind::Measure);
  app.page_tool.measure = tool;
}

void command(FolvexApp &app, std::string_view id) {
  // The Measure panel opens for whatever id arrives, even with no document active; only the steps
  // after it need a view.
  app.left_panel = LeftPanel::tool("measure");
  app.panels.left_open = true;
  auto *view = app.active();
  if (!view)
    return;
  constexpr std::string_view prefix = "measure.";
  // "measure.area" leaves "area", which names a tool. "measure.export" leaves "export", which
  // names none, so it falls through to the comparison below.
  if (id.starts_with(prefix)) {
    if (const auto tool = tool_from_name(id.substr(prefix.size()))) {
      choose_tool(app, *view, *tool);
      return;
    }
  }
  if (id == "measure.export")
    export_csv(app);
}

void export_csv(FolvexApp &app) {
  const auto *view = app.active();
  if (!view)
    return;
  const auto *doc = app.session.find(view->doc);
  if (!doc) {
    app.notify_tr("no such document");
    return;
  }
  if (!doc->editor) {
    app.notify_tr("the document can't be read");
    return;
  }
  const folvex_measure::Listing listing = folvex_measure::list(doc->editor->doc);
  std::string text = folvex_measure::csv(listing.measurements);
  if (const std::size_t n = listing.unsupported.size(); n > 0)
    app.notify_fmt("{n} measurements use an unsupported format and are left out.",
                   {{"n", std::to_string(n)}});
  auto request = pickers::request_for(pickers::Use::ExportMeasurements);
  app.ask(std::move(request), view->doc,
          FolvexApp::ask_one([text = std::move(text)](FolvexApp &app, std::filesystem::path path) {
            const auto *bytes = reinterpret_cast<const std::uint8_t *>(text.data());
            if (auto written = editing::write_atomically(path.string(), {bytes, text.size()});
                !written) {
              app.notify_error(written.error().message());
              return;
            }
            app.notify_tr("Saved measurements.");
          }));
}

} // namespace folvex_ui::measure_ui
