// Removing marks of one kind by their tags, the wrap pair going once nothing appended needs it,
// pictures nothing names any more leaving the page's resources, and which kinds a file carries.
#include <gtest/gtest.h>

#include <map>

#include "edit_pages.h"
#include "folvex/edit/marks.h"
#include "marks_fixture.h"

namespace remove_marks_test {
namespace {

using folvex_cos::document::Document;
using folvex_edit::MarkKind;

// Streams by letter: B background, q and Q the wrap pair, S and X untagged, W (and V) watermarks,
// H a header/footer, A an added item, O text recognition.
const std::map<char, std::pair<std::uint32_t, std::string>> streams = {
    {'B', {40, edit_pages::stream_object("0 0 1 rg 0 0 612 792 re f", "/QvMark /Background")}},
    {'q', {41, edit_pages::stream_object("q %Folvex", "/QvMark /Wrap")}},
    {'S', {42, edit_pages::stream_object("0 0 m 10 10 l S")}},
    {'Q', {43, edit_pages::stream_object("Q %Folvex", "/QvMark /Wrap")}},
    {'W', {44, edit_pages::stream_object("q /QvPic50 Do Q", "/QvMark /Watermark")}},
    {'V', {45, edit_pages::stream_object("q 1 0 0 rg Q", "/QvMark /Watermark")}},
    {'H', {46, edit_pages::stream_object("BT /QvHelv 9 Tf (1) Tj ET", "/QvMark /HeaderFooter")}},
    {'A', {47, edit_pages::stream_object("q Q", "/QvMark /Added")}},
    {'X', {48, edit_pages::stream_object("0 0 m 5 5 l S")}},
    {'O', {49, edit_pages::stream_object("BT 3 Tr ET", "/QvMark /OCR")}},
    {'P', {51, edit_pages::stream_object("q /QvPic50 Do Q")}},
};

// Pages whose "Contents" arrays are spelled by the letters ("-" no Contents, "=W" the watermark
// as a single reference); each page names the picture QvPic50 and a page-own QvImg52.
Document pages_spelled(const std::vector<std::string>& spellings) {
  std::vector<std::pair<std::uint32_t, std::string>> objects;
  std::string kids;
  for (std::size_t i = 0; i < spellings.size(); ++i) {
    const auto number = static_cast<std::uint32_t>(3 + i);
    kids += fmt::format("{} 0 R ", number);
    std::string contents;
    if (spellings[i].starts_with('=')) {
      contents = fmt::format("/Contents {} 0 R", streams.at(spellings[i][1]).first);
    } else if (spellings[i] != "-") {
      contents = "/Contents [";
      for (char c : spellings[i]) contents += fmt::format("{} 0 R ", streams.at(c).first);
      contents += "]";
    }
    objects.emplace_back(number, fmt::format("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 "
                                             "792] {} /Resources << /XObject << /QvPic50 50 0 R "
                                             "/QvImg52 52 0 R /Im0 50 0 R >> >> >>",
                                             contents));
  }
  objects.emplace_back(1, "<< /Type /Catalog /Pages 2 0 R >>");
  objects.emplace_back(2, fmt::format("<< /Type /Pages /Kids [{}] /Count {} >>", kids,
                                      spellings.size()));
  for (const auto& [letter, object] : streams) objects.push_back(object);
  const std::string image = "<< /Type /XObject /Subtype /Image /Width 1 /Height 1 "
                            "/ColorSpace /DeviceGray /BitsPerComponent 8 /Length 1 >>\nstream\n"
                            "\x80\nendstream";
  objects.emplace_back(50, image);
  objects.emplace_back(52, image);
  return folvex_testing::open_objects(objects);
}

// The page's contents spelled back with the letters.
std::string spelled(Document& doc, std::size_t page = 0) {
  std::string out;
  for (const auto& element : folvex_edit::contents(doc, marks_fixture::page_ref(doc, page)))
    for (const auto& [letter, object] : streams)
      if (element.as_ref() && element.as_ref()->num == object.first) out += letter;
  return out;
}

TEST(EditRemoveMarks, WhatStaysInContents) {
  struct Case {
    const char* name;
    std::string before;
    std::vector<MarkKind> kinds;  // removed one after the other
    std::string after;
    std::size_t removed;
  };
  const Case cases[] = {
      {"watermark over wrapped content", "qSQW", {MarkKind::Watermark}, "S", 1},
      {"pair kept for a following header", "BqSQWH", {MarkKind::Watermark}, "BqSQH", 1},
      {"then the header, and the pair goes", "BqSQWH",
       {MarkKind::Watermark, MarkKind::HeaderFooter}, "BS", 2},
      {"untagged stream appended by another program", "qSQWX", {MarkKind::Watermark}, "SX", 1},
      {"added item keeps everything", "qSQA", {MarkKind::Watermark}, "qSQA", 0},
      {"only a watermark", "W", {MarkKind::Watermark}, "", 1},
      {"two watermarks count two", "qSQWV", {MarkKind::Watermark}, "S", 2},
      {"background first", "BqSQW", {MarkKind::Background}, "qSQW", 1},
      {"never OCR", "qSQO", {MarkKind::Watermark, MarkKind::Background, MarkKind::HeaderFooter},
       "qSQO", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Document doc = pages_spelled({c.before});
    std::size_t removed = 0;
    for (const MarkKind kind : c.kinds) {
      const std::uint64_t pages[] = {0};
      const auto done = folvex_edit::remove_marks(doc, pages, kind);
      ASSERT_TRUE(done) << done.error().message();
      removed += *done;
    }
    EXPECT_EQ(spelled(doc), c.after);
    EXPECT_EQ(removed, c.removed);
    // A page nothing was removed from is not written.
    EXPECT_EQ(doc.modified_objects().empty(), c.removed == 0);
  }
}

TEST(EditRemoveMarks, PagesAreCheckedFirst) {
  Document doc = pages_spelled({"qSQW", "qSQW"});
  const std::uint64_t pages[] = {0, 2, 1};
  const auto done = folvex_edit::remove_marks(doc, pages, MarkKind::Watermark);
  ASSERT_FALSE(done);
  EXPECT_EQ(done.error(), folvex_edit::EditError::no_page(2));
  EXPECT_TRUE(doc.modified_objects().empty());
}

TEST(EditRemoveMarks, PicturesNothingNamesLeaveTheResources) {
  struct Case {
    const char* name;
    std::string before;
    std::vector<std::string> left;
  };
  const Case cases[] = {
      // The watermark drew QvPic50; QvImg52 was named by nothing; Im0 is the page's own.
      {"the removed picture goes", "qSQW", {"Im0"}},
      {"a picture another stream still draws stays", "qPQW", {"QvPic50", "Im0"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Document doc = pages_spelled({c.before});
    const std::uint64_t pages[] = {0};
    ASSERT_TRUE(folvex_edit::remove_marks(doc, pages, MarkKind::Watermark));
    folvex_cos::document::SharedObject keep;
    EXPECT_EQ(marks_fixture::keys(marks_fixture::category(doc, 0, "XObject", keep)), c.left);
  }
  // A whole-file save no longer carries the removed image: the written file has one image.
  Document doc = pages_spelled({"qSQW"});
  const std::uint64_t pages[] = {0};
  ASSERT_TRUE(folvex_edit::remove_marks(doc, pages, MarkKind::Watermark));
  folvex_testing::TempDir dir;
  const auto path = marks_fixture::saved(doc, dir, "removed.pdf");
  const auto json = folvex_testing::run_tool({"qpdf", "--json=2", path.string()}).output;
  std::size_t images = 0;
  for (std::size_t at = json.find("\"/Subtype\": \"/Image\""); at != std::string::npos;
       at = json.find("\"/Subtype\": \"/Image\"", at + 1))
    ++images;
  EXPECT_EQ(images, 1u);
}

TEST(EditRemoveMarks, KindsPresent) {
  struct Case {
    const char* name;
    std::vector<std::string> pages;
    std::vector<MarkKind> expected;
  };
  const Case cases[] = {
      {"header on page 1, watermark on page 3", {"qSQH", "S", "qSQW"},
       {MarkKind::HeaderFooter, MarkKind::Watermark}},
      {"no marks", {"S", "-"}, {}},
      {"single watermark reference", {"=W"}, {MarkKind::Watermark}},
      {"each once, in the order found", {"BqSQWH", "WB"},
       {MarkKind::Background, MarkKind::Watermark, MarkKind::HeaderFooter}},
      {"other tags are not marks", {"qSQAO"}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(folvex_edit::marks_present(pages_spelled(c.pages)), c.expected);
  }
}

}  // namespace
}  // namespace remove_marks_test
