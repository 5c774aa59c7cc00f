// The content interpreter on XObjects: pictures under the marks, private copies of forms, the
// nesting limit, reuse of a form's copy and the page's budget; and a page drawn by mutool
// before and after.
#include <gtest/gtest.h>

#include <filesystem>

#include "folvex/content/content_stream.h"
#include "folvex/redact/interp.h"
#include "folvex/testing/testing.h"
#include "interp_fixture.h"
#include "outside_tools.h"

namespace folvex_redact::xobjects_test {
namespace {

using folvex_cos::object::Object;
using folvex_cos::object::ObjRef;
using test::draw;
using test::Gray;
using test::run;

const std::string form_text = "BT /F1 10 Tf 0 5 Td (Fabled) Tj ET";

std::string stream_object(const std::string &dict, const std::string &data) {
  return "<< " + dict + " /Length " + std::to_string(data.size()) + " >>\nstream\n" + data +
         "\nendstream";
}

const test::Objects objects = {
    {6, test::courier()},
    {10, stream_object("/Type /XObject /Subtype /Form /BBox [0 0 100 20] /Resources << /Font << "
                       "/F1 6 0 R >> >>",
                       form_text)},
    {11, stream_object("/Type /XObject /Subtype /Image /Width 2 /Height 2 /ColorSpace /DeviceGray "
                       "/BitsPerComponent 8",
                       "\x7f\x7f\x7f\x7f")},
    {14, stream_object("/Type /XObject /Subtype /Image /Width 2 /Height 2 /ColorSpace /DeviceGray "
                       "/BitsPerComponent 8 /Filter /DCTDecode",
                       "\xff\xd8\xff\xd9")},
    // A form that inherits the page's font and draws the first one.
    {12, stream_object("/Type /XObject /Subtype /Form /BBox [0 0 100 20] /Resources << /XObject << "
                       "/In 10 0 R >> >>",
                       "/In Do")},
    // A form whose data can't be decoded.
    {13, stream_object("/Type /XObject /Subtype /Form /BBox [0 0 100 20] /Filter /FlateDecode",
                       "not flate at all")},
};
const std::string resources =
    "<< /Font << /F1 6 0 R >> /XObject << /Fm 10 0 R /Im 11 0 R /Outer 12 0 R /Bad 13 0 R /Jpeg "
    "14 0 R >> >>";
const Rect over_fabled{113, 90, 129, 115}; // letters 3 to 5 of "Fabled" painted at (100, 95)

std::string decoded(const folvex_cos::document::Document &doc, ObjRef ref) {
  const auto object = doc.get(ref.num);
  const auto *stream = object->as_stream();
  if (!stream)
    return "not a stream";
  const auto data = stream->decoded_strict();
  return data ? test::text_of(*data) : "undecodable";
}

TEST(InterpForms, AFormUnderAMarkIsReplacedByAPrivateCopy) {
  auto doc = test::page_document(resources, "", objects);
  const auto before = doc.get(10);
  const auto r = run(doc, {"q 1 0 0 1 100 90 cm /Fm Do Q"}, {over_fabled});
  EXPECT_EQ(r.stream(), "q\n1 0 0 1 100 90 cm\n/QvRedacted1 Do\nQ\n");
  ASSERT_EQ(r.rewrite.new_xobjects.size(), 1u);
  const auto [name, copy] = r.rewrite.new_xobjects[0];
  EXPECT_EQ(name, "QvRedacted1");
  EXPECT_EQ(decoded(doc, copy), "BT\n/F1 10 Tf\n0 5 Td\n[(Fa) -1800 (d)] TJ\nET\n");
  const auto *dict = doc.get(copy.num)->dict_or_stream_dict();
  EXPECT_EQ(dict->name("Subtype"), std::string_view("Form"));
  EXPECT_TRUE(dict->contains("Resources"));
  EXPECT_EQ(r.stats.forms_copied, 1u);
  EXPECT_EQ(r.stats.glyphs_removed, 3u);
  // The form itself is untouched, so another page that draws it still shows it whole.
  EXPECT_EQ(*doc.get(10), *before);
  EXPECT_EQ(run(doc, {"q 1 0 0 1 100 90 cm /Fm Do Q"}, {}).stream(), "unchanged");
  // A paint whose box misses the marks is left as it is.
  EXPECT_EQ(run(doc, {"q 1 0 0 1 100 190 cm /Fm Do Q"}, {over_fabled}).stream(), "unchanged");
}

TEST(InterpForms, ACopyInsideACopyIsEnteredInTheOuterCopysResources) {
  auto doc = test::page_document(resources, "", objects);
  const auto r = run(doc, {"q 1 0 0 1 100 90 cm /Outer Do Q"}, {over_fabled});
  EXPECT_EQ(r.stats.forms_copied, 2u);
  ASSERT_EQ(r.rewrite.new_xobjects.size(), 1u);
  const ObjRef outer = r.rewrite.new_xobjects[0].second;
  EXPECT_EQ(decoded(doc, outer), "/QvRedacted1 Do\n");
  EXPECT_EQ(r.rewrite.new_xobjects[0].first, "QvRedacted2");
  const auto *dict = doc.get(outer.num)->dict_or_stream_dict();
  const auto *res = dict->get("Resources")->as_dict();
  ASSERT_TRUE(res);
  const auto *xobjects = res->get("XObject")->as_dict();
  ASSERT_TRUE(xobjects);
  // The copy no longer paints the original inner form, whose text is whole: it is not kept.
  EXPECT_FALSE(xobjects->contains("In"));
  const auto inner = xobjects->reference("QvRedacted1");
  ASSERT_TRUE(inner);
  EXPECT_EQ(decoded(doc, *inner), "BT\n/F1 10 Tf\n0 5 Td\n[(Fa) -1800 (d)] TJ\nET\n");
}

TEST(InterpForms, ACopyKeepsNoPictureItStoppedPainting) {
  // A form that paints the picture (11) over (100, 100) to (150, 150) and a second, unmarked one.
  test::Objects extra = objects;
  extra.push_back({15, stream_object("/Type /XObject /Subtype /Form /BBox [0 0 300 300] "
                                     "/Resources << /XObject << /Pic 11 0 R /Far 11 0 R >> >>",
                                     "q 50 0 0 50 100 100 cm /Pic Do Q q 10 0 0 10 0 0 cm /Far Do Q")});
  auto doc = test::page_document(
      "<< /XObject << /Pics 15 0 R >> >>", "", extra);
  struct Case {
    const char *what;
    Rect mark;
    bool pic_kept;
  };
  for (const Case c : {Case{"covered whole: removed", {90, 90, 160, 160}, false},
                       Case{"half covered: cleared into a copy", {90, 90, 125, 160}, false}}) {
    SCOPED_TRACE(c.what);
    const auto r = run(doc, {"/Pics Do"}, {c.mark});
    ASSERT_EQ(r.rewrite.new_xobjects.size(), 1u);
    const auto *dict = doc.get(r.rewrite.new_xobjects[0].second.num)->dict_or_stream_dict();
    const auto *xobjects = dict->get("Resources")->as_dict()->get("XObject")->as_dict();
    ASSERT_TRUE(xobjects);
    // The original picture's bytes are reached only by the name the copy still paints.
    EXPECT_EQ(xobjects->contains("Pic"), c.pic_kept);
    EXPECT_TRUE(xobjects->contains("Far"));
  }
}

TEST(InterpForms, RepeatedPaintsOfAFormReuseOneCopy) {
  auto doc = test::page_document(resources, "", objects);
  std::string content = "1 0 0 1 100 90 cm";
  for (int i = 0; i < 1000; ++i)
    content += " /Fm Do";
  // The page's 1001 operators and one walk of the form's five fit; a walk per paint would not.
  const auto r = run(doc, {content}, {over_fabled}, {.budget = {.operators = 1010}});
  ASSERT_FALSE(r.rewrite.unreadable);
  EXPECT_EQ(r.rewrite.new_xobjects.size(), 1u);
  EXPECT_EQ(r.stats.forms_copied, 1u);
  std::string expected = "1 0 0 1 100 90 cm\n";
  for (int i = 0; i < 1000; ++i)
    expected += "/QvRedacted1 Do\n";
  EXPECT_EQ(r.stream(), expected);
}

TEST(InterpForms, APageBeyondItsBudgetIsUnreadable) {
  auto doc = test::page_document(resources, "", objects);
  std::string content;
  for (int i = 0; i < 100; ++i)
    content += "1 0 0 1 0 0.01 cm /Fm Do ";
  const auto many =
      run(doc, {"1 0 0 1 100 90 cm " + content}, {over_fabled}, {.budget = {.operators = 500}});
  EXPECT_TRUE(many.rewrite.unreadable);
  EXPECT_EQ(many.stream(), "unchanged");
  EXPECT_TRUE(many.rewrite.new_xobjects.empty());
  // Decoded bytes: the form's content passes what is left of the page's bytes.
  const auto big = run(doc, {"1 0 0 1 100 90 cm /Fm Do"}, {over_fabled},
                       {.budget = {.bytes = form_text.size() - 1}});
  EXPECT_TRUE(big.rewrite.unreadable);
  const auto fits = run(doc, {"1 0 0 1 100 90 cm /Fm Do"}, {over_fabled},
                        {.budget = {.bytes = form_text.size()}});
  EXPECT_FALSE(fits.rewrite.unreadable);
}

TEST(InterpForms, AFormThatCantBeDecodedIsRemovedUnlessOnlyCounting) {
  auto doc = test::page_document(resources, "", objects);
  const auto r = run(doc, {"1 0 0 1 100 90 cm /Bad Do"}, {over_fabled});
  EXPECT_FALSE(r.rewrite.unreadable);
  EXPECT_EQ(r.stream(), "1 0 0 1 100 90 cm\n");
  EXPECT_EQ(r.stats.forms_removed, 1u);
  EXPECT_EQ(run(doc, {"1 0 0 1 100 90 cm /Bad Do"}, {over_fabled}, {.count_only = true}).stream(),
            "unchanged");
}

TEST(InterpForms, TheFormAtDepthTwelveIsRemoved) {
  // Forms 20 to 32, each drawing the next; the last one shows text.
  test::Objects nested = objects;
  for (std::uint32_t n = 20; n < 32; ++n) {
    nested.emplace_back(n, stream_object("/Type /XObject /Subtype /Form /BBox [0 0 300 300] "
                                         "/Resources << /XObject << /X " +
                                             std::to_string(n + 1) + " 0 R >> >>",
                                         "/X Do"));
  }
  nested.emplace_back(32, stream_object("/Type /XObject /Subtype /Form /BBox [0 0 300 300] "
                                        "/Resources << /Font << /F1 6 0 R >> >>",
                                        "BT /F1 10 Tf 100 95 Td (Fabled) Tj ET"));
  auto doc =
      test::page_document("<< /Font << /F1 6 0 R >> /XObject << /X 20 0 R >> >>", "", nested);
  const auto r = run(doc, {"/X Do"}, {over_fabled});
  EXPECT_EQ(r.stats.forms_removed, 1u);
  EXPECT_EQ(r.stats.forms_copied, 12u);
  EXPECT_EQ(r.stats.glyphs_removed, 0u);
  // Eleven forms nested under the page are walked to their text.
  auto shallow =
      test::page_document("<< /Font << /F1 6 0 R >> /XObject << /X 22 0 R >> >>", "", nested);
  const auto s = run(shallow, {"/X Do"}, {over_fabled});
  EXPECT_EQ(s.stats.forms_removed, 0u);
  EXPECT_EQ(s.stats.glyphs_removed, 3u);
  const auto counted = run(shallow, {"/X Do"}, {over_fabled}, {.count_only = true});
  EXPECT_EQ(counted.rewrite.found, 3u);
  EXPECT_EQ(counted.stream(), "unchanged");
  EXPECT_TRUE(counted.rewrite.new_xobjects.empty());
}

TEST(InterpImages, APictureUnderAMarkIsRemovedClearedOrKept) {
  // A 2 by 2 picture over (100, 100) to (150, 150): pixel centres at 112.5 and 137.5.
  struct Case {
    std::string name, image;
    Rect mark;
    std::string expected;
    std::uint64_t removed, cleared;
  } cases[] = {
      {"wholly covered", "Im", {99, 99, 151, 151}, "q\n50 0 0 50 100 100 cm\nQ\n", 1, 0},
      {"over one pixel centre: a cleared copy",
       "Im",
       {90, 120, 120, 160},
       "q\n50 0 0 50 100 100 cm\n/QvRedacted1 Do\nQ\n",
       0,
       1},
      {"over no pixel centre", "Im", {90, 90, 110, 110}, "unchanged", 0, 0},
      {"a JPEG partly covered can't be cleared",
       "Jpeg",
       {90, 90, 110, 110},
       "q\n50 0 0 50 100 100 cm\nQ\n",
       1,
       0},
      {"touching its edge", "Im", {150, 100, 160, 150}, "unchanged", 0, 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    auto doc = test::page_document(resources, "", objects);
    const std::string paint = "q 50 0 0 50 100 100 cm /" + c.image + " Do Q";
    const auto r = run(doc, {paint}, {c.mark});
    EXPECT_EQ(r.stream(), c.expected);
    EXPECT_EQ(r.stats.images_removed, c.removed);
    EXPECT_EQ(r.stats.images_cleared, c.cleared);
    EXPECT_EQ(r.rewrite.new_xobjects.size(), c.cleared);
    if (c.cleared) {
      // Row 0 is the top row: its left pixel lies under the mark and turns white.
      EXPECT_EQ(decoded(doc, r.rewrite.new_xobjects[0].second), std::string("\xff\x7f\x7f\x7f", 4));
    }
    EXPECT_EQ(run(doc, {paint}, {c.mark}, {.count_only = true}).stream(), "unchanged");
  }
}

// A mark turned by 45 degrees whose upright box holds the whole picture, but which leaves the
// picture's corners out: the picture is cleared where the mark lies, not removed whole.
TEST(InterpImages, APicturePartlyUnderATurnedMarkIsClearedNotRemoved) {
  auto doc = test::page_document(resources, "", objects);
  const std::string paint = "q 50 0 0 50 100 100 cm /Im Do Q";
  const Rect box{99, 99, 151, 151};
  const Quad diamond{99, 125, 125, 151, 125, 99, 151, 125};
  const auto r = run(doc, {paint}, {box}, {.quads = {diamond}});
  EXPECT_EQ(r.stream(), "q\n50 0 0 50 100 100 cm\n/QvRedacted1 Do\nQ\n");
  EXPECT_EQ(r.stats.images_removed, 0u);
  EXPECT_EQ(r.stats.images_cleared, 1u);
  // Upright, the same box takes the picture whole.
  const Quad upright{99, 151, 151, 151, 99, 99, 151, 99};
  EXPECT_EQ(run(doc, {paint}, {box}, {.quads = {upright}}).stats.images_removed, 1u);
}

TEST(InterpImages, MarkedContentThatLostAPictureLosesItsAlternateText) {
  auto doc = test::page_document(resources, "", objects);
  const std::string figure = "/Figure << /Alt (A face) /MCID 0 >> BDC q 50 0 0 50 100 100 cm ";
  EXPECT_EQ(run(doc, {figure + "/Im Do Q EMC"}, {{90, 120, 120, 160}}).stream(),
            "/Figure <</MCID 0>> BDC\nq\n50 0 0 50 100 100 cm\n/QvRedacted1 Do\nQ\nEMC\n");
  EXPECT_EQ(run(doc, {figure + "/Im Do Q EMC"}, {{99, 99, 151, 151}}).stream(),
            "/Figure <</MCID 0>> BDC\nq\n50 0 0 50 100 100 cm\nQ\nEMC\n");
  // A picture the marks leave alone keeps its description.
  EXPECT_EQ(run(doc, {figure + "/Im Do Q EMC"}, {{90, 90, 110, 110}}).stream(), "unchanged");
}

TEST(InterpDrawing, TheRewrittenPageDrawsTheSameOutsideTheMarksAndNothingUnderThem) {
  if (!folvex_testing::require_tool("mutool"))
    return;
  const std::string page_resources = "<< /Font << /F1 6 0 R >> /XObject << /Fm 10 0 R >> >>";
  const std::string content = "0.2 g 20 20 200 200 re f 1 g 0 0 1 RG 4 w 30 30 m 250 250 l S 0 g "
                              "BT /F1 24 Tf 30 150 Td (Fabled) Tj ET q 2 0 0 2 40 60 cm /Fm Do Q "
                              "q 40 40 100 100 re W n 0.5 g 0 0 300 300 re f Q";
  const Rect mark{75, 80, 160, 180};
  auto doc = test::page_document(page_resources, content, objects);
  const auto r = run(doc, {content}, {mark});
  ASSERT_TRUE(r.rewrite.streams[0]);
  std::string names;
  for (const auto &[name, ref] : r.rewrite.new_xobjects)
    names += " /" + name + " " + std::to_string(ref.num) + " 0 R";
  // The copies go into the file with the objects they were given.
  test::Objects with_copies = objects;
  for (const auto &[name, ref] : r.rewrite.new_xobjects)
    with_copies.emplace_back(ref.num, stream_object("/Type /XObject /Subtype /Form /BBox [0 0 100 "
                                                    "20] /Resources << /Font << /F1 6 0 R >> >>",
                                                    decoded(doc, ref)));
  const Gray before = draw(test::page_file(page_resources, content, objects));
  const Gray after =
      draw(test::page_file("<< /Font << /F1 6 0 R >> /XObject << /Fm 10 0 R" + names + " >> >>",
                           r.stream(), with_copies));
  ASSERT_EQ(before.width, 300u);
  ASSERT_EQ(after.width, 300u);
  ASSERT_EQ(after.height, 300u);
  std::size_t differing = 0, inked_under = 0, inked_before = 0;
  for (std::size_t y = 0; y < 300; ++y) {
    for (std::size_t x = 0; x < 300; ++x) {
      // Pixel centres in page space (y up from the bottom).
      const double px = x + 0.5, py = 300 - (y + 0.5);
      const bool under = px > mark.x0 && px < mark.x1 && py > mark.y0 && py < mark.y1;
      const bool near =
          px > mark.x0 - 1 && px < mark.x1 + 1 && py > mark.y0 - 1 && py < mark.y1 + 1;
      if (under) {
        if (after.at(x, y) != 255)
          ++inked_under;
        if (before.at(x, y) != 255)
          ++inked_before;
      } else if (!near && after.at(x, y) != before.at(x, y)) {
        ++differing;
      }
    }
  }
  EXPECT_GT(inked_before, 1000u);
  EXPECT_EQ(inked_under, 0u);
  EXPECT_EQ(differing, 0u);
}

} // namespace
} // namespace folvex_redact::xobjects_test
