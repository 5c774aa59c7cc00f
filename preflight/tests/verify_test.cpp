// The PDF/A check: every kind of issue from a small document with one fault, the order of the
// checks, the duplicate rule and the edge cases of each test; the declared conformance.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "folvex/preflight/verify.h"
#include "preflight_fixtures.h"

namespace folvex_preflight {
// Printed by failing expectations.
inline void PrintTo(const Issue &issue, std::ostream *os) {
  *os << "{" << (issue.page ? std::to_string(*issue.page) : "-") << ", \"" << issue.message
      << "\", " << issue.clause << ", " << (issue.fixable ? "fixable" : "not fixable") << "}";
}
} // namespace folvex_preflight

namespace preflight_tests {
namespace {

using folvex_cos::document::Document;
using folvex_preflight::Issue;

// An identification in attribute form, as many producers write it.
std::string identification(const std::string &part, const std::string &conformance,
                           const std::string &attributes = "", const std::string &body = "") {
  // The arguments go in unescaped, so they must already be valid XML. `attributes` follows the
  // closing quote of pdfaid:conformance directly, so a caller starts it with a space. `body`
  // becomes the content of rdf:Description and can use the rdf and dc prefixes declared here, as
  // the dc:title cases do.
  return "<?xpacket begin=\"\" id=\"W5M0MpCehiHzreSzNTczkc9d\"?><x:xmpmeta "
         "xmlns:x=\"adobe:ns:meta/\"><rdf:RDF "
         "xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\"><rdf:Description "
         "rdf:about=\"\" xmlns:pdfaid=\"http://www.aiim.org/pdfa/ns/id/\" "
         "xmlns:dc=\"http://purl.org/dc/elements/1.1/\" pdfaid:part=\"" +
         part + "\" pdfaid:conformance=\"" + conformance + "\"" + attributes + ">" + body +
         "</rdf:Description></rdf:RDF></x:xmpmeta><?xpacket end=\"w\"?>";
}

// One document described by what sets it apart from a sound PDF/A-2b file with a single page. The
// cases fill it with designated initializers, which C++ accepts only in declaration order, so
// moving a field breaks the cases that name it together with its neighbours.
struct Fixture {
  // Pasted as text into the dictionary of object 1, so it must hold whole key and value pairs.
  std::string catalog;           // extra catalog entries
  std::string page;              // extra entries of page 3
  // The numbers must not clash with 1, 2 and 3, which build() writes itself, nor with 10 unless
  // `no_metadata` is set. Nothing here checks for a number used twice.
  Objects more;                  // objects 11 and up
  std::string packet = "";       // metadata 10; the PDF/A-2b identification when empty
  // Drops both object 10 and the catalog's reference to it; `packet` is then ignored.
  bool no_metadata = false;
  std::string trailer;           // extra trailer entries
  // Written between the brackets of /Kids. `count` is written separately, so a case with two pages
  // has to set both.
  std::string kids = "3 0 R";    // the page tree's kids (pages from 3, 4 in `more`)
  int count = 1;
  // Runs on the opened document, for states that are set after parsing, such as an Encrypt entry
  // or a missing Root. When it's empty, nothing is changed.
  std::function<void(Document &)> change;
};

// Turns a fixture into PDF text, opens that text as a document and applies the fixture's change
// last. Unlike one_page(), it adds XMP metadata unless told not to, since a file without it would
// add an issue to every case.
Document build(const Fixture &f) {
  // The reference to object 10 and the object itself depend on the same flag, so the catalog
  // doesn't point to metadata that isn't written.
  Objects all = {{1, "<< /Type /Catalog /Pages 2 0 R " +
                         std::string(f.no_metadata ? "" : "/Metadata 10 0 R ") + f.catalog +
                         " >>"},
                 {2, "<< /Type /Pages /Kids [" + f.kids + "] /Count " + std::to_string(f.count) +
                         " >>"},
                 {3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] " + f.page + " >>"}};
  // Object 10 is the metadata stream the catalog refers to; stream_text() works out its Length
  // from the packet.
  if (!f.no_metadata)
    all.emplace_back(10, stream_text("/Type /Metadata /Subtype /XML",
                                     f.packet.empty() ? identification("2", "B") : f.packet));
  // The caller's objects keep the order they were given in, after 1, 2, 3 and 10; they aren't
  // sorted by number.
  all.insert(all.end(), f.more.begin(), f.more.end());
  // /Root is written here, so `trailer` holds further entries alone, such as "/Info 11 0 R".
  const std::string text = folvex_testing::pdf_with_objects(all, "/Root 1 0 R " + f.trailer);
  // The bytes are copied out of `text`, which stays whole for the failure message below.
  auto bytes = std::make_shared<const folvex_cos::bytes::Buffer>(text.begin(), text.end());
  auto doc = Document::open_with_stream_limit(bytes, std::nullopt,
                                              folvex_cos::document::max_stream_limit);
  // An ASSERT can't be used in a function that returns a value. When opening fails, the failure is
  // recorded with the whole file text, and the test goes on with an empty document instead of
  // reading a missing one.
  EXPECT_TRUE(doc) << text;
  Document out = doc ? std::move(*doc) : Document::new_empty();
  // Comes after opening, so the parser doesn't see the changed state. An Encrypt entry set here,
  // for example, plays no part in how the file is read.
  if (f.change)
    f.change(out);
  return out;
}

// An annotation with an appearance (object 12 the appearance stream).
const std::pair<std::uint32_t, std::string> appearance = {
    12, stream_text("/Type /XObject /Subtype /Form /BBox [0 0 10 10]", "")};

// Page 3's entries that draw a word in each font resource named (F1 to the first object, …),
// with content stream 19.
std::string drawing_fonts(const std::vector<std::string> &fonts) {
  // Names count from 1 in the order given: {"11 0 R", "14 0 R"} gives "/F1 11 0 R /F2 14 0 R ". An
  // element can also be a whole font dictionary, which tests fonts written inline.
  std::string entries;
  for (std::size_t i = 0; i < fonts.size(); ++i)
    entries += "/F" + std::to_string(i + 1) + " " + fonts[i] + " ";
  // The result refers to content stream 19, so the fixture must also put drawing_content() in
  // `more`, with the same number of fonts.
  return "/Resources << /Font << " + entries + ">> >> /Contents 19 0 R";
}
// Makes content stream 19 for drawing_fonts(). For two fonts it is "BT /F1 9 Tf (a) Tj /F2 9 Tf
// (a) Tj ET". It sets no colour, so a font case doesn't also raise a device colour issue.
std::pair<std::uint32_t, std::string> drawing_content(std::size_t fonts) {
  std::string ops = "BT ";
  for (std::size_t i = 0; i < fonts; ++i)
    ops += "/F" + std::to_string(i + 1) + " 9 Tf (a) Tj ";
  return {19, stream_text("", ops + "ET")};
}

// `page` counts from 0 while the messages count from 1: the first page is at_page(0, "Page 1 has
// additional actions", …).
Issue at_page(std::size_t page, std::string message, const char *clause, bool fixable) {
  return Issue{page, std::move(message), clause, fixable};
}
// An issue of the document as a whole. It has no page, which PrintTo() shows as "-".
Issue whole(std::string message, const char *clause, bool fixable) {
  return Issue{std::nullopt, std::move(message), clause, fixable};
}

// One row of a table test, filled by position: name, fixture, level, expected issues. The name
// appears in failure output, so it should say what sets the case apart.
struct Case {
  const char *name;
  Fixture fixture;
  // Passed on to verify(): false checks against PDF/A-2b, true against PDF/A-3b. A case at 3b
  // usually needs a packet with part 3 too, because build() writes part 2 by default.
  bool pdfa3 = false;
  // The full expected result in the order it's reported; an empty list means the document passes.
  std::vector<Issue> issues;
};

// Builds and checks each case on its own document. A failed expectation doesn't stop the loop, so
// one run shows every failing case.
void run_cases(const std::vector<Case> &cases) {
  for (const Case &c : cases) {
    // Adds the case's name to failures inside this pass, including a failure to open in build().
    SCOPED_TRACE(c.name);
    const Document doc = build(c.fixture);
    // Compares whole vectors, so an issue that is missing, extra or out of order fails the case.
    EXPECT_EQ(folvex_preflight::verify(doc, c.pdfa3).issues, c.issues);
  }
}

// The baseline the other tests rest on: the plain fixture raises nothing, so whatever a case lists
// comes from the entries it adds.
TEST(Verify, AWellFormedDocumentWithItsIdentificationHasNoIssues) {
  EXPECT_TRUE(folvex_preflight::verify(build({}), false).issues.empty());
  // The default packet says part 2, so checking at 3b needs one that says part 3.
  Fixture three;
  three.packet = identification("3", "B");
  EXPECT_TRUE(folvex_preflight::verify(build(three), true).issues.empty());
}

// Each case adds one fault, or a closely related pair, to the sound document. The expected issue
// fixes its text, its clause and whether it counts as fixable.
TEST(Verify, EachKindOfIssueComesFromItsFault) {
  // Puts the operators in object 11; the case itself must add "/Contents 11 0 R" to the page, or
  // nothing draws them.
  const auto content = [](const std::string &ops) {
    return Objects{{11, stream_text("", ops)}};
  };
  // The profile is object 13, so a case that uses this entry must also add profile(n).
  const std::string rgb_intent =
      "/OutputIntents [<< /Type /OutputIntent /S /GTS_PDFA1 /DestOutputProfile 13 0 R >>]";
  // /N is the number of colour components, which decides the kind of profile here: 3 is taken as
  // RGB and 4 as CMYK.
  const auto profile = [](int n) {
    return std::pair<std::uint32_t, std::string>{13, stream_text("/N " + std::to_string(n), "")};
  };
  std::vector<Case> cases;
  cases.push_back({"no metadata", {.no_metadata = true}, false,
                   {whole("The document has no XMP metadata", "6.6.2.1", true)}});
  // The packet is well formed but names another part than the one checked.
  cases.push_back({"part 3 read as PDF/A-2b", {.packet = identification("3", "B")}, false,
                   {whole("The metadata doesn't identify the file as PDF/A-2b", "6.6.4", true)}});
  // Both titles are present and differ, "Other" in the packet and "Report" in object 11. A title
  // in one place alone isn't an issue, as a later test shows.
  cases.push_back(
      {"titles differ",
       {.more = {{11, "<< /Title (Report) >>"}},
        .packet = identification("2", "B", "",
                                 "<dc:title><rdf:Alt><rdf:li>Other</rdf:li></rdf:Alt></dc:title>"),
        .trailer = "/Info 11 0 R"},
       false,
       {whole("The title in the metadata and the document information differ", "6.6.3", true)}});
  // The value is a default-made object, so the entry's presence is what gets reported, not what it
  // holds.
  cases.push_back({"encrypted",
                   {.change = [](Document &d) { d.trailer.set("Encrypt", folvex_cos::object::Object()); }},
                   false, {whole("The document is encrypted", "6.1.3", true)}});
  // `rg` sets a DeviceRGB fill. With RGB alone the missing intent counts as fixable; the next case
  // shows that CMYK changes this.
  cases.push_back(
      {"rg without an intent", {.page = "/Contents 11 0 R", .more = content("1 0 0 rg")}, false,
       {whole("Device colour is used, but there is no PDF/A output intent", "6.2.3", true)}});
  // The page has two content streams, one using RGB and one CMYK. CMYK makes the missing intent
  // not fixable and adds a second issue, because a CMYK intent isn't added automatically.
  cases.push_back(
      {"rg then k without an intent",
       {.page = "/Contents [11 0 R 14 0 R]",
        .more = {{11, stream_text("", "1 0 0 rg")}, {14, stream_text("", "0 0 0 1 k")}}},
       false,
       {whole("Device colour is used, but there is no PDF/A output intent", "6.2.3", false),
        whole("DeviceCMYK is used: it needs a CMYK output intent (not added automatically)",
              "6.2.4.3", false)}});
  // An intent is present, so the complaint about a missing one gives way to a mismatch: `K` needs
  // four components and the profile has three.
  cases.push_back(
      {"k with an RGB intent",
       {.catalog = rgb_intent, .page = "/Contents 11 0 R",
        .more = {{11, stream_text("", "0 0 0 1 K")}, profile(3)}},
       false,
       {whole("DeviceCMYK is used, but the PDF/A output intent isn't a CMYK profile", "6.2.4.3",
              false)}});
  // The reverse mismatch, with the stroking operator `RG` against a profile of four components.
  cases.push_back(
      {"rg with a CMYK intent",
       {.catalog = rgb_intent, .page = "/Contents 11 0 R",
        .more = {{11, stream_text("", "0 0 1 RG")}, profile(4)}},
       false,
       {whole("DeviceRGB is used, but the PDF/A output intent isn't an RGB profile", "6.2.4.3",
              false)}});
  // The action is a reference to object 11, which this file doesn't define. The /AA entry is
  // reported all the same.
  cases.push_back({"catalog AA", {.catalog = "/AA << /WC 11 0 R >>"}, false,
                   {whole("The document has additional actions (/AA)", "6.5.2", true)}});
  // The name tree holds no scripts; having a /JavaScript entry under /Names is enough.
  cases.push_back({"document JavaScript", {.catalog = "/Names << /JavaScript << /Names [] >> >>"},
                   false, {whole("The document has document-level JavaScript", "6.5.1", true)}});
  // The form is an object of its own, so the flag has to be found through the catalog's reference.
  cases.push_back(
      {"NeedAppearances", {.catalog = "/AcroForm 11 0 R", .more = {{11, "<< /Fields [] /NeedAppearances true >>"}}},
       false,
       {whole("The form asks viewers to make appearances (NeedAppearances)", "6.4.1", true)}});
  // The action inside is a plain GoTo, which raises no issue itself; the fault is the page's /AA.
  cases.push_back({"page AA", {.page = "/AA << /O << /S /GoTo /D [3 0 R /Fit] >> >>"}, false,
                   {at_page(0, "Page 1 has additional actions", "6.5.2", true)}});
  // Nothing refers to object 11, yet it's reported, without a page. Actions are found among all
  // the objects, unlike colours and fonts, which count where the pages use them.
  cases.push_back({"JavaScript action", {.more = {{11, "<< /S /JavaScript /JS (app.alert(1)) >>"}}},
                   false, {whole("A JavaScript action isn't allowed", "6.5.1", true)}});
  // Its flags are 0 and it has no appearance, yet one issue is expected: for a forbidden subtype
  // the flag and appearance issues aren't added.
  cases.push_back(
      {"Screen annotation",
       {.page = "/Annots [11 0 R]",
        .more = {{11, "<< /Type /Annot /Subtype /Screen /Rect [0 0 9 9] /F 0 >>"}}},
       false, {at_page(0, "Screen annotations aren't allowed", "6.3.1", true)}});
  // /F 6 is 2 (Hidden) plus 4 (Print). The print bit is set, so it's the hidden bit that raises
  // the issue. The appearance keeps the missing appearance issue away.
  cases.push_back(
      {"hidden annotation",
       {.page = "/Annots [11 0 R]",
        .more = {{11, "<< /Type /Annot /Subtype /Text /Rect [0 0 9 9] /F 6 /AP << /N 12 0 R >> >>"},
                 appearance}},
       false,
       {at_page(0, "A Text annotation isn't set to print, or is hidden", "6.3.2", true)}});
  // /F 4 is Print alone, so the flags pass and the missing appearance is left. It isn't fixable.
  cases.push_back(
      {"annotation without appearance",
       {.page = "/Annots [11 0 R]",
        .more = {{11, "<< /Type /Annot /Subtype /Square /Rect [0 0 9 9] /F 4 >>"}}},
       false, {at_page(0, "A Square annotation has no appearance stream", "6.3.3", false)}});
  // No page lists this annotation, so its issue has no page number, though it's still checked.
  cases.push_back(
      {"annotation with AA, on no page",
       {.more = {{11, "<< /Type /Annot /Subtype /Widget /Rect [0 0 9 9] /F 4 /AP << /N 12 0 R >> "
                      "/AA << >> >>"},
                 appearance}},
       false, {whole("A Widget annotation has additional actions", "6.5.2", true)}});
  // /FT marks the object as a form field, even with no form in the catalog.
  cases.push_back({"field AA", {.more = {{11, "<< /FT /Tx /T (a) /AA << >> >>"}}}, false,
                   {whole("A form field has additional actions", "6.5.2", true)}});
  // Object 14 has no /Type and a number for /BaseFont. It still counts as a font because a Tf
  // names it, and "a font" takes the place of the unusable name, which gives the odd message "The
  // font a font isn't embedded".
  cases.push_back(
      {"font not embedded",
       {.page = drawing_fonts({"11 0 R", "14 0 R"}),
        .more = {{11, "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>"},
                 {14, "<< /Subtype /TrueType /BaseFont 7 >>"},
                 drawing_content(2)}},
       false,
       {whole("The font Helvetica isn't embedded", "6.2.11.4", false),
        whole("The font a font isn't embedded", "6.2.11.4", false)}});
  // LZW is the second filter of the array, so each filter has to be looked at, not just the first.
  cases.push_back({"LZW", {.more = {{11, stream_text("/Filter [/AHx /LZWDecode] /Type /X", "")}}},
                   false, {whole("A stream uses LZW compression", "6.1.7.2", false)}});
  // In a stream's dictionary /F names a file that holds the data, so it's an external reference
  // here, not annotation flags.
  cases.push_back({"external stream", {.more = {{11, stream_text("/Type /X /F (data.bin)", "")}}},
                   false, {whole("A stream refers to an external file", "6.1.7.1", false)}});
  cases.push_back(
      {"PostScript XObject", {.more = {{11, stream_text("/Type /XObject /Subtype /PS", "")}}},
       false, {whole("PostScript XObjects aren't allowed", "6.2.9", false)}});
  // Image masks have no colour space, so these images can't raise a colour issue as well. The two
  // faults sit in separate objects, and each gives its own message.
  cases.push_back(
      {"interpolated image, alternates",
       {.more = {{11, stream_text("/Type /XObject /Subtype /Image /Width 1 /Height 1 "
                                  "/BitsPerComponent 1 /ImageMask true /Interpolate true",
                                  "\x80")},
                 {14, stream_text("/Type /XObject /Subtype /Image /Width 1 /Height 1 "
                                  "/BitsPerComponent 1 /ImageMask true /OPI << >>",
                                  "\x80")}}},
       false,
       {whole("An image asks to be interpolated", "6.2.8", true),
        whole("An image has alternates or OPI information", "6.2.8", true)}});
  // Shared by the next two cases, which differ in level: the same file is refused outright at 2b,
  // and at 3b lacks a relationship.
  const Objects filespec = {
      {11, "<< /Type /Filespec /F (a.txt) /EF << /F 14 0 R >> >>"},
      {14, stream_text("/Type /EmbeddedFile", "hello")}};
  cases.push_back({"embedded file in PDF/A-2b", {.more = filespec}, false,
                   {whole("Embedded files must be PDF/A files themselves (use PDF/A-3 for others)",
                          "6.8", false)}});
  // Nothing in the document reaches the specification, so the issue about a missing /AF isn't
  // expected beside this one.
  cases.push_back({"embedded file in PDF/A-3b without relationship",
                   {.more = filespec, .packet = identification("3", "B")}, true,
                   {whole("An embedded file has no AFRelationship", "6.8", true)}});
  run_cases(cases);
}

// Holds the finer rules on identification, titles and output intents, where a small change in
// spelling or structure decides between an issue and a pass.
TEST(Verify, ReadsIdentificationTitlesAndColourAsTheEdgeCasesSay) {
  std::vector<Case> cases;
  // Object 10 is still in the file, but without Root there's no catalog to lead to it, so the
  // metadata counts as missing. For the same reason the catalog's /AA isn't reported.
  cases.push_back({"no Root",
                   {.catalog = "/AA << >>",
                    .change = [](Document &d) { d.trailer.remove("Root"); }},
                   false, {whole("The document has no XMP metadata", "6.6.2.1", true)}});
  // The conformance letter is compared without regard to case.
  cases.push_back({"lower-case b at 2b", {.packet = identification("2", "b")}, false, {}});
  cases.push_back({"lower-case b at 3b", {.packet = identification("2", "b")}, true,
                   {whole("The metadata doesn't identify the file as PDF/A-3b", "6.6.4", true)}});
  // The part is compared as exact text, with no trimming and no reading as a number: "02" and " 2"
  // both fail. declared() is more lenient and reads "+3" as 3.
  for (const char *part : {"02", " 2", "2 ", ""})
    cases.push_back({"part not exactly 2", {.packet = identification(part, "B")}, false,
                     {whole("The metadata doesn't identify the file as PDF/A-2b", "6.6.4", true)}});
  // Conformance A is reported too: the check at 2b wants the letter B.
  cases.push_back({"conformance A", {.packet = identification("2", "A")}, false,
                   {whole("The metadata doesn't identify the file as PDF/A-2b", "6.6.4", true)}});
  // The space after "Report" is ignored when the title is an element, so it matches the title in
  // the document information.
  const std::string element_title =
      "<dc:title><rdf:Alt><rdf:li xml:lang=\"x-default\">Report </rdf:li></rdf:Alt></dc:title>";
  cases.push_back({"element title with a trailing space",
                   {.more = {{11, "<< /Title (Report) >>"}},
                    .packet = identification("2", "B", "", element_title),
                    .trailer = "/Info 11 0 R"},
                   false, {}});
  // The same title as an attribute keeps its trailing space, so "Report " and "Report" differ.
  cases.push_back(
      {"attribute title with a trailing space",
       {.more = {{11, "<< /Title (Report) >>"}},
        .packet = identification("2", "B", " dc:title=\"Report \""),
        .trailer = "/Info 11 0 R"},
       false,
       {whole("The title in the metadata and the document information differ", "6.6.3", true)}});
  // There's nothing to compare when the packet has no title, so no issue is raised.
  cases.push_back({"title only in the information", {.more = {{11, "<< /Title (Report) >>"}},
                                                     .trailer = "/Info 11 0 R"},
                   false, {}});
  // The first element isn't a dictionary and the second has no profile. Both have to be passed
  // over to reach the third, which refers to profile 13.
  const std::string intent =
      "/OutputIntents [5 << /S /GTS_PDFA1 >> << /S /GTS_PDFA1 /DestOutputProfile 13 0 R >>]";
  // An ICC header names its colour space in the four bytes from offset 16. This data ends just
  // before them and there's no /N, so the profile can't be taken as RGB.
  cases.push_back(
      {"a 16-byte profile without N",
       {.catalog = intent, .page = "/Contents 11 0 R",
        .more = {{11, stream_text("", "1 0 0 rg")},
                 {13, stream_text("", std::string("0123456789abcdef"))}}},
       false,
       {whole("DeviceRGB is used, but the PDF/A output intent isn't an RGB profile", "6.2.4.3",
              false)}});
  // Sixteen bytes of filler put "RGB " at offset 16, where the header names the colour space. That
  // settles the kind of profile when /N is absent.
  cases.push_back(
      {"a profile whose header says RGB",
       {.catalog = intent, .page = "/Contents 11 0 R",
        .more = {{11, stream_text("", "1 0 0 rg")},
                 {13, stream_text("", std::string(16, 'x') + "RGB XYZ ")}}},
       false, {}});
  // Counted as DeviceRGB, the `rg` would clash with the profile of four components. /DefaultRGB
  // maps it to DeviceGray, and grey isn't compared with the intent, so nothing is reported.
  cases.push_back(
      {"DefaultRGB in the resources drawn with",
       {.catalog = intent, .page = "/Contents 11 0 R /Resources 14 0 R",
        .more = {{11, stream_text("", "1 0 0 rg")},
                 {13, stream_text("/N 4", "")},
                 {14, "<< /ColorSpace << /DefaultRGB /DeviceGray >> >>"}}},
       false, {}});
  // `g` is device colour, but any PDF/A intent satisfies it, even one with four components.
  cases.push_back(
      {"gray is never compared with the intent",
       {.catalog = intent, .page = "/Contents 11 0 R",
        .more = {{11, stream_text("", "0.5 g")}, {13, stream_text("/N 4", "")}}},
       false, {}});
  run_cases(cases);
}

// Colour has to be found by reading the content as tokens, not by searching for text: separators
// vary, and the same letters can stand in strings, comments and image data.
TEST(Verify, FindsDeviceColourWhateverSeparatesTheOperators) {
  // The rows that count use RGB or grey and no CMYK, so one fixable issue serves them all.
  const Issue no_intent =
      whole("Device colour is used, but there is no PDF/A output intent", "6.2.3", true);
  struct Colour {
    const char *content;
    bool found;
  };
  // The first rows end tokens with CR LF, tabs, a slash ("0 g/F1") or a bracket ("]0 G"). A device
  // space also counts when named by `cs` or, in full or short form, by an inline image. /CS0 isn't
  // a device name and the resources don't define it. In the last three rows the operators are
  // inside image data between ID and EI, a string and a comment, so they must not count.
  const Colour colours[] = {
      {"q\r\n1 0 0 rg\r\nQ", true},
      {"q\t0.5\tg\tQ", true},
      {"BT 0 g/F1 9 Tf ET", true},
      {"[1 2]0 G", true},
      {"/DeviceRGB cs 1 0 0 sc", true},
      {"/CS0 cs 1 sc", false},
      {"BI /W 1 /H 1 /CS /RGB /BPC 8 ID \x01\x02\x03 EI", true},
      {"BI /W 1 /H 1 /ColorSpace /DeviceGray /BPC 8 ID \x01 EI", true},
      {"BI /W 1 /H 1 /IM true ID \x80 rg EI", false},
      {"BT (1 0 0 rg) Tj ET", false},
      {"% 1 0 0 rg\n0 0 m", false},
  };
  for (const Colour &c : colours) {
    SCOPED_TRACE(c.content);
    // No output intent is given, so whether colour was found shows as one issue or none.
    Fixture f{.page = "/Contents 11 0 R", .more = {{11, stream_text("", c.content)}}};
    const auto issues = folvex_preflight::verify(build(f), false).issues;
    EXPECT_EQ(issues, c.found ? std::vector<Issue>{no_intent} : std::vector<Issue>{});
  }
  // Named spaces of what the pages draw count; arrays do not; objects no page reaches are not
  // looked at, whatever their dictionaries look like.
  Fixture named{.page = "/Resources << /XObject << /Im 11 0 R >> /Shading << /Sh 14 0 R >> >>",
                .more = {{11, stream_text("/Type /XObject /Subtype /Image /Width 1 /Height 1 "
                                          "/BitsPerComponent 8 /ColorSpace /DeviceCMYK",
                                          "\x01\x02\x03\x04")},
                         {14, "<< /ShadingType 2 /ColorSpace [/ICCBased 15 0 R] >>"},
                         {15, stream_text("/N 3", "1 0 0 rg")},
                         {16, stream_text("", "0.5 g")},
                         {17, "<< /ColorSpace /DeviceRGB >>"}}};
  // Asks for the flags directly, to show which of the three was found. CMYK comes from the image's
  // named space. The shading's space is an array, stream 15 is a profile whose bytes happen to
  // read as `rg`, and nothing reaches 16 or 17, so RGB and grey stay false.
  const auto use = folvex_preflight::uses_device_colour(build(named));
  EXPECT_TRUE(use.cmyk);
  EXPECT_FALSE(use.rgb);
  EXPECT_FALSE(use.gray);
}

// What the pages draw decides: their contents and what their resources and annotations reach,
// each object once, with fonts by the Tf that names them or a field's default appearance.
TEST(Verify, ReadsTheContentAndFontsThePagesReallyUse) {
  // Expected when RGB or grey is used without CMYK.
  const Issue no_intent =
      whole("Device colour is used, but there is no PDF/A output intent", "6.2.3", true);
  // The same message once CMYK is used, now not fixable. In the cases below it comes right before
  // `cmyk_needs_intent`.
  const Issue no_intent_cmyk =
      whole("Device colour is used, but there is no PDF/A output intent", "6.2.3", false);
  const Issue cmyk_needs_intent = whole(
      "DeviceCMYK is used: it needs a CMYK output intent (not added automatically)", "6.2.4.3",
      false);
  // Builds the expected issue from the /BaseFont name, without its slash.
  const auto font = [](const std::string &name) {
    return whole("The font " + name + " isn't embedded", "6.2.11.4", false);
  };
  // A font dictionary with no font program, written out so it can stand inline in a resource
  // dictionary or as an object.
  const std::string times = "<< /Type /Font /Subtype /Type1 /BaseFont /Times-Roman >>";
  const std::string form = "/Type /XObject /Subtype /Form /BBox [0 0 9 9]";
  std::vector<Case> cases;
  // Colour: streams found only by their shape are not content; what pages reach is.
  cases.push_back({"a font program and a profile that read as k and K, reached by nothing",
                   {.more = {{11, stream_text("/Length1 9", " 0 0 0 1 k ")},
                             {14, stream_text("/N 4", " 0 0 0 1 K ")}}},
                   false, {}});
  // The page has no /Contents. A form XObject counts for colour once the page's resources list it,
  // while a font must also be named by a Tf.
  cases.push_back({"a typed form XObject drawn by the page",
                   {.page = "/Resources << /XObject << /X 11 0 R >> >>",
                    .more = {{11, stream_text(form, "0 0 0 1 k")}}},
                   false, {no_intent_cmyk, cmyk_needs_intent}});
  // The glyph is stream 16, the pattern 14 and the appearance 17. All three use RGB or grey, and
  // since the issue concerns the whole document, they give one between them.
  cases.push_back(
      {"a Type 3 glyph, a tiling pattern and an annotation appearance",
       {.page = "/Resources << /Font << /T 11 0 R >> /Pattern << /P 14 0 R >> >> /Annots [15 0 R]",
        .more = {{11, "<< /Type /Font /Subtype /Type3 /CharProcs << /a 16 0 R >> >>"},
                 {14, stream_text("/PatternType 1 /PaintType 1 /TilingType 1 /BBox [0 0 9 9] "
                                  "/XStep 9 /YStep 9",
                                  "0.5 g")},
                 {15, "<< /Type /Annot /Subtype /Square /Rect [0 0 9 9] /F 4 /AP << /N 17 0 R >> >>"},
                 {16, stream_text("", "1 0 0 rg")},
                 {17, stream_text(form, "0 0 1 RG")}}},
       false, {no_intent}});
  // The form's own resources lead back to object 11. Reading each object once ends the walk;
  // following the reference again and again would not end.
  cases.push_back({"a form that draws itself",
                   {.page = "/Resources << /XObject << /X 11 0 R >> >>",
                    .more = {{11, stream_text(form + " /Resources << /XObject << /X 11 0 R >> >>",
                                              "/X Do 1 0 0 rg")}}},
                   false, {no_intent}});
  // Default colour spaces of the same resources replace device colour when calibrated.
  const std::string icc = "[/ICCBased 11 0 R]";
  // Stream 14 uses both RGB and grey, so a default for one of them leaves the other exposed.
  const Objects profile = {{11, stream_text("/N 3", "")}, {14, stream_text("", "1 0 0 rg 0.5 g")}};
  // Each device space used has a calibrated replacement, so no device colour is left.
  cases.push_back({"DefaultRGB and DefaultGray calibrated",
                   {.page = "/Contents 14 0 R /Resources << /ColorSpace << /DefaultRGB " + icc +
                            " /DefaultGray [/CalGray << /WhitePoint [1 1 1] >>] >> >>",
                    .more = profile},
                   false, {}});
  // `rg` is replaced by the ICC space, but `0.5 g` has no /DefaultGray and still counts.
  cases.push_back({"DefaultRGB alone leaves grey",
                   {.page = "/Contents 14 0 R /Resources << /ColorSpace << /DefaultRGB " + icc +
                            " >> >>",
                    .more = profile},
                   false, {no_intent}});
  // Mapping a device space to itself calibrates nothing, so both operators still count.
  cases.push_back({"a default that is itself a device space",
                   {.page = "/Contents 14 0 R /Resources << /ColorSpace << /DefaultRGB /DeviceRGB "
                            "/DefaultGray /DeviceGray >> >>",
                    .more = profile},
                   false, {no_intent}});
  // The form has a resource dictionary of its own, without defaults. The page's /DefaultRGB
  // doesn't carry over to it, so `rg` counts.
  cases.push_back({"a form drawn with other resources than the page's defaults",
                   {.page = "/Resources << /ColorSpace << /DefaultRGB " + icc +
                            " >> /XObject << /X 15 0 R >> >>",
                    .more = {{11, stream_text("/N 3", "")},
                             {15, stream_text(form + " /Resources << >>", "1 0 0 rg")}}},
                   false, {no_intent}});
  // Fonts: named by a Tf of what is drawn, inline or indirect; embedded only with a program.
  cases.push_back({"an inline font", {.page = drawing_fonts({times}), .more = {drawing_content(1)}},
                   false, {font("Times-Roman")}});
  // Font 11 isn't embedded, but no Tf selects it, so it isn't reported.
  cases.push_back({"a font in the resources that nothing names",
                   {.page = "/Resources << /Font << /F1 11 0 R >> >>", .more = {{11, times}}},
                   false, {}});
  // Each font is named in the resources of the stream that selects it, not in the page's. The
  // XObject's font is expected before the annotation's.
  cases.push_back(
      {"a font named inside a form XObject and an appearance",
       {.page = "/Resources << /XObject << /X 11 0 R >> >> /Annots [14 0 R]",
        .more = {{11, stream_text(form + " /Resources << /Font << /A " + times + " >> >>",
                                  "BT /A 9 Tf (a) Tj ET")},
                 {14, "<< /Type /Annot /Subtype /FreeText /Rect [0 0 9 9] /F 4 /AP << /N 15 0 R >> >>"},
                 {15, stream_text(form + " /Resources << /Font << /B 16 0 R >> >>",
                                  "BT /B 9 Tf (b) Tj ET")},
                 {16, "<< /Type /Font /Subtype /Type1 /BaseFont /Courier >>"}}},
       false, {font("Times-Roman"), font("Courier")}});
  // Leaves two dictionaries open, the font and its descriptor; the cases below add the font file
  // entry and close both with " >> >>".
  const std::string descriptor = "<< /Type /Font /Subtype /TrueType /BaseFont /Face /FontDescriptor "
                                 "<< /FontName /Face ";
  // A font file entry alone doesn't count as embedding. The variants are a reference to an object
  // that isn't there, a dictionary without data, a null, and a stream whose data isn't valid
  // Flate.
  for (const std::string file : {"/FontFile3 99 0 R", "/FontFile2 << >>", "/FontFile null",
                                 "/FontFile2 14 0 R"})
    cases.push_back({"a font file that is no decodable stream",
                     {.page = drawing_fonts({"11 0 R"}),
                      .more = {{11, descriptor + file + " >> >>"},
                               {14, stream_text("/Filter /FlateDecode", "not deflated")},
                               drawing_content(1)}},
                     false, {font("Face")}});
  // The stream has no filter, so its four bytes decode as they are. That's enough to count as
  // embedded here, without a complete font program.
  cases.push_back({"a font file stream that decodes",
                   {.page = drawing_fonts({"11 0 R"}),
                    .more = {{11, descriptor + "/FontFile2 14 0 R >> >>"},
                             {14, stream_text("/Length1 4", "true")},
                             drawing_content(1)}},
                   false, {}});
  // The form's /DR: only the fonts its fields' default appearances name.
  const std::string dr = "/DR << /Font << /Helv 11 0 R /ZaDb 14 0 R >> >> /DA (/Helv 0 Tf 0 g)";
  // Neither font is embedded, but /DA names /Helv alone, so ZapfDingbats isn't expected in any
  // case below.
  const Objects dr_fonts = {{11, "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>"},
                            {14, "<< /Type /Font /Subtype /Type1 /BaseFont /ZapfDingbats >>"}};
  // The form has no fields, so nothing uses its default appearance and its fonts don't count.
  cases.push_back({"fonts only in the form's /DR",
                   {.catalog = "/AcroForm << /Fields [] " + dr + " >>", .more = dr_fonts}, false,
                   {}});
  // Neither the field nor its widget has a /DA, so the form's applies. The widget's empty /Rect
  // exempts it from needing an appearance, which leaves the font as the one issue.
  Objects field = dr_fonts;
  field.push_back({15, "<< /FT /Tx /T (a) /Kids [16 0 R] >>"});
  field.push_back({16, "<< /Parent 15 0 R /Subtype /Widget /Rect [0 0 0 0] /F 4 >>"});
  cases.push_back({"a field that takes the form's default appearance",
                   {.catalog = "/AcroForm << /Fields [15 0 R] " + dr + " >>", .more = field}, false,
                   {font("Helvetica")}});
  run_cases(cases);
}

// The opposite side of the fault tests: what looks like a fault but is exempt, together with near
// cases that still count.
TEST(Verify, AnnotationsFontsAndFilesFollowTheirExemptions) {
  std::vector<Case> cases;
  // A popup needs neither the print flag nor an appearance.
  cases.push_back({"Popup with F 0 and no appearance",
                   {.page = "/Annots [11 0 R]",
                    .more = {{11, "<< /Type /Annot /Subtype /Popup /Rect [0 0 9 9] /F 0 >>"}}},
                   false, {}});
  // Links are exempt from having an appearance; this one has its print flag set, so nothing
  // remains.
  cases.push_back({"Link without appearance",
                   {.page = "/Annots [11 0 R]",
                    .more = {{11, "<< /Type /Annot /Subtype /Link /Rect [0 0 9 9] /F 4 >>"}}},
                   false, {}});
  // A width of 0.0000001 counts as zero, so no appearance is needed. The flags 4.0 are read as 4,
  // which is Print.
  cases.push_back(
      {"zero-size Text without appearance, F as a real",
       {.page = "/Annots [11 0 R]",
        .more = {{11, "<< /Type /Annot /Subtype /Text /Rect [0 0 0.0000001 0] /F 4.0 >>"}}},
       false, {}});
  // Object 11 has no /Subtype, so the message has two spaces where the name would be. Object 14
  // has the print flag and an appearance, so it adds nothing.
  cases.push_back(
      {"no subtype, no type: found by Rect and P with a subtype only",
       {.page = "/Annots [11 0 R]",
        .more = {{11, "<< /Type /Annot /Rect [0 0 9 9] /F 4 >>"},
                 {14, "<< /Subtype /Circle /Rect [0 0 9 9] /P 3 0 R /F 4 /AP << /N 12 0 R >> >>"},
                 appearance}},
       false, {at_page(0, "A  annotation has no appearance stream", "6.3.3", false)}});
  // The glyphs of a Type 3 font are content streams in the file itself, so there's no font program
  // to embed.
  cases.push_back({"Type3 without descriptor",
                   {.page = drawing_fonts({"11 0 R"}),
                    .more = {{11, "<< /Type /Font /Subtype /Type3 /BaseFont /T3 >>"},
                             drawing_content(1)}},
                   false, {}});
  // A Type 0 font gets its program from a descendant; with none in the array it counts as not
  // embedded.
  cases.push_back({"Type0 with empty descendants",
                   {.page = drawing_fonts({"11 0 R"}),
                    .more = {{11, "<< /Type /Font /Subtype /Type0 /BaseFont /Noto /DescendantFonts [] >>"},
                             drawing_content(1)}},
                   false, {whole("The font Noto isn't embedded", "6.2.11.4", false)}});
  // The Type 0 font has no descriptor of its own. The program is found through descendant 14 and
  // its descriptor, in stream 15.
  cases.push_back(
      {"Type0 whose descendant is embedded",
       {.page = drawing_fonts({"11 0 R"}),
        .more = {drawing_content(1),
                 {11, "<< /Type /Font /Subtype /Type0 /BaseFont /Noto /DescendantFonts [14 0 R] >>"},
                 {14, "<< /Type /Font /Subtype /CIDFontType2 /BaseFont /Noto "
                      "/FontDescriptor << /FontFile2 15 0 R >> >>"},
                 {15, stream_text("/Length1 4", "true")}}},
       false, {}});
  // The relationship is given, and since nothing reaches the specification, an /AF entry isn't
  // asked for either.
  cases.push_back(
      {"AFRelationship Data at 3b",
       {.more = {{11, "<< /Type /Filespec /F (a.txt) /EF << /F 14 0 R >> /AFRelationship /Data >>"},
                 {14, stream_text("/Type /EmbeddedFile", "hello")}},
        .packet = identification("3", "B")},
       true, {}});
  // /S is shared by actions and structure elements. Object 11 has no /Type, and its /P and /K mark
  // it as a structure element. In object 15 /Type /Action settles it despite the same keys, so the
  // Launch action is the one issue.
  cases.push_back({"a structure element with S is not an action",
                   {.more = {{11, "<< /S /JavaScript /P 3 0 R /K 0 >>"},
                             {14, "<< /Type /StructElem /S /Launch >>"},
                             {15, "<< /Type /Action /S /Launch /P 3 0 R /K 0 >>"}}},
                   false, {whole("A Launch action isn't allowed", "6.5.1", true)}});
  run_cases(cases);
}

// An annotation dictionary written inside a page's Annots (no object of its own) is checked as an
// annotation object is, on the page that holds it.
TEST(Verify, ChecksAnnotationsWrittenInsideAPagesAnnots) {
  // The appearance is still a separate stream, so a case that uses this must add `appearance` to
  // its objects.
  const std::string shown = "/AP << /N 12 0 R >>";
  std::vector<Case> cases;
  // With no /F the print flag isn't set, so both issues arise, flags before appearance. The file
  // doesn't define the /Helv that /DA names, and no font issue is expected.
  cases.push_back(
      {"FreeText without flags or appearance",
       {.page = "/Annots [<< /Type /Annot /Subtype /FreeText /Rect [0 0 90 20] /Contents (note) "
                "/DA (/Helv 9 Tf 0 g) >>]"},
       false,
       {at_page(0, "A FreeText annotation isn't set to print, or is hidden", "6.3.2", true),
        at_page(0, "A FreeText annotation has no appearance stream", "6.3.3", false)}});
  // Being listed in /Annots is enough to make the dictionary an annotation.
  cases.push_back({"no Type, no P: an annotation by where it is",
                   {.page = "/Annots [<< /Subtype /Square /Rect [0 0 9 9] /F 4 >>]"},
                   false,
                   {at_page(0, "A Square annotation has no appearance stream", "6.3.3", false)}});
  // As with an annotation object of a forbidden subtype, the missing flags and appearance aren't
  // reported as well.
  cases.push_back({"multimedia",
                   {.page = "/Annots [<< /Type /Annot /Subtype /RichMedia /Rect [0 0 9 9] >>]"},
                   false,
                   {at_page(0, "RichMedia annotations aren't allowed", "6.3.1", true)}});
  // Flags and appearance are sound, so the empty /AA is the one fault.
  cases.push_back(
      {"additional actions",
       {.page = "/Annots [<< /Subtype /Text /Rect [0 0 9 9] /F 4 " + shown + " /AA << >> >>]",
        .more = {appearance}},
       false,
       {at_page(0, "A Text annotation has additional actions", "6.5.2", true)}});
  // Three annotations share one array, so each must be judged by its own subtype.
  cases.push_back({"Popup and Link keep their exemptions; a sound one passes",
                   {.page = "/Annots [<< /Subtype /Popup /Rect [0 0 9 9] /F 0 >> "
                            "<< /Subtype /Link /Rect [0 0 9 9] /F 4 >> "
                            "<< /Subtype /Text /Rect [0 0 9 9] /F 4 " +
                            shown + " >>]",
                    .more = {appearance}},
                   false,
                   {}});
  // Object 4 is the second page, so its issue has page 1, counting from 0. /F 2 is Hidden without
  // Print. The article is fixed, hence "A Ink".
  cases.push_back(
      {"in an Annots array object of the second page",
       {.more = {{4, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 9 9] /Annots 11 0 R >>"},
                 {11, "[<< /Subtype /Ink /Rect [0 0 9 9] /F 2 " + shown + " >>]"},
                 appearance},
        .kids = "3 0 R 4 0 R",
        .count = 2},
       false,
       {at_page(1, "A Ink annotation isn't set to print, or is hidden", "6.3.2", true)}});
  run_cases(cases);
}

// A font that only a default appearance names counts where a viewer draws from it: a widget
// without a normal appearance, or every widget when the form asks viewers to make appearances.
TEST(Verify, CountsADefaultAppearanceFontOnlyWhereAViewerDrawsFromIt) {
  // `extra` goes inside the form dictionary. Its fields 15 and 17 and font 11 come from `fields`
  // below, so the two are used together.
  const auto form = [](const std::string &extra) {
    return "/AcroForm << /Fields [15 0 R 17 0 R] /DR << /Font << /Helv 11 0 R >> >> "
           "/DA (/Helv 0 Tf 0 g) " +
           extra + " >>";
  };
  // Field 15 has a separate widget, 16, with an appearance and the form's /DA. Field 17 is its own
  // widget with its own /DA, and `second_ap` decides whether it has an appearance.
  const auto fields = [](const std::string &second_ap) {
    return Objects{{11, "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>"},
                   {15, "<< /FT /Tx /T (a) /Kids [16 0 R] >>"},
                   {16, "<< /Parent 15 0 R /Type /Annot /Subtype /Widget /Rect [0 0 90 20] /F 4 "
                        "/AP << /N 12 0 R >> >>"},
                   {17, "<< /FT /Tx /T (b) /Type /Annot /Subtype /Widget /Rect [0 30 90 50] /F 4 "
                        "/DA (/Helv 12 Tf 0 g) " +
                            second_ap + " >>"},
                   appearance};
  };
  const std::string annots = "/Annots [16 0 R 17 0 R]";
  const Issue helvetica = whole("The font Helvetica isn't embedded", "6.2.11.4", false);
  std::vector<Case> cases;
  // Both widgets are drawn from their appearance streams, so the font in the default appearances
  // goes unused and isn't reported.
  cases.push_back({"every widget drawn by its appearance",
                   {.catalog = form(""), .page = annots, .more = fields("/AP << /N 12 0 R >>")},
                   false,
                   {}});
  // Widget 17 has to be drawn from its /DA, so Helvetica counts. The annotation's issue comes
  // before the font's.
  cases.push_back(
      {"one widget without an appearance",
       {.catalog = form(""), .page = annots, .more = fields("")},
       false,
       {at_page(0, "A Widget annotation has no appearance stream", "6.3.3", false), helvetica}});
  // Both widgets have appearances, but viewers are asked to make them anew from the /DA, so the
  // font counts after all.
  cases.push_back(
      {"the form asks viewers to make appearances",
       {.catalog = form("/NeedAppearances true"),
        .page = annots,
        .more = fields("/AP << /N 12 0 R >>")},
       false,
       {whole("The form asks viewers to make appearances (NeedAppearances)", "6.4.1", true),
        helvetica}});
  run_cases(cases);
}

// PDF/A-3 asks every embedded file a save keeps to be named by some AF array: the catalog's, a
// page's or an annotation's.
TEST(Verify, AnEmbeddedFileAtPdfa3bMustBeAssociatedWithTheDocument) {
  // The name tree makes the specification reachable from the catalog. Without it the /AF rule
  // doesn't apply, as the case with no names shows.
  const std::string names = "/Names << /EmbeddedFiles << /Names [(a.txt) 11 0 R] >> >>";
  // Array 15 lists the file but is no association by itself; it counts once an /AF entry refers to
  // it. The relationship is set, so that issue stays away.
  const Objects file = {
      {11, "<< /Type /Filespec /F (a.txt) /EF << /F 14 0 R >> /AFRelationship /Data >>"},
      {14, stream_text("/Type /EmbeddedFile", "hello")},
      {15, "[11 0 R]"}};
  const std::string three = identification("3", "B");
  const Issue unassociated =
      whole("An embedded file isn't associated with the document (no /AF names it)", "6.8", true);
  std::vector<Case> cases;
  cases.push_back({"named by nothing",
                   {.catalog = names, .more = file, .packet = three},
                   true,
                   {unassociated}});
  cases.push_back({"the catalog's AF",
                   {.catalog = names + " /AF [11 0 R]", .more = file, .packet = three},
                   true,
                   {}});
  // Here /AF is a reference to an array, where the case above writes the array in place.
  cases.push_back({"an AF array object",
                   {.catalog = names + " /AF 15 0 R", .more = file, .packet = three},
                   true,
                   {}});
  cases.push_back({"a page's AF",
                   {.catalog = names, .page = "/AF [11 0 R]", .more = file, .packet = three},
                   true,
                   {}});
  // The annotation's /FS alone would not associate the file; its /AF does. The zero /Rect spares
  // it the need for an appearance.
  cases.push_back({"an inline annotation's AF",
                   {.catalog = names,
                    .page = "/Annots [<< /Subtype /FileAttachment /Rect [0 0 0 0] /F 4 "
                            "/FS 11 0 R /AF [11 0 R] >>]",
                    .more = file,
                    .packet = three},
                   true,
                   {}});
  // The catalog has no name tree here, so no path leads to the file.
  cases.push_back(
      {"a specification nothing reaches is not saved", {.more = file, .packet = three}, true, {}});
  // At 2b the embedded file is the fault, and the missing /AF isn't reported on top of it.
  cases.push_back({"PDF/A-2b refuses it anyway",
                   {.catalog = names, .more = file},
                   false,
                   {whole("Embedded files must be PDF/A files themselves (use PDF/A-3 for others)",
                          "6.8", false)}});
  run_cases(cases);
}

// Puts many faults in one document, so that both the order of the checks and the dropping of
// repeats show in a single list.
TEST(Verify, KeepsTheOrderOfTheChecksAndDropsLaterDuplicates) {
  // Launch actions 12 and 15 give the same issue without a page, so one is kept. Annotations 13
  // and 14 are both on the first page and also merge into one. Annotation 17 has the same message
  // on the second page, so it stays.
  Fixture f{.catalog = "/AA << >>",
            .page = "/AA << >> /Contents 11 0 R /Annots [13 0 R 14 0 R]",
            .more = {{11, stream_text("", "0 0 1 rg")},
                     {12, "<< /S /Launch /F (x) >>"},
                     {13, "<< /Type /Annot /Subtype /Text /Rect [0 0 9 9] /F 4 /A 12 0 R /Next 12 0 R >>"},
                     {14, "<< /Type /Annot /Subtype /Text /Rect [0 0 9 9] /F 4 >>"},
                     {15, "<< /S /Launch /F (y) >>"},
                     {16, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 9 9] /Annots [17 0 R] >>"},
                     {17, "<< /Type /Annot /Subtype /Text /Rect [0 0 9 9] /F 4 >>"}},
            .no_metadata = true,
            .kids = "3 0 R 16 0 R",
            .count = 2,
            .change = [](Document &d) { d.trailer.set("Encrypt", folvex_cos::object::Object()); }};
  // The order is metadata, encryption, colour, catalog actions and page actions, then the action
  // and the annotations. With no metadata there's no separate issue about the identification.
  EXPECT_EQ(folvex_preflight::verify(build(f), false).issues,
            (std::vector<Issue>{
                whole("The document has no XMP metadata", "6.6.2.1", true),
                whole("The document is encrypted", "6.1.3", true),
                whole("Device colour is used, but there is no PDF/A output intent", "6.2.3", true),
                whole("The document has additional actions (/AA)", "6.5.2", true),
                at_page(0, "Page 1 has additional actions", "6.5.2", true),
                whole("A Launch action isn't allowed", "6.5.1", true),
                at_page(0, "A Text annotation has no appearance stream", "6.3.3", false),
                at_page(1, "A Text annotation has no appearance stream", "6.3.3", false),
            }));
}

// declared() reports what a file claims and doesn't check it, so it reads more loosely than
// verify().
TEST(Declared, ReadsThePartConformanceAndOutputIntents) {
  // The intents mix inline dictionaries, a number and references. They needn't have an /S, or the
  // PDF/A one, to be listed.
  Fixture f{.catalog = "/OutputIntents [<< /S /GTS_PDFA1 /OutputConditionIdentifier (sRGB) >> 7 "
                       "<< /S /GTS_PDFX >> 11 0 R 12 0 R]",
            .more = {{11, "<< /OutputConditionIdentifier <FEFF00C9> /Info (ignored) >>"},
                     {12, "<< /OutputConditionIdentifier () /Info (Press) >>"}},
            .packet = identification("+3", "b", " pdfuaid:part=\"1\"")};
  const auto d = folvex_preflight::declared(build(f));
  // Five elements give four entries, since the number 7 is skipped. The intent without an
  // identifier keeps its place as an empty entry. <FEFF00C9> is UTF-16 with a byte order mark and
  // becomes the UTF-8 bytes C3 89. /Info is ignored where the identifier has text, and supplies
  // "Press" for object 12.
  EXPECT_EQ(d.output_intents, (std::vector<std::string>{"sRGB", "", "\xC3\x89", "Press"}));
  // Must stop the test on failure, since the next lines read through the optional.
  ASSERT_TRUE(d.pdfa);
  // "+3" is read as the number 3, and the conformance "b" comes back in upper case.
  EXPECT_EQ(d.pdfa->first, 3);
  EXPECT_EQ(d.pdfa->second, "B");
  EXPECT_EQ(d.pdfua_part, 1);
  // None of these reads as a part: a negative number, a sign without digits, 256, which is one
  // more than eight bits hold, and digits followed by a letter all give no declaration.
  for (const char *part : {"-2", "+", "256", "2a", ""}) {
    SCOPED_TRACE(part);
    EXPECT_FALSE(folvex_preflight::declared(build({.packet = identification(part, "B")})).pdfa);
  }
  // 255 is the largest value that fits the part's std::uint8_t, so it's still accepted.
  EXPECT_EQ(folvex_preflight::declared(build({.packet = identification("255", "")})).pdfa,
            (std::pair<std::uint8_t, std::string>{255, ""}));
}

} // namespace
} // namespace preflight_tests
