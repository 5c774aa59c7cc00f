// The structure tree after redaction: marked content by MCID, the kids that designate it, and
// the clean-up of the elements whose content changed.
#include "folvex/redact/tags.h"

#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "folvex/cos/writer.h"
#include "folvex/testing/documents.h"

namespace folvex_redact::tags {
namespace tags_test {

using folvex_cos::bytes::Buffer;
using folvex_cos::document::Document;
using folvex_cos::object::Array;
using folvex_cos::object::Dict;
using folvex_cos::object::Object;
using folvex_cos::object::ObjRef;

// Copies the characters into the library's byte buffer, since `by_mcid` and `clean_up` take
// buffers rather than strings.
Buffer bytes(std::string_view text) { return Buffer(text.begin(), text.end()); }

// Runs `by_mcid` over a literal content stream, so a test can state its marked content in PDF
// syntax and look at the resulting map directly.
McidMap map_of(std::string_view content) { return by_mcid(bytes(content)); }

// An MCID counts when it stands in an inline property list as a whole number: 4.0 is stored under
// 4, while 4.5 gives no entry. A named list such as /MC0 and a plain BMC give none either. The
// size of 4 therefore also proves that /Im2, the named text and the artifact rectangle were not
// filed under some other key.
TEST(ByMcid, EachMcidHoldsItsOperatorsWrittenBackAndWhetherTheyPaint) {
  const McidMap map = map_of("q /P <</MCID 1>> BDC BT /F1 12 Tf 10 10 Td (Hi)Tj ET EMC "
                             "/Span <</MCID 2>> BDC 0 0 m 5 5 l EMC "
                             "/P <</MCID 3>> BDC EMC "
                             "/Figure <</MCID 4.0>> BDC /Im1 Do EMC "
                             "/Figure <</MCID 4.5>> BDC /Im2 Do EMC "
                             "/P /MC0 BDC (named) Tj EMC "
                             "/Artifact BMC 0 0 10 10 re f EMC Q");
  ASSERT_EQ(map.entries.size(), 4u);
  // Operators come back in a normal form, one to a line with single spaces, so "(Hi)Tj" reads
  // "(Hi) Tj". The enclosing BDC and EMC are not part of the held bytes.
  EXPECT_EQ(map.bytes(1), "BT\n/F1 12 Tf\n10 10 Td\n(Hi) Tj\nET\n");
  EXPECT_TRUE(map.entries.at(1).paints);
  EXPECT_EQ(map.bytes(2), "0 0 m\n5 5 l\n");
  EXPECT_FALSE(map.entries.at(2).paints);
  EXPECT_EQ(map.bytes(3), ""); // an empty sequence is known too
  EXPECT_FALSE(map.entries.at(3).paints);
  EXPECT_EQ(map.bytes(4), "/Im1 Do\n");
  EXPECT_TRUE(map.entries.at(4).paints);
  // Asking for an MCID the content never used gives empty bytes instead of an error, which lets a
  // sequence that vanished be compared like an empty one.
  EXPECT_EQ(map.bytes(7), "");
}

// Whether a sequence paints decides later if its kid may stay in the structure tree. Filling,
// stroking, shadings, XObjects and inline images count. Text counts when at least one of its
// strings has a character, so "[() 5 ()] TJ" and "[5] TJ" merely move the position. Clipping with
// "W n", choosing a font or setting a colour leaves no mark.
TEST(ByMcid, PaintingOperators) {
  struct Case {
    const char *ops;
    bool paints;
  };
  const std::vector<Case> cases = {
      {"0 0 1 1 re f", true},    {"0 0 1 1 re F", true},
      {"0 0 1 1 re f*", true},   {"0 0 1 1 re S", true},
      {"0 0 1 1 re s", true},    {"0 0 1 1 re B", true},
      {"0 0 1 1 re B*", true},   {"0 0 1 1 re b", true},
      {"0 0 1 1 re b*", true},   {"/Sh0 sh", true},
      {"/X Do", true},           {"BI /W 1 /H 1 /CS /G /BPC 8 ID \x01 EI", true},
      {"(a) Tj", true},          {"() Tj", false},
      {"(a) '", true},           {"() '", false},
      {"1 2 (a) \"", true},      {"1 2 () \"", false},
      {"[(a) 5] TJ", true},      {"[() 5 ()] TJ", false},
      {"[5] TJ", false},         {"0 0 1 1 re W n", false},
      {"BT /F1 9 Tf ET", false}, {"1 0 0 rg", false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.ops);
    const McidMap map = map_of(std::string("/P <</MCID 0>> BDC ") + c.ops + " EMC");
    // Stops this test before `at(0)` would throw on a missing entry.
    ASSERT_EQ(map.entries.size(), 1u);
    EXPECT_EQ(map.entries.at(0).paints, c.paints);
  }
}

// Content belongs to each numbered sequence that is open around it, so the "0 0 m" of MCID 1
// appears under MCID 2 as well. Painting is judged in the same way: 2 paints through its text
// although the path inside 1 does not. The unnumbered /MC1 sequence gets no entry, but its text
// still counts for the enclosing 2.
TEST(ByMcid, NestedSequencesEachHoldWhatIsInside) {
  const McidMap map = map_of("/Sect <</MCID 2>> BDC (a) Tj /Span <</MCID 1>> BDC 0 0 m EMC "
                             "/Span /MC1 BDC (b) Tj EMC EMC EMC " // a stray EMC is passed over
                             "/P <</MCID 5>> BDC (open) Tj");     // closed by the end
  EXPECT_EQ(map.bytes(1), "0 0 m\n");
  EXPECT_FALSE(map.entries.at(1).paints);
  EXPECT_EQ(map.bytes(2), "(a) Tj\n0 0 m\n(b) Tj\n");
  EXPECT_TRUE(map.entries.at(2).paints);
  EXPECT_EQ(map.bytes(5), "(open) Tj\n");
  // One MCID in two sequences holds both, in order.
  const McidMap twice = map_of("/P <</MCID 3>> BDC (x) Tj EMC (between) Tj /P <</MCID 3>> BDC "
                               "0 0 m EMC");
  // The text between the two sequences stays out, so the pieces of one MCID are joined without
  // what separates them on the page.
  EXPECT_EQ(twice.bytes(3), "(x) Tj\n0 0 m\n");
}

// Deep nesting does not copy the content once per level: 30,000 levels around 30,000 operators
// would hold about 5 GB written out level by level.
TEST(ByMcid, DeepNestingKeepsTheContentOnce) {
  // None of the sequences is closed, so all 30,000 are open around the path operators and end
  // together with the content.
  std::string content;
  for (int i = 0; i < 30000; ++i)
    content += "/P <</MCID " + std::to_string(i) + ">> BDC\n";
  for (int i = 0; i < 30000; ++i)
    content += "0 0 m\n";
  const McidMap map = map_of(content);
  EXPECT_EQ(map.entries.size(), 30000u);
  // Each "0 0 m" is written back as 6 bytes with its line break, so the shared text is 180,000
  // bytes in total. Storing it for each level would multiply that by 30,000.
  EXPECT_EQ(map.text.size(), 30000u * 6);
  EXPECT_EQ(map.bytes(0).size(), 30000u * 6);
  // The innermost and the outermost sequence surround the same operators, so both must read the
  // whole shared text.
  EXPECT_EQ(map.bytes(29999), map.bytes(0));
}

// `same_bytes` joins the pieces of an MCID before comparing. The same two operators in one
// sequence or split over two are therefore equal, while a missing "1 1 l" is a difference
// whichever map is passed first.
TEST(SameBytes, ComparesTheOperatorsWhateverTheirSequences) {
  const McidMap one = map_of("/P <</MCID 1>> BDC 0 0 m 1 1 l EMC");
  const McidMap split = map_of("/P <</MCID 1>> BDC 0 0 m EMC /P <</MCID 1>> BDC 1 1 l EMC");
  const McidMap shorter = map_of("/P <</MCID 1>> BDC 0 0 m EMC");
  const McidMap spaced = map_of("/P <</MCID 1>> BDC 0  0 m\n1 1    l EMC /P <</MCID 2>> BDC EMC");
  EXPECT_TRUE(same_bytes(one, split, 1));
  EXPECT_TRUE(same_bytes(one, spaced, 1)); // written back, not compared as typed
  EXPECT_FALSE(same_bytes(one, shorter, 1));
  EXPECT_FALSE(same_bytes(shorter, one, 1));
  // MCID 2 is missing from `one` and holds nothing in `spaced`. Treating these as equal keeps an
  // element from counting as changed when an already empty sequence disappears.
  EXPECT_TRUE(same_bytes(one, spaced, 2)); // absent and empty alike
}

// `mcid_of` answers a number only when the kid points at marked content on the page asked about.
// An integer kid relies on the page of its element; a marked-content reference uses its own /Pg
// first and falls back to the element's page when /Pg is absent or is not a reference. With no
// page from either source there is no answer, because the same MCID can occur on several pages.
TEST(McidOf, KidsDesignateMarkedContentOnTheirPage) {
  const ObjRef page{3, 0}, other{4, 0};
  struct Case {
    const char *name;
    Object kid;
    std::optional<ObjRef> element_page;
    // The expected answer, empty when the kid does not designate content on page 3.
    std::optional<std::int64_t> mcid;
  };
  // Builds a dictionary kid from key and value pairs. The list is taken by value so that its
  // objects can be moved into the dictionary.
  const auto mcr = [](std::vector<std::pair<const char *, Object>> entries) {
    Dict d;
    for (auto &[key, value] : entries)
      d.set(key, std::move(value));
    return Object(std::move(d));
  };
  // The number rules differ between the two forms: a bare real 7.0 is no kid at all, but a
  // reference's /MCID of 2.0 is read as 2. A dictionary without /Type /MCR is not taken for a
  // reference, and an indirect kid is left alone because it may be another element.
  const std::vector<Case> cases = {
      {"an integer on the element's page", Object(7), page, 7},
      {"an integer on another page", Object(7), other, std::nullopt},
      {"an integer without a page", Object(7), std::nullopt, std::nullopt},
      {"a real", Object(7.0), page, std::nullopt},
      {"a reference with its own page",
       mcr({{"Type", Object::name("MCR")}, {"Pg", Object(page)}, {"MCID", Object(2)}}), other, 2},
      {"a reference on another page",
       mcr({{"Type", Object::name("MCR")}, {"Pg", Object(other)}, {"MCID", Object(2)}}), page,
       std::nullopt},
      {"a reference taking the element's page",
       mcr({{"Type", Object::name("MCR")}, {"MCID", Object(2)}}), page, 2},
      {"a reference with a page that is no reference",
       mcr({{"Type", Object::name("MCR")}, {"Pg", Object(3)}, {"MCID", Object(2)}}), page, 2},
      {"a reference without any page", mcr({{"Type", Object::name("MCR")}, {"MCID", Object(2)}}),
       std::nullopt, std::nullopt},
      {"a whole real MCID", mcr({{"Type", Object::name("MCR")}, {"MCID", Object(2.0)}}), page, 2},
      {"a fractional MCID", mcr({{"Type", Object::name("MCR")}, {"MCID", Object(2.5)}}), page,
       std::nullopt},
      {"no type", mcr({{"MCID", Object(2)}}), page, std::nullopt},
      {"an object reference", mcr({{"Type", Object::name("OBJR")}, {"Obj", Object(ObjRef{9, 0})}}),
       page, std::nullopt},
      {"an indirect kid", Object(ObjRef{9, 0}), page, std::nullopt},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    // The page asked about is page 3 in each case; what varies is the kid and the page its element
    // gives.
    EXPECT_EQ(mcid_of(c.kid, c.element_page, page), c.mcid);
  }
}

// A tagged file: catalog 1, pages 2 with pages 3 and 4, the tree root 5 whose kids are
// elements 10, 11, …, given as (number, dictionary).
Document tagged(const std::vector<std::pair<std::uint32_t, std::string>> &elements,
                std::string root_kids = "") {
  // Objects 1 to 5 are taken by this frame, so the elements passed in need other numbers. The
  // pages have no content streams, because `clean_up` is given the content before and after as
  // arguments.
  std::vector<std::pair<std::uint32_t, std::string>> objects = {
      {1, "<< /Type /Catalog /Pages 2 0 R /StructTreeRoot 5 0 R >>"},
      {2, "<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 2 >>"},
      {3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] >>"},
      {4, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] >>"}};
  // Without `root_kids` each given element becomes a direct kid of the root, so 10 and 12 give
  // "[10 0 R 12 0 R ]". A test passes its own value when an element should hang below another one,
  // or when /K should be something else than an array.
  if (root_kids.empty()) {
    for (const auto &[num, text] : elements)
      root_kids += std::to_string(num) + " 0 R ";
    root_kids = "[" + root_kids + "]";
  }
  objects.emplace_back(5, "<< /Type /StructTreeRoot /K " + root_kids + " >>");
  objects.insert(objects.end(), elements.begin(), elements.end());
  return folvex_testing::open_objects(objects);
}

const Dict &element(const Document &doc, std::uint32_t num) {
  // Static because the function returns a reference: a local empty dictionary would be gone by the
  // time the caller reads it. An object that is no dictionary thus looks like one without keys.
  static const Dict none;
  const auto object = doc.get(num);
  const Dict *dict = object->as_dict();
  // The document keeps the object alive: get answers a shared object it holds.
  return dict ? *dict : none;
}

// A value written in PDF syntax.
Object value_of(const std::string &text) {
  // Lets the library's own parser read the text by wrapping it as /V of object 1. The result is
  // returned as a copy, since the document ends with this function. Expected values are then
  // compared as objects, so spacing in the expected text does not matter.
  const Document doc = folvex_testing::open_objects({{1, "<< /V " + text + " >>"}});
  const Object *value = doc.get(1)->as_dict()->get("V");
  return value ? *value : Object();
}

// The three entries that can repeat removed text in words. The trailing space lets a case append
// /K directly.
const std::string described = "/Alt (a picture) /ActualText (Secret) /E (expanded) ";
// Sequence 3 paints the secret, while sequence 4 is empty from the start. The pair shows the
// difference between content that was emptied and content that never painted.
const std::string secret_text = "/P <</MCID 3>> BDC BT /F1 12 Tf 10 10 Td (Secret) Tj ET EMC "
                                "/P <</MCID 4>> BDC EMC";

// An element counts as changed when the bytes of one of its kids on the page differ. It then loses
// its descriptions and the kids that no longer paint, including those that were empty before: /K
// [3 4] becomes [] when 3 is emptied. An element whose sole kid is the unchanged, empty 4 is left
// as it was. A single emptied kid takes /K with it, whereas an array stays as an empty array.
TEST(CleanUp, ElementsOfChangedContentLoseTheirDescriptionsAndTheirEmptiedKids) {
  struct Case {
    const char *name;
    std::string element; // object 10, on page 3
    std::string after;   // the page's content after redaction of secret_text
    std::uint64_t changed;
    std::optional<std::string> k; // the element's /K afterwards written out; none when removed
    bool described;               // keeps /Alt, /ActualText and /E
    // Stands last with a default so that most cases can leave it out; a case that needs sequence 4
    // to paint gives its own content.
    std::string before = secret_text;
  };
  const std::string on3 = "/S /P /Pg 3 0 R ";
  // Sequence 3 still holds its font and position operators here. The kid must go because nothing
  // in it paints, not because its bytes are empty.
  const std::string all_gone = "/P <</MCID 3>> BDC BT /F1 12 Tf 10 10 Td ET EMC /P <</MCID 4>> "
                               "BDC EMC";
  const std::string other = "/P <</MCID 4>> BDC (Other) Tj EMC";
  // Both sequences still paint, so both kids stay, yet the shorter string in 3 is enough to take
  // the descriptions away.
  const std::string half_gone = "/P <</MCID 3>> BDC BT /F1 12 Tf 10 10 Td (Sec) Tj ET EMC " + other;
  const std::vector<Case> cases = {
      {"only kid emptied", "<< " + on3 + described + "/K 3 >>", all_gone, 1, std::nullopt, false},
      {"half the glyphs removed", "<< " + on3 + described + "/K [3 4] >>", half_gone, 1, "[3 4]",
       false, "/P <</MCID 3>> BDC BT /F1 12 Tf 10 10 Td (Secret) Tj ET EMC " + other},
      {"emptied beside an empty sequence", "<< " + on3 + described + "/K [3 4] >>", all_gone, 1,
       "[]", false},
      {"sequence gone", "<< " + on3 + described + "/K [3 4] >>", "/P <</MCID 4>> BDC EMC", 1, "[]",
       false},
      {"all marked content gone", "<< " + on3 + described + "/K [3 4] >>", "0 0 m", 1, "[]", false},
      {"a marked-content reference emptied",
       "<< /S /P " + described + "/K << /Type /MCR /Pg 3 0 R /MCID 3 >> >>", all_gone, 1,
       std::nullopt, false},
      {"kids of other kinds stay",
       "<< " + on3 + described +
           "/K [3 11 0 R << /Type /OBJR /Obj "
           "8 0 R >>] >>",
       all_gone, 1, "[11 0 R << /Type /OBJR /Obj 8 0 R >>]", false},
      {"unchanged content", "<< " + on3 + described + "/K [3 4] >>", secret_text, 0, "[3 4]", true},
      {"content on another page", "<< /S /P /Pg 4 0 R " + described + "/K [3 4] >>", all_gone, 0,
       "[3 4]", true},
      {"a reference to another page",
       "<< " + on3 + described + "/K << /Type /MCR /Pg 4 0 R /MCID 3 >> >>", all_gone, 0,
       "<< /Type /MCR /Pg 4 0 R /MCID 3 >>", true},
      {"only an unchanged kid", "<< " + on3 + described + "/K 4 >>", all_gone, 0, "4", true},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    // The root lists only 10, so 11 is reached just in the case whose /K names it. Its own kid is
    // sequence 4, whose held bytes do not change in that case.
    Document doc = tagged({{10, c.element}, {11, "<< /S /Span /Pg 3 0 R /K 4 >>"}}, "[10 0 R]");
    const std::vector<Buffer> before = {bytes(c.before)};
    const std::vector<Buffer> after = {bytes(c.after)};
    const auto changed = clean_up(doc, ObjRef{3, 0}, before, after);
    // The count is wrapped in a result that can hold a failure, so success is checked before the
    // value is read.
    ASSERT_TRUE(changed);
    EXPECT_EQ(*changed, c.changed);
    const Dict &fixed = element(doc, 10);
    for (const char *key : {"Alt", "ActualText", "E"})
      EXPECT_EQ(fixed.contains(key), c.described) << key;
    const Object *k = fixed.get("K");
    // Checks that /K is present or absent as expected before its value is compared, so a missing
    // entry is never dereferenced.
    ASSERT_EQ(k != nullptr, c.k.has_value());
    if (k != nullptr)
      EXPECT_EQ(*k, value_of(*c.k));
    // Elements whose content did not change are not even written.
    EXPECT_EQ(doc.edits.contains(10), c.changed != 0);
    EXPECT_FALSE(doc.edits.contains(11));
  }
}

TEST(CleanUp, TheStreamsOfThePageAreReadAsOneContent) {
  // An operator that starts in one stream and ends in the next, with its sequence.
  Document doc = tagged({{10, "<< /S /P /Pg 3 0 R /Alt (x) /K 3 >>"}});
  const std::vector<Buffer> before = {bytes("/P <</MCID 3>> BDC (Secret)"), bytes("Tj EMC")};
  // The same operators, cut at another point. Read stream by stream, the string would be parted
  // from its Tj and the sequence from its EMC; joined, both versions hold "(Secret) Tj" and
  // nothing counts as changed.
  const std::vector<Buffer> same = {bytes("/P <</MCID 3>> BDC"), bytes("(Secret) Tj EMC")};
  EXPECT_EQ(clean_up(doc, ObjRef{3, 0}, before, same), 0u);
  const std::vector<Buffer> emptied = {bytes("/P <</MCID 3>> BDC"), bytes("EMC")};
  // Uses the same document again, which works because the call before it found no change and left
  // element 10 with its /K and /Alt.
  EXPECT_EQ(clean_up(doc, ObjRef{3, 0}, before, emptied), 1u);
  EXPECT_FALSE(element(doc, 10).contains("K"));
  EXPECT_FALSE(element(doc, 10).contains("Alt"));
}

// Removing (b) changes MCID 1 and also MCID 2 around it, so the elements of both lose /Alt and the
// count is 2. Element 11 has no /Pg and takes page 3 from its parent; without that inheritance its
// kid 1 would match nothing.
TEST(CleanUp, NestedSequencesChangeEveryElementAroundTheRemovedContent) {
  Document doc = tagged({{10, "<< /S /Sect /Pg 3 0 R /Alt (s) /K [2 11 0 R] >>"},
                         {11, "<< /S /Span /Alt (i) /K 1 >>"}, // the page from its parent
                         {12, "<< /S /P /Pg 3 0 R /Alt (o) /K 5 >>"}},
                        "[10 0 R 12 0 R]");
  const std::vector<Buffer> before = {
      bytes("/Sect <</MCID 2>> BDC (a) Tj /Span <</MCID 1>> BDC (b) Tj EMC EMC "
            "/P <</MCID 5>> BDC (c) Tj EMC")};
  const std::vector<Buffer> after = {
      bytes("/Sect <</MCID 2>> BDC (a) Tj /Span <</MCID 1>> BDC EMC EMC "
            "/P <</MCID 5>> BDC (c) Tj EMC")};
  EXPECT_EQ(clean_up(doc, ObjRef{3, 0}, before, after), 2u);
  EXPECT_FALSE(element(doc, 10).contains("Alt"));
  // Kid 2 stays because (a) still paints. The reference to 11 stays as well although 11 has lost
  // its own kid: `clean_up` takes out marked-content kids, while elements left empty are dropped
  // by `drop_objects`.
  EXPECT_EQ(*element(doc, 10).get("K"), Object(Array{Object(2), Object(ObjRef{11, 0})}));
  EXPECT_FALSE(element(doc, 11).contains("Alt"));
  EXPECT_FALSE(element(doc, 11).contains("K"));
  EXPECT_TRUE(element(doc, 12).contains("Alt"));
}

// The text is removed, but its sequence has no number in the content itself, so MCID 0 is absent
// both before and after. Kid 0 then sees no difference and the element keeps its /Alt.
TEST(CleanUp, NamedPropertiesCarryNoMcid) {
  Document doc = tagged({{10, "<< /S /P /Pg 3 0 R /Alt (x) /K 0 >>"}});
  const std::vector<Buffer> before = {bytes("/P /MC0 BDC (Secret) Tj EMC")};
  const std::vector<Buffer> after = {bytes("/P /MC0 BDC EMC")};
  EXPECT_EQ(clean_up(doc, ObjRef{3, 0}, before, after), 0u);
  EXPECT_TRUE(element(doc, 10).contains("Alt"));
}

TEST(CleanUp, MissingOrCyclicTreesEndWithoutChange) {
  const std::vector<Buffer> before = {bytes(secret_text)};
  const std::vector<Buffer> after = {bytes("/P <</MCID 3>> BDC EMC")};
  {
    // A catalog without a structure tree is a normal input: the result is a count of 0, not a
    // failure.
    Document doc = folvex_testing::open_objects(
        {{1, "<< /Type /Catalog /Pages 2 0 R >>"}, {2, "<< /Type /Pages /Kids [] /Count 0 >>"}});
    EXPECT_EQ(clean_up(doc, ObjRef{3, 0}, before, after), 0u);
    EXPECT_TRUE(doc.edits.empty());
  }
  {
    // Elements that are each other's kids, and the root listed among them.
    Document doc = tagged({{10, "<< /S /Sect /Pg 3 0 R /Alt (x) /K [11 0 R 10 0 R 5 0 R 3] >>"},
                           {11, "<< /S /Div /K [10 0 R 11 0 R] >>"}});
    // The walk has to end although 10 and 11 point at each other and at themselves. Element 10 is
    // counted once, and 11 not at all because it designates no content. Only the emptied kid 3
    // leaves the array; the looping references stay.
    EXPECT_EQ(clean_up(doc, ObjRef{3, 0}, before, after), 1u);
    EXPECT_EQ(*element(doc, 10).get("K"),
              Object(Array{Object(ObjRef{11, 0}), Object(ObjRef{10, 0}), Object(ObjRef{5, 0})}));
  }
  {
    // The number 7 directly under the root belongs to no element, so there is nothing to change.
    Document doc = tagged({}, "7"); // a tree whose kids are no elements
    EXPECT_EQ(clean_up(doc, ObjRef{3, 0}, before, after), 0u);
  }
}

// The cleaned element as qpdf reads the written file.
TEST(CleanUp, WrittenFileShowsTheElementWithoutItsDescriptionsOrItsKid) {
  // Fails the test when qpdf is not available, rather than letting it pass without the check.
  ASSERT_TRUE(folvex_testing::require_tool("qpdf"));
  Document doc = tagged({{10, "<< /S /Figure /Pg 3 0 R " + described + "/K [3 4] /ID (f1) >>"}});
  const std::vector<Buffer> before = {bytes(secret_text)};
  // Sequence 3 loses its text and sequence 4, empty before, now paints a rectangle. Both differ,
  // but 4 paints afterwards, so /K [3 4] must come out as [4].
  const std::vector<Buffer> after = {bytes("/P <</MCID 3>> BDC EMC /P <</MCID 4>> BDC 0 0 1 1 re "
                                           "f EMC")};
  ASSERT_EQ(clean_up(doc, ObjRef{3, 0}, before, after), 1u);
  const auto written = folvex_cos::writer::write_full(doc, {});
  ASSERT_TRUE(written);
  const folvex_testing::TempDir dir;
  folvex_testing::write_file(dir / "tagged.pdf", *written);
  const auto json = folvex_testing::run_tool(
      {"qpdf", "--json=2", "--json-key=qpdf", (dir / "tagged.pdf").string()});
  ASSERT_EQ(json.exit_code, 0);
  EXPECT_NE(json.output.find(R"("/S": "/Figure")"), std::string::npos) << json.output;
  // qpdf's JSON marks text strings with "u:". The /ID has to survive, since it names the element
  // and is not one of the descriptions.
  EXPECT_NE(json.output.find(R"("/ID": "u:f1")"), std::string::npos);
  // The pattern for /E includes the closing quote of the JSON key, so that longer keys beginning
  // with /E do not match it.
  for (const char *gone : {"/Alt", "/ActualText", "/E\"", "Secret", "a picture", "expanded"})
    EXPECT_EQ(json.output.find(gone), std::string::npos) << gone;
  // The pattern allows white space inside the brackets because qpdf spreads arrays over several
  // lines.
  EXPECT_TRUE(std::regex_search(json.output, std::regex(R"("/K": \[\s*4\s*\])"))) << json.output;
}

// Annotations 20 and 22 are taken off the page, 21 stays. The Link element 10 keeps its words;
// the Form element 11 held only the reference to 22 and goes, and with it the Sect 12 that held
// only 11; the parent tree and the ID tree forget both and the removed annotations' keys.
std::vector<std::pair<std::uint32_t, std::string>> named_annotations(std::string tree_kids) {
  // `tree_kids` chooses what hangs below the root: the Document element 9 or single elements. In
  // the parent tree, key 0 is the page's /StructParents and its array is indexed by MCID; keys 1,
  // 2 and 3 are the /StructParent values of annotations 20, 22 and 21. Element 10 reaches its
  // annotation through the indirect reference object 14, while 11 and 13 hold theirs inline, so
  // both forms are covered.
  return {{1, "<< /Type /Catalog /Pages 2 0 R /StructTreeRoot 5 0 R >>"},
          {2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>"},
          {3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /StructParents 0 >>"},
          {5, "<< /Type /StructTreeRoot /K " + tree_kids +
                  " /ParentTree 6 0 R /IDTree << /Kids [7 0 R] >> >>"},
          {6, "<< /Kids [8 0 R] >>"},
          {8, "<< /Nums [0 [10 0 R 11 0 R] 1 10 0 R 2 11 0 R 3 13 0 R] >>"},
          {7, "<< /Names [(form) 11 0 R (link) 10 0 R (sect) 12 0 R] >>"},
          {9, "<< /S /Document /K [10 0 R 12 0 R 13 0 R] >>"},
          {10, "<< /S /Link /Pg 3 0 R /K [0 14 0 R] >>"},
          {14, "<< /Type /OBJR /Obj 20 0 R >>"},
          {11, "<< /S /Form /Pg 3 0 R /K << /Type /OBJR /Obj 22 0 R >> >>"},
          {12, "<< /S /Sect /K [11 0 R] >>"},
          {13, "<< /S /Form /K [<< /Type /OBJR /Obj 21 0 R >>] >>"},
          {20, "<< /Type /Annot /Subtype /Link /Rect [0 0 1 1] /StructParent 1 >>"},
          {21, "<< /Type /Annot /Subtype /Widget /Rect [0 0 1 1] /StructParent 3 >>"},
          {22, "<< /Type /Annot /Subtype /Text /Rect [0 0 1 1] /StructParent 2 >>"}};
}

TEST(DropObjects, ReferencesToRemovedObjectsGoWithTheElementsTheyLeaveEmpty) {
  Document doc = folvex_testing::open_objects(named_annotations("[9 0 R]"));
  const auto changed = drop_objects(doc, {ObjRef{20, 0}, ObjRef{22, 0}});
  ASSERT_TRUE(changed);
  EXPECT_EQ(*changed, 4u); // 10 and 9 changed, 11 and 12 dropped
  EXPECT_EQ(*element(doc, 10).get("K"), value_of("[0]"));
  // Removal climbs the tree: 11 loses its one kid and goes, which empties 12, which then leaves 9.
  // Element 13 stays because its annotation 21 was not removed.
  EXPECT_EQ(*element(doc, 9).get("K"), value_of("[10 0 R 13 0 R]"));
  // In the page's array the dropped element becomes null instead of being cut out, since the
  // position is the MCID and later entries would otherwise shift. Keys 1 and 2 go as whole pairs
  // because the annotations that used them are gone, even though element 10 behind key 1 still
  // exists.
  EXPECT_EQ(*element(doc, 8).get("Nums"), value_of("[0 [10 0 R null] 3 13 0 R]"));
  EXPECT_EQ(*element(doc, 7).get("Names"), value_of("[(link) 10 0 R]"));
  // Dropped elements are merely no longer referred to; they are not rewritten themselves, and
  // neither is the reference object 14.
  for (const std::uint32_t untouched : {11, 12, 13, 14, 21})
    EXPECT_FALSE(doc.edits.contains(untouched)) << untouched;

  // The tree's own kids: an element there left empty leaves the root.
  Document top = folvex_testing::open_objects(named_annotations("[11 0 R 13 0 R]"));
  ASSERT_TRUE(drop_objects(top, {ObjRef{22, 0}}));
  EXPECT_EQ(*element(top, 5).get("K"), value_of("[13 0 R]"));
}

// Object 40 is named nowhere, so no case may produce an edit. In the looped tree 10 and 11 are
// each other's kids, and the search has to end without mistaking that loop for empty elements. Its
// root is written directly in the catalog and its /K is a single reference, not an array.
TEST(DropObjects, NothingNamedOrNoTreeChangesNothing) {
  struct Case {
    const char *name;
    std::vector<std::pair<std::uint32_t, std::string>> objects;
  };
  const std::vector<Case> cases = {
      {"not named", named_annotations("[9 0 R]")},
      {"no tree",
       {{1, "<< /Type /Catalog /Pages 2 0 R >>"}, {2, "<< /Type /Pages /Kids [] /Count 0 >>"}}},
      {"a looped tree",
       {{1, "<< /Type /Catalog /Pages 2 0 R /StructTreeRoot << /K 10 0 R >> >>"},
        {2, "<< /Type /Pages /Kids [] /Count 0 >>"},
        {10, "<< /S /Sect /K [11 0 R] >>"},
        {11, "<< /S /P /K [10 0 R << /Type /OBJR /Obj 21 0 R >>] >>"}}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    Document doc = folvex_testing::open_objects(c.objects);
    EXPECT_EQ(drop_objects(doc, {ObjRef{40, 0}}), 0u);
    EXPECT_TRUE(doc.edits.empty());
  }
}

} // namespace tags_test
} // namespace folvex_redact::tags
