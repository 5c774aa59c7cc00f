// New documents from picture files made by ImageMagick, checked by qpdf, pdfimages, pdfinfo and
// by drawing the page with mutool against the source picture.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <sstream>

#include "create_support.h"
#include "folvex/platform/file_view.h"

namespace images_test {

using namespace create_support;
using folvex_create::InputImage;
using folvex_testing::TempDir;

// One field of pdfinfo's report, its value without the padding.
std::string info_field(const std::string &pdf, const std::string &key) {
  // pdfinfo prints one field a line, so the report is read line by line and the first line that
  // starts with the key and a colon wins. The colon keeps a key from matching a longer field name
  // that begins with it.
  std::istringstream lines(run_tool({"pdfinfo", pdf}).output);
  for (std::string line; std::getline(lines, line);)
    if (line.starts_with(key + ":")) {
      // The search starts past the colon: for "Pages:   4" it starts at index 6 and stops at the
      // 4. A field with nothing but padding gives npos, which substr would throw on, so it becomes
      // an empty string.
      const auto at = line.find_first_not_of(' ', key.size() + 1);
      return at == std::string::npos ? "" : line.substr(at);
    }
  // The marker names the missing field, so a failed comparison in a test shows which one pdfinfo
  // did not report.
  return "(no " + key + ")";
}

// Builds a document from one picture. A refusal is recorded as a failure with its text, and the
// caller still gets a document to go on with, so its later checks run against an empty one.
folvex_cos::document::Document make(const std::string &name, const std::vector<std::uint8_t> &b,
                                    std::optional<double> dpi = std::nullopt) {
  // InputImage views the bytes and does not own them. No keeper is given as a third member here,
  // so the document has to take its own copy of data it stores.
  const InputImage input{name, b};
  auto doc = folvex_create::from_images_with_resolution({&input, 1}, dpi);
  EXPECT_TRUE(doc) << (doc ? "" : doc.error().text());
  return doc ? std::move(*doc) : folvex_cos::document::Document::new_empty();
}

// Pixels that differ between the page drawn at 72 dpi and the source picture.
std::string differing_pixels(const TempDir &dir, const std::string &pdf, const std::string &source,
                             const std::string &levels) {
  // Turns levels of 255 into the percentage that -threshold takes: "8" gives 3.137255 + 0.01, so
  // "3.147255%". The extra 0.01 lets a difference of exactly that many levels pass, while one
  // level more (0.39%) still counts. stoi throws on text such as "skip", so callers must sort that
  // out first.
  const std::string fuzz = std::to_string(std::stoi(levels) * 100.0 / 255 + 0.01) + "%";
  const auto page = (dir / "page.png").string();
  // At 72 dpi one point is one pixel, so the two pictures line up only when the page measures as
  // many points as the source has pixels.
  EXPECT_EQ(run_tool({"mutool", "draw", "-r", "72", "-c", "rgb", "-o", page, pdf, "1"}).exit_code, 0);
  // The count of pixels where some channel differs by more than `fuzz` levels.
  const auto r = run_tool({"convert", source, page, "-alpha", "off", "-compose", "Difference",
                           "-composite", "-separate", "-evaluate-sequence", "max", "-threshold",
                           fuzz, "-format", "%[fx:round(mean*w*h)]", "info:"});
  // After the threshold each pixel is 0 or 1, so mean times area is a count: 3 differing pixels of
  // 40x30 give a mean of 0.0025, times 1200 is 3. It is returned as text and callers compare it
  // with "0".
  return r.output;
}

// One picture to make and what the listing of the written PDF must say about it. The extension in
// the file name picks the format ImageMagick writes.
struct Lossless {
  std::string file;
  // Arguments for convert, without the program name and the output file. A last entry of "PNG8:"
  // is not an argument but a prefix for the output name, and must stay last to be recognised.
  std::vector<std::string> make;
  std::string colour, bits, smask;
  // The tolerance handed to differing_pixels, or "skip" to leave the drawing comparison out.
  std::string fuzz = "0";  // levels of 255
};

TEST(FromImages, LosslessPicturesDrawAsTheirSource) {
  if (!folvex_testing::require_tool("convert") || !folvex_testing::require_tool("mutool") ||
      !folvex_testing::require_tool("pdfimages") || !folvex_testing::require_tool("qpdf"))
    return;
  // The 16-bit PNG is expected to be stored with 8 bits, so its drawing may be one level off. The
  // indexed PNG has a transparent colour and so is the case that expects a soft mask.
  const std::vector<Lossless> cases = {
      {"rgb.png", {"-size", "40x30", "gradient:red-blue", "-depth", "8"}, "rgb", "8", "no"},
      {"rgb16.png", {"-size", "40x30", "gradient:red-blue", "-depth", "16"}, "rgb", "8", "no",
       "1"},
      {"gray.png", {"-size", "40x30", "gradient:", "-colorspace", "Gray", "-depth", "8"}, "gray", "8", "no"},
      {"indexed.png", {"-size", "40x30", "xc:red", "-fill", "blue", "-draw", "rectangle 5,5 20,20",
                       "-transparent", "blue", "PNG8:"}, "rgb", "8", "yes"},
      {"planar.tif", {"-size", "40x30", "gradient:red-blue", "-depth", "8", "-interlace", "plane"}, "rgb", "8",
       "no"},
      {"cmyk.tif", {"-size", "40x30", "gradient:red-blue", "-colorspace", "CMYK"}, "cmyk", "8",
       "no", "skip"},
      {"fax.tif", {"-size", "40x30", "pattern:checkerboard", "-monochrome", "-compress",
                   "Group4"}, "gray", "1", "no"},
      {"pic.gif", {"-size", "40x30", "gradient:red-blue", "-colors", "64"}, "rgb", "8", "no"},
      {"gray.gif", {"-size", "40x30", "gradient:", "-colors", "16", "-colorspace", "Gray"},
       "gray", "8", "no"},
      {"pic.bmp", {"-size", "40x30", "gradient:red-blue"}, "rgb", "8", "no"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.file);
    TempDir dir;
    auto args = c.make;
    std::string out = (dir / c.file).string();
    // convert takes the format prefix joined to the output path, so the marker is removed from the
    // arguments and put before the name. The file itself is still written under the plain path,
    // which is what is read back below.
    if (args.back() == "PNG8:") {
      args.pop_back();
      out = "PNG8:" + out;
    }
    auto src_args = args;
    src_args.insert(src_args.begin(), "convert");
    src_args.push_back(out);
    ASSERT_EQ(run_tool(src_args, true).exit_code, 0);
    const auto bytes = folvex_testing::read_file(dir / c.file);
    const auto doc = make(c.file, bytes);
    const auto pdf = write_pdf(doc, dir / "out.pdf");
    EXPECT_EQ(qpdf_check(pdf), "");
    const auto rows = image_rows(pdf);
    // At least one row, not exactly one: a picture with transparency lists its soft mask as a
    // second row. The assertion also guards the indexing of rows[0].
    ASSERT_GE(rows.size(), 1u);
    EXPECT_EQ(rows[0][3], "40");
    EXPECT_EQ(rows[0][4], "30");
    EXPECT_EQ(rows[0][5], c.colour);
    EXPECT_EQ(rows[0][7], c.bits);
    // The condition covers both the row count and the type of the second row. A mask listed
    // anywhere else, or a third row, reads as "no".
    EXPECT_EQ(rows.size() == 2 && rows[1][2] == "smask" ? "yes" : "no", c.smask);
    // The renderer draws CMYK through its own colour profiles, which ImageMagick does not share.
    if (c.fuzz == "skip") continue;
    // The source flattened on white, as the page shows it.
    const auto flat = (dir / "flat.png").string();
    // "[0]" takes the first frame of the file. Without flattening, transparent pixels would be
    // compared by their hidden colour and not by the white the page shows through them.
    ASSERT_EQ(run_tool({"convert", (dir / c.file).string() + "[0]", "-background", "white",
                        "-alpha", "remove", "-colorspace", "sRGB", "-depth", "8", flat}, true)
                  .exit_code, 0);
    EXPECT_EQ(differing_pixels(dir, pdf, flat, c.fuzz), "0");
  }
}

TEST(FromImages, JpegAndJpeg2000AreStoredAsTheirFiles) {
  if (!folvex_testing::require_tool("convert") || !folvex_testing::require_tool("pdfimages"))
    return;
  struct Case {
    std::string file;
    std::vector<std::string> args;
    std::string colour;
  } cases[] = {
      {"rgb.jpg", {"-size", "40x30", "gradient:red-blue", "-density", "150", "-units",
                   "PixelsPerInch"}, "rgb"},
      {"cmyk.jpg", {"-size", "40x30", "gradient:red-blue", "-colorspace", "CMYK"}, "cmyk"},
      {"gray.jpg", {"-size", "40x30", "gradient:", "-colorspace", "Gray"}, "gray"},
      {"pic.jp2", {"-size", "40x30", "gradient:red-blue"}, "rgb"},
      {"pic.j2c", {"-size", "40x30", "gradient:red-blue"}, "rgb"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.file);
    TempDir dir;
    const auto bytes = magick(dir, c.file, c.args);
    const auto doc = make(c.file, bytes);
    const auto pdf = write_pdf(doc, dir / "out.pdf");
    EXPECT_EQ(qpdf_check(pdf), "");
    const auto rows = image_rows(pdf);
    // Exactly one row: these formats are stored with no soft mask beside them.
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0][3], "40");
    EXPECT_EQ(rows[0][4], "30");
    EXPECT_EQ(rows[0][5], c.colour);
    // With -all, pdfimages writes JPEG and JPEG 2000 streams out undecoded, so equal bytes show
    // that the picture was embedded without being compressed again.
    ASSERT_EQ(run_tool({"pdfimages", "-all", pdf, (dir / "x").string()}).exit_code, 0);
    // The extracted file is named after the stream's filter, not the source, so the bare
    // codestream pic.j2c also comes back as x-000.jp2.
    const std::string ext = c.file.ends_with(".jpg") ? "jpg" : "jp2";
    EXPECT_EQ(folvex_testing::read_file(dir / ("x-000." + ext)), bytes);
  }
}

