// Tagged placement: where new streams go in "Contents", the wrap pair, the resources added
// content names, and the number, colour and picture writers.
#include <gtest/gtest.h>

#include <cmath>

#include "edit_pages.h"
#include "folvex/edit/placement.h"
#include "marks_fixture.h"

namespace placement_test {
namespace {

using folvex_cos::document::Document;
using marks_fixture::shape;

// A one-page document whose page (object 3) has the given entries; more objects besides.
Document page_of(std::string_view entries,
                 std::vector<std::pair<std::uint32_t, std::string>> more = {}) {
  // The page has no Resources of its own and takes F1 from the page tree, object 2. Object 20 is
  // plain content, 21 carries its QvMark as a name and 22 as a string. Tests add their own objects
  // under other numbers, such as 30 and 40.
  std::vector<std::pair<std::uint32_t, std::string>> objects = {
      {1, "<< /Type /Catalog /Pages 2 0 R >>"},
      {2, "<< /Type /Pages /Kids [3 0 R] /Count 1 /Resources << /Font << /F1 << /Type /Font "
          "/Subtype /Type1 /BaseFont /Helvetica >> >> >> >>"},
      {3, fmt::format("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] {} >>", entries)},
      {20, edit_pages::stream_object("0 0 m 10 10 l S")},
      {21, edit_pages::stream_object("q 1 0 0 RG", "/QvMark /Watermark")},
      {22, edit_pages::stream_object("1 0 0 rg", "/QvMark (Watermark)")}};
  objects.insert(objects.end(), more.begin(), more.end());
  return folvex_testing::open_objects(objects);
}

// One call of place_tagged. The steps of a case run in order on the same document, so a later one
// meets the streams the earlier ones placed.
struct Step {
  const char* tag;
  bool prepend;
};

TEST(EditPlacement, WhereTaggedStreamsGo) {
  struct Case {
    const char* name;
    std::string entries;
    std::vector<Step> steps;
    std::string expected;
  };
  // In the expected strings S20 is the untagged stream in object 20, a tag stands for the stream
  // carrying it, and q and Q are the wrap pair. The pair appears with the first append and
  // encloses only untagged content, so that a graphics state left open or changed there does not
  // reach the added stream. A page with nothing but tagged streams gets no pair.
  const Case cases[] = {
      {"no contents", "", {{"Added", false}}, "Added"},
      {"one stream", "/Contents 20 0 R", {{"Added", false}}, "q S20 Q Added"},
      {"second append makes no second pair",
       "/Contents 20 0 R",
       {{"Added", false}, {"OCR", false}},
       "q S20 Q Added OCR"},
      {"prepend makes no pair", "/Contents 20 0 R", {{"Background", true}}, "Background S20"},
      {"append after prepend wraps only the own content",
       "/Contents 20 0 R",
       {{"Background", true}, {"Added", false}},
       "Background q S20 Q Added"},
      {"only earlier marks", "/Contents [21 0 R]", {{"Added", false}}, "Watermark Added"},
      {"a string QvMark is untagged", "/Contents [22 0 R]", {{"Added", false}}, "q S22 Q Added"},
      {"array object", "/Contents 30 0 R", {{"Added", false}}, "q S20 Q Added"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Object 30 is present in every case, but only the last one uses it as "Contents".
    Document doc = page_of(c.entries, {{30, "[20 0 R]"}});
    for (const Step& step : c.steps)
      ASSERT_TRUE(folvex_edit::place_tagged(doc, {3, 0}, step.tag, "0 0 m S\n", step.prepend));
    EXPECT_EQ(shape(doc), c.expected);
    // "Contents" is always a direct array, and a shared array object is left as it was.
    EXPECT_NE(doc.get(3)->as_dict()->get("Contents")->as_array(), nullptr);
    // Other pages may refer to the same array object, so adding to it in place would put the new
    // stream on them too.
    EXPECT_EQ(doc.get(30)->as_array()->size(), 1u);
  }
}

TEST(EditPlacement, WrapPairAndTaggedStreamAsWritten) {
  Document doc = page_of("/Contents 20 0 R");
  ASSERT_TRUE(folvex_edit::place_tagged(doc, {3, 0}, "Added", "1 0 0 rg\n", false));
  const auto list = folvex_edit::contents(doc, {3, 0});
  ASSERT_EQ(list.size(), 4u);
  // The list is q, the page's own stream, Q and the added one, so the wrap pair is at 0 and 2.
  for (std::size_t i : {0u, 2u}) {
    const auto stream = doc.resolve(list[i]);
    ASSERT_NE(stream->as_stream(), nullptr);
    EXPECT_EQ(stream->as_stream()->dict, folvex_edit::tagged("Wrap"));  // nothing but the tag
    // These are the stored bytes, undecoded. They can be compared as text because the wrap streams
    // have no filter, unlike the added stream below.
    const auto raw = stream->as_stream()->data.view();
    EXPECT_EQ(std::string(raw.begin(), raw.end()),
              i == 0 ? "q %Folvex\n" : "Q %Folvex\n");
  }
  const auto added = doc.resolve(list[3]);
  EXPECT_EQ(added->as_stream()->dict.name("Filter"), "FlateDecode");
  EXPECT_EQ(marks_fixture::decoded(doc, list[3]), "1 0 0 rg\n");
}

TEST(EditPlacement, DirectStreamMovesIntoAnObject) {
  // The page is built with a referenced stream and then changed to hold the stream itself.
  Document doc = page_of("/Contents 20 0 R");
  auto page = *doc.get(3);
  // Puts the stream itself into the page dictionary, where a PDF file would need a reference. A
  // stream has to be an object of its own before an array can name it, which is why list[1] must
  // be a reference afterwards.
  page.as_dict_mut()->set("Contents", *doc.get(20));
  doc.set(3, 0, page);
  ASSERT_TRUE(folvex_edit::place_tagged(doc, {3, 0}, "Added", "S\n", false));
  const auto list = folvex_edit::contents(doc, {3, 0});
  ASSERT_EQ(list.size(), 4u);
  ASSERT_TRUE(list[1].as_ref());
  EXPECT_EQ(marks_fixture::decoded(doc, list[1]), "0 0 m 10 10 l S");
}

// Object 40 is the number 17, so it exists but cannot hold page entries. Each of the three
// functions that write to a page has to refuse it.
TEST(EditPlacement, PageThatIsNotADictionaryIsRefused) {
  Document doc = page_of("", {{40, "17"}});
  const auto placed = folvex_edit::place_tagged(doc, {40, 0}, "Added", "S\n", false);
  ASSERT_FALSE(placed);
  EXPECT_EQ(placed.error().message(), "object 40 0 R is not a dictionary");
  const auto page = folvex_model::pages::pages(doc).at(0);
  // The record still describes the real page and only its id leads to object 40, so the refusal
  // has to come from looking up that id.
  auto other = page;
  other.id = {40, 0};
  EXPECT_EQ(folvex_edit::add_resources(doc, other, 0.5, std::nullopt).error().message(),
            "object 40 0 R is not a dictionary");
  EXPECT_FALSE(folvex_edit::add_picture_resource(doc, {40, 0}, {}));
}

// F1 in each font list is the inherited font, which must be carried over: a page's own Resources
// replaces the inherited one entirely, and the existing text would lose its font. QvHelv is added
// each time, QvCour only when the content names it. The state's name is the opacity in percent, so
// 0.125 is 12.5 and becomes QvGS13.
TEST(EditPlacement, ResourcesOfAddedContent) {
  struct Case {
    const char* name;
    std::optional<double> opacity;
    std::optional<std::string_view> content;
    std::vector<std::string> fonts;
    std::vector<std::string> states;
  };
  const Case cases[] = {
      {"no content bytes", std::nullopt, std::nullopt, {"F1", "QvHelv"}, {}},
      {"content naming Courier", std::nullopt, "BT /QvCour 9 Tf (x) Tj ET", {"F1", "QvHelv", "QvCour"}, {}},
      {"half opacity", 0.5, std::nullopt, {"F1", "QvHelv"}, {"QvGS50"}},
      {"opaque", 1.0, std::nullopt, {"F1", "QvHelv"}, {"QvGS100"}},
      {"invisible", 0.0, std::nullopt, {"F1", "QvHelv"}, {"QvGS0"}},
      {"rounded half away from zero", 0.125, std::nullopt, {"F1", "QvHelv"}, {"QvGS13"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Document doc = page_of("/Contents 20 0 R");  // Resources inherited from the page tree
    const auto before = *doc.get(2);
    const auto page = folvex_model::pages::pages(doc).at(0);
    ASSERT_TRUE(folvex_edit::add_resources(doc, page, c.opacity, c.content));
    folvex_cos::document::SharedObject keep;
    EXPECT_EQ(marks_fixture::keys(marks_fixture::category(doc, 0, "Font", keep)), c.fonts);
    EXPECT_EQ(marks_fixture::keys(marks_fixture::category(doc, 0, "ExtGState", keep)), c.states);
    EXPECT_EQ(*doc.get(2), before);  // the inherited dictionary is not changed
    // The page now has a direct dictionary of its own, separate from the one in object 2 that
    // other pages may inherit.
    EXPECT_NE(doc.get(3)->as_dict()->get("Resources")->as_dict(), nullptr);
  }
  Document doc = page_of("/Contents 20 0 R");
  const auto page = folvex_model::pages::pages(doc).at(0);
  ASSERT_TRUE(folvex_edit::add_resources(doc, page, 0.5, std::nullopt));
  // The picture's name comes from its object number, 20 giving QvPic20. Object 20 is a content
  // stream and no image, which does not matter here as only the reference is compared.
  ASSERT_TRUE(folvex_edit::add_picture_resource(doc, {3, 0}, {{20, 0}, 10, 10, true}));
  folvex_cos::document::SharedObject keep;
  const auto* xobjects = marks_fixture::category(doc, 0, "XObject", keep);
  ASSERT_NE(xobjects, nullptr);
  EXPECT_EQ(*xobjects->get("QvPic20"), folvex_cos::object::Object(folvex_cos::object::ObjRef{20, 0}));
  const auto* state = marks_fixture::category(doc, 0, "ExtGState", keep)->get("QvGS50")->as_dict();
  // CA is the opacity for strokes and ca the one for fills, so both are needed for lines and text
  // to fade alike.
  EXPECT_EQ(state->get("CA")->as_f64(), 0.5);
  EXPECT_EQ(state->get("ca")->as_f64(), 0.5);
}

// Numbers are written with at most three decimals, without trailing zeros, an exponent or a
// negative zero. An exact tie goes to the even digit: 0.0625 gives 0.062 and 0.1875 gives 0.188.
// -0.0005 has no exact binary form and lies just past the tie, so it gives -0.001. NaN and
// infinity become 0, since PDF has no way to write them.
TEST(EditPlacement, NumbersAndColours) {
  const std::pair<double, const char*> numbers[] = {
      {2, "2"},          {12.3456, "12.346"}, {-0.25, "-0.25"},
      {0.0004, "0"},     {-0.0004, "0"},      {1234567.891, "1234567.891"},
      {0.1 + 0.2, "0.3"}, {0.0625, "0.062"},  {0.1875, "0.188"},
      {-0.0005, "-0.001"}, {NAN, "0"},        {INFINITY, "0"},
      {-1e-9, "0"},      {1e15, "1000000000000000"},
  };
  for (const auto& [value, text] : numbers) EXPECT_EQ(folvex_edit::n(value), text) << value;
  // Each component is brought into 0 to 1 before it is written, and NaN counts as 0.
  EXPECT_EQ(folvex_edit::rgb(1.5, -0.2, 0.333333), "1 0 0.333 rg");
  EXPECT_EQ(folvex_edit::rgb(NAN, 0.5, 1), "0 0.5 1 rg");
}

TEST(EditPlacement, MarkOpeningAndTextLine) {
  // The text opens a q and a marked-content section and closes neither, so whoever writes it must
  // add the EMC and the Q.
  EXPECT_EQ(folvex_edit::begin(folvex_edit::MarkKind::Watermark, "Watermark",
                               {0, 1, -1, 0, 612, 0}),
            "q\n/Artifact <</Type /Pagination /Subtype /Watermark /QvMark /Watermark>> BDC\n"
            "0 1 -1 0 612 0 cm\n");
  // Brackets and the backslash are escaped, since they would otherwise end or change the string.
  // The tab becomes a space, the euro sign its single-byte code 0x80, and a character outside that
  // encoding a question mark.
  EXPECT_EQ(folvex_edit::text_op("a(b)\\\tc\u20ac\u4e00", 10.5, -3),
            "1 0 0 1 10.5 -3 Tm (a\\(b\\)\\\\ c\x80?) Tj\n");
}

TEST(EditPlacement, PicturePlacement) {
  struct Case {
    const char* name;
    folvex_edit::Picture picture;
    double scale, rotation, dx, dy;
    std::string expected;
  };
  // On a page of 600 by 800 an image of 100 by 50 can grow by 6 across and 16 up, and the smaller
  // factor makes it 600 by 300. The first cm moves to the page centre, with shift and turn; the
  // second sizes the picture and moves it back by half, -300 -150. A form keeps its own units, so
  // its second cm holds the factor 2 and not the size. The degenerate sizes give the same result
  // as a picture of 1 by 1.
  const Case cases[] = {
      {"image fitted", {{7, 0}, 100, 50, true}, 1, 0, 0, 0,
       "1 0 0 1 300 400 cm\n600 0 0 300 -300 -150 cm\n/QvPic7 Do\n"},
      {"scale 0 counts as 1", {{7, 0}, 100, 50, true}, 0, 0, 0, 0,
       "1 0 0 1 300 400 cm\n600 0 0 300 -300 -150 cm\n/QvPic7 Do\n"},
      {"negative scale counts as 1", {{7, 0}, 100, 50, true}, -2, 0, 0, 0,
       "1 0 0 1 300 400 cm\n600 0 0 300 -300 -150 cm\n/QvPic7 Do\n"},
      {"scale not a number counts as 1", {{7, 0}, 100, 50, true}, NAN, 0, 0, 0,
       "1 0 0 1 300 400 cm\n600 0 0 300 -300 -150 cm\n/QvPic7 Do\n"},
      {"half size, turned and shifted", {{7, 0}, 100, 50, true}, 0.5, 90, 10, -20,
       "0 1 -1 0 310 380 cm\n300 0 0 150 -150 -75 cm\n/QvPic7 Do\n"},
      {"form keeps its own space", {{9, 0}, 300, 400, false}, 1, 0, 0, 0,
       "1 0 0 1 300 400 cm\n2 0 0 2 -300 -400 cm\n/QvPic9 Do\n"},
      {"degenerate size", {{7, 0}, 0, NAN, true}, 1, 0, 0, 0,
       "1 0 0 1 300 400 cm\n600 0 0 600 -300 -300 cm\n/QvPic7 Do\n"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(folvex_edit::picture(c.picture, 600, 800, c.scale, c.rotation, c.dx, c.dy),
              c.expected)
        << c.name;
}

}  // namespace
}  // namespace placement_test
