// The summary's entry and core on generated files: open errors, version, page geometry, the
// information entries and document-wide facts, the fallback to the object model, and the
// readers every pass shares.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <random>
#include <stdexcept>
#include <stop_token>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "folvex/cos/document.h"
#include "folvex/render/inspect/inspect.h"
#include "folvex/render/inspect/structure.h"
#include "folvex/render/raster/first_page.h"
#include "../src/inspect/inspector.h"

namespace folvex_render::inspect {
namespace {

namespace st = folvex_render::structure;
using Bytes = std::shared_ptr<const std::vector<std::uint8_t>>;

// A whole file from numbered objects (1 is the catalog by convention).
struct FileSpec {
  // Being an ordered map, it makes the objects land in the file by ascending number and puts the
  // highest number last, where the size calculation looks for it. At least one object must be
  // present, since that calculation reads the last entry without a check.
  std::map<std::uint32_t, std::string> objects;
  // Goes into the trailer dictionary after /Size. A test that assigns this string replaces all of
  // it, so it has to repeat /Root.
  std::string trailer = "/Root 1 0 R";
  std::string header = "%PDF-1.7";
  bool break_xref = false; // startxref points nowhere: the object layer must rebuild the index
};

// Builds the bytes in one pass: the header, each object with its offset noted, a classic
// cross-reference table made from those offsets, then the trailer. Offsets are counted from the
// first byte of the string, so nothing may be put in front of the header afterwards.
Bytes file_of(const FileSpec &spec) {
  // The comment line with four bytes above 127 is the usual sign to tools that a PDF holds binary
  // data.
  std::string file = spec.header + "\n%\xe2\xe3\xcf\xd3\n";
  std::map<std::uint32_t, std::size_t> offsets;
  for (const auto &[num, body] : spec.objects) {
    // Taken before the object is appended, so that it points at the first digit of the object
    // number, as a cross-reference entry must.
    offsets[num] = file.size();
    file += fmt::format("{} 0 obj\n{}\nendobj\n", num, body);
  }
  // /Size is one more than the highest number in use, not the count of objects. With objects 1, 2,
  // 3 and 9 it is 10, and the table gets ten entries.
  const std::uint32_t size = spec.objects.rbegin()->first + 1;
  const std::size_t xref = file.size();
  // Entry 0 heads the list of free objects, by rule with generation 65535. The space before the
  // line break matters: entries are exactly 20 bytes long, so that a reader can compute where the
  // one it wants starts.
  file += fmt::format("xref\n0 {}\n0000000000 65535 f \n", size);
  for (std::uint32_t n = 1; n < size; ++n) {
    auto hit = offsets.find(n);
    // Numbers that were skipped get a free entry, because the single subsection has to be gapless.
    // With objects 1, 2, 3 and 9, the entries for 4 to 8 are free ones.
    file += hit == offsets.end() ? std::string("0000000000 00000 f \n")
                                 : fmt::format("{:010} 00000 n \n", hit->second);
  }
  // The keyword and its line break take 5 bytes, so the broken offset lands on the subsection line
  // below the keyword. The table itself stays intact; just the pointer to it is off.
  file += fmt::format("trailer\n<< /Size {} {} >>\nstartxref\n{}\n%%EOF\n", size, spec.trailer,
                      spec.break_xref ? xref + 5 : xref);
  return std::make_shared<const std::vector<std::uint8_t>>(file.begin(), file.end());
}

// One page (3) under a page tree (2) and a catalog (1) with extra entries.
FileSpec one_page(const std::string &catalog_extra = "", const std::string &page_extra = "") {
  // The object numbers are fixed at 1 to 3, and tests add their own from 4 up or overwrite one of
  // these. The extra text goes in just before the closing brackets of the dictionary.
  FileSpec spec;
  spec.objects[1] = fmt::format("<< /Type /Catalog /Pages 2 0 R {} >>", catalog_extra);
  spec.objects[2] = "<< /Type /Pages /Kids [3 0 R] /Count 1 >>";
  spec.objects[3] =
      fmt::format("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] {} >>", page_extra);
  return spec;
}

// For files that are expected to open. A failure is recorded with its message and an empty record
// comes back, so the caller goes on; tests that index the pages check their number first or use a
// checked access.
DocInfo summary_of(const FileSpec &spec) {
  auto info = inspect(file_of(spec), std::nullopt);
  EXPECT_TRUE(info) << info.error().message();
  return info ? *info : DocInfo{};
}

TEST(InspectEntryTest, FilesWithoutStructureOrPagesAreUnreadable) {
  // The fixed seed gives the same 4096 bytes on each run, since the standard defines this
  // generator's output exactly.
  std::mt19937 random(7);
  std::vector<std::uint8_t> noise(4096);
  for (auto &b : noise)
    b = static_cast<std::uint8_t>(random());
  auto garbage = inspect(std::make_shared<const std::vector<std::uint8_t>>(noise), std::nullopt);
  ASSERT_FALSE(garbage);
  EXPECT_EQ(garbage.error(),
            OpenError::unreadable("no readable page tree or cross-reference data was found"));

  // A valid pointer to zero bytes, which is a different case from the null pointer tried on the
  // first page reader below.
  auto empty = inspect(std::make_shared<const std::vector<std::uint8_t>>(), std::nullopt);
  ASSERT_FALSE(empty);
  EXPECT_EQ(empty.error().kind, OpenError::Kind::Unreadable);

  // Here the file structure and the page tree can be read but the tree has no kids, so the reason
  // differs from the one given for noise.
  FileSpec no_pages;
  no_pages.objects[1] = "<< /Type /Catalog /Pages 2 0 R >>";
  no_pages.objects[2] = "<< /Type /Pages /Kids [] /Count 0 >>";
  auto pageless = inspect(file_of(no_pages), std::nullopt);
  ASSERT_FALSE(pageless);
  EXPECT_EQ(pageless.error(), OpenError::unreadable("the document has no pages"));
  EXPECT_EQ(pageless.error().message(),
            "the file is not a readable PDF: the document has no pages");
}

// Each row puts a different encryption dictionary into an otherwise good file and expects the
// refusal to carry the exact reason. None of them is to be reported as unreadable or as a matter
// of the password.
TEST(InspectEntryTest, EncryptionThatCannotBeHandledIsUnsupported) {
  struct Case {
    const char *name;
    std::string encrypt;
    std::string reason;
  };
  const std::string id =
      "/ID [<00112233445566778899aabbccddeeff> <00112233445566778899aabbccddeeff>]";
  // 96 hexadecimal digits make a 48-byte string.
  const std::string o48(96, 'a');
  // The first two rows name a handler or a revision that does not exist. The third names a real
  // one, but its /O and /U are 64 digits, so 32 bytes, where revision 6 needs 48, and its /OE, /UE
  // and /Perms are one byte each. Hence the reason is bad data and not an unknown algorithm.
  const std::vector<Case> cases = {
      {"unknown handler", "<< /Filter /FooBar /V 2 /R 3 /Length 128 >>", "UnsupportedAlgorithm"},
      {"unknown revision",
       fmt::format("<< /Filter /Standard /V 9 /R 9 /Length 256 /P -4 /O <{}> /U <{}> >>", o48, o48),
       "UnsupportedAlgorithm"},
      {"AES-256 keys too short",
       fmt::format("<< /Filter /Standard /V 5 /R 6 /Length 256 /P -4 /O <{}> /U <{}> /OE <00> "
                   "/UE <00> /Perms <00> /CF << /StdCF << /CFM /AESV3 /Length 32 >> >> "
                   "/StmF /StdCF /StrF /StdCF >>",
                   std::string(64, 'a'), std::string(64, 'a')),
       "InvalidEncryption"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    FileSpec spec = one_page();
    spec.objects[9] = c.encrypt;
    // The file identifier goes along because the standard handler's older revisions mix it into
    // the key.
    spec.trailer = "/Root 1 0 R /Encrypt 9 0 R " + id;
    auto info = inspect(file_of(spec), std::nullopt);
    ASSERT_FALSE(info);
    EXPECT_EQ(info.error(), OpenError::unsupported("encryption not supported: " + c.reason));
  }
}

TEST(InspectEntryTest, AnInflatedPageCountGivesThePagesThatExist) {
  FileSpec spec = one_page();
  // The kids list holds one page, so the result must follow the kids and not the claimed two
  // billion, which would also be ruinous as a size to reserve.
  spec.objects[2] = "<< /Type /Pages /Kids [3 0 R] /Count 2000000000 >>";
  DocInfo info = summary_of(spec);
  EXPECT_EQ(info.pages.size(), 1u);
}

TEST(InspectEntryTest, VersionAndFileSizeComeFromTheFile) {
  for (const char *version : {"1.4", "2.0", "1.0"}) {
    SCOPED_TRACE(version);
    FileSpec spec = one_page();
    spec.header = fmt::format("%PDF-{}", version);
    // Built once and kept, so that the size below is compared with the very bytes that were read.
    const Bytes bytes = file_of(spec);
    auto info = inspect(bytes, std::nullopt);
    ASSERT_TRUE(info);
    EXPECT_EQ(info->version, version);
    EXPECT_EQ(info->file_size, bytes->size());
  }
}

// The bounds are the crop box cut to the media box, in unturned and unscaled user space. The view
// size starts from them, is multiplied by the user unit and swaps its sides for a quarter turn:
// 612 by 792 becomes 1224 by 1584 with unit 2, and 792 by 612 when turned 90.
TEST(InspectEntryTest, PageGeometryFromBoxesRotationAndUserUnit) {
  struct Case {
    const char *name;
    std::string page;
    Rect4 bounds;
    float width, height;
    std::uint16_t rotation;
  };
  // A crop of [-50 -50 300 900] is cut to [0 0 300 792]. One of [700 900 800 1000] shares nothing
  // with the page: its lower corner stays, the upper one is pulled up to it, and the view takes a
  // fixed size instead of zero. In the last row the bounds keep their width of 0.5 and just the
  // view is widened. A turn of -90 is stored as 270.
  const std::vector<Case> cases = {
      {"letter", "", {0, 0, 612, 792}, 612, 792, 0},
      {"user unit 2", "/UserUnit 2", {0, 0, 612, 792}, 1224, 1584, 0},
      {"turned 90", "/Rotate 90", {0, 0, 612, 792}, 792, 612, 90},
      {"turned -90", "/Rotate -90", {0, 0, 612, 792}, 792, 612, 270},
      {"turned 180", "/Rotate 180", {0, 0, 612, 792}, 612, 792, 180},
      {"crop inside media", "/CropBox [10 20 110 220]", {10, 20, 110, 220}, 100, 200, 0},
      {"crop past media", "/CropBox [-50 -50 300 900]", {0, 0, 300, 792}, 300, 792, 0},
      {"crop outside media",
       "/CropBox [700 900 800 1000]",
       {700, 900, 700, 900},
       595.2756f,
       841.8898f,
       0},
      {"thin box widened to 1 pt", "/CropBox [0 0 0.5 100]", {0, 0, 0.5f, 100}, 1, 100, 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    FileSpec spec = one_page();
    spec.objects[3] =
        fmt::format("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] {} >>", c.page);
    DocInfo info = summary_of(spec);
    ASSERT_EQ(info.pages.size(), 1u);
    const PageInfo &p = info.pages[0];
    EXPECT_EQ(p.bounds, c.bounds);
    EXPECT_FLOAT_EQ(p.view_width, c.width);
    EXPECT_FLOAT_EQ(p.view_height, c.height);
    EXPECT_EQ(p.rotation, c.rotation);
    EXPECT_EQ(p.label, "1");
    // Read on its own before the summary, the first page is the same record.
    const auto first = first_page(file_of(spec), std::nullopt);
    ASSERT_TRUE(first);
    // Compares whole records, so a field that the two ways of reading fill differently fails here
    // even if no line above looks at it.
    EXPECT_EQ(first->page, p);
    EXPECT_EQ(first->count, 1u);
  }
}

TEST(InspectEntryTest, TheFirstPageAloneNeedsAFileThatOpens) {
  FileSpec spec = one_page();
  spec.objects[2] = "<< /Type /Pages /Kids [3 0 R 4 0 R 5 0 R] /Count 3 >>";
  // Three separate page objects with the same text. Inserting into a map leaves references to its
  // other entries valid, so the chained assignment may add 4 and 5 while it reads 3.
  spec.objects[4] = spec.objects[5] = spec.objects[3];
  const auto three = first_page(file_of(spec), std::nullopt);
  ASSERT_TRUE(three);
  EXPECT_EQ(three->count, 3u);
  // A null pointer is an allowed argument and gives a failure, like empty or foreign bytes.
  EXPECT_FALSE(first_page(nullptr, std::nullopt));
  EXPECT_FALSE(first_page(std::make_shared<const std::vector<std::uint8_t>>(), std::nullopt));
  const std::string junk = "not a PDF at all";
  EXPECT_FALSE(first_page(std::make_shared<const std::vector<std::uint8_t>>(junk.begin(), junk.end()),
                          std::nullopt));
}

TEST(InspectEntryTest, InformationEntriesAreDecodedAndTrimmed) {
  FileSpec spec = one_page();
  spec.trailer = "/Root 1 0 R /Info 9 0 R";
  // The doubled backslashes reach the file as single ones, so \000 and \t are escapes for the PDF
  // reader to resolve, not characters put there by C++. In the name, #20 stands for a space. The
  // subject is a byte order mark, then 00C4, 0062, 0063 and two NUL units.
  spec.objects[9] =
      "<< /Title (  \\000\\000 ) /Author /Some#20Name /Subject <FEFF00C40062006300000000> "
      "/Keywords (  a, b\\t) /Creator 10 0 R /Producer 42 >>";
  spec.objects[10] = "(Made by hand)";
  DocInfo info = summary_of(spec);
  EXPECT_EQ(info.title, std::nullopt); // spaces and NULs only
  EXPECT_EQ(info.author, "Some Name"); // a name gives its text
  EXPECT_EQ(info.subject, "\xC3\x84"
                          "bc"); // UTF-16BE, trailing NULs gone
  // The two leading spaces and the trailing tab go, while the space after the comma stays:
  // trimming works on the ends alone.
  EXPECT_EQ(info.keywords, "a, b");
  EXPECT_EQ(info.creator, "Made by hand"); // through a reference
  EXPECT_EQ(info.producer, std::nullopt);  // a number is no text
  // An entry of the wrong type, such as the numeric producer, is left out without a note.
  EXPECT_TRUE(info.notes.empty());
}

TEST(InspectEntryTest, AStoppedCompletionGivesThePagesAsTheyCame) {
  FileSpec spec = one_page("/MarkInfo << /Marked true >> /Outlines 8 0 R");
  spec.trailer = "/Root 1 0 R /Info 9 0 R";
  spec.objects[8] = "<< /Type /Outlines >>";
  spec.objects[9] = "<< /Title (Kept) >>";
  const auto bytes = file_of(spec);
  // The two steps that belong together: the pages are read first, and the completion takes that
  // result along with the same bytes.
  const auto pages = inspect_pages(bytes, std::nullopt);
  ASSERT_TRUE(pages) << pages.error().message();
  const DocInfo whole = complete_summary(bytes, std::nullopt, *pages);
  EXPECT_EQ(whole.title, "Kept");
  EXPECT_TRUE(whole.tagged);

  std::stop_source stopped;
  // Requested before the call, so the completion finds the stop already set and must hand back the
  // pages without the title or the tagged mark that the run above found.
  stopped.request_stop();
  const DocInfo rest = complete_summary(bytes, std::nullopt, *pages, stopped.get_token());
  EXPECT_EQ(rest.title, std::nullopt);
  EXPECT_FALSE(rest.tagged);
  EXPECT_TRUE(rest.notes.empty()); // a stop is no failure to report
  // Must hold before the first page is indexed on the next line.
  ASSERT_EQ(rest.pages.size(), pages->pages.size());
  EXPECT_EQ(rest.pages[0].label, pages->pages[0].label);
}

TEST(InspectEntryTest, DocumentWideFacts) {
  struct Case {
    const char *name;
    std::string catalog;
    bool tagged;
    bool scripts;
    std::optional<bool> xfa;
  };
  // The mark has to be a real boolean: the string (true) does not count. The last column is empty
  // for a file with no form and for a form without an XFA entry; it is true as soon as the entry
  // is there, even as an empty array beside an empty field list.
  const std::vector<Case> cases = {
      {"plain", "", false, false, std::nullopt},
      {"marked", "/MarkInfo << /Marked true >>", true, false, std::nullopt},
      {"marked as text", "/MarkInfo << /Marked (true) >>", false, false, std::nullopt},
      {"document scripts", "/Names << /JavaScript << /Names [] >> >>", false, true, std::nullopt},
      {"form without XFA", "/AcroForm << /Fields [] >>", false, false, std::nullopt},
      {"XFA without fields", "/AcroForm << /Fields [] /XFA [] >>", false, false, true},
      {"XFA that needs rendering", "/AcroForm << /XFA 5 0 R >> /NeedsRendering true", false, false,
       true},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    DocInfo info = summary_of(one_page(c.catalog));
    EXPECT_EQ(info.tagged, c.tagged);
    EXPECT_EQ(info.has_scripts, c.scripts);
    EXPECT_EQ(info.xfa, c.xfa);
    EXPECT_FALSE(info.encrypted);
  }
}

TEST(InspectEntryTest, RepairedAndDeeplyNestedFilesGoThroughTheObjectModel) {
  // A start of the index that points nowhere: the object layer repairs, the model reads again.
  FileSpec repaired = one_page();
  repaired.trailer = "/Root 1 0 R /Info 9 0 R";
  repaired.objects[9] = "<< /Title (Repaired) >>";
  repaired.break_xref = true;
  // Opened here on its own to prove that this file does need a repair; otherwise the summary below
  // could pass without ever taking that path.
  auto opened = folvex_cos::document::Document::open_with_stream_limit(file_of(repaired),
                                                                       std::nullopt, 1u << 28);
  ASSERT_TRUE(opened);
  ASSERT_FALSE(opened->notes->empty()); // the object layer did repair it
  DocInfo info = summary_of(repaired);
  EXPECT_EQ(info.title, "Repaired");
  EXPECT_TRUE(info.notes.empty());

  // An author whose dictionaries nest 51 levels cannot be converted: the object layer's
  // structure is given up for the model's, which refuses that one object too; the rest stays.
  for (int levels : {50, 51}) {
    SCOPED_TRACE(levels);
    // Wrapped from the inside out: two levels give << /D << /D 1 >> >>.
    std::string nested = "1";
    for (int i = 0; i < levels; ++i)
      nested = fmt::format("<< /D {} >>", nested);
    // Lower-case roman labels make page one "i". The default would be "1", so the check below
    // shows that the labels were still read after the switch.
    FileSpec deep = one_page("/PageLabels << /Nums [0 << /S /r >>] >>");
    deep.trailer = "/Root 1 0 R /Info 9 0 R";
    deep.objects[9] = "<< /Title (Deep) /Author 10 0 R >>";
    deep.objects[10] = nested;
    auto doc = folvex_cos::document::Document::open_with_stream_limit(file_of(deep), std::nullopt,
                                                                      1u << 28);
    ASSERT_TRUE(doc);
    // Takes the document over, which is why the summary further down opens the file afresh.
    auto lazy = st::LazyStructure::build(std::move(*doc));
    ASSERT_TRUE(lazy);
    // The limit lies between the two rounds: 50 levels convert, 51 fail, and the failure flag
    // flips with them.
    EXPECT_EQ(lazy->get_object({10, 0}).has_value(), levels == 50);
    EXPECT_EQ(lazy->conversion_failed(), levels == 51);

    DocInfo summary = summary_of(deep);
    EXPECT_EQ(summary.title, "Deep");
    // Absent in both rounds for different reasons: at 50 levels the object converts but a
    // dictionary is no text, at 51 it is refused.
    EXPECT_EQ(summary.author, std::nullopt);
    EXPECT_EQ(summary.pages.at(0).label, "i");
    EXPECT_TRUE(summary.notes.empty());
  }
}

// --- The shared readers over a structure of the object layer ---------------------------------

struct Opened {
  // Held by value so that it can be returned. An inspector refers to the structure it is given, so
  // this has to outlive any inspector made from it.
  st::LazyStructure structure;
};

Opened structure_of(const FileSpec &spec) {
  auto doc =
      folvex_cos::document::Document::open_with_stream_limit(file_of(spec), std::nullopt, 1u << 28);
  EXPECT_TRUE(doc);
  auto built = st::LazyStructure::build(std::move(*doc));
  EXPECT_TRUE(built);
  return Opened{std::move(*built)};
}

TEST(InspectorTest, PageIndexAndPageOperands) {
  FileSpec spec;
  spec.objects[1] = "<< /Type /Catalog /Pages 2 0 R >>";
  spec.objects[2] = "<< /Type /Pages /Kids [3 0 R 4 0 R 5 0 R] /Count 3 >>";
  spec.objects[3] = "<< /Type /Page /Parent 2 0 R >>";
  spec.objects[4] = "<< /Type /Page /Parent 2 0 R >>";
  spec.objects[5] = "<< /Type /Page /Parent 2 0 R >>";
  // A reference to a page gives its zero-based index, and one to the tree node 2 gives nothing. A
  // plain integer is taken as the index itself: 1 and 2 fit, while -1 and 3 fall outside the three
  // pages. A string gives nothing.
  spec.objects[6] = "[3 0 R 4 0 R 2 0 R 1 2 -1 3 (x)]";
  Opened opened = structure_of(spec);
  Inspector inspector(opened.structure);
  auto operands = opened.structure.get_object({6, 0});
  ASSERT_TRUE(operands);
  // Points into the structure's own storage, so it is good just as long as the opened structure
  // lives.
  const st::Array &items = *(*operands)->as_array();
  const std::vector<std::optional<std::uint64_t>> expected = {
      0, 1, std::nullopt, 1, 2, std::nullopt, std::nullopt, std::nullopt};
  // Guards the loop, which uses one index for both lists.
  ASSERT_EQ(items.size(), expected.size());
  for (std::size_t i = 0; i < items.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(inspector.page_of(items[i]), expected[i]);
  }
}

TEST(InspectorTest, ReadersOfNamesTextsAndRectangles) {
  FileSpec spec = one_page();
  // R1 has its corners in reverse and must come out sorted as [50 20 100 200]. R2 is one number
  // short and gives all zeros. R3 has a name in second place, which counts as 0 while the other
  // three values are kept.
  spec.objects[6] =
      "<< /N /A#FFb /S (x) /T 7 0 R /R1 [100 200 50 20] /R2 [1 2 3] /R3 [0 /x 10.5 20] /E () >>";
  spec.objects[7] = "/Named";
  Opened opened = structure_of(spec);
  Inspector inspector(opened.structure);
  auto d = opened.structure.get_dictionary({6, 0});
  ASSERT_TRUE(d);
  EXPECT_EQ(inspector.name(**d, "N"), "A\xEF\xBF\xBD"
                                      "b");          // invalid UTF-8 replaced
  EXPECT_EQ(inspector.name(**d, "S"), std::nullopt); // a string is no name
  EXPECT_EQ(inspector.name(**d, "T"), "Named");      // followed through a reference
  EXPECT_EQ(inspector.name(**d, "Missing"), std::nullopt);
  EXPECT_EQ(inspector.text(**d, "E"), std::nullopt); // empty text is absent
  // Compares addresses: following the reference has to end at the same dictionary object, not at
  // an equal copy.
  EXPECT_EQ(inspector.dict(st::Object(st::ObjectId{6, 0})), *d);
  EXPECT_EQ(inspector.dict(st::Object(std::int64_t{1})), nullptr);

  struct Case {
    const char *key;
    Rect4 rect;
  };
  for (const Case &c : std::vector<Case>{
           {"R1", {50, 20, 100, 200}}, {"R2", {0, 0, 0, 0}}, {"R3", {0, 0, 10.5f, 20}}}) {
    SCOPED_TRACE(c.key);
    EXPECT_EQ(rect4(*(*d)->find(c.key)), c.rect);
  }
}

TEST(InspectorTest, LossyTextAndTrimming) {
  EXPECT_EQ(lossy_utf8("ok \xC3\xA4"), "ok \xC3\xA4");
  EXPECT_EQ(lossy_utf8("\xE2\x82"), "\xEF\xBF\xBD"); // one truncated sequence, one mark
  // Neither byte can occur in UTF-8, so each gets its own mark. The literal is split because C++
  // would otherwise read the b as a further hexadecimal digit.
  EXPECT_EQ(lossy_utf8("a\xFF\xFE"
                       "b"),
            "a\xEF\xBF\xBD\xEF\xBF\xBD"
            "b");
  // An array and not a pointer, because the text contains NULs and its length must come from
  // sizeof; the 1 taken off is the terminator that C++ adds.
  constexpr char padded[] = "\0 \xE3\x80\x80 x y\t\0\0"; // NUL, ideographic space, tab
  EXPECT_EQ(trim_text(std::string_view(padded, sizeof padded - 1)), "x y");
  constexpr char blank[] = "\0 \0";
  EXPECT_EQ(trim_text(std::string_view(blank, sizeof blank - 1)), "");
}

// A structure with nothing in it but a trailer; the fakes below change what they need.
class EmptyStructure : public st::Structure {
public:
  const st::Dictionary &trailer() const override { return trailer_; }
  std::expected<const st::Object *, st::StructureError> get_object(st::ObjectId id) const override {
    return std::unexpected(st::StructureError::not_found(id));
  }
  bool encrypted() const override { return false; }
  std::expected<st::Dereferenced, st::StructureError>
  dereference(const st::Object &object) const override {
    // Hands back the address of its argument and follows no reference, so the object passed in
    // must outlive the result.
    return st::Dereferenced{std::nullopt, &object};
  }
  std::expected<const st::Dictionary *, st::StructureError>
  get_dictionary(st::ObjectId id) const override {
    return std::unexpected(st::StructureError::not_found(id));
  }
  st::PageMap get_pages() const override { return {}; }
  std::expected<st::FontMap, st::StructureError> get_page_fonts(st::ObjectId) const override {
    return st::FontMap{};
  }

private:
  st::Dictionary trailer_;
};

// A structure that fails in the middle of a fill.
class ThrowingStructure final : public EmptyStructure {
public:
  explicit ThrowingStructure(bool standard) : standard_(standard) {}
  // Until it is armed it reports a missing root, so that an inspector can be built on it. After
  // that it throws, either a standard exception with a message or a bare int, which a handler for
  // standard exceptions would let through.
  std::expected<const st::Dictionary *, st::StructureError> catalog() const override {
    if (!armed_)
      return std::unexpected(st::StructureError::missing_key("Root"));
    if (standard_)
      throw std::runtime_error("catalog exploded");
    throw 42;
  }
  void arm() { armed_ = true; }

private:
  bool standard_;
  bool armed_ = false;
};

TEST(InspectorTest, FillContainsACrash) {
  for (bool standard : {true, false}) {
    SCOPED_TRACE(standard);
    ThrowingStructure structure(standard);
    Inspector inspector(structure);
    // Has to come after the inspector is built, so that the throw happens inside the fill, which
    // is the part that must contain it.
    structure.arm();
    DocInfo info;
    FillOutcome outcome = inspector.fill(info);
    EXPECT_EQ(outcome.kind, FillOutcome::Kind::Crash);
    // A standard exception passes on its own message; an int has none, so a fixed text takes its
    // place.
    EXPECT_EQ(outcome.message, standard ? "catalog exploded" : "unknown panic");
  }
}

// A structure whose every dereference asks the fill to stop, as a closing caller would midway.
class StoppingStructure final : public EmptyStructure {
public:
  explicit StoppingStructure(std::stop_source &source) : source_(source) {
    // An empty dictionary is enough: it gives the fill an entry to look up, and with that a call
    // to the dereference below.
    catalog_.set("MarkInfo", st::Object(st::Dictionary{}));
  }
  std::expected<st::Dereferenced, st::StructureError>
  dereference(const st::Object &object) const override {
    // Repeated requests do no harm, since a stop source ignores those after the first.
    source_.request_stop();
    return st::Dereferenced{std::nullopt, &object};
  }
  std::expected<const st::Dictionary *, st::StructureError> catalog() const override {
    return &catalog_;
  }

private:
  // A reference, so the source must outlive the structure.
  std::stop_source &source_;
  st::Dictionary catalog_;
};

TEST(InspectorTest, AStopSeenInsideAStepEndsTheFill) {
  std::stop_source source;
  StoppingStructure structure(source);
  DocInfo info;
  // Without a token nothing stops it; with one, the stop asked for at the first dereference ends
  // the fill at the next.
  EXPECT_EQ(Inspector(structure).fill(info).kind, FillOutcome::Kind::Completed);
  EXPECT_EQ(Inspector(structure, source.get_token()).fill(info).kind, FillOutcome::Kind::Stopped);
}

// --- The records' own operations ---------------------------------------------------------------

TEST(PageInfoTest, ViewPointsMapToUserSpace) {
  struct Case {
    const char *name;
    std::uint16_t rotation;
    float width, height;
    Point view, user;
  };
  // Upright, y is flipped: view y 792 becomes user y 0. At 90 the axes trade places, so view (792,
  // 612) gives (612, 792). A view size of zero or NaN acts like 0.001: 0.001 / 0.001 spans the
  // full width of 612, and 0.0005 / 0.001 gives half of it, 306.
  const std::vector<Case> cases = {
      {"upright top-left", 0, 612, 792, {0, 0}, {0, 792}},
      {"upright bottom-right", 0, 612, 792, {612, 792}, {612, 0}},
      {"turned 90 origin", 90, 792, 612, {0, 0}, {0, 0}},
      {"turned 90 far corner", 90, 792, 612, {792, 612}, {612, 792}},
      {"turned 180", 180, 612, 792, {0, 0}, {612, 0}},
      {"turned 270", 270, 792, 612, {0, 0}, {612, 792}},
      {"other rotation counts as 0", 45, 612, 792, {306, 396}, {306, 396}},
      {"zero view size", 0, 0, 0, {0.001f, 0.001f}, {612, 0}},
      {"NaN view size", 0, NAN, NAN, {0.0005f, 0}, {306, 792}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    PageInfo page;
    page.bounds = {0, 0, 612, 792};
    page.rotation = c.rotation;
    page.view_width = c.width;
    page.view_height = c.height;
    const Point user = page.view_to_user(c.view);
    EXPECT_NEAR(user.x, c.user.x, 0.01);
    EXPECT_NEAR(user.y, c.user.y, 0.01);
  }
}

// The arguments are left, top, right and bottom in view space. The points come out as top left,
// top right, bottom left, bottom right, the order that quad points commonly use, and not around
// the outline. With the bounds starting at 100, view (10, 20) maps to x = 100 + 10 = 110 and y =
// 892 - 20 = 872.
TEST(PageInfoTest, ViewRectanglesBecomeQuadPoints) {
  PageInfo page;
  page.bounds = {100, 100, 712, 892};
  page.view_width = 612;
  page.view_height = 792;
  auto expect_quad = [](const std::array<double, 8> &got, const std::array<double, 8> &want) {
    for (std::size_t i = 0; i < 8; ++i)
      EXPECT_NEAR(got[i], want[i], 0.001) << i;
  };
  expect_quad(page.view_rect_to_quad(10, 20, 30, 40), {110, 872, 130, 872, 110, 852, 130, 852});
  // Zero width is a quadrilateral, not an error.
  expect_quad(page.view_rect_to_quad(10, 20, 10, 40), {110, 872, 110, 872, 110, 852, 110, 852});
  // Each point is computed in floats and then widened.
  page.bounds = {0, 0, 1, 1};
  page.view_width = 3;
  page.view_height = 3;
  const auto quad = page.view_rect_to_quad(1, 0, 1, 0);
  // Compared exactly on purpose: a third computed in double has other low bits than a float third
  // widened to double, so a change of precision would show here.
  EXPECT_EQ(quad[0], static_cast<double>(1.0f / 3.0f));
}

TEST(PrettyDateTest, TwelveDigitsBecomeDateAndTime) {
  struct Case {
    const char *in;
    const char *out;
  };
  // Leading "D:" marks are skipped, even two of them, and the first twelve digits are used;
  // seconds and zone are dropped. With fewer digits in a row, such as ten or a date with dashes,
  // the input comes back unchanged, its prefix included.
  const std::vector<Case> cases = {
      {"D:20240131235959+01'00'", "2024-01-31 23:59"},
      {"D:D:202401312359", "2024-01-31 23:59"},
      {"202401312359Z", "2024-01-31 23:59"},
      {"D:99999999999999", "9999-99-99 99:99"}, // no range test
      {"20240131", "20240131"},
      {"D:2024013123", "D:2024013123"},
      {"D:2024-01-31", "D:2024-01-31"},
      {"", ""},
      {"D:", "D:"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.in);
    EXPECT_EQ(pretty_date(c.in), c.out);
  }
}

TEST(FieldKindTest, DebugTextIsTheVariantName) {
  EXPECT_EQ(debug_text(FieldKind::Text), "Text");
  EXPECT_EQ(debug_text(FieldKind::PushButton), "PushButton");
  EXPECT_EQ(debug_text(FieldKind::Unknown), "Unknown");
}

} // namespace
} // namespace folvex_render::inspect