// A picture stored as it is, given with what keeps its mapped file, becomes its stream's data
// where the file is mapped: not copied, the mapping alive as long as the document, and the file
// written from it the same as from a copy.
TEST(FromImages, StoredPicturesOfMappedFilesAreViewedInPlace) {
  if (!folvex_testing::require_tool("convert") || !folvex_testing::require_tool("pdfimages") ||
      !folvex_testing::require_tool("qpdf"))
    return;
  TempDir dir;
  // Big enough (over 64 KiB) for the whole-file writer to hand the data out as a piece.
  const auto photo = magick(dir, "photo.jpg", {"-size", "400x300", "plasma:", "-quality", "95"});
  // The search for the photo's piece further down relies on this size, so a smaller picture from
  // another ImageMagick stops the test here and not with a puzzling failure later.
  ASSERT_GT(photo.size(), 65536u);
  const auto small = magick(dir, "small.jp2", {"-size", "40x30", "gradient:red-blue"});
  const auto png = magick(dir, "flat.png", {"-size", "4x4", "xc:red"});
  const char *names[] = {"photo.jpg", "small.jp2", "flat.png"};
  // Each mapping is shared between this list, the entries of mapped, and whatever the document
  // keeps. The lifetime checks below work by dropping these holders one after another.
  std::vector<std::shared_ptr<const folvex_platform::files::FileView>> views;
  std::vector<InputImage> mapped, copied;
  for (const char *name : names) {
    auto view = folvex_platform::files::FileView::open((dir / name).string());
    ASSERT_TRUE(view);
    views.push_back(std::make_shared<const folvex_platform::files::FileView>(std::move(*view)));
    // The third member shares ownership of the mapping, which is what allows the document to view
    // the bytes in place.
    mapped.push_back({name, views.back()->bytes(), views.back()});
    // The same bytes without an owner: the document cannot keep the mapping alive, so it must copy
    // them.
    copied.push_back({name, views.back()->bytes()});
  }
  auto doc = folvex_create::from_images_with_resolution(mapped, std::nullopt);
  auto copy_doc = folvex_create::from_images_with_resolution(copied, std::nullopt);
  ASSERT_TRUE(doc && copy_doc);
  // Every stream's data, by where its bytes are.
  auto stream_starts = [](const folvex_cos::document::Document &d) {
    std::vector<const std::uint8_t *> out;
    // Object number 0 is never a usable object in a PDF, so the walk starts at 1. Numbers that
    // hold no object or no stream are passed over.
    for (std::uint32_t num = 1; num < d.next_number; ++num)
      if (const auto object = d.get(num); object && object->as_stream())
        out.push_back(object->as_stream()->data.view().data());
    return out;
  };
  const auto in_doc = stream_starts(*doc), in_copy = stream_starts(*copy_doc);
  // Addresses are compared, not contents: a stream whose data starts exactly where the mapping
  // starts cannot be a copy. The copied document must have no such stream, even for the two
  // pictures stored as they are.
  for (std::size_t i = 0; i < views.size(); ++i) {
    const bool stored = i < 2;  // the PNG is decoded and compressed anew
    EXPECT_EQ(std::ranges::count(in_doc, views[i]->bytes().data()), stored ? 1 : 0) << names[i];
    EXPECT_EQ(std::ranges::count(in_copy, views[i]->bytes().data()), 0) << names[i];
  }
  // A weak pointer observes the photo's mapping without keeping it alive. Once the three lists are
  // cleared, the document is the one holder left, so a live pointer proves that it keeps the
  // mapping.
  const std::weak_ptr<const folvex_platform::files::FileView> watch = views[0];
  views.clear();
  mapped.clear();
  copied.clear();
  EXPECT_FALSE(watch.expired()) << "the document keeps the mapping";
  // The pieces the writer hands out join to the file a copied document is written as, but for
  // the file identifier, which differs between any two writes.
  auto pieces = folvex_cos::writer::write_full_pieces(*doc, {});
  ASSERT_TRUE(pieces) << pieces.error().message();
  // The piece is found by its length first and its bytes are compared afterwards, so a wrong
  // content is reported apart from a missing piece.
  const auto photo_at = std::ranges::find_if(pieces->pieces, [&](auto piece) {
    return piece.size() == photo.size();
  });
  ASSERT_NE(photo_at, pieces->pieces.end());
  EXPECT_TRUE(std::ranges::equal(*photo_at, photo)) << "the photo's mapped bytes are a piece";
  // Joining gives a buffer of its own, independent of the mapping. The pieces are then reset,
  // since otherwise they would hold the mapping and the expiry check below would fail; photo_at
  // must not be used after that.
  const auto from_mapped = std::move(*pieces).joined();
  *pieces = {};  // the pieces hold what they view too
  const auto from_copy = folvex_cos::writer::write_full(*copy_doc, {});
  ASSERT_TRUE(from_copy);
  const auto without_id = [](const std::vector<std::uint8_t> &b) {
    std::string s(b.begin(), b.end());
    // The identifier stands in the trailer near the end of the file, hence the search from the
    // back. The text up to the closing bracket is cut, so "/ID [<aa><bb>]" becomes "]" in both
    // files.
    const auto at = s.rfind("/ID [<");
    if (at != std::string::npos) s.erase(at, s.find(']', at) - at);
    return s;
  };
  EXPECT_EQ(without_id(from_mapped), without_id(*from_copy));
  // Assigning an empty document destroys the old one and with it the last hold on the photo's
  // mapping.
  doc = folvex_cos::document::Document::new_empty();
  EXPECT_TRUE(watch.expired()) << "the mapping goes with the document";
  folvex_testing::write_file(dir / "out.pdf", from_mapped);
  const auto pdf = (dir / "out.pdf").string();
  EXPECT_EQ(qpdf_check(pdf), "");
  // Three rows for three pictures: the opaque PNG adds no soft mask. Extraction numbers them in
  // input order, so x-000 is the photo and x-001 the JPEG 2000 file.
  ASSERT_EQ(image_rows(pdf).size(), 3u);
  ASSERT_EQ(run_tool({"pdfimages", "-all", pdf, (dir / "x").string()}).exit_code, 0);
  EXPECT_EQ(folvex_testing::read_file(dir / "x-000.jpg"), photo);
  EXPECT_EQ(folvex_testing::read_file(dir / "x-001.jp2"), small);
}

