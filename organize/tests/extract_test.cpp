// Extracting and splitting: ranges, pruning of unused XObjects, the PDF/X identification, and
// corpus files checked against qpdf's own page selection and splitting.
#include <chrono>
#include <string>

#include "folvex/organize/extract.h"
#include "folvex/organize/info.h"
#include "folvex/organize/print_standard.h"
#include "folvex/organize/prune.h"
#include "folvex/testing/testing.h"
#include "organize_test_support.h"

namespace folvex_organize_tests {
namespace {

namespace fs = std::filesystem;
using folvex_organize::import::PageRange;
using folvex_organize::import::SplitRule;
using folvex_organize::import::extract_pages;
using folvex_organize::import::split_ranges;
using folvex_testing::shell_quote;

// /Length counts the bytes of data alone; the line break written before endstream lies outside it.
// With an empty dict and "X" as data the body begins "<<  /Length 1 >>", which still parses, so
// callers may pass no extra entries.
std::string stream_obj(const std::string &dict, const std::string &data) {
  return fmt::format("<< {} /Length {} >>\nstream\n{}\nendstream", dict, data.size(), data);
}

// Lists the names in the order the dictionary holds them, which the tests compare exactly. A
// failed walk, a page past the end, absent resources and an XObject entry that isn't a dictionary
// all give an empty list, so a test that expects names also fails when one of these steps goes
// wrong.
std::vector<std::string> xobject_names(const Document &doc, std::size_t page) {
  const auto pages = folvex_organize::walk(doc);
  std::vector<std::string> names;
  if (!pages || page >= pages->size())
    return names;
  // The entry comes from what the walk gathered for the page and may be a reference, as may the
  // XObject dictionary inside it. Both are therefore resolved before use; the fixtures here keep
  // /Resources in an object of its own.
  const Object *resources = (*pages)[page].inherited.get("Resources");
  const auto res = resources ? doc.resolve(*resources) : nullptr;
  const Dict *res_dict = res ? res->dict_or_stream_dict() : nullptr;
  const Object *x = res_dict ? res_dict->get("XObject") : nullptr;
  const auto xd = x ? doc.resolve(*x) : nullptr;
  if (xd && xd->as_dict())
    for (const auto &entry : xd->as_dict()->iter())
      names.push_back(entry.key);
  return names;
}

TEST(SplitRanges, Table) {
  using Ranges = std::vector<PageRange>;
  // Ranges are zero-based and half-open: the end of one is the start of the next, and {9, 10}
  // holds the single page left over after three full groups of three.
  EXPECT_EQ(split_ranges(10, SplitRule::every_n(3)), (Ranges{{0, 3}, {3, 6}, {6, 9}, {9, 10}}));
  // A group size of 0 must not loop forever or divide by zero; ten pages give ten ranges, the same
  // number as a size of 1 would.
  EXPECT_EQ(split_ranges(10, SplitRule::every_n(0)).size(), 10u);
  EXPECT_EQ(split_ranges(3, SplitRule::every_n(5)), (Ranges{{0, 3}}));
  // Cut points may come unsorted, repeated or out of range. Of 5, 2, 5, 0, 12 the cuts 2 and 5
  // remain: 0 would make an empty first range, 12 lies beyond the ten pages, and the second 5 adds
  // nothing.
  EXPECT_EQ(split_ranges(10, SplitRule::at({5, 2, 5, 0, 12})), (Ranges{{0, 2}, {2, 5}, {5, 10}}));
  EXPECT_TRUE(split_ranges(0, SplitRule::every_n(2)).empty());
  // Without cuts the document stays in one piece, whereas the empty document above yields no range
  // at all, not an empty one.
  EXPECT_EQ(split_ranges(4, SplitRule::at({})), (Ranges{{0, 4}}));
}

// Two pages sharing one resource dictionary of ten images, drawing Im3 and Im7.
std::vector<std::pair<std::uint32_t, std::string>> ten_images(const std::string &extra_resources) {
  // The order of this list matters as well as the numbers: the test with undecodable content
  // overwrites element 4, which is object 6, the content of the first page. An entry put in before
  // it would shift that index.
  std::vector<std::pair<std::uint32_t, std::string>> objects = {
      {1, "<< /Type /Catalog /Pages 2 0 R >>"},
      {2, "<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 2 /MediaBox [0 0 100 100] >>"},
      {3, "<< /Type /Page /Parent 2 0 R /Resources 5 0 R /Contents 6 0 R >>"},
      {4, "<< /Type /Page /Parent 2 0 R /Resources 5 0 R /Contents 7 0 R >>"},
      {6, stream_obj("", "q 10 0 0 10 0 0 cm /Im3 Do Q")},
      {7, stream_obj("", "/Im7 Do 5 Do (Im9) Do")}};
  std::string xobjects;
  for (int i = 1; i <= 10; ++i) {
    // Image Im1 is object 10 and Im10 is object 19, clear of the numbers 1 to 7 used by the other
    // objects.
    xobjects += fmt::format("/Im{} {} 0 R ", i, 9 + i);
    objects.emplace_back(9 + i, stream_obj("/Type /XObject /Subtype /Image /Width 1 /Height 1 "
                                           "/ColorSpace /DeviceGray /BitsPerComponent 8",
                                           "X"));
  }
  // Object 5 can be written once the loop has gathered the ten names. The extra text lands beside
  // /XObject, at the top level of the resources, which is how a test adds a /Font entry.
  objects.emplace_back(5, fmt::format("<< /XObject << {}>> {} >>", xobjects, extra_resources));
  return objects;
}

TEST(ExtractPages, KeepsOnlyTheImagesThePagesDraw) {
  const Document source = open_objects(ten_images(""));
  // Index 0 is the page that draws Im3, so the other nine names go from the copy. The source is
  // const and is used again below for the second extraction.
  auto one = extract_pages(source, std::vector<std::size_t>{0});
  ASSERT_TRUE(one.has_value()) << one.error().message();
  EXPECT_EQ(xobject_names(*one, 0), (std::vector<std::string>{"Im3"}));
  // Shared by both extracted pages: the union stays; a "Do" of a number or string records nothing.
  auto both = extract_pages(source, std::vector<std::size_t>{1, 0});
  ASSERT_TRUE(both.has_value());
  // The pages were asked for in the order 1, 0, yet the names follow the dictionary: Im3 comes
  // before Im7. Im9 is missing although the content of the second page holds "(Im9) Do", since a
  // string operand is no name.
  EXPECT_EQ(xobject_names(*both, 0), (std::vector<std::string>{"Im3", "Im7"}));
  const folvex_testing::TempDir dir;
  expect_qpdf_clean(save(*both, dir));
  // Page 2 doesn't exist in a source of two pages. The error carries the bad index, and the valid
  // index 0 beside it doesn't rescue the call.
  EXPECT_EQ(extract_pages(source, std::vector<std::size_t>{0, 2}).error(),
            folvex_organize::OrganizeError::no_such_page(2));
}

TEST(ExtractPages, Type3FontWithoutResourcesKeepsEveryImage) {
  // Glyph procedures of a Type 3 font without /Resources may draw with the resources of the page,
  // so the page's content alone can't tell which images are in use. All ten stay, even though
  // /CharProcs is empty here.
  const Document borrowing = open_objects(
      ten_images("/Font << /T3 << /Type /Font /Subtype /Type3 /CharProcs << >> >> >>"));
  auto kept = extract_pages(borrowing, std::vector<std::size_t>{0});
  ASSERT_TRUE(kept.has_value());
  EXPECT_EQ(xobject_names(*kept, 0).size(), 10u);
  // An empty /Resources dictionary is enough to make the font independent of the page. Pruning
  // goes ahead again and leaves Im3 alone.
  const Document own = open_objects(ten_images(
      "/Font << /T3 << /Type /Font /Subtype /Type3 /CharProcs << >> /Resources << >> >> >>"));
  auto pruned = extract_pages(own, std::vector<std::size_t>{0});
  ASSERT_TRUE(pruned.has_value());
  EXPECT_EQ(xobject_names(*pruned, 0), (std::vector<std::string>{"Im3"}));
}

TEST(Prune, FormsDrawingFormsManyTimesAreScannedOnce) {
  // F0 draws F1 ten times, … F6 draws F7 ten times, F7 draws Im1: 10^7 scans without memory.
  std::vector<std::pair<std::uint32_t, std::string>> objects = {
      {1, "<< /Type /Catalog /Pages 2 0 R >>"},
      {2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>"},
      {3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 10 10] /Resources 4 0 R /Contents 5 0 R >>"},
      {5, stream_obj("", "/F0 Do")},
      {30, stream_obj("/Type /XObject /Subtype /Image /Width 1 /Height 1 /ColorSpace /DeviceGray "
                      "/BitsPerComponent 8",
                      "X")}};
  // Both names refer to object 30. The image is drawn under the name Im1, so Unused has to go by
  // its name, not because its object is unused.
  std::string xobjects = "/Im1 30 0 R /Unused 30 0 R ";
  for (int level = 0; level <= 7; ++level) {
    std::string content;
    for (int i = 0; i < 10; ++i)
      content += level < 7 ? fmt::format("/F{} Do\n", level + 1) : "/Im1 Do\n";
    // The forms F0 to F7 become objects 10 to 17. They have no /Resources, so the names they draw
    // have to be found in the dictionary of the page, which is why that dictionary lists all
    // levels.
    objects.emplace_back(10 + level,
                         stream_obj("/Type /XObject /Subtype /Form /BBox [0 0 1 1]", content));
    xobjects += fmt::format("/F{} {} 0 R ", level, 10 + level);
  }
  objects.emplace_back(4, fmt::format("<< /XObject << {}>> >>", xobjects));
  Document doc = open_objects(objects);
  // The clock starts after the fixture has been built and parsed, and it measures processor time,
  // so a wait for other processes doesn't count against the limit.
  const auto start = folvex_testing::process_cpu_time();
  ASSERT_TRUE(folvex_organize::prune::prune_unused_xobjects(doc).has_value());
  EXPECT_LT(folvex_testing::process_cpu_time() - start, std::chrono::seconds(20));
  const auto names = xobject_names(doc, 0);
  EXPECT_EQ(names.size(), 9u); // Im1 and F0 … F7; Unused gone
  EXPECT_EQ(std::count(names.begin(), names.end(), "Unused"), 0);
}

TEST(Prune, UndecodableContentLeavesTheDictionaryWhole) {
  auto objects = ten_images("");
  // Element 4 is object 6, the content of page 1. Its filter has no decoder, so the names it draws
  // can't be known. Pruning still reports success and merely leaves the shared dictionary as it
  // is.
  objects[4] = {6, stream_obj("/Filter /NoSuchFilter", "/Im3 Do")};
  Document doc = open_objects(objects);
  ASSERT_TRUE(folvex_organize::prune::prune_unused_xobjects(doc).has_value());
  EXPECT_EQ(xobject_names(doc, 0).size(), 10u); // page 2 drew Im7, but page 1 is unknown
}

TEST(Prune, DropUnusedKeepsOrder) {
  Dict dict;
  dict.set("A", Object(1));
  dict.set("B", Object(2));
  dict.set("C", Object(3));
  // The return value is the number of entries removed: B goes, which makes 1. The names to keep
  // are given as C, A, but the dictionary stays in its own order, with A first.
  EXPECT_EQ(folvex_organize::prune::drop_unused(dict, {"C", "A"}), 1u);
  ASSERT_EQ(dict.size(), 2u);
  EXPECT_EQ(dict.iter()[0].key, "A");
  // With nothing to keep, the two entries still left, A and C, are both dropped.
  EXPECT_EQ(folvex_organize::prune::drop_unused(dict, {}), 2u);
}

// The values cover the awkward cases: spaces around the title and the version, a control byte, an
// author made of blanks, and /Trapped as a name instead of a string. The packet claims the version
// "ignored", so a test can tell whether the Info dictionary wins. No object refers to object 11;
// the caller has to name it in the trailer.
std::vector<std::pair<std::uint32_t, std::string>> pdfx_source() {
  const std::string xmp = "<x:xmpmeta><pdfxid:GTS_PDFXVersion>ignored</pdfxid:GTS_PDFXVersion>"
                          "</x:xmpmeta>";
  return {{1, "<< /Type /Catalog /Pages 2 0 R /OutputIntents [8 0 R] /Metadata 12 0 R >>"},
          {2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>"},
          {3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 10 10] >>"},
          {8, "<< /Type /OutputIntent /S /GTS_PDFX /OutputConditionIdentifier (FOGRA39) "
              "/DestOutputProfile 9 0 R >>"},
          {9, stream_obj("/N 4", "profile bytes")},
          {11, "<< /Title (  A & <b>\x01 ) /Author (   ) /GTS_PDFXVersion ( PDF/X-1:2001 ) "
               "/GTS_PDFXConformance (PDF/X-1a:2001) /Trapped /False >>"},
          {12, stream_obj("/Type /Metadata /Subtype /XML", xmp)}};
}

TEST(PrintStandard, ExtractionCarriesTheIdentificationWithAFreshPacket) {
  const Document source = open_objects(pdfx_source(), "/Root 1 0 R /Info 11 0 R");
  const auto standard = folvex_organize::pdfx::PrintStandard::of(source);
  EXPECT_EQ(standard.version, "PDF/X-1:2001");
  EXPECT_EQ(standard.conformance, "PDF/X-1a:2001");
  EXPECT_EQ(standard.trapped, "False");
  auto extracted = extract_pages(source, std::vector<std::size_t>{0});
  ASSERT_TRUE(extracted.has_value()) << extracted.error().message();
  // The title loses its outer spaces but keeps the control byte, because a PDF string can hold
  // one. The author was blank and gets no entry at all.
  EXPECT_EQ(folvex_organize::info(*extracted, "Title"), "A & <b>\x01");
  EXPECT_FALSE(folvex_organize::info(*extracted, "Author").has_value());
  EXPECT_EQ(folvex_organize::info(*extracted, "GTS_PDFXVersion"), "PDF/X-1:2001");
  // Reading the extracted document back must give an equal identification, output intent and
  // profile included, so nothing is lost on the way through the copy.
  const auto again = folvex_organize::pdfx::PrintStandard::of(*extracted);
  EXPECT_TRUE(again.same_as(standard));
  const folvex_testing::TempDir dir;
  const auto path = save(*extracted, dir);
  expect_qpdf_clean(path);
  // The packet as written, checked by an XML parser.
  const auto catalog = extracted->get(extracted->root()->num);
  const auto metadata = extracted->resolve(*catalog->as_dict()->get("Metadata"));
  // The limit of 1 << 20 bytes, 1 MiB, bounds the decoded size; a packet beyond it would fail the
  // assertion below.
  const auto bytes = metadata->as_stream()->decoded_within(1 << 20);
  ASSERT_TRUE(bytes.has_value());
  const std::string packet(bytes->begin(), bytes->end());
  // Here the control byte is gone and the space before it trimmed, unlike in the Info entry, since
  // XML 1.0 doesn't allow that character even when escaped.
  EXPECT_NE(packet.find("<dc:title><rdf:Alt><rdf:li xml:lang=\"x-default\">A &amp; &lt;b&gt;</rdf:li>"),
            std::string::npos)
      << packet;
  EXPECT_NE(packet.find("   <pdfxid:GTS_PDFXVersion>PDF/X-1:2001</pdfxid:GTS_PDFXVersion>\n"),
            std::string::npos);
  folvex_testing::write_file(dir / "packet.xml", packet);
  ASSERT_TRUE(folvex_testing::require_tool("xmllint"));
  // The substring checks above can't show that the packet is well formed. xmllint parses the whole
  // of it and exits with a code other than 0 at the first error in nesting or escaping.
  const auto lint = run_shell("xmllint --noout " + shell_quote((dir / "packet.xml").string()));
  EXPECT_EQ(lint.exit_code, 0) << lint.output;
  const auto json = run_shell("qpdf --json=2 --json-key=qpdf " + shell_quote(path.string()));
  EXPECT_NE(json.output.find("FOGRA39"), std::string::npos);
}

TEST(PrintStandard, XmpLookupAndEscaping) {
  using folvex_organize::pdfx::esc;
  using folvex_organize::pdfx::unescape;
  using folvex_organize::pdfx::xmp_value;
  // A property may be written as an attribute, in either kind of quotes, or as an element. The
  // value comes back trimmed; an unterminated attribute and an empty element count as absent.
  EXPECT_EQ(xmp_value("<d pdfxid:GTS_PDFXVersion=\"PDF/X-3\"/>", "pdfxid:GTS_PDFXVersion"),
            "PDF/X-3");
  EXPECT_EQ(xmp_value("<d pdfxid:GTS_PDFXVersion='X 4'/>", "pdfxid:GTS_PDFXVersion"), "X 4");
  EXPECT_EQ(xmp_value("<pdf:Trapped>\n  True </pdf:Trapped>", "pdf:Trapped"), "True");
  EXPECT_FALSE(xmp_value("<d a=\"unterminated", "a").has_value());
  EXPECT_FALSE(xmp_value("<a></a>", "a").has_value());
  // Unescaping makes a single pass: "&amp;lt;" turns into "&lt;" and stops there. A second pass
  // would yield "<" and change text that had been escaped once.
  EXPECT_EQ(unescape("&amp;lt;"), "&lt;");
  EXPECT_EQ(unescape("&lt;&gt;&quot;&apos;"), "<>\"'");
  EXPECT_EQ(esc("a&b<c>\"d'\x01\x7f"), "a&amp;b&lt;c&gt;&quot;d'");
  // The bytes are the UTF-8 forms of U+0085 and U+FFFE. Each character is dropped whole, so no
  // stray byte is left beside "ok".
  EXPECT_EQ(esc("\xC2\x85ok\xEF\xBF\xBE"), "ok");
}

TEST(PrintStandard, AProfileNamedManyTimesIsDecodedOnce) {
  // 1,000 intents naming one 8 MiB profile: 8 GB decoded without memory of what was read.
  Document doc = Document::new_empty();
  // 8u << 20 is 8,388,608 equal bytes, which Flate packs into a small stream. The cost lies in
  // decoding it, which is what the time limit below is about.
  const std::vector<std::uint8_t> profile(8u << 20, 7);
  Dict profile_dict;
  profile_dict.set("N", Object(4));
  const ObjRef profile_ref =
      doc.add(Object(folvex_cos::object::Stream::flate(std::move(profile_dict), profile)));
  Dict intent;
  intent.set("S", Object::name("GTS_PDFX"));
  intent.set("DestOutputProfile", Object(profile_ref));
  const ObjRef intent_ref = doc.add(Object(intent));
  Array intents(1000, Object(intent_ref));
  ASSERT_TRUE(doc.update_dict(*doc.root(), [&](Dict &d) { d.set("OutputIntents", Object(intents)); }));
  const auto start = folvex_testing::process_cpu_time();
  const auto standard = folvex_organize::pdfx::PrintStandard::of(doc);
  EXPECT_LT(folvex_testing::process_cpu_time() - start, std::chrono::seconds(20));
  // One record per intent is kept even though all of them refer to one object; remembering the
  // decoded profile mustn't merge the records.
  ASSERT_EQ(standard.records.size(), 1000u);
  EXPECT_TRUE(standard.same_as(standard));
  // Profiles that decode to the same bytes are the same, whatever their filter; others differ.
  Document other = Document::new_empty();
  // This dictionary is left empty, without the /N 4 of the first profile. The documents still
  // compare equal, so the match rests on the decoded bytes.
  Dict raw_dict;
  const ObjRef raw = other.add(Object(folvex_cos::object::Stream::from_raw(raw_dict, profile)));
  intent.set("DestOutputProfile", Object(raw));
  const ObjRef other_intent = other.add(Object(intent));
  ASSERT_TRUE(other.update_dict(*other.root(), [&](Dict &d) {
    d.set("OutputIntents", Object(Array(1000, Object(other_intent))));
  }));
  EXPECT_TRUE(folvex_organize::pdfx::PrintStandard::of(other).same_as(standard));
  auto changed = profile;
  // One byte of the 8 MiB changes from 7 to 8 while the length stays the same, so a comparison by
  // size alone wouldn't notice.
  changed[5] = 8;
  Document third = Document::new_empty();
  const ObjRef changed_ref = third.add(Object(folvex_cos::object::Stream::from_raw(raw_dict, changed)));
  intent.set("DestOutputProfile", Object(changed_ref));
  const ObjRef third_intent = third.add(Object(intent));
  ASSERT_TRUE(third.update_dict(*third.root(), [&](Dict &d) {
    d.set("OutputIntents", Object(Array(1000, Object(third_intent))));
  }));
  EXPECT_FALSE(folvex_organize::pdfx::PrintStandard::of(third).same_as(standard));
}

TEST(ExtractPages, CorpusPagesMatchQpdfSelectionAndSplit) {
  const fs::path input = folvex_testing::corpus_dir() / "qpdf" / "lin9.pdf";
  auto source = open_corpus(input);
  ASSERT_TRUE(source.has_value());
  const folvex_testing::TempDir dir;
  // Indices count from 0 and qpdf counts from 1, so {3, 1} corresponds to "4,2" below. The order
  // of the request is the order of the result.
  auto extracted = extract_pages(*source, std::vector<std::size_t>{3, 1});
  ASSERT_TRUE(extracted.has_value()) << extracted.error().message();
  const auto ours = save(*extracted, dir);
  expect_qpdf_clean(ours);
  const auto reference = dir / "reference.pdf";
  run_shell(fmt::format("qpdf --empty --pages {} 4,2 -- {}", shell_quote(input.string()),
                        shell_quote(reference.string())));
  EXPECT_EQ(page_texts(ours), page_texts(reference));
  EXPECT_EQ(page_texts(ours).size(), 2u);
  // Split every 2 pages against qpdf --split-pages=2.
  const auto count = folvex_organize::page_count(*source);
  ASSERT_TRUE(count.has_value());
  const auto ranges = split_ranges(*count, SplitRule::every_n(2));
  run_shell(fmt::format("qpdf --split-pages=2 {} {}", shell_quote(input.string()),
                        shell_quote((dir / "part-%d.pdf").string())));
  ASSERT_EQ(ranges.size(), 3u);
  // qpdf puts the first and last page number in place of %d. Five pages in twos give {0, 2}, {2,
  // 4} and {4, 5}, which are these three files in the same order.
  const std::vector<std::string> names = {"part-1-2.pdf", "part-3-4.pdf", "part-5-5.pdf"};
  for (std::size_t r = 0; r < ranges.size(); ++r) {
    std::vector<std::size_t> pages;
    for (std::size_t p = ranges[r].first; p < ranges[r].second; ++p)
      pages.push_back(p);
    auto part = extract_pages(*source, pages);
    ASSERT_TRUE(part.has_value());
    const folvex_testing::TempDir part_dir;
    const auto path = save(*part, part_dir);
    expect_qpdf_clean(path);
    EXPECT_EQ(page_texts(path), page_texts(dir / names[r])) << names[r];
  }
}

} // namespace
} // namespace folvex_organize_tests
