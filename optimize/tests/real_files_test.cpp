// Real files optimised with the defaults and written as the optimisation job writes them
// (identical objects merged, the whole file written anew), checked by outside tools.
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <sstream>

#include "folvex/annot/lists.h"
#include "folvex/cos/writer.h"
#include "folvex/optimize/audit.h"
#include "folvex/optimize/optimize.h"
#include "folvex/organize/dedupe.h"
#include "optimize_test_support.h"

namespace {

using namespace folvex_optimize;
using namespace folvex_optimize_tests;
namespace fs = std::filesystem;
using folvex_testing::run_tool;

// Opens with the highest stream limit the library allows, so large image streams are not refused
// for their size. A failure is recorded and an empty document returned, because a helper that
// returns a value cannot use the fatal assertions; the calling test goes on and fails in its later
// checks.
Document open_file(const fs::path &path) {
  const auto bytes = folvex_testing::read_file(path);
  auto doc =
      Document::open_with_stream_limit(std::make_shared<const folvex_cos::bytes::Buffer>(bytes),
                                       std::nullopt, folvex_cos::document::max_stream_limit);
  EXPECT_TRUE(doc) << path;
  return doc ? std::move(*doc) : Document::new_empty();
}

// Merges identical objects over the whole document and writes it whole, as the job does.
std::vector<std::uint8_t> write_as_job(Document &doc) {
  // Each object is listed with its current generation, since a reference with another generation
  // would not name it.
  std::vector<ObjRef> all;
  for (const std::uint32_t num : doc.object_numbers())
    all.push_back({num, doc.generation(num)});
  // This changes the document, so a test that needs the earlier state as a file must write that
  // file first.
  folvex_organize::dedupe::dedupe_resources(doc, all, false);
  auto bytes = folvex_cos::writer::write_full(doc, {});
  EXPECT_TRUE(bytes) << bytes.error().message();
  // A failed write gives empty bytes after the recorded failure, so the file written from them is
  // empty and the outside tools reject it.
  return bytes.value_or(std::vector<std::uint8_t>{});
}

// Writes the document without merging identical objects, so the result can serve as the "before"
// side of a comparison; the const parameter keeps the document itself as it was.
std::vector<std::uint8_t> write_plain(const Document &doc) {
  auto bytes = folvex_cos::writer::write_full(doc, {});
  EXPECT_TRUE(bytes);
  return bytes.value_or(std::vector<std::uint8_t>{});
}

// Runs a tool that is expected to succeed. Another exit code is recorded as a failure, but the
// output is still returned, so the caller continues with whatever was printed. The list must name
// at least the program.
std::string tool_text(const std::vector<std::string> &argv) {
  const auto result = run_tool(argv);
  EXPECT_EQ(result.exit_code, 0) << argv[0] << " " << argv.back();
  return result.output;
}

// Takes the digits from the "Pages:" line of pdfinfo, so a three-page file gives "3". The result
// is text, and empty when there is no such line.
std::string page_count(const fs::path &file) {
  std::smatch m;
  const std::string info = tool_text({"pdfinfo", file.string()});
  return std::regex_search(info, m, std::regex("Pages:\\s+(\\d+)")) ? m[1].str() : "";
}

// qpdf exits with 0 only if it found neither errors nor warnings, so a mere warning fails this
// check too.
void expect_qpdf_clean(const fs::path &file) {
  const auto check = run_tool({"qpdf", "--check", file.string()});
  EXPECT_EQ(check.exit_code, 0) << check.output;
}

// One row of the pdfimages listing, with only the columns the tests compare. A soft mask has a row
// of its own, with the type "smask".
struct ListedImage {
  int page, width, height;
  std::string type, enc;
  int x_ppi = 0;
};

// Turns the listing into records, one a line, in the order pdfimages prints them. Tests compare
// rows by position and so rely on that order.
std::vector<ListedImage> listed_images(const fs::path &file) {
  std::vector<ListedImage> out;
  std::istringstream lines(tool_text({"pdfimages", "-list", file.string()}));
  std::string line;
  // The first two lines are the column headings and the rule beneath them.
  std::getline(lines, line);
  std::getline(lines, line);
  while (std::getline(lines, line)) {
    std::istringstream fields(line);
    ListedImage image;
    std::string num, color, comp, bpc;
    std::string interp, object, generation;
    // The columns must be read in the printed order, including those that are not kept. The unused
    // ones go into strings because some hold words, such as the colour space, and reading a word
    // as a number would stop the extraction before x-ppi.
    fields >> image.page >> num >> image.type >> image.width >> image.height >> color >> comp >>
        bpc >> image.enc >> interp >> object >> generation >> image.x_ppi;
    out.push_back(image);
  }
  return out;
}

// The lowest PSNR over the pages of two files drawn at 72 dpi.
double lowest_psnr(const fs::path &a, const fs::path &b, const folvex_testing::TempDir &dir,
                   int pages) {
  // mutool replaces %d by the page number, counted from 1, which gives the names a1.png, b1.png
  // and so on that the loop below puts together.
  tool_text({"mutool", "draw", "-q", "-r", "72", "-o", (dir / "a%d.png").string(), a.string()});
  tool_text({"mutool", "draw", "-q", "-r", "72", "-o", (dir / "b%d.png").string(), b.string()});
  // 1e9 stands for "no difference" and is also the result when no pages are compared.
  double lowest = 1e9;
  for (int p = 1; p <= pages; ++p) {
    // compare writes its figure on standard error.
    const std::string page_a = (dir / fmt::format("a{}.png", p)).string();
    const std::string page_b = (dir / fmt::format("b{}.png", p)).string();
    // The shell is needed for the redirection, hence the quoted paths. The exit code is not
    // checked, because compare also returns a nonzero code when the pictures merely differ.
    const auto result = run_tool({"sh", "-c",
                                  "compare -metric PSNR " + folvex_testing::shell_quote(page_a) +
                                      " " + folvex_testing::shell_quote(page_b) + " null: 2>&1"});
    // "inf" for identical pages; otherwise the figure first.
    const double psnr = result.output.starts_with("inf") ? 1e9 : std::atof(result.output.c_str());
    // Output that does not start with a number reads as 0, which becomes the lowest figure and
    // fails the callers' 30 dB floor, so an error from compare cannot pass for a good match.
    lowest = std::min(lowest, psnr);
  }
  return lowest;
}

// The generated image pages with a thumbnail, an alternate image, a dead link and an unused
// image added the way other writers leave them.
Document image_pages(const folvex_testing::TempDir &dir) {
  const fs::path made = dir / "made.pdf";
  const auto run = run_tool(
      {"/usr/bin/python3",
       (fs::path(FOLVEX_OPTIMIZE_TESTS_DIR) / "reportlab_image_pages.py").string(), made.string()},
      true);
  EXPECT_EQ(run.exit_code, 0) << run.output;
  Document doc = open_file(made);
  // A failed page listing counts as no pages; the size check then reports it.
  const auto pages = folvex_annot::page_refs(doc).value_or(std::vector<ObjRef>{});
  EXPECT_EQ(pages.size(), 3u);
  // EXPECT does not end the function, so this return is what keeps the indexing of pages below
  // within bounds.
  if (pages.size() != 3)
    return doc;
  const ObjRef thumb =
      doc.add(Object(Stream::flate(image_dict(20, 26, 3), noisy_samples(20, 26, 3))));
  const ObjRef alternate =
      doc.add(Object(Stream::flate(image_dict(30, 20, 3), noisy_samples(30, 20, 3))));
  // No other image is 77 pixels wide. The tests use that width to look for this image in qpdf's
  // JSON.
  const ObjRef unused =
      doc.add(Object(Stream::flate(image_dict(77, 77, 1), noisy_samples(77, 77, 1))));
  Dict link;
  link.set("Type", Object::name("Annot"));
  link.set("Subtype", Object::name("Link"));
  link.set("Rect", Object(Array{Object(72), Object(72), Object(200), Object(100)}));
  // The destination names the catalog where a page belongs, which is what makes the link dead
  // although the object it refers to exists.
  link.set("Dest", Object(Array{Object(*doc.trailer.reference("Root")), Object::name("Fit")}));
  const ObjRef dead = doc.add(Object(link));
  // The page's Resources and the XObject dictionary inside must be direct, since the chain of
  // calls edits them in place without following references. The page content never draws the name
  // Unused77.
  EXPECT_TRUE(doc.update_dict(pages[0], [&](Dict &page) {
    page.set("Thumb", Object(thumb));
    page.set("Annots", Object(Array{Object(dead)}));
    page.get_mut("Resources")
        ->as_dict_mut()
        ->get_mut("XObject")
        ->as_dict_mut()
        ->set("Unused77", Object(unused));
  }));
  // The first image of page 2 gets an alternate.
  const Dict page2 = dict_at(doc, pages[1].num);
  // The loop walks a copy of the page's dictionary, so updating the image in the document does not
  // disturb the iteration.
  for (const auto &entry : page2.get("Resources")->as_dict()->get("XObject")->as_dict()->iter()) {
    const auto ref = entry.value.as_ref();
    // Entries that are not references, and forms among the XObjects, are passed over.
    if (ref && dict_at(doc, ref->num).name("Subtype") == "Image") {
      Dict alt;
      alt.set("Image", Object(alternate));
      EXPECT_TRUE(
          doc.update_dict(*ref, [&](Dict &d) { d.set("Alternates", Object(Array{Object(alt)})); }));
      // One alternate is enough: the tests expect alternates_removed to be exactly 1.
      break;
    }
  }
  return doc;
}

// Runs the whole path on the generated pages: write the file as it is, optimise the document in
// place, write it as the job does, then let other programs judge the two files.
TEST(OptimizeRealFiles, ImagePagesShrinkAndStillReadAlike) {
  folvex_testing::TempDir dir;
  Document doc = image_pages(dir);
  const fs::path before = dir / "before.pdf";
  // This has to come before the optimisation, which changes the same document and leaves no
  // earlier state to write.
  folvex_testing::write_file(before, write_plain(doc));
  auto report = optimize_with_progress(doc, reduce_file_size_defaults(), {});
  ASSERT_TRUE(report) << report.error().message();
  const fs::path after = dir / "after.pdf";
  folvex_testing::write_file(after, write_as_job(doc));
  fs::copy_file(before, "/tmp/opt-before.pdf", fs::copy_options::overwrite_existing);
  fs::copy_file(after, "/tmp/opt-after.pdf", fs::copy_options::overwrite_existing);

  // Four, although the listing further down has five rows: the soft mask is not counted apart from
  // its image. The thumbnail, the alternate and the unused image do not count here either.
  EXPECT_EQ(report->images_found, 4u);
  EXPECT_EQ(report->images_downsampled, 4u);
  EXPECT_EQ(report->thumbnails_removed, 1u);
  EXPECT_EQ(report->alternates_removed, 1u);
  EXPECT_EQ(report->links_removed, 1u);
  EXPECT_EQ(report->unused_removed, 1u);
  // Halving both sides leaves a quarter of the pixels, and JPEG has to save something on top for
  // this strict comparison to hold.
  EXPECT_LT(report->image_bytes_after * 4, report->image_bytes_before);
  EXPECT_LT(fs::file_size(after) * 4, fs::file_size(before));

  expect_qpdf_clean(after);
  EXPECT_EQ(page_count(after), "3");
  EXPECT_EQ(tool_text({"pdftotext", after.string(), "-"}),
            tool_text({"pdftotext", before.string(), "-"}));

  // 300 ppi becomes 150: every side halves, the soft mask with its image.
  const std::vector<std::tuple<int, std::string, int, int, std::string>> expected = {
      {1, "image", 600, 450, "jpeg"},
      {2, "image", 450, 300, "jpeg"},
      {2, "image", 300, 300, "jpeg"},
      {3, "image", 450, 450, "jpeg"},
      {3, "smask", 450, 450, "image"}};
  const auto images = listed_images(after);
  // Fatal because the loop below indexes both lists with the same counter.
  ASSERT_EQ(images.size(), expected.size());
  for (std::size_t i = 0; i < images.size(); ++i) {
    SCOPED_TRACE(i);
    const auto &[page, type, width, height, enc] = expected[i];
    EXPECT_EQ(images[i].page, page);
    EXPECT_EQ(images[i].type, type);
    EXPECT_EQ(images[i].width, width);
    EXPECT_EQ(images[i].height, height);
    // For pdfimages "jpeg" is a DCT stream and "image" an ordinary raster, so the soft mask must
    // not have been stored as JPEG.
    EXPECT_EQ(images[i].enc, enc);
  }

  const std::string json = tool_text({"qpdf", "--json=2", after.string()});
  // The quotes are part of the search, so only a whole dictionary key matches and not a longer
  // name that begins the same way.
  EXPECT_EQ(json.find("\"/Thumb\""), std::string::npos);
  EXPECT_EQ(json.find("\"/Alternates\""), std::string::npos);
  EXPECT_EQ(json.find("\"/Dest\""), std::string::npos);
  EXPECT_EQ(json.find("\"/Width\": 77"), std::string::npos); // the unused image left the file
  // The same search must succeed on the earlier file; otherwise finding nothing above could just
  // mean that qpdf spells the entry differently.
  EXPECT_NE(tool_text({"qpdf", "--json=2", before.string()}).find("\"/Width\": 77"),
            std::string::npos);

  const double psnr = lowest_psnr(before, after, dir, 3);
  EXPECT_GE(psnr, 30.0);
  EXPECT_LT(psnr, 1e9); // the pictures did change, and the figure was read
}

// pdfimages' resolution column (x-ppi) of each listed image.
std::vector<int> listed_ppi(const fs::path &file) {
  std::vector<int> out;
  for (const ListedImage &image : listed_images(file))
    out.push_back(image.x_ppi);
  return out;
}

// The filters of every image stream as qpdf reads them, one line each as a list
// (["/ASCII85Decode", "/DCTDecode"]).
std::string image_filters(const fs::path &file) {
  // In qpdf's second JSON version the "qpdf" value is an array whose second element maps object
  // names to objects. Objects without a stream fall back to empty dictionaries and are skipped,
  // and a filter given as a single name is put into a list so that both spellings print alike.
  const char *script =
      "import json, sys\n"
      "objects = json.load(sys.stdin)['qpdf'][1]\n"
      "for key, value in objects.items():\n"
      "    d = value.get('stream', {}).get('dict', {})\n"
      "    if d.get('/Subtype') == '/Image':\n"
      "        f = d.get('/Filter', [])\n"
      "        print(json.dumps(f if isinstance(f, list) else [f]))\n";
  const auto json = run_tool({"qpdf", "--json=2", file.string()});
  EXPECT_EQ(json.exit_code, 0);
  folvex_testing::TempDir dir;
  folvex_testing::write_file(dir / "qpdf.json", json.output);
  // With sh -c the first argument after the command becomes $0 and the next $1, so script and path
  // reach Python without any quoting of their contents. The JSON goes through a file because the
  // script reads it from standard input.
  return tool_text({"/bin/sh", "-c",
                    "/usr/bin/python3 -c \"$0\" < \"$1\"", script, (dir / "qpdf.json").string()});
}

// The 2400 pixels lie across 4.1667 inches, which makes 576 ppi. Both ways of storing the JPEG
// must lead to the same result, so an outer ASCII85 filter must not keep the image from being
// recognised and resampled.
TEST(OptimizeRealFiles, A576PpiJpegPhotographIsResampledWhetherOrNotBehindAscii85) {
  // reportlab writes the JPEG bare when asked, and behind ASCII85 by default.
  for (const std::string storage : {"raw", "a85"}) {
    SCOPED_TRACE(storage);
    folvex_testing::TempDir dir;
    const fs::path before = dir / "before.pdf";
    const auto made = run_tool({"/usr/bin/python3",
                                (fs::path(FOLVEX_OPTIMIZE_TESTS_DIR) / "reportlab_jpeg_page.py")
                                    .string(),
                                before.string(), "2400", "4.1667", storage},
                               true);
    ASSERT_EQ(made.exit_code, 0) << made.output;
    // Fatal, since the later figures mean nothing unless the input really has the resolution the
    // test is about.
    ASSERT_EQ(listed_ppi(before), std::vector<int>{576});
    EXPECT_EQ(image_filters(before),
              storage == "raw" ? "[\"/DCTDecode\"]\n" : "[\"/ASCII85Decode\", \"/DCTDecode\"]\n");
    Document doc = open_file(before);
    auto report = optimize_with_progress(doc, reduce_file_size_defaults(), {});
    ASSERT_TRUE(report) << report.error().message();
    const fs::path after = dir / "after.pdf";
    folvex_testing::write_file(after, write_as_job(doc));
    expect_qpdf_clean(after);
    EXPECT_EQ(report->images_downsampled, 1u);
    // An array of zeros: no image was left alone for any of the counted reasons.
    EXPECT_EQ(report->images_left, (std::array<std::size_t, left_alone_kinds>{}));
    // Going from 576 to 150 ppi takes 2400 pixels down to about 625. That is nearly fifteen times
    // fewer pixels, which leaves room for the tenfold drop in file size demanded below.
    EXPECT_EQ(listed_ppi(after), std::vector<int>{150});
    EXPECT_EQ(listed_images(after).at(0).enc, "jpeg");
    // The expected filter is the same for both inputs: the ASCII85 layer does not return around
    // the new JPEG.
    EXPECT_EQ(image_filters(after), "[\"/DCTDecode\"]\n");
    EXPECT_LT(fs::file_size(after) * 10, fs::file_size(before));
    EXPECT_GE(lowest_psnr(before, after, dir, 1), 30.0);
  }
}

// Here 600 pixels over 4.1667 inches give 144 ppi, which must still be the resolution afterwards.
TEST(OptimizeRealFiles, AJpegKeptAtItsResolutionLosesItsAscii85Layer) {
  folvex_testing::TempDir dir;
  const fs::path before = dir / "before.pdf";
  const auto made = run_tool(
      {"/usr/bin/python3",
       (fs::path(FOLVEX_OPTIMIZE_TESTS_DIR) / "reportlab_jpeg_page.py").string(),
       before.string(), "600", "4.1667", "a85"},
      true);
  ASSERT_EQ(made.exit_code, 0) << made.output;
  // Neither resampled nor encoded again: only the layer can go.
  OptimizeOptions options = reduce_file_size_defaults();
  options.colour.downsample = false;
  options.colour.compression = Compression::retain();
  Document doc = open_file(before);
  auto report = optimize_with_progress(doc, options, {});
  ASSERT_TRUE(report) << report.error().message();
  const fs::path after = dir / "after.pdf";
  folvex_testing::write_file(after, write_as_job(doc));
  expect_qpdf_clean(after);
  // Taking off the ASCII85 layer is reported as a recompression, although the JPEG data inside is
  // not encoded again.
  EXPECT_EQ(report->images_recompressed, 1u);
  EXPECT_EQ(listed_ppi(after), std::vector<int>{144});
  EXPECT_EQ(image_filters(after), "[\"/DCTDecode\"]\n");
  // ASCII85 stores four bytes in five.
  EXPECT_LT(fs::file_size(after) * 5, fs::file_size(before) * 4 + 4096);
  // The very JPEG the file held: pdfimages writes the stored JPEG file of each.
  ASSERT_EQ(run_tool({"pdfimages", "-j", before.string(), (dir / "old").string()}).exit_code, 0);
  // pdfimages adds a number counted from 000 to the given prefix, so the only image of each file
  // ends up in old-000.jpg and new-000.jpg.
  ASSERT_EQ(run_tool({"pdfimages", "-j", after.string(), (dir / "new").string()}).exit_code, 0);
  EXPECT_EQ(folvex_testing::read_file(dir / "old-000.jpg"),
            folvex_testing::read_file(dir / "new-000.jpg"));
}

// The same pages lose their unused image in the unencrypted test above. Encryption that leaves the
// metadata readable must stop that removal and nothing else, so the images are still expected to
// be downsampled.
TEST(OptimizeRealFiles, UnusedImageStaysInACopyWithClearTextMetadata) {
  folvex_testing::TempDir dir;
  Document doc = image_pages(dir);
  Dict meta;
  meta.set("Type", Object::name("Metadata"));
  meta.set("Subtype", Object::name("XML"));
  const std::string xmp =
      "<?xpacket begin=''?><x:xmpmeta xmlns:x='adobe:ns:meta/'/><?xpacket end='w'?>";
  // Stored raw, without a filter, so the metadata stream holds the XML text itself.
  const ObjRef metadata = doc.add(Object(Stream::from_raw(
      meta, std::span(reinterpret_cast<const std::uint8_t *>(xmp.data()), xmp.size()))));
  ASSERT_TRUE(doc.update_dict(*doc.trailer.reference("Root"),
                              [&](Dict &d) { d.set("Metadata", Object(metadata)); }));
  const fs::path plain = dir / "plain.pdf";
  folvex_testing::write_file(plain, write_plain(doc));
  const fs::path encrypted = dir / "encrypted.pdf";
  // qpdf does the encrypting, so the optimiser meets a file from another writer. The assertion is
  // fatal because everything below reads the encrypted file.
  ASSERT_EQ(run_tool({"qpdf", "--encrypt", "", "owner", "256", "--cleartext-metadata", "--",
                      plain.string(), encrypted.string()})
                .exit_code,
            0);
  Document copy = open_file(encrypted);
  auto report = optimize_with_progress(copy, reduce_file_size_defaults(), {});
  ASSERT_TRUE(report) << report.error().message();
  EXPECT_EQ(report->unused_removed, 0u);
  // All four images are still handled: giving up on unused entries does not end the run.
  EXPECT_EQ(report->images_downsampled, 4u);
  const fs::path after = dir / "after.pdf";
  folvex_testing::write_file(after, write_as_job(copy));
  expect_qpdf_clean(after);
  // The report alone would not show whether the image was lost in writing, so the output file is
  // searched for it as well.
  EXPECT_NE(tool_text({"qpdf", "--json=2", after.string()}).find("\"/Width\": 77"),
            std::string::npos);
  EXPECT_EQ(tool_text({"pdftotext", after.string(), "-"}),
            tool_text({"pdftotext", plain.string(), "-"}));
}

// Encrypted, hybrid, damaged and signed files must keep their page count and the text pdftotext
// finds. Appearance and file size are not compared here.
TEST(OptimizeRealFiles, CorpusFilesComeThroughUnharmed) {
  const char *files[] = {
      "qpdf/encrypted-with-images.pdf", "qpdf/V4-aes-clearmeta.pdf", "qpdf/enc-R3,V2.pdf",
      "qpdf/enc-XI-R6,V5,O=master.pdf", "qpdf/hybrid-xref.pdf",      "qpdf/damaged-stream.pdf",
      "qpdf/digitally-signed.pdf"};
  for (const char *name : files) {
    SCOPED_TRACE(name);
    folvex_testing::TempDir dir;
    const fs::path source = folvex_testing::corpus_dir() / name;
    Document doc = open_file(source);
    auto report = optimize_with_progress(doc, reduce_file_size_defaults(), {});
    ASSERT_TRUE(report) << report.error().message();
    const fs::path after = dir / "after.pdf";
    folvex_testing::write_file(after, write_as_job(doc));
    // A file qpdf already warns about (a stream that does not decode) may keep that warning.
    const int source_check = run_tool({"qpdf", "--check", source.string()}).exit_code;
    const int after_check = run_tool({"qpdf", "--check", after.string()}).exit_code;
    // Either the result checks clean or it ends with the same code as its source, so a file that
    // was fine before may not come out with warnings.
    EXPECT_TRUE(after_check == 0 || after_check == source_check) << after_check;
    EXPECT_EQ(page_count(after), page_count(source));
    EXPECT_EQ(tool_text({"pdftotext", after.string(), "-"}),
              tool_text({"pdftotext", source.string(), "-"}));
  }
}

// The audit must give 16 entries whose shares add up to the whole file, first for the generated
// pages and then for the corpus files that open.
TEST(OptimizeRealFiles, AuditOfImagePagesCountsEachImageOnce) {
  folvex_testing::TempDir dir;
  Document doc = image_pages(dir);
  const fs::path file = dir / "pages.pdf";
  folvex_testing::write_file(file, write_plain(doc));
  // The file is opened again so that the audited document belongs to the very bytes whose size is
  // passed as the total.
  Document written = open_file(file);
  const auto entries = audit::audit_space(written, fs::file_size(file));
  ASSERT_EQ(entries.size(), 16u);
  double percent = 0;
  for (const auto &e : entries)
    percent += e.percent;
  EXPECT_NEAR(percent, 100, 1e-6);
  // Images dominate; the thumbnail counts as one, the unused image as nothing of Images'.
  EXPECT_GT(entries[0].percent, 80);
  EXPECT_GT(entries[6].bytes, 0u);
  for (const auto &path : folvex_testing::corpus_pdfs()) {
    // The search covers the full path, so a directory with "issue-" in its name would exclude its
    // files too.
    if (path.string().find("issue-") != std::string::npos)
      continue; // hostile nesting files are for the opener's tests
    auto bytes = folvex_testing::read_file(path);
    auto opened =
        Document::open_with_stream_limit(std::make_shared<const folvex_cos::bytes::Buffer>(bytes),
                                         std::nullopt, folvex_cos::document::max_stream_limit);
    // A file that does not open is no failure here; it is simply left out of the audit.
    if (!opened)
      continue;
    // The buffer given to the document was a copy, so the size of bytes is still that of the whole
    // file.
    const auto listed = audit::audit_space(*opened, bytes.size());
    ASSERT_EQ(listed.size(), 16u) << path;
    double sum = 0;
    for (const auto &e : listed)
      sum += e.percent;
    EXPECT_NEAR(sum, 100, 1e-6) << path;
  }
}

// Hostile and damaged files: every corpus file that opens is optimised or refused with an error,
// and what is optimised still writes.
TEST(OptimizeRealFiles, EveryCorpusFileOptimisesOrFailsCleanly) {
  std::size_t optimised = 0;
  for (const auto &path : folvex_testing::corpus_pdfs()) {
    SCOPED_TRACE(path.string());
    const auto bytes = folvex_testing::read_file(path);
    auto opened =
        Document::open_with_stream_limit(std::make_shared<const folvex_cos::bytes::Buffer>(bytes),
                                         std::nullopt, folvex_cos::document::max_stream_limit);
    if (!opened)
      continue;
    auto report = optimize_with_progress(*opened, reduce_file_size_defaults(), {});
    if (!report) {
      // No progress callback is passed, so nothing can ask for a stop and a cancellation error
      // would be wrong. Other errors count as a proper refusal.
      EXPECT_NE(report.error().kind, OptimizeError::Kind::Cancelled);
      continue;
    }
    ++optimised;
    EXPECT_TRUE(folvex_cos::writer::write_full(*opened, {}));
  }
  // Guards against an empty success: if the corpus were missing or nearly every file refused, the
  // loop would pass without having tested anything.
  EXPECT_GT(optimised, 100u);
}

} // namespace
