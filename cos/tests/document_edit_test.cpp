// Local edits, cheap copies that share the caches, the new empty document and the number queries.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "document_test_util.h"

namespace folvex_cos_tests {
namespace {

using folvex_cos::CosError;
using folvex_cos::document::Slot;
using folvex_cos::document::XrefEntry;
using folvex_cos::object::Dict;
using folvex_cos::object::Object;
using folvex_cos::object::ObjRef;

// The error text is evaluated only when the check fails, so error() is not called on a document
// that opened. After a failure the test goes on with a default Document.
Document open_made(const std::string& text) {
  auto doc = open_text(text);
  EXPECT_TRUE(doc.has_value()) << doc.error().message();
  return doc ? std::move(*doc) : Document();
}

// Both lists are taken by value, so the catalog objects can be extended for one test without
// changing them for another.
std::vector<PdfObject> with(std::vector<PdfObject> objects, std::vector<PdfObject> more) {
  objects.insert(objects.end(), more.begin(), more.end());
  return objects;
}

TEST(DocumentEditTest, NewNumbersStartAboveTheIndexAndSize) {
  struct Case {
    const char* name;
    std::string trailer;
    std::uint32_t first_added;
  };
  // The highest number in the file is 41, so the first free one is the larger of 42 and /Size. A
  // /Size of 50 gives 50, while 10 and -4 are both too low to matter.
  const std::vector<Case> cases = {
      {"/Size above the highest number", "/Root 1 0 R /Size 50", 50},
      {"/Size below the highest number", "/Root 1 0 R /Size 10", 42},
      {"negative /Size", "/Root 1 0 R /Size -4", 42},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Document doc = open_made(make_pdf(with(catalog_objects(), {{41, "(41)"}}), c.trailer).bytes);
    EXPECT_EQ(doc.add(Object(1)), (ObjRef{c.first_added, 0}));
    // Setting a number beyond the next free one moves the counter past it, so the following add
    // gets 101 and leaves 100 alone.
    doc.set(100, 2, Object(2));
    EXPECT_EQ(doc.add(Dict()), (ObjRef{101, 0}));
    EXPECT_EQ(doc.get(101)->kind(), Object::Kind::Dictionary);
    doc.set(7, 0, Object(3));  // below next_number: no change
    EXPECT_EQ(doc.add(Object(4)), (ObjRef{102, 0}));
  }
}

// 4294967295 is the largest 32-bit number, so counting on from the highest number in use would
// wrap around to 0.
TEST(DocumentEditTest, NeverHandsOutANumberInUseWhenTheLastNumberIsTaken) {
  MadePdf pdf = make_pdf(catalog_objects());
  const std::uint64_t object = pdf.bytes.size();
  pdf.bytes += "4294967295 0 obj\n(last)\nendobj\n";
  const std::uint64_t xref = pdf.bytes.size();
  // Appends a second cross-reference section with a single row for the last number. /Prev leads
  // back to the first table, which still supplies objects 1 and 2.
  pdf.bytes += fmt::format(
      "xref\n4294967295 1\n{:010} 00000 n \ntrailer\n<< /Size 3 /Root 1 0 R /Prev {} >>\n"
      "startxref\n{}\n%%EOF\n",
      object, pdf.xref, xref);
  Document doc = open_made(pdf.bytes);
  ASSERT_EQ(doc.get(4294967295u)->as_string()->bytes, "last");
  const auto in_use = doc.object_numbers();
  EXPECT_EQ(in_use, (std::vector<std::uint32_t>{1, 2, 4294967295u}));
  // Nothing is left above the highest number, so additions are taken from the gap after object 2:
  // first 3, then 4.
  EXPECT_EQ(doc.add(Object(1)), (ObjRef{3, 0}));
  EXPECT_EQ(doc.add(Object(2)), (ObjRef{4, 0}));
  // Replacing the last object must not upset the search for a free number: the next add still gets
  // 5, and the check after it shows that the replacement was not overwritten.
  doc.set(4294967295u, 0, Object(3));
  EXPECT_EQ(doc.add(Object(4)), (ObjRef{5, 0}));
  EXPECT_EQ(doc.get(4294967295u)->as_int(), 3);
}

TEST(DocumentEditTest, UpdateDictChangesDictionariesAndStreamDictionariesOnly) {
  Document doc =
      open_made(make_pdf(with(catalog_objects(), {{3, "<< /A 1 >>"},
                                                  {4, "<< /Length 5 >>\nstream\nhello\nendstream"},
                                                  {5, "[1 2]"}}))
                    .bytes);
  // The callback receives the dictionary with its present contents, so /A from the file survives
  // next to the new /B.
  ASSERT_TRUE(doc.update_dict({3, 0}, [](Dict& d) { d.set("B", Object(2)); }).has_value());
  EXPECT_EQ(doc.get(3)->as_dict()->int_value("A"), 1);
  EXPECT_EQ(doc.get(3)->as_dict()->int_value("B"), 2);

  // Keeps a copy of the data view from before the update, to compare with the stream that replaces
  // it.
  const auto before = doc.get(4)->as_stream()->data;
  ASSERT_TRUE(doc.update_dict({4, 0}, [](Dict& d) { d.set("C", Object(3)); }).has_value());
  const auto* stream = doc.get(4)->as_stream();
  EXPECT_EQ(stream->dict.int_value("C"), 3);
  EXPECT_EQ(stream->data.buffer, before.buffer) << "the data stays a view into the file";
  // Beyond sharing the buffer, the view must still cover the same five bytes.
  EXPECT_EQ(stream->data, before);

  // An array and a number that does not exist are refused with the same error, which repeats the
  // generation of the reference as it was passed, such as 3 for object 77.
  for (ObjRef ref : {ObjRef{5, 0}, ObjRef{77, 3}}) {
    auto refused = doc.update_dict(ref, [](Dict& d) { d.set("X", Object(1)); });
    ASSERT_FALSE(refused.has_value());
    EXPECT_EQ(refused.error(), CosError::not_dictionary(ref.num, ref.gen));
    EXPECT_EQ(refused.error().message(), fmt::format("object {} is not a dictionary", ref));
  }
  // Neither 5 nor 77 is listed, so a refused update leaves no edit behind.
  EXPECT_EQ(doc.modified_objects(), (std::vector<std::uint32_t>{3, 4}));
  EXPECT_EQ(doc.parse_count(3), 1u) << "the cache keeps the file's version";
}

TEST(DocumentEditTest, CopiesKeepTheirOwnEditsAndShareTheCaches) {
  Document doc =
      open_made(make_pdf(with(catalog_objects(), {{3, "(three)"}, {4, "(four)"}})).bytes);
  // The clone is taken before the edit, and from then on the two sets of edits are separate.
  Document copy = doc.clone();
  doc.set(3, 0, Object(33));
  EXPECT_EQ(doc.get(3)->as_int(), 33);
  EXPECT_EQ(copy.get(3)->as_string()->bytes, "three");
  // The edited document answers from its edit without parsing, so the single parse comes from the
  // copy reading the file's version.
  EXPECT_EQ(doc.parse_count(3), 1u) << "loaded through the copy, cached for both";

  ASSERT_TRUE(doc.get(4));
  ASSERT_TRUE(copy.get(4));
  // Both documents asked for object 4, and the second request was served from what the first had
  // parsed.
  EXPECT_EQ(doc.parse_count(4), 1u);
  EXPECT_EQ(copy.load_stats().object_parses, doc.load_stats().object_parses);
  EXPECT_EQ(copy.bytes, doc.bytes);
  EXPECT_EQ(copy.xref, doc.xref);

  // Repair notes are not among the shared state: one added to the copy does not reach the
  // original.
  copy.note_repair("only on the copy");
  EXPECT_EQ(copy.notes->size(), 1u);
  EXPECT_TRUE(doc.notes->empty());
}

TEST(DocumentEditTest, FreeSlotHidesTheNumber) {
  Document doc = open_made(make_pdf(with(catalog_objects(), {{3, "(three)"}})).bytes);
  // Writes the edit slot directly, marking object 3 as free with generation 4 although the file
  // still holds it.
  doc.edits[3] = Slot::free(4);
  EXPECT_EQ(doc.object_numbers(), (std::vector<std::uint32_t>{1, 2}));
  // A freed number drops out of the object list but still counts as modified.
  EXPECT_EQ(doc.modified_objects(), std::vector<std::uint32_t>{3});
  EXPECT_EQ(doc.generation(3), 4u);
  EXPECT_TRUE(doc.get(3)->is_null());
  // The edit is consulted before the file, so the object's text is never parsed.
  EXPECT_EQ(doc.parse_count(3), 0u);
}

TEST(DocumentEditTest, ObjectNumbersAndGenerations) {
  auto doc = open_text(corpus_text("qpdf/minimal-1.pdf"));
  ASSERT_TRUE(doc.has_value());
  // Guards the next check: object 2 must lie in an object stream, where the generation is 0 by
  // definition.
  ASSERT_EQ(doc->xref->find(2)->kind, XrefEntry::Kind::Compressed);
  EXPECT_EQ(doc->generation(2), 0u);
  // A number nobody knows also reports generation 0, so this value does not prove that an object
  // exists.
  EXPECT_EQ(doc->generation(900), 0u);
  doc->set(20, 5, Object(1));
  EXPECT_EQ(doc->generation(20), 5u);
  // The number added by set is merged into the ascending list of the file's own numbers.
  EXPECT_EQ(doc->object_numbers(), (std::vector<std::uint32_t>{1, 2, 3, 4, 5, 6, 7, 8, 20}));
}

TEST(DocumentEditTest, NewEmptyDocumentHasACatalogAndAnEmptyPageTree) {
  Document doc = Document::new_empty();
  EXPECT_EQ(doc.root(), (ObjRef{2, 0}));
  // The one trailer entry is the reference that root() returns.
  EXPECT_EQ(doc.trailer.size(), 1u);
  EXPECT_EQ(doc.object_numbers(), (std::vector<std::uint32_t>{1, 2}));
  EXPECT_EQ(doc.next_number, 3u);
  EXPECT_EQ(doc.version, "1.7");
  // There are no file bytes behind this document, yet both of its objects can be read.
  EXPECT_TRUE(doc.bytes->empty());
  EXPECT_EQ(doc.stream_limit, folvex_cos::document::max_stream_limit);
  const auto pages = doc.get(1);
  ASSERT_TRUE(pages->as_dict());
  EXPECT_EQ(pages->as_dict()->name("Type"), std::optional<std::string_view>("Pages"));
  EXPECT_TRUE(pages->as_dict()->get("Kids")->as_array()->empty());
  EXPECT_EQ(pages->as_dict()->int_value("Count"), 0);
  const auto catalog = doc.get(2);
  EXPECT_EQ(catalog->as_dict()->name("Type"), std::optional<std::string_view>("Catalog"));
  // The page tree has number 1 and the catalog number 2, so the catalog points back to a lower
  // number.
  EXPECT_EQ(catalog->as_dict()->reference("Pages"), (ObjRef{1, 0}));
  EXPECT_TRUE(doc.get(3)->is_null());
}

TEST(DocumentEditTest, AdoptCopiesOnlyViewsIntoAnotherFile) {
  Document doc = open_made(
      make_pdf(with(catalog_objects(), {{3, "<< /Length 5 >>\nstream\nhello\nendstream"}})).bytes);
  Document other = open_made(
      make_pdf(with(catalog_objects(), {{3, "<< /Length 5 >>\nstream\nworld\nendstream"}})).bytes);
  // This copy of the object still views the other document's file buffer.
  const Object foreign = *other.get(3);
  const Object adopted = doc.adopt(foreign);
  EXPECT_NE(adopted.as_stream()->data.buffer, other.bytes);
  // The copy holds just the 5 bytes of data. Sharing the foreign buffer instead would tie the
  // object to the whole of the other file.
  EXPECT_EQ(adopted.as_stream()->data.buffer->size(), 5u);
  // Equality goes by content, so moving the data to a new buffer does not make the object
  // different.
  EXPECT_EQ(adopted, foreign);

  const Object own = *doc.get(3);
  // Data that already lies in this document's own file is left where it is.
  EXPECT_EQ(doc.adopt(own).as_stream()->data.buffer, doc.bytes);
  const Object whole(folvex_cos::object::Stream::from_raw(Dict(), std::vector<std::uint8_t>{1, 2}));
  // A stream whose data fills a buffer of its own gains nothing from a copy, so that buffer is
  // kept.
  EXPECT_EQ(doc.adopt(whole).as_stream()->data.buffer, whole.as_stream()->data.buffer);

  const ObjRef added = doc.add(foreign);
  EXPECT_NE(doc.get(added.num)->as_stream()->data.buffer, other.bytes) << "add adopts";
}

}  // namespace
}  // namespace folvex_cos_tests
