// The whole-file writer on small made documents: numbering, what is left out, object streams,
// the header, the trailer and identifier, the date stamp, and the saves it must refuse.
#include <gtest/gtest.h>

#include <algorithm>
#include <span>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "folvex/cos/serialize.h"
#include "writer_test_support.h"

namespace folvex_cos_writer_tests {
namespace {

using folvex_cos::CosError;
using folvex_cos::document::Slot;
using folvex_cos::object::Array;
using folvex_cos::object::Dict;
using folvex_cos::object::Object;
using folvex_cos::object::ObjRef;
using folvex_cos::object::PdfString;
using folvex_cos_tests::make_pdf;
using folvex_cos_tests::PdfObject;

// A catalog with pages and outlines, an information dictionary, a page with content and an
// annotation whose popup is missing, and an orphan page nobody refers to.
std::string small_document() {
  // Number 7 is unused and 77 is never defined, so the source numbering has a gap and /Popup
  // dangles. Object 5 points at the page tree, but a reference going out of an object does not
  // make that object reachable. /Private sits in the trailer itself, where only known entries
  // should survive.
  return make_pdf({{1, "<< /Type /Catalog /Pages 2 0 R /Outlines 9 0 R >>"},
                   {2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>"},
                   {3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Contents 4 0 R "
                       "/Annots [8 0 R] >>"},
                   {4, "<< /Length 23 >>\nstream\n0 0 1 rg 0 0 50 50 re f\nendstream"},
                   {5, "<< /Type /Page /Parent 2 0 R /Orphan true >>"},
                   {6, "<< /Title (t) >>"},
                   {8, "<< /Type /Annot /Subtype /Square /Rect [0 0 9 9] /P 3 0 R "
                       "/Popup 77 0 R >>"},
                   {9, "<< /Type /Outlines /Count 0 >>"}},
                  "/Root 1 0 R /Info 6 0 R /Private (dropped)")
      .bytes;
}

// The walk renumbers by discovery, so source objects 1, 6, 2, 9, 3, 4 and 8 become 1 to 7 in that
// order. The expected texts pin both the new numbers and the rewritten references inside each
// object.
TEST(WholeFileWriterTest, NumbersBreadthFirstAndLeavesOutWhatNothingReaches) {
  const Document doc = open_or_fail(small_document());
  const std::string out = written(writer::write_full(doc, options(false)));

  // Catalog, information, then the catalog's references in order, then theirs.
  const std::vector<std::string> expected = {
      "1 0 obj\n<</Type /Catalog/Pages 3 0 R/Outlines 4 0 R>>\nendobj\n",
      "2 0 obj\n<</Title (t)>>\nendobj\n",
      "3 0 obj\n<</Type /Pages/Kids [5 0 R]/Count 1>>\nendobj\n",
      "4 0 obj\n<</Type /Outlines/Count 0>>\nendobj\n",
      "5 0 obj\n<</Type /Page/Parent 3 0 R/MediaBox [0 0 200 200]/Contents 6 0 R/Annots [7 0 R]>>"
      "\nendobj\n",
      "6 0 obj\n<</Length 23>>\nstream\n0 0 1 rg 0 0 50 50 re f\nendstream\nendobj\n",
      "7 0 obj\n<</Type /Annot/Subtype /Square/Rect [0 0 9 9]/P 5 0 R/Popup null>>\nendobj\n",
  };
  // Each search starts where the previous match ended, so the loop checks the order of the objects
  // in the file as well as their text.
  std::size_t at = 0;
  for (const auto &object : expected) {
    SCOPED_TRACE(object);
    const auto found = out.find(object, at);
    ASSERT_NE(found, std::string::npos);
    at = found + object.size();
  }
  EXPECT_EQ(out.find("Orphan"), std::string::npos);
  // Seven objects are reachable, so an eighth would mean that the orphan page or the missing popup
  // had been given a number. The popup's reference became a plain null instead.
  EXPECT_EQ(out.find("8 0 obj"), std::string::npos);
  EXPECT_EQ(out.find("Private"), std::string::npos);
  // The table has eight rows: the free row of object 0 and one for each of the seven objects.
  // /Size is therefore 8, the highest number plus one.
  EXPECT_NE(out.find("xref\n0 8\n0000000000 65535 f \n"), std::string::npos);
  EXPECT_NE(out.find("trailer\n<</Root 1 0 R/Info 2 0 R/ID ["), std::string::npos);
  EXPECT_NE(out.find("/Size 8>>\nstartxref\n"), std::string::npos);

  const Checked check = qpdf_check(out);
  EXPECT_EQ(check.exit_code, 0) << check.report;
}

// Saving takes the document as const input. The information dictionary is object 6, the one that
// the date stamp has to change, so the stamp must land in a copy and not in the pending edit.
TEST(WholeFileWriterTest, NeverChangesTheDocumentItWrites) {
  Document doc = open_or_fail(small_document());
  doc.set(6, 0, Object(Dict{}));
  const Dict trailer_before = doc.trailer;
  const auto next_before = doc.next_number;
  // Both saves use the same document, so anything left behind by the first would show up in the
  // checks after either pass: the trailer, the next free number and the single edit.
  for (const bool streams : {false, true}) {
    written(writer::write_full(doc, options(streams, "D:20240101000000Z")));
    EXPECT_EQ(doc.trailer, trailer_before);
    EXPECT_EQ(doc.next_number, next_before);
    ASSERT_EQ(doc.edits.size(), 1u);
    EXPECT_EQ(*doc.edits.at(6).object, Object(Dict{}));
  }
}

// Object streams came with PDF 1.5, so asking for them raises 1.4 to 1.5. Versions that already
// allow them are kept, and without object streams 1.3 and 1.4 stay as they are.
TEST(WholeFileWriterTest, HeaderVersionFollowsTheSourceAndObjectStreams) {
  struct Case {
    std::string header;
    bool object_streams;
    std::string expected;
  };
  const std::vector<Case> cases = {
      {"%PDF-1.4", true, "%PDF-1.5\n"},  {"%PDF-1.4", false, "%PDF-1.4\n"},
      {"%PDF-1.7", true, "%PDF-1.7\n"},  {"%PDF-2.0", true, "%PDF-2.0\n"},
      {"%PDF-1.3", false, "%PDF-1.3\n"}, {"%PDF-1.6", true, "%PDF-1.6\n"},
  };
  std::string base = make_pdf(folvex_cos_tests::catalog_objects()).bytes;
  for (const Case &c : cases) {
    SCOPED_TRACE(fmt::format("{} {}", c.header, c.object_streams));
    std::string source = base;
    // Every header in the table is eight characters long, so the replacement keeps the file's
    // length and the byte offsets in its cross-reference table still hold.
    source.replace(0, 8, c.header);
    const Document doc = open_or_fail(source);
    const std::string out = written(writer::write_full(doc, options(c.object_streams)));
    // The six extra characters are the percent sign, four bytes above 127 and the line feed. That
    // second line is the customary mark telling transfer tools that the file is binary.
    EXPECT_EQ(out.substr(0, c.expected.size() + 6), c.expected + "%\xE2\xE3\xCF\xD3\n");
  }
}

// 250 small objects and one stream: the stream is written directly (numbered 4 in the walk), the
// others go into three object streams of 100, 100 and 50 numbered after all 251 objects (252 to
// 254), and the cross-reference stream is 255.
TEST(WholeFileWriterTest, PacksSmallObjectsIntoStreamsOfAHundred) {
  std::vector<PdfObject> objects = {
      {1, "<< /Type /Catalog /Pages 2 0 R /Extra 3 0 R /Data 4 0 R >>"},
      {2, "<< /Type /Pages /Kids [] /Count 0 >>"},
      {4, "<< /Length 5 >>\nstream\nhello\nendstream"}};
  std::string extra = "[";
  // Objects 5 to 251 are listed in rising order in object 3, which the walk reaches after the
  // catalog's own references. Source numbers and new numbers therefore coincide here, and each
  // /Value equals the number of its object.
  for (std::uint32_t n = 5; n <= 251; ++n) {
    objects.push_back({n, fmt::format("<< /Value {} >>", n)});
    extra += fmt::format(" {} 0 R", n);
  }
  objects.push_back({3, extra + " ]"});
  const Document doc = open_or_fail(make_pdf(objects).bytes);
  const std::string out = written(writer::write_full(doc, options(true)));

  // Keys are the numbers of the object streams, values the count of objects inside. Objects 1, 2,
  // 3 and 5 to 251 make 250, hence 100, 100 and 50; object 4 is a stream, and the format forbids
  // putting a stream inside an object stream.
  EXPECT_EQ(qpdf_object_streams(out), (std::map<unsigned, int>{{252, 100}, {253, 100}, {254, 50}}));
  EXPECT_NE(out.find("4 0 obj\n<</Length 5>>\nstream\nhello\nendstream"), std::string::npos);
  EXPECT_NE(out.find("255 0 obj\n<<"), std::string::npos);
  // The cross-reference stream lists itself too, so /Size is 255 + 1. The old style table must be
  // absent, as the stream takes its place.
  EXPECT_NE(out.find("/Type /XRef/Size 256/W [1 "), std::string::npos);
  EXPECT_EQ(out.find("\nxref\n"), std::string::npos);
  const Checked check = qpdf_check(out);
  EXPECT_EQ(check.exit_code, 0) << check.report;

  // Our own reader sees the same objects behind the new numbers.
  const Document reread = open_or_fail(out);
  const auto catalog = trailer_target(reread, "Root");
  const auto extra_ref = catalog.as_dict()->reference("Extra");
  ASSERT_TRUE(extra_ref.has_value());
  const auto list = reread.get(extra_ref->num);
  // Numbers 5 to 251 are 247 references. The last one must lead to the value 251, which fails if
  // an object's index inside its stream is wrong, even when the counts are right.
  ASSERT_EQ(list->as_array()->size(), 247u);
  const auto last = reread.get(list->as_array()->back().as_ref()->num);
  EXPECT_EQ(last->as_dict()->int_value("Value"), 251);
}

// Objects stream data is bounded too: a stream closes before its data would reach 8 MiB.
TEST(WholeFileWriterTest, ClosesAnObjectStreamBeforeEightMebibytes) {
  // Here size, not the limit of a hundred objects, has to close the stream. Two strings take
  // 6,291,456 bytes; a third would bring that to 9,437,184, above the limit of 8,388,608.
  Document doc = Document::new_empty();
  const std::string big(3 * 1024 * 1024, 'x');
  // The catalog of a new document is object 2. The test edits a copy and stores it back with set,
  // because the strings must first be added to obtain the references that /Big holds.
  Dict catalog = *doc.get(2)->as_dict();
  Array refs;
  for (int i = 0; i < 3; ++i)
    refs.emplace_back(doc.add(Object::string(big)));
  catalog.set("Big", Object(std::move(refs)));
  doc.set(2, 0, Object(std::move(catalog)));
  const std::string out = written(writer::write_full(doc, options(true)));
  // Catalog, page tree and two big strings fill the first stream; the third string starts the
  // second.
  EXPECT_EQ(qpdf_object_streams(out), (std::map<unsigned, int>{{6, 4}, {7, 1}}));
  const Checked check = qpdf_check(out);
  EXPECT_EQ(check.exit_code, 0) << check.report;
}

TEST(WholeFileWriterTest, StreamLengthsAreWrittenDirectlyAndDataIsCopiedAsStored) {
  const std::string raw = "x\x9c\x01\x02\x00\xfd\xff"
                          "ab\x01\x26\x00\xc4";
  // Object 3 gives its /Length as a reference to object 4, which holds the number. The writer has
  // to look that up and put the number itself into the stream's dictionary.
  const Document doc = open_or_fail(
      make_pdf(
          {{1, "<< /Type /Catalog /Pages 2 0 R /Data 3 0 R >>"},
           {2, "<< /Type /Pages /Kids [] /Count 0 >>"},
           {3, fmt::format("<< /Filter /FlateDecode /Length 4 0 R >>\nstream\n{}\nendstream", raw)},
           {4, fmt::format("{}", raw.size())}})
          .bytes);
  // A stream is written as an object of its own in both modes, so the same text is expected
  // whether or not the other objects are packed.
  for (const bool streams : {false, true}) {
    SCOPED_TRACE(streams);
    const std::string out = written(writer::write_full(doc, options(streams)));
    // /Filter must still be there and the data must follow byte for byte, which rules out decoding
    // or compressing it again on the way.
    EXPECT_NE(out.find(fmt::format("<</Filter /FlateDecode/Length {}>>\nstream\n{}\nendstream",
                                   raw.size(), raw)),
              std::string::npos);
    const Checked check = qpdf_check(out);
    EXPECT_EQ(check.exit_code, 0) << check.report;
  }
}

// The identifier a trailer without a usable /ID gets: a hash of sampled source bytes.
std::string derived_id(std::string_view source) {
  // This repeats the writer's calculation independently, so a change to the sampling, the
  // constants or the order of bytes there has to be made here as well.
  std::uint64_t h = writer::standard_id_seed ^ 0xcbf29ce484222325;
  // The unsigned parameter matters: a negative char would be sign-extended and flip the upper bits
  // of the 64-bit state.
  auto take = [&](unsigned char byte) { h = (h ^ byte) * 0x100000001b3; };
  const std::size_t n = source.size();
  // Sources of 4096 bytes or more are sampled at a step of n / 4096. A source of 8191 bytes still
  // has step 1 and gives every byte; at 8192 the step is 2 and 4096 bytes are taken. The branch
  // also keeps the step from being 0, with which the loop would not end.
  if (n < 4096) {
    for (unsigned char c : source)
      take(c);
  } else {
    for (std::size_t at = 0; at < n; at += n / 4096)
      take(static_cast<unsigned char>(source[at]));
  }
  // The last 64 bytes are mixed in from the end backwards, even if they were taken before. The
  // minimum stops the index from running below 0 in a shorter source.
  for (std::size_t i = 0; i < std::min<std::size_t>(64, n); ++i) {
    take(static_cast<unsigned char>(source[n - 1 - i]));
  }
  // The two shifts add up to 64, so this rotates the hash left by 29 bits before the
  // multiplication. Together the two values print as 32 hexadecimal digits, an identifier of 16
  // bytes.
  const std::uint64_t second = ((h << 29) | (h >> 35)) * 0x9e3779b97f4a7c15;
  return fmt::format("{:016X}{:016X}", h, second);
}

TEST(WholeFileWriterTest, KeepsAPairedIdAndDerivesAMissingOne) {
  struct Case {
    std::string name;
    std::string id_entry; // as it stands in the source trailer
    std::string expected; // "" for the derived identifier
  };
  // Only an array of two strings counts as usable and is carried over with its spelling intact. An
  // array of one element or a bare string is replaced just as if the entry were absent.
  const std::vector<Case> cases = {
      {"two strings", "/ID [<0A0B0C> (plain)]", "/ID [<0A0B0C> (plain)]"},
      {"absent", "", ""},
      {"one element", "/ID [<0A0B0C>]", ""},
      {"not an array", "/ID (x)", ""},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    // Long enough that the hash samples the file rather than taking every byte.
    std::vector<PdfObject> objects = folvex_cos_tests::catalog_objects();
    // With 9000 characters in one string the source exceeds 8192 bytes, so the sampling step is at
    // least 2.
    objects.push_back({3, "(" + std::string(9000, 'p') + ")"});
    const std::string source = make_pdf(objects, "/Root 1 0 R " + c.id_entry).bytes;
    const Document doc = open_or_fail(source);
    for (const bool streams : {false, true}) {
      const std::string out = written(writer::write_full(doc, options(streams)));
      const std::string id = derived_id(source);
      // A derived identifier fills both places of the array. It depends on the source bytes and
      // not on the output, so both modes must give the same one.
      const std::string expected =
          c.expected.empty() ? fmt::format("/ID [<{}> <{}>]", id, id) : c.expected;
      EXPECT_NE(out.find(expected), std::string::npos) << out.substr(out.size() - 300);
    }
  }
}

// A new document has no source bytes to tell it from another one. Two with equal content must
// nevertheless be saved with different identifiers.
TEST(WholeFileWriterTest, NewDocumentsGetIdentifiersOfTheirOwn) {
  const Document first = Document::new_empty();
  const Document second = Document::new_empty();
  for (const bool streams : {false, true}) {
    SCOPED_TRACE(streams);
    const std::string a = written(writer::write_full(first, options(streams)));
    const std::string b = written(writer::write_full(second, options(streams)));
    const Document reread_a = open_or_fail(a);
    const Document reread_b = open_or_fail(b);
    const Object *id_a = reread_a.trailer.get("ID");
    const Object *id_b = reread_b.trailer.get("ID");
    ASSERT_TRUE(id_a && id_b);
    // The format asks for a pair of strings, and 16 bytes is the same length that a derived
    // identifier has.
    ASSERT_EQ(id_a->as_array()->size(), 2u);
    EXPECT_EQ(id_a->as_array()->at(0).as_string()->bytes.size(), 16u);
    EXPECT_NE(*id_a, *id_b);
    for (const std::string *out : {&a, &b}) {
      const Checked check = qpdf_check(*out);
      EXPECT_EQ(check.exit_code, 0) << check.report;
    }
  }
}

// A missing catalog has to be reported before any output exists. The four cases break it in
// different places: the object's slot, its value, the trailer entry, and the rule that /Root must
// be a reference and not a dictionary.
TEST(WholeFileWriterTest, RefusesToWriteAFileWithoutItsCatalog) {
  const std::string message =
      "syntax error at byte 0: the document catalog could not be read; nothing was written";
  struct Case {
    std::string name;
    void (*change)(Document &);
  };
  const std::vector<Case> cases = {
      {"catalog deleted", [](Document &d) { d.edits[1] = Slot::free(1); }},
      {"catalog replaced by null", [](Document &d) { d.set(1, 0, Object()); }},
      {"no /Root", [](Document &d) { d.trailer.remove("Root"); }},
      {"direct /Root", [](Document &d) { d.trailer.set("Root", Object(Dict{})); }},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    // Each change damages the document, so every case opens a new one. The date is passed so that
    // stamping the information dictionary cannot hide or precede the refusal.
    Document doc = open_or_fail(small_document());
    c.change(doc);
    for (const bool streams : {false, true}) {
      const auto result = writer::write_full(doc, options(streams, "D:20240101000000Z"));
      ASSERT_FALSE(result.has_value());
      EXPECT_EQ(result.error().message(), message);
    }
  }
}

// The stamp has three starting points: a referenced dictionary whose old date is replaced, no
// dictionary at all, so that one is created, and a dictionary placed directly in the trailer,
// whose entries must be kept.
TEST(WholeFileWriterTest, StampsTheModificationDate) {
  const std::string date = "D:20240229123456Z";
  struct Case {
    std::string name;
    std::string trailer;
    std::vector<std::pair<std::string, std::string>> expected; // information entries
  };
  const std::vector<Case> cases = {
      {"information dictionary", "/Root 1 0 R /Info 3 0 R", {{"Title", "kept"}, {"ModDate", date}}},
      {"no information", "/Root 1 0 R", {{"ModDate", date}}},
      {"direct information",
       "/Root 1 0 R /Info << /Author (me) >>",
       {{"Author", "me"}, {"ModDate", date}}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<PdfObject> objects = folvex_cos_tests::catalog_objects();
    // Only the first case's trailer refers to this object. In the other two its title must not
    // leak into the result, which the check on the number of entries would catch.
    objects.push_back({3, "<< /Title (kept) /ModDate (D:19990101000000Z) >>"});
    const Document doc = open_or_fail(make_pdf(objects, c.trailer).bytes);
    for (const bool streams : {false, true}) {
      const Document reread =
          open_or_fail(written(writer::write_full(doc, options(streams, date))));
      const Object info = trailer_target(reread, "Info");
      ASSERT_NE(info.as_dict(), nullptr);
      ASSERT_EQ(info.as_dict()->size(), c.expected.size());
      for (const auto &[key, value] : c.expected) {
        const Object *found = info.as_dict()->get(key);
        ASSERT_NE(found, nullptr) << key;
        EXPECT_EQ(found->as_string()->bytes, value);
      }
    }
  }
}

// With no date to stamp, nothing has to touch the information dictionary, yet one held directly in
// the trailer must still reach the output.
TEST(WholeFileWriterTest, DirectInformationSurvivesAWriteWithoutADate) {
  std::vector<PdfObject> objects = folvex_cos_tests::catalog_objects();
  const Document doc =
      open_or_fail(make_pdf(objects, "/Root 1 0 R /Info << /Author (me) >>").bytes);
  const Document reread = open_or_fail(written(writer::write_full(doc, options(false))));
  const Object info = trailer_target(reread, "Info");
  ASSERT_NE(info.as_dict(), nullptr);
  EXPECT_EQ(info.as_dict()->get("Author")->as_string()->bytes, "me");
}

// The walk tells objects apart by number and generation together. /A takes 3, /B asks for
// generation 1 and gets 4, and /C repeats the first reference and shares 3. The lookup goes by
// number, so the string is written twice.
TEST(WholeFileWriterTest, ReferencesWithAnotherGenerationAreOtherObjects) {
  const Document doc =
      open_or_fail(make_pdf({{1, "<< /Type /Catalog /Pages 2 0 R /A 3 0 R /B 3 1 R /C 3 0 R >>"},
                             {2, "<< /Type /Pages /Kids [] /Count 0 >>"},
                             {3, "(shared)"}})
                       .bytes);
  const std::string out = written(writer::write_full(doc, options(false)));
  EXPECT_NE(out.find("/A 3 0 R/B 4 0 R/C 3 0 R"), std::string::npos);
  EXPECT_NE(out.find("3 0 obj\n(shared)"), std::string::npos);
  EXPECT_NE(out.find("4 0 obj\n(shared)"), std::string::npos);
}

// Data of more than 64 KiB is handed out where the document holds it, between the bytes the
// writer made; the offsets of what follows count it.
TEST(WholeFileWriterTest, LargeStreamDataIsAPieceOfItsOwnViewedInTheDocument) {
  Document doc = Document::new_empty();
  std::vector<std::string> data;
  // The limit is 65,536 bytes, so the first and third sizes lie above it and 100 lies below. Each
  // block is filled with its own letter, a, b or c, so that mixed up data would be noticed.
  for (const std::size_t size : {300'000U, 100U, 70'000U})
    data.emplace_back(size, static_cast<char>('a' + data.size()));
  Dict catalog = *doc.get(2)->as_dict();
  Array refs;
  std::vector<const std::uint8_t *> held;
  for (const std::string &bytes : data) {
    const std::span<const std::uint8_t> raw(reinterpret_cast<const std::uint8_t *>(bytes.data()),
                                            bytes.size());
    const ObjRef ref = doc.add(Object(folvex_cos::object::Stream::from_raw(Dict(), raw)));
    // The address is taken from the document after the data was added, not from the local string.
    // The comparison below relies on later edits leaving those bytes in place.
    held.push_back(doc.get(ref.num)->as_stream()->data.view().data());
    refs.emplace_back(ref);
  }
  catalog.set("Data", Object(std::move(refs)));
  doc.set(2, 0, Object(std::move(catalog)));
  for (const bool streams : {false, true}) {
    SCOPED_TRACE(streams);
    auto file = writer::write_full_pieces(doc, options(streams));
    ASSERT_TRUE(file.has_value()) << file.error().message();
    // This compares addresses, not contents: a piece counts only if it begins exactly at the
    // document's own bytes, so a copy with equal data would not pass.
    auto viewed = [&](const std::uint8_t *at) {
      return std::ranges::any_of(file->pieces, [at](auto piece) { return piece.data() == at; });
    };
    EXPECT_TRUE(viewed(held[0]));
    EXPECT_FALSE(viewed(held[1]));  // small data is copied with its object
    EXPECT_TRUE(viewed(held[2]));
    // The size is read first because joined consumes the file it is called on. It must equal the
    // number of bytes that joining really yields.
    const std::uint64_t size = file->size();
    const Buffer joined = std::move(*file).joined();
    EXPECT_EQ(joined.size(), size);
    const std::string out = text_of(joined);
    const Checked check = qpdf_check(out);
    EXPECT_EQ(check.exit_code, 0) << check.report;
    const Document back = open_or_fail(out);
    // The writer renumbers, so the catalog is found through the trailer and not by its old number
    // 2.
    const Array *read = back.get(back.trailer.reference("Root")->num)->as_dict()->get("Data")->as_array();
    ASSERT_NE(read, nullptr);
    ASSERT_EQ(read->size(), data.size());
    for (std::size_t i = 0; i < data.size(); ++i) {
      const auto got = back.get(read->at(i).as_ref()->num)->as_stream()->data.view();
      EXPECT_EQ(std::string(got.begin(), got.end()), data[i]);
    }
  }
}

} // namespace
} // namespace folvex_cos_writer_tests
