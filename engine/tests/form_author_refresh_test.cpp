// The summary and field listing a session keeps after each form authoring edit against a fresh
// opening of the file bytes the edit produced: the refresh reads the structure from the edited
// document rather than from those bytes, and must give the same as reading them.
#include <gtest/gtest.h>

#include <fmt/format.h>

#include "folvex/engine/edit.h"
#include "folvex/engine/session.h"
#include "folvex/forms/author.h"
#include "folvex/forms/listing_memo.h"
#include "session_test_support.h"

namespace folvex_engine_tests {
namespace {

namespace refresh_oracle {

namespace author = folvex_forms::author;
namespace edits = folvex_engine::edits;
using NewField = author::NewField;

edits::ChangeFieldProperties renamed(std::string name, std::string to) {
  author::FieldProps props;
  props.name = std::move(to);
  return {std::move(name), std::make_shared<const author::FieldProps>(std::move(props))};
}

edits::ChangeFieldProperties with_script(std::string name) {
  author::FieldProps props;
  props.actions = folvex_forms::actions::ActionList{
      {folvex_forms::actions::Trigger::MouseUp,
       {folvex_forms::actions::FieldAction::JavaScript{"app.alert(1);"}}}};
  return {std::move(name), std::make_shared<const author::FieldProps>(std::move(props))};
}

// The record's summary and listing equal those of a new session opening its bytes.
void expect_same_as_fresh_read(folvex_engine::Session &session, folvex_engine::DocId id) {
  const auto &record = *session.find(id);
  folvex_engine::Session fresh;
  const auto again = fresh.open("again.pdf", std::nullopt, record.bytes, std::nullopt);
  ASSERT_TRUE(again) << again.error().message();
  fresh.settle(*again);
  const auto &read = *fresh.find(*again);
  EXPECT_TRUE(record.info.fields == read.info.fields);
  EXPECT_TRUE(record.info.annotations == read.info.annotations);
  EXPECT_TRUE(record.info.links == read.info.links);
  EXPECT_TRUE(record.info.pages == read.info.pages);
  EXPECT_TRUE(record.info.fonts == read.info.fonts);
  EXPECT_TRUE(record.info.attachments == read.info.attachments);
  EXPECT_EQ(record.info.has_scripts, read.info.has_scripts);
  EXPECT_EQ(record.info.notes, read.info.notes);
  EXPECT_TRUE(record.info == read.info);
  ASSERT_TRUE(record.fields && read.fields);
  EXPECT_TRUE(*record.fields == *read.fields);
}

struct Case {
  const char *what;
  folvex_engine::Edit edit;
};

// A form with two text fields, one of them on the second page, beside a link.
std::string two_field_form() {
  return make_pdf({
      "<< /Type /Catalog /Pages 2 0 R /AcroForm << /Fields [5 0 R 6 0 R] >> >>",
      "<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 2 >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Annots [5 0 R 7 0 R] >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Annots [6 0 R] >>",
      "<< /Type /Annot /Subtype /Widget /FT /Tx /T (Name) /V (Ada) /Rect [50 700 250 720] "
      "/P 3 0 R >>",
      "<< /Type /Annot /Subtype /Widget /FT /Tx /T (City) /Rect [50 600 250 620] /P 4 0 R >>",
      "<< /Type /Annot /Subtype /Link /Rect [50 500 150 520] /A << /S /URI /URI (https://a.b/) "
      ">> >>",
  });
}

TEST(FormAuthorRefresh, EachEditLeavesTheSummaryAFreshReadGives) {
  folvex_engine::Session session;
  const auto id = session.open("form.pdf", std::nullopt, buffer_of(two_field_form()), std::nullopt);
  ASSERT_TRUE(id) << id.error().message();
  session.settle(*id);
  const Case cases[] = {
      {"add a text field",
       edits::AddField{std::nullopt, {NewField::Text{}}, 0, {300, 700, 500, 720}}},
      {"add a radio button",
       edits::AddField{std::nullopt, {NewField::Radio{"Red", "Colour"}}, 1, {300, 540, 318, 558}}},
      {"add a named check box",
       edits::AddField{"Agree", {NewField::CheckBox{}}, 1, {300, 500, 318, 518}}},
      {"add a text field on the second page",
       edits::AddField{std::nullopt, {NewField::Text{}}, 1, {300, 400, 500, 420}}},
      {"add two fields in one batch",
       edits::Batch{"Two fields",
                    {edits::AddField{std::nullopt, {NewField::Date{}}, 0, {300, 300, 400, 320}},
                     edits::AddField{std::nullopt, {NewField::Text{}}, 1, {300, 300, 400, 320}}}}},
      {"rename a field of the file", renamed("Name", "Person")},
      {"give a field a script", with_script("City")},
      {"duplicate a field", edits::DuplicateField{"City", {0}}},
      {"delete a field before a link", edits::DeleteField{"Person"}},
  };
  for (const auto &step : cases) {
    SCOPED_TRACE(step.what);
    const auto done = session.apply(*id, step.edit);
    ASSERT_TRUE(done) << done.error().message();
    expect_same_as_fresh_read(session, *id);
  }
  // Undoing each edit, and redoing the last, reads the earlier documents the same way.
  for (std::size_t undone = 0; undone < std::size(cases); ++undone) {
    SCOPED_TRACE(fmt::format("undo {}", cases[std::size(cases) - 1 - undone].what));
    ASSERT_TRUE(session.undo(*id));
    expect_same_as_fresh_read(session, *id);
  }
  ASSERT_TRUE(session.redo(*id));
  expect_same_as_fresh_read(session, *id);
}

// An added field starts from the listing the session kept after the change before it, which
// must hold for the document as that change left it: after each kind of change, and after undo.
TEST(FormAuthorRefresh, AnAddAfterEachKindOfChangeReadsAsAFreshRead) {
  folvex_engine::Session session;
  const auto id = session.open("form.pdf", std::nullopt, buffer_of(two_field_form()), std::nullopt);
  ASSERT_TRUE(id) << id.error().message();
  session.settle(*id);
  struct Before {
    const char *what;
    std::optional<folvex_engine::Edit> edit; // none: undo the last edit
  };
  const Before befores[] = {
      {"the opening", std::nullopt},
      {"an added field", edits::AddField{"First", {NewField::Text{}}, 0, {300, 650, 400, 670}}},
      {"a renamed field", renamed("City", "Town")},
      {"a filled-in value", edits::FillField{"Town", {folvex_forms::FieldValue::Text{"Bath"}}}},
      {"changed document information", edits::SetDocumentInfo{"Title", "Forms"}},
      {"a turned page", edits::RotatePages{{1}, 90}},
      {"a duplicated field", edits::DuplicateField{"Town", {0}}},
      {"a deleted field", edits::DeleteField{"Name"}},
      {"an undone add", std::nullopt},
  };
  int added = 0;
  for (const auto &before : befores) {
    SCOPED_TRACE(before.what);
    if (before.edit) {
      const auto done = session.apply(*id, *before.edit);
      ASSERT_TRUE(done) << done.error().message();
    } else if (added > 0) {
      ASSERT_TRUE(session.undo(*id));
    }
    expect_same_as_fresh_read(session, *id);
    const auto done = session.apply(
        *id, edits::AddField{std::nullopt, {NewField::Text{}}, 1, {300, 100.0 + 30 * added, 400,
                                                                   120.0 + 30 * added}});
    ASSERT_TRUE(done) << done.error().message();
    ++added;
    expect_same_as_fresh_read(session, *id);
    // The listing after the add is kept for the document the add left.
    const auto &record = *session.find(*id);
    ASSERT_TRUE(record.field_memo);
    EXPECT_TRUE(folvex_forms::memo_serves(*record.field_memo, record.editor->doc));
  }
}

TEST(FormAuthorRefresh, AFormOfTheCorpusAfterAnAdd) {
  folvex_engine::Session session;
  const auto id =
      session.open("links.pdf", std::nullopt, corpus_file("qpdf/link-annots.pdf"), std::nullopt);
  ASSERT_TRUE(id) << id.error().message();
  session.settle(*id);
  ASSERT_TRUE(
      session.apply(*id, edits::AddField{"Total", {NewField::Text{}}, 0, {300, 700, 400, 720}}));
  expect_same_as_fresh_read(session, *id);
  ASSERT_TRUE(session.apply(*id, edits::DeleteField{"Total"}));
  expect_same_as_fresh_read(session, *id);
}

} // namespace refresh_oracle

} // namespace
} // namespace folvex_engine_tests
