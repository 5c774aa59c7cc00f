// The office export through the engine: the pages it builds from a real file, the title rules,
// and the three files as LibreOffice, tidy, xmllint and the image tools read them back.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <regex>
#include <sstream>

#include "folvex/engine/data_exchange.h"
#include "folvex/engine/session.h"
#include "folvex/testing/testing.h"
#include "picture_tools.h"
#include "session_test_support.h"

namespace office_export_test {

using folvex_engine::OfficeFormat;
using folvex_engine::Session;
using folvex_testing::TempDir;

// Builds small PDFs, opens each in a Session and checks what export_pages and export_office make
// of the resulting record. The helpers feed one another: a PDF goes through open_file to a record,
// exported turns that record into the bytes of one format, and words_of or docx_part cut the
// result down to something that can be compared. Expected values are either written out in the
// tests or taken from outside tools run on the same PDF. Files live in a TempDir that each test
// declares before using it, and a record is used while its Session is still in scope. A test
// returns early when a tool it needs is not there.
struct Fixture {
  std::filesystem::path pdf, jpeg, png;
};

// The reportlab report: a heading, a paragraph, a three-column table, a JPEG and a PNG with
// alpha on page 1, a second page of text.
Fixture make_report(const TempDir &dir) {
  Fixture f{dir / "report.pdf", dir / "ramp.jpg", dir / "faded.png"};
  // The script is what creates the three files, and its arguments are in the order PDF, JPEG, PNG.
  // Until it has run, the fixture holds nothing but paths.
  const auto run = folvex_testing::run_tool(
      {"/usr/bin/python3", std::string(FOLVEX_ENGINE_TESTS_DIR) + "/reportlab_office_export.py",
       f.pdf.string(), f.jpeg.string(), f.png.string()},
      true);
  EXPECT_EQ(run.exit_code, 0) << run.output;
  return f;
}

const folvex_engine::Document &open_file(Session &session, const std::string &name,
                                         folvex_cos::bytes::SharedBuffer bytes) {
  const auto id = session.open(name, std::nullopt, std::move(bytes), std::nullopt);
  // EXPECT and not ASSERT, because gtest's ASSERT macros can only be used in functions that return
  // void.
  EXPECT_TRUE(id);
  return *session.find(*id);
}

const folvex_engine::Document &open_report(Session &session, const Fixture &f) {
  return open_file(
      session, "report.pdf",
      std::make_shared<const folvex_cos::bytes::Buffer>(folvex_testing::read_file(f.pdf)));
}

std::vector<std::string> words_of(std::string_view text) {
  std::istringstream in{std::string(text)};
  std::vector<std::string> out;
  // Extraction with >> splits at any run of white space, so line breaks, column padding and the
  // form feeds pdftotext puts between pages all drop out. Two texts compare equal when their words
  // and word order agree, whatever their layout. Blank text gives an empty list.
  for (std::string w; in >> w;)
    out.push_back(w);
  return out;
}

std::string as_text(const folvex_cos::bytes::SharedBuffer &bytes) {
  return {bytes->begin(), bytes->end()};
}

// Puts a blank after every word, the last one included, so both sides of a comparison have to go
// through it. Comparing one string instead of two lists lets a failure show the running text.
std::string joined(const std::vector<std::string> &words) {
  std::string out;
  for (const auto &w : words)
    out += w + ' ';
  return out;
}

std::string exported(const folvex_engine::Document &record, OfficeFormat format) {
  const auto out = folvex_engine::export_office(record, format);
  EXPECT_TRUE(out) << (out ? "" : out.error().message());
  // A failed export is recorded above and then becomes an empty string, so the caller's searches
  // run on and fail by themselves.
  return out ? as_text(*out) : std::string();
}

// One part of a DOCX package, read by unzip.
std::string docx_part(const TempDir &dir, const std::string &docx, const std::string &part) {
  // The same part.docx is overwritten by each call, so a caller can ask for one part after another
  // in a single folder.
  const auto path = dir / "part.docx";
  folvex_testing::write_file(path, docx);
  return folvex_testing::run_tool({"unzip", "-p", path.string(), part}).output;
}

TEST(OfficeExport, PagesCarryParagraphsStylesAndThePicturesAsFiles) {
  if (!folvex_testing::require_tool("pdfimages") || !folvex_testing::require_tool("convert"))
    return;
  TempDir dir;
  const Fixture f = make_report(dir);
  Session session;
  const auto &record = open_report(session, f);
  const auto pages = folvex_engine::export_pages(record);
  // Has to stop the test on a mismatch, since pages[0] and pages[1] are indexed below.
  ASSERT_EQ(pages.size(), 2u);
  EXPECT_EQ(pages[0].width, 612);
  EXPECT_EQ(pages[0].height, 792);
  // Gives the first block of page 1 whose text begins with the given words, or null. The pointer
  // leads into pages, so pages must stay unchanged while it is in use, and each result is asserted
  // before it is read.
  const auto find = [&](std::string_view start) -> const folvex_export::Block * {
    for (const auto &b : pages[0].blocks)
      if (b.text.starts_with(start))
        return &b;
    return nullptr;
  };
  const auto *heading = find("Harbour freight summary");
  ASSERT_TRUE(heading);
  EXPECT_TRUE(heading->bold);
  EXPECT_FALSE(heading->italic);
  EXPECT_NEAR(heading->size, 22, 0.01);
  const auto *oblique = find("Dredging starts");
  ASSERT_TRUE(oblique);
  EXPECT_TRUE(oblique->italic);
  EXPECT_FALSE(oblique->bold);
  // find_first_not_of gives npos for an empty text as well as for one of nothing but white space,
  // so both kinds of block fail here.
  for (const auto &b : pages[0].blocks)
    EXPECT_NE(b.text.find_first_not_of(" \t\r\n"), std::string::npos) << "no blank blocks";

  // The pictures as pdfimages takes them out: the JPEG as stored, the PNG's colour and its mask.
  ASSERT_EQ(pages[0].images.size(), 2u);
  EXPECT_TRUE(pages[1].images.empty());
  // Limited to page 1, with -j writing the JPEG stream as it is stored and -png writing the rest.
  // The files are numbered as they come: 000 is the JPEG, 001 the PNG's colour, 002 its mask.
  ASSERT_EQ(folvex_testing::run_tool({"pdfimages", "-f", "1", "-l", "1", "-j", "-png",
                                      f.pdf.string(), (dir / "img").string()})
                .exit_code,
            0);
  const auto &jpeg = pages[0].images[0];
  EXPECT_EQ(jpeg.ext, "jpg");
  // Equal byte for byte, which a picture decoded and compressed again would not be.
  EXPECT_EQ(jpeg.data, folvex_testing::read_file(dir / "img-000.jpg"));
  EXPECT_NEAR(jpeg.x0, 72, 0.01);
  EXPECT_NEAR(jpeg.y1, 476, 0.01);
  const auto &png = pages[0].images[1];
  EXPECT_EQ(png.ext, "png");
  folvex_testing::write_file(dir / "ours.png", png.data);
  // A PDF keeps transparency as a separate mask image, while the export gives one PNG with alpha.
  // That is why one RGBA picture is checked against two RGB ones.
  const auto ours = folvex_engine_tests::decode_with_imagemagick(dir / "ours.png", "rgba");
  const auto colour = folvex_engine_tests::decode_with_imagemagick(dir / "img-001.png", "rgb");
  const auto mask = folvex_engine_tests::decode_with_imagemagick(dir / "img-002.png", "rgb");
  ASSERT_EQ(ours.width, 40u);
  // 40 by 40 pixels at four bytes make 6400, and at three bytes 4800. These sizes must hold before
  // the loop, which indexes the buffers without further checks.
  ASSERT_EQ(ours.pixels.size(), 40u * 40 * 4);
  ASSERT_EQ(colour.pixels.size(), 40u * 40 * 3);
  ASSERT_EQ(mask.pixels.size(), 40u * 40 * 3);
  // Pixel i starts at i * 4 in our picture and at i * 3 in the other two. Pixel 41, the second of
  // the second row, has its red at 164 against 123, its blue at 166 against 125 and its alpha at
  // 167 against the mask's 123. The mask is grey, so its first channel is enough. Comparing both
  // red and blue would show swapped channels.
  for (std::size_t i = 0; i < 40 * 40; ++i) {
    ASSERT_EQ(ours.pixels[i * 4], colour.pixels[i * 3]) << i;
    ASSERT_EQ(ours.pixels[i * 4 + 2], colour.pixels[i * 3 + 2]) << i;
    ASSERT_EQ(ours.pixels[i * 4 + 3], mask.pixels[i * 3]) << i;
  }
}

// The page's rules in page space: stroked lines and boxes, hairline rectangles filled, under the
// matrices in force; slanted lines, curves, dots, clipping paths and wide fills are no rules.
TEST(OfficeExport, PagesCarryTheirRulesInPageSpace) {
  // The q and Q around the first line keep its doubling matrix from reaching the shapes after it.
  // The closing n ends the clipping path without painting it.
  const std::string content =
      "q 2 0 0 2 0 0 cm 10 10 m 100 10 l S Q "        // doubled: 20,20 to 200,20
      "300 700 m 300 600 l 400 600 l S "             // one line down, one across
      "50 500 100 40 re S "                           // four edges
      "50 400 200 0.8 re f "                          // a hairline across, its middle line
      "50 300 100 100 re f "                          // a filled box: no rule
      "10 10 m 50 60 l S "                            // slanted
      "10 100 m 10 101 l S "                          // a dot
      "60 60 m 100 60 140 80 180 60 c S "             // a curve
      "0 0 612 792 re W n";                           // a clip
  // The /Length counts exactly the bytes of content: the line breaks after "stream" and before
  // "endstream" are not part of the stream's data.
  const std::string pdf = folvex_testing::pdf_with_objects(
      {{1, "<< /Type /Catalog /Pages 2 0 R >>"},
       {2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>"},
       {3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 4 0 R >>"},
       {4, "<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content +
               "\nendstream"}});
  Session session;
  const auto &record = open_file(
      session, "rules.pdf",
      std::make_shared<const folvex_cos::bytes::Buffer>(pdf.begin(), pdf.end()));
  const auto pages = folvex_engine::export_pages(record);
  ASSERT_EQ(pages.size(), 1u);
  std::vector<std::array<double, 4>> rules;
  for (const auto &r : pages[0].rules)
    rules.push_back({r.x0, r.y0, r.x1, r.y1});
  // Order counts as well as values. Rules come in the order they are painted, each with its lower
  // or left end first: the line drawn from 700 down to 600 is listed as 600 to 700. The box gives
  // its bottom, right, top and left edges, the top turned round to run from 50 to 150. The
  // hairline lies at 400 + 0.8 / 2 = 400.4 and ends at 50 + 200 = 250. The five shapes after it
  // add nothing.
  EXPECT_EQ(rules, (std::vector<std::array<double, 4>>{{20, 20, 200, 20},
                                                        {300, 600, 300, 700},
                                                        {300, 600, 400, 600},
                                                        {50, 500, 150, 500},
                                                        {150, 500, 150, 540},
                                                        {50, 540, 150, 540},
                                                        {50, 500, 50, 540},
                                                        {50, 400.4, 250, 400.4}}));
}

TEST(OfficeExport, TheTitleComesFromTheSummaryElseFromTheNameWithoutPdfSuffixes) {
  if (!folvex_testing::require_tool("unzip"))
    return;
  struct Case {
    std::string name;
    bool titled;
    // The title as it stands in the HTML and XML, so with its ampersand already escaped.
    std::string title;
  };
  // A summary title wins over the file name. Without one, repeated .pdf endings all go, so
  // "scan.pdf.pdf" becomes "scan". Capitals do not match, and a .pdf in the middle of a name
  // stays.
  const Case cases[] = {
      {"report.pdf", true, "Summary &amp; title"},
      {"scan.pdf.pdf", false, "scan"},
      {"SCAN.PDF", false, "SCAN.PDF"},
      {"notes.pdf.txt", false, "notes.pdf.txt"},
  };
  TempDir dir;
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    Session session;
    // The extra object holds the title, and the trailer entry points to it as object 5. The two
    // arguments belong together: without the /Info entry the dictionary would not be reached as
    // the document's summary.
    const std::string pdf =
        c.titled ? folvex_engine_tests::one_page_pdf("", "", {"<< /Title (Summary & title) >>"},
                                                     "/Info 5 0 R")
                 : folvex_engine_tests::one_page_pdf();
    const auto &record = open_file(session, c.name, folvex_engine_tests::buffer_of(pdf));
    EXPECT_NE(exported(record, OfficeFormat::Html).find("<title>" + c.title + "</title>"),
              std::string::npos);
    EXPECT_NE(docx_part(dir, exported(record, OfficeFormat::Docx), "docProps/core.xml")
                  .find("<dc:title>" + c.title + "</dc:title>"),
              std::string::npos);
    const std::string rtf = exported(record, OfficeFormat::Rtf);
    // RTF gives font sizes in half-points, so fs48 is 24-point text.
    EXPECT_NE(rtf.find("{\\pard\\fs48 Hello\\par}"), std::string::npos) << rtf;
    // Bites in the first case, the one whose PDF has "Summary" in its title.
    EXPECT_EQ(rtf.find("Summary"), std::string::npos) << "RTF carries no title";
  }
}

TEST(OfficeExport, ADocumentThatCouldNotBeParsedGivesAnEmptyLetterPage) {
  if (!folvex_testing::require_tool("unzip"))
    return;
  Session session;
  const auto id = session.open("broken.pdf", std::nullopt,
                               folvex_engine_tests::buffer_of(folvex_engine_tests::one_page_pdf()),
                               std::nullopt);
  ASSERT_TRUE(id);
  auto *record = session.find(*id);
  ASSERT_TRUE(record);
  // The file itself opens well. Dropping the editor afterwards puts the record in the state of a
  // document without a parsed form, which the exporters must still turn into whole files.
  record->editor.reset();
  EXPECT_TRUE(folvex_engine::export_pages(*record).empty());
  TempDir dir;
  // Word measures pages in twentieths of a point: 12240 / 20 = 612 and 15840 / 20 = 792, the
  // Letter size. The section properties follow the body tag directly, so there is no paragraph
  // before them.
  EXPECT_NE(docx_part(dir, exported(*record, OfficeFormat::Docx), "word/document.xml")
                .find("<w:body><w:sectPr><w:pgSz w:w=\"12240\" w:h=\"15840\"/>"),
            std::string::npos);
  // The whole file is compared: a header and a font table, with no paragraph at all.
  EXPECT_EQ(exported(*record, OfficeFormat::Rtf),
            "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Helvetica;}}\n}");
}

// Where a data URL's picture starts in an HTML page, one after another.
std::vector<std::string> data_urls(const std::string &html) {
  std::vector<std::string> out;
  for (std::size_t at = 0; (at = html.find(";base64,", at)) != std::string::npos;) {
    // Steps over the eight characters of the marker to the first character of the data, which runs
    // up to the closing quote. The next search can start right there, because base64 data contains
    // neither a semicolon nor a comma and so cannot hold the marker.
    at += 8;
    out.push_back(html.substr(at, html.find('"', at) - at));
  }
  return out;
}

TEST(OfficeExport, LibreOfficeTidyAndXmllintReadTheThreeFilesBack) {
  for (const char *tool :
       {"soffice", "pdftotext", "pdfimages", "unzip", "xmllint", "tidy", "base64"})
    if (!folvex_testing::require_tool(tool))
      return;
  TempDir dir;
  const Fixture f = make_report(dir);
  Session session;
  const auto &record = open_report(session, f);
  const auto docx = dir / "report.docx";
  // The stem differs from the DOCX's because LibreOffice names its output by the stem: both files
  // are converted into one folder, where two files named report.txt would collide.
  const auto rtf = dir / "report_rtf.rtf";
  const auto html = dir / "report.html";
  folvex_testing::write_file(docx, exported(record, OfficeFormat::Docx));
  folvex_testing::write_file(rtf, exported(record, OfficeFormat::Rtf));
  const std::string page = exported(record, OfficeFormat::Html);
  folvex_testing::write_file(html, page);

  // With -t unzip reads every entry and checks it against its stored checksum.
  const auto tested = folvex_testing::run_tool({"unzip", "-t", docx.string()});
  EXPECT_EQ(tested.exit_code, 0) << tested.output;
  // unzip takes a part's name as a pattern, in which a bare [Content_Types] would stand for one
  // character out of that set. The form [[] matches a literal opening bracket.
  for (const char *part :
       {"[[]Content_Types].xml", "_rels/.rels", "docProps/core.xml", "word/document.xml",
        "word/styles.xml", "word/_rels/document.xml.rels"}) {
    SCOPED_TRACE(part);
    const auto xml = dir / "part.xml";
    folvex_testing::write_file(
        xml, folvex_testing::run_tool({"unzip", "-p", docx.string(), part}).output);
    // Checks that the part is well-formed, not that it follows a schema. A part that came out
    // empty fails too, as XML needs a root element.
    EXPECT_EQ(folvex_testing::run_tool({"xmllint", "--noout", xml.string()}).exit_code, 0);
  }

  // A folder of its own for what LibreOffice writes, since its report.pdf and report.html would
  // otherwise replace the files of the same names made above.
  const auto out = dir / "out";
  const auto profile = dir / "profile";
  std::filesystem::create_directories(out);
  ASSERT_EQ(folvex_testing::office_convert({docx, rtf}, "txt:Text (encoded):UTF8", out, profile),
            "");
  const auto expected =
      words_of(folvex_testing::run_tool({"pdftotext", f.pdf.string(), "-"}).output);
  // A floor on the word count, so that a failed reading cannot pass by comparing one empty list
  // with another.
  ASSERT_GT(expected.size(), 40u);
  const auto read_words = [&](const char *name) {
    const auto bytes = folvex_testing::read_file(out / name);
    std::string text(bytes.begin(), bytes.end());
    // LibreOffice may begin the text with a UTF-8 byte order mark. It is not white space, so it
    // would stick to the first word and make it differ.
    if (text.starts_with("\xEF\xBB\xBF"))
      text.erase(0, 3);
    return words_of(text);
  };
  EXPECT_EQ(read_words("report.txt"), expected);
  EXPECT_EQ(read_words("report_rtf.txt"), expected);

  // The DOCX keeps both pictures, the RTF none.
  ASSERT_EQ(folvex_testing::office_convert({docx, rtf}, "pdf", out, profile), "");
  // Counts the rows whose third column, the type, is "image". The heading has "type" there, the
  // dashed line is a single word, and the PNG's alpha is listed as "smask", so two pictures give
  // two rows although three images are stored.
  const auto image_rows = [&](const char *name) {
    const auto list = folvex_testing::run_tool({"pdfimages", "-list", (out / name).string()});
    std::size_t rows = 0;
    std::istringstream lines(list.output);
    for (std::string line; std::getline(lines, line);)
      if (words_of(line).size() > 2 && words_of(line)[2] == "image")
        ++rows;
    return rows;
  };
  EXPECT_EQ(image_rows("report.pdf"), 2u);
  EXPECT_EQ(image_rows("report_rtf.pdf"), 0u);

  ASSERT_EQ(folvex_testing::office_convert({docx}, "html", out, profile), "");
  const auto converted = folvex_testing::read_file(out / "report.html");
  const std::string back(converted.begin(), converted.end());
  std::size_t tables = 0;
  for (std::size_t at = 0; (at = back.find("<table", at)) != std::string::npos; ++at)
    ++tables;
  EXPECT_EQ(tables, 1u);

  // Our own page: no errors from tidy (exit 2) or from xmllint's HTML parser, and the data URLs
  // decode to the pictures the export took out of the file.
  const auto tidy = folvex_testing::run_tool({"tidy", "-q", "-e", html.string()}, true);
  EXPECT_LT(tidy.exit_code, 2);
  EXPECT_EQ(folvex_testing::run_tool({"xmllint", "--html", "--noout", html.string()}).exit_code, 0);
  const auto urls = data_urls(page);
  const auto pages = folvex_engine::export_pages(record);
  // The loop below uses the same index for the page's pictures, so the count is settled first. The
  // data URLs must also come in the order of pages[0].images.
  ASSERT_EQ(urls.size(), 2u);
  for (std::size_t i = 0; i < urls.size(); ++i) {
    const auto b64 = dir / "image.b64";
    folvex_testing::write_file(b64, urls[i]);
    const auto decoded = folvex_testing::run_tool({"base64", "-d", b64.string()});
    EXPECT_EQ(decoded.exit_code, 0);
    // Compared as bytes: a std::string can hold the zero bytes that picture data contains.
    EXPECT_EQ(std::vector<std::uint8_t>(decoded.output.begin(), decoded.output.end()),
              pages[0].images[i].data);
  }
}

// A report a word processor made: LibreOffice writes the PDF from an OpenDocument file and
// reads the exported DOCX, RTF and HTML back as text, which must hold the words in the order
// pdftotext -layout reads them: the table row by row, every cell in its row, styled words
// inside their sentences.
// The report as LibreOffice sets it, written into the folder; empty when a tool failed.
std::filesystem::path make_word_processor_report(const TempDir &dir) {
  const auto odt = dir / "report.odt";
  const auto made = folvex_testing::run_tool(
      {"/usr/bin/python3", std::string(FOLVEX_ENGINE_TESTS_DIR) + "/odt_report.py", odt.string()},
      true);
  EXPECT_EQ(made.exit_code, 0) << made.output;
  EXPECT_EQ(folvex_testing::office_convert({odt}, "pdf", dir.path(), dir / "profile"), "");
  // LibreOffice keeps the stem, so report.odt becomes report.pdf. The path is returned whatever
  // the steps above gave, and the caller asserts that the file exists before opening it.
  return dir / "report.pdf";
}

TEST(OfficeExport, LibreOfficeReadsTheExportsInTheOrderOfTheLaidOutPage) {
  for (const char *tool : {"soffice", "pdftotext", "unzip"})
    if (!folvex_testing::require_tool(tool))
      return;
  TempDir dir;
  const auto pdf = make_word_processor_report(dir);
  ASSERT_TRUE(std::filesystem::exists(pdf));
  Session session;
  const auto id = session.open("report.pdf", std::nullopt,
                               std::make_shared<const folvex_cos::bytes::Buffer>(
                                   folvex_testing::read_file(pdf)),
                               std::nullopt);
  ASSERT_TRUE(id);
  const auto &record = *session.find(*id);
  // Three different stems, as all three files are converted to .txt in the same folder.
  const auto docx = dir / "out.docx", rtf = dir / "out_rtf.rtf", html = dir / "out_html.html";
  folvex_testing::write_file(docx, exported(record, OfficeFormat::Docx));
  folvex_testing::write_file(rtf, exported(record, OfficeFormat::Rtf));
  folvex_testing::write_file(html, exported(record, OfficeFormat::Html));

  // With -layout pdftotext keeps words that stand on one line together, which reads a table row by
  // row. Splitting into words then removes the padding between the columns.
  const auto expected =
      words_of(folvex_testing::run_tool({"pdftotext", "-layout", pdf.string(), "-"}).output);
  ASSERT_GT(expected.size(), 80u);
  const auto back = dir / "back";
  std::filesystem::create_directories(back);
  ASSERT_EQ(folvex_testing::office_convert({docx, rtf, html}, "txt:Text (encoded):UTF8", back,
                                           dir / "profile"),
            "");
  for (const char *name : {"out.txt", "out_rtf.txt", "out_html.txt"}) {
    SCOPED_TRACE(name);
    const auto bytes = folvex_testing::read_file(back / name);
    std::string text(bytes.begin(), bytes.end());
    if (text.starts_with("\xEF\xBB\xBF"))
      text.erase(0, 3);
    EXPECT_EQ(joined(words_of(text)), joined(expected));
  }

  // In the DOCX itself: one table of five rows, the header's last cell wide enough for
  // "Change" in its margins, the paragraph with the italic word one paragraph, and the line that
  // starts with a bold run no heading.
  const std::string xml =
      folvex_testing::run_tool({"unzip", "-p", docx.string(), "word/document.xml"}).output;
  // The closing bracket is part of both searches, so that <w:tblPr>, <w:tblGrid> and <w:trPr> are
  // not counted.
  std::size_t tables = 0, rows = 0;
  for (std::size_t at = 0; (at = xml.find("<w:tbl>", at)) != std::string::npos; ++at)
    ++tables;
  for (std::size_t at = 0; (at = xml.find("<w:tr>", at)) != std::string::npos; ++at)
    ++rows;
  EXPECT_EQ(tables, 1u);
  EXPECT_EQ(rows, 5u);
  // Cut down to the grid before the widths are read, because the page size carries the same w:w
  // attribute and would be taken for a column.
  std::string grid = xml.substr(xml.find("<w:tblGrid>"));
  grid = grid.substr(0, grid.find("</w:tblGrid>"));
  std::vector<long> widths;
  const std::regex width("w:w=\"([0-9]+)\"");
  for (std::sregex_iterator it(grid.begin(), grid.end(), width), end;
       it != end; ++it)
    widths.push_back(std::stol((*it)[1]));
  ASSERT_EQ(widths.size(), 4u);
  // "Change" in 11-point bold takes about 38 points, a cell's margins 10.8 more.
  EXPECT_GT(widths.back(), 50 * 20);
  // Gives the paragraph around the first place the word occurs, by looking back for the nearest
  // opening tag, with or without attributes. Tags at 120 and 300 before a word at 350 give 300,
  // the later one. A tag not found is npos, the largest value there is, so it has to be sorted out
  // before std::max, which would otherwise pick it. The blank in "<w:p " keeps <w:pPr> from
  // matching.
  const auto paragraph_of = [&](std::string_view word) {
    const std::size_t at = xml.find(word);
    const std::size_t open = xml.rfind("<w:p>", at), styled = xml.rfind("<w:p ", at);
    const std::size_t start = open == std::string::npos ? styled
                              : styled == std::string::npos ? open
                                                            : std::max(open, styled);
    return xml.substr(start, xml.find("</w:p>", at) - start);
  };
  const std::string italic = paragraph_of("provisional");
  // Text from before and after the italic word must be in the same paragraph as the word, which
  // shows that the change of style did not split the sentence.
  EXPECT_NE(italic.find("figures below"), std::string::npos) << italic;
  EXPECT_NE(italic.find("later this year"), std::string::npos) << italic;
  EXPECT_NE(italic.find("<w:i/>"), std::string::npos) << italic;
  const std::string bold = paragraph_of("Important:");
  // A heading would carry its style's name inside the paragraph, so the word must not turn up
  // there.
  EXPECT_EQ(bold.find("Heading"), std::string::npos) << bold;
  EXPECT_NE(bold.find("West region grew"), std::string::npos) << bold;
}

} // namespace office_export_test
