// The listing add_field_listing gives after adding a field, against a fresh listing of the
// changed document: it is found from the listing read before the change, and must read the same
// on forms where the new field's place, its page or the tab order are not the plain case.
#include <gtest/gtest.h>

#include "folvex/forms/author.h"
#include "folvex/forms/read.h"
#include "support.h"

namespace author_listing_tests {

using folvex_forms::author::NewField;
using folvex_forms_tests::form_doc;
using folvex_forms_tests::Objects;
namespace author = folvex_forms::author;

// One form and the field to add to it. An empty acroform stands for a document without a form
// dictionary, annots holds one /Annots value per page, and page counts from 0. The last two
// members have defaults, so a case may stop after kind.
struct ListingCase {
  const char *what;
  std::string acroform;
  std::vector<std::string> annots;
  Objects objects;
  std::string page_extra;
  NewField kind;
  std::uint64_t page = 0;
  std::array<double, 4> rect{300, 700, 400, 720};
};

const char *const text_widget = "<< /Type /Annot /Subtype /Widget /FT /Tx /T ({}) /Rect [{}] >>";

std::string listing_widget(const std::string &name, const std::string &rect) {
  // Each find takes the leftmost {} still there, so the name has to go in before the rectangle and
  // must not contain {} itself.
  std::string out = text_widget;
  out.replace(out.find("{}"), 2, name);
  out.replace(out.find("{}"), 2, rect);
  return out;
}

TEST(AddFieldListing, GivesWhatAFreshListingReads) {
  // Lost is on a page but not in /Fields, so it is listed only by adoption. In the shared-array
  // case both pages name object 12, so a widget added through page 1 also stands on page 0. Where
  // object 12 is the form dictionary it has the highest number in use, so the new field becomes 13
  // and a reference that led nowhere now leads to it.
  const ListingCase cases[] = {
      {"a widget on a later page moves down the tab order",
       "<< /Fields [10 0 R 11 0 R] /DA (/Helv 0 Tf 0 g) >>",
       {"[10 0 R]", "[11 0 R]"},
       {{10, listing_widget("A", "50 700 150 720")}, {11, listing_widget("B", "50 700 150 720")}},
       "",
       {NewField::Text{}}},
      {"a field on the second page, before an adopted field",
       "<< /Fields [10 0 R] /DA (/Helv 0 Tf 0 g) >>",
       {"[10 0 R]", "[11 0 R]"},
       {{10, listing_widget("A", "50 700 150 720")},
        {11, listing_widget("Lost", "50 600 150 620")}},
       "",
       {NewField::Date{}},
       1},
      {"rows ranked by position on the page",
       "<< /Fields [10 0 R 11 0 R] /DA (/Helv 0 Tf 0 g) >>",
       {"[10 0 R 11 0 R]"},
       {{10, listing_widget("Low", "50 100 150 120")},
        {11, listing_widget("Top", "50 750 150 770")}},
       "/Tabs /R",
       {NewField::CheckBox{}}},
      {"one /Annots array shared by two pages",
       "<< /Fields [10 0 R] /DA (/Helv 0 Tf 0 g) >>",
       {"12 0 R", "12 0 R"},
       {{10, listing_widget("A", "50 700 150 720")}, {12, "[10 0 R]"}},
       "",
       {NewField::Text{}},
       1},
      {"a form without a default appearance, which gets one",
       "<< /Fields [10 0 R] >>",
       {"[10 0 R]"},
       {{10, listing_widget("A", "50 700 150 720")}},
       "",
       {NewField::Text{}}},
      {"no form dictionary, the page's widget adopted",
       "",
       {"[10 0 R]"},
       {{10, listing_widget("A", "50 700 150 720")}},
       "",
       {NewField::Combo{{"x", "y"}, false}}},
      // Before the change 13 holds nothing: the field's kid is no widget, and /Fields lists
      // nothing more. Once the new field takes the number, it is the kid.
      {"a field's kid referring to the number the new field takes",
       "12 0 R",
       {"[10 0 R]"},
       {{10, listing_widget("A", "50 700 150 720")},
        {11, "<< /FT /Tx /T (Parent) /Kids [13 0 R] >>"},
        {12, "<< /Fields [10 0 R 11 0 R] /DA (/Helv 0 Tf 0 g) >>"}},
       "",
       {NewField::Text{}}},
      {"/Fields referring to the number the new field takes",
       "12 0 R",
       {"[10 0 R]"},
       {{10, listing_widget("A", "50 700 150 720")},
        {12, "<< /Fields [10 0 R 13 0 R] /DA (/Helv 0 Tf 0 g) >>"}},
       "",
       {NewField::Text{}}},
      {"a radio button joining the form",
       "<< /Fields [10 0 R] /DA (/Helv 0 Tf 0 g) >>",
       {"[10 0 R]"},
       {{10, listing_widget("A", "50 700 150 720")}},
       "",
       {NewField::Radio{"Red", "Colour"}}},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    auto doc = form_doc(c.acroform, c.annots, c.objects, c.page_extra);
    // Cloned before the change, so that add_field starts from the same state as add_field_listing.
    auto plain = doc.clone();
    // No name is given, so one is chosen for the field; the plain run below has to arrive at the
    // same one.
    const auto added = author::add_field_listing(doc, c.page, c.rect, c.kind, std::nullopt);
    ASSERT_TRUE(added) << added.error().message();
    const auto fresh = folvex_forms::fields_with_adopted(doc);
    EXPECT_TRUE(added->fields == fresh);
    // Two empty listings would also compare equal, so the case must really list a field.
    ASSERT_FALSE(fresh.fields.empty());
    // The same change as add_field makes.
    const auto name = author::add_field(plain, c.page, c.rect, c.kind, std::nullopt);
    ASSERT_TRUE(name) << name.error().message();
    EXPECT_EQ(added->name, *name);
    // Both routes must leave documents that list alike, not only return the same name.
    EXPECT_TRUE(folvex_forms::fields_with_adopted(plain) == fresh);
  }
}

TEST(AddFieldListing, ARefusalChangesNothing) {
  auto doc = form_doc("<< /Fields [10 0 R] >>", {"[10 0 R]"},
                      {{10, listing_widget("A", "50 700 150 720")}});
  // Object 10 already has the name A, so the call fails. The refusal must leave no trace: the
  // edits stay empty.
  const auto added = author::add_field_listing(doc, 0, {0, 0, 50, 20}, {NewField::Text{}}, "A");
  ASSERT_FALSE(added);
  EXPECT_EQ(added.error().message(), "a field named \"A\" already exists");
  EXPECT_TRUE(doc.edits.empty());
}

} // namespace author_listing_tests
