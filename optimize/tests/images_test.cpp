// The image stage: effective resolutions, the filter classes, which images are changed and how,
// soft masks following their images, and the bounded content walk.
#include <gtest/gtest.h>

#include <chrono>

#include "folvex/optimize/images.h"
#include "folvex/optimize/optimize.h"
#include "folvex/platform/imagecodec.h"
#include "optimize_test_support.h"

namespace {

using namespace folvex_optimize;
using namespace folvex_optimize_tests;

// One page drawing /Im1 (object 5) with the given content; the image is put in by the caller.
Document image_page(const std::string &content, const Objects &more = {}) {
  // Object 5 is named in the page's resources but has no text here, so a test must store the image
  // under that number before it runs the stage.
  return open_text(with(one_page("<< /XObject << /Im1 5 0 R >> >>", content), more));
}

// Runs the whole stage over page object 3, the only page one_page builds, and hands back the
// counts. A failed run is recorded by EXPECT_TRUE but does not stop the test, so the caller's own
// checks still run on the report.
OptimizeReport run_stage(Document &doc, const OptimizeOptions &options) {
  OptimizeReport report;
  const auto pages = std::vector<ObjRef>{{3, 0}};
  EXPECT_TRUE(images::run(doc, pages, options, {}, report));
  return report;
}

TEST(OptimizeImages, FilterClasses) {
  struct Case {
    const char *filter; // the /Filter value's text; empty for none
    // 0 is for data with no filter or only lossless ones, 1 for a JPEG as the last filter with at
    // most lossless layers before it, and 2 for the rest, including a filter entry that is
    // malformed, such as 5 or an array holding a number. Order matters: [/FlateDecode /DCTDecode]
    // gives 1 and the reverse gives 2.
    int expected;
  } cases[] = {
      {"", 0},
      {"/FlateDecode", 0},
      {"/AHx", 0},
      {"/DCTDecode", 1},
      {"/DCT", 1},
      {"[/DCTDecode]", 1},
      {"[]", 0},
      {"[/ASCII85Decode /FlateDecode]", 0},
      // Lossless layers over a JPEG are undone; a JPEG inside the chain is no JPEG file.
      {"[/FlateDecode /DCTDecode]", 1},
      {"[/ASCII85Decode /DCTDecode]", 1},
      {"[/A85 /Fl /DCT]", 1},
      {"[/DCTDecode /FlateDecode]", 2},
      {"[/DCTDecode /DCTDecode]", 2},
      {"[/ASCII85Decode /JPXDecode]", 2},
      {"/JPXDecode", 2},
      {"[/JBIG2Decode]", 2},
      {"[/Crypt /FlateDecode]", 2},
      {"[/FlateDecode 1]", 2},
      {"5", 2},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.filter);
    // For the empty string, c.filter[0] is the terminating zero, so the /Filter key is left out
    // altogether instead of being written without a value. A bare dictionary is enough here,
    // because is_dct is given no stream data.
    Document doc = open_text({{1, std::string("<< /Subtype /Image") +
                                      (c.filter[0] ? " /Filter " : "") + c.filter + " >>"}});
    EXPECT_EQ(images::is_dct(dict_at(doc, 1)), c.expected);
  }
}

TEST(OptimizeImages, EffectiveResolutionIsTheLowestPlacement) {
  struct Case {
    const char *name;
    std::string content;
    // Empty where no resolution can be given: a matrix that scales to nothing, or a drawn name the
    // resources do not hold. The map must then have no entry for the image, not a zero.
    std::optional<double> ppi;
  } cases[] = {
      {"2000 pixels over 4 inches", "q 288 0 0 14.4 0 0 cm /Im1 Do Q", 500},
      {"drawn twice", "q 480 0 0 24 0 0 cm /Im1 Do Q q 1440 0 0 72 0 0 cm /Im1 Do Q", 100},
      {"rotated", "q 0 288 -14.4 0 0 0 cm /Im1 Do Q", 500},
      {"scale in two steps", "q 2 0 0 2 0 0 cm q 144 0 0 7.2 0 0 cm /Im1 Do Q Q", 500},
      {"restore past the start", "Q Q 288 0 0 14.4 0 0 cm /Im1 Do", 500},
      {"degenerate matrix", "q 0 0 0 0 0 0 cm /Im1 Do Q", std::nullopt},
      {"unknown name", "/Im9 Do", std::nullopt},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    Document doc = image_page(c.content);
    put_flate_image(doc, 5, 2000, 100, 1);
    const auto map = images::effective_resolutions(doc, std::vector<ObjRef>{{3, 0}});
    const auto found = map.find({5, 0});
    // This has to be an ASSERT: the comparison below dereferences both optionals, and found may be
    // empty when the case expects a value.
    ASSERT_EQ(found.has_value(), c.ppi.has_value());
    if (c.ppi)
      EXPECT_NEAR(*found, *c.ppi, 1e-9);
  }
}