TEST(FromImages, TurnedPhotographsGetTurnedPagesAndKeepTheirBytes) {
  if (!folvex_testing::require_tool("exiftool") || !folvex_testing::require_tool("mutool")) return;
  // Orientation values run from 1 to 8 and cover every mix of quarter turns and mirroring.
  for (int orientation = 1; orientation <= 8; ++orientation) {
    SCOPED_TRACE(orientation);
    TempDir dir;
    // The gradient runs from top to bottom and looks the same when mirrored left to right. The
    // black block in the top left corner makes all eight orientations look different.
    auto bytes = magick(dir, "p.jpg", {"-size", "40x20", "gradient:red-blue", "-fill", "black",
                                       "-draw", "rectangle 0,0 9,4", "-quality", "95"});
    // With -n exiftool takes the orientation as a number, not as its description. It rewrites the
    // file, so the bytes must be read again before they are embedded and compared.
    ASSERT_EQ(run_tool({"exiftool", "-q", "-n", "-overwrite_original",
                        "-Orientation=" + std::to_string(orientation), (dir / "p.jpg").string()},
                       true).exit_code, 0);
    bytes = folvex_testing::read_file(dir / "p.jpg");
    const auto pdf = write_pdf(make("p.jpg", bytes), dir / "out.pdf");
    EXPECT_EQ(qpdf_check(pdf), "");
    // Orientations 5 to 8 include a quarter turn, so the 40x20 picture needs a page 20 wide and 40
    // high.
    EXPECT_EQ(info_field(pdf, "Page size"), orientation >= 5 ? "20 x 40 pts" : "40 x 20 pts");
    ASSERT_EQ(run_tool({"pdfimages", "-j", pdf, (dir / "x").string()}).exit_code, 0);
    EXPECT_EQ(folvex_testing::read_file(dir / "x-000.jpg"), bytes);
    const auto upright = (dir / "upright.png").string();
    ASSERT_EQ(run_tool({"convert", (dir / "p.jpg").string(), "-auto-orient", upright}, true)
                  .exit_code, 0);
    // The picture is lossy and decoded by two programs, so differences of up to 8 levels a channel
    // are accepted. A wrong turn would move the black block and exceed that by far.
    EXPECT_EQ(differing_pixels(dir, pdf, upright, "8"), "0");
  }
}

