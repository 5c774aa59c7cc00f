// Keeping the panel's model and listing until what they were made from changes.
#include "comments_panel/memory.h"

namespace folvex_ui::comments_panel {

// Refreshes the kept state in two stages. A different change number, record storage or count
// rebuilds the model and forces a new listing, while a different ListChoice only lists again.
Memory& memory_for(comments::CommentView& view, const folvex_render::inspect::DocInfo& info,
                   std::uint64_t changes) {
  if (!view.panel_memory) view.panel_memory = std::make_shared<Memory>();
  Memory& m = *view.panel_memory;
  const auto& records = info.annotations;
  if (!m.listed || m.changes != changes || m.records != records.data() ||
      m.record_count != records.size() || m.page_count != info.pages.size()) {
    m.model = Model(records, info.pages.size());
    m.changes = changes;
    m.records = records.data();
    m.record_count = records.size();
    m.page_count = info.pages.size();
    m.listed = false;
  }
  ListChoice choice = ListChoice::of(view);
  if (!m.listed || !(choice == m.choice)) {
    m.entries = list(m.model, records, info.pages, choice);
    m.choice = std::move(choice);
    // The entries may now differ at each index, so the panel has to estimate their heights again.
    m.estimated = false;
    m.listed = true;
  }
  return m;
}

}  // namespace folvex_ui::comments_panel
