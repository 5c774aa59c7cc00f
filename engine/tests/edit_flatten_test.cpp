// Flattening comments and form fields through the session, saved and checked with qpdf's JSON
// report, pdftotext and mutool's renderings before and after.
#include <gtest/gtest.h>

#include <fmt/format.h>

#include "edit_test_support.h"
#include "folvex/cos/writer.h"
#include "folvex/edit/flatten.h"
#include "folvex/engine/session.h"
#include "render_compare.h"

namespace edit_flatten_test {
namespace {

using folvex_engine::Session;
namespace edits = folvex_engine::edits;
namespace json = folvex_platform::json;

// The length is taken from the data itself, so the stream stays valid when its text is edited. The
// line break before endstream is not part of the data and is not counted.
std::string flatten_stream(std::string_view dict, std::string_view data) {
  return fmt::format("<< {} /Length {} >>\nstream\n{}\nendstream", dict, data.size(), data);
}

// This is a bare dictionary entry without its own angle brackets, so that callers can place it
// inside a Resources dictionary. Helvetica is one of the standard PDF fonts, so no font file has
// to be embedded.
const std::string helvetica =
    "/Font << /F1 << /Type /Font /Subtype /Type1 /BaseFont /Helvetica >> >>";

// A page of text with a note (its pop-up and a reply), a printable square, a hidden and a NoView
// square, all with appearances; a second page with a link.
std::string commented_file() {
  // Most of the annotations share one 20 by 20 appearance. It fits the note's rectangle exactly,
  // while the hidden and NoView squares are 40 by 40, so drawing it there would need scaling.
  const std::string box = "/Type /XObject /Subtype /Form /BBox [0 0 20 20]";
  // The object numbers are referred to by hand inside the strings, so renumbering one object means
  // changing each reference to it. Both pages share content stream 20, objects 10 to 15 are the
  // first page's annotations, and 16 is the second page's link, whose zero border leaves nothing
  // visible.
  return folvex_testing::pdf_with_objects({
      {1, "<< /Type /Catalog /Pages 2 0 R >>"},
      {2, "<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 2 >>"},
      {3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 300] /Contents 20 0 R /Resources << " +
              helvetica + " >> /Annots [10 0 R 11 0 R 12 0 R 13 0 R 14 0 R 15 0 R] >>"},
      {4, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 300] /Contents 20 0 R /Resources << " +
              helvetica + " >> /Annots [16 0 R] >>"},
      {10, "<< /Type /Annot /Subtype /Text /Rect [20 200 40 220] /Contents (note) /Popup 11 0 R "
           "/AP << /N 30 0 R >> >>"},
      {11, "<< /Type /Annot /Subtype /Popup /Rect [150 150 250 250] /Parent 10 0 R >>"},
      {12, "<< /Type /Annot /Subtype /Text /Rect [60 200 80 220] /Contents (reply) /IRT 10 0 R "
           "/AP << /N 30 0 R >> >>"},
      {13, "<< /Type /Annot /Subtype /Square /Rect [100 40 200 90] /F 4 /AP << /N 31 0 R >> >>"},
      {14, "<< /Type /Annot /Subtype /Square /Rect [20 20 60 60] /F 2 /AP << /N 30 0 R >> >>"},
      {15, "<< /Type /Annot /Subtype /Square /Rect [220 20 260 60] /F 32 /AP << /N 30 0 R >> >>"},
      {16, "<< /Type /Annot /Subtype /Link /Rect [20 20 120 40] /Border [0 0 0] /A << /S /URI "
           "/URI (https://example.invalid/) >> >>"},
      {20, flatten_stream("", "BT /F1 18 Tf 20 260 Td (Page text stays) Tj ET")},
      {30, flatten_stream(box, "0 0 1 rg 2 2 16 16 re f")},
      {31, flatten_stream("/Type /XObject /Subtype /Form /BBox [0 0 100 50]",
                          "1 0 0 RG 4 w 2 2 96 46 re S")},
  });
}