// A form nested `depth` levels deep that draws the image at the innermost level.
Document nested_forms(int depth) {
  // The forms are numbered from 10 up, and each finds its successor through its own /Resources.
  // Depth 12 gives objects 10 to 21, with 21 drawing the image. The depth must be at least 1, or
  // the page's reference to object 10 leads nowhere.
  Objects more;
  for (int i = 0; i < depth; ++i) {
    const std::uint32_t num = 10 + i;
    const bool last = i + 1 == depth;
    const std::string res = last ? "<< /XObject << /Im1 5 0 R >> >>"
                                 : fmt::format("<< /XObject << /Fm0 {} 0 R >> >>", num + 1);
    more.push_back({num, stream_text("/Subtype /Form /BBox [0 0 1 1] /Resources " + res,
                                     last ? "q 288 0 0 14.4 0 0 cm /Im1 Do Q" : "/Fm0 Do")});
  }
  return open_text(with(one_page("<< /XObject << /Fm0 10 0 R >> >>", "/Fm0 Do"), more));
}

// The two depths sit on either side of the limit: an image inside twelve nested forms gets a
// resolution, and one inside thirteen gets no entry at all.
TEST(OptimizeImages, FormsAreWalkedBelowDepthThirteen) {
  for (const auto &[depth, measured] : {std::pair{12, true}, std::pair{13, false}}) {
    SCOPED_TRACE(depth);
    Document doc = nested_forms(depth);
    put_flate_image(doc, 5, 2000, 100, 1);
    const auto map = images::effective_resolutions(doc, std::vector<ObjRef>{{3, 0}});
    EXPECT_EQ(map.find({5, 0}).has_value(), measured);
  }
}

// Each level draws the next form a thousand times, for five levels, and the last draws the
// image: an unbounded walk would visit 10^15 placements.
TEST(OptimizeImages, ReusedNestedFormsStopAtTheWalkBudget) {
  std::string draws;
  for (int i = 0; i < 1000; ++i)
    draws += "/F Do ";
  Objects more;
  // The page and objects 10 to 13 each run the thousand draws, which gives 1000^5 placements;
  // object 14 draws the image once. The forms do not refer back to themselves, so detecting cycles
  // would not end this walk early, and neither would the nesting limit at five levels.
  for (int level = 0; level < 5; ++level) {
    const std::uint32_t num = 10 + level;
    const std::string res = level == 4 ? "<< /XObject << /Im1 5 0 R >> >>"
                                       : fmt::format("<< /XObject << /F {} 0 R >> >>", num + 1);
    more.push_back({num, stream_text("/Subtype /Form /BBox [0 0 1 1] /Resources " + res,
                                     level == 4 ? "q 288 0 0 14.4 0 0 cm /Im1 Do Q" : draws)});
  }
  Document doc = open_text(with(one_page("<< /XObject << /F 10 0 R >> >>", draws), more));
  put_flate_image(doc, 5, 2000, 100, 1);
  // The stage's own budget is 1 GiB; a smaller one shows the same stop in a test's time.
  const auto map = images::effective_resolutions(doc, std::vector<ObjRef>{{3, 0}}, 20'000'000);
  EXPECT_TRUE(map.cut_short);
  // A map cut short downsamples nothing; recompression at the same size goes on.
  OptimizeReport report;
  // 500 ppi is well above the default threshold of 225, so the image would be due for
  // downsampling. The false passed for !map.cut_short is what holds its size, because a walk that
  // stopped early may have missed a larger placement with a lower resolution.
  images::process(doc, {5, 0}, 500, reduce_file_size_defaults(), !map.cut_short, report);
  EXPECT_EQ(report.images_downsampled, 0u);
  EXPECT_EQ(report.images_recompressed, 1u);
  EXPECT_EQ(dict_at(doc, 5).int_value("Width"), 2000);
}

