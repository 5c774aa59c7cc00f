// Detaching unused XObject entries: what protects a name, which resources may be edited, and
// when the removal gives up.
#include <gtest/gtest.h>

#include "folvex/optimize/unused.h"
#include "optimize_test_support.h"

namespace {

using namespace folvex_optimize;
using namespace folvex_optimize_tests;

// Im1 is object 5 and Im2 object 6. Most tests draw only Im1, which leaves Im2 as the entry to be
// removed or protected.
const std::string two_images = "<< /XObject << /Im1 5 0 R /Im2 6 0 R >> >>";
// One grey pixel of eight bits needs a single byte, so "A" is the complete image data.
const std::string image_text = stream_text(
    "/Subtype /Image /Width 1 /Height 1 /ColorSpace /DeviceGray /BitsPerComponent 8", "A");

// The default page is object 3, generation 0. An error is recorded and then returned as 0, so a
// test that expects 0 still fails if the call itself went wrong.
std::size_t run_unused(Document &doc, std::vector<ObjRef> pages = {{3, 0}}) {
  auto removed = unused::remove_unused(doc, pages, {});
  EXPECT_TRUE(removed);
  return removed.value_or(0);
}

// The search works on the bytes of the streams, not on parsed operators, so a mention in a string,
// a comment or another reachable stream protects the name. It must match as a whole: /Im22 does
// not protect Im2.
TEST(OptimizeUnused, Im2IsDetachedUnlessItsNameOccursAnywhere) {
  struct Case {
    const char *name;
    std::string content;
    Objects more; // objects 7… reachable from the catalog through /Extra
    bool removed;
  } cases[] = {
      {"drawn only Im1", "/Im1 Do", {}, true},
      {"in a string", "(/Im2) Tj /Im1 Do", {}, false},
      {"in a comment", "% /Im2\n/Im1 Do", {}, false},
      {"glued to another name", "/Im1/Im2 BMC EMC /Im1 Do", {}, false},
      {"in another stream", "/Im1 Do", {{7, stream_text("", "/Im2 Do")}}, false},
      {"a longer name", "/Im22 Do /Im1 Do", {}, true},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    // The catalog always refers to object 7, so cases without extra objects define it as null.
    Document doc = open_text(with(
        with(one_page(two_images, c.content, "/Extra [7 0 R]"), {{5, image_text}, {6, image_text}}),
        c.more.empty() ? Objects{{7, "null"}} : c.more));
    EXPECT_EQ(run_unused(doc), c.removed ? 1u : 0u);
    const Dict *xobjects = dict_at(doc, 3).get("Resources")->as_dict()->get("XObject")->as_dict();
    EXPECT_TRUE(xobjects->contains("Im1"));
    EXPECT_EQ(xobjects->contains("Im2"), !c.removed);
  }
}

// "#31" is the escape for the character 1, so /Im#31 means /Im1. Taken literally, the spelling
// would leave Im1 looking unused.
TEST(OptimizeUnused, HashEscapeProtectsTheName) {
  Document doc = open_text(
      with(one_page(two_images, "/Im#31 Do /Im2 Do"), {{5, image_text}, {6, image_text}}));
  EXPECT_EQ(run_unused(doc), 0u);
}

// An entry may go only if the dictionary holding it belongs to a single page. The change must then
// land in the object that really holds the dictionary, here object 8, and not in the page that
// refers to it.
TEST(OptimizeUnused, OnlyResourcesOfOnePageAreEdited) {
  struct Case {
    const char *name;
    Objects objects;
    std::vector<ObjRef> pages;
    std::uint32_t edited; // 0: nothing removed
  } cases[] = {
      {"own XObject dictionary",
       {{1, "<< /Type /Catalog /Pages 2 0 R >>"},
        {2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>"},
        {3, "<< /Type /Page /Parent 2 0 R /Resources << /XObject 8 0 R >> /Contents 4 0 R >>"},
        {4, stream_text("", "/Im1 Do")},
        {8, "<< /Im1 5 0 R /Im2 6 0 R >>"}},
       {{3, 0}},
       8},
      {"resources object of its own",
       {{1, "<< /Type /Catalog /Pages 2 0 R >>"},
        {2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>"},
        {3, "<< /Type /Page /Parent 2 0 R /Resources 8 0 R /Contents 4 0 R >>"},
        {4, stream_text("", "/Im1 Do")},
        {8, "<< /XObject << /Im1 5 0 R /Im2 6 0 R >> >>"}},
       {{3, 0}},
       8},
      {"resources shared by two pages",
       {{1, "<< /Type /Catalog /Pages 2 0 R >>"},
        {2, "<< /Type /Pages /Kids [3 0 R 9 0 R] /Count 2 >>"},
        {3, "<< /Type /Page /Parent 2 0 R /Resources 8 0 R /Contents 4 0 R >>"},
        {9, "<< /Type /Page /Parent 2 0 R /Resources 8 0 R /Contents 4 0 R >>"},
        {4, stream_text("", "/Im1 Do")},
        {8, "<< /XObject << /Im1 5 0 R /Im2 6 0 R >> >>"}},
       {{3, 0}, {9, 0}},
       0},
      {"page without /Type",
       {{1, "<< /Type /Catalog /Pages 2 0 R >>"},
        {2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>"},
        {3, "<< /Parent 2 0 R /Resources << /XObject << /Im1 5 0 R /Im2 6 0 R >> >> /Contents 4 0 "
            "R >>"},
        {4, stream_text("", "/Im1 Do")}},
       {{3, 0}},
       0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    Document doc = open_text(with(c.objects, {{5, image_text}, {6, image_text}}));
    EXPECT_EQ(run_unused(doc, c.pages), c.edited ? 1u : 0u);
    // The count alone would not show where the edit was made.
    if (c.edited)
      EXPECT_TRUE(doc.edits.contains(c.edited));
  }
}

// Neither PS nor N is drawn, yet both stay: one is a PostScript XObject, the other refers to a
// plain dictionary instead of a stream.
TEST(OptimizeUnused, NonStreamAndPostScriptEntriesStay) {
  Document doc =
      open_text(with(one_page("<< /XObject << /Im1 5 0 R /PS 6 0 R /N 7 0 R >> >>", "/Im1 Do"),
                     {{5, image_text},
                      {6, stream_text("/Subtype /PS", "0 0 moveto")},
                      {7, "<< /Subtype /Form >>"}}));
  EXPECT_EQ(run_unused(doc), 0u);
}

// A stream that cannot be read might mention the name, so a single one of them blocks every
// removal. The exception is a JPX stream used purely as an image, whose data is pixels and not
// content.
TEST(OptimizeUnused, GivesUpOnStreamsItCannotCheck) {
  struct Case {
    const char *name;
    std::string extra_object; // object 7, reachable from the catalog
    std::string trailer_extra;
    std::size_t removed;
  } cases[] = {
      {"undecodable stream", stream_text("/Filter /FlateDecode", "not flate data"), "", 0},
      {"external data", stream_text("/F (data.bin)", ""), "", 0},
      {"filter given by reference", stream_text("/Filter 8 0 R", "x"), "", 0},
      {"jpeg read as an ordinary stream", stream_text("/Filter /DCTDecode", "x"), "", 0},
      {"jpx image used only as an image", stream_text("/Subtype /Image /Filter /JPXDecode", "x"),
       "", 1},
      {"fine stream", stream_text("", "nothing here"), "", 1},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    // The case is recognised by the start of its label, so renaming it would change the document
    // that is built. It needs object 7 drawn by the page as an image, while the others reach it
    // through the catalog.
    const bool image = std::string(c.name).starts_with("jpx");
    Document doc = open_text(
        with(one_page(image ? "<< /XObject << /Im1 5 0 R /Im2 6 0 R /J 7 0 R >> >>" : two_images,
                      image ? "/Im1 Do /J Do" : "/Im1 Do", image ? "" : "/Extra 7 0 R"),
             {{5, image_text}, {6, image_text}, {7, c.extra_object}, {8, "/FlateDecode"}}));
    EXPECT_EQ(run_unused(doc), c.removed);
  }
}

// The page content is the one that lets Im2 go in the first test, so the 0 here comes from the
// encryption entry.
TEST(OptimizeUnused, EncryptedWithClearMetadataGivesUp) {
  Document doc = open_text(with(one_page(two_images, "/Im1 Do", "/Metadata 7 0 R"),
                                {{5, image_text},
                                 {6, image_text},
                                 {7, stream_text("/Type /Metadata /Subtype /XML", "<x/>")}}));
  // The flag alone decides; the document itself need not be readable as encrypted.
  Dict encrypt;
  encrypt.set("EncryptMetadata", Object(false));
  // Set after opening, so the opener never treats the file as encrypted and the objects stay
  // readable.
  doc.trailer.set("Encrypt", Object(encrypt));
  EXPECT_EQ(run_unused(doc), 0u);
}

} // namespace