// A form: a text field showing its value, a check box whose state is Off, a radio group with a
// widget on each of two pages, and a comment that a fields flatten leaves.
std::string form_file() {
  // The pages of this form have neither contents nor resources, so the appearance must bring its
  // own font. Text found on a flattened page can then only have come from this appearance.
  const std::string field_ap = "/Type /XObject /Subtype /Form /BBox [0 0 160 20] /Resources << " +
                               helvetica + " >>";
  // Object 12 is the radio group and has no rectangle of its own; its widgets 13 and 14 are the
  // kids and carry no name. Widget 13 shows its state A and widget 14 its Off look. The name,
  // value and kid list in 12 are what a flatten of one page must keep consistent.
  return folvex_testing::pdf_with_objects({
      {1, "<< /Type /Catalog /Pages 2 0 R /AcroForm 5 0 R >>"},
      {2, "<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 2 >>"},
      {3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 300] /Annots [10 0 R 11 0 R 13 0 R "
          "15 0 R] >>"},
      {4, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 300] /Annots [14 0 R] >>"},
      {5, "<< /Fields [10 0 R 11 0 R 12 0 R] /DA (/Helv 0 Tf 0 g) >>"},
      {10, "<< /Type /Annot /Subtype /Widget /FT /Tx /T (name) /V (Ada Lovelace) /Rect [20 200 "
           "180 220] /P 3 0 R /AP << /N 30 0 R >> >>"},
      {11, "<< /Type /Annot /Subtype /Widget /FT /Btn /T (agree) /V /Off /AS /Off /Rect [20 150 "
           "40 170] /P 3 0 R /AP << /N << /Yes 31 0 R /Off 32 0 R >> >> >>"},
      {12, "<< /FT /Btn /Ff 49152 /T (pick) /V /A /Kids [13 0 R 14 0 R] >>"},
      {13, "<< /Type /Annot /Subtype /Widget /Parent 12 0 R /AS /A /Rect [20 100 40 120] /P 3 0 R "
           "/AP << /N << /A 31 0 R /Off 32 0 R >> >> >>"},
      {14, "<< /Type /Annot /Subtype /Widget /Parent 12 0 R /AS /Off /Rect [20 100 40 120] /P 4 "
           "0 R /AP << /N << /B 31 0 R /Off 32 0 R >> >> >>"},
      {15, "<< /Type /Annot /Subtype /Square /Rect [200 20 260 60] /AP << /N 32 0 R >> >>"},
      {30, flatten_stream(field_ap, "BT /F1 12 Tf 2 5 Td (Ada Lovelace) Tj ET")},
      {31, flatten_stream("/Type /XObject /Subtype /Form /BBox [0 0 20 20]",
                          "0 g 1 1 18 18 re S 5 5 10 10 re f")},
      {32, flatten_stream("/Type /XObject /Subtype /Form /BBox [0 0 20 20]", "0 g 1 1 18 18 re S")},
  });
}

// Per page, the subtypes of its annotations as qpdf reads the saved file.
std::vector<std::vector<std::string>> annotation_subtypes(const std::string& path) {
  const auto run = folvex_testing::run_tool({"qpdf", "--json=2", path});
  auto parsed = json::parse(run.output, 256);
  EXPECT_TRUE(parsed);
  std::vector<std::vector<std::string>> out;
  // EXPECT_TRUE only records a failure and goes on, so this return is what prevents a read from a
  // report that did not parse.
  if (!parsed) return out;
  // In version 2 of the report, the "qpdf" entry is an array: a header first, then the map of all
  // objects at index 1.
  const auto* objects = &parsed->find("qpdf")->array()->at(1);
  // Objects are keyed by their reference with a prefix, so "10 0 R" is looked up as "obj:10 0 R".
  // The result is null for an object that is not listed and for one without a "value" entry, as
  // with streams.
  const auto value_of = [&](const std::string& ref) -> const json::Value* {
    const auto* object = objects->find("obj:" + ref);
    return object ? object->find("value") : nullptr;
  };
  for (const auto& page : *parsed->find("pages")->array()) {
    std::vector<std::string> subtypes;
    const auto* dict = value_of(*page.find("object")->string());
    const json::Value* annots = dict ? dict->find("/Annots") : nullptr;
    // The report writes an indirect reference as a string, so a string here means that the array
    // is an object of its own and must be followed once. A direct array is used as it is.
    if (annots && annots->string()) annots = value_of(*annots->string());
    if (annots && annots->array())
      for (const auto& annot : *annots->array()) {
        // Entries can be references or inline dictionaries too, and both end up as a pointer to
        // the dictionary.
        const auto* annot_dict = annot.string() ? value_of(*annot.string()) : &annot;
        subtypes.push_back(folvex_engine_tests::string_at(annot_dict->find("/Subtype")));
      }
    // A page without annotations still adds an empty list, so the position in the result stays the
    // page index.
    out.push_back(subtypes);
  }
  return out;
}

