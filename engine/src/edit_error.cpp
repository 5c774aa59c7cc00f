// Display texts of the engine's errors.
#include "folvex/engine/edit_error.h"

#include <fmt/format.h>

namespace folvex_engine {

std::string EditError::message() const {
  switch (kind) {
  case Kind::NoSuchDocument:
    return "no such document";
  case Kind::NotEditable:
    return fmt::format("this document can't be edited: {}", text);
  case Kind::NotPermitted:
    return fmt::format("the document's security settings don't allow {}; open it with the owner "
                       "password to make this change",
                       text);
  case Kind::WriteFailed:
    return fmt::format("the edited document could not be written: {}", text);
  case Kind::ReopenFailed:
    return fmt::format("the edited document could not be reopened: {}", text);
  case Kind::SourceUnusable:
    return fmt::format("couldn't use {}", text);
  case Kind::NothingToUndo:
    return "nothing to undo";
  case Kind::NothingToRedo:
    return "nothing to redo";
  case Kind::Cancelled:
    return "cancelled";
  case Kind::SignedDocument:
    return fmt::format("{} isn't possible in a signed document: it would rewrite the file and "
                       "invalidate the signatures",
                       text);
  case Kind::SignedRewrite:
    return "this document is signed: rewriting it would invalidate its signatures (save it "
           "incrementally instead)";
  case Kind::Organize:
  case Kind::Outline:
  case Kind::Annot:
  case Kind::Measure:
  case Kind::Security:
  case Kind::Form:
  case Kind::Redact:
  case Kind::Compose:
  case Kind::Accessibility:
  case Kind::Data:
  case Kind::Content:
  case Kind::Create:
  case Kind::Signature:
  case Kind::Optimize:
  case Kind::Certified:
  case Kind::Message:
    return text;
  }
  return text;
}

} // namespace folvex_engine

fmt::format_context::iterator
fmt::formatter<folvex_engine::EditError>::format(const folvex_engine::EditError &e,
                                                 fmt::format_context &ctx) const {
  return fmt::formatter<std::string>::format(e.message(), ctx);
}
