// Loading objects: the lookup order, the loading chain with its retries and its one scan for
// object headers, /Length references, the cycle guard, object streams and the bounded reader.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "document_test_util.h"
#include "folvex/filters/filters.h"

namespace folvex_cos_tests {
namespace document_load_test {

using folvex_cos::CosError;
using folvex_cos::document::XrefEntry;
using folvex_cos::document::XrefIndex;
using folvex_cos::document::XrefMap;
using folvex_cos::object::Object;
using folvex_cos::object::ObjRef;

// A failed opening is reported with its error text and then replaced by a default Document.
// Opening may itself load objects, so tests that count work compare with a value taken afterwards
// or allow for it.
Document open_made(const std::string& text) {
  auto doc = open_text(text);
  EXPECT_TRUE(doc.has_value()) << doc.error().message();
  return doc ? std::move(*doc) : Document();
}

// Rewrites the table row of num (a file from make_pdf) to state another offset.
void set_row(MadePdf& pdf, std::uint32_t num, std::uint64_t offset) {
  // Skips the five bytes of the xref line, then the subsection line up to its newline, which gives
  // the start of row 0.
  const std::size_t rows = pdf.bytes.find('\n', pdf.xref + 5) + 1;
  // Rows are 20 bytes long and begin with a ten-digit offset, so row 3 starts 60 bytes in. Ten
  // digits replace ten digits, which keeps every other offset in the file valid.
  pdf.bytes.replace(rows + std::size_t{num} * 20, 10, fmt::format("{:010}", offset));
}

// Returns the stored, undecoded bytes. The handle stays in a local variable so that the object
// outlives the view read from it, and a non-stream gives a text that stands out in a failed
// comparison.
std::string stream_data(const Document& doc, std::uint32_t num) {
  const auto object = doc.get(num);
  const auto* stream = object->as_stream();
  if (!stream) return "(not a stream)";
  const auto view = stream->data.view();
  return {view.begin(), view.end()};
}

// Adds entries to a document's index, for objects the table cannot describe.
void add_entries(Document& doc, const XrefMap& extra) {
  // The index is held as const, so it is copied into a map, changed there and replaced as a whole.
  // An entry given here overrides one the file already has for that number.
  XrefMap entries(doc.xref->begin(), doc.xref->end());
  for (const auto& [num, entry] : extra) entries.insert_or_assign(num, entry);
  doc.xref = std::make_shared<const XrefIndex>(entries);
}

TEST(DocumentLoadTest, AbsentAndFreeNumbersLoadAsCachedNull) {
  auto objects = catalog_objects();
  objects.push_back({5, "(five)"});  // 3 and 4 are free rows of the table
  Document doc = open_made(make_pdf(objects).bytes);
  // Number 3 has a free row in the table, while 99 has no row at all; neither is an error.
  for (std::uint32_t num : {3u, 99u}) {
    SCOPED_TRACE(num);
    auto first = doc.try_get(num);
    ASSERT_TRUE(first.has_value());
    EXPECT_TRUE((*first)->is_null());
    auto again = doc.try_get(num);
    // The two handles are compared, so a second null object created for the same number would not
    // pass.
    EXPECT_EQ(*again, *first) << "answered from the cache";
    EXPECT_EQ(doc.parse_count(num), 1u);
  }
}

TEST(DocumentLoadTest, ResolvesLengthReferences) {
  struct Case {
    const char* name;
    std::string length;  // the /Length value of object 3
    std::string data;    // what the stream holds
  };
  // A length is used only if the data really ends there. Object 6 says 3, which would cut hello
  // world to hel, so the reader looks for endstream instead; object 4 says 5, which fits hello
  // exactly. In the first case the length refers to the stream being loaded and must not recurse
  // without end.
  const std::vector<Case> cases = {
      {"to the object itself: endstream search", "3 0 R", "hello world"},
      {"to a right value", "4 0 R", "hello"},
      {"to a wrong value: endstream search", "6 0 R", "hello world"},
      {"to a missing object: endstream search", "40 0 R", "hello world"},
      {"to a real with no fraction", "7 0 R", "hello"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto objects = catalog_objects();
    objects.push_back(
        {3, fmt::format("<< /Length {} >>\nstream\n{}\nendstream", c.length, c.data)});
    // These three objects are present in every case, and 40 is left out on purpose to be the
    // missing one.
    objects.push_back({4, "5"});
    objects.push_back({6, "3"});
    objects.push_back({7, "5.0"});
    Document doc = open_made(make_pdf(objects).bytes);
    EXPECT_EQ(stream_data(doc, 3), c.data);
  }
}

TEST(DocumentLoadTest, LengthsFoundForOneDocumentAreNotUsedForAnother) {
  // The same numbers in two files with different lengths, loaded one after the other.
  for (const auto& [length, data] : {std::pair{"5", "hello"}, std::pair{"11", "hello world"}}) {
    auto objects = catalog_objects();
    objects.push_back({3, fmt::format("<< /Length 4 0 R >>\nstream\n{}\nendstream", data)});
    // Object 4 is 5 in the first file and 11 in the second, so a length remembered by number alone
    // would be wrong for the second.
    objects.push_back({4, length});
    Document doc = open_made(make_pdf(objects).bytes);
    EXPECT_EQ(stream_data(doc, 3), data);
  }
}

TEST(DocumentLoadTest, ThirtyThirdNestedLoadIsRefused) {
  // Object n is a stream whose /Length is object n + 1; loading 3 nests the loads of 4, 5, ...
  auto objects = catalog_objects();
  // Makes a chain of 38 streams, long enough to pass the limit of 32 nested loads before it
  // reaches the plain number in object 41.
  for (std::uint32_t n = 3; n <= 40; ++n) {
    objects.push_back({n, fmt::format("<< /Length {} 0 R >>\nstream\nabc\nendstream", n + 1)});
  }
  objects.push_back({41, "3"});
  Document doc = open_made(make_pdf(objects).bytes);
  ASSERT_TRUE(doc.try_get(3).has_value());
  // 3 to 34 are 32 nested loads; the 33rd, of 35, was refused, so 34 found its end by searching.
  EXPECT_EQ(doc.parse_count(34), 1u);
  // The refused load leaves nothing in the cache, neither a null nor an error, which is why 35 can
  // still load later.
  EXPECT_EQ(doc.parse_count(35), 0u);
  // Here the length reference leads to another stream, not to a number, so even the loads within
  // the limit have to find their end by searching.
  for (std::uint32_t n = 3; n <= 34; ++n) EXPECT_EQ(stream_data(doc, n), "abc") << n;
  // On its own, 35 loads.
  EXPECT_EQ(stream_data(doc, 35), "abc");
}

TEST(DocumentLoadTest, ObjectStreamHoldingItselfIsACycle) {
  Document doc = open_made(make_pdf(catalog_objects()).bytes);
  // The entry places object 5 inside object stream 5, so loading it first requires loading itself.
  add_entries(doc, {{5, XrefEntry::compressed(5, 0)}});
  auto loaded = doc.try_get(5);
  ASSERT_FALSE(loaded.has_value());
  EXPECT_EQ(loaded.error(), CosError::syntax("reference cycle while loading object 5", 0));
  // A load that ends in a cycle is not cached.
  EXPECT_EQ(doc.parse_count(5), 0u);
  // try_get reports the error, whereas get turns it into null.
  EXPECT_TRUE(doc.get(5)->is_null());
}

TEST(DocumentLoadTest, MisplacedObjectIsFoundByItsLastHeader) {
  struct Case {
    const char* name;
    bool appended_copy;    // a later header for object 3 after the end of the file
    std::uint64_t offset;  // what the table states (0: object 2's header)
    std::string expected;
  };
  const std::vector<Case> cases = {
      {"offset of another object's header", false, 0, "(three)"},
      {"offset past the end of the file", false, 1u << 20, "(three)"},
      {"later copy wins", true, 0, "(later)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto objects = catalog_objects();
    objects.push_back({3, "(three)"});
    MadePdf pdf = make_pdf(objects);
    // An offset of 0 stands for the header of object 2, a valid header with the wrong number. The
    // other value, 1048576, lies far beyond the end of this small file.
    set_row(pdf, 3, c.offset ? c.offset : pdf.offsets[2]);
    // The copy goes after the end-of-file marker and is not in the table. It is found because the
    // scan takes the last header for a number, not the first.
    if (c.appended_copy) pdf.bytes += "3 0 obj\n(later)\nendobj\n";
    Document doc = open_made(pdf.bytes);
    auto loaded = doc.try_get(3);
    ASSERT_TRUE(loaded.has_value()) << loaded.error().message();
    // Drops the parentheses around the expected string: (three) has 7 characters, and the 5 from
    // position 1 are three.
    EXPECT_EQ((*loaded)->as_string()->bytes, c.expected.substr(1, c.expected.size() - 2));
  }
}

TEST(DocumentLoadTest, ObjectWithNoHeaderAnywhereIsMissingAndNotCached) {
  auto objects = catalog_objects();
  objects.push_back({3, "(three)"});
  MadePdf pdf = make_pdf(objects);
  set_row(pdf, 3, pdf.offsets[2]);
  // Changes one digit in place, so no other offset moves. Object 3 now has no header in the file,
  // and its row points at object 2.
  pdf.bytes.replace(pdf.offsets[3], 1, "4");  // its header now carries another number
  Document doc = open_made(pdf.bytes);
  // The second round shows that the failure is worked out again with the same result, not stored
  // as a null.
  for (int attempt = 0; attempt < 2; ++attempt) {
    auto loaded = doc.try_get(3);
    ASSERT_FALSE(loaded.has_value());
    EXPECT_EQ(loaded.error(), CosError::missing(3));
    EXPECT_EQ(loaded.error().message(), "object 3 is missing");
    EXPECT_EQ(doc.parse_count(3), 0u);
  }
  EXPECT_TRUE(doc.get(3)->is_null());
}

TEST(DocumentLoadTest, OneHeaderScanServesEveryMisplacedObjectOfTheFamily) {
  // Every offset of the table is wrong, the catalog's included; each object has to be found by
  // the header search, and the file is scanned once for the whole family: loading n objects
  // costs one pass over the file, not n.
  constexpr std::uint32_t count = 3000;
  auto objects = catalog_objects();
  for (std::uint32_t n = 3; n <= count; ++n) {
    // Each object carries its own number in /N, so a header matched to the wrong object would show
    // up below.
    objects.push_back({n, fmt::format("<< /N {} /Data (object {}) >>", n, n)});
  }
  MadePdf pdf = make_pdf(objects);
  // Even numbers point inside their own header, odd ones past the end of the file.
  for (const auto& [num, offset] : pdf.offsets) {
    // Both kinds of wrong offset are covered: object 4's row points three bytes into its header,
    // object 5's row 1000 bytes past the end. The replacements keep the file size constant, so the
    // limit is the same for every row.
    set_row(pdf, num, num % 2 == 0 ? offset + 3 : pdf.bytes.size() + 1000);
  }

  Document doc = open_made(pdf.bytes);
  // Finding objects through the header scan is not recorded as a repair.
  EXPECT_TRUE(doc.notes->empty());
  EXPECT_EQ(doc.load_stats().header_scans, 1u);  // the catalog check needed it
  for (std::uint32_t n = 3; n <= count; ++n) {
    auto loaded = doc.try_get(n);
    ASSERT_TRUE(loaded.has_value()) << n;
    ASSERT_EQ((*loaded)->as_dict()->int_value("N"), n);
  }
  Document copy = doc.clone();
  EXPECT_TRUE(copy.get(count)->as_dict());
  auto reader = doc.object_reader();
  // The reader keeps objects in a cache of its own and so has to load them again, but it takes
  // their positions from the scan already made.
  for (std::uint32_t n = 1; n <= count; ++n) ASSERT_FALSE(reader.get(n)->is_null()) << n;
  EXPECT_EQ(doc.load_stats().header_scans, 1u);
  // The reader's document reports the same single scan, so the count belongs to the family and not
  // to one copy.
  EXPECT_EQ(reader.document().load_stats().header_scans, 1u);

  // Another opening of the same bytes is another family with its own scan.
  Document other = open_made(pdf.bytes);
  EXPECT_EQ(other.load_stats().header_scans, 1u);
}

// An object stream at number 5 holding the given table and objects, uncompressed.
PdfObject object_stream(std::uint32_t num, std::string_view dict, std::string_view data) {
  // /Length is computed from the data, so callers pass just /N, /First and whatever else the
  // dictionary needs.
  return {num, fmt::format("<< /Type /ObjStm {} /Length {} >>\nstream\n{}\nendstream", dict,
                           data.size(), data)};
}

TEST(DocumentLoadTest, CompressedObjectsAreFoundInTheirStreamsTable) {
  auto objects = catalog_objects();
  // The table part is 10 bytes long, which is /First. Offsets count from there: (ten) and the
  // space after it take 6 bytes, so object 11 starts at 6.
  objects.push_back(object_stream(5, "/N 2 /First 10", "10 0 11 6 (ten) (eleven)"));
  Document doc = open_made(make_pdf(objects).bytes);
  add_entries(doc, {{10, XrefEntry::compressed(5, 1)},  // index names object 11
                    {11, XrefEntry::compressed(5, 1)},
                    {12, XrefEntry::compressed(5, 0)}});  // not in the table
  // The entry's index is wrong for object 10, since position 1 holds 11. The object's number in
  // the table decides, so the right string comes back.
  EXPECT_EQ(doc.get(10)->as_string()->bytes, "ten");
  EXPECT_EQ(doc.get(11)->as_string()->bytes, "eleven");
  // Index 0 exists in the stream but belongs to object 10. Object 12 is reported missing rather
  // than given someone else's content.
  auto missing = doc.try_get(12);
  ASSERT_FALSE(missing.has_value());
  EXPECT_EQ(missing.error().message(), "object 12 is missing");
  // Three lookups, one of them failing, share one decoded stream.
  EXPECT_EQ(doc.load_stats().objstm_decodes, 1u);
  EXPECT_EQ(doc.generation(10), 0u);
}

TEST(DocumentLoadTest, ReadsObjectStreamTablesWithinTheirBounds) {
  std::string many;
  // One pair more than the limit of a million, so the limit and not the end of the data stops the
  // reading.
  for (int i = 0; i < 1000001; ++i) many += "7 0 ";
  struct Case {
    const char* name;
    std::string dict;
    std::string data;
    std::size_t entries;
    std::pair<std::uint32_t, std::uint64_t> first;
  };
  // Stored offsets already include /First: in the second case object 1 has offset 0 and /First is
  // 4, giving 4. That table is read until the (x), past both /First and the promise of /N. In the
  // last case 4294967302 less 4294967296 leaves 6.
  const std::vector<Case> cases = {
      {"/N above a million reads a million pairs", "/N 5000000 /First 0", many, 1000000, {7, 0}},
      {"a table that stops after three pairs", "/N 10 /First 4", "1 0 2 5 3 9 (x) 4 1", 3, {1, 4}},
      {"negative values count as 0", "/N 1 /First -3", "-4 -2", 1, {0, 0}},
      {"a real /N with no fraction", "/N 2.0 /First 2", "8 0 9 1 10 2", 2, {8, 2}},
      {"a number past 32 bits keeps its low 32 bits", "/N 1 /First 0", "4294967302 0", 1, {6, 0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto objects = catalog_objects();
    objects.push_back(object_stream(5, c.dict, c.data));
    Document doc = open_made(make_pdf(objects).bytes);
    auto table = doc.objstm(5);
    ASSERT_TRUE(table.has_value()) << table.error().message();
    EXPECT_EQ((*table)->entries.size(), c.entries);
    // Stops the case here if the table is empty, because front() needs at least one entry.
    ASSERT_FALSE((*table)->entries.empty());
    EXPECT_EQ((*table)->entries.front(), c.first);
  }
}

TEST(DocumentLoadTest, ObjectStreamErrorsReachTheCompressedObject) {
  auto objects = catalog_objects();
  objects.push_back({5, "(not a stream)"});
  objects.push_back(object_stream(6, "/N 1 /First 4", "10 0 (ten) padding to make it longer"));
  Document doc = open_made(make_pdf(objects).bytes);
  add_entries(doc, {{10, XrefEntry::compressed(5, 0)}, {11, XrefEntry::compressed(6, 0)}});
  auto not_stream = doc.try_get(10);
  ASSERT_FALSE(not_stream.has_value());
  // The error names object 5, the holder that is not a stream, and not object 10 that was asked
  // for.
  EXPECT_EQ(not_stream.error(), CosError::missing(5));

  // Opens the same bytes anew, so nothing decoded for the first document can answer here.
  auto small = open_made(make_pdf(objects).bytes);
  // The holding stream has 36 bytes of data and exceeds this limit even though it uses no filter.
  // The limit is set before anything asks for the stream.
  small.stream_limit = 10;
  add_entries(small, {{11, XrefEntry::compressed(6, 0)}});
  auto too_large = small.try_get(11);
  ASSERT_FALSE(too_large.has_value());
  EXPECT_EQ(too_large.error().kind, CosError::Kind::Decode);
  EXPECT_EQ(small.load_stats().objstm_decodes, 0u) << "a failed stream is not cached";
}

TEST(DocumentLoadTest, ResolveFollowsReferencesOnly) {
  auto objects = catalog_objects();
  objects.push_back({3, "(three)"});
  Document doc = open_made(make_pdf(objects).bytes);
  // The reference says generation 7 while the file has 0: resolving goes by the object number and
  // ignores the generation.
  EXPECT_EQ(doc.resolve(Object(ObjRef{3, 7}))->as_string()->bytes, "three");
  // A value that is not a reference comes back as it is.
  EXPECT_EQ(*doc.resolve(Object(42)), Object(42));
  EXPECT_TRUE(doc.resolve(Object(ObjRef{77, 0}))->is_null());
}

TEST(DocumentLoadTest, StreamsViewTheFileBuffer) {
  auto objects = catalog_objects();
  objects.push_back({3, "<< /Length 5 >>\nstream\nhello\nendstream"});
  Document doc = open_made(make_pdf(objects).bytes);
  const auto stream = doc.get(3);
  ASSERT_TRUE(stream->as_stream());
  EXPECT_EQ(stream->as_stream()->data.buffer, doc.bytes);
  // Data that merely views the file buffer does not count as memory owned by the object.
  EXPECT_EQ(folvex_cos::document::owned_bytes(*stream, doc.bytes), 0u);
}

TEST(ObjectReaderTest, EmptiesItsObjectCacheAtOneHundredTwentyEightObjects) {
  auto objects = catalog_objects();
  for (std::uint32_t n = 3; n <= 200; ++n) objects.push_back({n, fmt::format("[{}]", n)});
  Document doc = open_made(make_pdf(objects).bytes);
  // Opening the file has already parsed something, so the final check works with the difference.
  const auto shared_before = doc.load_stats().object_parses;
  auto reader = doc.object_reader();
  for (std::uint32_t n = 1; n <= 127; ++n) ASSERT_FALSE(reader.get(n)->is_null());
  EXPECT_EQ(reader.document().parse_count(1), 1u);
  // The 128th object is still returned in full; the cache is emptied once it has been loaded.
  ASSERT_FALSE(reader.get(128)->is_null());
  EXPECT_EQ(reader.document().parse_count(1), 0u) << "emptied after the 128th";
  EXPECT_TRUE(reader.get(1)->as_dict()) << "read again after the cache was emptied";
  // Compares the two objects by value, since reader and document hold separate caches.
  EXPECT_EQ(*reader.get(150), *doc.get(150));
  EXPECT_EQ(doc.load_stats().object_parses, shared_before + 1) << "only doc's own get(150)";
}

TEST(ObjectReaderTest, EmptiesItsObjectCacheAboveEightMebibytes) {
  auto objects = catalog_objects();
  // A string of 9437184 bytes, which is over the 8 MiB limit by itself.
  objects.push_back({3, "(" + std::string(9 << 20, 'a') + ")"});
  objects.push_back({4, "(small)"});
  Document doc = open_made(make_pdf(objects).bytes);
  auto reader = doc.object_reader();
  // The small object goes in first, to show that the later overflow empties the whole cache and
  // not just the large entry.
  ASSERT_FALSE(reader.get(4)->is_null());
  EXPECT_EQ(reader.document().parse_count(4), 1u);
  // An object too large to keep still reaches the caller complete.
  EXPECT_EQ(reader.get(3)->as_string()->bytes.size(), std::size_t{9} << 20);
  EXPECT_EQ(reader.document().parse_count(4), 0u);
  EXPECT_EQ(reader.document().parse_count(3), 0u);
}

TEST(ObjectReaderTest, KeepsOnlyTheHoldingStreamWhenStreamsGrowLarge) {
  // Two object streams that each decode to 5 MiB: together above 8 MiB. Each object is the
  // string of its number.
  const auto big_stream = [](std::uint32_t num, std::vector<std::uint32_t> holds) {
    std::string table, objects;
    for (std::uint32_t n : holds) {
      // The offset is the length of the objects written so far. Each string with its space takes 5
      // bytes, so 10, 12 and 14 get the offsets 0, 5 and 10.
      table += fmt::format("{} {} ", n, objects.size());
      objects += fmt::format("({}) ", n);
    }
    std::string data = table + objects;
    // Pads the decoded data to 5 MiB with spaces, which change no object and compress to very
    // little, so the file itself stays small.
    data.resize(5 << 20, ' ');
    const auto packed = folvex_filters::flate::encode(
        std::span(reinterpret_cast<const std::uint8_t*>(data.data()), data.size()));
    return PdfObject{
        num, fmt::format("<< /Type /ObjStm /N {} /First {} /Filter /FlateDecode /Length {} >>\n"
                         "stream\n{}\nendstream",
                         holds.size(), table.size(), packed.size(),
                         std::string(packed.begin(), packed.end()))};
  };
  auto objects = catalog_objects();
  objects.push_back(big_stream(5, {10, 12, 14}));
  objects.push_back(big_stream(6, {11}));
  Document doc = open_made(make_pdf(objects).bytes);
  // Objects 10, 12 and 14 are in stream 5 and 11 is in stream 6, so the reading order below
  // switches streams twice.
  add_entries(doc, {{10, XrefEntry::compressed(5, 0)},
                    {12, XrefEntry::compressed(5, 1)},
                    {14, XrefEntry::compressed(5, 2)},
                    {11, XrefEntry::compressed(6, 0)}});

  auto reader = doc.object_reader();
  for (std::uint32_t num : {10u, 11u, 12u, 14u}) {
    EXPECT_EQ(reader.get(num)->as_string()->bytes, fmt::format("{}", num));
  }
  // 5 and 6 do not fit together: reading 11 dropped 5, so reading 12 decoded it again, and
  // reading 14 was answered from the one stream kept.
  EXPECT_EQ(reader.document().load_stats().objstm_decodes, 3u);
  // The reader's decoding is not counted in the document it was made from.
  EXPECT_EQ(doc.load_stats().objstm_decodes, 0u);
  for (std::uint32_t num : {10u, 11u, 12u, 14u}) ASSERT_FALSE(doc.get(num)->is_null());
  EXPECT_EQ(doc.load_stats().objstm_decodes, 2u) << "the shared cache keeps both";
}

TEST(ObjectReaderTest, ScansTheFilesObjectsWithoutLocalEdits) {
  auto objects = catalog_objects();
  objects.push_back({3, "(three)"});
  Document doc = open_made(make_pdf(objects).bytes);
  // Replaces object 3 with a different value and generation, so a scan that saw the edit would
  // differ in both.
  doc.set(3, 4, Object(7));
  doc.add(Object(8));
  // Object 4 exists only as an addition made above. The numbers are deliberately out of order,
  // because the scan must follow the list it is given.
  auto scan = doc.scan_original_objects_subset({3, 2, 4});
  std::vector<std::uint32_t> order;
  while (auto item = scan.next()) {
    order.push_back(item->num);
    // A number absent from the file is not an error for the scan; it yields a null object.
    ASSERT_TRUE(item->object.has_value());
    if (item->num == 3) {
      EXPECT_EQ(item->gen, 0u);
      EXPECT_EQ((*item->object)->as_string()->bytes, "three");
    }
    if (item->num == 4) {
      EXPECT_TRUE((*item->object)->is_null()) << "added objects are edits";
    }
  }
  EXPECT_EQ(order, (std::vector<std::uint32_t>{3, 2, 4}));
  // The scan reads past the edits without removing them.
  EXPECT_EQ(doc.get(3)->as_int(), 7);
}

}  // namespace document_load_test
}  // namespace folvex_cos_tests