// Renderings equal but for antialiasing: no pixel differs by more than a third of the range in
// any channel, and few differ at all.
void expect_same_look(const folvex_testing::Rgb& before, const folvex_testing::Rgb& after) {
  // The sizes must agree before the loops run, because the same coordinates are read from both
  // pictures. A failed ASSERT leaves only this helper; the calling test carries on.
  ASSERT_EQ(before.width, after.width);
  ASSERT_EQ(before.height, after.height);
  std::size_t far = 0, near = 0;
  for (int y = 0; y < before.height; ++y)
    for (int x = 0; x < before.width; ++x)
      for (int c = 0; c < 3; ++c) {
        const int d = std::abs(int(before.at(x, y)[c]) - int(after.at(x, y)[c]));
        // 85 is a third of 255. A difference of exactly 85 still counts as near and 86 counts as
        // far, and a single far value is enough to fail.
        if (d > 85) ++far;
        else if (d > 0) ++near;
      }
  EXPECT_EQ(far, 0u);
  // The count is of channel values while the limit is a fiftieth of the pixels, so a pixel that
  // differs in red, green and blue counts three times. A 300 by 300 rendering may have at most
  // 1799 such values, since 90000 / 50 = 1800 is already too many.
  EXPECT_LT(near, std::size_t(before.width) * before.height / 50);
}

// The "-" sends the text to standard output, where it is captured. With -layout the spacing
// follows the place on the page, so text that moved noticeably can show up as a difference and not
// just text that was lost.
std::string whole_text(const std::string& path) {
  return folvex_testing::run_tool({"pdftotext", "-layout", path, "-"}).output;
}

TEST(FlattenEdits, CommentsBecomePageContentAndLookTheSame) {
  for (const char* tool : {"qpdf", "mutool", "pdftotext"})
    ASSERT_TRUE(folvex_testing::require_tool(tool));
  folvex_testing::TempDir dir;
  const std::string original = (dir / "commented.pdf").string();
  folvex_testing::write_file(original, commented_file());
  // This checks the starting point as qpdf sees it. Without it, an annotation that was never read
  // from the built file would look like one that was flattened.
  ASSERT_EQ(annotation_subtypes(original),
            (std::vector<std::vector<std::string>>{
                {"/Text", "/Popup", "/Text", "/Square", "/Square", "/Square"}, {"/Link"}}));
  Session session;
  const auto id = folvex_engine_tests::open_bytes(
      session, folvex_engine_tests::buffer_of(commented_file()));
  // The first flag selects comments and the second form fields.
  ASSERT_TRUE(session.apply(id, edits::Flatten{true, false}));
  const auto saved = folvex_engine_tests::save_checked(session, id);
  // The note, its pop-up, the reply and the printable square are gone; hidden ones and links stay.
  EXPECT_EQ(annotation_subtypes(saved->path),
            (std::vector<std::vector<std::string>>{{"/Square", "/Square"}, {"/Link"}}));
  // Pages count from zero here. The second page holds only the link, so its rendering shows that a
  // page with nothing to flatten is left looking as it was.
  for (std::size_t page : {0u, 1u})
    expect_same_look(render_compare::render(original, page, dir),
                     render_compare::render(saved->path, page, dir));
  // The appearances draw shapes and no text, so the extracted text has to be identical and not
  // merely contain the old words.
  EXPECT_EQ(whole_text(saved->path), whole_text(original));
}

TEST(FlattenEdits, CorpusLinksAreNeverFlattened) {
  folvex_testing::TempDir dir;
  const auto path = (folvex_testing::corpus_dir() / "qpdf/link-annots.pdf").string();
  Session session;
  const auto id = folvex_engine_tests::open_bytes(
      session, std::make_shared<const folvex_cos::bytes::Buffer>(folvex_testing::read_file(path)));
  ASSERT_TRUE(session.apply(id, edits::Flatten{true, false}));
  const auto saved = folvex_engine_tests::save_checked(session, id);
  // The saved list is compared with the one read from the source file, so the test does not depend
  // on how many links or pages that file has.
  EXPECT_EQ(annotation_subtypes(saved->path), annotation_subtypes(path));
  expect_same_look(render_compare::render(path, 0, dir),
                   render_compare::render(saved->path, 0, dir));
}

