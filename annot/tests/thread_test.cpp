// Replies, review states, checkmarks, text replacement, deletion of threads and erasing.
#include <gtest/gtest.h>

#include "folvex/annot/edits.h"
#include "folvex/annot/lists.h"
#include "folvex/annot/summary.h"
#include "support.h"

namespace folvex_annot_tests {
namespace {

using folvex_cos::object::Object;
using folvex_cos::object::ObjRef;

// Names and dates are fixed so that NM and M can be compared exactly. The first field becomes NM,
// the second the date. Two annotations made by one call need separate names, hence a second value
// for the caret.
const folvex_annot::Meta thread_meta{"id", "D:2024"};
const folvex_annot::Meta caret_meta{"id-caret", "D:2024"};

// `i` is a position in the first page's Annots, not an object number: object 3 is the page that
// with_annots writes first. The entry must be a reference, since the result of as_ref() is
// dereferenced unchecked; an inline dictionary can't be read this way.
folvex_cos::object::Dict entry_dict(const folvex_cos::document::Document &doc, std::size_t i) {
  return folvex_annot::annot_dict(doc, *folvex_annot::annots(doc, {3, 0}).at(i).as_ref());
}

TEST(Threads, RepliesStatesAndCheckmarks) {
  auto doc =
      with_annots("[10 0 R 11 0 R 12 0 R]",
                  {"<< /Type /Annot /Subtype /Highlight /C [1 1 0] /Rect [1 2 3 4] /F 128 >>",
                   "<< /Type /Annot /Subtype /Square >>",
                   "<< /Type /Annot /Subtype /Popup /Rect [0 0 1 1] >>"});
  // The result is the new entry's index: three entries exist, so the reply lands at 3. The
  // parent's lock (F 128) doesn't prevent a reply.
  ASSERT_EQ(folvex_annot::reply(doc, 0, 0, "yes", "Bo", thread_meta, std::nullopt), 3u);
  auto r = entry_dict(doc, 3);
  EXPECT_EQ(keys_of(r), "Type Subtype Rect Contents T M CreationDate NM P F IRT Name C AP");
  EXPECT_EQ(*r.get("C"), pdf_value("[1 1 0]"));
  EXPECT_EQ(*r.get("Rect"), pdf_value("[1 2 3 4]"));
  // 28 is 4 + 8 + 16: print, no zoom, no rotate. Colour and rectangle come from the parent, but
  // its locked bit (128) does not.
  EXPECT_EQ(r.int_value("F"), 28);
  EXPECT_EQ(*r.get("IRT"), Object(ObjRef{10, 0}));

  // The square at index 1 has neither C nor Rect and the author is empty, so this covers the
  // fallbacks: no T or C key, "unknown" in the text and a rectangle of zeros.
  ASSERT_EQ(folvex_annot::set_review_state(doc, 0, 1, folvex_annot::ReviewState::Accepted, "",
                                           thread_meta),
            4u);
  r = entry_dict(doc, 4);
  EXPECT_EQ(keys_of(r),
            "Type Subtype Rect Contents M CreationDate NM P F IRT Name State StateModel Subj AP");
  EXPECT_EQ(r.get("Contents")->as_string()->to_text(), "Accepted set by unknown");
  EXPECT_EQ(*r.get("Rect"), pdf_value("[0.0 0.0 0.0 0.0]"));
  EXPECT_EQ(r.get("StateModel")->as_string()->to_text(), "Review");
  EXPECT_EQ(r.get("Subj")->as_string()->to_text(), "Status");

  // Marking never rewrites an earlier mark. Each call appends an entry of its own, so unmarking
  // gives index 6 and leaves 5 in place.
  ASSERT_EQ(folvex_annot::set_marked(doc, 0, 0, true, "Ann", thread_meta), 5u);
  ASSERT_EQ(folvex_annot::set_marked(doc, 0, 0, false, "Ann", thread_meta), 6u);
  r = entry_dict(doc, 6);
  EXPECT_EQ(keys_of(r), "Type Subtype Rect Contents T M CreationDate NM P F IRT State StateModel");
  // 30 is the reply's 28 plus 2, the hidden bit. The entry also has no Name, Subj or AP, unlike a
  // review state.
  EXPECT_EQ(r.int_value("F"), 30);
  EXPECT_EQ(r.get("State")->as_string()->to_text(), "Unmarked");
  EXPECT_EQ(r.get("Contents")->as_string()->to_text(), "Unmarked set by Ann");

  EXPECT_EQ(folvex_annot::reply(doc, 0, 2, "x", "", thread_meta, std::nullopt).error().message(),
            "pop-ups can't be replied to");
  EXPECT_EQ(folvex_annot::set_marked(doc, 0, 2, true, "", thread_meta).error().message(),
            "pop-ups can't be marked");
}

TEST(Threads, TextReplacementGroupsACaretWithTheStrikeOut) {
  // Empty text leaves the page without an Annots key, so the first addition has to create the
  // array.
  auto doc = with_annots("", {});
  // Each quad lists its corners as upper left, upper right, lower left, lower right. Both lines
  // are 12 high, and the last one ends at x = 300.
  const std::vector<folvex_annot::shapes::Quad> quads = {{10, 212, 400, 212, 10, 200, 400, 200},
                                                         {10, 112, 300, 112, 10, 100, 300, 100}};
  const auto index =
      folvex_annot::add_text_replacement(doc, 0, quads, "new", "Ann", {}, {}, thread_meta,
                                         caret_meta);
  ASSERT_TRUE(index) << index.error().message();
  // The index returned is the strike-out's; its caret follows directly at 1.
  EXPECT_EQ(*index, 0u);
  const auto strike = entry_dict(doc, 0);
  EXPECT_EQ(strike.name("IT"), std::optional<std::string_view>("StrikeOutTextEdit"));
  const auto caret = entry_dict(doc, 1);
  // The caret sits at the lower right corner of the last quad, (300, 100). Its side is 0.6 of the
  // line height, 0.6 × 12 = 7.2, so x runs 3.6 to either side of 300. It reaches 0.6 × 7.2 = 4.32
  // below the baseline edge, giving 95.68, and ends at 102.88.
  EXPECT_EQ(*caret.get("Rect"), pdf_value("[296.4 95.68 303.6 102.88]"));
  EXPECT_EQ(caret.name("RT"), std::optional<std::string_view>("Group"));
  EXPECT_EQ(caret.get("Subj")->as_string()->to_text(), "Replace Text");
  EXPECT_EQ(caret.get("Contents")->as_string()->to_text(), "new");
  EXPECT_EQ(*caret.get("IRT"), folvex_annot::annots(doc, {3, 0})[0]);
  // Each of the pair has its own name.
  EXPECT_EQ(strike.get("NM")->as_string()->to_text(), "id");
  EXPECT_EQ(caret.get("NM")->as_string()->to_text(), "id-caret");
  // The caret's size is held to 4 … 24.
  const auto tall = folvex_annot::add_text_replacement(doc, 0, {{0, 50, 10, 50, 0, 0, 10, 0}}, "t",
                                                       "", {}, {}, thread_meta, caret_meta);
  ASSERT_TRUE(tall);
  // The second call appended its strike-out at 2 and its caret at 3.
  const auto box = *folvex_annot::number_array_of(entry_dict(doc, 3), "Rect");
  // A height of 50 would give 30, which is cut to 24. Centred on x = 10 that spans -2 to 22, and
  // 0.6 × 24 = 14.4 below zero gives -14.4 to 9.6.
  const double want[] = {-2, -14.4, 22, 9.6};
  for (int i = 0; i < 4; ++i)
    EXPECT_NEAR(box[i], want[i], 1e-9);
  EXPECT_EQ(folvex_annot::add_text_replacement(doc, 0, {}, "t", "", {}, {}, thread_meta, caret_meta)
                .error()
                .message(),
            "select the text to replace first");
}

TEST(Threads, DeletingRemovesTheWholeThread) {
  // 10 the comment with pop-up 11; 12 a reply with its own reply 13, whose pop-up is 14;
  // 15 an unrelated comment; 16 a locked reply of 15.
  auto doc = with_annots("[15 0 R 13 0 R 10 0 R 14 0 R 12 0 R 11 0 R 16 0 R]",
                         {"<< /Type /Annot /Subtype /Text /Popup 11 0 R >>",
                          "<< /Type /Annot /Subtype /Popup /Parent 10 0 R >>",
                          "<< /Type /Annot /Subtype /Text /IRT 10 0 R >>",
                          "<< /Type /Annot /Subtype /Text /IRT 12 0 R /Popup 14 0 R >>",
                          "<< /Type /Annot /Subtype /Popup /Parent 13 0 R >>",
                          "<< /Type /Annot /Subtype /Square >>",
                          "<< /Type /Annot /Subtype /Text /IRT 15 0 R /F 128 >>"});
  // Index 2 is object 10. The thread is followed from there: pop-up 11, reply 12, its reply 13,
  // and pop-up 14. In the array 13 stands before 12, so a single forward pass that only looks for
  // parents already found would leave 13 and 14 behind.
  ASSERT_TRUE(folvex_annot::delete_annotation(doc, 0, 2));
  const auto left = folvex_annot::annots(doc, {3, 0});
  ASSERT_EQ(left.size(), 2u);
  EXPECT_EQ(left[0], Object(ObjRef{15, 0}));
  EXPECT_EQ(left[1], Object(ObjRef{16, 0}));
  // After the first deletion index 1 is object 16, whose F 128 is the locked bit.
  EXPECT_EQ(folvex_annot::delete_annotation(doc, 0, 1).error().message(), "the comment is locked");
  // Deleting an unlocked comment takes its locked replies along.
  ASSERT_TRUE(folvex_annot::delete_annotation(doc, 0, 0));
  // Once the last entry goes, the key itself is removed; no empty array stays on the page.
  EXPECT_FALSE(doc.get(3)->dict_or_stream_dict()->contains("Annots"));
}

// A chain of replies stored in reverse order closes in one walk.
TEST(Threads, DeletingALongReverseChainIsLinear) {
  constexpr int count = 20000;
  std::vector<std::string> objects;
  std::string list = "[";
  // Every reply is listed before its parent. Rescanning the list until nothing new turns up would
  // find one reply per pass, about 20000 × 20000 entry checks. No time is measured here, so such a
  // slowdown would only show as a long run.
  for (int i = count - 1; i >= 0; --i)
    list += std::to_string(10 + i) + " 0 R ";
  list += "]";
  for (int i = 0; i < count; ++i)
    objects.push_back(i == 0 ? "<< /Type /Annot /Subtype /Text >>"
                             : "<< /Type /Annot /Subtype /Text /IRT " + std::to_string(9 + i) +
                                   " 0 R >>");
  auto doc = with_annots(list, objects);
  // Object 10, the root of the chain, is last in the list, hence index count - 1.
  ASSERT_TRUE(folvex_annot::delete_annotation(doc, 0, count - 1));
  EXPECT_TRUE(folvex_annot::annots(doc, {3, 0}).empty());
}

TEST(Threads, InlineCommentsAreDeletedAloneAndHonourTheLock) {
  // The first two entries are written directly in the array and have no object number, so no IRT
  // can point at them. 132 is 128 (locked) + 4 (print).
  auto doc = with_annots("[<< /Subtype /Text /F 132 >> << /Subtype /Text >> 10 0 R]",
                         {"<< /Type /Annot /Subtype /Text >>"});
  EXPECT_EQ(folvex_annot::delete_annotation(doc, 0, 0).error().message(), "the comment is locked");
  ASSERT_TRUE(folvex_annot::delete_annotation(doc, 0, 1));
  EXPECT_EQ(folvex_annot::annots(doc, {3, 0}).size(), 2u);
}

TEST(Threads, SummariesShowTheThread) {
  auto doc =
      with_annots("[10 0 R]", {"<< /Type /Annot /Subtype /Square /Rect [0 0 9 9] /NM (root) >>"});
  // Summaries identify a parent by its NM, so the two replies need different names for the checks
  // below to tell them apart. The dates are left out.
  folvex_annot::Meta first{"reply-1", std::nullopt}, second{"reply-2", std::nullopt};
  ASSERT_TRUE(folvex_annot::reply(doc, 0, 0, "a", "", first, std::nullopt));
  ASSERT_TRUE(
      folvex_annot::set_review_state(doc, 0, 1, folvex_annot::ReviewState::Rejected, "", second));
  const auto all = folvex_annot::summaries(doc);
  ASSERT_EQ(all.size(), 3u);
  EXPECT_EQ(all[1].in_reply_to, "root");
  EXPECT_EQ(all[2].in_reply_to, "reply-1");
  EXPECT_EQ(all[2].state, "Rejected");
}

TEST(Erase, SplitsStrokesAndKeepsUntouchedOnes) {
  auto doc = with_annots("[10 0 R 11 0 R]",
                         {"<< /Type /Annot /Subtype /Ink /C [0 0 1] /Rect [0 0 100 100] "
                          "/InkList [[0 0 100 0] [0 50 33 80 66 50 100 80]] >>",
                          "<< /Type /Annot /Subtype /Square /Rect [0 0 9 9] >>"});
  // A miss is a success holding false, not an error, and it must leave the document without edits.
  const auto missed = folvex_annot::erase_ink(doc, 0, 0, {{500, 500}}, thread_meta, 5);
  ASSERT_TRUE(missed);
  EXPECT_FALSE(*missed);
  EXPECT_TRUE(doc.edits.empty());
  ASSERT_EQ(folvex_annot::erase_ink(doc, 0, 0, {{50, 0}}, thread_meta, 5), true);
  const auto d = annot_at(doc, 10);
  const auto *strokes = d.get("InkList")->as_array();
  // The horizontal stroke is cut in two around x = 50, and both pieces come before the untouched
  // stroke.
  ASSERT_EQ(strokes->size(), 3u);
  const auto &left = *(*strokes)[0].as_array();
  const auto &right = *(*strokes)[1].as_array();
  // Numbers alternate x and y, so size - 2 is the last point's x. The eraser covers 45 to 55, and
  // the strict bounds mean that a point exactly one radius away is erased too.
  EXPECT_LT(*left[left.size() - 2].as_f64(), 45);
  // A cut stroke is resampled at half the radius: 5 / 2 = 2.5 between points.
  EXPECT_EQ(*left[2].as_f64() - *left[0].as_f64(), 2.5);
  EXPECT_GT(*right[0].as_f64(), 55);
  // The untouched stroke is written back with its own four points.
  EXPECT_EQ((*strokes)[2], pdf_value("[0.0 50.0 33.0 80.0 66.0 50.0 100.0 80.0]"));
  // The rectangle is recomputed from the remaining points, x 0 to 100 and y 0 to 80, widened by
  // 1.5 on each side; the old upper edge of 100 is dropped.
  EXPECT_EQ(*d.get("Rect"), pdf_value("[-1.5 -1.5 101.5 81.5]"));
  EXPECT_EQ(*d.get("M"), Object::string("D:2024"));

  // In order: zero, negative and infinite radius, an empty path, and a coordinate that is too
  // large. All share one message.
  for (const auto &bad : std::vector<std::pair<std::vector<folvex_annot::Point>, double>>{
           {{{1, 1}}, 0}, {{{1, 1}}, -1}, {{{1, 1}}, INFINITY}, {{}, 5}, {{{1e7, 0}}, 5}})
    EXPECT_EQ(
        folvex_annot::erase_ink(doc, 0, 0, bad.first, thread_meta, bad.second).error().message(),
        "invalid eraser path");
  EXPECT_EQ(folvex_annot::erase_ink(doc, 0, 1, {{1, 1}}, thread_meta, 5).error().message(),
            "only drawings can be erased");
}

TEST(Erase, ErasingEverythingDeletesTheDrawingWithItsThread) {
  auto doc =
      with_annots("[10 0 R 11 0 R 12 0 R]", {"<< /Type /Annot /Subtype /Ink /C [0 0 1] /Rect [0 0 "
                                             "10 10] /InkList [[0 0 10 0]] /Popup 11 0 R >>",
                                             "<< /Type /Annot /Subtype /Popup /Parent 10 0 R >>",
                                             "<< /Type /Annot /Subtype /Text /IRT 10 0 R >>"});
  // Both path points lie 10 away from the ink, beyond the radius of 3. Only the segment between
  // them covers the stroke, so the path must be treated as a line, not as separate dots.
  ASSERT_EQ(folvex_annot::erase_ink(doc, 0, 0, {{-10, 0}, {20, 0}}, thread_meta, 3), true);
  EXPECT_TRUE(folvex_annot::annots(doc, {3, 0}).empty());
}

TEST(Erase, WorkIsBoundedBeforeAnythingIsDone) {
  // A segment of length 1,000,000 with radius 1 becomes 2000 steps, not 2,000,000.
  auto doc =
      with_annots("[10 0 R]", {"<< /Type /Annot /Subtype /Ink /C [0 0 1] /Rect [0 0 1000000 1] "
                               "/InkList [[0 0 1000000 0]] >>"});
  ASSERT_EQ(folvex_annot::erase_ink(doc, 0, 0, {{0, 0}}, thread_meta, 1), true);
  const auto erased = annot_at(doc, 10);
  const auto *strokes = erased.get("InkList")->as_array();
  std::size_t numbers = 0;
  for (const auto &stroke : *strokes)
    numbers += stroke.as_array()->size();
  // 2000 steps give at most 2001 points of two numbers each. Unlimited half-radius steps of 0.5
  // would give two million.
  EXPECT_LE(numbers, 2 * 2001u);

  // Many long segments and a long eraser path: refused before writing.
  std::string ink = "[[";
  // A zigzag of 3000 points makes 2999 segments, each about 1414 long.
  for (int i = 0; i < 3000; ++i)
    ink += std::to_string(i * 1000) + " " + std::to_string(i % 2 * 1000) + " ";
  ink += "]]";
  auto big = with_annots(
      "[10 0 R]", {"<< /Type /Annot /Subtype /Ink /C [0 0 1] /Rect [0 0 3000000 1000] /InkList " +
                   ink + " >>"});
  // The path runs far below the ink and touches nothing, so the refusal depends on the amount of
  // work, not on a hit.
  std::vector<folvex_annot::Point> path;
  for (int i = 0; i < 200; ++i)
    path.push_back({i * 0.01, -5000.0});
  const auto refused = folvex_annot::erase_ink(big, 0, 0, path, thread_meta, 0.01);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().message(),
            "the drawing is too large to erase with this eraser (use a larger eraser)");
  EXPECT_TRUE(big.edits.empty());
  // n points make n - 1 segments, so limit + 2 points are one segment over the limit.
  std::vector<folvex_annot::Point> endless(folvex_annot::max_eraser_segments + 2, {1, 1});
  EXPECT_FALSE(folvex_annot::erase_ink(big, 0, 0, endless, thread_meta, 1));
}

} // namespace
} // namespace folvex_annot_tests
