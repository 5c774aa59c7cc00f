// An earlier revision of the active document, opened as a tab of its own.
#include <fmt/format.h>

#include "folvex/engine/session.h"
#include "folvex/ui/app.h"
#include "folvex/ui/canvas/doc_view.h"

namespace folvex_ui {

void FolvexApp::open_revision(std::size_t n) {
  const canvas::DocView* view = active();
  if (!view) return;
  auto id = session.open_revision(view->doc, n);
  const auto* record = id ? session.find(*id) : nullptr;
  if (!record) {
    const std::string why = id ? std::string("the document is gone") : id.error();
    notify_fmt("Couldn't open revision {n}: {e}", {{"n", fmt::format("{}", n)}, {"e", why}});
    return;
  }
  views.push_back(canvas::DocView::make(*id, record->info, view_defaults));
  active_view = views.size() - 1;
}

}  // namespace folvex_ui
