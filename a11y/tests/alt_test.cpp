// Figures and their alternate text: listing with areas, setting and removing the text, and
// marking a figure decorative, checked by qpdf, mutool and pdftotext.
#include <gtest/gtest.h>

#include "fixtures.h"
#include "folvex/a11y/alt.h"
#include "folvex/filters/filters.h"

namespace folvex_a11y::test {
namespace alt_test {

using alt::AltError;
using folvex_platform::json::Value;

// A page with a blue square in the figure's sequence (MCID 3) and a word in a paragraph's
// (MCID 4); the figure (52) holds MCIDs 3 and 5, the paragraph (53) MCID 4.
const std::string square = "/Figure <</MCID 3>> BDC 0 0 1 rg 100 100 200 200 re f EMC\n";
// Drawn at height 400, clear of the square, which spans 100 to 300 in both directions, so neither
// hides the other in the pixel comparison.
const std::string word = "/P <</MCID 4>> BDC BT /F1 24 Tf 100 400 Td (Hello) Tj ET EMC\n";

// The parent tree row for key 0 is indexed by MCID: slots 3 and 5 name the figure (52), slot 4
// names the paragraph (53), and the rest are null. It has to agree with the K arrays of both
// elements. role_map is pasted as it stands into the tree root's dictionary.
Objects tree_objects(const std::string &role_map = "") {
  return {{50, "<< /Type /StructTreeRoot /K [51 0 R] /ParentTree 55 0 R " + role_map + " >>"},
          {51, "<< /S /Document /P 50 0 R /K [52 0 R 53 0 R] >>"},
          {52, "<< /S /Figure /P 51 0 R /Pg 3 0 R /K [3 5] >>"},
          {53, "<< /S /P /P 51 0 R /Pg 3 0 R /K [4] >>"},
          {55, "<< /Nums [0 [null null null 52 0 R 53 0 R 52 0 R]] >>"}};
}

// StructParents 0 ties the page to the row with key 0 in the parent tree.
std::string figure_pdf() {
  return pdf_text(tagged_catalog(), {{square + word, "/StructParents 0"}}, tree_objects());
}

// Gives nullptr both for a missing object and for a missing key, so callers assert on the result
// before using it. The pointer leads into objects, which must outlive it.
const Value *entry(const Value &objects, std::uint32_t num, std::string_view key) {
  const Value *dict = qpdf_dict(objects, num);
  return dict ? dict->find(key) : nullptr;
}

std::string page_text(const std::string &path) {
  return folvex_testing::run_tool({"pdftotext", path, "-"}).output;
}

// Renders page 1 to standard output as an uncompressed image, so two pages can be compared as
// plain strings. The low resolution keeps those strings short.
std::string page_pixels(const std::string &path) {
  return folvex_testing::run_tool(
             {"mutool", "draw", "-q", "-r", "36", "-F", "pnm", "-o", "-", path, "1"})
      .output;
}

TEST(Alt, MarkingDecorativeMakesTheFigureAnArtifactAndLeavesTheTree) {
  // The test returns early when one of the three tools is not available.
  for (const char *tool : {"qpdf", "mutool", "pdftotext"})
    if (!folvex_testing::require_tool(tool))
      return;
  auto doc = open_text(figure_pdf());
  ASSERT_TRUE(alt::mark_decorative(doc, 52, 0));
  folvex_testing::TempDir dir;
  // The untouched file is written out as well, as the baseline for the pixel and text comparisons
  // at the end.
  folvex_testing::write_file(dir / "before.pdf", figure_pdf());
  const auto after = save_update(doc, dir, "after.pdf");
  const auto objects = qpdf_objects(after);

  // The page has one content stream, whose first sequence is now an artifact.
  const Value *contents = entry(objects, 3, "/Contents");
  ASSERT_TRUE(contents && contents->string()) << "a single reference";
  // stoul stops at the first character that is not a digit, so a reference such as "7 0 R" gives
  // 7.
  const auto stream_num = static_cast<std::uint32_t>(std::stoul(*contents->string()));
  // Object 4 is the page's first content stream. The marked version has to be a new object, not a
  // change to that one.
  EXPECT_NE(stream_num, 4u);
  const auto shown = folvex_testing::run_tool(
      {"qpdf", "--show-object=" + std::to_string(stream_num), "--filtered-stream-data", after});
  // BMC takes no property list, so the MCID goes away together with the Figure tag, while the
  // paragraph's sequence must keep both its tag and its number.
  EXPECT_NE(shown.output.find("/Artifact BMC"), std::string::npos) << shown.output;
  EXPECT_NE(shown.output.find("/P <</MCID 4>> BDC"), std::string::npos) << shown.output;
  EXPECT_EQ(shown.output.find("/Figure"), std::string::npos);
  // The parent no longer holds the figure; the parent tree has null where it was.
  const Value *kids = entry(objects, 51, "/K");
  ASSERT_TRUE(kids && kids->array());
  ASSERT_EQ(kids->array()->size(), 1u);
  EXPECT_EQ(*(*kids->array())[0].string(), "53 0 R");
  const Value *nums = entry(objects, 55, "/Nums");
  ASSERT_TRUE(nums && nums->array() && nums->array()->size() == 2);
  const Value &row = (*nums->array())[1];
  ASSERT_TRUE(row.array() && row.array()->size() == 6);
  // Slots 3 and 5 are both cleared although the page draws no sequence with MCID 5. The row keeps
  // its six slots, because shortening it would shift the paragraph away from index 4.
  for (std::size_t i = 0; i < 6; ++i)
    EXPECT_EQ((*row.array())[i].is_null(), i != 4) << i;
  EXPECT_EQ(*(*row.array())[4].string(), "53 0 R");

  // The page looks and reads as before.
  EXPECT_EQ(page_pixels(after), page_pixels((dir / "before.pdf").string()));
  EXPECT_EQ(page_text(after), page_text((dir / "before.pdf").string()));
  // Guards the comparison above, which would also hold if pdftotext gave nothing for both files.
  EXPECT_NE(page_text(after).find("Hello"), std::string::npos);
  // And it is no longer a figure the list knows.
  EXPECT_TRUE(alt::figures(doc).empty());
}

TEST(Alt, MarkingRewritesOnlyTheStreamsThatHoldTheFigure) {
  // Three streams: one that does not decode, one with the figure, one with other content.
  const Objects objects = {{60, stream_of("not flate", "/Filter /FlateDecode")},
                           {61, stream_of(square)},
                           {62, stream_of(word)}};
  Objects all = tree_objects();
  all.insert(all.end(), objects.begin(), objects.end());
  // The page is built with empty content first, and its Contents is then replaced by an array of
  // the three streams.
  auto doc = build(tagged_catalog(), {{"", "/StructParents 0"}}, {all.begin(), all.end()});
  ASSERT_TRUE(doc.update_dict({3, 0}, [](folvex_cos::object::Dict &d) {
    d.set("Contents", folvex_cos::object::Object(folvex_cos::object::Array{
                          folvex_cos::object::ObjRef{60, 0}, folvex_cos::object::ObjRef{61, 0},
                          folvex_cos::object::ObjRef{62, 0}}));
  }));
  ASSERT_TRUE(alt::mark_decorative(doc, 52, 0));
  // page is kept in a variable because contents points into the object it holds.
  const auto page = doc.get(3);
  const auto *contents = page->as_dict()->get("Contents")->as_array();
  ASSERT_TRUE(contents);
  ASSERT_EQ(contents->size(), 3u);
  // The streams before and after the figure's keep their references, and so does their order in
  // the array. The first one does not decode, which must not make the whole call fail.
  EXPECT_EQ((*contents)[0].as_ref(), (folvex_cos::object::ObjRef{60, 0}));
  EXPECT_EQ((*contents)[2].as_ref(), (folvex_cos::object::ObjRef{62, 0}));
  const auto replaced = (*contents)[1].as_ref();
  ASSERT_TRUE(replaced);
  // Only the middle entry changes, and it names a new object instead of reusing 61.
  ASSERT_NE(replaced->num, 61u);
  const auto data = doc.get(replaced->num)->as_stream()->decoded_strict();
  ASSERT_TRUE(data);
  // Position 0 is expected because the source stream begins with the figure's own BDC operator.
  EXPECT_EQ(std::string(data->begin(), data->end()).find("/Artifact BMC"), 0u);

  // A page whose only stream does not decode keeps it; the figure still leaves the tree.
  Objects broken = tree_objects();
  // The page's Contents refers to object 4, so this makes its single stream undecodable.
  broken.emplace_back(4, stream_of("not flate", "/Filter /FlateDecode"));
  auto undecodable = build(tagged_catalog(), {{"", "/StructParents 0"}}, broken);
  ASSERT_TRUE(alt::mark_decorative(undecodable, 52, 0));
  EXPECT_EQ(undecodable.get(3)->as_dict()->get("Contents")->as_ref(),
            (folvex_cos::object::ObjRef{4, 0}));
  EXPECT_EQ(undecodable.get(51)->as_dict()->get("K")->as_array()->size(), 1u);
  // The figure has left its parent's K, yet slot 3 of the row still names it: the sequence with
  // MCID 3 could not be rewritten, and its parent tree entry is kept with it.
  EXPECT_EQ(undecodable.get(55)->as_dict()->get("Nums")->as_array()->at(1).as_array()->at(3),
            folvex_cos::object::Object(folvex_cos::object::ObjRef{52, 0}));
}

// Runs through the kinds of value in turn on one document, so each step starts from the state that
// the one before it left.
TEST(Alt, SettingAlternateTextTrimsAndRemoves) {
  auto doc = open_text(figure_pdf());
  ASSERT_TRUE(alt::set_alt(doc, 52, 0, "  A blue square "));
  EXPECT_EQ(alt::figures(doc).at(0).alt, "A blue square");
  ASSERT_TRUE(alt::set_alt(doc, 52, 0, "Caf\u00e9"));
  // Text outside ASCII is stored as UTF-16 and has to start with the big-endian byte order mark FE
  // FF. The next line checks that it reads back unchanged.
  EXPECT_EQ(doc.get(52)->as_dict()->get("Alt")->as_string()->bytes.substr(0, 2), "\xFE\xFF");
  EXPECT_EQ(alt::figures(doc).at(0).alt, "Caf\u00e9");
  // Text that is blank after trimming removes the key and does not store an empty string.
  ASSERT_TRUE(alt::set_alt(doc, 52, 0, "   "));
  EXPECT_FALSE(doc.get(52)->as_dict()->contains("Alt"));
  // Puts a value back first, so the removal through nullopt has something to remove.
  ASSERT_TRUE(alt::set_alt(doc, 52, 0, "x"));
  ASSERT_TRUE(alt::set_alt(doc, 52, 0, std::nullopt));
  EXPECT_FALSE(doc.get(52)->as_dict()->contains("Alt"));
}

// Both fixes have to refuse the same objects with the same words, so each case is run through
// set_alt and mark_decorative on one document. The second call also shows that the refused first
// one did not alter the outcome.
TEST(Alt, FixesRefuseWhatIsNotAFigure) {
  struct Case {
    const char *name;
    std::string pdf;
    std::uint32_t object;
    std::string message;
  };
  // In the untagged case object 3 is the page itself, and the missing tags are reported before the
  // object is considered. In the last case Pic maps to Pic, so following the role map ends at Pic
  // and never reaches Figure.
  const std::vector<Case> cases = {
      {"untagged", pdf_text("", {{"(a) Tj"}}), 3, "the document has no tags"},
      {"a paragraph", figure_pdf(), 53, "object 53 is not a figure"},
      {"missing", figure_pdf(), 99, "object 99 is not a figure"},
      {"mapped to itself",
       pdf_text(tagged_catalog(), {{square}},
                {{50, "<< /Type /StructTreeRoot /K [52 0 R] /RoleMap << /Pic /Pic >> >>"},
                 {52, "<< /S /Pic /Pg 3 0 R /K 3 >>"}}),
       52, "object 52 is not a figure"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    auto doc = open_text(c.pdf);
    const auto set = alt::set_alt(doc, c.object, 0, "x");
    ASSERT_FALSE(set);
    EXPECT_EQ(set.error().message(), c.message);
    const auto marked = alt::mark_decorative(doc, c.object, 0);
    ASSERT_FALSE(marked);
    EXPECT_EQ(marked.error().message(), c.message);
  }
  // This message includes the generation number, unlike the ones above, which give the object
  // number alone.
  EXPECT_EQ(AltError::from_cos(folvex_cos::CosError::not_dictionary(7, 0)).message(),
            "object 7 0 R is not a dictionary");
}

TEST(Alt, FiguresInDocumentOrderWithTheirAreas) {
  // Four figures on one page, one on no page; a chain of two role-map entries names one of them.
  const std::string content = "q 2 0 0 2 0 0 cm /Figure <</MCID 0>> BDC 10 10 m 20 30 l S EMC Q\n"
                              "/Figure <</MCID 1>> BDC q 50 0 0 40 300 300 cm /Im1 Do Q EMC\n"
                              "/Figure <</MCID 2>> BDC q 1 0 0 1 100 500 cm /Fm1 Do Q EMC\n"
                              "/Figure /Named BDC 0 0 5 5 re f EMC\n"
                              "/Span <</MCID 9>> BDC 400 400 10 10 re f EMC\n";
  // Element 55 carries no Pg and sits two levels down, inside an inline Span in the Div (52). It
  // is a figure only through MyPic, Pic and Figure. Element 56 has neither a Pg nor a parent that
  // could pass one down.
  const Objects objects = {
      {50, "<< /Type /StructTreeRoot /K [51 0 R 52 0 R 53 0 R 54 0 R 56 0 R] "
           "/RoleMap << /MyPic /Pic /Pic /Figure >> >>"},
      {51, "<< /S /Figure /Pg 3 0 R /K [0] /Alt (Line) >>"},
      {52, "<< /S /Div /Pg 3 0 R /K [<< /S /Span /K 55 0 R >>] >>"},
      {55, "<< /S /MyPic /K << /Type /MCR /MCID 1 >> >>"},
      {53, "<< /S /Figure /Pg 3 0 R /K 2 >>"},
      {54, "<< /S /Figure /Pg 3 0 R /K 3 >>"},
      {56, "<< /S /Figure /K 9 >>"},
      {70, stream_of("\x7f", "/Type /XObject /Subtype /Image /Width 1 /Height 1 "
                             "/ColorSpace /DeviceGray /BitsPerComponent 8")},
      {71, stream_of("0 0 10 10 re f", "/Type /XObject /Subtype /Form /BBox [0 0 10 10] "
                                       "/Matrix [2 0 0 3 5 5]")},
  };
  // The Named property list gives MCID 3 through the page's resources, not inline in the content
  // stream.
  const auto doc = build(tagged_catalog(),
                         {{content, "",
                           "<< /XObject << /Im1 70 0 R /Fm1 71 0 R >> "
                           "/Properties << /Named << /MCID 3 >> >> >>"}},
                         objects);
  const auto found = alt::figures(doc);
  ASSERT_EQ(found.size(), 5u);
  using folvex_content::Rect;
  EXPECT_EQ(found[0].element, (folvex_cos::object::ObjRef{51, 0}));
  EXPECT_EQ(found[0].alt, "Line");
  EXPECT_EQ(found[0].page, 0u);
  // The matrix doubles the coordinates, so the line from (10, 10) to (20, 30) covers 20 to 40
  // across and 20 to 60 up.
  EXPECT_EQ(found[0].area, (Rect{20, 20, 40, 60}));
  // Second in the list although its number is the highest so far: the order is that of the tree,
  // not of object numbers.
  EXPECT_EQ(found[1].element, (folvex_cos::object::ObjRef{55, 0}));
  EXPECT_EQ(found[1].page, 0u); // the page passed down from the Div
  // An image fills the unit square, which the matrix scales to 50 by 40 and moves to (300, 300).
  EXPECT_EQ(found[1].area, (Rect{300, 300, 350, 340}));
  EXPECT_FALSE(found[1].alt);
  // The form's own matrix turns its 10 by 10 box into 5 to 25 across and 5 to 35 up; the page then
  // moves that by (100, 500).
  EXPECT_EQ(found[2].area, (Rect{105, 505, 125, 535}));
  // Named property lists are not matched by MCID.
  EXPECT_EQ(found[3].page, 0u);
  EXPECT_FALSE(found[3].area);
  // Without a page there is no content to search, so MCID 9 gives no area even though page 1 draws
  // a sequence with that number.
  EXPECT_FALSE(found[4].page);
  EXPECT_FALSE(found[4].area);
  // A custom type mapped twice is accepted by the fixes.
  auto editable = doc.clone();
  EXPECT_TRUE(alt::set_alt(editable, 55, 0, "Photo"));
}

// Nums has five entries: key 1 with an inline row, key 0 with its row in object 56, and a last 0
// with no value after it. Clearing key 0 must neither read past the end nor take that last 0 for
// another pair.
TEST(Alt, ClearingTheParentTreeIgnoresAnUnpairedLastKey) {
  const Objects objects = {
      {50, "<< /Type /StructTreeRoot /K [52 0 R] /ParentTree 55 0 R >>"},
      {52, "<< /S /Figure /Pg 3 0 R /K [0] >>"},
      {55, "<< /Nums [1 [52 0 R] 0 56 0 R 0] >>"},
      {56, "[52 0 R 52 0 R]"},
  };
  auto doc = build(tagged_catalog(), {{"/Figure <</MCID 0>> BDC 0 0 1 1 re f EMC"}}, objects);
  ASSERT_TRUE(alt::clear_parent_tree(doc, 0, 52, 0));
  const auto *nums = doc.get(55)->as_dict()->get("Nums")->as_array();
  // The unpaired key is left where it was, and the row for key 1 keeps its entry for 52 because
  // only key 0 was asked for.
  ASSERT_EQ(nums->size(), 5u);
  EXPECT_EQ((*nums)[1], folvex_cos::object::Object(
                            folvex_cos::object::Array{folvex_cos::object::ObjRef{52, 0}}));
  // The row in the separate object is changed in place. Its entries become null and are not
  // erased, so the row still has two slots.
  EXPECT_EQ(*doc.get(56), folvex_cos::object::Object(folvex_cos::object::Array{
                              folvex_cos::object::Object(), folvex_cos::object::Object()}));
}

} // namespace alt_test
} // namespace folvex_a11y::test
