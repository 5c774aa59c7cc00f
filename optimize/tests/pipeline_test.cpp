// The pipeline's own steps: page list, cancellation points, the optional removals, and the
// Flate pass with its ASCII-wrapper rule.
#include <gtest/gtest.h>

#include "folvex/cos/serialize.h"
#include "folvex/optimize/images.h"
#include "folvex/optimize/optimize.h"
#include "optimize_test_support.h"

namespace {

using namespace folvex_optimize;
using namespace folvex_optimize_tests;

// Writes bytes as ASCIIHexDecode data: two uppercase digits a byte and then ">", the filter's end
// mark, so "AB" becomes "4142>". The loop reads unsigned char because a signed char would turn
// bytes from 0x80 up into negative numbers instead of two digits.
std::string hex_of(const std::string &bytes) {
  std::string out;
  for (unsigned char c : bytes)
    out += fmt::format("{:02X}", c);
  return out + ">";
}

// Object 2 is a plain stream of 100 bytes, long enough for the Flate pass to take, so an unchanged
// set of modified objects shows that the page tree is checked before anything is edited.
TEST(OptimizePipeline, DocumentWithoutPageTreeFailsUnchanged) {
  Document doc =
      open_text({{1, "<< /Type /Catalog >>"}, {2, stream_text("", std::string(100, 'a'))}});
  // Held as a copy taken before the run, so that the comparison at the end sees edits made by a
  // run that then failed.
  const auto before = doc.modified_objects();
  auto result = optimize_with_progress(doc, reduce_file_size_defaults(), {});
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().message(), "the document has no page tree");
  EXPECT_EQ(doc.modified_objects(), before);
}

