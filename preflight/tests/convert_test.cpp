// Conversion: the log lines in the order of the steps, the structural failures, what is left
// alone, running twice, and an encrypted file of the corpus.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "folvex/cos/writer.h"
#include "folvex/preflight/convert.h"
#include "folvex/preflight/xmp.h"
#include "preflight_fixtures.h"

namespace preflight_tests {
namespace {

using folvex_cos::document::Document;
using folvex_cos::object::Object;
using folvex_preflight::convert;

// Keeps the message texts in report order and drops the rest of each issue, so a test comparing
// with this pins wording and order but not the clause. Where the clause matters,
// ASecondRunGivesTheSameReport compares whole issues instead.
std::vector<std::string> messages(const folvex_preflight::Report &report) {
  std::vector<std::string> out;
  for (const auto &issue : report.issues)
    out.push_back(issue.message);
  return out;
}

// One document with something for every step.
Document faulty() {
  // The numbers matter, because the tests look objects up by them. Objects 11 to 19 hang from the
  // catalog and the page, and 20 to 23 from their actions, field and appearances. Nothing in this
  // fixture refers to 24 to 27, so they show that the steps go through the document's objects and
  // not just what the page reaches. Image 25 and the GoTo action 20 are already fine and must not
  // be counted or changed.
  return one_page(
      "/AA << /WC 20 0 R >> /OpenAction 11 0 R /Names 12 0 R /AcroForm 13 0 R",
      "/AA << /O 20 0 R >> /Contents 14 0 R /Annots [15 0 R 16 0 R 17 0 R 18 0 R 19 0 R]",
      {{11, "<< /S /JavaScript /JS (app.alert(1)) >>"},
       {12, "<< /JavaScript << /Names [] >> /Dests << >> >>"},
       {13, "<< /Fields [21 0 R] /NeedAppearances true >>"},
       {14, stream_text("", "1 0 0 rg 0 0 10 10 re f")},
       {15, "<< /Type /Annot /Subtype /Text /Rect [0 0 9 9] /F 6 /AP << /N 23 0 R >> >>"},
       {16, "<< /Type /Annot /Subtype /Text /Rect [0 0 9 9] /AP << /N 23 0 R >> /AA << >> >>"},
       {17, "<< /Type /Annot /Subtype /Popup /Rect [0 0 9 9] /F 2 >>"},
       {18, "<< /Type /Annot /Subtype /Screen /Rect [0 0 9 9] /F 4 >>"},
       {19, "<< /Type /Annot /Subtype /Link /Rect [0 0 9 9] /F 4 /A << /S /Launch /F (x) >> >>"},
       {20, "<< /S /GoTo /D [3 0 R /Fit] >>"},
       {21, "<< /FT /Tx /T (name) /AA << /K 22 0 R >> >>"},
       {22, "<< /Type /Action /S /JavaScript /JS (1) >>"},
       {23, stream_text("/Type /XObject /Subtype /Form /BBox [0 0 9 9]", "")},
       {24, stream_text("/Type /XObject /Subtype /Image /Width 1 /Height 1 /BitsPerComponent 1 "
                        "/ImageMask true /Interpolate true /OPI << >>",
                        "\x80")},
       {25, stream_text("/Type /XObject /Subtype /Image /Width 1 /Height 1 /BitsPerComponent 1 "
                        "/ImageMask true /Interpolate false",
                        "\x80")},
       {26, "<< /Type /Annot /Subtype /Screen /Rect [0 0 9 9] >>"},
       {27, "<< /Type /Filespec /F (a.txt) /EF << /F 28 0 R >> >>"},
       {28, stream_text("/Type /EmbeddedFile", "hello")}},
      "/Root 1 0 R /Info 29 0 R");
}

TEST(Convert, LogsEachChangeInTheOrderOfTheSteps) {
  Document doc = faulty();
  // The flag picks the level: true converts to PDF/A-3b, false to PDF/A-2b. The document is
  // changed in place, which is why the checks below read `doc` again.
  const auto converted = convert(doc, true);
  ASSERT_TRUE(converted) << converted.error().message();
  // The numbers count objects that changed, not objects looked at. Flags: 15 and 16, since 19 has
  // F 4 already and the Popup 17 is exempt. Images: 24, since 25 has Interpolate false already.
  // Multimedia: the Screen annotations 18 and 26. Relationship: the file specification 27. A new
  // annotation, image or action in faulty() can shift these numbers.
  EXPECT_EQ(converted->changes,
            (std::vector<std::string>{
                "Removed the document's additional actions", "Removed the open action",
                "Removed document-level JavaScript", "Cleared NeedAppearances",
                "Added an sRGB output intent", "Identified the file as PDF/A-3b in its XMP metadata",
                // the page's AA, an annotation's AA, the Link's Launch, the field's AA, then
                // the actions 11 and 22 nulled
                "6: removed forbidden or additional actions", "2: set annotations to print and show",
                "1: cleared image interpolation and alternates",
                "2: removed multimedia annotations", "1: marked embedded files' relationship"}));
  // Everything was repairable, so the file claims the level and its check is empty.
  EXPECT_TRUE(converted->report.issues.empty());
  // The report handed back describes the converted document, not the input: a fresh check of `doc`
  // has to give the same result.
  EXPECT_EQ(converted->report, folvex_preflight::verify(doc, true));
  EXPECT_TRUE(doc.full_rewrite);

  const auto catalog = folvex_preflight::catalog(doc);
  EXPECT_FALSE(catalog.contains("AA"));
  EXPECT_FALSE(catalog.contains("OpenAction"));
  // Names loses its JavaScript entry but stays in the catalog, because Dests beside it is still in
  // use.
  ASSERT_TRUE(catalog.get("Names") && catalog.get("Names")->as_dict());
  EXPECT_TRUE(catalog.get("Names")->as_dict()->contains("Dests"));
  // F 6 is Hidden (2) plus Print (4). Clearing Hidden and keeping Print leaves 4.
  EXPECT_EQ(doc.get(15)->as_dict()->int_value("F"), 4);
  // This annotation had no F at all, which PDF reads as 0, so Print is added and the key is
  // created.
  EXPECT_EQ(doc.get(16)->as_dict()->int_value("F"), 4);
  EXPECT_EQ(doc.get(17)->as_dict()->int_value("F"), 2); // a Popup keeps its flags
  // The Launch action goes, but the Link itself stays on the page with its other keys.
  EXPECT_FALSE(doc.get(19)->as_dict()->contains("A"));
  // A forbidden action object is replaced by null as well as unlinked. That way another reference
  // to it can't bring the script back, and the script's text isn't left in the object.
  EXPECT_TRUE(doc.get(11)->is_null());
  EXPECT_TRUE(doc.get(22)->is_null());
  EXPECT_FALSE(doc.get(20)->is_null()); // GoTo is allowed
  const auto page = doc.get(3);
  const auto annots = page->as_dict()->get("Annots");
  ASSERT_TRUE(annots && annots->as_array());
  // Five references less the Screen annotation 18. The entry is taken out of the array, not left
  // there pointing at a null object.
  EXPECT_EQ(annots->as_array()->size(), 4u);
  EXPECT_TRUE(doc.get(18)->is_null()); // unlinked and removed
  EXPECT_TRUE(doc.get(26)->is_null()); // on no page, removed all the same
  EXPECT_EQ(doc.get(27)->as_dict()->name("AFRelationship"), "Unspecified");
  // Interpolate is set to false and not removed, while OPI has no permitted value and is dropped
  // from the dictionary.
  EXPECT_EQ(doc.get(24)->as_stream()->dict.get("Interpolate")->as_bool(), false);
  EXPECT_FALSE(doc.get(24)->as_stream()->dict.contains("OPI"));

  // The intent and the metadata as written.
  const auto intents = catalog.get("OutputIntents");
  ASSERT_TRUE(intents && intents->as_array() && intents->as_array()->size() == 1);
  const auto *intent = intents->as_array()->front().as_dict();
  ASSERT_TRUE(intent);
  // Collecting the keys in iteration order lets the test pin the order in which they are written,
  // which looking them up one at a time would not show.
  std::vector<std::string> keys;
  for (const auto &entry : intent->iter())
    keys.push_back(entry.key);
  EXPECT_EQ(keys, (std::vector<std::string>{"Type", "S", "OutputConditionIdentifier", "Info",
                                            "DestOutputProfile"}));
  const auto profile = doc.resolve(*intent->get("DestOutputProfile"));
  ASSERT_TRUE(profile->as_stream());
  EXPECT_EQ(profile->as_stream()->dict.int_value("N"), 3);
  // 2520 bytes is the full size of the built-in profile that icc_test.cpp checks, so the stream
  // decodes to the whole of it. The 1 MiB bound is far above that.
  EXPECT_EQ(profile->as_stream()->decoded_within(1 << 20)->size(), 2520u);
  const auto meta = doc.resolve(*catalog.get("Metadata"));
  ASSERT_TRUE(meta->as_stream());
  // Without a Filter the XMP packet lies in the file as plain text, where a tool can find it
  // without decoding the stream.
  EXPECT_FALSE(meta->as_stream()->dict.contains("Filter"));
  // The packet is built again from the converted document, so this also needs xmp::packet to give
  // the same bytes for the same document and level.
  EXPECT_EQ(*folvex_preflight::metadata(doc), folvex_preflight::xmp::packet(doc, 3));
}

TEST(Convert, ASecondRunGivesTheSameReport) {
  Document doc = faulty();
  const auto first = convert(doc, false);
  ASSERT_TRUE(first);
  const auto second = convert(doc, false);
  ASSERT_TRUE(second);
  // The first run already removed the actions, mended the flags and added the intent, and none of
  // that is done or logged twice. The metadata line is the exception: it comes back on each of
  // these runs because the level still can't be claimed.
  EXPECT_EQ(second->changes,
            (std::vector<std::string>{
                "Wrote XMP metadata that doesn't identify the file as PDF/A-2b, as problems remain"}));
  // Equal reports mean that the metadata written by the first run, which claims nothing, doesn't
  // add or hide a problem in the second.
  EXPECT_EQ(second->report, first->report);
  // PDF/A-2b leaves the file specification alone and still lists it, so the file claims
  // nothing; the missing identification is then nothing conversion can mend either.
  EXPECT_EQ(second->report.issues,
            (std::vector<folvex_preflight::Issue>{
                {std::nullopt, "The metadata doesn't identify the file as PDF/A-2b", "6.6.4", false},
                {std::nullopt,
                 "Embedded files must be PDF/A files themselves (use PDF/A-3 for others)", "6.8",
                 false}}));
}

// The packet names the level only when the converted document's check is empty; otherwise every
// fix is still made and the packet carries no identification.
TEST(Convert, ClaimsTheLevelOnlyWhenItsCheckOfTheResultIsEmpty) {
  // `page` and `more` are passed on to one_page, and `claims` says whether the converted document
  // may name PDF/A-2b.
  struct Case {
    const char *name;
    std::string page;
    Objects more;
    bool claims;
  };
  const std::string text = "BT /F1 9 Tf (a) Tj ET";
  // The first two lack something conversion can't make up, a font program and an appearance. The
  // third has both its problems mended: F 2 (Hidden) becomes Print, and the device RGB in its
  // appearance is covered by the added sRGB intent.
  const Case cases[] = {
      {"text in a font without its program", "/Resources << /Font << /F1 11 0 R >> >> /Contents 12 0 R",
       {{11, "<< /Type /Font /Subtype /Type1 /BaseFont /Times-Roman >>"},
        {12, stream_text("", text)}},
       false},
      {"a square without an appearance", "/Annots [11 0 R]",
       {{11, "<< /Type /Annot /Subtype /Square /Rect [0 0 9 9] >>"}}, false},
      {"a hidden annotation with an appearance", "/Annots [11 0 R]",
       {{11, "<< /Type /Annot /Subtype /Square /Rect [0 0 9 9] /F 2 /AP << /N 12 0 R >> >>"},
        {12, stream_text("/Type /XObject /Subtype /Form /BBox [0 0 9 9]", "1 0 0 rg")}},
       true},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    Document doc = one_page("", c.page, c.more, "/Root 1 0 R /Info 20 0 R");
    // The trailer names object 20 as Info and `more` doesn't hold it, so it is filled with an
    // empty dictionary before converting.
    doc.set(20, 0, Object(folvex_cos::object::Dict{}));
    const auto converted = convert(doc, false);
    ASSERT_TRUE(converted);
    EXPECT_EQ(converted->report, folvex_preflight::verify(doc, false));
    const auto packet = folvex_preflight::metadata(doc);
    ASSERT_TRUE(packet);
    // The claim is looked at from four sides that must agree: the level read back from the
    // metadata, the empty report, the exact packet, and the raw text. Passing nullopt to
    // xmp::packet asks for a packet without identification.
    EXPECT_EQ(folvex_preflight::declared(doc).pdfa.has_value(), c.claims);
    EXPECT_EQ(converted->report.issues.empty(), c.claims);
    EXPECT_EQ(*packet, folvex_preflight::xmp::packet(
                           doc, c.claims ? std::optional<int>(2) : std::nullopt));
    // Searching the raw text also catches a leftover pdfaid namespace or a half-written
    // identification, which need not show up as a declared level.
    EXPECT_EQ(packet->find("pdfaid") == std::string::npos, !c.claims) << *packet;
    // Holds for the cases that claim nothing too, since the metadata is rewritten in them as well.
    EXPECT_TRUE(doc.full_rewrite);
  }
}

// Annotations written inside a page's Annots (its own array, or an array object) get the fixes
// annotation objects get; one that still has no appearance keeps the file from claiming PDF/A.
TEST(Convert, MendsAnnotationsWrittenInsideAPagesAnnots) {
  const std::string form = stream_text("/Type /XObject /Subtype /Form /BBox [0 0 9 9]", "");
  // Here the page names an array object holding the annotations.
  Document doc = one_page(
      "", "/Annots 13 0 R",
      {{12, form},
       {13, "[<< /Subtype /Ink /Rect [0 0 9 9] /F 34 /AP << /N 12 0 R >> >> "
            "<< /Subtype /FreeText /Rect [0 0 90 20] /DA (/Helv 9 Tf 0 g) /AP << /N 12 0 R >> "
            "/AA << >> >> << /Subtype /Screen /Rect [0 0 9 9] >> "
            "<< /Subtype /Popup /Rect [0 0 9 9] /F 2 >>]"}});
  const auto converted = convert(doc, false);
  ASSERT_TRUE(converted) << converted.error().message();
  // Annotations are counted one by one even when they share an array object. The FreeText loses
  // its AA, the Ink and the FreeText get new flags, and the Screen is removed, all inside object
  // 13.
  EXPECT_EQ(converted->changes,
            (std::vector<std::string>{"Added an sRGB output intent",
                                      "Identified the file as PDF/A-2b in its XMP metadata",
                                      "1: removed forbidden or additional actions",
                                      "2: set annotations to print and show",
                                      "1: removed multimedia annotations"}));
  EXPECT_TRUE(converted->report.issues.empty());
  const auto *annots = doc.get(13)->as_array();
  ASSERT_TRUE(annots);
  // The size has to be asserted before the entries are indexed. Leaving out the Screen moves the
  // Popup from index 3 to index 2.
  ASSERT_EQ(annots->size(), 3u); // the Screen annotation left out
  // F 34 is NoView (32) plus Hidden (2). Both are cleared and Print (4) is set, so no old bit
  // survives.
  EXPECT_EQ((*annots)[0].as_dict()->int_value("F"), 4);
  EXPECT_EQ((*annots)[1].as_dict()->int_value("F"), 4);
  EXPECT_FALSE((*annots)[1].as_dict()->contains("AA"));
  EXPECT_EQ((*annots)[2].as_dict()->int_value("F"), 2); // a Popup keeps its flags

  // Without an appearance the flags are still mended, but the file claims nothing.
  Document bare = one_page("", "/Annots [<< /Type /Annot /Subtype /FreeText /Rect [0 0 90 20] "
                               "/Contents (note) /DA (/Helv 9 Tf 0 g) >>]");
  const auto left = convert(bare, false);
  ASSERT_TRUE(left);
  // The missing identification comes first in the report although it follows from the missing
  // appearance: the packet may not name the level while another problem remains.
  EXPECT_EQ(messages(left->report),
            (std::vector<std::string>{"The metadata doesn't identify the file as PDF/A-2b",
                                      "A FreeText annotation has no appearance stream"}));
  EXPECT_FALSE(folvex_preflight::declared(bare).pdfa);
  // Object 3 is the page. The annotation has no object number of its own, so the new flags must be
  // written back into the page's dictionary.
  const auto *fixed = bare.get(3)->as_dict()->get("Annots")->as_array();
  ASSERT_TRUE(fixed && fixed->size() == 1);
  EXPECT_EQ(fixed->front().as_dict()->int_value("F"), 4);
}

// PDF/A-3b: each embedded file a save keeps, and that no AF array names yet, joins the catalog's
// AF after the entries already there; PDF/A-2b associates nothing.
TEST(Convert, AtPdfa3bAssociatesEachEmbeddedFileWithTheDocument) {
  // Builds a fresh document for each level, since convert changes the one it is given. File 16 is
  // in the catalog's AF already, 12 is in the page's, 11 is in the name tree but in no AF, and 13
  // is referred to by nothing.
  const auto build = [] {
    return one_page(
        "/Names << /EmbeddedFiles << /Names [(a.txt) 11 0 R (b.txt) 12 0 R (c.txt) 16 0 R] >> >> "
        "/AF [16 0 R]",
        "/AF [12 0 R]",
        {{11, "<< /Type /Filespec /F (a.txt) /EF << /F 14 0 R >> >>"},
         {12, "<< /Type /Filespec /F (b.txt) /EF << /F 14 0 R >> /AFRelationship /Data >>"},
         {13, "<< /Type /Filespec /F (gone.txt) /EF << /F 14 0 R >> >>"},
         {14, stream_text("/Type /EmbeddedFile", "hello")},
         {16, "<< /Type /Filespec /F (c.txt) /EF << /F 14 0 R >> /AFRelationship /Source >>"}});
  };
  Document doc = build();
  // Checked before converting, so that the empty report further down comes from a repair and not
  // from a document that had no such problem.
  const auto before = messages(folvex_preflight::verify(doc, true));
  EXPECT_NE(std::ranges::find(
                before, "An embedded file isn't associated with the document (no /AF names it)"),
            before.end());
  const auto converted = convert(doc, true);
  ASSERT_TRUE(converted) << converted.error().message();
  // Two specifications lack AFRelationship, 11 and 13. Unreachable 13 gets one all the same, since
  // that step takes every specification object it finds. Just 11 is then associated: 12 and 16 are
  // named by an AF array, and a save wouldn't keep 13.
  EXPECT_EQ(converted->changes,
            (std::vector<std::string>{"Added an sRGB output intent",
                                      "Identified the file as PDF/A-3b in its XMP metadata",
                                      "2: marked embedded files' relationship",
                                      "1: associated embedded files with the document"}));
  EXPECT_TRUE(converted->report.issues.empty());
  const auto catalog = folvex_preflight::catalog(doc);
  const auto *af = catalog.get("AF");
  ASSERT_TRUE(af && af->as_array());
  // The page keeps its own association; the specification nothing reaches stays out.
  EXPECT_EQ(*af->as_array(),
            (folvex_cos::object::Array{Object(folvex_cos::object::ObjRef{16, 0}),
                                       Object(folvex_cos::object::ObjRef{11, 0})}));

  Document two = build();
  ASSERT_TRUE(convert(two, false));
  const auto two_catalog = folvex_preflight::catalog(two);
  // The one entry is 16, which was there from the start.
  EXPECT_EQ(two_catalog.get("AF")->as_array()->size(), 1u);
}

TEST(Convert, FailsOnAMissingCatalogOrAFormThatIsNotADictionary) {
  Document no_root = one_page("", "");
  no_root.trailer.set("Encrypt", Object());
  // An integer leaves the Root key present but gives no catalog to work on.
  no_root.trailer.set("Root", Object(7));
  const auto failed = convert(no_root, false);
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error().message(), "syntax error at byte 0: no catalog");
  // A failure doesn't undo earlier steps, so a caller that gets an error holds a document that may
  // be partly changed.
  EXPECT_FALSE(no_root.trailer.contains("Encrypt")); // the first step stays done