TEST(FromImages, AdobeCmykJpegGetsAnInvertedDecode) {
  TempDir dir;
  const auto bytes = magick(dir, "cmyk.jpg", {"-size", "8x8", "xc:red", "-colorspace", "CMYK"});
  auto embedded = folvex_create::jpeg("cmyk.jpg", bytes);
  ASSERT_TRUE(embedded);
  const auto *decode = embedded->dict.get("Decode");
  ASSERT_TRUE(decode && decode->as_array());
  // Four channels with a minimum and a maximum each make 8 numbers. A pair of 1 and 0 maps the
  // highest sample to no ink and the lowest to full ink, undoing the inverted values Adobe-style
  // CMYK JPEGs hold.
  EXPECT_EQ(decode->as_array()->size(), 8u);
  EXPECT_EQ((*decode->as_array())[0].as_int(), 1);
  EXPECT_EQ((*decode->as_array())[1].as_int(), 0);
}

TEST(FromImages, PageSizesFollowResolutionAndStayWithinTheCap) {
  if (!folvex_testing::require_tool("pdfinfo")) return;
  struct Case {
    std::string file;
    std::vector<std::string> args;
    // A resolution given here wins over the file's own: 300 pixels at 150 dpi make 300 * 72 / 150
    // = 144 points, although c.png says 300.
    std::optional<double> dpi;
    // PNG holds whole pixels per metre, so 300 dpi is stored as 11811, which is 299.9994 dpi and
    // gives 72.0001 points. Without a resolution a pixel is a point. The 16000-point width is cut
    // to 14400, and the height shrinks by the same 0.9, from 10 to 9.
    std::string size;
  } cases[] = {
      {"a.png", {"-size", "300x150", "xc:red", "-density", "300", "-units", "PixelsPerInch"},
       std::nullopt, "72.0001 x 36.0001 pts"},
      {"b.png", {"-size", "300x150", "xc:red"}, std::nullopt, "300 x 150 pts"},
      {"c.png", {"-size", "300x150", "xc:red", "-density", "300", "-units", "PixelsPerInch"},
       150.0, "144 x 72 pts"},
      {"d.tif", {"-size", "300x150", "xc:red", "-density", "118.11", "-units",
                 "PixelsPerCentimeter"}, std::nullopt, "72.0001 x 36.0001 pts"},
      {"e.png", {"-size", "16000x10", "xc:red"}, std::nullopt, "14400 x 9 pts"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.file);
    TempDir dir;
    const auto bytes = magick(dir, c.file, c.args);
    const auto pdf = write_pdf(make(c.file, bytes, c.dpi), dir / "out.pdf");
    EXPECT_EQ(info_field(pdf, "Page size"), c.size);
  }
}

