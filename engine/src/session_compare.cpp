// Comparing the words of two open documents.
#include "folvex/engine/session.h"

namespace folvex_engine {

std::expected<folvex_compare::Comparison, EditError> Session::compare(DocId old_id,
                                                                      DocId new_id) const {
  const Document *old_record = find(old_id);
  const Document *new_record = find(new_id);
  if (!old_record || !new_record)
    return std::unexpected(EditError::no_such_document());
  const auto old_words = old_record->words();
  const auto new_words = new_record->words();
  return folvex_compare::compare(old_words, new_words);
}

} // namespace folvex_engine
