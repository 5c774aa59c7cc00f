// Writing added text boxes and pictures: the drawing and stored parameters, the refusals in the
// order they are checked, line breaking, picture placement, updating in place and deleting.
#include <gtest/gtest.h>

#include "edit_pages.h"
#include "folvex/edit/added_writing.h"
#include "folvex/edit/placement.h"
#include "folvex/fonts/text.h"

namespace added_writing_test {
namespace {

using folvex_cos::document::Document;
using folvex_cos::object::Dict;
using folvex_cos::object::Object;
using folvex_cos::object::ObjRef;
using folvex_edit::added::Content;
using folvex_edit::added::Family;
using folvex_edit::added::Image;
using folvex_edit::added::Text;

// One Letter page (object 3, own content object 20) and an 8 × 4 image XObject (object 40).
Document writing_page(const std::string& page_extra = "") {
  // The page has no Resources unless page_extra supplies them, so adding an item has to create
  // them. The image data is 8 × 4 × 3 = 96 bytes. Object 41 exists but is a font dictionary, which
  // gives the refusal test a reference that resolves to something other than an image.
  return folvex_testing::open_objects({
      {1, "<< /Type /Catalog /Pages 2 0 R >>"},
      {2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>"},
      {3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 20 0 R " + page_extra +
              " >>"},
      {20, edit_pages::stream_object("0 0 m 10 10 l S")},
      {40, edit_pages::stream_object(std::string(96, '\x7f'),
                                     "/Type /XObject /Subtype /Image /Width 8 /Height 4 "
                                     "/ColorSpace /DeviceRGB /BitsPerComponent 8")},
      {41, "<< /Type /Font >>"},
  });
}

// Starts from a valid box 200 wide and lets the callable alter it last, so each test states only
// what differs from the default.
Text hello_box(auto change) {
  Text t;
  t.text = "Hello";
  t.rect = {72, 700, 272, 720};
  change(t);
  return t;
}
Text hello_box() {
  return hello_box([](Text&) {});
}

// The default rectangle is 200 × 100, the same 2 : 1 shape as the 8 × 4 image, and it refers to
// object 40 of writing_page.
Image picture_box(auto change) {
  Image i;
  i.rect = {100, 100, 300, 200};
  i.image = {40, 0};
  change(i);
  return i;
}

// The decoded content and the dictionary of a stream object.
std::string stream_text(const Document& doc, ObjRef ref) {
  const auto object = doc.get(ref.num);
  const auto* stream = object->as_stream();
  EXPECT_NE(stream, nullptr);
  // EXPECT only records the failure and goes on, so the null pointer has to be handled by this
  // return.
  if (stream == nullptr) return {};
  const auto bytes = stream->decoded_strict();
  EXPECT_TRUE(bytes);
  return bytes ? std::string(bytes->begin(), bytes->end()) : std::string();
}
// The reference points into a thread-local copy of the object, so it stays valid after return but
// only until the next call on the same thread replaces that copy. The object must be a stream
// whose dictionary has a direct QvAdded dictionary.
const Dict& params_of(const Document& doc, ObjRef ref) {
  static thread_local Object keep;
  keep = *doc.get(ref.num);
  return *keep.as_stream()->dict.get("QvAdded")->as_dict();
}
std::vector<double> numbers(const Document& doc, const Dict& dict, std::string_view key) {
  return folvex_edit::added::nums(doc, dict.get(key));
}
// Like params_of, this returns a reference into a copy that the next call replaces. The copy is a
// snapshot of page object 3, so it has to be called again after an edit. It keeps its own storage,
// so a result of params_of can be used alongside it.
const Dict& page_resources(const Document& doc, std::string_view category) {
  static thread_local Object keep;
  keep = *doc.get(3);
  return *keep.as_dict()->get("Resources")->as_dict()->get(category)->as_dict();
}
// Works only once Contents is an array of references. The page starts with a single reference, so
// an item must have been added first.
std::vector<std::string> content_refs(const Document& doc) {
  std::vector<std::string> out;
  for (const auto& element : *doc.get(3)->as_dict()->get("Contents")->as_array())
    out.push_back(fmt::format("{}", *element.as_ref()));
  return out;
}

TEST(EditAddedWriting, HelloBoxDrawsAndStoresItsParameters) {
  Document doc = writing_page();
  const auto position = folvex_edit::added::add_content(doc, 0, Content{hello_box()});
  ASSERT_TRUE(position) << position.error().message();
  EXPECT_EQ(*position, 0u);
  const auto items = folvex_edit::added::list_added(doc);
  ASSERT_EQ(items.size(), 1u);
  // The baseline lies at 708.6, which is 11.4 below the box top of 720. Text is placed from the
  // top edge, so the bottom of 700 that was passed in has no influence on it.
  EXPECT_EQ(stream_text(doc, items[0].stream),
            "q 1 0 0 1 0 0 cm\nBT /QvFHelvetica 12 Tf 0 0 0 rg\n"
            "1 0 0 1 72 708.6 Tm 0 Tw (Hello) Tj\nET\nQ\n");
  const Dict& params = params_of(doc, items[0].stream);
  // The bottom is stored as 705.6 and not the given 700: one line at size 12 takes 14.4, and 720 -
  // 14.4 = 705.6.
  EXPECT_EQ(numbers(doc, params, "Rect"), (std::vector<double>{72, 705.6, 272, 720}));
  EXPECT_EQ(params.name("Font"), "Helvetica");
  const Dict& font = *page_resources(doc, "Font").get("QvFHelvetica")->as_dict();
  EXPECT_EQ(font.name("BaseFont"), "Helvetica");
  EXPECT_EQ(font.name("Encoding"), "WinAnsiEncoding");
  // Read back, the box has the stored height; everything else is as given.
  EXPECT_EQ(items[0].content, Content{hello_box([](Text& t) { t.rect = {72, 705.6, 272, 720}; })});
  // The page's own drawing is wrapped once, the item follows it.
  const auto list = folvex_edit::contents(doc, {3, 0});
  // One added item turns the single content reference into four entries. The item comes last and
  // is therefore painted over the page's own drawing.
  ASSERT_EQ(list.size(), 4u);
  EXPECT_EQ(folvex_edit::stream_tag(doc, list[0]), "Wrap");
  EXPECT_EQ(*list[1].as_ref(), (ObjRef{20, 0}));
  EXPECT_EQ(folvex_edit::stream_tag(doc, list[3]), "Added");
}

TEST(EditAddedWriting, FontNamesAndEncodings) {
  struct Case {
    const char* name;
    Family family;
    bool bold;
    const char* text;
    const char* resource;
    const char* base;
    // Whether the font dictionary must have an Encoding entry. For Courier this depends on the
    // text: "abc" gets none, while the é in "café" needs one. Times has it even for plain "Hello".
    bool encoded;
  };
  const Case cases[] = {
      {"Times bold", Family::Times, true, "Hello", "QvFTimesBold", "Times-Bold", true},
      {"Courier ASCII", Family::Courier, false, "abc", "QvFCourier", "Courier", false},
      {"Courier accented", Family::Courier, false, "caf\u00e9", "QvFCourier", "Courier", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh document for each case, so a font entry written by one case can't satisfy the next.
    Document doc = writing_page();
    ASSERT_TRUE(folvex_edit::added::add_content(doc, 0, Content{hello_box([&](Text& t) {
                                                  t.family = c.family, t.bold = c.bold,
                                                  t.text = c.text;
                                                })}));
    const Dict& font = *page_resources(doc, "Font").get(c.resource)->as_dict();
    EXPECT_EQ(font.name("BaseFont"), c.base);
    EXPECT_EQ(font.contains("Encoding"), c.encoded);
  }
}

TEST(EditAddedWriting, RefusalsInTheirOrder) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const std::string undrawable =
      "the standard fonts can't draw \"\u03a9\" (U+03A9); only Western European characters can "
      "be added as text for now";
  struct Case {
    const char* name;
    Content content;
    std::size_t page;
    std::string message;
  };
  // Most cases carry two faults at once, and the expected message shows which check comes first.
  // For example, the box from 72 to 72.5 is only half a unit wide and its text is undrawable, yet
  // the width is what gets reported. Swapping two checks in the code breaks the matching case even
  // though the content would still be refused.
  const Case cases[] = {
      {"a position not a number before an empty text",
       Content{hello_box([&](Text& t) { t.rect[1] = nan, t.text = " "; })}, 0, "invalid position"},
      {"a picture under a unit high",
       Content{picture_box([](Image& i) { i.rect = {100, 100, 300, 100.5}; })}, 0,
       "the image is too small"},
      {"white space only before a bad size",
       Content{hello_box([](Text& t) { t.text = " \n\t", t.size = 0; })}, 0,
       "type some text first"},
      {"a size over 500 before a narrow box",
       Content{hello_box([](Text& t) { t.size = 501, t.rect[2] = 72.5; })}, 0,
       "the font size must be between 1 and 500 points"},
      {"a narrow box before an undrawable character",
       Content{hello_box([](Text& t) { t.rect[2] = 72.5, t.text = "\u03a9"; })}, 0,
       "the text box is too narrow"},
      {"an undrawable character before a missing page",
       Content{hello_box([](Text& t) { t.text = "ok \u03a9"; })}, 7, undrawable},
      {"Arabic text with an undrawable character",
       Content{hello_box([](Text& t) { t.text = "\u0645\u0631 \u03a9"; })}, 0, undrawable},
      {"a missing page", Content{hello_box()}, 7, "page 7 does not exist"},
      {"not an image", Content{picture_box([](Image& i) { i.image = {41, 0}; })}, 0,
       "not an image"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Document doc = writing_page();
    const auto done = folvex_edit::added::add_content(doc, c.page, c.content);
    ASSERT_FALSE(done);
    EXPECT_EQ(done.error().message(), c.message);
    // A refusal must come before anything is written: no object may be left changed or added.
    EXPECT_TRUE(doc.modified_objects().empty());
  }
}

TEST(EditAddedWriting, LineBreaking) {
  using Lines = std::vector<std::string>;
  struct Case {
    const char* name;
    Text text;
    Lines lines;
  };
  // Widths are in Helvetica at size 12. In the box from 72 to 150, which is 78 wide, "one two
  // three" takes about 73 and adding " four" would take about 97, so the line ends there. With the
  // corners swapped the width is still 78. A word that doesn't fit in an 8 wide box is not split,
  // and the empty word between two spaces keeps both spaces in the line.
  const Case cases[] = {
      {"paragraphs with an empty one", hello_box([](Text& t) { t.text = "a\n\nb"; }),
       {"a", "", "b"}},
      {"a word wider than the box stays whole",
       hello_box([](Text& t) { t.text = "Incomprehensibilities x", t.rect[2] = 80; }),
       {"Incomprehensibilities", "x"}},
      {"words wrap at the box width",
       hello_box([](Text& t) { t.text = "one two three four five six seven", t.rect[2] = 150; }),
       {"one two three", "four five six", "seven"}},
      {"corners right to left wrap at the same width",
       hello_box([](Text& t) { t.text = "one two three four five six seven", t.rect = {150, 700, 72, 720}; }),
       {"one two three", "four five six", "seven"}},
      {"consecutive spaces give empty words", hello_box([](Text& t) { t.text = "a  b"; }),
       {"a  b"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(folvex_edit::added::lines(c.text), c.lines);
  }
  // The measure is the box's own font: the same words in Courier fill the box sooner.
  EXPECT_GT(folvex_edit::added::latin_width(hello_box([](Text& t) { t.family = Family::Courier; }),
                                            "iiii"),
            folvex_edit::added::latin_width(hello_box(), "iiii"));
}

TEST(EditAddedWriting, JustifiedLinesSpreadTheirSpaces) {
  Document doc = writing_page();
  ASSERT_TRUE(folvex_edit::added::add_content(doc, 0, Content{hello_box([](Text& t) {
                                                t.text = "one two three four five six\nsolo\nend of it";
                                                t.rect = {72, 700, 172, 720};
                                                // Value 3 is the alignment that stretches lines to
                                                // the full box width.
                                                t.align = 3;
                                              })}));
  const auto drawn = stream_text(doc, folvex_edit::added::list_added(doc)[0].stream);
  // Collects the lines of the drawing that end in Tj, one for each line of text shown. Stepping
  // back two characters from the newline relies on no line being shorter than that, which holds
  // for the drawing's opening line and for its operators; the closing Q line is one character long
  // but has earlier text before it.
  const auto ops = [&] {
    std::vector<std::string> out;
    for (std::size_t at = 0, end; (end = drawn.find('\n', at)) != std::string::npos; at = end + 1)
      if (drawn.compare(end - 2, 2, "Tj") == 0) out.push_back(drawn.substr(at, end - at));
    return out;
  }();
  // Fixes how the text breaks before the spacing is examined, so that ops[0] to ops[3] can be
  // matched with these four lines.
  ASSERT_EQ(folvex_edit::added::lines(hello_box([](Text& t) {
              t.text = "one two three four five six\nsolo\nend of it";
              t.rect = {72, 700, 172, 720};
            })),
            (std::vector<std::string>{"one two three four", "five six", "solo", "end of it"}));
  ASSERT_EQ(ops.size(), 4u);
  // The box is 100 wide and the first line takes about 96.72, which leaves about 3.28. Its three
  // spaces share that, so each is widened by about 1.09 through Tw.
  const double spare = 100 - folvex_fonts::helvetica_width("one two three four", 12);
  EXPECT_NE(ops[0].find(fmt::format(" Tm {} Tw ", folvex_edit::n(spare / 3))), std::string::npos)
      << ops[0];
  // The last line of a paragraph followed by another is stretched; a line without spaces and
  // the box's last line are not.
  EXPECT_EQ(ops[1].find(" Tm 0 Tw "), std::string::npos) << ops[1];
  // With no space to widen there is nothing to divide the spare width by, so Tw stays 0.
  EXPECT_NE(ops[2].find(" Tm 0 Tw (solo)"), std::string::npos) << ops[2];
  EXPECT_NE(ops[3].find(" Tm 0 Tw (end of it)"), std::string::npos) << ops[3];
}

TEST(EditAddedWriting, PicturePlacement) {
  struct Case {
    const char* name;
    Image image;
    std::string drawn;
  };
  // The re W n part clips to the box, and the matrix maps the image's unit square onto it. Crop
  // holds fractions cut from left, bottom, right and top. With 0.1, 0.2, 0.3 and 0.05 the visible
  // part is 0.6 × 0.75, so the whole image is drawn 200 / 0.6 = 333.333 wide and 100 / 0.75 =
  // 133.333 high. Its origin moves to 100 - 0.1 × 333.333 = 66.667 and 100 - 0.2 × 133.333 =
  // 73.333.
  const Case cases[] = {
      {"plain", picture_box([](Image&) {}),
       "100 100 200 100 re W n 200 0 0 100 100 100 cm /QvImg40 Do"},
      {"a quarter turn", picture_box([](Image& i) { i.quarter_turns = 1; }),
       "100 100 200 100 re W n 0 100 -200 0 300 100 cm /QvImg40 Do"},
      {"crop", picture_box([](Image& i) { i.crop = {0.1, 0.2, 0.3, 0.05}; }),
       "100 100 200 100 re W n 333.333 0 0 133.333 66.667 73.333 cm /QvImg40 Do"},
      {"crop beyond its limits",
       picture_box([](Image& i) { i.crop = {0.9, -1, 0, 0}; }),
       "100 100 200 100 re W n 363.636 0 0 100 -63.636 100 cm /QvImg40 Do"},
      {"mirrored left to right", picture_box([](Image& i) { i.flip_h = true; }),
       "100 100 200 100 re W n -200 0 0 100 300 100 cm /QvImg40 Do"},
      {"corners in the other order", picture_box([](Image& i) { i.rect = {300, 200, 100, 100}; }),
       "100 100 200 100 re W n 200 0 0 100 100 100 cm /QvImg40 Do"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Document doc = writing_page();
    ASSERT_TRUE(folvex_edit::added::add_content(doc, 0, Content{c.image}));
    const auto items = folvex_edit::added::list_added(doc);
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(stream_text(doc, items[0].stream), "q 1 0 0 1 0 0 cm\n" + c.drawn + "\nQ\n");
    // The resource name carries the image's object number and refers to the existing object, so
    // the pixel data is not copied.
    EXPECT_EQ(*page_resources(doc, "XObject").get("QvImg40")->as_ref(), (ObjRef{40, 0}));
    // The parameters keep what the caller gave (the corners normalised).
    Image stored = c.image;
    // Only the rectangle is put in order. A crop of 0.9 reads back as 0.9, although the drawing
    // limits it.
    stored.rect = {100, 100, 300, 200};
    EXPECT_EQ(items[0].content, Content{stored});
  }
}

TEST(EditAddedWriting, UpdateKeepsThePlaceAndTheKind) {
  Document doc = writing_page();
  ASSERT_TRUE(folvex_edit::added::add_content(doc, 0, Content{hello_box()}));
  ASSERT_EQ(folvex_edit::added::add_content(doc, 0, Content{picture_box([](Image&) {})}), 1u);
  // Taken after both items exist, to show that the update leaves the content list as it is: the
  // same references in the same order, hence the same stacking on the page.
  const auto before = content_refs(doc);
  const auto first = folvex_edit::added::list_added(doc)[0].stream;

  const auto changed = folvex_edit::added::update_content(
      doc, 0, 0, Content{hello_box([](Text& t) { t.text = "Bye", t.bold = true; })});
  ASSERT_TRUE(changed) << changed.error().message();
  EXPECT_EQ(content_refs(doc), before);
  const auto items = folvex_edit::added::list_added(doc);
  ASSERT_EQ(items.size(), 2u);
  // The update rewrites the item's stream under its old object number, so references to it keep
  // working.
  EXPECT_EQ(items[0].stream, first);
  EXPECT_EQ(std::get<Text>(items[0].content.value).text, "Bye");
  EXPECT_NE(stream_text(doc, first).find("/QvFHelveticaBold 12 Tf"), std::string::npos);

  // A copy from before the refused calls, to compare the items with afterwards.
  const Document kept = doc.clone();
  const auto refused =
      folvex_edit::added::update_content(doc, 0, 0, Content{picture_box([](Image&) {})});
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().message(), "an item can't change between text and image");
  EXPECT_EQ(folvex_edit::added::list_added(doc), folvex_edit::added::list_added(kept));
  // Positions count from 0 but this message counts from 1: page 0 and position 2 are reported as
  // page 1 and item 3.
  const auto missing = folvex_edit::added::update_content(doc, 0, 2, Content{hello_box()});
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().message(), "page 1 has no added item 3");
}

TEST(EditAddedWriting, DeleteLeavesAnArrayAndDropsAnUnusedPicture) {
  Document doc = writing_page();
  ASSERT_TRUE(folvex_edit::added::add_content(doc, 0, Content{picture_box([](Image&) {})}));
  ASSERT_TRUE(folvex_edit::added::add_content(
      doc, 0, Content{picture_box([](Image& i) { i.rect = {10, 10, 50, 50}; })}));
  // Listed before any deletion, because the stream references of the deleted items are needed
  // later to check what became of them.
  const auto items = folvex_edit::added::list_added(doc);
  ASSERT_EQ(items.size(), 2u);

  // The other item still draws the picture: its name stays.
  ASSERT_TRUE(folvex_edit::added::delete_content(doc, 0, 0));
  EXPECT_TRUE(page_resources(doc, "XObject").contains("QvImg40"));
  ASSERT_EQ(folvex_edit::added::list_added(doc).size(), 1u);

  // Position 0 again: after the first deletion the remaining item has moved up. It was the last
  // one to draw the picture, so the resource name goes with it.
  ASSERT_TRUE(folvex_edit::added::delete_content(doc, 0, 0));
  EXPECT_FALSE(page_resources(doc, "XObject").contains("QvImg40"));
  const auto refs = content_refs(doc);
  EXPECT_EQ(std::find(refs.begin(), refs.end(), fmt::format("{}", items[1].stream)), refs.end());
  EXPECT_TRUE(folvex_edit::added::list_added(doc).empty());
  EXPECT_TRUE(doc.get(items[1].stream.num)->as_stream());  // the object stays

  // With no items left even position 0 is refused, and the caller gets an error, not a silent
  // success.
  const auto missing = folvex_edit::added::delete_content(doc, 0, 0);
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().message(), "page 1 has no added item 1");
}

TEST(EditAddedWriting, OnlyItemDeletedLeavesContentsAnArray) {
  // The page's Contents is the item alone, not an array.
  Document doc = folvex_testing::open_objects({
      {1, "<< /Type /Catalog /Pages 2 0 R >>"},
      {2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>"},
      {3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 20 0 R >>"},
      {20, edit_pages::stream_object(
               "q Q", "/QvMark /Added /QvAdded << /Kind /Text /Text (Hi) /Rect [1 2 30 40] >>")},
  });
  // The stream counts as an added item through its QvMark and QvAdded entries alone, and the page
  // has no Resources to tidy up. Deletion has to cope with both that and a Contents entry that is
  // a single reference.
  ASSERT_TRUE(folvex_edit::added::delete_content(doc, 0, 0));
  const Object* list = doc.get(3)->as_dict()->get("Contents");
  ASSERT_TRUE(list->as_array());
  EXPECT_TRUE(list->as_array()->empty());
}

TEST(EditAddedWriting, FirstUndrawable) {
  struct Case {
    const char* name;
    const char* text;
    std::optional<char32_t> found;
  };
  // The result is the first character in text order that can't be drawn, or nothing. Accented
  // letters, the euro sign, tabs and line breaks pass. Arabic letters are reported here, although
  // add_content accepts Arabic text: in the refusal test above the complaint is about the Ω that
  // follows two Arabic letters, not about the letters.
  const Case cases[] = {
      {"Western European text", "caf\u00e9 \u20ac\ttab\nline", std::nullopt},
      {"a Greek letter", "ab\u03a9c", U'\u03a9'},
      {"an Arabic letter the face draws is outside the repertoire", "a \u0645", U'\u0645'},
      {"a direction control", "a\u200f", U'\u200f'},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(folvex_edit::added::first_undrawable(hello_box([&](Text& t) { t.text = c.text; })),
              c.found);
  }
  // Builds the message for a given character directly, showing the character itself and its code
  // as four hexadecimal digits.
  EXPECT_EQ(folvex_edit::undrawable(U'\u0663').message(),
            "the standard fonts can't draw \"\u0663\" (U+0663); only Western European "
            "characters can be added as text for now");
}

}  // namespace
}  // namespace added_writing_test