TEST(FromImages, MultiPageTiffGivesAPageEachAndTitleIsTheFirstName) {
  TempDir dir;
  // ImageMagick writes the three canvases as three pages of one TIFF, which with the PNG makes the
  // four pages expected below.
  const auto bytes = magick(dir, "three.tif", {"-size", "20x10", "xc:red", "xc:green", "xc:blue"});
  const std::vector<std::uint8_t> png = magick(dir, "x.png", {"-size", "5x5", "xc:red"});
  // The first name has two dots to show that just the last extension is dropped for the title.
  const InputImage inputs[] = {{"scan.2024.tif", bytes}, {"x.png", png}};
  auto doc = folvex_create::from_images_with_resolution(inputs, std::nullopt);
  ASSERT_TRUE(doc);
  const auto pdf = write_pdf(*doc, dir / "out.pdf");
  EXPECT_EQ(info_field(pdf, "Pages"), "4");
  EXPECT_EQ(info_field(pdf, "Title"), "scan.2024");
  EXPECT_EQ(info_field(pdf, "Producer"), "Folvex");
}

TEST(FromImages, RefusalsNameTheFileOrTheArgument) {
  TempDir dir;
  const auto good = magick(dir, "g.png", {"-size", "4x4", "xc:red"});
  const auto gray4 = magick(dir, "g4.tif", {"-size", "4x4", "gradient:", "-colorspace", "Gray",
                                             "-depth", "4"});
  const auto palette = magick(dir, "p.tif", {"-size", "16x16", "gradient:red-blue", "-type",
                                             "Palette"});
  // One byte matches no picture format, and "GIF88a" is close to a GIF signature but is neither
  // GIF87a nor GIF89a. Both must get the same general message.
  const std::vector<std::uint8_t> one{0x42}, gif88{'G', 'I', 'F', '8', '8', 'a', 0, 0};
  const std::vector<std::uint8_t> jpeg2{0xFF, 0xD8, 0xFF, 0xC0, 0, 8, 8, 0, 4, 0, 4, 2};
  const std::vector<std::uint8_t> jpeg_ff{0xFF, 0xD8, 0, 0xFF};
  struct Case {
    std::vector<InputImage> inputs;
    std::optional<double> dpi;
    // The whole message, compared exactly. Trouble with a picture starts with its file name, even
    // when it stands between good ones as b.bin does; trouble with the arguments has no name to
    // give.
    std::string text;
  } cases[] = {
      {{}, std::nullopt, "no images"},
      {{{"g.png", good}}, 0.0, "image DPI must be finite and between 1 and 1200"},
      {{{"g.png", good}}, 1200.5, "image DPI must be finite and between 1 and 1200"},
      {{{"g.png", good}}, std::nan(""), "image DPI must be finite and between 1 and 1200"},
      {{{"g.png", good}, {"b.bin", one}, {"g.png", good}}, std::nullopt,
       "b.bin: use a PNG, JPEG, JPEG 2000, TIFF, GIF or BMP image"},
      {{{"x.gif", gif88}}, std::nullopt, "x.gif: use a PNG, JPEG, JPEG 2000, TIFF, GIF or BMP image"},
      {{{"g4.tif", gray4}}, std::nullopt, "g4.tif: Gray(4) TIFF images aren't supported yet"},
      {{{"p.tif", palette}}, std::nullopt, "p.tif: Palette(4) TIFF images aren't supported yet"},
      {{{"two.jpg", jpeg2}}, std::nullopt, "two.jpg: 2 colour components are not supported"},
      {{{"t.jpg", jpeg_ff}}, std::nullopt, "t.jpg: truncated JPEG marker"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.text);
    auto doc = folvex_create::from_images_with_resolution(c.inputs, c.dpi);
    // An assertion, since error() on the next line may be read only when there is no document.
    ASSERT_FALSE(doc);
    EXPECT_EQ(doc.error().text(), c.text);
  }
}

