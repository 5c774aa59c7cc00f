// Which part of the summary an edit refreshes, batches included.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "comment_requests.h"
#include "folvex/engine/edit.h"

namespace folvex_engine_tests {
namespace {

using namespace folvex_engine;
using namespace folvex_engine::edits;

// The shape number matters to the expected scope: shapes 0, 1 and 2 are listed below with
// Scope::Comments, but 18 with Scope::All, so the edit's type alone does not settle the answer for
// an AddComment.
AddComment comment(std::uint8_t shape) {
  return AddComment{comment_request(shape)};
}

// Takes the list by value and moves it into the batch, so a result can itself be an element of
// another call's list, which is how the nested rows are built.
Edit scope_batch(std::vector<Edit> list) { return Batch{"Several", std::move(list)}; }

// An aggregate filled by position: the label for failure messages, the edit under test, then the
// scope expected for it.
struct Case {
  std::string name;
  Edit edit;
  Scope scope;
};

TEST(ScopeOf, EachEditRefreshesItsPart) {
  // Rows such as AddStamp{} leave the edit's fields at their defaults, so the expected scope there
  // follows from the type. A batch keeps a scope its members share and otherwise widens to All:
  // FillField with ClearForm is Fields twice and stays Fields, while FillField with
  // SetDocumentInfo is Fields and Info and becomes All. An empty batch counts as All, not as
  // nothing, so nesting one beside SetDocumentInfo gives All instead of Info.
  const std::vector<Case> cases = {
      {"info", SetDocumentInfo{"Title", "x"}, Scope::Info},
      {"highlight", comment(1), Scope::Comments},
      {"sticky note", comment(0), Scope::Comments},
      {"file attachment comment changes the attachments", comment(18), Scope::All},
      {"measurement", AddMeasurement{}, Scope::Comments},
      {"measurement scale", SetMeasurementScale{}, Scope::All},
      {"stamp", AddStamp{}, Scope::Comments},
      {"delete comment", DeleteComment{}, Scope::Comments},
      {"edit comment", EditComment{}, Scope::Comments},
      {"reply", ReplyToComment{}, Scope::Comments},
      {"status", SetCommentStatus{}, Scope::Comments},
      {"erase", EraseInk{}, Scope::Comments},
      {"replace text", ReplaceText{}, Scope::Comments},
      {"checkmark", SetCheckmark{}, Scope::Comments},
      {"lock", SetCommentLocked{}, Scope::Comments},
      {"move comment", MoveComment{}, Scope::Comments},
      {"resize comment", ResizeComment{}, Scope::Comments},
      {"style", SetCommentStyle{}, Scope::Comments},
      {"fill", SetCommentFill{}, Scope::Comments},
      {"comment info", SetCommentInfo{}, Scope::Comments},
      {"fill field", FillField{}, Scope::Fields},
      {"clear form", ClearForm{}, Scope::Fields},
      {"button image", SetButtonImage{}, Scope::Fields},
      {"script changes", RunJavaScript{}, Scope::Fields},
      {"add field", AddField{}, Scope::FieldTree},
      {"field properties", ChangeFieldProperties{}, Scope::FieldTree},
      {"duplicate field", DuplicateField{}, Scope::FieldTree},
      {"delete field", DeleteField{}, Scope::FieldTree},
      {"batch of field edits", scope_batch({AddField{}, DeleteField{}}), Scope::FieldTree},
      {"field script", SetFieldScript{}, Scope::All},
      {"link", AddLink{}, Scope::All},
      {"rotate", RotatePages{{0}, 90}, Scope::Pages},
      {"move pages", MovePages{{0}, 2}, Scope::Pages},
      {"insert a page", InsertBlankPage{}, Scope::All},
      {"batch of rotations", scope_batch({RotatePages{{0}, 90}, RotatePages{{1}, 180}}), Scope::Pages},
      {"bookmark", AddBookmark{}, Scope::All},
      {"watermark", Watermark{}, Scope::All},
      {"flatten", Flatten{true, false}, Scope::All},
      {"redact", ApplyRedactions{}, Scope::All},
      {"protect", ProtectWithPassword{}, Scope::All},
      {"empty batch", scope_batch({}), Scope::All},
      {"batch of fills", scope_batch({FillField{}, ClearForm{}}), Scope::Fields},
      {"batch of one comment", scope_batch({comment(2)}), Scope::Comments},
      {"batch of mixed scopes", scope_batch({FillField{}, SetDocumentInfo{}}), Scope::All},
      {"batch with a file attachment", scope_batch({comment(1), comment(18)}), Scope::All},
      {"nested batch", scope_batch({scope_batch({SetDocumentInfo{}}), SetDocumentInfo{}}), Scope::Info},
      {"nested empty batch", scope_batch({scope_batch({}), SetDocumentInfo{}}), Scope::All},
  };
  for (const auto &c : cases) {
    // Every row fails at the same source line, so the row's name is what tells them apart in the
    // output.
    SCOPED_TRACE(c.name);
    // EXPECT rather than ASSERT lets the loop go on after a mismatch, so one run reports each
    // wrong row.
    EXPECT_EQ(scope_of(c.edit), c.scope);
  }
}

} // namespace
} // namespace folvex_engine_tests
