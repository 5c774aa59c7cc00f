// Combining the staged files: the records handed to the engine's grouped combine, run on the
// tab's job. The result opens before the tab is closed (combine_poll).
#include <set>

#include "combine/stage_job.h"
#include "folvex/ui/app.h"
#include "folvex/ui/canvas/doc_view.h"
#include "folvex/ui/combine/page_model.h"

namespace folvex_ui {

namespace cu = combine_ui;

namespace combine_ui {

std::string title_of(std::string_view name) {
  const auto extension = extension_of(name);
  if (!extension || !combinable(*extension)) return std::string(name);
  return std::string(name.substr(0, name.size() - extension->size() - 1));
}

}  // namespace combine_ui

void FolvexApp::combine_staged() {
  if (combine_files.empty() || combine_busy()) return;
  // The blocker is checked again: the list may have changed since the button was drawn.
  std::vector<cu::RangeCheck> checks;
  for (auto& file : combine_files) checks.push_back(file.checked_range());
  if (cu::blocker(combine_files, checks)) return;
  cu::CombineRequest request;
  std::set<std::uint64_t> origins;
  for (const auto& file : combine_files) {
    if (file.unreadable()) continue;
    request.parts.push_back(
        {cu::title_of(file.name), file.bytes, cu::blank(file.range) ? std::string() : file.range});
    request.keys.push_back(file.origin);
    request.passwords.push_back(file.password);
    origins.insert(file.origin);
  }
  if (request.parts.empty()) return;
  request.files = origins.size();
  combine_work().combine(std::move(request));
}

void FolvexApp::combine_ask_password(std::vector<std::uint64_t> ids, std::array<float, 2> point) {
  if (ids.empty()) return;
  cu::UnlockPrompt prompt;
  prompt.ids = std::move(ids);
  prompt.anchor = point;
  combine.unlock = std::move(prompt);
}

}  // namespace folvex_ui
