// The action table as one list, the shared answer for missing owners, and the helpers that
// several groups use.
#include <algorithm>
#include <array>
#include <unordered_map>

#include "folvex/engine/commands.h"
#include "folvex/ui/app/action_drafts.h"
#include "folvex/ui/canvas/doc_view.h"
#include "folvex/ui/i18n/i18n.h"
#include "actions.h"

namespace folvex_ui::actions {

const Row* find(std::string_view id) {
  // Indexed once: the table never changes, and the tools pane asks about every item each frame.
  static const std::unordered_map<std::string_view, const Row*> by_id = [] {
    static constexpr std::array groups = {file_rows,    view_rows,   comment_rows, form_rows,
                                          content_rows, protect_rows, sign_rows,   export_rows,
                                          page_rows,    tool_rows};
    std::unordered_map<std::string_view, const Row*> index;
    for (const auto group : groups)
      for (const Row& row : group()) index.emplace(row.id, &row);  // the first row of an id wins
    return index;
  }();
  const auto it = by_id.find(id);
  return it == by_id.end() ? nullptr : it->second;
}

void unavailable(FolvexApp& app, Call& call) {
  const auto* spec = folvex_engine::commands::find(call.id);
  std::string label = spec ? i18n::menu_label(call.id, spec->label) : std::string(call.id);
  // "Print…" reads as "Print" inside the sentence.
  static constexpr std::string_view ellipsis = "\xE2\x80\xA6";
  if (label.ends_with(ellipsis)) label.resize(label.size() - ellipsis.size());
  app.notify_fmt("{command} isn't available in this version", {{"command", label}});
}

folvex_engine::PageList page_list(const std::vector<std::size_t>& pages) {
  return folvex_engine::PageList(pages.begin(), pages.end());
}

bool edit(FolvexApp& app, folvex_engine::Edit change) {
  if (!app.active()) return false;
  return app.apply_edit(std::move(change));
}

folvex_engine::Document* active_record(FolvexApp& app) {
  const auto* view = app.active();
  return view ? app.session.find(view->doc) : nullptr;
}

void set_tool(FolvexApp& app, PageTool tool) { app.page_tool = tool; }

void tool_section(FolvexApp& app, std::string_view key) { app.open_tool_section(key); }

}  // namespace folvex_ui::actions

namespace folvex_ui {
bool has_action(std::string_view id) { return actions::find(id) != nullptr; }

bool command_works(std::string_view id) {
  // Every command that runs does its work: none opens a dialog that is only its title, and
  // none starts and then answers that it isn't in this version (the tool truth test runs every
  // tool item to keep this true).
  const actions::Row* row = actions::find(id);
  return row && row->run != &actions::unavailable;
}
}  // namespace folvex_ui