TEST(FromImages, SharedProfilesAreStoredOnceAndMisfitsDropped) {
  TempDir dir;
  const auto a = magick(dir, "a.png", {"-size", "4x4", "xc:red", "-profile",
                                       "/usr/share/color/icc/ghostscript/srgb.icc"});
  // An empty result is taken to mean that convert could not use the profile, and the test is
  // skipped.
  if (a.empty()) GTEST_SKIP() << "no sRGB profile on this machine";
  const auto b = magick(dir, "b.png", {"-size", "4x4", "xc:blue", "-profile",
                                       "/usr/share/color/icc/ghostscript/srgb.icc"});
  const InputImage inputs[] = {{"a.png", a}, {"b.png", b}};
  auto doc = folvex_create::from_images_with_resolution(inputs, std::nullopt);
  ASSERT_TRUE(doc);
  const auto pdf = write_pdf(*doc, dir / "out.pdf");
  const auto json = run_tool({"qpdf", "--json=2", pdf}).output;
  std::size_t count = 0;
  // Each embedded RGB profile stream names its alternate space once, so counting that text counts
  // the profiles: two would mean no sharing, none that the profile was lost. Stepping on by one
  // keeps find from returning the same match forever.
  for (std::size_t at = 0; (at = json.find("\"/Alternate\": \"/DeviceRGB\"", at)) != std::string::npos; ++at)
    ++count;
  EXPECT_EQ(count, 1u) << json;
  // A profile of another colour space than the image's is left out.
  folvex_create::Embedded gray = folvex_create::rgba_image(
      std::vector<std::uint8_t>{9, 9, 9, 255}, 1, 1, 72, 72);
  // The single pixel has equal channels and full alpha, so the picture is stored as gray, and a
  // three-channel profile does not fit it.
  gray.icc_profile = folvex_testing::read_file("/usr/share/color/icc/ghostscript/srgb.icc");
  folvex_create::ProfileCache cache;
  auto target = folvex_cos::document::Document::new_empty();
  const auto ref = folvex_create::add_image(target, std::move(gray), cache);
  EXPECT_EQ(target.get(ref.num)->as_stream()->dict.name("ColorSpace"), "DeviceGray");
  // The cache is filled by add_image as it stores profiles, so an empty one shows that the misfit
  // was dropped before being stored, not merely left unreferenced.
  EXPECT_TRUE(cache.entries.empty());
}

} // namespace images_test
