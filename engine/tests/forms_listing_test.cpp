// The session's records carry the form library's fields: names, kinds, values and widgets, the
// note for fields read from page annotations, the form commands they enable, and the listing
// after the form is cleared.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "folvex/engine/commands.h"
#include "folvex/engine/edit.h"
#include "folvex/engine/session.h"
#include "session_test_support.h"

namespace folvex_engine_tests {
namespace {

using folvex_engine::Session;
using folvex_render::inspect::FieldKind;

// A form whose /Fields lists "listed" and omits "omitted", a text field with two widgets.
std::string form_omitting_a_field() {
  return one_page_pdf(
      "/AcroForm << /Fields [5 0 R] >>", "/Annots [5 0 R 7 0 R 8 0 R]",
      {"<< /Type /Annot /Subtype /Widget /FT /Btn /T (listed) /V /Yes /Rect [72 600 92 620] "
       "/P 3 0 R >>",
       "<< /FT /Tx /T (omitted) /V (kept) /Kids [7 0 R 8 0 R] >>",
       "<< /Type /Annot /Subtype /Widget /Parent 6 0 R /Rect [72 500 272 520] /P 3 0 R >>",
       "<< /Type /Annot /Subtype /Widget /Parent 6 0 R /Rect [72 400 272 420] /P 3 0 R >>"});
}

TEST(FormsListing, RecordsCarryTheFieldsAndTheAdoptionNote) {
  Session session;
  const auto id =
      session.open("form.pdf", std::nullopt, buffer_of(form_omitting_a_field()), std::nullopt);
  ASSERT_TRUE(id) << id.error().message();
  const folvex_engine::Document *found = session.find_settled(*id);
  ASSERT_NE(found, nullptr);
  const folvex_engine::Document &record = *found;
  ASSERT_TRUE(record.fields);
  // Each widget with its page and its place in the page's /Annots order.
  const std::vector<folvex_engine::FormField> expected = {
      {"listed", FieldKind::CheckBox, {"Yes"}, {{0, 0}}},
      {"omitted", FieldKind::Text, {"kept"}, {{0, 1}, {0, 2}}}};
  EXPECT_EQ(*record.fields, expected);
  const auto log = record.repair_log();
  ASSERT_FALSE(log.empty());
  EXPECT_EQ(log.back(),
            "the form's /Fields list omits 1 field; it was read from the page annotations");
}

TEST(FormsListing, FormCommandsFollowTheFieldsAndClearingEmptiesTheListing) {
  Session session;
  // Opened as the window opens them; the commands wait for the fields.
  const auto form =
      session.open("form.pdf", std::nullopt, buffer_of(form_omitting_a_field()), std::nullopt);
  const auto plain =
      session.open("plain.pdf", std::nullopt, buffer_of(one_page_pdf()), std::nullopt);
  ASSERT_TRUE(form && plain);
  session.settle(*form);
  session.settle(*plain);
  for (const char *command : {"form.clear", "form.export_data"}) {
    SCOPED_TRACE(command);
    const auto *spec = folvex_engine::commands::find(command);
    ASSERT_NE(spec, nullptr);
    EXPECT_TRUE(folvex_engine::commands::is_enabled(*spec, session, *form));
    EXPECT_FALSE(folvex_engine::commands::is_enabled(*spec, session, *plain));
  }
  const auto cleared = session.apply(*form, folvex_engine::edits::ClearForm{});
  ASSERT_TRUE(cleared) << cleared.error().message();
  EXPECT_TRUE(session.find(*form)->unsaved);
  const std::vector<folvex_engine::FormField> expected = {
      {"listed", FieldKind::CheckBox, {}, {{0, 0}}},
      {"omitted", FieldKind::Text, {}, {{0, 1}, {0, 2}}}};
  EXPECT_EQ(*session.find(*form)->fields, expected);
}

} // namespace
} // namespace folvex_engine_tests