// The expected widths follow from the default target of 150 ppi: 2000 * 150 / 500 = 600, and 800
// pixels over 57.6 points (0.8 inch) are 1000 ppi, so 800 * 150 / 1000 = 120. The 64 x 64 and 63 x
// 65 cases, 4096 and 4095 pixels, lie on the two sides of the small-image limit.
TEST(OptimizeImages, WhichImagesChangeAndHow) {
  struct Case {
    const char *name;
    std::uint32_t width, height;
    int components;
    bool jpeg_source;    // stored as JPEG, else Flate
    std::string content; // how the page draws /Im1
    Compression compression;
    std::int64_t width_after; // 0: left unchanged
    const char *filter_after;
  } cases[] = {
      {"2000 at 500 ppi to 150", 2000, 100, 1, false, "q 288 0 0 14.4 0 0 cm /Im1 Do Q",
       Compression::jpeg(60), 600, "DCTDecode"},
      {"drawn at 100 ppi, only recompressed", 200, 100, 3, false, "q 144 0 0 72 0 0 cm /Im1 Do Q",
       Compression::jpeg(60), 200, "DCTDecode"},
      {"64 x 64 recompressed", 64, 64, 3, false, "q 64 0 0 64 0 0 cm /Im1 Do Q",
       Compression::jpeg(60), 64, "DCTDecode"},
      {"63 x 65 left", 63, 65, 3, false, "q 63 0 0 65 0 0 cm /Im1 Do Q", Compression::jpeg(60), 0,
       ""},
      {"zip leaves a flate image not due", 200, 100, 3, false, "q 144 0 0 72 0 0 cm /Im1 Do Q",
       Compression::zip(), 0, ""},
      {"retain makes a due JPEG a JPEG", 800, 400, 3, true, "q 57.6 0 0 28.8 0 0 cm /Im1 Do Q",
       Compression::retain(), 120, "DCTDecode"},
      {"retain makes a due flate image flate", 800, 400, 1, false,
       "q 57.6 0 0 28.8 0 0 cm /Im1 Do Q", Compression::retain(), 120, "FlateDecode"},
      {"retain leaves an image not due", 200, 100, 3, true, "q 144 0 0 72 0 0 cm /Im1 Do Q",
       Compression::retain(), 0, ""},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    Document doc = image_page(c.content);
    if (c.jpeg_source) {
      // Quality 98 keeps the source large, so the resized JPEG can come out smaller, as the size
      // check further down requires.
      auto jpeg = folvex_platform::imagecodec::encode_jpeg_samples(
          c.width, c.height, noisy_samples(c.width, c.height, c.components), c.components, 98);
      ASSERT_TRUE(jpeg);
      Dict d = image_dict(c.width, c.height, c.components);
      d.set("Filter", Object::name("DCTDecode"));
      // The bytes are already JPEG data, so they are stored raw under the /DCTDecode filter set
      // above; Stream::flate would add a second encoding.
      doc.set(5, 0, Object(Stream::from_raw(d, std::move(*jpeg))));
    } else {
      put_flate_image(doc, 5, c.width, c.height, c.components);
    }
    const std::size_t before = stream_at(doc, 5).data.size();
    OptimizeOptions options = reduce_file_size_defaults();
    // Both groups get the same compression, so a case works alike with one component or three.
    options.colour.compression = options.grey.compression = c.compression;
    const OptimizeReport report = run_stage(doc, options);
    // Fetched only after the run, since a changed image is stored as a new object; one read
    // earlier would still show the old data.
    const Stream &after = stream_at(doc, 5);
    EXPECT_EQ(report.images_found, 1u);
    // Unchanged means the data keeps its length and neither counter moves, although the image is
    // still counted as found.
    if (c.width_after == 0) {
      EXPECT_EQ(after.data.size(), before);
      EXPECT_EQ(report.images_downsampled + report.images_recompressed, 0u);
      continue;
    }
    EXPECT_EQ(after.dict.int_value("Width"), c.width_after);
    EXPECT_EQ(after.dict.name("Filter"), c.filter_after);
    EXPECT_LT(after.data.size(), before);
    EXPECT_EQ(report.image_bytes_before, before);
    EXPECT_EQ(report.image_bytes_after, after.data.size());
    // An image counts once. When it is resized it is also encoded anew, but it adds to
    // images_downsampled only; images_recompressed is for those that keep their size.
    const bool resized = c.width_after != c.width;
    EXPECT_EQ(report.images_downsampled, resized ? 1u : 0u);
    EXPECT_EQ(report.images_recompressed, resized ? 0u : 1u);
    // The new samples decode at the new size.
    auto samples = images::pixels(after, c.components);
    ASSERT_TRUE(samples);
    // The height is read from the new dictionary, so this ties the stored size to the decoded
    // data: 2000 x 100 grey at 500 ppi becomes 600 x 30, or 18000 samples.
    EXPECT_EQ(samples->size(),
              std::size_t(c.width_after) * *after.dict.int_value("Height") * c.components);
  }
}

