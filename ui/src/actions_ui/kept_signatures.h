#pragma once
// Whether an action step kept the signatures of the file it ran on: the program's own validation
// of every signed field before the steps and after each of them.
#include <string>
#include <vector>

#include "folvex/engine/session.h"

namespace folvex_ui::actions_ui {

struct SignatureVerdict {
  std::string field;
  folvex_sign::pdf::SignatureStatus status = folvex_sign::pdf::SignatureStatus::Unknown;
  folvex_sign::pdf::Modification::Kind change = folvex_sign::pdf::Modification::Kind::NoChange;
};

// The verdicts of the document's signed fields as they stand, its update joined first; empty for
// a file that nothing signs.
std::vector<SignatureVerdict> signed_verdicts(folvex_engine::Session& session,
                                              folvex_engine::DocId doc);

// Whether a signature of `before` is gone, judged worse, or now holds a change that its
// signature or certification does not permit.
bool signatures_broken(const std::vector<SignatureVerdict>& before,
                       const std::vector<SignatureVerdict>& after);

}  // namespace folvex_ui::actions_ui
