// Images whose encoded data declares a size far beyond what they show: a JBIG2 region of billions
// of pixels or a dictionary of a hundred million symbols in a small image, or a JPEG 2000 image
// declaring billions of pixels, would hold the thread inside the decoder, which nothing can
// interrupt, so they are refused before decoding; other decoders stop at their data's end. Each is
// compared with mutool draw.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include <fmt/format.h>

#include "folvex/render/raster/raster.h"
#include "folvex/render/raster/render_pool.h"
#include "folvex/testing/testing.h"
#include "jbig2_maker.h"
#include "mutool_draw.h"

namespace folvex_render::raster {
namespace raster_giant_images_test {

using namespace folvex_render_tests;

std::string stream_object(std::string_view dict, std::string_view data) {
  return fmt::format("<< {} /Length {} >>\nstream\n{}\nendstream", dict, data.size(), data);
}

const char* const drawn_content =
    "q 100 0 0 100 50 50 cm /Im Do Q BT /F1 24 Tf 20 170 Td (After) Tj ET";
const char* const without_image = "BT /F1 24 Tf 20 170 Td (After) Tj ET";

// A 200 × 200 page showing image `image_dict`/`data` in its middle, then a word; `globals` (when
// not empty) is object 7.
std::string image_page(std::string_view image_dict, std::string_view data,
                       std::string_view globals = "", std::string_view content = drawn_content) {
  std::vector<std::pair<std::uint32_t, std::string>> objects = {
      {1, "<< /Type /Catalog /Pages 2 0 R >>"},
      {2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>"},
      {3,
       "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Resources << /Font << /F1 5 0 "
       "R >> /XObject << /Im 6 0 R >> >> /Contents 4 0 R >>"},
      {4, stream_object("", content)},
      {5, "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>"},
      {6, stream_object(fmt::format("/Type /XObject /Subtype /Image {}", image_dict), data)}};
  if (!globals.empty()) objects.push_back({7, stream_object("", globals)});
  return folvex_testing::pdf_with_objects(objects);
}

RenderedPage render(const std::string& pdf) {
  PageRenderer renderer(bytes_of(pdf), {});
  RenderRequest r;
  r.scale = 1.0f;
  return renderer.render(r);
}

// The image page drawn: when `refused`, without the image (the word after it still drawn) and
// saying it is incomplete; otherwise as mutool draws it. How long it takes is the benchmarks'
// business, not a test's: a decoder held inside a huge image would run past ctest's limit.
void expect_drawn(std::string_view dict, std::string_view data, std::string_view globals,
                  bool refused) {
  const std::string pdf = image_page(dict, data, globals);
  const RenderedPage out = render(pdf);
  ASSERT_FALSE(out.error) << *out.error;
  if (refused) {
    EXPECT_EQ(out.warnings, std::vector{RenderWarning::ContentTruncated});
    const RgbImage ref = mutool_draw(image_page(dict, data, globals, without_image));
    EXPECT_LE(differing_pixels(out, ref), out.pixels.size() / 1000);
  } else {
    EXPECT_TRUE(out.warnings.empty());
    EXPECT_LE(differing_pixels(out, mutool_draw(pdf)), out.pixels.size() / 1000);
  }
}

// `data` as a zlib stream of stored (uncompressed) blocks, for a Flate filter in front of another.
std::string stored_zlib(const std::string& data) {
  std::string out("\x78\x01", 2);
  std::size_t at = 0;
  do {
    const std::size_t n = std::min<std::size_t>(data.size() - at, 65535);
    out.push_back(at + n == data.size() ? 1 : 0);
    out.push_back(static_cast<char>(n & 0xff));
    out.push_back(static_cast<char>(n >> 8));
    out.push_back(static_cast<char>(~n & 0xff));
    out.push_back(static_cast<char>((~n >> 8) & 0xff));
    out += data.substr(at, n);
    at += n;
  } while (at < data.size());
  std::uint32_t a = 1, b = 0;
  for (unsigned char c : data) {
    a = (a + c) % 65521;
    b = (b + a) % 65521;
  }
  be32(out, (b << 16) | a);
  return out;
}

// A 64 × 64 JBIG2 image, gray or a stencil mask, with or without globals (object 7).
std::string jbig2_dict(bool mask, bool globals, bool flate) {
  return fmt::format("/Width 64 /Height 64 {} /BitsPerComponent 1 {} {}",
                     mask ? "/ImageMask true" : "/ColorSpace /DeviceGray",
                     flate ? "/Filter [/FlateDecode /JBIG2Decode]" : "/Filter /JBIG2Decode",
                     globals ? flate ? "/DecodeParms [null << /JBIG2Globals 7 0 R >>]"
                                     : "/DecodeParms << /JBIG2Globals 7 0 R >>"
                             : "");
}

TEST(GiantImagesTest, JbigRegionsFarLargerThanTheImageAreRefusedBeforeDecoding) {
  ASSERT_TRUE(folvex_testing::require_tool("mutool"));
  const std::string small_page = jbig2_segment(0, 48, jbig2_page_info(64, 64));
  struct Case {
    const char* name;
    std::string data;
    std::string globals;
    bool refused;
    bool mask = false;
    bool flate = false;  // behind a Flate filter
  };
  const Case cases[] = {
      // mutool spends about 40 s on this one.
      {"a page and a generic region of 65536 × 65536",
       jbig2_segment(0, 48, jbig2_page_info(65536, 65536)) +
           jbig2_segment(1, 38, jbig2_generic_region(65536, 65536)),
       "", true},
      {"the same as a stencil mask",
       jbig2_segment(0, 48, jbig2_page_info(65536, 65536)) +
           jbig2_segment(1, 38, jbig2_generic_region(65536, 65536)),
       "", true, true},
      {"the same behind a Flate filter",
       stored_zlib(jbig2_segment(0, 48, jbig2_page_info(65536, 65536)) +
                   jbig2_segment(1, 38, jbig2_generic_region(65536, 65536))),
       "", true, false, true},
      {"a region whose header lists its references in the long form",
       small_page + jbig2_segment_long_refs(1, 38, 0, jbig2_generic_region(65536, 65536)), "",
       true},
      {"a generic region of 65536 × 65536 on a small page",
       small_page + jbig2_segment(1, 38, jbig2_generic_region(65536, 65536)), "", true},
      {"a striped page of unknown height with a region of 2^27 rows",
       jbig2_segment(0, 48, jbig2_page_info(64, 0xffffffffu, 0x8040)) +
           jbig2_segment(1, 38, jbig2_generic_region(64, 1u << 27)),
       "", true},
      {"a pattern collection past the pixel budget",
       small_page + jbig2_segment(1, 16, jbig2_pattern_dictionary(255, 255, 30000)), "", true},
      {"the same pattern collection in the globals", small_page,
       jbig2_segment(1, 16, jbig2_pattern_dictionary(255, 255, 30000)), true},
      {"a region the size of the image",
       small_page + jbig2_segment(1, 38, jbig2_generic_region(64, 64)), "", false},
      {"a stencil mask the size of the image",
       small_page + jbig2_segment(1, 38, jbig2_generic_region(64, 64)), "", false, true},
      {"a region the size of the image behind a Flate filter",
       stored_zlib(small_page + jbig2_segment(1, 38, jbig2_generic_region(64, 64))), "", false,
       false, true},
      {"a JBIG2 page a little larger than the image",
       jbig2_segment(0, 48, jbig2_page_info(100, 100)) +
           jbig2_segment(1, 38, jbig2_generic_region(100, 100)),
       "", false},
      {"small patterns in the globals", small_page,
       jbig2_segment(1, 16, jbig2_pattern_dictionary(8, 8, 15)), false},
      // mutool spends over 30 s and 800 MB on this one.
      {"a symbol dictionary of 100,000,000 new symbols",
       small_page + jbig2_segment(1, 0, jbig2_symbol_dictionary(1, 100'000'000)), "", true},
      {"the same Huffman coded",
       small_page + jbig2_segment(1, 0, jbig2_symbol_dictionary(1, 100'000'000, true)), "",
       true},
      {"the same dictionary in the globals", small_page,
       jbig2_segment(1, 0, jbig2_symbol_dictionary(1, 100'000'000)), true},
      {"a dictionary of a thousand symbols",
       small_page + jbig2_segment(1, 0, jbig2_symbol_dictionary(1000, 1000)), "", false},
      // The decoder checks the exported count against what it decoded (mutool: 0.1 s).
      {"a dictionary of one new symbol that claims to export 100,000,000",
       small_page + jbig2_segment(1, 0, jbig2_symbol_dictionary(100'000'000, 1)), "", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    expect_drawn(jbig2_dict(c.mask, !c.globals.empty(), c.flate), c.data, c.globals,
                         c.refused);
  }
}

// A real 64 × 64 gray JPEG 2000 image, as a bare codestream or in the file format, whose image and
// tile size marker (and image header box) is edited to declare `edge` × `edge` in one tile.
std::string jpx_claiming(const char* format, std::uint32_t edge) {
  auto made = folvex_testing::run_tool(
      {"convert", "-size", "64x64", "gradient:", "-depth", "8", "-colorspace", "Gray",
       fmt::format("{}:-", format)});
  EXPECT_EQ(made.exit_code, 0);
  std::string data = made.output;
  const auto siz = data.find(std::string("\xff\x4f\xff\x51", 4));
  EXPECT_NE(siz, std::string::npos);
  if (siz == std::string::npos) return data;
  std::string size;
  be32(size, edge);
  data.replace(siz + 8, 4, size);   // Xsiz
  data.replace(siz + 12, 4, size);  // Ysiz
  data.replace(siz + 24, 4, size);  // XTsiz
  data.replace(siz + 28, 4, size);  // YTsiz
  if (const auto ihdr = data.find("ihdr"); ihdr != std::string::npos) {
    data.replace(ihdr + 4, 4, size);
    data.replace(ihdr + 8, 4, size);
  }
  return data;
}

TEST(GiantImagesTest, JpegTwoThousandImagesDeclaringGiantSizesAreRefusedBeforeDecoding) {
  ASSERT_TRUE(folvex_testing::require_tool("mutool"));
  ASSERT_TRUE(folvex_testing::require_tool("convert"));
  const char* const dict =
      "/Width 64 /Height 64 /ColorSpace /DeviceGray /BitsPerComponent 8 /Filter /JPXDecode";
  struct Case {
    const char* name;
    std::string data;
    bool refused;
  };
  const Case cases[] = {
      // mutool spends about 16 s and 350 MB on this one, then fails the page.
      {"a codestream declaring 60000 × 60000", jpx_claiming("j2k", 60000), true},
      {"the same in the file format", jpx_claiming("jp2", 60000), true},
      {"a codestream declaring 2^31 × 2^31", jpx_claiming("j2k", 0x80000000u), true},
      {"the codestream as made", jpx_claiming("j2k", 64), false},
      {"the file format as made", jpx_claiming("jp2", 64), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    expect_drawn(dict, c.data, "", c.refused);
  }
}

TEST(GiantImagesTest, OtherDecodersGivenHugeDeclaredSizesStopAtTheirDataAsMutoolDoes) {
  ASSERT_TRUE(folvex_testing::require_tool("mutool"));
  ASSERT_TRUE(folvex_testing::require_tool("convert"));
  // A real 16 × 16 JPEG whose frame header is edited to claim 60000 × 60000.
  auto jpeg = folvex_testing::run_tool({"convert", "-size", "16x16", "xc:gray", "jpg:-"});
  ASSERT_EQ(jpeg.exit_code, 0);
  std::string dct = jpeg.output;
  const auto sof = dct.find("\xff\xc0");
  ASSERT_NE(sof, std::string::npos);
  dct.replace(sof + 5, 4, std::string("\xea\x60\xea\x60", 4));
  struct Case {
    const char* name;
    std::string dict;
    std::string data;
  };
  const Case cases[] = {
      {"DCT",
       "/Width 60000 /Height 60000 /ColorSpace /DeviceGray /BitsPerComponent 8 "
       "/Filter /DCTDecode",
       dct},
      {"Flate",
       "/Width 40000 /Height 40000 /ColorSpace /DeviceRGB /BitsPerComponent 8 "
       "/Filter /FlateDecode",
       std::string("\x78\x9c\x03\x00\x00\x00\x00\x01", 8)},
      {"CCITT",
       "/Width 60000 /Height 60000 /ImageMask true /Filter /CCITTFaxDecode "
       "/DecodeParms << /K -1 /Columns 60000 /Rows 60000 >>",
       std::string(64, '\0')},
      {"uncompressed", "/Width 60000 /Height 60000 /ColorSpace /DeviceGray /BitsPerComponent 8",
       std::string(64, '\x80')},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string pdf = image_page(c.dict, c.data);
    const RenderedPage out = render(pdf);
    ASSERT_FALSE(out.error) << *out.error;
    EXPECT_LE(differing_pixels(out, mutool_draw(pdf)), out.pixels.size() / 1000);
  }
}

}  // namespace raster_giant_images_test
}  // namespace folvex_render::raster
