// Form data through the session: importing a data file as an edit, exporting each format from a
// copy, merging files into one table; page straightening, which this version refuses after
// checking what it was given, and the office export beside it, which changes nothing.
#include <gtest/gtest.h>

#include "folvex/engine/data_exchange.h"
#include "folvex/engine/edit.h"
#include "folvex/engine/session.h"
#include "session_test_support.h"

namespace {

using folvex_engine::DocId;
using folvex_engine::Session;
using folvex_engine_tests::buffer_of;
using folvex_engine_tests::one_page_pdf;
using K = folvex_xfdf::Format::Kind;

// One page with a text field "a" of at most two characters and a text field "b".
std::string form_pdf() {
  // The two extra objects get the numbers 5 and 6, which /Fields and /Annots refer to. Field a
  // starts with the value 1, so a refused import can be told from an applied one, and b starts
  // without a value.
  return one_page_pdf("/AcroForm << /Fields [5 0 R 6 0 R] /DA (/Helv 0 Tf 0 g) >>",
                      "/Annots [5 0 R 6 0 R]",
                      {"<< /FT /Tx /T (a) /MaxLen 2 /V (1) /Subtype /Widget /Rect [0 0 90 20] /P 3 0 R >>",
                       "<< /FT /Tx /T (b) /Subtype /Widget /Rect [0 30 90 50] /P 3 0 R >>"});
}

std::string text_of(const folvex_cos::bytes::SharedBuffer &bytes) {
  return {bytes->begin(), bytes->end()};
}

// The name is v.csv whatever the text holds; it comes back in the undo label and in the notices.
folvex_engine::Edit import_of(std::string text) {
  return folvex_engine::Edit{folvex_engine::edits::ImportData{"v.csv", buffer_of(text)}};
}

// All steps share one session, so their order matters: the failing imports come first, while the
// document is still unchanged and unsaved can be expected to be false.
TEST(DataExchange, ImportIsAnEditThatSaysWhatWasRefused) {
  Session session;
  const auto id = session.open("f.pdf", std::nullopt, buffer_of(form_pdf()), std::nullopt);
  ASSERT_TRUE(id);

  // Nothing of the file fits: the edit fails with the exchange's words and changes nothing.
  for (const auto &[text, message] : std::vector<std::pair<std::string, std::string>>{
           {"", "this file isn't XFDF, FDF, XML or text form data"},
           {"zz\nq\n", "nothing in the file matches this document"},
           {"a\n123\n", "the form refused every value in the file: \"a\""}}) {
    SCOPED_TRACE(text);
    const auto applied = session.apply(*id, import_of(text));
    ASSERT_FALSE(applied);
    EXPECT_EQ(applied.error().message(), message);
    EXPECT_FALSE(session.find(*id)->unsaved);
  }

  // 123 is too long for a, but two fits b. One value that fits is enough for the edit to succeed,
  // unlike the file above whose only value was refused.
  ASSERT_TRUE(session.apply(*id, import_of("a,b\n123,two\n")));
  EXPECT_TRUE(session.find(*id)->unsaved);
  EXPECT_EQ(session.find(*id)->editor->undo.back().label, "Import v.csv");
  // The notice names what was left out; why goes to the log.
  const auto said = session.take_js_output(*id);
  // Taking the output also empties it. The last check of this test relies on that: no alerts there
  // means the second import had nothing to report.
  EXPECT_EQ(said.alerts, std::vector<std::string>{"Imported v.csv; 1 value not applied: a"});
  EXPECT_EQ(said.notes,
            std::vector<std::string>{"v.csv: not applied: \"a\" takes at most 2 characters"});
  // Field a still holds its old 1, so the refused value was dropped whole and not cut down to 12.
  const auto csv = folvex_engine::export_data(session, *id, {K::Csv}, false, true);
  ASSERT_TRUE(csv);
  EXPECT_EQ(text_of(*csv), "a,b\n1,two\n");

  ASSERT_TRUE(session.apply(*id, import_of("a\n22\n")));
  EXPECT_TRUE(session.take_js_output(*id).alerts.empty());
}

TEST(DataExchange, ExportsWriteEachFormatFromACopy) {
  Session session;
  const auto id = session.open("f.pdf", std::nullopt, buffer_of(form_pdf()), std::nullopt);
  ASSERT_TRUE(id);
  // The annots block is written even though it is empty, and the two form widgets aren't listed in
  // it. Field b has no value and gets a field element without a value element.
  const auto xfdf = folvex_engine::export_data(session, *id, {K::Xfdf}, true, true);
  ASSERT_TRUE(xfdf);
  EXPECT_NE(text_of(*xfdf).find("<annots>\n</annots>\n<fields>\n<field name=\"a\"><value>1</value>"
                                "</field>\n<field name=\"b\"></field>\n</fields>\n<f href=\"f.pdf\"/>"),
            std::string::npos)
      << text_of(*xfdf);
  const auto fdf = folvex_engine::export_data(session, *id, {K::Fdf}, false, true);
  ASSERT_TRUE(fdf);
  // FDF writes the missing value of b as an empty string, and the tab-separated table below as an
  // empty cell.
  EXPECT_NE(text_of(*fdf).find("/Fields [<< /T (a) /V (1) >> << /T (b) /V () >> ] /F (f.pdf)"),
            std::string::npos);
  const auto tab = folvex_engine::export_data(session, *id, {K::Text}, false, true);
  ASSERT_TRUE(tab);
  EXPECT_EQ(text_of(*tab), "a\tb\n1\t\n");
  EXPECT_FALSE(session.find(*id)->unsaved);
  // Only one document is open, so an id seven higher belongs to none.
  EXPECT_EQ(folvex_engine::export_data(session, DocId{id->value + 7}, {K::Csv}, true, false)
                .error()
                .message(),
            "no such document");
}

TEST(DataExchange, MergeReadsEveryFileOrNamesTheFirstThatFails) {
  const std::string xfdf =
      "<xfdf><fields><field name='b'><value>x</value></field></fields></xfdf>";
  // A filled-in PDF counts as a data file too. Its fields a and b give the columns and the row
  // "1,"; the last file knows only b, so its row is ",x" with the cell for a left empty.
  const std::vector<folvex_engine::DataFile> files = {
      {"f.pdf", buffer_of(form_pdf())},
      {"empty.xfdf", buffer_of("<xfdf/>")},
      {"v.xfdf", buffer_of(xfdf)}};
  const auto merged = folvex_engine::merge_data_files(files);
  ASSERT_TRUE(merged) << merged.error();
  EXPECT_EQ(*merged, "a,b\n1,\n,x\n") << "a file without values has no row";
  // The first file is good, so the error has to name the second. A comma table, which an import
  // takes, isn't accepted by a merge.
  const std::vector<folvex_engine::DataFile> bad = {{"v.xfdf", buffer_of(xfdf)},
                                                    {"v.csv", buffer_of("a,b\n1,2\n")}};
  EXPECT_EQ(folvex_engine::merge_data_files(bad).error(),
            "v.csv: this file isn't XFDF, FDF, XML or text form data");
  EXPECT_EQ(folvex_engine::merge_data_files({}).error(), "there are no data files to merge");
}

// The corners are all zero in every call, so the first two messages also show that page and
// document are checked before the corners.
TEST(DataExchange, StraighteningRefusesAFlatQuadrilateralAndOfficeExportChangesNothing) {
  Session session;
  const auto id = session.open("a.pdf", std::nullopt, buffer_of(one_page_pdf()), std::nullopt);
  ASSERT_TRUE(id);
  const DocId unknown{id->value + 7};
  // Pages are counted from 0 in the call and from 1 in the message: index 1 is page 2.
  EXPECT_EQ(folvex_engine::enhance_camera_page(session, *id, 1, {}).error().message(),
            "there is no page 2");
  EXPECT_EQ(folvex_engine::enhance_camera_page(session, unknown, 0, {}).error().message(),
            "no such document");
  EXPECT_EQ(folvex_engine::enhance_camera_page(session, *id, 0, {}).error().message(),
            "the four corners must enclose an area (a convex quadrilateral)");
  // The office export reads the document and leaves it as it was.
  EXPECT_TRUE(folvex_engine::export_office(*session.find(*id), folvex_engine::OfficeFormat::Html));
  EXPECT_FALSE(session.find(*id)->unsaved);
  // An export must leave no undo step either, not just a clean unsaved mark.
  EXPECT_TRUE(session.find(*id)->editor->undo.empty());
}

}  // namespace
