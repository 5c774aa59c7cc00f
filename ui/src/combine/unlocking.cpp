// Unlocking staged inputs: one password, shared by every row of each input it opens, tried on
// the tab's job so that no file is parsed on the UI thread.
#include <algorithm>
#include <fmt/format.h>
#include <set>

#include "combine/stage_job.h"
#include "folvex/ui/app.h"
#include "folvex/ui/canvas/doc_view.h"

namespace folvex_ui {

namespace cu = combine_ui;

bool FolvexApp::combine_unlock(const std::vector<std::uint64_t>& ids, std::string_view password) {
  if (ids.empty() || combine_files.empty() || password.empty()) return false;
  const std::set<std::uint64_t> listed(ids.begin(), ids.end());
  std::set<std::uint64_t> origins;
  for (const auto& f : combine_files)
    if (listed.contains(f.id) && f.access != cu::Access::Open) origins.insert(f.origin);
  if (origins.empty()) return false;
  cu::UnlockRequest request;
  request.password = std::make_shared<const cu::Secret>(password);
  for (const std::uint64_t origin : origins) {
    const auto first = std::ranges::find(combine_files, origin, &cu::CombineFile::origin);
    request.inputs.emplace_back(origin, first->bytes);
  }
  if (combine.unlock) combine.unlock->waiting = true;
  combine_work().unlock(std::move(request));
  return true;
}

namespace combine_ui {

void apply_unlocked(FolvexApp& app, UnlockResult result) {
  auto& tab = app.combine;
  // An input counts only while its rows still hold the bytes that were tried.
  const auto rows_of = [&](std::uint64_t origin, const folvex_cos::bytes::SharedBuffer& bytes) {
    return std::ranges::any_of(app.combine_files, [&](const CombineFile& f) {
      return f.origin == origin && f.bytes == bytes && f.access != Access::Open;
    });
  };
  std::erase_if(result.accepted, [&](const auto& a) {
    return !rows_of(std::get<0>(a), std::get<1>(a));
  });
  if (result.accepted.empty()) {
    if (tab.unlock) {
      tab.unlock->waiting = false;
      tab.unlock->error = std::string(i18n::t("Wrong password"));
      tab.unlock->focus_given = false;
    }
    return;
  }
  app.combine_record();
  std::size_t opened = 0;
  for (const auto& [origin, bytes, assessed] : result.accepted) {
    std::optional<std::uint64_t> stamp;
    bool open = false;
    for (auto& f : app.combine_files) {
      if (f.origin != origin || f.bytes != bytes) continue;
      f.take(assessed, result.password);
      // The pieces of one input share one stamp: their thumbnails come from one source.
      if (stamp) f.auth = *stamp;
      else stamp = f.auth;
      open |= f.access == Access::Open;
    }
    opened += open;
  }
  if (result.tried > 1)
    app.toast = Toast{i18n::fmt(i18n::t("Unlocked {n} of {m} files"),
                                {{"n", fmt::format("{}", opened)},
                                 {"m", fmt::format("{}", result.tried)}})};
  tab.unlock.reset();
}

}  // namespace combine_ui

}  // namespace folvex_ui
