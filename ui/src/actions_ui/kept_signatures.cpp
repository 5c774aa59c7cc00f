// An action step's effect on the file's signatures, judged as the Signatures tab judges them.
#include "kept_signatures.h"

#include <algorithm>

namespace folvex_ui::actions_ui {

std::vector<SignatureVerdict> signed_verdicts(folvex_engine::Session& session,
                                              folvex_engine::DocId doc) {
  std::vector<SignatureVerdict> out;
  const folvex_engine::Document* record = session.find_settled(doc);
  // An empty list taken at open makes run_steps skip its signature checks after the steps.
  if (!record || !record->signatures) return out;
  for (const auto& s : *record->signatures)
    if (s.is_signed) out.push_back({s.field_name, s.status, s.modification.kind});
  return out;
}

bool signatures_broken(const std::vector<SignatureVerdict>& before,
                       const std::vector<SignatureVerdict>& after) {
  using Change = folvex_sign::pdf::Modification::Kind;
  return std::ranges::any_of(before, [&](const SignatureVerdict& was) {
    // Signatures are paired by field name, so one that only `after` holds is not judged.
    const auto now = std::ranges::find(after, was.field, &SignatureVerdict::field);
    if (now == after.end()) return true;
    // This rests on the order of SignatureStatus, where a greater value counts as worse. A change
    // that was already NotPermitted before the steps is not held against them.
    return now->status > was.status ||
           (now->change == Change::NotPermitted && was.change != Change::NotPermitted);
  });
}

}  // namespace folvex_ui::actions_ui
