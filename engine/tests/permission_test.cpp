// Which edits a document's security settings allow, which edits need a script runner, and the
// passwords an edit leaves behind.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "folvex/engine/permission.h"

namespace folvex_engine_tests {
namespace {

using folvex_engine::Edit;
using folvex_engine::Keys;
using folvex_engine::PermissionRecord;
using folvex_engine::Protection;
namespace edits = folvex_engine::edits;

// Checks four engine functions that judge an Edit directly, with no session: check_permission,
// check_certification, uses_scripts and keys_after. Tables pair an edit with the expected answer,
// and SCOPED_TRACE names the row that failed. Many rows use default-constructed edits because the
// kind of edit decides the answer, while an import is judged by the data it carries and a batch by
// its members. Permission values start from `nothing` and add rights with bit(), which counts from
// 1: bit(4) is 8, so nothing | bit(4) is 0xFFFFF0C8. Its argument must be 1 to 32, as 0 would make
// the shift count wrap around.
constexpr std::int32_t bit(unsigned n) { return static_cast<std::int32_t>(1u << (n - 1)); }
// What a file restricted to nothing writes: the reserved high bits set, bits 3-6 and 9-12 clear.
constexpr std::int32_t nothing = static_cast<std::int32_t>(0xFFFFF0C0u);

// Folds both outcomes into one string so a table column can hold either: "allowed", or the short
// noun in the error's text, such as "comments". The full sentence from message() is compared
// separately at the end of the batch test. Owner rights are off unless asked for, so table rows
// are judged by p alone.
std::string noun_of(const Edit &edit, std::int32_t p, bool owner = false) {
  const auto checked = folvex_engine::check_permission(edit, PermissionRecord{p, owner});
  return checked ? std::string("allowed") : checked.error().text;
}

// Passing nullopt leaves that password unset, which the KeysAfter rows need to tell one password
// from two. The remaining Protection fields keep their defaults.
Edit protect(std::optional<std::string> open, std::optional<std::string> permissions) {
  Protection p;
  p.open_password = std::move(open);
  p.permissions_password = std::move(permissions);
  return edits::ProtectWithPassword{p};
}

// The list keeps its order, which matters both for the first refusal and for the last keys. The
// result is itself an Edit, so batches can be nested.
Edit batch(std::vector<Edit> list) { return edits::Batch{"Several changes", std::move(list)}; }

// Carries one field value and an annots element with nothing in it. The rows using it expect an
// import of field values, so the mere presence of the element must not count as a comment.
constexpr const char *values_xfdf =
    "<?xml version=\"1.0\"?>\n<xfdf xmlns=\"http://ns.adobe.com/xfdf/\"><fields>"
    "<field name=\"name\"><value>Ann</value></field></fields>\n<annots>\n</annots></xfdf>";
// Holds a single text note and no fields, so importing it needs the right to comment even in a
// file that grants filling in forms.
constexpr const char *comments_xfdf =
    "<?xml version=\"1.0\"?>\n<xfdf xmlns=\"http://ns.adobe.com/xfdf/\"><annots>"
    "<text page=\"0\" rect=\"10,10,30,30\" name=\"n1\"><contents>Hi</contents></text>"
    "</annots></xfdf>";
// The same note as in the XFDF above, written as FDF, so that both formats are shown to be looked
// into for comments.
constexpr const char *comments_fdf =
    "%FDF-1.2\n1 0 obj\n<< /FDF << /Annots [2 0 R] >> >>\nendobj\n2 0 obj\n<< /Type /Annot "
    "/Subtype /Text /Page 0 /Rect [10 10 30 30] /Contents (Hi) >>\nendobj\ntrailer\n"
    "<< /Root 1 0 R >>\n%%EOF\n";

// Copies the characters into a buffer shared by the edit, so the edit doesn't depend on the view
// passed in. The view made from a literal ends before the terminating zero, which therefore isn't
// part of the data.
Edit import_of(std::string_view data) {
  return edits::ImportData{"data", std::make_shared<const folvex_cos::bytes::Buffer>(
                                       folvex_cos::bytes::Buffer(data.begin(), data.end()))};
}

// For several kinds of edit, one row grants a sufficient right and another grants only rights that
// don't help. Rotating passes with bit 4 or bit 11 but not with bits 6 and 9 together; commenting
// passes with bit 6 but not with bit 4.
TEST(CheckPermission, EachClassNeedsItsBits) {
  struct Case {
    const char *name;
    Edit edit;
    std::int32_t p;
    const char *expected;
  };
  // The mask 0xF3C covers bits 3 to 6 and 9 to 12, the ones `nothing` leaves clear. Security edits
  // and saving as PDF/A are allowed with the full mask, and one missing bit is enough to refuse a
  // security edit: without bit 10 the mask is 0xD3C, without bit 12 it is 0x73C.
  const Case cases[] = {
      {"rotate with modify", edits::RotatePages{}, nothing | bit(4), "allowed"},
      {"rotate with assemble", edits::RotatePages{}, nothing | bit(11), "allowed"},
      {"rotate with comments and forms only", edits::RotatePages{}, nothing | bit(6) | bit(9),
       "page changes"},
      {"bookmark with assemble", edits::AddBookmark{}, nothing | bit(11), "allowed"},
      {"comment with annotate", edits::AddComment{}, nothing | bit(6), "allowed"},
      {"comment with modify only", edits::AddComment{}, nothing | bit(4), "comments"},
      {"fill with fill-in", edits::FillField{}, nothing | bit(9), "allowed"},
      {"fill with annotate", edits::FillField{}, nothing | bit(6), "allowed"},
      {"clear form with modify only", edits::ClearForm{}, nothing | bit(4),
       "filling in form fields"},
      {"security with every right", protect("u", "o"), nothing | 0xF3C, "allowed"},
      {"security without accessibility", protect("u", "o"), nothing | (0xF3C & ~bit(10)),
       "changing security"},
      {"remove security without high-quality print", edits::RemoveSecurity{},
       nothing | (0xF3C & ~bit(12)), "changing security"},
      {"PDF/A with modify only", edits::SaveAsPdfA{0}, nothing | bit(4), "changing security"},
      {"PDF/A with every right", edits::SaveAsPdfA{1}, nothing | 0xF3C, "allowed"},
      {"info with modify", edits::SetDocumentInfo{"Title", "x"}, nothing | bit(4), "allowed"},
      {"info with assemble only", edits::SetDocumentInfo{"Title", "x"}, nothing | bit(11),
       "changes to the document"},
      {"flatten fill and sign with annotate only", edits::FlattenFillSign{}, nothing | bit(6),
       "changes to the document"},
      // A file that grants only filling in forms.
      {"forms-only file: fill", edits::FillField{}, nothing | bit(9), "allowed"},
      {"forms-only file: comment", edits::AddComment{}, nothing | bit(9), "comments"},
      {"forms-only file: rotate", edits::RotatePages{}, nothing | bit(9), "page changes"},
      {"every bit", edits::RemoveSecurity{}, -1, "allowed"},
      // Values from a data file fill the fields; comments it carries are comments.
      {"forms-only file: import values", import_of(values_xfdf), nothing | bit(9), "allowed"},
      {"forms-only file: import comments", import_of(comments_xfdf), nothing | bit(9),
       "comments"},
      {"forms-only file: import comments from FDF", import_of(comments_fdf), nothing | bit(9),
       "comments"},
      {"import comments with annotate", import_of(comments_xfdf), nothing | bit(6), "allowed"},
      {"import values with modify only", import_of(values_xfdf), nothing | bit(4),
       "filling in form fields"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    // One side is a std::string, so the texts are compared and not the pointers.
    EXPECT_EQ(noun_of(c.edit, c.p), c.expected);
  }
}

// The permission value grants no rights, so only the owner flag can account for these edits being
// allowed.
TEST(CheckPermission, OwnerRightsAllowEverything) {
  // Every element is wrapped in Edit because a braced list in a range-for must have a single
  // element type.
  for (const Edit &edit : {Edit(edits::RotatePages{}), Edit(edits::AddComment{}),
                           Edit(edits::RemoveSecurity{}), Edit(edits::SetDocumentInfo{})}) {
    SCOPED_TRACE(edit.label());
    EXPECT_EQ(noun_of(edit, nothing, /*owner=*/true), "allowed");
  }
}

// A batch passes only if its members pass, and a refusal carries the noun of the member that
// caused it, not one for the batch.
TEST(CheckPermission, BatchIsRefusedWithItsFirstRefusedEdit) {
  // Works out to 0xFFFFF0E8. Bit 4 lets the title change through and bit 6 the comment, so the
  // walk reaches the security edit in third place.
  const std::int32_t p = nothing | bit(4) | bit(6);
  // The third edit is the first one refused; the fourth would be refused too.
  EXPECT_EQ(noun_of(batch({edits::SetDocumentInfo{"Title", "x"}, edits::AddComment{},
                           edits::RemoveSecurity{}, edits::FillField{}}),
                    p),
            "changing security");
  // Without bit 4 the title change is refused at once, so the rotation inside the nested batch
  // doesn't decide the noun.
  EXPECT_EQ(noun_of(batch({edits::SetDocumentInfo{"Title", "x"},
                           batch({edits::AddComment{}, edits::RotatePages{}})}),
                    nothing | bit(6)),
            "changes to the document");
  // The comment passes here, and the refusal comes from inside the nested batch with the inner
  // edit's own noun.
  EXPECT_EQ(noun_of(batch({edits::AddComment{}, batch({edits::RotatePages{}})}), nothing | bit(6)),
            "page changes");
  EXPECT_EQ(noun_of(batch({edits::SetDocumentInfo{}, edits::AddComment{}}), p), "allowed");
  // An empty batch has no member to refuse, so it is allowed even when no right is granted.
  EXPECT_EQ(noun_of(batch({}), nothing), "allowed");

  const auto refused = folvex_engine::check_permission(batch({edits::AddComment{}}),
                                                       PermissionRecord{nothing, false});
  // Must stop the test on failure, since the next statement reads error(), which exists only after
  // a refusal.
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().message(),
            "the document's security settings don't allow comments; open it with the owner "
            "password to make this change");
}

// A certification judges every edit by its kind, inside batches too: level 1 allows nothing,
// levels 2 and 3 filling in (and signing, which is no edit), level 3 comments as well.
TEST(CheckCertification, EachLevelAllowsWhatItPermits) {
  // The word verdict returns when there is no error, so it stands in the same columns as the
  // messages.
  const std::string none = "allowed";
  const std::string nothing_at_all = "This document's certification doesn't allow changes.";
  const std::string no_comments =
      "The document is certified, and its certification doesn't allow comments";
  const std::string no_change =
      "The document is certified, and its certification doesn't allow this change";
  struct Case {
    const char *name;
    Edit edit;
    std::string at_1, at_2, at_3;
  };
  // A batch is as restricted as its strictest member. Filling and commenting together fail at
  // level 2 because of the comment and pass at level 3, while a script with a title change fails
  // at both because of the title. Level 1 gives one general message whatever the edit is.
  const Case cases[] = {
      {"fill", edits::FillField{}, nothing_at_all, none, none},
      {"clear form", edits::ClearForm{}, nothing_at_all, none, none},
      {"console field values", edits::RunJavaScript{}, nothing_at_all, none, none},
      {"comment", edits::AddComment{}, nothing_at_all, no_comments, none},
      {"title", edits::SetDocumentInfo{"Title", "x"}, nothing_at_all, no_change, no_change},
      {"initial view", edits::SetInitialView{}, nothing_at_all, no_change, no_change},
      {"rotate", edits::RotatePages{}, nothing_at_all, no_change, no_change},
      {"protect", protect("u", "o"), nothing_at_all, no_change, no_change},
      {"a script's fill and title",
       batch({edits::RunJavaScript{}, edits::SetDocumentInfo{"Title", "x"}}), nothing_at_all,
       no_change, no_change},
      {"fill and comment", batch({edits::FillField{}, edits::AddComment{}}), nothing_at_all,
       no_comments, none},
      {"imported values", import_of(values_xfdf), nothing_at_all, none, none},
      {"imported comments", import_of(comments_xfdf), nothing_at_all, no_comments, none},
  };
  // Returns the whole message, unlike noun_of, and checks the error's kind on the way. EXPECT is
  // needed here because GoogleTest's ASSERT macros can be used only in functions returning void.
  const auto verdict = [](const Edit &edit, std::optional<std::int64_t> level) {
    const auto checked = folvex_engine::check_certification(edit, level);
    if (checked)
      return std::string("allowed");
    EXPECT_EQ(checked.error().kind, folvex_engine::EditError::Kind::Certified);
    return checked.error().message();
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    // No level means the document isn't certified, so every row must be allowed, including those
    // refused at all three levels.
    EXPECT_EQ(verdict(c.edit, std::nullopt), none);
    EXPECT_EQ(verdict(c.edit, 1), c.at_1);
    EXPECT_EQ(verdict(c.edit, 2), c.at_2);
    EXPECT_EQ(verdict(c.edit, 3), c.at_3);
    // A level outside the three is read as the strictest.
    EXPECT_EQ(verdict(c.edit, 0), c.at_1);
  }
}

// A batch uses scripts as soon as one member does, at whatever depth. Filling a field counts
// although the edit holds no script here, while clearing the form and RunFormScript don't.
TEST(UsesScripts, ScriptEditsAlsoInsideBatches) {
  struct Case {
    const char *name;
    Edit edit;
    bool uses;
  };
  const Case cases[] = {
      {"fill", edits::FillField{}, true},
      {"field script", edits::SetFieldScript{}, true},
      {"run script", edits::RunJavaScript{}, true},
      {"form script", edits::RunFormScript{}, false},
      {"clear form", edits::ClearForm{}, false},
      {"rotate", edits::RotatePages{}, false},
      {"nested fill", batch({edits::RotatePages{}, batch({edits::FillField{}})}), true},
      {"batch without scripts", batch({edits::RotatePages{}, edits::ClearForm{}}), false},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(folvex_engine::uses_scripts(c.edit), c.uses);
  }
}

TEST(KeysAfter, SecurityEditsSetTheKeys) {
  struct Case {
    const char *name;
    Edit edit;
    // Two empty-looking answers differ: nullopt says the edit leaves the keys alone, while an
    // engaged Keys{} says it clears both passwords.
    std::optional<Keys> keys;
  };
  // An open password given alone fills both keys, so "u" yields {"u", "u"}; a permissions password
  // alone leaves the open one unset. In a batch the last security edit wins: with remove,
  // protect("a", "b") and rotate, the search from the end skips the rotation, stops at the
  // protection and gives {"a", "b"}. Going from the front would stop at the removal and give
  // Keys{}.
  const Case cases[] = {
      {"both passwords", protect("u", "o"), Keys{"u", "o"}},
      {"open password only", protect("u", std::nullopt), Keys{"u", "u"}},
      {"permissions password only", protect(std::nullopt, "o"), Keys{std::nullopt, "o"}},
      {"remove security", edits::RemoveSecurity{}, Keys{}},
      {"other edit", edits::SetDocumentInfo{"Title", "x"}, std::nullopt},
      {"batch: last keys win", batch({protect("a", "b"), edits::RemoveSecurity{}}), Keys{}},
      {"batch: searched from the end",
       batch({edits::RemoveSecurity{}, protect("a", "b"), edits::RotatePages{}}), Keys{"a", "b"}},
      {"batch: nested", batch({batch({protect("n", std::nullopt)}), edits::RotatePages{}}),
       Keys{"n", "n"}},
      {"batch without security", batch({edits::RotatePages{}}), std::nullopt},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(folvex_engine::keys_after(c.edit), c.keys);
  }
}

} // namespace
} // namespace folvex_engine_tests
