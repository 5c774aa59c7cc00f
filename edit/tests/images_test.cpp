// Listing the images and forms a page draws, changing one of them and moving several together.
#include <gtest/gtest.h>

#include <fmt/format.h>

#include <cmath>

#include "edit_pages.h"
#include "folvex/edit/images.h"

namespace {

namespace im = folvex_edit::images;
using folvex_content::Matrix;

// A page whose XObject resources are the given entries (text inside "<< >>") and whose content
// is the given streams ("\x1e" between streams); objects 10.. are the caller's.
folvex_cos::document::Document image_page(const std::string& content, const std::string& xobjects,
                                          std::vector<std::pair<std::uint32_t, std::string>>
                                              objects = {}) {
  // Objects 1 to 3 are the catalog, page tree and page, and content streams are numbered from 40,
  // so the caller's objects must keep clear of 1 to 3.
  std::vector<std::pair<std::uint32_t, std::string>> all = objects;
  std::vector<std::string> streams;
  std::string rest = content;
  // Splits at each separator. The remainder is added after the loop, so empty content still gives
  // one empty stream.
  for (std::size_t cut; (cut = rest.find('\x1e')) != std::string::npos;) {
    streams.push_back(rest.substr(0, cut));
    rest = rest.substr(cut + 1);
  }
  streams.push_back(rest);
  std::string refs;
  for (std::size_t i = 0; i < streams.size(); ++i) {
    const auto number = static_cast<std::uint32_t>(40 + i);
    // A caller who passes an object with this number supplies that content stream itself, and none
    // is generated for it. RefusesAStreamThatDoesNotDecodeWhole brings in its damaged object 40
    // this way.
    if (std::none_of(objects.begin(), objects.end(),
                     [&](const auto& o) { return o.first == number; }))
      all.emplace_back(number, edit_pages::stream_object(streams[i]));
    refs += fmt::format("{} 0 R ", 40 + i);
  }
  // One stream is referenced directly, several go into an array. Tests rely on the difference to
  // check that an edit keeps the form of Contents.
  const std::string list = streams.size() == 1 ? refs : "[" + refs + "]";
  all.emplace_back(1, "<< /Type /Catalog /Pages 2 0 R >>");
  all.emplace_back(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
  all.emplace_back(3, fmt::format("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] "
                                  "/Contents {} /Resources << /XObject << {} >> >> >>",
                                  list, xobjects));
  return folvex_testing::open_objects(all);
}

// The returned pointer leads into a static string that the next call overwrites. Callers put it
// into a std::string at once, as the pairs in two_images do, before the next call runs.
const char* image_object(int width, int height) {
  static std::string text;
  text = fmt::format("<< /Type /XObject /Subtype /Image /Width {} /Height {} /ColorSpace "
                     "/DeviceGray /BitsPerComponent 8 /Length 1 >>\nstream\nA\nendstream",
                     width, height);
  return text.c_str();
}

const std::string plain_images = "/Im0 10 0 R /Im1 11 0 R";
// The two images have different pixel sizes and object numbers 10 and 11, matching the names in
// plain_images.
std::vector<std::pair<std::uint32_t, std::string>> two_images() {
  return {{10, image_object(1, 1)}, {11, image_object(4, 2)}};
}

// The extra entries come after /Subtype /Form, which lets a row write a second /Subtype. The
// length is taken from the content, so the stream stays well formed whatever is passed.
std::string form_object(std::string_view extra, std::string_view content = "") {
  return fmt::format("<< /Type /XObject /Subtype /Form {} /Length {} >>\nstream\n{}\nendstream",
                     extra, content.size(), content);
}

// Accepts any result type with an error. An unexpected success becomes the word "success", so a
// failed comparison shows it in place of the message that was wanted.
std::string error_text(const auto& result) {
  return result ? std::string("success") : result.error().message();
}

TEST(PageImages, ListsWhatEachDoDrawsWithItsPlacement) {
  struct Want {
    std::string name;
    std::array<double, 4> bbox;
    // Index of the content stream on the page, with op counting operators from 0 again in each
    // stream. Operators that are skipped or have no effect still count: after two ignored Do
    // operators and a cm, the next Do is number 3.
    std::size_t stream;
    std::size_t op;
  };
  struct Case {
    const char* what;
    std::string content;
    std::string xobjects;
    std::vector<std::pair<std::uint32_t, std::string>> objects;
    std::vector<Want> want;
  };
  // At the deepest point 1,026 saves are open: the outer one and 1,025 more. The same 1,025 are
  // restored before the Do, which leaves the scale at 2 × 3 = 6. If saves past the limit were
  // dropped without counting, their restores would use up the outer save and the scale would be 2.
  // The Do is operator 2054: three, then 1,025 saves, one cm and 1,025 restores.
  const std::string many_q = [] {
    std::string s = "2 0 0 2 0 0 cm q 3 0 0 3 0 0 cm ";
    for (int i = 0; i < 1025; ++i) s += "q ";
    s += "5 0 0 5 0 0 cm ";
    for (int i = 0; i < 1025; ++i) s += "Q ";
    return s + "/Im0 Do";
  }();
  // Here the outer save is closed as well, so the Do must see the first scale, 2, with neither the
  // 3 nor the 5 left over.
  const std::string max_q = [] {
    std::string s = "2 0 0 2 0 0 cm q 3 0 0 3 0 0 cm ";
    for (int i = 0; i < 1024; ++i) s += "q ";
    s += "5 0 0 5 0 0 cm ";
    for (int i = 0; i < 1024; ++i) s += "Q ";
    return s + "Q /Im0 Do";
  }();
  // An image fills the unit square of its matrix, so 2 0 0 3 5 5 gives the box 5 5 7 8. What
  // counts for listing is the extent of that box, not the matrix: 0 0 0 50 has no width and is
  // dropped, while 0 0 10 10 squeezes the image to a diagonal line whose box is still 10 by 10.
  const std::vector<Case> cases = {
      {"no XObject resources", "/Im0 Do", "", {}, {}},
      {"unknown names and other subtypes are skipped without shifting numbers",
       "/Nope Do /PS Do 10 0 0 10 0 0 cm /Im1 Do",
       "/Im1 11 0 R /PS 12 0 R",
       {{11, image_object(4, 2)}, {12, form_object("/Subtype /PS") }},
       {{"Im1", {0, 0, 10, 10}, 0, 3}}},
      {"the state carries across streams", "q 2 0 0 3 5 5 cm\x1e/Im0 Do Q", plain_images,
       two_images(), {{"Im0", {5, 5, 7, 8}, 1, 0}}},
      {"Q on an empty stack and a five-number cm change nothing",
       "Q 1 0 0 1 9 cm 4 0 0 4 1 1 cm /Im0 Do", plain_images, two_images(),
       {{"Im0", {1, 1, 5, 5}, 0, 3}}},
      {"a form without Matrix is placed by the CTM alone", "2 0 0 2 0 0 cm /Fm Do", "/Fm 12 0 R",
       {{12, form_object("/BBox [0 0 10 5]")}}, {{"Fm", {0, 0, 20, 10}, 0, 1}}},
      {"a form whose Matrix has five numbers is left out", "/Fm Do", "/Fm 12 0 R",
       {{12, form_object("/BBox [0 0 10 5] /Matrix [1 0 0 1 0]")}}, {}},
      {"a form whose BBox runs backwards is left out", "/Fm Do", "/Fm 12 0 R",
       {{12, form_object("/BBox [100 100 0 0]")}}, {}},
      {"a collapsed placement is left out, a slanted one is kept",
       "q 0 0 0 50 10 10 cm /Im0 Do Q q 0 0 10 10 0 0 cm /Im1 Do Q", plain_images, two_images(),
       {{"Im1", {0, 0, 10, 10}, 0, 6}}},
      {"inline images are never listed", "q 5 0 0 5 0 0 cm BI /W 1 /H 1 /BPC 8 /CS /G ID \x01 EI Q",
       plain_images, two_images(), {}},
      {"saves past 1,024 are counted so their restores stay balanced", many_q, plain_images,
       two_images(), {{"Im0", {0, 0, 6, 6}, 0, 2054}}},
      {"1,024 open saves are all kept", max_q, plain_images, two_images(),
       {{"Im0", {0, 0, 2, 2}, 0, 2053}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const auto doc = image_page(c.content, c.xobjects, c.objects);
    const auto images = im::page_images(doc, 0);
    ASSERT_TRUE(images);
    // Stops the test when the counts differ, since the loop below indexes both lists by the wanted
    // count.
    ASSERT_EQ(images->size(), c.want.size());
    for (std::size_t i = 0; i < c.want.size(); ++i) {
      EXPECT_EQ((*images)[i].name, c.want[i].name);
      EXPECT_EQ((*images)[i].bbox, c.want[i].bbox);
      EXPECT_EQ((*images)[i].stream, c.want[i].stream);
      EXPECT_EQ((*images)[i].op, c.want[i].op);
    }
  }
}

// A width that can't be used reads as 0 and the image is still listed. An indirect width is not
// followed, even though object 13 holds a valid 7, and 5000000000 is held at the largest 32-bit
// value.
TEST(PageImages, ReadsPixelSizesOnlyFromWholeDirectNumbers) {
  struct Case {
    const char* width;
    std::uint32_t want;
  };
  for (const Case& c : {Case{"3.0", 3}, Case{"3.5", 0}, Case{"13 0 R", 0}, Case{"-4", 0},
                        Case{"5000000000", 4294967295u}}) {
    SCOPED_TRACE(c.width);
    const auto doc = image_page(
        "q 9 0 0 9 0 0 cm /Im0 Do Q", "/Im0 10 0 R",
        {{10, fmt::format("<< /Subtype /Image /Width {} /Height 2 /Length 1 >>\nstream\nA\n"
                          "endstream",
                          c.width)},
         {13, "7"}});
    const auto images = im::page_images(doc, 0);
    ASSERT_TRUE(images);
    ASSERT_EQ(images->size(), 1u);
    EXPECT_EQ(images->front().width, c.want);
    EXPECT_EQ(images->front().height, 2u);
    EXPECT_EQ(images->front().object, (folvex_cos::object::ObjRef{10, 0}));
  }
  // Page indexes start at 0, so index 1 is already past the end of this one-page document.
  EXPECT_EQ(im::page_images(image_page("", ""), 1).error(), folvex_edit::EditError::no_page(1));
}

TEST(ReadingImages, EntersFormsOnceAndNumbersInsideThem) {
  // Fm draws Im0 and then itself; the repetition is passed over.
  const auto doc = image_page(
      "/Im1 Do q 2 0 0 2 0 0 cm /Fm Do Q",
      "/Im0 10 0 R /Im1 11 0 R /Fm 12 0 R",
      {{10, image_object(1, 1)},
       {11, image_object(4, 2)},
       {12, form_object("/BBox [0 0 100 100] /Matrix [1 0 0 1 5 0] /Resources << /XObject << "
                        "/Im0 10 0 R /Fm 12 0 R >> >>",
                        "q 10 0 0 10 0 0 cm /Im0 Do Q /Fm Do")}});
  // Without a guard the form's Do of itself would recurse forever. The images come in drawing
  // order: Im1 from the page, then Im0 from inside the form.
  const auto images = im::reading_images(doc, 0);
  ASSERT_TRUE(images);
  ASSERT_EQ(images->size(), 2u);
  EXPECT_EQ((*images)[0].name, "Im1");
  EXPECT_EQ((*images)[1].name, "Im0");
  EXPECT_EQ((*images)[1].stream, 0u);
  EXPECT_EQ((*images)[1].op, 2u);  // within the form's own content
  // The form's matrix applies before the page's: the 10 by 10 square moves right by 5 to 5..15,
  // then doubles to 10..30 across and 0..20 up.
  EXPECT_EQ((*images)[1].bbox, (std::array<double, 4>{10, 0, 30, 20}));
  // page_images counts the form as one object and does not enter it.
  const auto own = im::page_images(doc, 0);
  ASSERT_TRUE(own);
  ASSERT_EQ(own->size(), 2u);
  EXPECT_TRUE((*own)[1].form);
  // The form's BBox of 100 by 100 takes the same path: 5..105 across, doubled to 10..210, and
  // 0..200 up.
  EXPECT_EQ((*own)[1].bbox, (std::array<double, 4>{10, 0, 210, 200}));
}

// The box has its centre at (5, 10), and each matrix must leave that point in place. One turn maps
// x to y - 5 and y to 15 - x, which gives (5, 10) again. Turns count modulo 4, so 5 equals 1, and
// two turns with a top-bottom flip equal a plain left-right flip.
TEST(TurnAboutCentre, TurnsClockwiseAndMirrorsAboutTheBoxCentre) {
  struct Case {
    std::uint32_t turns;
    bool lr;
    bool tb;
    Matrix want;
  };
  for (const Case& c : {Case{1, false, false, {0, -1, 1, 0, -5, 15}},
                        Case{0, true, false, {-1, 0, 0, 1, 10, 0}},
                        Case{5, false, false, {0, -1, 1, 0, -5, 15}},
                        Case{2, false, true, {-1, 0, 0, 1, 10, 0}},
                        Case{0, false, true, {1, 0, 0, -1, 0, 20}}}) {
    SCOPED_TRACE(fmt::format("{} turns {} {}", c.turns, c.lr, c.tb));
    EXPECT_EQ(im::turn_about_centre({0, 0, 10, 20}, c.turns, c.lr, c.tb), c.want);
  }
}

TEST(ChangeImage, TurnsAPlainImageInsideANewGroup) {
  auto doc = image_page("q 100 0 0 50 10 10 cm /Im0 Do Q", plain_images, two_images());
  const auto before = im::page_images(doc, 0);
  ASSERT_TRUE(before);
  // The turn is worked out in page space from the listed box 10 10 110 60, so change_image has to
  // convert it into the image's own space.
  const auto turn = im::turn_about_centre(before->front().bbox, 1, false, false);
  ASSERT_TRUE(im::change_image(doc, 0, 0, {im::ImageChange::Transform{turn}}));
  const auto after = im::page_images(doc, 0);
  ASSERT_TRUE(after);
  ASSERT_EQ(after->size(), 1u);
  // A quarter turn about the centre (60, 35) swaps the sides of 100 and 50: 35..85 across and
  // -15..85 up. The part below the page edge is kept as it is.
  EXPECT_EQ(after->front().bbox, (std::array<double, 4>{35, -15, 85, 85}));
  // The new cm comes after the image's own, so it is written in unit-square terms, where the sides
  // 100 and 50 turn into the factors -2 and 0.5. The inner q and Q keep it from reaching later
  // operators.
  EXPECT_EQ(edit_pages::op_lines(doc),
            (std::vector<std::string>{"q", "100 0 0 50 10 10 cm", "q", "0 -2 0.5 0 0.25 1.5 cm",
                                      "/Im0 Do", "Q", "Q"}));
}

TEST(ChangeImage, MovesAClippedImageWithItsClipAndKeepsEveryOtherByte) {
  // A comment, an operator the parser cannot read and an inline image holding "EI" in its data
  // would all be lost or changed if the stream were written back from its operators.
  const std::string head = "% drawn by hand\n1 0 0 RG 0 0 m 5 5 l S zz 1 2 3 \n";
  // /L 2 declares two bytes of data, so the first EI is data and the second ends the image.
  const std::string inline_image = "BI /W 2 /H 1 /BPC 8 /CS /G /L 2 ID EI\nEI\n";
  const std::string clip = "q 20 20 100 50 re W n 100 0 0 50 20 20 cm /Im0 Do Q";
  auto doc = image_page(head + inline_image + clip, plain_images, two_images());
  ASSERT_TRUE(im::change_image(doc, 0, 0, {im::ImageChange::Transform{{1, 0, 0, 1, 10, 0}}}));
  // The cm goes right after the q, ahead of the clip rectangle. Placed just before the Do it would
  // move the image under a clip that stays put and cut part of it off. Here it stands outside the
  // image's own matrix, so the offset is the plain 10 in page units.
  EXPECT_EQ(edit_pages::content_of(doc),
            head + inline_image + "q 1 0 0 1 10 0 cm\n20 20 100 50 re W n 100 0 0 50 20 20 cm "
                                  "/Im0 Do Q\n");
  const auto after = im::page_images(doc, 0);
  ASSERT_TRUE(after);
  EXPECT_EQ(after->front().bbox, (std::array<double, 4>{30, 20, 130, 70}));
}

TEST(ChangeImage, ReplacesDeletesAndKeepsTheShapeOfContents) {
  {
    SCOPED_TRACE("replace into the old placement, resources written directly");
    auto doc = image_page("q 100 0 0 50 0 0 cm /Im0 Do Q", plain_images, two_images());
    // The new image takes over the old matrix, so it fills the same place whatever its pixel size.
    // Its resource name is built from the object number, 11.
    ASSERT_TRUE(im::change_image(doc, 0, 0, {im::ImageChange::Replace{{11, 0}}}));
    EXPECT_EQ(edit_pages::op_lines(doc), (std::vector<std::string>{
                                             "q", "100 0 0 50 0 0 cm", "/QvImg11 Do", "Q"}));
    const auto page = doc.get(3);
    const auto* resources = page->as_dict()->get("Resources")->as_dict();
    ASSERT_NE(resources, nullptr);
    const auto* xobjects = resources->get("XObject")->as_dict();
    ASSERT_NE(xobjects, nullptr);
    // The old entry stays in the resources although this Do no longer uses it.
    EXPECT_TRUE(xobjects->contains("Im0"));
    EXPECT_EQ(xobjects->reference("QvImg11"), (folvex_cos::object::ObjRef{11, 0}));
    // A single stream must stay a direct reference and not become an array of one.
    EXPECT_EQ(page->as_dict()->get("Contents")->kind(), folvex_cos::object::Object::Kind::Reference);
  }
  {
    SCOPED_TRACE("delete keeps the group; an array of contents stays an array");
    auto doc = image_page("q 1 0 0 1 0 0 cm\x1eq 100 0 0 50 0 0 cm /Im0 Do Q\x1eQ", plain_images,
                          two_images());
    ASSERT_TRUE(im::change_image(doc, 0, 0, {im::ImageChange::Delete{}}));
    // Only the Do goes. The cm and both groups stay, so the q opened in the first stream is still
    // closed by the Q in the third.
    EXPECT_EQ(edit_pages::op_lines(doc),
              (std::vector<std::string>{"q", "1 0 0 1 0 0 cm", "q", "100 0 0 50 0 0 cm", "Q",
                                        "Q"}));
    const auto* contents = doc.get(3)->as_dict()->get("Contents")->as_array();
    ASSERT_NE(contents, nullptr);
    ASSERT_EQ(contents->size(), 3u);
    EXPECT_EQ((*contents)[0].as_ref(), (folvex_cos::object::ObjRef{40, 0}));
    // The edited stream gets a new object number, while the first element still refers to the
    // untouched object 40.
    EXPECT_NE((*contents)[1].as_ref(), (folvex_cos::object::ObjRef{41, 0}));
    EXPECT_TRUE(im::page_images(doc, 0)->empty());
  }
  {
    SCOPED_TRACE("a singular placement can be deleted but not transformed");
    auto doc = image_page("q 0 0 10 10 0 0 cm /Im0 Do Q", plain_images, two_images());
    // This matrix flattens the image to a line and has no inverse, so a change in page space can't
    // be converted into the image's space. Deleting needs no conversion and works on the same
    // document afterwards.
    EXPECT_EQ(error_text(im::change_image(doc, 0, 0, {im::ImageChange::Transform{{}}})),
              "the image has no area");
    EXPECT_TRUE(im::change_image(doc, 0, 0, {im::ImageChange::Delete{}}));
  }
}

TEST(ChangeImage, RefusesWithTheUsersMessage) {
  const double inf = INFINITY;
  struct Case {
    const char* what;
    std::string content;
    std::uint64_t index;
    im::ImageChange change;
    std::string want;
  };
  // The index passed in starts at 0 and the message counts from 1, so image 0 of page 0 is
  // reported as image 1 of page 1. In the overflow row each input is finite, but the conversion
  // multiplies 1e300 by 1e6 and divides by 1e-6, giving 1e312, which is beyond the range of a
  // double.
  const std::vector<Case> cases = {
      {"no such image", "", 0, {im::ImageChange::Delete{}}, "page 1 has no image 1"},
      {"a form cannot become a bitmap", "/Fm Do", 0, {im::ImageChange::Replace{{10, 0}}},
       "grouped Form artwork can be moved, resized, rotated, flipped or deleted; replacing it "
       "with a bitmap is not supported"},
      {"an infinite change", "q 5 0 0 5 0 0 cm /Im0 Do Q", 0,
       {im::ImageChange::Transform{{inf, 0, 0, 1, 0, 0}}}, "the image transform must be finite"},
      {"a change that overflows in the image's space", "q 1e-6 0 0 1e6 0 0 cm /Im0 Do Q", 0,
       {im::ImageChange::Transform{{1, 1e300, 1e300, 1, 0, 0}}}, "the image transform is too large"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto doc = image_page(c.content, plain_images + " /Fm 12 0 R",
                          {{10, image_object(1, 1)}, {11, image_object(1, 1)},
                           {12, form_object("/BBox [0 0 1 1]")}});
    EXPECT_EQ(error_text(im::change_image(doc, 0, c.index, c.change)), c.want);
  }
}

TEST(ChangeImage, RefusesAStreamThatDoesNotDecodeWhole) {
  // A Flate stream cut short reads tolerantly up to the cut; rewriting it would drop the rest.
  const std::string cut = "789c2b54305530004208999caba0ef996ba0e092af10c80512c8553004c21c85>";
  // The content argument is empty because object 40 below takes the place of the generated stream.
  auto doc = image_page("", plain_images,
                        {{10, image_object(1, 1)},
                         {11, image_object(1, 1)},
                         {40, fmt::format("<< /Length {} /Filter [/ASCIIHexDecode /FlateDecode] "
                                          ">>\nstream\n{}\nendstream",
                                          cut.size(), cut)}});
  // Reading still finds the image, so the refusals that follow come from the rewriting step and
  // not from an image that could not be found.
  const auto images = im::page_images(doc, 0);
  ASSERT_TRUE(images);
  ASSERT_EQ(images->size(), 1u);
  EXPECT_EQ(error_text(im::change_image(doc, 0, 0, {im::ImageChange::Delete{}})),
            "this page's content is damaged and can't be rewritten");
  EXPECT_EQ(error_text(im::translate_images(doc, 0, {0}, {1, 1})),
            "this page's content is damaged and can't be rewritten");
}

// A move of chosen images and what it should give: the content, or the refusal.
struct TranslateCase {
  const char* what;
  std::string content;
  std::vector<std::uint64_t> indices;
  // Offset as x and y in page units, before the conversion into each image's space.
  std::array<double, 2> offset;
  std::string want;
};

// The offset is divided by the image's scale: 10 / 200 = 0.05 and 20 / 100 = 0.2. In the turned
// row the image's second axis points left along the page, so a move of 10 to the right becomes
// -0.1 on that axis. A clipped image takes the offset unconverted, because its cm goes in before
// the image's matrix. Where the Do follows cm without a space, a line break is added so the new q
// doesn't run into it.
TEST(TranslateImages, MovesEachImageByTheOffsetInItsOwnSpace) {
  const std::vector<TranslateCase> cases = {
      {"scaled", "q 200 0 0 100 0 0 cm /Im0 Do Q", {0}, {10, 20},
       "q 200 0 0 100 0 0 cm q\n1 0 0 1 0.05 0.2 cm\n/Im0 Do\nQ\n Q\n"},
      {"turned", "q 0 100 -100 0 0 0 cm /Im0 Do Q", {0}, {10, 0},
       "q 0 100 -100 0 0 0 cm q\n1 0 0 1 0 -0.1 cm\n/Im0 Do\nQ\n Q\n"},
      {"given twice, moved once", "q 10 0 0 10 0 0 cm /Im0 Do Q", {0, 0}, {10, 0},
       "q 10 0 0 10 0 0 cm q\n1 0 0 1 1 0 cm\n/Im0 Do\nQ\n Q\n"},
      {"no white space before the operand", "q 10 0 0 10 0 0 cm/Im0 Do Q", {0}, {10, 0},
       "q 10 0 0 10 0 0 cm\nq\n1 0 0 1 1 0 cm\n/Im0 Do\nQ\n Q\n"},
      {"clipped: a cm before the clip rectangle",
       "q 20 20 100 50 re W n 100 0 0 50 20 20 cm /Im0 Do Q", {0}, {10, -10},
       "q 1 0 0 1 10 -10 cm\n20 20 100 50 re W n 100 0 0 50 20 20 cm /Im0 Do Q\n"},
  };
  for (const TranslateCase& c : cases) {
    SCOPED_TRACE(c.what);
    auto doc = image_page(c.content, plain_images, two_images());
    // Read before the move, because translate_images rewrites the content in doc.
    const auto before = im::page_images(doc, 0);
    ASSERT_TRUE(im::translate_images(doc, 0, c.indices, c.offset));
    EXPECT_EQ(edit_pages::content_of(doc), c.want);
    const auto after = im::page_images(doc, 0);
    ASSERT_TRUE(after);
    const auto& b = before->front().bbox;
    const auto& a = after->front().bbox;
    // The box holds two x, y pairs, so i % 2 picks the x offset for 0 and 2 and the y offset for 1
    // and 3. The tolerance allows for decimals such as 0.05 that a double can't hold exactly.
    for (int i = 0; i < 4; ++i) EXPECT_NEAR(a[i], b[i] + c.offset[i % 2], 1e-9);
  }
}

TEST(TranslateImages, EditsOnlyTheStreamsThatHoldSelectedImages) {
  auto doc = image_page("q 10 0 0 10 0 0 cm /Im0 Do Q\x1eq 5 0 0 5 0 0 cm /Im1 Do Q\x1e"
                        "0 0 m 1 1 l S",
                        plain_images, two_images());
  // The indices are given backwards and lie in different streams; each of the two streams is
  // rewritten, and the third, which draws no image, keeps its object.
  ASSERT_TRUE(im::translate_images(doc, 0, {1, 0}, {5, 5}));
  const auto* contents = doc.get(3)->as_dict()->get("Contents")->as_array();
  ASSERT_NE(contents, nullptr);
  EXPECT_NE((*contents)[0].as_ref(), (folvex_cos::object::ObjRef{40, 0}));
  EXPECT_NE((*contents)[1].as_ref(), (folvex_cos::object::ObjRef{41, 0}));
  EXPECT_EQ((*contents)[2].as_ref(), (folvex_cos::object::ObjRef{42, 0}));
  // An empty selection reads nothing, not even the page.
  EXPECT_TRUE(im::translate_images(doc, 7, {}, {1, 1}));
}

TEST(TranslateImages, RefusesAndLeavesThePageAlone) {
  // The too large row stays finite: 1e7 / 1e-6 is 1e13 in the image's space, so the limit for a
  // move lies well below overflow. The last row shows that an open BT is remembered from one
  // stream to the next, as the graphics state is.
  const std::vector<TranslateCase> cases = {
      {"no such image", "q 5 0 0 5 0 0 cm /Im0 Do Q", {1}, {1, 1},
       "a selected image no longer exists"},
      {"no area", "q 0 0 10 10 0 0 cm /Im0 Do Q", {0}, {1, 1}, "a selected image has no area"},
      {"too large", "q 1e-6 0 0 1e6 0 0 cm /Im0 Do Q", {0}, {1e7, 0},
       "the image move is too large"},
      {"inside a text object", "BT q 5 0 0 5 0 0 cm /Im0 Do Q ET", {0}, {1, 1},
       "an image inside a text object cannot be moved in a group"},
      {"inside a text object begun in an earlier stream", "BT\x1eq 5 0 0 5 0 0 cm /Im0 Do Q ET",
       {0}, {1, 1}, "an image inside a text object cannot be moved in a group"},
  };
  for (const TranslateCase& c : cases) {
    SCOPED_TRACE(c.what);
    auto doc = image_page(c.content, plain_images, two_images());
    const std::string before = edit_pages::content_of(doc);
    EXPECT_EQ(error_text(im::translate_images(doc, 0, c.indices, c.offset)), c.want);
    // Compares the whole content with the copy taken before the call, so a refusal that came after
    // a partial edit would be noticed.
    EXPECT_EQ(edit_pages::content_of(doc), before);
  }
}

}  // namespace
