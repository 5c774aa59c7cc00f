// Image objects taken out as files: the colour formulas on small hand-made images, the refusals,
// and agreement with pdfimages on gray, RGB, indexed, 1-bit, 16-bit, masked and JPEG images.
#include <gtest/gtest.h>

#include "create_support.h"
#include "folvex/create/extract.h"
#include "folvex/platform/image_samples.h"

namespace extract_test {

using namespace create_support;
using folvex_cos::object::Array;
using folvex_cos::object::Dict;
using folvex_cos::object::ObjRef;
using folvex_cos::object::Object;
using folvex_cos::object::Stream;
namespace ex = folvex_create::extract;

// An image dictionary of the size, space and depth, with more entries parsed from "k v" pairs.
Dict image_dict(std::int64_t w, std::int64_t h, Object space, std::int64_t bpc) {
  // Holds the entries the cases share; a test adds Filter, Decode or a mask to the returned
  // dictionary, or removes what it does not want.
  Dict d;
  d.set("Type", Object::name("XObject"));
  d.set("Subtype", Object::name("Image"));
  d.set("Width", Object(w));
  d.set("Height", Object(h));
  d.set("ColorSpace", std::move(space));
  d.set("BitsPerComponent", Object(bpc));
  return d;
}

// Takes plain samples and compresses them; data that is already encoded goes through
// Stream::from_raw instead.
ObjRef add_raw(folvex_cos::document::Document &doc, Dict d, std::vector<std::uint8_t> data) {
  return doc.add(Object(Stream::flate(std::move(d), data)));
}

// A document whose pages each draw the listed images.
folvex_cos::document::Document with_pages(folvex_cos::document::Document doc,
                                          const std::vector<std::vector<ObjRef>> &pages) {
  for (const auto &images : pages) {
    Dict xobjects;
    std::string content;
    // Names start again at Im0 on each page. The drawing order is the list's order, which the
    // comparison with pdfimages relies on.
    for (std::size_t i = 0; i < images.size(); ++i) {
      xobjects.set("Im" + std::to_string(i), Object(images[i]));
      content += "q 100 0 0 100 0 0 cm /Im" + std::to_string(i) + " Do Q\n";
    }
    Dict resources;
    resources.set("XObject", Object(std::move(xobjects)));
    EXPECT_TRUE(folvex_create::add_page(doc, std::move(resources), content, 200, 200));
  }
  return doc;
}

// Our PNG decoded: channels and samples.
folvex_platform::imagecodec::PngSamples decoded(const ex::ImageFile &file) {
  EXPECT_EQ(file.extension, "png");
  auto png = folvex_platform::imagecodec::decode_png_samples(file.bytes, 1 << 30);
  EXPECT_TRUE(png);
  // An empty result after a failed decode lets the caller's comparison fail too instead of reading
  // a missing value.
  return png ? std::move(*png) : folvex_platform::imagecodec::PngSamples{};
}

// Adds the image to `doc`, exports it and decodes the PNG, so the expected values are final
// samples, not file bytes. `channels`, when not null, receives the channel count.
std::vector<std::uint8_t> one_image(Dict d, std::vector<std::uint8_t> data,
                                    folvex_cos::document::Document &doc, int *channels = nullptr) {
  const auto ref = add_raw(doc, std::move(d), std::move(data));
  auto file = ex::image_file(doc, ref);
  EXPECT_TRUE(file) << (file ? "" : file.error());
  if (!file) return {};
  auto png = decoded(*file);
  if (channels) *channels = png.channels;
  return png.samples;
}

// Each case is one small image whose samples can be worked out by hand; the expected list is 8-bit
// RGB, left to right.
TEST(Extract, ColourFormulasOnTinyImages) {
  auto doc = folvex_cos::document::Document::new_empty();
  struct Case {
    std::string name;
    Dict dict;
    std::vector<std::uint8_t> data;
    std::vector<std::uint8_t> rgb;
  };
  std::vector<Case> cases;
  cases.push_back({"cmyk white and black", image_dict(2, 1, Object::name("DeviceCMYK"), 8),
                   {0, 0, 0, 0, 0, 0, 0, 255}, {255, 255, 255, 0, 0, 0}});
  // Cyan 255 takes red to 0. Green and blue have no ink of their own, so black 128 leaves 255 −
  // 128 = 127.
  cases.push_back({"cmyk cyan half k", image_dict(1, 1, Object::name("DeviceCMYK"), 8),
                   {255, 0, 0, 128}, {0, 127, 127}});
  // 0x40 is 01000000: the first pixel is 0, the second 1, and the other six bits are padding.
  cases.push_back({"1-bit gray", image_dict(2, 1, Object::name("DeviceGray"), 1), {0x40},
                   {0, 0, 0, 255, 255, 255}});
  {
    Dict d = image_dict(2, 1, Object::name("DeviceGray"), 1);
    // A stencil takes no colour space, and its depth is 1 by definition.
    d.remove("ColorSpace");
    d.remove("BitsPerComponent");
    d.set("ImageMask", Object(true));
    // The same bits 0 and 1 now give white and black: sample 0, the painted one, comes out white.
    // Decode 1 0 swaps the two below.
    cases.push_back({"stencil", d, {0x40}, {255, 255, 255, 0, 0, 0}});
    d.set("Decode", Object(Array{1, 0}));
    cases.push_back({"stencil decode 1 0", d, {0x40}, {0, 0, 0, 255, 255, 255}});
  }
  {
    Dict d = image_dict(2, 1, Object::name("DeviceGray"), 8);
    // Reversed range: sample 0 becomes 255, and 200 becomes 255 − 200 = 55.
    d.set("Decode", Object(Array{1, 0}));
    cases.push_back({"gray decode 1 0", d, {0, 200}, {255, 255, 255, 55, 55, 55}});
  }
  {
    // Entry 0 is 10 20 30 and entry 1 is 40 50 60, in hexadecimal. Three 4-bit samples take a byte
    // and a half, so the last half byte is padding.
    const std::string table = std::string("\x10\x20\x30\x40\x50\x60", 6);
    Dict d = image_dict(3, 1, Object(Array{Object::name("Indexed"), Object::name("DeviceRGB"),
                                           Object(1), Object::string(table)}),
                        4);
    // Indices 1, 0 and 15 (past the table: black).
    cases.push_back({"4-bit indexed", d, {0x10, 0xF0}, {0x40, 0x50, 0x60, 0x10, 0x20, 0x30, 0, 0, 0}});
    // `I` is the short form of Indexed. Index 3 is above the highest index, 0, and missing CMYK
    // values count as no ink: white here, where the RGB case gives black.
    Dict cmyk = image_dict(1, 1, Object(Array{Object::name("I"), Object::name("DeviceCMYK"),
                                              Object(0), Object::string("")}),
                           8);
    cases.push_back({"indexed cmyk past the table", cmyk, {3}, {255, 255, 255}});
  }
  // 0x1234 becomes 0x12, its first byte; samples are stored high byte first.
  cases.push_back({"16-bit rgb keeps high bytes", image_dict(1, 1, Object::name("DeviceRGB"), 16),
                   {0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC}, {0x12, 0x56, 0x9A}});
  cases.push_back({"cal gray", image_dict(1, 1, Object(Array{Object::name("CalGray"), Object(Dict{})}), 8),
                   {77}, {77, 77, 77}});
  for (auto &c : cases) {
    SCOPED_TRACE(c.name);
    int channels = 0;
    EXPECT_EQ(one_image(c.dict, c.data, doc, &channels), c.rgb);
    // Gray and indexed images are expected as RGB too, so one form of comparison serves all cases.
    EXPECT_EQ(channels, 3);
  }
}

TEST(Extract, AlphaFromColourKeySoftMaskAndMatte) {
  auto doc = folvex_cos::document::Document::new_empty();
  {
    Dict d = image_dict(4, 1, Object::name("DeviceGray"), 8);
    // The range is inclusive: 10 and 20 turn transparent, while 9 and 21 just outside stay opaque.
    // The colour is kept under alpha 0.
    d.set("Mask", Object(Array{10, 20}));
    int channels = 0;
    EXPECT_EQ(one_image(d, {9, 10, 20, 21}, doc, &channels),
              (std::vector<std::uint8_t>{9, 9, 9, 255, 10, 10, 10, 0, 20, 20, 20, 0, 21, 21, 21, 255}));
    EXPECT_EQ(channels, 4);
  }
  {
    // A 2 × 1 soft mask on a 2 × 1 image with a matte of 0.5 (127).
    Dict m = image_dict(2, 1, Object::name("DeviceGray"), 8);
    m.set("Matte", Object(Array{0.5}));
    // Alpha 255 leaves the first sample at 127 + 73 = 200. Alpha 51 is a fifth, so the second's
    // distance from the matte, 10, grows to 50.
    const auto mask = add_raw(doc, m, {255, 51});
    Dict d = image_dict(2, 1, Object::name("DeviceGray"), 8);
    d.set("SMask", Object(mask));
    // 127 + (137 − 127) × 255 / 51 = 177.
    EXPECT_EQ(one_image(d, {200, 137}, doc),
              (std::vector<std::uint8_t>{200, 200, 200, 255, 177, 177, 177, 51}));
  }
  {
    // A soft mask of another size is resampled; a stencil /Mask is inverted into alpha.
    const auto mask = add_raw(doc, image_dict(1, 1, Object::name("DeviceGray"), 8), {100});
    Dict d = image_dict(2, 2, Object::name("DeviceGray"), 8);
    // One mask sample of 100 has to cover all four pixels.
    d.set("SMask", Object(mask));
    const auto got = one_image(d, {1, 2, 3, 4}, doc);
    ASSERT_EQ(got.size(), 16u);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(got[i * 4 + 3], 100);
    Dict stencil;
    stencil.set("Type", Object::name("XObject"));
    stencil.set("Subtype", Object::name("Image"));
    stencil.set("Width", Object(2));
    stencil.set("Height", Object(1));
    stencil.set("ImageMask", Object(true));
    // 0x80 is 10000000: the first pixel gets 1 and the second 0.
    const auto sref = add_raw(doc, stencil, {0x80});
    Dict masked = image_dict(2, 1, Object::name("DeviceGray"), 8);
    masked.set("Mask", Object(sref));
    const auto alpha = one_image(masked, {5, 6}, doc);
    ASSERT_EQ(alpha.size(), 8u);
    EXPECT_EQ(alpha[3], 0);    // sample 1: masked out
    EXPECT_EQ(alpha[7], 255);  // sample 0: painted
  }
}

TEST(Extract, RefusalsNameTheReason) {
  auto doc = folvex_cos::document::Document::new_empty();
  struct Case {
    std::string want;
    Dict dict;
    std::vector<std::uint8_t> data;
  };
  std::vector<Case> cases;
  cases.push_back({"the image has no size", image_dict(0, 5, Object::name("DeviceGray"), 8), {}});
  // 400,000,000 pixels with no data behind them: the size has to be refused before the data is
  // measured, or the message would be the one about short data.
  cases.push_back({"20000 × 20000 is too large to export",
                   image_dict(20000, 20000, Object::name("DeviceGray"), 8), {}});
  cases.push_back({"Separation images can't be exported yet",
                   image_dict(1, 1, Object(Array{Object::name("Separation"), Object::name("Spot"),
                                                 Object::name("DeviceCMYK"), Object(Dict{})}),
                              8),
                   {0}});
  // The plain name DeviceRGB is accepted; wrapped in an array it is not.
  cases.push_back({"DeviceRGB images can't be exported yet",
                   image_dict(1, 1, Object(Array{Object::name("DeviceRGB")}), 8), {0, 0, 0}});
  cases.push_back({"Lab images can't be exported yet", image_dict(1, 1, Object::name("Lab"), 8), {0}});
  cases.push_back({"a damaged colour space", image_dict(1, 1, Object(Array{}), 8), {0}});
  cases.push_back({"a damaged ICC colour space",
                   image_dict(1, 1, Object(Array{Object::name("ICCBased")}), 8), {0}});
  // Type, base and highest index are there; the fourth element, the table, is left out.
  cases.push_back({"an indexed colour space without a lookup table",
                   image_dict(1, 1, Object(Array{Object::name("Indexed"), Object::name("DeviceRGB"), Object(0)}), 8),
                   {0}});
  // The base space is itself a complete Indexed array, so the nesting is the one thing to refuse.
  cases.push_back({"nested indexed colour spaces aren't valid",
                   image_dict(1, 1, Object(Array{Object::name("Indexed"),
                                                 Object(Array{Object::name("Indexed"), Object::name("DeviceRGB"), Object(0), Object::string("abc")}),
                                                 Object(0), Object::string("a")}), 8),
                   {0}});
  cases.push_back({"3 bits per component isn't supported", image_dict(1, 1, Object::name("DeviceGray"), 3), {0}});
  cases.push_back({"the image data is shorter than its size says",
                   image_dict(4, 4, Object::name("DeviceGray"), 8), {1, 2, 3}});
  {
    Dict d = image_dict(1, 1, Object::name("DeviceGray"), 8);
    d.remove("ColorSpace");
    cases.push_back({"the image has no colour space", d, {0}});
  }
  // No data is given, so the refusal has to come from the filter's name.
  for (const auto &[filter, want] :
       {std::pair{"JPXDecode", "JPEG 2000 images can't be exported yet"},
        std::pair{"CCITTFaxDecode", "CCITT fax images can't be exported yet"},
        std::pair{"JBIG2Decode", "JBIG2 images can't be exported yet"}}) {
    Dict d = image_dict(1, 1, Object::name("DeviceGray"), 8);
    d.set("Filter", Object::name(filter));
    cases.push_back({want, d, {}});
  }
  for (const auto &c : cases) {
    SCOPED_TRACE(c.want);
    // An image that names its own filter is stored as given; add_raw would compress it first.
    const auto raw = c.dict.contains("Filter")
                         ? doc.add(Object(Stream::from_raw(c.dict, c.data)))
                         : add_raw(doc, c.dict, c.data);
    const auto file = ex::image_file(doc, raw);
    ASSERT_FALSE(file);
    EXPECT_EQ(file.error(), c.want);
  }
  const auto not_image = doc.add(Object(Dict{}));
  EXPECT_EQ(ex::image_file(doc, not_image).error(), "not an image");
}

TEST(Extract, EachImageOnceAtItsFirstPageAndSmallOnesSkipped) {
  auto doc = folvex_cos::document::Document::new_empty();
  // Stands on page 0 directly and on page 2 inside the form, to be reported once.
  const auto big = add_raw(doc, image_dict(4, 4, Object::name("DeviceGray"), 8),
                           std::vector<std::uint8_t>(16, 9));
  const auto small = add_raw(doc, image_dict(1, 4, Object::name("DeviceGray"), 8), {1, 2, 3, 4});
  // Meets the extractor on page 2 as an image it has to refuse: one failure must not cost the
  // other images.
  const auto broken = add_raw(doc, image_dict(4, 4, Object::name("Lab"), 8), {});
  // The same image again through a form on the third page.
  Dict form_xobjects;
  form_xobjects.set("X", Object(big));
  Dict form_resources;
  form_resources.set("XObject", Object(form_xobjects));
  Dict form;
  form.set("Type", Object::name("XObject"));
  form.set("Subtype", Object::name("Form"));
  form.set("Resources", Object(form_resources));
  // The form's content is empty, yet its image is expected below: images are found through
  // Resources, not through drawing operators.
  const auto form_ref = doc.add(Object(Stream::flate(form, {})));
  doc = with_pages(std::move(doc), {{big, small}, {}, {form_ref, broken}});
  // Index 7 is past the three pages and is expected to be passed over without a failure.
  const std::size_t all_pages[] = {0, 1, 2, 7};
  const auto every = ex::extract_images(doc, all_pages, 0);
  ASSERT_EQ(every.images.size(), 2u);
  EXPECT_EQ(every.images[0].ref, big);
  EXPECT_EQ(every.images[0].page, 0u);
  EXPECT_EQ(every.images[1].ref, small);
  ASSERT_EQ(every.failures.size(), 1u);
  EXPECT_EQ(every.failures[0].page, 2u);
  EXPECT_EQ(every.failures[0].ref, broken);
  EXPECT_EQ(every.failures[0].message, "Lab images can't be exported yet");
  // The limit of 2 drops the 1 × 4 image: one short side is enough, though the other is 4.
  const auto large_only = ex::extract_images(doc, all_pages, 2);
  ASSERT_EQ(large_only.images.size(), 1u);
  EXPECT_EQ(large_only.images[0].ref, big);
  // Asked for by itself, page 2 is the image's first page, so the page number follows the pages
  // requested.
  const std::size_t third[] = {2};
  const auto from_form = ex::extract_images(doc, third, 0);
  ASSERT_EQ(from_form.images.size(), 1u);
  EXPECT_EQ(from_form.images[0].page, 2u);
}

// Our extraction of every image of a PDF against pdfimages -png and -j: colour pixel for pixel,
// alpha against the soft mask pdfimages writes apart, JPEGs byte for byte.
TEST(Extract, AgreesWithPdfimages) {
  for (const char *tool : {"pdfimages", "convert", "pngcheck"})
    if (!folvex_testing::require_tool(tool)) return;
  folvex_testing::TempDir dir;
  auto doc = folvex_cos::document::Document::new_empty();
  std::vector<std::uint8_t> gray(12 * 8), rgb(12 * 8 * 3), rgb16(6 * 4 * 6), bits(2 * 8);
  // Steps of 7, 13 and 29 wrap at 256 and give uneven patterns, so a shifted row or swapped
  // channel shows up in the comparison.
  for (std::size_t i = 0; i < gray.size(); ++i) gray[i] = static_cast<std::uint8_t>(i * 7);
  for (std::size_t i = 0; i < rgb.size(); ++i) rgb[i] = static_cast<std::uint8_t>(i * 13);
  for (std::size_t i = 0; i < rgb16.size(); ++i) rgb16[i] = static_cast<std::uint8_t>(i * 29);
  for (std::size_t i = 0; i < bits.size(); ++i) bits[i] = static_cast<std::uint8_t>(0xA5 ^ i);
  // The length is spelled out because the table holds NUL bytes, where a plain literal would end.
  const std::string table("\xff\x00\x00\x00\xff\x00\x00\x00\xff\x80\x80\x80", 12);
  std::vector<std::uint8_t> indexed(6 * 4);
  for (std::size_t i = 0; i < indexed.size(); ++i) indexed[i] = static_cast<std::uint8_t>(i % 4);
  std::vector<std::uint8_t> alpha(12 * 8);
  // Runs from 255 down to 255 − 95 × 2 = 65, so no pixel is fully transparent.
  for (std::size_t i = 0; i < alpha.size(); ++i) alpha[i] = static_cast<std::uint8_t>(255 - i * 2);
  // Reached just through the SMask entry; it is not in `refs`, and the export must not count it as
  // an image of its own.
  const auto mask = add_raw(doc, image_dict(12, 8, Object::name("DeviceGray"), 8), alpha);
  Dict masked = image_dict(12, 8, Object::name("DeviceRGB"), 8);
  masked.set("SMask", Object(mask));
  const auto jpeg_file = magick(dir, "p.jpg", {"-size", "16x8", "gradient:red-blue"});
  Dict jd = image_dict(16, 8, Object::name("DeviceRGB"), 8);
  jd.set("Filter", Object::name("DCTDecode"));
  // The order is fixed by the file names below and by the test for index 5, the masked image.
  const std::vector<ObjRef> refs = {
      add_raw(doc, image_dict(12, 8, Object::name("DeviceGray"), 8), gray),
      add_raw(doc, image_dict(12, 8, Object::name("DeviceRGB"), 8), rgb),
      add_raw(doc, image_dict(6, 4, Object::name("DeviceRGB"), 16), rgb16),
      add_raw(doc, image_dict(16, 8, Object::name("DeviceGray"), 1), bits),
      add_raw(doc, image_dict(6, 4, Object(Array{Object::name("Indexed"), Object::name("DeviceRGB"),
                                                 Object(3), Object::string(table)}), 8),
              indexed),
      add_raw(doc, masked, rgb),
      doc.add(Object(Stream::from_raw(jd, jpeg_file))),
  };
  doc = with_pages(std::move(doc), {refs});
  const auto pdf = write_pdf(doc, dir / "images.pdf");
  ASSERT_EQ(run_tool({"pdfimages", "-png", pdf, (dir / "png").string()}).exit_code, 0);
  // -j writes JPEG images as their own bytes, where -png would decode them; the last image is
  // compared with this run's file.
  ASSERT_EQ(run_tool({"pdfimages", "-j", pdf, (dir / "j").string()}).exit_code, 0);
  const std::size_t pages[] = {0};
  const auto out = ex::extract_images(doc, pages, 0);
  ASSERT_TRUE(out.failures.empty());
  ASSERT_EQ(out.images.size(), refs.size());
  // pdfimages numbers its files in drawing order, the soft mask right after its image.
  const std::vector<std::string> theirs = {"png-000.png", "png-001.png", "png-002.png",
                                           "png-003.png", "png-004.png", "png-005.png",
                                           "j-007.jpg"};
  for (std::size_t i = 0; i < refs.size(); ++i) {
    SCOPED_TRACE(theirs[i]);
    const auto &file = out.images[i].file;
    const auto ours = dir / ("ours-" + std::to_string(i) + "." + file.extension);
    folvex_testing::write_file(ours, file.bytes);
    if (file.extension == "jpg") {
      EXPECT_EQ(file.bytes, folvex_testing::read_file(dir / theirs[i]));
      continue;
    }
    EXPECT_EQ(run_tool({"pngcheck", ours.string()}).exit_code, 0);
    // Both files are brought to 8-bit RGB, since the two programs may pick different PNG layouts
    // for the same colours. Alpha is switched off because pdfimages writes it as a separate file.
    const auto colour = run_tool({"convert", ours.string(), "-alpha", "off", "-colorspace", "sRGB",
                                  "-type", "TrueColor", "-depth", "8", "rgb:-"});
    const auto expected = run_tool({"convert", (dir / theirs[i]).string(), "-colorspace", "sRGB",
                                    "-type", "TrueColor", "-depth", "8", "rgb:-"});
    EXPECT_EQ(colour.output, expected.output);
    if (i == 5) {
      // Number 006 is the mask that follows image 005, which is why the JPEG has number 007.
      const auto a = run_tool({"convert", ours.string(), "-alpha", "extract", "-depth", "8", "gray:-"});
      const auto m = run_tool({"convert", (dir / "png-006.png").string(), "-depth", "8", "gray:-"});
      EXPECT_EQ(a.output, m.output);
    }
  }
}

// reportlab stores every JPEG behind ASCII85: the export decodes that outer layer and writes the
// JPEG's own bytes, as pdfimages -j does; a Flate layer over a JPEG the same.
TEST(Extract, JpegBehindOuterFiltersComesOutAsItsOwnBytes) {
  for (const char *tool : {"pdfimages", "convert", "/usr/bin/python3"})
    ASSERT_TRUE(folvex_testing::require_tool(tool));
  folvex_testing::TempDir dir;
  const auto jpeg = magick(dir, "p.jpg", {"-size", "40x24", "gradient:red-blue"});
  const auto pdf = dir / "reportlab.pdf";
  // The 40 × 24 picture is drawn at 80 × 48 points; the export must give back the stored picture,
  // whatever its drawn size.
  const auto made = run_tool(
      {"/usr/bin/python3", "-c",
       "import sys\nfrom reportlab.pdfgen import canvas\n"
       "c = canvas.Canvas(sys.argv[1])\nc.drawImage(sys.argv[2], 72, 600, 80, 48)\nc.save()\n",
       pdf.string(), (dir / "p.jpg").string()},
      true);
  ASSERT_EQ(made.exit_code, 0) << made.output;
  ASSERT_EQ(run_tool({"pdfimages", "-j", pdf.string(), (dir / "j").string()}).exit_code, 0);
  const auto bytes = folvex_testing::read_file(pdf);
  auto doc = folvex_cos::document::Document::open_with_stream_limit(
      std::make_shared<const folvex_cos::bytes::Buffer>(bytes.begin(), bytes.end()), std::nullopt,
      ex::stream_limit);
  ASSERT_TRUE(doc);
  const std::size_t first[] = {0};
  const auto out = ex::extract_images(*doc, first, 0);
  ASSERT_TRUE(out.failures.empty()) << out.failures[0].message;
  ASSERT_EQ(out.images.size(), 1u);
  const auto stored = doc->get(out.images[0].ref.num);
  // Confirms that the file really has two filters; with one, the test would pass without decoding
  // an outer layer.
  ASSERT_EQ(stored->as_stream()->dict.get("Filter")->as_array()->size(), 2u); // ASCII85, DCT
  EXPECT_EQ(out.images[0].file.extension, "jpg");
  EXPECT_EQ(out.images[0].file.bytes, jpeg);
  EXPECT_EQ(out.images[0].file.bytes, folvex_testing::read_file(dir / "j-000.jpg"));

  // Flate over the JPEG, with its parameters array: the same bytes.
  Dict d = image_dict(40, 24, Object::name("DeviceRGB"), 8);
  // Filters are listed in decoding order: Flate is undone first, then the JPEG remains.
  d.set("Filter", Object(Array{Object::name("FlateDecode"), Object::name("DCTDecode")}));
  d.set("DecodeParms", Object(Array{Object(), Object()}));
  // Used for its compressed bytes alone; the dictionary with both filters is `d`.
  const Stream packed = Stream::flate(Dict{}, jpeg);
  const auto ref = doc->add(Object(Stream::from_raw(d, packed.data.view())));
  const auto file = ex::image_file(*doc, ref);
  ASSERT_TRUE(file) << file.error();
  EXPECT_EQ(file->extension, "jpg");
  EXPECT_EQ(file->bytes, jpeg);
}

} // namespace extract_test