// Each image is drawn at 500 ppi and would be downsampled under the defaults, so the extra entry
// alone is what keeps it as it was.
TEST(OptimizeImages, UnsupportedImagesAreNeverChanged) {
  const struct {
    const char *extra;
    LeftAlone why; // counted in the report, never passed over in silence
  } cases[] = {
      {"/Decode [1 0]", LeftAlone::Decode},
      {"/Mask [0 10]", LeftAlone::Masked},
      {"/ImageMask true", LeftAlone::Masked},
      {"/BitsPerComponent 16", LeftAlone::Bits},
      {"/ColorSpace [/Indexed /DeviceRGB 1 <000000FFFFFF>]", LeftAlone::ColourSpace},
      {"/ColorSpace /DeviceCMYK", LeftAlone::ColourSpace},
      {"/Filter /JPXDecode", LeftAlone::Encoding},
      {"/Filter [/ASCII85Decode /JPXDecode]", LeftAlone::Encoding},
  };
  for (const auto &[extra, why] : cases) {
    SCOPED_TRACE(extra);
    Document doc = image_page("q 288 0 0 14.4 0 0 cm /Im1 Do Q");
    put_flate_image(doc, 5, 2000, 100, 1);
    // The extra entry replaces the image's own, as written in the text.
    Document parsed = open_text({{1, std::string("<< ") + extra + " >>"}});
    // Works on a copy of the stream and stores it again. Only dictionary entries change; the data
    // stays the Flate bytes made above, even where /Filter now names JPXDecode, so the reason must
    // come from the dictionary.
    Stream image = stream_at(doc, 5);
    for (const auto &entry : dict_at(parsed, 1).iter())
      image.dict.set(entry.key, entry.value);
    doc.set(5, 0, Object(image));
    const std::size_t before = image.data.size();
    const OptimizeReport report = run_stage(doc, reduce_file_size_defaults());
    EXPECT_EQ(stream_at(doc, 5).data.size(), before);
    EXPECT_EQ(dict_at(doc, 5).int_value("Width"), 2000);
    std::array<std::size_t, left_alone_kinds> left{};
    left[static_cast<std::size_t>(why)] = 1;
    // Comparing the whole array shows that the expected reason was counted once and that no other
    // reason was counted beside it.
    EXPECT_EQ(report.images_left, left);
  }
}