  Document bad_form = one_page("/AcroForm 11 0 R", "", {{11, "[1 2]"}});
  const auto refused = convert(bad_form, false);
  ASSERT_FALSE(refused);
  // The AcroForm reference is followed before its type is checked, so the error can name the
  // object at fault. A form of the wrong type stops the conversion; it isn't skipped or replaced.
  EXPECT_EQ(refused.error().message(), "object 11 0 R is not a dictionary");
}

TEST(Convert, AddsNoIntentForCmykOrWhenAPdfaIntentIsThere) {
  Document cmyk = one_page("", "/Contents 11 0 R", {{11, stream_text("", "0 0 0 1 k")}});
  const auto converted = convert(cmyk, false);
  ASSERT_TRUE(converted);
  // An sRGB intent can't cover DeviceCMYK, so none is added and the metadata line is the one
  // change left.
  EXPECT_EQ(converted->changes,
            std::vector<std::string>{
                "Wrote XMP metadata that doesn't identify the file as PDF/A-2b, as problems remain"});
  EXPECT_EQ(messages(converted->report),
            (std::vector<std::string>{
                "The metadata doesn't identify the file as PDF/A-2b",
                "Device colour is used, but there is no PDF/A output intent",
                "DeviceCMYK is used: it needs a CMYK output intent (not added automatically)"}));

  // The gray set by `1 g` needs an intent, and the one given here has both the PDF/A subtype and a
  // profile. It is used as it stands, and identifying the level is all there is to log.
  Document has_intent = one_page(
      "/OutputIntents [<< /S /GTS_PDFA1 /DestOutputProfile 12 0 R >>]", "/Contents 11 0 R",
      {{11, stream_text("", "1 g")}, {12, stream_text("/N 3", "")}});
  const auto kept = convert(has_intent, false);
  ASSERT_TRUE(kept);
  EXPECT_EQ(kept->changes,
            std::vector<std::string>{"Identified the file as PDF/A-2b in its XMP metadata"});

  // An intent without a profile is no PDF/A intent: a second one follows it.
  Document half = one_page("/OutputIntents 12 0 R", "/Contents 11 0 R",
                           {{11, stream_text("", "1 g")}, {12, "[<< /S /GTS_PDFA1 >>]"}});
  ASSERT_TRUE(convert(half, false));
  const auto half_catalog = folvex_preflight::catalog(half);
  const auto intents = half_catalog.get("OutputIntents");
  ASSERT_TRUE(intents && intents->as_array());
  EXPECT_EQ(intents->as_array()->size(), 2u);
  // The entry without a profile stays in the array and doesn't keep the converted file from
  // passing.
  EXPECT_TRUE(folvex_preflight::verify(half, false).issues.empty());
}

TEST(Convert, AnActionThatIsMissingCountsAsForbiddenButAMissingOpenActionStays) {
  Document doc = one_page(
      "/OpenAction 99 0 R", "/Annots [11 0 R]",
      {{11, "<< /Type /Annot /Subtype /Link /Rect [0 0 9 9] /F 4 /A 98 0 R >>"}});
  // PDF reads a reference to an absent object as null, and null has no action type that could be
  // on the allowed list, so the answer is that it is forbidden.
  ASSERT_TRUE(folvex_preflight::forbidden(doc, Object(folvex_cos::object::ObjRef{98, 0})));
  const auto converted = convert(doc, false);
  ASSERT_TRUE(converted);
  EXPECT_EQ(converted->changes,
            (std::vector<std::string>{"Added an sRGB output intent",
                                      "Identified the file as PDF/A-2b in its XMP metadata",
                                      "1: removed forbidden or additional actions"}));
  EXPECT_FALSE(doc.get(11)->as_dict()->contains("A"));
  // The dangling OpenAction runs nothing, so it is neither removed nor logged, and the level is
  // claimed with it in place.
  EXPECT_TRUE(folvex_preflight::catalog(doc).contains("OpenAction"));
}

TEST(Convert, AddsTheIntentForColourHiddenByLineEndsTabsOrDelimiters) {
  // An operator must be recognised whatever ends or precedes it: `rg` before a carriage return,
  // `g` after a tab, and `g` directly followed by the slash of a name. Splitting on spaces and
  // newlines alone would miss the colour and with it the intent.
  for (const char *content : {"q\r\n1 0 0 rg\r\nQ", "0\tg", "BT 0 g/F1 9 Tf ET"}) {
    SCOPED_TRACE(content);
    Document doc = one_page("", "/Contents 11 0 R", {{11, stream_text("", content)}});
    const auto converted = convert(doc, false);
    ASSERT_TRUE(converted);
    // These documents need nothing mended before the intent, so it leads the list. Were the colour
    // missed, the metadata line would stand here instead.
    EXPECT_EQ(converted->changes.front(), "Added an sRGB output intent");
    EXPECT_TRUE(converted->report.issues.empty());
  }
}

TEST(Convert, RemovesTheEncryptionOfACorpusFileFirst) {
  const auto path = folvex_testing::corpus_dir() / "qpdf" / "enc-R3,V2.pdf";
  auto bytes = std::make_shared<const folvex_cos::bytes::Buffer>(folvex_testing::read_file(path));
  auto opened = Document::open_with_stream_limit(bytes, std::string(),
                                                 folvex_cos::document::max_stream_limit);
  ASSERT_TRUE(opened) << opened.error().message();
  // Guards the index 1 used next. The encryption message is second in the report, after another
  // problem.
  ASSERT_TRUE(folvex_preflight::verify(*opened, false).issues.size() > 1);
  EXPECT_EQ(folvex_preflight::verify(*opened, false).issues[1].message,
            "The document is encrypted");
  const auto converted = convert(*opened, false);
  ASSERT_TRUE(converted) << converted.error().message();
  ASSERT_FALSE(converted->changes.empty());
  // Encryption goes before all other steps, in line with the document without a catalog, which
  // lost its Encrypt entry before the conversion failed.
  EXPECT_EQ(converted->changes.front(), "Removed encryption");
  // Other problems may remain in this file, so the loop rules out the encryption message and
  // doesn't ask for an empty report.
  for (const auto &issue : converted->report.issues)
    EXPECT_NE(issue.message, "The document is encrypted");
}

} // namespace
} // namespace preflight_tests
