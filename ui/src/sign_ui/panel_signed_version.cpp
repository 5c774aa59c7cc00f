// The document as a signature covers it: the first bytes of the file it was opened from, opened
// as a tab of its own.
#include <algorithm>

#include "folvex/engine/session.h"
#include "folvex/ui/app.h"
#include "folvex/ui/canvas/doc_view.h"

namespace folvex_ui {

void FolvexApp::view_signed_version(std::uint64_t length) {
  const canvas::DocView* view = active();
  const folvex_engine::Document* record = view ? session.find(view->doc) : nullptr;
  if (!record || !record->bytes) return;
  const auto& all = *record->bytes;
  const std::uint64_t end = std::min<std::uint64_t>(length, all.size());
  auto bytes = std::make_shared<const folvex_cos::bytes::Buffer>(
      all.begin(), all.begin() + static_cast<std::ptrdiff_t>(end));
  std::string_view stem = record->name;
  if (stem.ends_with(".pdf")) stem.remove_suffix(4);
  std::string name = std::string(stem) + " (signed version).pdf";
  // Opening appends a record: the password is copied out first.
  std::optional<std::string> password = record->password;
  if (auto opened = try_open(std::move(name), std::nullopt, std::move(bytes), std::move(password),
                             true);
      !opened)
    notify_fmt("Couldn't open the signed version: {e}", {{"e", opened.error()}});
}

}  // namespace folvex_ui
