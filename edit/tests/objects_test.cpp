// Which objects of a page can be selected together, under which limits, and where each is.
#include <gtest/gtest.h>

#include <cmath>

#include "folvex/edit/images.h"
#include "folvex/edit/paragraphs.h"
#include "objects_fixture.h"

namespace {

namespace ob = folvex_edit::objects;
using objects_fixture::objects_page;
using objects_fixture::outcome_of;
using objects_fixture::StreamSpec;

// Puts a space after each copy, so results can be joined without two operators running together:
// repeated("q", 2) + repeated("Q", 2) gives "q q Q Q ". The reserved size is exact, one byte more
// than the operator for each copy.
std::string repeated(std::string_view op, std::size_t n) {
  std::string out;
  out.reserve(n * (op.size() + 1));
  for (std::size_t i = 0; i < n; ++i) (out += op) += ' ';
  return out;
}

// Each row states one outcome that three calls must share: checked_streams on the page,
// editable_objects on the same page, and editable_objects again once a name has been added to its
// first stream. A limit changed in one of these readings alone therefore shows up as a mismatch
// here.
TEST(CheckedStreams, AppliesThePageLimits) {
  struct Case {
    const char* what;
    std::vector<std::string> streams;
    std::string contents;  // overrides the written list
    std::string want;
  };
  // The list names object 20 again and again, so the stream count passes its limit while the
  // document holds one small stream. Repeated references count each time they are listed.
  std::string refs_10001;
  for (int i = 0; i < 10001; ++i) refs_10001 += "20 0 R ";
  // Pairs of rows stand on either side of a limit: 1,024 and 1,025 levels, 100,000 and 100,001
  // operators. The last two rows fix which refusal wins. Within one stream the operator count
  // comes before the nesting, but a nesting fault in the first stream is reported before the
  // second stream brings the total past the count: 1,025 + 100,000 operators.
  const std::vector<Case> cases = {
      {"1,024 open q pass", {repeated("q", 1024) + repeated("Q", 1024)}, "", "success"},
      {"the 1,025th open q fails", {repeated("q", 1025)}, "",
       "the page graphics state is nested too deeply"},
      {"a stray Q stays at depth 0", {"Q Q " + repeated("q", 1024)}, "", "success"},
      {"the depth carries into the next stream", {repeated("q", 1024), "q Q"}, "",
       "the page graphics state is nested too deeply"},
      {"a q closed in the next stream is one level", {"q", "Q " + repeated("q", 1024)}, "",
       "success"},
      {"100,000 operators pass", {repeated("n", 60000), repeated("n", 40000)}, "", "success"},
      {"100,001 operators fail", {repeated("n", 60000), repeated("n", 40001)}, "",
       "this page has too many content operations for group selection"},
      {"10,001 streams fail", {"n"}, "[" + refs_10001 + "]",
       "this page has too many content streams to select objects together"},
      {"a missing stream", {"n"}, "[20 0 R 99 0 R]", "a page content stream is missing"},
      {"a dictionary instead of a stream", {"n"}, "[20 0 R 2 0 R]",
       "a page content stream is missing"},
      {"both limits in one stream: the count is refused", {repeated("q", 1025) + repeated("n", 100000)},
       "", "this page has too many content operations for group selection"},
      {"the nesting of an earlier stream is refused first", {repeated("q", 1025), repeated("n", 100000)},
       "", "the page graphics state is nested too deeply"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<StreamSpec> specs;
    for (const auto& s : c.streams) specs.push_back({s, ""});
    // With no override the streams are listed from object 20 on, as a bare reference for one
    // stream and as an array for several, so both written forms of "Contents" pass through the
    // table.
    const auto doc = objects_page(specs, c.contents);
    EXPECT_EQ(outcome_of(ob::checked_streams(doc, 0)), c.want);
    // The listing walks a page that can show no text without listing its operators, and lists
    // them when it might (a name spelled like a text operator adds no operator): both are
    // refused alike.
    EXPECT_EQ(outcome_of(ob::editable_objects(doc, 0)), c.want);
    // The document above was already built from the old content, so the changed stream needs a new
    // page. Changing the first stream is enough, because one such name anywhere in the content
    // makes the page one that might show text.
    specs.front().content += " /Tj";
    EXPECT_EQ(outcome_of(ob::editable_objects(objects_page(specs, c.contents), 0)), c.want);
  }
}

TEST(CheckedStreams, KeepsElementsAsWrittenAndRefusesMissingPages) {
  const auto single = objects_page({{"0 0 m", ""}});
  const auto list = ob::checked_streams(single, 0);
  ASSERT_TRUE(list);
  ASSERT_EQ(list->size(), 1u);
  // The element stays the reference written in "Contents", not the stream it leads to, while the
  // bytes beside it are the stream's content. A lone reference gives a list of one, like an array
  // with one entry.
  EXPECT_EQ(list->front().element.as_ref(), (folvex_cos::object::ObjRef{20, 0}));
  EXPECT_EQ(std::string(list->front().bytes.begin(), list->front().bytes.end()), "0 0 m");
  // Pages count from 0, so index 1 is the first one past the end of this one-page document.
  const auto missing = ob::checked_streams(single, 1);
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error(), folvex_edit::EditError::no_page(1));

  // The stream is still written as object 20, but "Contents" no longer names it.
  auto no_contents = objects_page({{"n", ""}}, "null");
  const auto empty = ob::checked_streams(no_contents, 0);
  // "null" is a single element that is not a stream.
  EXPECT_EQ(outcome_of(empty), "a page content stream is missing");
}

// The page's "Contents" set to new Flate streams of these decoded sizes (spaces).
folvex_cos::document::Document sized_streams(const std::vector<std::size_t>& sizes) {
  using folvex_cos::object::Object;
  auto doc = objects_page({{"n", ""}});
  folvex_cos::object::Array list;
  for (const std::size_t size : sizes) {
    // Spaces hold no operators and open no q, so only the byte limits can refuse these pages. They
    // also compress to very little, which keeps the stored streams small whatever their decoded
    // size.
    const folvex_cos::bytes::Buffer spaces(size, ' ');
    list.emplace_back(doc.add(Object(folvex_cos::object::Stream::flate({}, spaces))));
  }
  // EXPECT and not ASSERT, because a fatal assertion can only be used in a function returning void
  // and this one returns the document. The list is moved into the page here and must not be used
  // afterwards.
  EXPECT_TRUE(doc.update_dict({3, 0}, [&](folvex_cos::object::Dict& page) {
    page.set("Contents", Object(std::move(list)));
  }));
  return doc;
}

TEST(CheckedStreams, DecodesEachStreamWithinItsShareOfThePageBudget) {
  struct Case {
    const char* what;
    std::vector<std::size_t> sizes;
    std::string want;
  };
  // The two limits are told apart by their messages. 64 MiB and one byte is well within the page's
  // 128 MiB, so the stream's own limit refuses it. In the last row each stream keeps to its own
  // limit and only the total, two full streams and one byte, is too much.
  const std::vector<Case> cases = {
      {"64 MiB in one stream", {ob::max_stream_bytes}, "success"},
      {"one byte more", {ob::max_stream_bytes + 1},
       "the page content cannot be decoded within its size limit"},
      {"128 MiB over two streams", {ob::max_stream_bytes, ob::max_stream_bytes}, "success"},
      {"one byte past the page budget", {ob::max_stream_bytes, ob::max_stream_bytes, 1},
       "the page content is too large for group selection"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const auto doc = sized_streams(c.sizes);
    EXPECT_EQ(outcome_of(ob::checked_streams(doc, 0)), c.want);
  }
}

// The bounds are the stored Rect carried through the placement and whatever the page has set
// before it. For the quarter turn, x becomes 300 - y and y becomes 400 + x, so 0 0 100 20 lands on
// 280 400 300 500. With a MoveOrigin the Rect is measured from there instead: 10 -10 110 10 from
// 72 700 gives 82 690 182 710, and using the current placement would count the move twice.
TEST(AddedGeometry, PlacesEachItemByItsStoredRectangle) {
  struct Case {
    const char* what;
    std::vector<StreamSpec> streams;
    std::string want;  // the bounds of the last item, or the message
  };
  using objects_fixture::text_box;
  // Takes the stream as written, for openings that text_box cannot produce because it starts with
  // q and a cm.
  const auto box = [](std::string content, std::string params) {
    return StreamSpec{std::move(content), std::move(params)};
  };
  // These entries are valid in themselves, so the rows using them are refused for how their stream
  // opens and not for the dictionary.
  const std::string text_params = "/Kind /Text /Text (A) /Rect [0 0 100 20]";
  const std::vector<Case> cases = {
      {"placement only", {text_box("1 0 0 1 72 700", "0 0 100 20", "Hi")}, "72 700 172 720"},
      {"measured in MoveOrigin after a move",
       {text_box("1 0 0 1 82 690", "10 -10 110 10", "Hi", "/MoveOrigin [1 0 0 1 72 700]")},
       "82 690 182 710"},
      {"under the page's scale",
       {{"2 0 0 2 0 0 cm", ""}, text_box("1 0 0 1 10 10", "0 0 10 10", "Hi")}, "20 20 40 40"},
      {"a quarter turn", {text_box("0 1 -1 0 300 400", "0 0 100 20", "Hi")}, "280 400 300 500"},
      {"a stream opening with cm", {box("1 0 0 1 72 700 cm q Q", text_params)},
       "an added item has an unsupported placement"},
      {"a stream opening with BT", {box("BT ET", text_params)},
       "an added item has an unsupported placement"},
      {"q not followed by cm", {box("q 0 0 m Q", text_params)},
       "an added item has an unsupported placement"},
      {"a q that ends the stream", {box("q", text_params)}, "an added item has no placement"},
      {"five placement numbers", {box("q 1 0 0 1 72 cm Q", text_params)},
       "an added item has invalid geometry"},
      {"a placement name", {box("q 1 0 0 1 /X 7 cm Q", text_params)},
       "an added item has invalid geometry"},
      {"MoveOrigin of five numbers",
       {text_box("1 0 0 1 72 700", "0 0 100 20", "Hi", "/MoveOrigin [1 0 0 1 72]")},
       "an added item has invalid geometry"},
      {"a Rect with a name", {text_box("1 0 0 1 72 700", "0 0 /X 100 20", "Hi")},
       "an added item has invalid geometry"},
      {"an empty Rect", {text_box("1 0 0 1 72 700", "0 0 0 20", "Hi")},
       "an added item has invalid geometry"},
      {"a placement too far", {text_box("1 0 0 1 2e12 0", "0 0 10 10", "Hi")},
       "an added item has invalid geometry"},
      {"1,024 open q before the item's own q",
       {{repeated("q", 1024), ""}, text_box("1 0 0 1 72 700", "0 0 100 20", "Hi")},
       "the page graphics state is nested too deeply"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const auto doc = objects_page(c.streams);
    const auto placed = ob::added_geometry(doc, 0);
    // A refusal is compared by its message. A row that expects bounds but is refused fails here
    // too, since its numbers never equal a message.
    if (!placed) {
      EXPECT_EQ(placed.error().message(), c.want);
      continue;
    }
    ASSERT_FALSE(placed->items.empty());
    const auto& b = placed->items.back().bounds;
    EXPECT_EQ(fmt::format("{} {} {} {}", b[0], b[1], b[2], b[3]), c.want);
    // The stream index counts ordinary streams as well: under the page's scale the item is in
    // stream 1, after the stream holding the cm.
    EXPECT_EQ(placed->items.back().stream, c.streams.size() - 1);
  }
}

TEST(AddedGeometry, ReadsNothingWithoutItems) {
  // Content past the limits is not read when no added item needs it.
  const auto doc = objects_page({{repeated("q", 1100), ""}});
  // 1,100 open q are past the 1,024 allowed, so this page would be refused if its content were
  // checked. Success shows that the search for items comes first.
  const auto placed = ob::added_geometry(doc, 0);
  ASSERT_TRUE(placed);
  EXPECT_TRUE(placed->items.empty());
  EXPECT_TRUE(placed->joined.bytes.empty());
}

// The index in a target is the position in the full list of blocks or images, gaps included. The
// plain text is Paragraph 1 although it is the only paragraph offered, and the two page images are
// 1 and 2 because the picture's own image takes 0. Renumbering the offered ones would make a
// target point at another object.
TEST(EditableObjects, OffersItemsThenParagraphsThenImagesByTheirFullPositions) {
  // The picture comes first in the content, so block 0 is the text box's and image 0 the
  // picture's; neither is offered on its own.
  const auto doc = objects_page({
      objects_fixture::picture("1 0 0 1 300 300", 50, 50),
      objects_fixture::text_box("1 0 0 1 72 700", "0 0 100 20", "Boxed"),
      {"BT /F1 12 Tf 72 600 Td (Plain text) Tj ET q 20 0 0 20 400 100 cm /Im1 Do Q "
       "q 0 0 m 10 10 l S Q q 0 30 -30 0 500 100 cm /Im3 Do Q",
       ""},
  });
  const auto blocks = folvex_edit::text::text_blocks(doc, 0);
  ASSERT_TRUE(blocks);
  ASSERT_EQ(blocks->size(), 2u);
  EXPECT_EQ((*blocks)[0].text, "Boxed");
  const auto objects = ob::editable_objects(doc, 0);
  ASSERT_TRUE(objects) << objects.error().message();
  // The order is by kind, not by place in the content: the paragraph comes before both images. The
  // turned Im3 maps x to 500 - 30y and y to 100 + 30x, hence 470 100 500 130. The stroked line
  // between the images gives no object.
  const std::vector<ob::EditableObject> want = {
      {std::nullopt, {ob::TargetKind::AddedItem, 0}, "image", {300, 300, 350, 350}},
      {"Boxed", {ob::TargetKind::AddedItem, 1}, "text", {72, 700, 172, 720}},
      {"Plain text", {ob::TargetKind::Paragraph, 1}, "text", (*blocks)[1].bbox},
      {std::nullopt, {ob::TargetKind::Image, 1}, "image", {400, 100, 420, 120}},
      {std::nullopt, {ob::TargetKind::Image, 2}, "image", {470, 100, 500, 130}},
  };
  EXPECT_EQ(*objects, want);
}

TEST(EditableObjects, ReadsEachStreamAsItsOwnReadersDoWhenAnObjectCrossesItsEnd) {
  // The text is read from the streams joined, the images stream by stream: the page read once
  // must give what both readers give on their own, also where the two readings differ.
  struct Case {
    const char* what;
    std::vector<std::string> streams;
  };
  const std::vector<Case> cases = {
      {"a clean split", {"q 10 0 0 10 100 100 cm /Im1 Do Q",
                         "BT /F1 12 Tf 72 700 Td (Hi) Tj ET q 5 0 0 5 0 0 cm /Im3 Do Q"}},
      {"operands left at a stream's end", {"q 10 0 0 10 100 100", "cm /Im1 Do Q"}},
      {"a string across streams",
       {"BT /F1 12 Tf 72 700 Td (Hel", "lo) Tj ET q 10 0 0 10 100 100 cm /Im1 Do Q"}},
      {"an array across streams",
       {"BT /F1 12 Tf 72 700 Td [(A) -250", "(B)] TJ ET q 8 0 0 8 40 40 cm /Im2 Do Q"}},
      {"an inline image without its end",
       {"BI /W 1 /H 1 /CS /G /BPC 8 ID x", "q 5 0 0 5 50 50 cm /Im1 Do Q"}},
      {"an inline image ending its stream",
       {"q 5 0 0 5 50 50 cm BI /W 1 /H 1 /CS /G /BPC 8 ID x EI", "/Im3 Do Q"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<StreamSpec> specs;
    for (const auto& s : c.streams) specs.push_back({s, ""});
    const auto doc = objects_page(specs);
    const auto blocks = folvex_edit::text::text_blocks(doc, 0);
    const auto images = folvex_edit::images::page_images(doc, 0);
    ASSERT_TRUE(blocks);
    ASSERT_TRUE(images);
    // The expected list is built from the two separate readers, paragraphs first and then images.
    // No stream here is an added item, so nothing is left out and each position in a reader's list
    // is also the target's index.
    std::vector<ob::EditableObject> want;
    for (std::size_t p = 0; p < blocks->size(); ++p)
      want.push_back(
          {(*blocks)[p].text, {ob::TargetKind::Paragraph, p}, "text", (*blocks)[p].bbox});
    for (std::size_t p = 0; p < images->size(); ++p)
      want.push_back({std::nullopt, {ob::TargetKind::Image, p}, "image", (*images)[p].bbox});
    const auto objects = ob::editable_objects(doc, 0);
    ASSERT_TRUE(objects) << objects.error().message();
    EXPECT_EQ(*objects, want);
  }
}

// A page that can show no text is walked for its images without a list of its operators; the
// objects are those of the listed reading (the same page with a name spelled like a text
// operator, which adds no operator).
TEST(EditableObjects, APageOfGraphicsReadsAsItsListedReading) {
  using namespace std::string_literals;
  using Box = std::array<double, 4>;
  struct Case {
    const char* what;
    std::vector<std::string> streams;
    // The image rectangles in drawing order. An image fills the unit square of the current matrix,
    // so one drawn outside any cm gives 0 0 1 1.
    std::vector<Box> boxes;
  };
  // In the second row the scale by 2 is still in force in the next stream, so a box of 5 to 15
  // becomes 10 to 30. The Im2 in the comment and the name Im9, which the resources lack, give no
  // box. In the last row the inline image gives none either, and its data byte must not upset the
  // reading of the Im1 after it.
  const std::vector<Case> cases = {
      {"names drawn again, alternating",
       {"q 10 0 0 10 50 50 cm /Im1 Do Q q 20 0 0 20 100 100 cm /Im2 Do /Im1 Do Q /Im2 Do"},
       {{50, 50, 60, 60}, {100, 100, 120, 120}, {100, 100, 120, 120}, {0, 0, 1, 1}}},
      {"a state across streams, a missing name, a comment",
       {"q 2 0 0 2 0 0 cm", "10 0 0 10 5 5 cm /Im3 Do Q /Im1 Do",
        "% /Im2 Do\n/Im9 Do /Im9 Do /Im2 Do"},
       {{10, 10, 30, 30}, {0, 0, 1, 1}, {0, 0, 1, 1}}},
      {"an inline image", {"q 10 0 0 10 1 1 cm BI /W 1 /H 1 /CS /G /BPC 8 ID \x80 EI /Im1 Do Q"s},
       {{1, 1, 11, 11}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<StreamSpec> specs;
    for (const auto& s : c.streams) specs.push_back({s, ""});
    const auto walked = ob::editable_objects(objects_page(specs), 0);
    ASSERT_TRUE(walked) << walked.error().message();
    std::vector<Box> boxes;
    for (const auto& o : *walked) boxes.push_back(o.rect);
    EXPECT_EQ(boxes, c.boxes);
    // The name goes into a stream of its own at the end, so the drawing before it stays byte for
    // byte the same.
    specs.push_back({"/Tj", ""});
    const auto listed = ob::editable_objects(objects_page(specs), 0);
    ASSERT_TRUE(listed) << listed.error().message();
    // Compares whole objects, targets and kinds included, where the boxes above cover the
    // rectangles alone.
    EXPECT_EQ(*walked, *listed);
  }
}

TEST(EditableObjects, RefusesPagesPastTheObjectAndGeometryLimits) {
  struct Case {
    const char* what;
    std::string content;
    std::string want;
  };
  // Drawing one image 10,001 times makes that many objects with only 10,001 operators, far below
  // the 100,000 allowed, so the object limit is the one that answers.
  const std::vector<Case> cases = {
      {"10,000 objects", repeated("/Im2 Do", 10000), "success"},
      {"10,001 objects", repeated("/Im2 Do", 10001),
       "this page has too many objects to select together"},
      {"an image beyond the coordinate range", "q 20 0 0 20 2000000000 0 cm /Im1 Do Q",
       "an object has invalid geometry"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const auto doc = objects_page({{c.content, ""}});
    EXPECT_EQ(outcome_of(ob::editable_objects(doc, 0)), c.want);
  }
}

// The item has the highest index of the first three and still sorts first, which shows that the
// kind decides before the index. This is the same order in which editable_objects lists its
// results.
TEST(ObjectTarget, OrdersByKindThenIndex) {
  const ob::ObjectTarget item{ob::TargetKind::AddedItem, 5};
  const ob::ObjectTarget paragraph{ob::TargetKind::Paragraph, 0};
  const ob::ObjectTarget image{ob::TargetKind::Image, 0};
  EXPECT_LT(item, paragraph);
  EXPECT_LT(paragraph, image);
  EXPECT_LT(image, (ob::ObjectTarget{ob::TargetKind::Image, 1}));
}

}  // namespace