TEST(FlattenEdits, FieldsKeepTheirValuesOnThePageAndLeaveTheFieldTree) {
  folvex_testing::TempDir dir;
  const std::string original = (dir / "form.pdf").string();
  folvex_testing::write_file(original, form_file());
  Session session;
  const auto id =
      folvex_engine_tests::open_bytes(session, folvex_engine_tests::buffer_of(form_file()));
  // Here only the form fields are selected, so the square on the first page must survive as an
  // annotation.
  ASSERT_TRUE(session.apply(id, edits::Flatten{false, true}));
  const auto saved = folvex_engine_tests::save_checked(session, id);
  // The text field, the check box and both radio widgets are gone, which leaves the second page
  // with an empty list.
  EXPECT_EQ(annotation_subtypes(saved->path),
            (std::vector<std::vector<std::string>>{{"/Square"}, {}}));
  // Neither page has contents of its own, so the value is readable now only because the field's
  // appearance became page content.
  EXPECT_NE(whole_text(saved->path).find("Ada Lovelace"), std::string::npos);
  const auto fields = folvex_engine_tests::qpdf_key(saved->path, "acroform");
  const auto* listed = fields.find("fields");
  ASSERT_NE(listed, nullptr);
  // Removing the widgets from the pages is not enough: the field list must lose its entries as
  // well, including the radio group, which is never on a page itself.
  EXPECT_TRUE(listed->array()->empty());
  // The check box and the second radio widget are Off but still draw an outline, so the comparison
  // also catches a flatten that drops the appearance of an unselected state.
  for (std::size_t page : {0u, 1u})
    expect_same_look(render_compare::render(original, page, dir),
                     render_compare::render(saved->path, page, dir));
}

TEST(FlattenEdits, ARadioGroupKeepsItsWidgetOnAPageNotFlattened) {
  // The library flattens the fields of the first page only: the group stays with the widget on
  // the second page as its only kid.
  auto doc = folvex_cos::document::Document::open_with_stream_limit(
      folvex_engine_tests::buffer_of(form_file()), std::nullopt,
      folvex_cos::document::max_stream_limit);
  ASSERT_TRUE(doc);
  // The list names page index 0 alone, and the kinds have the same order as in the session's edit:
  // comments off, form fields on.
  ASSERT_TRUE(folvex_edit::flatten::flatten_which(
      *doc, {0}, {folvex_edit::flatten::FlattenChoice::Kinds{false, true}}));
  folvex_cos::writer::WriteOptions options;
  options.object_streams = false;
  const auto written = folvex_cos::writer::write_full(*doc, options);
  ASSERT_TRUE(written);
  folvex_testing::TempDir dir;
  const std::string path = (dir / "one-page.pdf").string();
  folvex_testing::write_file(path, *written);
  // The file is checked as a whole before any detail is read, because a kid list or page that
  // still points at a removed widget would make the later results hard to interpret.
  ASSERT_EQ(folvex_engine_tests::qpdf_check(*written).exit_code, 0);
  // Widgets 10, 11 and 13 were on the first page and are gone; widget 14 on the second page is
  // untouched.
  EXPECT_EQ(annotation_subtypes(path),
            (std::vector<std::vector<std::string>>{{"/Square"}, {"/Widget"}}));
  const auto form = folvex_engine_tests::qpdf_key(path, "acroform");
  const auto* fields = form.find("fields");
  ASSERT_NE(fields, nullptr);
  ASSERT_EQ(fields->array()->size(), 1u);  // the radio group's one remaining widget
  // The remaining widget has no name of its own. The report can give "pick" only if the link to
  // its parent field is still intact.
  EXPECT_EQ(folvex_engine_tests::string_at(fields->array()->front().find("fullname")), "pick");
  EXPECT_NE(whole_text(path).find("Ada Lovelace"), std::string::npos);
}

}  // namespace
}  // namespace edit_flatten_test
