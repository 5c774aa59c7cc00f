// FDF files: the writer's bytes, the field tree read back, comments placed with their replies,
// and what hostile comment files are kept from doing.
#include <fmt/format.h>

#include "folvex/cos/serialize.h"
#include "support.h"

namespace {

using namespace folvex_xfdf_tests;
using folvex_cos::object::Object;

// A text field "name" (Ann), a check box "agree" (on as /Yes), a radio group "colour" without a
// value, a multiple-selection list "fruit" (apple and pear) and a push button on page 3.
folvex_cos::document::Document form_fixture(const std::string &extra_annots = "") {
  // Each field is merged with its widget and sits on page object 3. /Ff tells the kinds apart:
  // 49152 makes a button the radio group and 65536 the push button. Object 20 is an empty stream
  // shared by all the appearance states. extra_annots adds to the page's /Annots but not to the
  // form's /Fields.
  return doc_of("<< /Fields [10 0 R 11 0 R 12 0 R 13 0 R 14 0 R] /DA (/Helv 0 Tf 0 g) >>",
                {"[10 0 R 11 0 R 12 0 R 13 0 R 14 0 R " + extra_annots + "]"},
                {{10, "<< /FT /Tx /T (name) /V (Ann) /Subtype /Widget /Rect [0 0 100 20] /P 3 0 R >>"},
                 {11, "<< /FT /Btn /T (agree) /V /Yes /AS /Yes /Subtype /Widget /Rect [0 30 20 50] "
                      "/AP << /N << /Yes 20 0 R /Off 20 0 R >> >> /P 3 0 R >>"},
                 {12, "<< /FT /Btn /Ff 49152 /T (colour) /Subtype /Widget /Rect [0 60 20 80] "
                      "/AP << /N << /red 20 0 R /Off 20 0 R >> >> /P 3 0 R >>"},
                 {13, "<< /FT /Ch /Ff 2097152 /T (fruit) /V [(apple) (pear)] /Opt [(apple) (pear) "
                      "(plum)] /Subtype /Widget /Rect [0 90 100 150] /P 3 0 R >>"},
                 {14, "<< /FT /Btn /Ff 65536 /T (go) /Subtype /Widget /Rect [0 160 50 180] /P 3 0 R >>"},
                 {20, "<< /Length 0 >>\nstream\n\nendstream"}});
}

TEST(Fdf, EmptyExportIsAHeaderOneObjectAndATable) {
  const auto doc = folvex_cos::document::Document::new_empty();
  const std::string out = folvex_xfdf::export_fdf(doc, true, true, "a (1).pdf");
  // The parentheses in the file name are escaped, because in PDF syntax they delimit the string.
  const std::string body = "1 0 obj\n<< /FDF << /Fields [] /Annots [] /F (a \\(1\\).pdf) >> >>\nendobj\n";
  // The second line is a comment holding four bytes above 127, the usual sign that a file is
  // binary.
  const std::string head = std::string("%FDF-1.2\n%\xE2\xE3\xCF\xD3\n");
  // Nine bytes for the version line and six for the binary line. Object 1 starts right after them,
  // hence the offset 0000000015 in the table below.
  ASSERT_EQ(head.size(), 15u);
  const std::size_t xref = head.size() + body.size();
  // Each table entry must be exactly 20 bytes, which is why a space stands before the newline.
  EXPECT_EQ(out, head + body +
                     "xref\n0 2\n0000000000 65535 f \n0000000015 00000 n \n"
                     "trailer\n<< /Root 1 0 R >>\nstartxref\n" +
                     std::to_string(xref) + "\n%%EOF\n");
  EXPECT_EQ(out.substr(xref, 4), "xref");
  // Without either block the body holds only the file name.
  EXPECT_NE(folvex_xfdf::export_fdf(doc, false, false, "").find("<< /FDF << /F () >> >>"),
            std::string::npos);
}

TEST(Fdf, FieldValuesAreWrittenByKindAndReadBack) {
  const auto doc = form_fixture();
  const std::string out = folvex_xfdf::export_fdf(doc, false, true, "f.pdf");
  // The radio group has no /V and is written as /Off, while the text, button and list values keep
  // their own PDF types: string, name and array.
  EXPECT_NE(out.find("/Fields [<< /T (name) /V (Ann) >> << /T (agree) /V /Yes >> "
                     "<< /T (colour) /V /Off >> << /T (fruit) /V [(apple) (pear)] >> ] /F (f.pdf)"),
            std::string::npos)
      << out;
  // A push button holds no value, so it must not show up at all.
  EXPECT_EQ(out.find("(go)"), std::string::npos);
  auto fdf = folvex_xfdf::data_values(bytes_of(out));
  ASSERT_TRUE(fdf) << fdf.error().message();
  // Read back, names lose their slash and every value is plain text; the list keeps both choices,
  // in order.
  const folvex_xfdf::FieldData expected = {{"name", {"Ann"}},
                                           {"agree", {"Yes"}},
                                           {"colour", {"Off"}},
                                           {"fruit", {"apple", "pear"}}};
  EXPECT_EQ(*fdf, expected);
}

TEST(Fdf, NestedTreesGiveFullNamesToThirtyThreeLevels) {
  // The innermost /Kids entry is a string, not a field, and sits below the deepest level.
  std::string fields = "(x)";
  // Counts down so that each pass wraps the previous one: l39 ends up innermost and l0 outermost,
  // 40 levels in all.
  for (int level = 39; level >= 0; --level)
    fields = fmt::format("<< /T (l{}) /V (v{}) /Kids [{}] >>", level, level, fields);
  const std::string text = "%FDF-1.2\n1 0 obj\n<< /FDF << /Fields [" + fields +
                           " << /V (no name) >> << /T (n) /V 5 >> ] >> >>\nendobj\n"
                           "trailer\n<< /Root 1 0 R >>\n%%EOF\n";
  auto values = folvex_xfdf::data_values(bytes_of(text));
  ASSERT_TRUE(values) << values.error().message();
  // Levels 0 to 32 give 33 fields and "n" gives one more. Deeper levels are ignored without an
  // error, and the field without a name is dropped.
  ASSERT_EQ(values->size(), 34u);
  EXPECT_EQ((*values)[2].first, "l0.l1.l2");
  EXPECT_EQ((*values)[32].second, std::vector<std::string>{"v32"});
  // A number is not a usable value, so "n" is reported with an empty list.
  EXPECT_EQ((*values)[33], (std::pair<std::string, std::vector<std::string>>{"n", {}}));
}

TEST(Fdf, BodiesThatAreNotFormDataAreRefused) {
  // In turn: a trailer without /Root, a root without /FDF, and an /FDF that is not a dictionary.
  // The first already fails on opening, so its message differs.
  const struct {
    std::string trailer;
    std::string root;
    std::string message;
  } cases[] = {
      // Without a /Root the opener finds no body object to stand in for a catalog.
      {"<< /Size 2 >>", "<< /FDF << >> >>",
       "the file can't be read: syntax error at byte 0: no document catalog found"},
      {"<< /Root 1 0 R >>", "<< /Other 1 >>", "this file isn't XFDF, FDF, XML or text form data"},
      {"<< /Root 1 0 R >>", "<< /FDF 5 >>", "this file isn't XFDF, FDF, XML or text form data"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.root);
    const std::string text = "%FDF-1.2\n1 0 obj\n" + c.root + "\nendobj\ntrailer\n" + c.trailer +
                             "\n%%EOF\n";
    auto doc = form_fixture();
    auto imported = folvex_xfdf::import(doc, bytes_of(text));
    ASSERT_FALSE(imported);
    EXPECT_EQ(imported.error().message(), c.message);
  }
}

// An FDF file with comments: a note (5) on page index 2.0, its reply (6) by reference, a reply
// (7) to an object that is not placed but names "old", and comments on unusable pages.
std::string comment_file(const std::string &note_extra = "") {
  // note_extra is spliced into the note's own dictionary. The file has no cross-reference table,
  // so its objects must be found by scanning. /Page counts from 0: the whole number 2.0 is
  // accepted, 2.5 is not, and object 9 has a usable page but is a link.
  return "%FDF-1.2\n1 0 obj\n<< /FDF << /Annots [5 0 R 6 0 R 7 0 R 8 0 R 9 0 R] >> >>\nendobj\n"
         "5 0 obj\n<< /Type /Annot /Subtype /Text /Page 2.0 /Rect [1 2 3 4] /NM (n5) "
         "/Contents (note) " + note_extra + " >>\nendobj\n"
         "6 0 obj\n<< /Type /Annot /Subtype /Text /Page 2 /Rect [1 2 3 4] /IRT 5 0 R /NM (n6) >>\nendobj\n"
         "7 0 obj\n<< /Type /Annot /Subtype /Text /Page 0 /Rect [1 2 3 4] /IRT 10 0 R >>\nendobj\n"
         "8 0 obj\n<< /Type /Annot /Subtype /Text /Page 2.5 /Rect [1 2 3 4] >>\nendobj\n"
         "9 0 obj\n<< /Type /Annot /Subtype /Link /Page 0 /Rect [1 2 3 4] >>\nendobj\n"
         "10 0 obj\n<< /NM (old) >>\nendobj\n"
         "trailer\n<< /Root 1 0 R >>\n%%EOF\n";
}

folvex_cos::document::Document three_pages() {
  // The pages are objects 3, 4 and 5, and the first already holds a comment named "old" for a
  // reply to find.
  return doc_of("", {"[20 0 R]", "", ""},
                {{20, "<< /Type /Annot /Subtype /Text /Rect [0 0 5 5] /NM (old) >>"}});
}

TEST(Fdf, CommentsArePlacedOnTheirPagesAndRepliesLinked) {
  auto doc = three_pages();
  auto report = folvex_xfdf::import(doc, bytes_of(comment_file()));
  ASSERT_TRUE(report) << report.error().message();
  // Objects 5, 6 and 7 are placed; 8 and 9 are left out without failing the import.
  EXPECT_EQ(report->annotations, 3u);
  const auto third = annots_of(doc, 5);
  ASSERT_EQ(third.size(), 2u);
  const auto note = dict_at(doc, third[0].num);
  const auto reply = dict_at(doc, third[1].num);
  EXPECT_EQ(text_at(note, "Contents"), "note");
  // Object 5 is the document's third page here; the note merely had the same number in the FDF
  // file.
  EXPECT_EQ(note.reference("P"), (folvex_cos::object::ObjRef{5, 0}));
  // /Page belongs to FDF only; once placed, the comment refers to its page through /P.
  EXPECT_FALSE(note.contains("Page"));
  EXPECT_TRUE(note.contains("AP")) << "placed comments get an appearance";
  // The link follows the note to its new object number instead of keeping the one from the FDF
  // file.
  EXPECT_EQ(reply.reference("IRT"), third[0]);
  const auto first = annots_of(doc, 3);
  ASSERT_EQ(first.size(), 2u);
  // The reply to an object that did not travel finds the document's comment by its name.
  EXPECT_EQ(dict_at(doc, first[1].num).reference("IRT"), (folvex_cos::object::ObjRef{20, 0}));
}

TEST(Fdf, CopiedCommentsCarryNoActions) {
  auto doc = three_pages();
  // Action keys are put at the top level, inside a dictionary and inside a dictionary within an
  // array, to show that the copy filters at each depth. In /BS the /A is a plain number and still
  // goes, so the key decides, not its value.
  const std::string actions =
      "/A << /S /JavaScript /JS (app.alert(1)) >> /AA << /E << /S /Launch /F (x) >> >> "
      "/BS << /W 2 /Next << /S /URI >> /A 1 >> /Extra [<< /AA 1 /Keep 2 >>]";
  auto report = folvex_xfdf::import(doc, bytes_of(comment_file(actions)));
  ASSERT_TRUE(report) << report.error().message();
  const auto note = dict_at(doc, annots_of(doc, 5)[0].num);
  EXPECT_FALSE(note.contains("A"));
  EXPECT_FALSE(note.contains("AA"));
  const auto *bs = note.get("BS")->as_dict();
  ASSERT_TRUE(bs);
  EXPECT_FALSE(bs->contains("Next"));
  EXPECT_FALSE(bs->contains("A"));
  // /W here and /Keep below show that only the action keys are removed and their neighbours
  // survive.
  EXPECT_EQ(bs->int_value("W"), 2);
  const auto *extra = note.get("Extra")->as_array();
  ASSERT_TRUE(extra && extra->size() == 1);
  EXPECT_FALSE((*extra)[0].as_dict()->contains("AA"));
  EXPECT_EQ((*extra)[0].as_dict()->int_value("Keep"), 2);
}

TEST(Fdf, SharedReferencesCannotMultiplyPastTheCopyBound) {
  // Each level is an array of 1,000 references to the level below: 1,000^16 values in a small
  // file.
  std::string text = "%FDF-1.2\n1 0 obj\n<< /FDF << /Annots [2 0 R] >> >>\nendobj\n"
                     "2 0 obj\n<< /Type /Annot /Subtype /Text /Page 0 /Rect [1 2 3 4] /X 100 0 R >>\nendobj\n";
  // Objects 100 to 115 each hold 1,000 references to the next number, ending at object 116, a
  // plain number. The file stays small because each level is stored once; only following the
  // references multiplies it.
  for (int level = 0; level < 16; ++level) {
    std::string refs;
    for (int i = 0; i < 1000; ++i)
      refs += std::to_string(101 + level) + " 0 R ";
    text += std::to_string(100 + level) + " 0 obj\n[" + refs + "]\nendobj\n";
  }
  text += "116 0 obj\n1\nendobj\ntrailer\n<< /Root 1 0 R >>\n%%EOF\n";
  auto doc = three_pages();
  auto report = folvex_xfdf::import(doc, bytes_of(text));
  // Passing the bound fails the whole import instead of placing a truncated comment.
  ASSERT_FALSE(report);
  EXPECT_EQ(report.error().message(),
            "the file can't be read: comments hold more than 1000000 values");
}

TEST(Fdf, ExportedCommentsLoseLinksIntoTheDocument) {
  // Object 20 mixes links that can't travel with /C, an indirect colour that can. Object 22
  // replies to an exported comment and object 23 to a link annotation, which isn't exported.
  auto doc = doc_of("", {"[20 0 R 21 0 R 22 0 R 23 0 R]"},
                    {{20, "<< /Type /Annot /Subtype /Text /Rect [0 0 5 5] /NM (a) /P 3 0 R "
                          "/Popup 21 0 R /AP << /N 24 0 R >> /C 25 0 R /Sound 24 0 R /RC 24 0 R >>"},
                     {21, "<< /Type /Annot /Subtype /Popup /Rect [0 0 50 50] /Parent 20 0 R >>"},
                     {22, "<< /Type /Annot /Subtype /Text /Rect [0 0 5 5] /IRT 20 0 R >>"},
                     {23, "<< /Type /Annot /Subtype /Text /Rect [0 0 5 5] /IRT 26 0 R >>"},
                     {24, "<< /Length 0 >>\nstream\n\nendstream"},
                     {25, "[1 0 0]"},
                     {26, "<< /Type /Annot /Subtype /Link /Rect [0 0 5 5] >>"}});
  const std::string out = folvex_xfdf::export_fdf(doc, true, false, "");
  // Object 1 is the FDF body, so comments are numbered from 2. The pop-up gets no object of its
  // own.
  EXPECT_NE(out.find("/Annots [2 0 R 3 0 R 4 0 R ] /F ()"), std::string::npos) << out;
  // The colour is written in place of its reference, /Page 0 replaces /P, and /Popup, /AP, /Sound
  // and /RC are gone.
  EXPECT_NE(out.find("2 0 obj\n<</Type /Annot/Subtype /Text/Rect [0 0 5 5]/NM (a)/C [1 0 0]/Page 0>>"),
            std::string::npos)
      << out;
  // The reply's target, object 20 in the document, is renumbered to 2.
  EXPECT_NE(out.find("3 0 obj\n<</Type /Annot/Subtype /Text/Rect [0 0 5 5]/IRT 2 0 R/Page 0>>"),
            std::string::npos);
  // With its target not exported, this comment loses /IRT and travels as an ordinary one.
  EXPECT_NE(out.find("4 0 obj\n<</Type /Annot/Subtype /Text/Rect [0 0 5 5]/Page 0>>"),
            std::string::npos);
  // Five entries: the free entry 0, the body and three comments, so nothing else was written.
  EXPECT_NE(out.find("xref\n0 5\n"), std::string::npos);
}

} // namespace
