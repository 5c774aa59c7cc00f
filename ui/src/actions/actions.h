#pragma once
// The action table behind the dispatcher: one row per command id, split by group into small
// files. Each row calls the operation that owns the command; a command whose owner is not part
// of this program yet says so through `unavailable`.
#include <cstddef>
#include <span>
#include <string_view>
#include <vector>

#include "folvex/engine/edit.h"
#include "folvex/ui/app.h"

namespace folvex_ui::actions {

// What every action receives: its id and the pages it acts on (the view's page selection in
// ascending order while the user can see it, else its current page; empty without a document
// tab).
struct Call {
  std::string_view id;
  std::vector<std::size_t> pages;
};

using Run = void (*)(FolvexApp&, Call&);

struct Row {
  std::string_view id;
  Run run;
};

std::span<const Row> file_rows();
std::span<const Row> view_rows();
std::span<const Row> comment_rows();
std::span<const Row> form_rows();
std::span<const Row> content_rows();
std::span<const Row> protect_rows();
std::span<const Row> sign_rows();
std::span<const Row> export_rows();
std::span<const Row> page_rows();
std::span<const Row> tool_rows();

// The row of an id, or null.
const Row* find(std::string_view id);

// The one answer of a command whose owner is missing: "{label} isn't available in this version".
void unavailable(FolvexApp& app, Call& call);
// The selected pages as the engine's page list.
folvex_engine::PageList page_list(const std::vector<std::size_t>& pages);
// Submits an edit for the active document; false without a document tab or when refused.
bool edit(FolvexApp& app, folvex_engine::Edit change);
// The engine record of the active document, or null.
folvex_engine::Document* active_record(FolvexApp& app);
void set_tool(FolvexApp& app, PageTool tool);
// Shows a section of the tool pane ("form", "edit", "stamp", "redact").
void tool_section(FolvexApp& app, std::string_view key);

}  // namespace folvex_ui::actions