// At 288 points the image has 500 ppi and is due; at 2000 points it has 72 and is not. A mask that
// cannot be resampled, by its /Matte or an inverting /Decode, also holds its image at 2000 pixels,
// so that the two keep matching sizes.
TEST(OptimizeImages, SoftMasksFollowTheirImages) {
  struct Case {
    const char *name;
    std::string content;
    std::string mask_extra;
    std::int64_t mask_width_after;
    std::int64_t image_width_after;
  } cases[] = {
      {"due: the mask is resized with it", "q 288 0 0 14.4 0 0 cm /Im1 Do Q", "", 600, 600},
      {"due with a matted mask: both stay", "q 288 0 0 14.4 0 0 cm /Im1 Do Q", "/Matte [0 0 0]",
       2000, 2000},
      {"due with an identity decode: the mask follows", "q 288 0 0 14.4 0 0 cm /Im1 Do Q",
       "/Decode [0 1]", 600, 600},
      {"due with an inverting decode: both stay", "q 288 0 0 14.4 0 0 cm /Im1 Do Q",
       "/Decode [1 0]", 2000, 2000},
      {"not due with a matted mask: recompressed alone", "q 2000 0 0 100 0 0 cm /Im1 Do Q",
       "/Matte [0 0 0]", 2000, 2000},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    // The page also draws the mask directly: it still is not processed on its own.
    Document doc = open_text(with(one_page("<< /XObject << /Im1 5 0 R /Sm 6 0 R >> >>",
                                           c.content + " q 2 0 0 2 0 0 cm /Sm Do Q"),
                                  {}));
    // The page places the mask at 2 x 2 points, which is 72000 ppi, so it would be far over the
    // threshold if it were treated as an image of its own. The count of one image found shows that
    // it is not.
    Dict extra;
    extra.set("SMask", Object(ObjRef{6, 0}));
    put_flate_image(doc, 5, 2000, 100, 3, extra);
    Document parsed = open_text({{1, "<< " + c.mask_extra + " >>"}});
    put_flate_image(doc, 6, 2000, 100, 1, dict_at(parsed, 1));
    const std::size_t mask_before = stream_at(doc, 6).data.size();
    const OptimizeReport report = run_stage(doc, reduce_file_size_defaults());
    EXPECT_EQ(report.images_found, 1u);
    EXPECT_EQ(dict_at(doc, 5).int_value("Width"), c.image_width_after);
    EXPECT_EQ(dict_at(doc, 6).int_value("Width"), c.mask_width_after);
    // The mask is replaced under its own object number, so the image's /SMask reference holds
    // before and after.
    EXPECT_EQ(dict_at(doc, 5).reference("SMask"), (ObjRef{6, 0}));
    // A mask that stays must keep its data length too. A resized one is written as Flate, although
    // the options ask for JPEG.
    if (c.mask_width_after == 2000)
      EXPECT_EQ(stream_at(doc, 6).data.size(), mask_before);
    else
      EXPECT_EQ(dict_at(doc, 6).name("Filter"), "FlateDecode");
  }
}

TEST(OptimizeImages, ResampleKeepsFlatAreasAndAverages) {
  // A flat picture stays flat at any size; a two-colour one shrinks to its mean.
  const std::vector<std::uint8_t> flat(40 * 30 * 3, 77);
  // 40 to 13 and 30 to 7 are not whole ratios, so source pixels are shared between outputs. The
  // weights must still add up to one, or rounding would move some samples off 77.
  auto small = images::resample(flat, 3, 40, 30, 13, 7);
  ASSERT_TRUE(small);
  EXPECT_EQ(small->size(), 13u * 7 * 3);
  EXPECT_TRUE(std::all_of(small->begin(), small->end(), [](auto v) { return v == 77; }));
  std::vector<std::uint8_t> stripes(64 * 64);
  // The width of 64 is even, so i % 2 gives upright stripes, half at 100 and half at 200, with a
  // mean of 150. The check allows 1 either way for rounding.
  for (std::size_t i = 0; i < stripes.size(); ++i)
    stripes[i] = (i % 2) ? 200 : 100;
  auto one = images::resample(stripes, 1, 64, 64, 1, 1);
  ASSERT_TRUE(one);
  EXPECT_NEAR((*one)[0], 150, 1);
  // The buffer holds 40 * 30 * 3 = 3600 bytes, while 31 rows would need 3720. The call must refuse
  // this instead of reading past the end.
  EXPECT_FALSE(images::resample(flat, 3, 40, 31, 10, 10)); // buffer too short
}

} // namespace