// Pins down which streams the pass rewrites. Plain data is encoded from 64 bytes up, while
// metadata and cross-reference types are left alone whatever their length. A hex layer is dropped
// only if it stands in an array under its full name, has FlateDecode behind it and comes without
// decode parameters; each of the other hex cases breaks one of these conditions and must keep its
// filter as written.
TEST(OptimizePipeline, FlatePassChoosesStreams) {
  // Text that Flate shrinks but not below the pass's minimum once hex-wrapped.
  std::string text;
  // The text starts "0 7919 1655 ": few distinct characters but no simple repeat, so it packs only
  // moderately. A step adds at most six characters, so the loop ends with 200 to 205 bytes. The
  // products stay far below the int limit, since some forty steps are enough.
  for (int i = 0; text.size() < 200; ++i)
    text += std::to_string(i * i * 7919 % 10007) + " ";
  const Stream packed = Stream::flate(
      Dict{}, std::span(reinterpret_cast<const std::uint8_t *>(text.data()), text.size()));
  // These are the stored, compressed bytes, not the text. Wrapping them with hex_of gives a stream
  // whose filters must be undone in the order hex, then Flate.
  const std::string packed_bytes(packed.data.view().begin(), packed.data.view().end());
  struct Case {
    const char *name;
    std::string object;
    // Also true when only the hex layer is taken off: the report counts that as an encoded stream
    // too.
    bool encoded;
    std::string filter_after; // the /Filter written back; empty for none
  } cases[] = {
      {"63 unencoded bytes", stream_text("", std::string(63, 'y')), false, ""},
      {"64 unencoded bytes", stream_text("", std::string(64, 'y')), true, "/FlateDecode"},
      {"metadata", stream_text("/Type /Metadata /Subtype /XML", text), false, ""},
      {"cross-reference stream type", stream_text("/Type /XRef", text), false, ""},
      {"hex around flate",
       stream_text("/Filter [/ASCIIHexDecode /FlateDecode]", hex_of(packed_bytes)), true,
       "[/FlateDecode]"},
      {"hex alone in an array", stream_text("/Filter [/ASCIIHexDecode]", hex_of(text)), false,
       "[/ASCIIHexDecode]"},
      {"hex as a name", stream_text("/Filter /ASCIIHexDecode", hex_of(text)), false,
       "/ASCIIHexDecode"},
      {"abbreviated hex", stream_text("/Filter [/AHx /FlateDecode]", hex_of(packed_bytes)), false,
       "[/AHx /FlateDecode]"},
      {"with decode parameters",
       stream_text("/Filter [/ASCIIHexDecode /FlateDecode] /DecodeParms [null null]",
                   hex_of(packed_bytes)),
       false, "[/ASCIIHexDecode /FlateDecode]"},
      {"crypt after hex", stream_text("/Filter [/ASCIIHexDecode /Crypt]", hex_of(text)), false,
       "[/ASCIIHexDecode /Crypt]"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    // No page uses object 5, so the trailer names it through /Extra to keep it reachable from the
    // document.
    Document doc =
        open_text(with(one_page("<< >>", ""), {{5, c.object}}), "/Root 1 0 R /Extra 5 0 R");
    // Starting from everything off and enabling one option means that no other step can account
    // for a change to object 5.
    OptimizeOptions options = all_off();
    options.flate_streams = true;
    auto report = optimize_with_progress(doc, options, {});
    ASSERT_TRUE(report);
    EXPECT_EQ(report->streams_encoded, c.encoded ? 1u : 0u);
    const Stream &after = stream_at(doc, 5);
    // The pointer is null when the stream has no filter; the text then stays empty and matches the
    // cases that expect none.
    const Object *filter = after.dict.get("Filter");
    std::string written;
    if (filter) {
      // Comparing the serialised text tells a name from an array of one. A newly encoded stream
      // gets "/FlateDecode", while an unwrapped one keeps its array as "[/FlateDecode]".
      folvex_cos::bytes::Buffer out;
      folvex_cos::writer::serialize(*filter, out);
      written.assign(out.begin(), out.end());
    }
    EXPECT_EQ(written, c.filter_after);
    if (c.encoded) {
      auto decoded = after.decoded_strict();
      ASSERT_TRUE(decoded);
      const Stream &original =
          stream_at(open_text(with(one_page("<< >>", ""), {{5, c.object}})), 5);
      EXPECT_EQ(*decoded, *original.decoded_strict());
    }
  }
}

// The expected length here is 43: the 33 bytes of the dictionary, /Length included, and 10 of
// data. Nothing is added for the stream keywords or the object header.
TEST(OptimizePipeline, StoredLenCountsDictionaryWithLengthAndData) {
  Dict d;
  d.set("Filter", Object::name("FlateDecode"));
  const std::vector<std::uint8_t> data(10, 1);
  // Ten bytes of value 1 are no Flate data, which does not matter because the length is measured
  // without decoding.
  const Stream s = Stream::from_raw(d, data);
  // "<</Filter/FlateDecode/Length 10>>" is 33 bytes.
  folvex_cos::bytes::Buffer out;
  Dict with_length = d;
  with_length.set("Length", Object(10));
  folvex_cos::writer::serialize(Object(with_length), out);
  EXPECT_EQ(stored_len(s), out.size() + 10);
}

// The structure tree decides for all the tagging entries. With a tree, the mark info and the
// page's StructParents go along with it; mark info without a tree is no reason to touch either.
TEST(OptimizePipeline, TagsGoOnlyWithTheStructureTree) {
  struct Case {
    const char *name;
    std::string catalog_extra;
    bool removed;
  } cases[] = {
      {"tree and mark info", "/StructTreeRoot 6 0 R /MarkInfo << /Marked true >>", true},
      {"mark info alone", "/MarkInfo << /Marked true >>", false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    Document doc = open_text(with(one_page("<< >>", "", c.catalog_extra, "/StructParents 0"),
                                  {{6, "<< /Type /StructTreeRoot >>"}}));
    OptimizeOptions options = all_off();
    options.discard_tags = true;
    auto report = optimize_with_progress(doc, options, {});
    ASSERT_TRUE(report);
    EXPECT_EQ(report->tags_removed, c.removed);
    // Holds in both cases: the second catalog never had the entry, although object 6 is in the
    // file each time.
    EXPECT_FALSE(dict_at(doc, 1).contains("StructTreeRoot"));
    EXPECT_EQ(dict_at(doc, 1).contains("MarkInfo"), !c.removed);
    EXPECT_EQ(dict_at(doc, 3).contains("StructParents"), !c.removed);
  }
}

// Preferences may stand in the catalog itself or in an object of their own, and the removal must
// edit whichever holds them. The direct case loses Duplex and NumCopies, hence 2; the referenced
// one loses PrintScaling, PickTrayByPDFSize and PrintClip, hence 3. A value of the wrong type is
// passed over without an error.
TEST(OptimizePipeline, PrintSettingsLeaveDirectAndReferencedPreferences) {
  struct Case {
    const char *name;
    std::string catalog_extra;
    std::uint32_t holder; // the object whose dictionary holds the preferences
    std::size_t removed;
  } cases[] = {
      {"direct", "/ViewerPreferences << /Duplex /Simplex /NumCopies 2 /HideToolbar true >>", 1, 2},
      {"referenced", "/ViewerPreferences 6 0 R", 6, 3},
      {"not a dictionary", "/ViewerPreferences 5", 1, 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    Document doc = open_text(with(one_page("<< >>", "", c.catalog_extra),
                                  {{6, "<< /PrintScaling /None /PickTrayByPDFSize true /PrintClip "
                                       "/CropBox /Direction /L2R >>"}}));
    OptimizeOptions options = all_off();
    options.discard_print_settings = true;
    auto report = optimize_with_progress(doc, options, {});
    ASSERT_TRUE(report);
    EXPECT_EQ(report->print_settings_removed, c.removed);
    const Dict &holder = dict_at(doc, c.holder);
    // For holder 1 the preferences are nested in the catalog, and the pointer is null when the
    // entry is the number 5. For holder 6 the object is itself the preferences dictionary.
    const Dict *prefs = c.holder == 1 ? holder.get("ViewerPreferences")->as_dict() : &holder;
    // The case that removes nothing has no dictionary to look into, so its pointer must not be
    // followed.
    if (c.removed > 0) {
      ASSERT_NE(prefs, nullptr);
      for (const char *key :
           {"PrintScaling", "Duplex", "NumCopies", "PickTrayByPDFSize", "PrintClip"})
        EXPECT_FALSE(prefs->contains(key)) << key;
      EXPECT_EQ(prefs->size(), 1u); // HideToolbar or Direction stays
    }
  }
}

// With the catalog written straight into the trailer, two outcomes are accepted: a refusal for
// want of a page tree, or a run that leaves tags and print settings alone.
TEST(OptimizePipeline, DirectRootSkipsTagsAndPrintSettings) {
  Document doc = open_text(
      with(one_page("<< >>", "", "/StructTreeRoot 6 0 R"), {{6, "<< /Type /StructTreeRoot >>"}}));
  // The opener makes a direct root indirect, so the trailer is given one afterwards.
  Dict catalog = dict_at(doc, 1);
  // The catalog has to carry a print setting; otherwise a count of zero would only show that there
  // was nothing to remove.
  catalog.set("ViewerPreferences", Object(Dict{}));
  catalog.get_mut("ViewerPreferences")->as_dict_mut()->set("Duplex", Object::name("Simplex"));
  doc.trailer.set("Root", Object(catalog));
  OptimizeOptions options = all_off();
  options.discard_tags = options.discard_print_settings = true;
  auto report = optimize_with_progress(doc, options, {});
  if (!report) {
    EXPECT_EQ(report.error().kind, OptimizeError::Kind::NoPageTree);
    return;
  }
  EXPECT_FALSE(report->tags_removed);
  EXPECT_EQ(report->print_settings_removed, 0u);
  // Object 1 is the former catalog. The trailer no longer refers to it, but it must not have been
  // edited either.
  EXPECT_TRUE(dict_at(doc, 1).contains("StructTreeRoot"));
}

// Object 6 hangs only on the page's Thumb entry and object 8 only on the Alternates of the drawn
// image. The test looks at the entries that lead to them, not at whether the two objects
// themselves remain.
TEST(OptimizePipeline, ThumbnailsAndAlternatesAreDetachedAndCounted) {
  Document doc =
      open_text(with(one_page("<< /XObject << /Im1 7 0 R >> >>", "/Im1 Do", "", "/Thumb 6 0 R"),
                     {{6, stream_text("/Width 1 /Height 1 /ColorSpace /DeviceGray "
                                      "/BitsPerComponent 8",
                                      "A")},
                      {7, stream_text("/Subtype /Image /Width 1 /Height 1 /ColorSpace "
                                      "/DeviceGray /BitsPerComponent 8 /Alternates "
                                      "[<< /Image 8 0 R >>]",
                                      "B")},
                      {8, stream_text("/Subtype /Image /Width 1 /Height 1 /ColorSpace "
                                      "/DeviceGray /BitsPerComponent 8",
                                      "C")}}));
  OptimizeOptions options = all_off();
  options.discard_thumbnails = options.discard_alternates = true;
  auto report = optimize_with_progress(doc, options, {});
  ASSERT_TRUE(report);
  EXPECT_EQ(report->thumbnails_removed, 1u);
  EXPECT_EQ(report->alternates_removed, 1u);
  EXPECT_FALSE(dict_at(doc, 3).contains("Thumb"));
  EXPECT_FALSE(dict_at(doc, 7).contains("Alternates"));
  EXPECT_EQ(stream_at(doc, 7).data.size(), 1u); // the data is shared, not re-encoded
}

// The 300 spaces of page content are well over the Flate pass's 64-byte minimum and the page has a
// thumbnail, so both would be touched if a switched-off step still ran.
TEST(OptimizePipeline, EveryOptionOffReportsZeroForOptionalCounters) {
  Document doc = open_text(with(one_page("<< >>", std::string(300, ' '), "", "/Thumb 6 0 R"),
                                {{6, stream_text("", "A")}}));
  auto report = optimize_with_progress(doc, all_off(), {});
  ASSERT_TRUE(report);
  EXPECT_EQ(*report, OptimizeReport{});
  EXPECT_TRUE(dict_at(doc, 3).contains("Thumb"));
  EXPECT_EQ(stream_at(doc, 4).data.size(), 300u);
}

// Stopping does not roll back. At the first image report nothing has been done yet, so the image
// keeps its size; at cleanup the image has already been replaced and stays so, although the call
// returns an error. 100 pixels over 300 points are only 24 ppi, so the change comes from new
// encoding, not from resampling.
TEST(OptimizePipeline, CancellationAtFirstImageAndAtCleanup) {
  struct Case {
    const char *name;
    bool stop_at_image; // else at Cleanup
    bool image_changed;
  } cases[] = {{"first image report", true, false}, {"cleanup", false, true}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    Document doc =
        open_text(one_page("<< /XObject << /Im1 5 0 R >> >>", "q 300 0 0 300 0 0 cm /Im1 Do Q"));
    put_flate_image(doc, 5, 100, 100, 3);
    const auto before = stream_at(doc, 5).data.size();
    std::vector<Stage> seen;
    auto result = optimize_with_progress(doc, reduce_file_size_defaults(), [&](const Stage &s) {
      seen.push_back(s);
      // Returning false asks the run to stop, so this case refuses the very first report.
      if (c.stop_at_image)
        return !std::holds_alternative<Stage::Images>(s.value);
      return !std::holds_alternative<Stage::Cleanup>(s.value);
    });
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().message(), "the optimization was cancelled");
    EXPECT_EQ(stream_at(doc, 5).data.size() != before, c.image_changed);
    if (c.stop_at_image) {
      // Comparing the whole list also shows that no report follows the one that was refused.
      // Images{0, 1} comes before the single image is handled and Images{1, 1} after it.
      EXPECT_EQ(seen, (std::vector<Stage>{Stage{Stage::Images{0, 1}}}));
    } else {
      EXPECT_EQ(seen, (std::vector<Stage>{Stage{Stage::Images{0, 1}}, Stage{Stage::Images{1, 1}},
                                          Stage{Stage::Cleanup{}}}));
    }
  }
}

} // namespace

namespace {

// Each counter has exactly one cause. Annotation 5 points at page index -1, bookmark 8 at object
// 77, which does not exist, and the name "unused" is mentioned by no link. Annotation 6 is what
// keeps the name "kept", so a count of 2 for destinations would mean that its reference was
// missed.
TEST(OptimizePipeline, LinkAndDestinationCountersReachTheReport) {
  Document doc = open_text(with(
      one_page("<< >>", "", "/Outlines 7 0 R /Names << /Dests 9 0 R >>", "/Annots [5 0 R 6 0 R]"),
      {{5, "<< /Subtype /Link /Dest [-1 /Fit] >>"},
       {6, "<< /Subtype /Link /A << /S /GoTo /D (kept) >> >>"},
       {7, "<< /First 8 0 R >>"},
       {8, "<< /Title (gone) /Dest [77 0 R /Fit] >>"},
       {9, "<< /Names [(kept) [3 0 R /Fit] (unused) [3 0 R /Fit]] >>"}}));
  OptimizeOptions options = all_off();
  options.remove_invalid_links = options.remove_unreferenced_dests = true;
  auto report = optimize_with_progress(doc, options, {});
  ASSERT_TRUE(report);
  EXPECT_EQ(report->links_removed, 1u);
  EXPECT_EQ(report->bookmarks_fixed, 1u);
  EXPECT_EQ(report->dests_removed, 1u);
}

// Qualities outside 1 to 100 are pulled to the nearer end: 0 must encode to the same bytes as 1,
// and 200 to the same as 100.
TEST(OptimizePipeline, JpegQualityIsClampedToOneAndHundred) {
  Document doc = open_text(with(one_page("<< >>", ""), {}));
  put_flate_image(doc, 5, 64, 64, 3);
  const Stream &image = stream_at(doc, 5);
  const auto samples = noisy_samples(64, 64, 3, 5);
  // A failed encoding is recorded and yields an empty vector, so the comparisons below still run.
  const auto encode = [&](std::uint8_t q) {
    auto s = images::image_stream(image, samples, 3, 64, 64, Compression::jpeg(q), q, false);
    EXPECT_TRUE(s);
    return s ? std::vector<std::uint8_t>(s->data.view().begin(), s->data.view().end())
             : std::vector<std::uint8_t>{};
  };
  EXPECT_EQ(encode(0), encode(1));
  EXPECT_EQ(encode(200), encode(100));
  // Without this check the two above would also pass if the quality were ignored altogether.
  EXPECT_NE(encode(1), encode(100));
}

} // namespace
