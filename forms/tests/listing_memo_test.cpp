// The listing kept after a change and resumed by the next added field: it serves only a document
// that reads exactly as the one it was read from, and an added field that starts from it lists
// what a fresh listing of the changed document reads.
#include <gtest/gtest.h>

#include <functional>

#include "folvex/forms/author.h"
#include "folvex/forms/listing_memo.h"
#include "folvex/forms/read.h"
#include "folvex/forms/write.h"
#include "support.h"

namespace listing_memo_tests {

using folvex_cos::document::Document;
using folvex_forms::author::NewField;
using folvex_forms_tests::form_doc;
namespace author = folvex_forms::author;

// Two text fields with values on the first page and a check box on the second.
Document memo_form() {
  return form_doc("<< /Fields [10 0 R 11 0 R 12 0 R] /DA (/Helv 0 Tf 0 g) >>",
                  {"[10 0 R 11 0 R]", "[12 0 R]"},
                  {{10, "<< /Type /Annot /Subtype /Widget /FT /Tx /T (Name) /V (Ada) "
                        "/Rect [50 700 250 720] >>"},
                   {11, "<< /Type /Annot /Subtype /Widget /FT /Tx /T (City) "
                        "/Rect [50 650 250 670] >>"},
                   {12, "<< /Type /Annot /Subtype /Widget /FT /Btn /T (Agree) /V /Off "
                        "/AS /Off /Rect [50 600 70 620] "
                        "/AP << /N << /Yes 13 0 R /Off 13 0 R >> >> >>"},
                   {13, "<< /Length 0 >>\nstream\n\nendstream"}});
}

author::FieldProps renamed(std::string to) {
  author::FieldProps props;
  props.name = std::move(to);
  return props;
}

struct Change {
  const char *what;
  std::function<void(Document &)> make;
};

// Every change of what the fields read, through the form library and by hand.
const Change changes[] = {
    {"a field added", [](Document &d) {
       ASSERT_TRUE(author::add_field(d, 0, {300, 700, 400, 720}, {NewField::Text{}}, "Extra"));
     }},
    {"a field renamed", [](Document &d) { ASSERT_TRUE(author::set_props(d, "City", renamed("Town"))); }},
    {"a field made read-only", [](Document &d) {
       author::FieldProps props;
       props.read_only = true;
       ASSERT_TRUE(author::set_props(d, "Name", props));
     }},
    {"a field deleted", [](Document &d) { ASSERT_TRUE(author::delete_field(d, "Name")); }},
    {"a field duplicated", [](Document &d) {
       const auto added = author::duplicate_field(d, "City", {1});
       ASSERT_TRUE(added);
       EXPECT_EQ(*added, 1U);
     }},
    {"a value filled in", [](Document &d) {
       folvex_forms::scripting::NoScripts none;
       ASSERT_TRUE(folvex_forms::set_value_with(
           d, "City", {folvex_forms::FieldValue::Text{"Bath"}}, none));
     }},
    {"a widget's name changed by hand", [](Document &d) {
       ASSERT_TRUE(d.update_dict({11, 0}, [](folvex_cos::object::Dict &w) {
         w.set("T", folvex_cos::object::Object(folvex_cos::object::PdfString::text("Street")));
       }));
     }},
    // Only the number of the next new object changes: an object that did not exist may now.
    {"a new object the fields do not name",
     [](Document &d) { (void)d.add(folvex_cos::object::Object(std::int64_t{7})); }},
    {"an object deleted", [](Document &d) {
       d.edits[11] = folvex_cos::document::Slot::free(0);
     }},
};

TEST(ListingMemo, ServesACopyOfTheDocumentItWasReadFrom) {
  auto doc = memo_form();
  const auto memo = folvex_forms::listing_memo(doc);
  EXPECT_TRUE(folvex_forms::memo_fields(*memo) == folvex_forms::fields_with_adopted(doc));
  EXPECT_TRUE(folvex_forms::memo_serves(*memo, doc));
  EXPECT_TRUE(folvex_forms::memo_serves(*memo, doc.clone()));
  // The same bytes opened again read through other caches: nothing tells they read the same.
  auto reopened = Document::open_with_stream_limit(doc.bytes, std::nullopt,
                                                   folvex_cos::document::max_stream_limit);
  ASSERT_TRUE(reopened);
  EXPECT_FALSE(folvex_forms::memo_serves(*memo, *reopened));
}

TEST(ListingMemo, ServesNoDocumentChangedSince) {
  for (const auto &change : changes) {
    SCOPED_TRACE(change.what);
    auto doc = memo_form();
    const auto before = doc.clone();
    const auto memo = folvex_forms::listing_memo(doc);
    change.make(doc);
    EXPECT_FALSE(folvex_forms::memo_serves(*memo, doc));
    // The earlier state, as an undo gives it back, is served again.
    EXPECT_TRUE(folvex_forms::memo_serves(*memo, before));
  }
}

TEST(ListingMemo, AFieldAddedFromAKeptListingListsWhatAFreshListingReads) {
  for (const auto &change : changes) {
    SCOPED_TRACE(change.what);
    auto doc = memo_form();
    // A memo of the state before the change, which it must not be taken for...
    auto stale = folvex_forms::listing_memo(doc);
    change.make(doc);
    auto added = author::add_field_memo(doc, 1, {300, 500, 400, 520}, {NewField::Text{}},
                                        std::nullopt, std::move(stale));
    ASSERT_TRUE(added) << added.error().message();
    EXPECT_TRUE(folvex_forms::memo_fields(*added->memo) ==
                folvex_forms::fields_with_adopted(doc));
    // ...and the one the add kept, which serves the next add on the same document.
    ASSERT_TRUE(folvex_forms::memo_serves(*added->memo, doc));
    auto next = author::add_field_memo(doc, 0, {300, 450, 400, 470}, {NewField::CheckBox{}},
                                       std::nullopt, std::move(added->memo));
    ASSERT_TRUE(next) << next.error().message();
    EXPECT_TRUE(folvex_forms::memo_fields(*next->memo) == folvex_forms::fields_with_adopted(doc));
  }
}

TEST(ListingMemo, AMemoHeldElsewhereStaysAsItWas) {
  auto doc = memo_form();
  const auto kept = folvex_forms::listing_memo(doc);
  const auto listed = folvex_forms::memo_fields(*kept);
  auto copy = doc.clone();
  const auto added =
      author::add_field_memo(copy, 0, {300, 700, 400, 720}, {NewField::Text{}}, "Extra", kept);
  ASSERT_TRUE(added) << added.error().message();
  EXPECT_TRUE(folvex_forms::memo_fields(*kept) == listed);
  EXPECT_TRUE(folvex_forms::memo_serves(*kept, doc));
  EXPECT_EQ(folvex_forms::memo_fields(*added->memo).fields.size(), listed.fields.size() + 1);
}

} // namespace listing_memo_tests
