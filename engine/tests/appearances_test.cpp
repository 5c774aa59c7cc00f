// Comments without appearances are displayed with generated ones: one comment of every kind on a
// page, the display bytes checked by qpdf and drawn by mutool, the saved document unchanged, and
// the corpus opened with display bytes formed.
#include <gtest/gtest.h>

#include <charconv>
#include <chrono>
#include <thread>
#include <cstdlib>

#include "folvex/annot/basics.h"
#include "folvex/annot/display.h"
#include "folvex/cos/document.h"
#include "folvex/cos/parser.h"
#include "folvex/cos/writer.h"
#include "folvex/engine/open_first.h"
#include "folvex/engine/session.h"
#include "session_test_support.h"

namespace folvex_engine_tests {
namespace {

using folvex_engine::Session;

// One annotation of the test page. The entries must begin with "/Subtype /X", because the display
// test cuts the subtype out by its position to form the summary it expects.
struct Kind {
  // Also the file name of the cropped and the stored picture, so it must be unique in the table
  // and usable in a path.
  const char *name;
  const char *entries; // besides /Type /Annot, /Rect and /P; {x0} {y0} {x1} {y1} are the box
};

// Every kind draws red where /C is read, so that a picture that follows /C would turn green.
const Kind kinds[] = {
    {"note", "/Subtype /Text /Name /Comment /C [1 0 0]"},
    {"attachment", "/Subtype /FileAttachment /Name /Paperclip /C [1 0 0]"},
    {"line", "/Subtype /Line /C [1 0 0] /L [{x0} {y0} {x1} {y1}] /LE [/Circle /ClosedArrow] /BS << /W 2 >>"},
    {"polyline", "/Subtype /PolyLine /C [1 0 0] /Vertices [{x0} {y0} {x1} {y0} {x0} {y1}] /LE [/None /OpenArrow]"},
    {"polygon", "/Subtype /Polygon /C [1 0 0] /IC [1 0.8 0.8] /Vertices [{x0} {y0} {x1} {y0} {x1} {y1}]"},
    {"cloud", "/Subtype /Polygon /C [1 0 0] /BE << /S /C /I 1 >> /Vertices [{ix0} {iy0} {ix1} {iy0} {ix1} {iy1} {ix0} {iy1}]"},
    {"square", "/Subtype /Square /C [1 0 0] /IC [1 0.8 0.8] /BS << /W 3 >>"},
    {"circle", "/Subtype /Circle /C [1 0 0] /BS << /W 3 /S /D /D [4 2] >>"},
    {"ink", "/Subtype /Ink /C [1 0 0] /BS << /W 3 >> /InkList [[{x0} {y0} {xm} {y1} {x1} {y0}] [{x0} {ym}]]"},
    {"caret", "/Subtype /Caret /C [1 0 0]"},
    {"redaction", "/Subtype /Redact /C [1 0 0] /QuadPoints [{x0} {y1} {x1} {y1} {x0} {y0} {x1} {y0}]"},
    {"highlight", "/Subtype /Highlight /C [1 0 0] /QuadPoints [{x0} {y1} {x1} {y1} {x0} {y0} {x1} {y0}]"},
    {"underline", "/Subtype /Underline /C [1 0 0] /QuadPoints [{x0} {y1} {x1} {y1} {x0} {y0} {x1} {y0}]"},
    {"strikeout", "/Subtype /StrikeOut /C [1 0 0] /QuadPoints [{x0} {y1} {x1} {y1} {x0} {y0} {x1} {y0}]"},
    {"squiggly", "/Subtype /Squiggly /C [1 0 0] /QuadPoints [{x0} {y1} {x1} {y1} {x0} {y0} {x1} {y0}]"},
    {"textbox", "/Subtype /FreeText /C [1 0.9 0.9] /Border [0 0 1] /DA (/Helv 11 Tf 1 0 0 rg) /Contents (Text box that wraps)"},
    {"typewriter", "/Subtype /FreeText /IT /FreeTextTypeWriter /DA (/Helv 14 Tf 1 0 0 rg) /Contents (Typed)"},
    {"callout", "/Subtype /FreeText /IT /FreeTextCallout /CL [{x0} {y0} {xm} {ym}] /RD [30 30 0 0] /LE /OpenArrow /DA (/Helv 9 Tf 1 0 0 rg) /Contents (Call)"},
    {"signature", "/Subtype /Stamp /Name /QvTypedSignature /C [1 0 0] /QvOutline [[0 0 1 0 1 1 0 1] [0.25 0.25 0.75 0.25 0.75 0.75 0.25 0.75]]"},
    {"picture", "/Subtype /Stamp /Name /QvCustomLogo /QvPicture 5 0 R /QvPictureImage true"},
    {"check", "/Subtype /Stamp /Name /QvCheck /C [1 0 0]"},
    {"cross", "/Subtype /Stamp /Name /QvCross /C [1 0 0]"},
    {"dot", "/Subtype /Stamp /Name /QvDot /C [1 0 0]"},
    {"stroke", "/Subtype /Stamp /Name /QvLine /C [1 0 0]"},
    {"approved", "/Subtype /Stamp /Name /Approved /QvStamp true /C [1 0 0]"},
    {"signhere", "/Subtype /Stamp /Name /QvSignHere /QvStamp true /C [1 0 0]"},
    {"reviewed", "/Subtype /Stamp /Name /QvDynReviewed /QvStamp true /QvByLine (By Ann) /C [1 0 0]"},
    {"measure", "/Subtype /Line /C [1 0 0] /L [{x0} {y0} {x1} {y0}] /Measure << /Type /Measure >> /QvMeasureValue (12.5 mm)"},
    {"faint", "/Subtype /Square /C [1 0 0] /IC [1 0 0] /CA 0.4"},
};
// Kinds that keep no appearance.
const char *others[] = {"/Subtype /Link /Border [0 0 1]", "/Subtype /Popup", "/Subtype /Widget /FT /Btn"};

// In points. Six columns of 100 from x 6 end at 606, inside the page's 612. Eight rows of 88 below
// 788 end at 84, so the page has room for 48 cells; a further row would run off its bottom edge.
constexpr int cell_w = 100, cell_h = 88, columns = 6;

struct Cell {
  int x0, y0, x1, y1; // the annotation's box, 10 in from the cell's edges
};

// Cells run left to right and then down, while y grows upwards as in PDF. Cell 7 is column 1, row
// 1: x is 106 and top 700, which gives the box 116, 622, 196, 690. The page builder and the
// picture crops both call this, so they agree on where a kind lies.
Cell cell_of(std::size_t i) {
  const int c = static_cast<int>(i % columns), r = static_cast<int>(i / columns);
  const int x = 6 + c * cell_w, top = 792 - 4 - r * cell_h;
  return {x + 10, top - cell_h + 10, x + cell_w - 10, top - 10};
}

// Puts the box's numbers in place of the placeholders. The braces belong to the keys, so {x0} is
// not found inside {ix0} and the order of the replacements does not matter. For cell 0, whose box
// is 16, 710, 96, 778, {xm} becomes 56 and {ym} 744.
std::string fill(std::string text, const Cell &b) {
  auto put = [&](std::string_view key, int v) {
    // Searches from the start again after each replacement. This ends because the number put in
    // has no braces and so can't contain the key.
    for (std::size_t at; (at = text.find(key)) != std::string::npos;)
      text.replace(at, key.size(), std::to_string(v));
  };
  put("{x0}", b.x0);
  put("{y0}", b.y0);
  put("{x1}", b.x1);
  put("{y1}", b.y1);
  put("{xm}", (b.x0 + b.x1) / 2);
  put("{ym}", (b.y0 + b.y1) / 2);
  // 12 in from the box: room for the bumps of a cloudy border
  put("{ix0}", b.x0 + 12);
  put("{iy0}", b.y0 + 12);
  put("{ix1}", b.x1 - 12);
  put("{iy1}", b.y1 - 12);
  return text;
}

// Objects: 1 catalog, 2 pages, 3 page, 4 contents, 5 a 2 × 2 picture, 6.. the annotations.
std::string all_kinds_pdf() {
  // The body at index i becomes object i + 1, so the order here fixes the numbers used in
  // references: the picture stamp names 5 0 R and the annotations name page 3 0 R. The third body
  // stays empty until the annotations' numbers are known.
  std::vector<std::string> bodies = {
      "<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>", "",
      "<< /Length 0 >>\nstream\n\nendstream",
      "<< /Type /XObject /Subtype /Image /Width 2 /Height 2 /ColorSpace /DeviceRGB "
      "/BitsPerComponent 8 /Filter /ASCIIHexDecode /Length 25 >>\nstream\nFF00000000FF00FF00FFFF00>\nendstream"};
  std::string annots;
  const std::size_t count = std::size(kinds) + std::size(others);
  for (std::size_t i = 0; i < count; ++i) {
    const Cell b = cell_of(i);
    // The kinds with a picture come first, then the others, so kind i is object 6 + i. The
    // recolouring step relies on that.
    const std::string entries = i < std::size(kinds) ? kinds[i].entries : others[i - std::size(kinds)];
    bodies.push_back(fmt::format("<< /Type /Annot {} /Rect [{} {} {} {}] /P 3 0 R >>", fill(entries, b),
                                 b.x0, b.y0, b.x1, b.y1));
    // Taken after the push, the size is the new object's own number: five bodies stand before the
    // loop, so the first annotation is 6 0 R.
    annots += fmt::format("{} 0 R ", bodies.size());
  }
  // Fills the place kept for object 3, now that the list of annotations is complete.
  bodies[2] = fmt::format("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 4 0 R "
                          "/Resources << >> /Annots [{}] >>",
                          annots);
  return make_pdf(bodies);
}

// "subtype has-N" per annotation object, in object order, from qpdf's JSON.
const char *json_summary = R"(
import json, sys
objects = json.load(open(sys.argv[1]))["qpdf"][1]
rows = []
for key, item in objects.items():
    value = item.get("value")
    if isinstance(value, dict) and value.get("/Type") == "/Annot":
        ap = value.get("/AP")
        rows.append((int(key.split(":")[1].split()[0]), value.get("/Subtype"), isinstance(ap, dict) and "/N" in ap))
for num, subtype, normal in sorted(rows):
    print(subtype, "N" if normal else "-")
)";

// Lies in the test directory named at build time, not in a temporary one, so pictures written in
// an update run stay there for later runs.
std::filesystem::path expected_dir() {
  return std::filesystem::path(FOLVEX_ENGINE_TESTS_DIR) / "appearances";
}

// What the interpreter draws: the display bytes with every page's updates from the record's
// page source stored in a document opened from them, written as an update. The document is
// opened unedited, so its new numbers are the source's.
folvex_cos::bytes::SharedBuffer drawn_bytes(const folvex_engine::Document &record) {
  // Works on a document of its own, opened from the display bytes, so the record is not changed.
  // When there is nothing to add, the function returns the record's own buffer, and callers
  // compare pointers to learn whether anything was generated.
  auto doc = folvex_cos::document::Document::open_with_stream_limit(
      record.display_bytes, std::nullopt, folvex_cos::document::max_stream_limit);
  // The empty value is there to give both branches one type. A document that did not open is
  // caught by the test that follows, before the pages are used.
  const auto pages = doc ? folvex_annot::page_refs(*doc)
                         : std::expected<std::vector<folvex_cos::object::ObjRef>,
                                         folvex_annot::AnnotError>{};
  if (!doc || !pages || !record.render.page_updates)
    return record.display_bytes;
  bool changed = false;
  // The page source is asked by the page's object number, not by its place in the document.
  for (const auto page : *pages)
    for (const auto &update : (*record.render.page_updates)(page.num)) {
      // A view of the update's own text, not a copy, so it must not be used beyond this turn of
      // the loop.
      const std::span<const std::uint8_t> text(
          reinterpret_cast<const std::uint8_t *>(update.dict.data()), update.dict.size());
      auto parsed = folvex_cos::parser::Lexer(text).object();
      EXPECT_TRUE(parsed && parsed->as_dict()) << update.dict;
      // The failure is already recorded above; going on lets the remaining updates be checked too.
      if (!parsed || !parsed->as_dict())
        continue;
      folvex_cos::object::Object object = *parsed;
      // With stream data the parsed dictionary becomes that stream's dictionary; without it the
      // dictionary is stored as the object itself.
      if (update.stream)
        object = folvex_cos::object::Object(
            folvex_cos::object::Stream::from_raw(*parsed->as_dict(), *update.stream));
      // The flag must agree with the numbering: a number from next_number upwards is a new object,
      // a lower one replaces an object the document has. It is compared before set puts the object
      // in.
      EXPECT_EQ(update.added, update.num >= doc->next_number);
      doc->set(update.num, update.gen, std::move(object));
      changed = true;
    }
  // The same pointer goes back, not an equal copy; the corpus tests take that as the sign that
  // nothing was generated.
  if (!changed)
    return record.display_bytes;
  // An incremental write keeps the display bytes in front and appends the objects, so the result
  // is longer than its input. The tests check for that growth.
  auto written = folvex_cos::writer::write_incremental(*doc, {});
  EXPECT_TRUE(written);
  if (!written)
    return record.display_bytes;
  return std::make_shared<const folvex_cos::bytes::Buffer>(std::move(*written));
}

TEST(Appearances, EveryCommentKindIsDisplayedWithOurAppearanceAndSavedWithout) {
  for (const char *tool : {"qpdf", "mutool", "python3", "convert", "compare"})
    ASSERT_TRUE(folvex_testing::require_tool(tool));
  const auto bytes = buffer_of(all_kinds_pdf());
  Session session;
  ASSERT_TRUE(session.open("kinds.pdf", std::nullopt, bytes, std::nullopt));
  const auto &record = session.documents.front();
  ASSERT_TRUE(record.editor);
  // The saved document has no generated appearance; the appearances come page by page.
  EXPECT_EQ(record.bytes, bytes);
  // Shared pointers are compared here, so this asks for the very same buffer, not just for equal
  // contents.
  EXPECT_EQ(record.display_bytes, bytes);
  EXPECT_TRUE(record.editor->doc.edits.empty());
  const auto drawn = drawn_bytes(record);
  ASSERT_GT(drawn->size(), bytes->size());

  folvex_testing::TempDir dir;
  const auto display = dir / "display.pdf";
  folvex_testing::write_file(display, *drawn);
  EXPECT_EQ(folvex_testing::run_tool({"qpdf", "--check", display.string()}).exit_code, 0);
  const auto json = folvex_testing::run_tool({"qpdf", "--json=2", "--json-key=qpdf", display.string()});
  ASSERT_EQ(json.exit_code, 0);
  folvex_testing::write_file(dir / "display.json", json.output);
  // The script sorts by object number, so its lines come in the order in which the page builder
  // wrote the annotations, and the text expected below can be built by walking the table.
  const auto summary =
      folvex_testing::run_tool({"python3", "-c", json_summary, (dir / "display.json").string()});
  ASSERT_EQ(summary.exit_code, 0);
  std::string expected;
  for (const Kind &k : kinds) {
    const std::string_view entries = k.entries; // "/Subtype /Name ..."
    // "/Subtype " is 9 characters long, so the name starts at 9 and runs to the next space. For
    // "/Subtype /Text /Name" that space is at 14, which leaves 5 characters and the line "/Text
    // N".
    expected += fmt::format("{} N\n", entries.substr(9, entries.find(' ', 9) - 9));
  }
  // The kinds without an appearance have the highest object numbers and so end the summary.
  expected += "/Link -\n/Popup -\n/Widget -\n";
  EXPECT_EQ(summary.output, expected);

  // The same display bytes with /C changed to green but the appearances kept: a picture that
  // MuPDF made up from the dictionary would turn green; ours stays as it was drawn.
  auto shown = folvex_cos::document::Document::open_with_stream_limit(
      drawn, std::nullopt, folvex_cos::document::max_stream_limit);
  ASSERT_TRUE(shown);
  // Changes the annotation dictionaries of the kinds, objects 6 onwards, and leaves the appearance
  // streams alone. A kind without /C gets one here too.
  for (std::size_t i = 0; i < std::size(kinds); ++i)
    ASSERT_TRUE(shown->update_dict({static_cast<std::uint32_t>(6 + i), 0}, [](auto &d) {
      d.set("C", folvex_cos::object::Object(folvex_cos::object::Array{
                     folvex_cos::object::Object(0.0), folvex_cos::object::Object(1.0),
                     folvex_cos::object::Object(0.0)}));
    }));
  const auto recoloured = folvex_cos::writer::write_incremental(*shown, {});
  ASSERT_TRUE(recoloured);
  const auto green = dir / "green.pdf";
  folvex_testing::write_file(green, *recoloured);

  // At 72 dots per inch a point is one pixel, so the boxes' coordinates can be used on the
  // pictures without scaling.
  for (const auto &[pdf, png] : {std::pair{display, dir / "display.png"}, std::pair{green, dir / "green.png"}})
    ASSERT_EQ(folvex_testing::run_tool({"mutool", "draw", "-q", "-r", "72", "-o", png.string(), pdf.string(), "1"})
                  .exit_code,
              0);
  // With this variable set, the run stores its own pictures as the expected ones before it
  // compares.
  const bool update = std::getenv("FOLVEX_UPDATE_EXPECTED") != nullptr;
  for (std::size_t i = 0; i < std::size(kinds); ++i) {
    SCOPED_TRACE(kinds[i].name);
    const Cell b = cell_of(i);
    // A margin of 4 on each side takes in lines drawn over the box's edge; boxes lie 20 apart, so
    // a neighbour's box stays out. Rows of a picture count from the top, hence 792 minus y1. Cell
    // 0, with the box 16, 710, 96, 778, gives 88x76+12+10.
    const std::string crop = fmt::format("{}x{}+{}+{}", b.x1 - b.x0 + 8, b.y1 - b.y0 + 8, b.x0 - 4, 792 - b.y1 - 4);
    const auto ours = dir / fmt::format("{}.png", kinds[i].name);
    const auto recoloured_crop = dir / fmt::format("{}-green.png", kinds[i].name);
    // A crop keeps its offset in the larger picture; +repage drops it, so that the pictures are
    // compared as plain ones of the same size.
    ASSERT_EQ(folvex_testing::run_tool({"convert", (dir / "display.png").string(), "-crop", crop, "+repage", ours.string()}).exit_code, 0);
    ASSERT_EQ(folvex_testing::run_tool({"convert", (dir / "green.png").string(), "-crop", crop, "+repage", recoloured_crop.string()}).exit_code, 0);
    const auto stored = expected_dir() / fmt::format("{}.png", kinds[i].name);
    if (update)
      std::filesystem::copy_file(ours, stored, std::filesystem::copy_options::overwrite_existing);
    // Pixels that differ by more than 10 % in a channel; a few may, along anti-aliased edges.
    // compare writes the count on its standard error; a picture that cannot be compared (missing,
    // another size) counts as entirely different.
    auto differing = [&](const std::filesystem::path &a, const std::filesystem::path &b2) {
      // The words after the script become $0 and $1, so the paths reach compare whole, whatever
      // characters they have. The shell is needed to bring standard error, where the count is,
      // into the captured output.
      const auto result = folvex_testing::run_tool(
          {"sh", "-c", "compare -metric AE -fuzz 10% \"$0\" \"$1\" null: 2>&1", a.string(), b2.string()});
      double count = 0;
      const char *begin = result.output.data();
      // Reads the number at the start and stops at the first character that can't belong to it, so
      // text after the count does no harm. An error message in its place fails to parse.
      const auto parsed = std::from_chars(begin, begin + result.output.size(), count);
      // compare exits with 0 for alike and 1 for different pictures; both carry a count. Higher
      // codes are errors. The value returned for them is far above the 88 × 76 = 6688 pixels of a
      // crop, so no limit lets it pass.
      if (result.exit_code > 1 || parsed.ec != std::errc())
        return 1000000.0;
      return count;
    };
    // The stored picture comes from another run, so a few edge pixels are allowed to differ.
    EXPECT_LE(differing(ours, stored), 12.0) << "compared with " << stored;
    // Both crops come from the same run and the same drawing program, and differ just in /C, so no
    // pixel may differ.
    EXPECT_LE(differing(ours, recoloured_crop), 0.0) << "the picture followed /C";
  }
}

TEST(Appearances, CorpusFilesOpenWithDisplayBytesThatPassQpdfWheneverTheFileDoes) {
  ASSERT_TRUE(folvex_testing::require_tool("qpdf"));
  folvex_testing::TempDir dir;
  std::size_t generated = 0;
  for (const auto &file : folvex_testing::corpus_pdfs()) {
    SCOPED_TRACE(file.string());
    const auto bytes = std::make_shared<const folvex_cos::bytes::Buffer>(folvex_testing::read_file(file));
    Session session;
    // A corpus file the session can't open is passed over; this test is about those that do open.
    if (!session.open(file.filename().string(), file.string(), bytes, std::nullopt))
      continue;
    const auto &record = session.documents.front();
    ASSERT_TRUE(record.display_bytes);
    const auto drawn = drawn_bytes(record);
    // The same buffer came back, so the file had no update to store.
    if (drawn == bytes)
      continue;
    ++generated;
    // A file that qpdf already finds fault with can't show whether the added objects are sound, so
    // its result is not judged.
    if (folvex_testing::run_tool({"qpdf", "--check", file.string()}).exit_code != 0)
      continue;
    const auto out = dir / "display.pdf";
    folvex_testing::write_file(out, *drawn);
    EXPECT_EQ(folvex_testing::run_tool({"qpdf", "--check", out.string()}).exit_code, 0);
  }
  RecordProperty("generated", static_cast<int>(generated));
}

// The corpus's comments carry their appearances; with those taken away (an update that removes
// every /AP), the files' real annotation dictionaries are what the builder works from.
TEST(Appearances, CorpusCommentsStrippedOfTheirAppearancesAreGeneratedAgain) {
  ASSERT_TRUE(folvex_testing::require_tool("qpdf"));
  folvex_testing::TempDir dir;
  std::size_t stripped_files = 0, generated = 0;
  for (const auto &file : folvex_testing::corpus_pdfs()) {
    SCOPED_TRACE(file.string());
    const auto bytes = std::make_shared<const folvex_cos::bytes::Buffer>(folvex_testing::read_file(file));
    auto doc = folvex_cos::document::Document::open_with_stream_limit(
        bytes, std::nullopt, folvex_cos::document::max_stream_limit);
    // Files that can't be parsed and files with security settings are left out before anything is
    // changed.
    if (!doc || doc->security)
      continue;
    const auto pages = folvex_annot::page_refs(*doc);
    if (!pages)
      continue;
    bool stripped = false;
    // Entries written directly into /Annots have no object number to update, so just the
    // referenced ones are stripped. The flag is set when an update succeeded, not when it was
    // tried.
    for (const auto page : *pages)
      for (const auto &entry : folvex_annot::annots(*doc, page))
        if (const auto ref = entry.as_ref())
          if (folvex_annot::annot_dict(*doc, *ref).contains("AP"))
            stripped |= doc->update_dict(*ref, [](auto &d) { d.remove("AP"); }).has_value();
    // Without a removal the file would be opened as it stands and say nothing about generating
    // appearances again.
    if (!stripped)
      continue;
    const auto written = folvex_cos::writer::write_incremental(*doc, {});
    if (!written)
      continue;
    ++stripped_files;
    const auto input = std::make_shared<const folvex_cos::bytes::Buffer>(std::move(*written));
    Session session;
    // The input was parsed and written just above, so here a failure to open fails the test,
    // unlike in the corpus test before.
    ASSERT_TRUE(session.open(file.filename().string(), std::nullopt, input, std::nullopt));
    const auto &record = session.documents.front();
    const auto drawn = drawn_bytes(record);
    if (drawn == input)
      continue;
    ++generated;
    const auto in_path = dir / "stripped.pdf";
    folvex_testing::write_file(in_path, *input);
    // The stripped file is the measure, not the one in the corpus: qpdf must accept the input
    // before its verdict on the output means anything.
    if (folvex_testing::run_tool({"qpdf", "--check", in_path.string()}).exit_code != 0)
      continue;
    const auto out = dir / "display.pdf";
    folvex_testing::write_file(out, *drawn);
    EXPECT_EQ(folvex_testing::run_tool({"qpdf", "--check", out.string()}).exit_code, 0);
  }
  RecordProperty("stripped", static_cast<int>(stripped_files));
  RecordProperty("generated", static_cast<int>(generated));
}

// After page edits the display bytes are the edited file's and the page source answers from the
// edited document: the appearances still come, the turn shows, and an edit that adds objects
// (a new page) gives the generated ones numbers past the new page's.
TEST(Appearances, PageEditsKeepThePageSourceInStepWithTheDocument) {
  for (const char *tool : {"qpdf", "pdfinfo"})
    ASSERT_TRUE(folvex_testing::require_tool(tool));
  const auto bytes = buffer_of(all_kinds_pdf());
  Session session;
  const auto id = session.open("kinds.pdf", std::nullopt, bytes, std::nullopt);
  ASSERT_TRUE(id);
  // Run after each edit. The page is counted from one, as pdfinfo does. The record is looked up
  // anew each time, and the drawn bytes are formed from it, so the page source is asked after the
  // edit.
  const auto check = [&](int rotation, std::size_t page) {
    const auto &record = *session.find(*id);
    // The same buffer must serve both: display bytes left from before the edit would not match the
    // page source's object numbers.
    EXPECT_EQ(record.display_bytes, record.bytes);
    const auto drawn = drawn_bytes(record);
    EXPECT_GT(drawn->size(), record.display_bytes->size());
    folvex_testing::TempDir dir;
    folvex_testing::write_file(dir / "d.pdf", *drawn);
    EXPECT_EQ(folvex_testing::run_tool({"qpdf", "--check", (dir / "d.pdf").string()}).exit_code, 0);
    const auto n = std::to_string(page);
    const auto info =
        folvex_testing::run_tool({"pdfinfo", "-f", n, "-l", n, (dir / "d.pdf").string()});
    const auto at = info.output.find("rot:");
    ASSERT_NE(at, std::string::npos) << info.output;
    // Skips the four characters of "rot:"; atoi passes over the blanks that follow and stops after
    // the number.
    EXPECT_EQ(std::atoi(info.output.c_str() + at + 4), rotation) << info.output;
  };
  ASSERT_TRUE(session.apply(*id, folvex_engine::edits::RotatePages{{0}, 90}));
  check(90, 1);
  // Turns add up: a second 90 on the same page makes 180.
  ASSERT_TRUE(session.apply(*id, folvex_engine::edits::RotatePages{{0}, 90}));
  check(180, 1);
  // The blank page goes in at place 0, so the page with the comments becomes page 2 and keeps its
  // turn of 180.
  ASSERT_TRUE(session.apply(*id, folvex_engine::edits::InsertBlankPage{0, 200, 300}));
  EXPECT_EQ(session.find(*id)->info.pages.size(), 2u);
  check(180, 2);
}

void expect_generated_appearances_drawn(bool early);

// The render pool draws the page with the appearances its source gives: its picture matches
// mutool's of the same page with those appearances stored in the file. So does the pool that
// starts drawing page 1 before the opening has parsed the file for its comments.
TEST(Appearances, ThePoolDrawsTheGeneratedAppearances) {
  for (const bool early : {false, true}) {
    SCOPED_TRACE(early ? "drawn from the start of the opening" : "drawn after the opening");
    expect_generated_appearances_drawn(early);
  }
}

void expect_generated_appearances_drawn(bool early) {
  ASSERT_TRUE(folvex_testing::require_tool("mutool"));
  const auto bytes = buffer_of(all_kinds_pdf());
  Session session;
  // Scale 1 gives one pixel per point, the same as mutool's 72 dots per inch below, so the two
  // pictures can be compared pixel by pixel.
  const folvex_render::raster::RenderRequest first{.page = 0, .tile = {}, .scale = 1.0f};
  std::optional<std::pair<float, std::size_t>> asked;  // page 1's width, the page count
  // Stays empty in the late run, so the opening has no first request and the page is asked for
  // through the queue afterwards.
  folvex_engine::FirstRender start;
  if (early) {
    // Called during the opening with page 1 and the number of pages. It notes what it was told,
    // for comparison with the finished record, and answers with the request to draw.
    start = [&](const folvex_render::inspect::PageInfo &page, std::size_t count) {
      asked.emplace(page.view_width, count);
      return std::optional(first);
    };
  }
  ASSERT_TRUE(
      folvex_engine::open_drawing_first(session, "kinds.pdf", std::nullopt, bytes, std::nullopt, start));
  auto &record = session.documents.front();
  if (early) {
    // Proves that the callback ran; without this the early run could pass while drawing late. What
    // it was told must match the record made from the full parse.
    ASSERT_TRUE(asked);
    EXPECT_EQ(asked->first, record.info.pages.front().view_width);
    EXPECT_EQ(asked->second, record.info.pages.size());
  }
  // Both runs queue the same request, so the loop below can wait for the picture in one way.
  record.pool.set_queue({first});
  std::optional<folvex_render::raster::RenderedPage> page;
  // Drawing happens outside this thread, so the result is polled. The limit of 30 seconds turns a
  // picture that never comes into a failure instead of a test that hangs.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (!page && std::chrono::steady_clock::now() < deadline) {
    page = record.pool.try_recv();
    if (!page)
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  ASSERT_TRUE(page);
  ASSERT_FALSE(page->error);
  folvex_testing::TempDir dir;
  // The second pair is the counter-check: the file without stored appearances must give a clearly
  // different picture, or the first comparison would prove nothing about them.
  for (const auto &[input, differ] : {std::pair{drawn_bytes(record), false}, std::pair{bytes, true}}) {
    SCOPED_TRACE(differ ? "file as it is" : "appearances stored");
    folvex_testing::write_file(dir / "in.pdf", *input);
    const auto out = dir / "out.ppm";
    ASSERT_EQ(folvex_testing::run_tool({"mutool", "draw", "-q", "-r", "72", "-c", "rgb", "-o",
                                        out.string(), (dir / "in.pdf").string(), "1"})
                  .exit_code,
              0);
    const std::string ppm = folvex_testing::run_tool({"cat", out.string()}).output;
    const std::size_t pixels = std::size_t{page->width} * page->height;
    // Makes sure the subtraction below can't step in front of the data.
    ASSERT_GE(ppm.size(), pixels * 3);
    ASSERT_NE(ppm.find(fmt::format("{} {}", page->width, page->height)), std::string::npos);
    // The header's length varies but the pixels come last, three bytes each, so they are found by
    // counting back from the end.
    const auto *rgb = reinterpret_cast<const std::uint8_t *>(ppm.data() + ppm.size() - pixels * 3);
    std::size_t different = 0;
    for (std::size_t i = 0; i < pixels; ++i) {
      // Red is in the lowest byte, then green, then blue; the top byte is not compared.
      const std::uint32_t ours = page->pixels[i];
      const std::uint8_t channel[3] = {static_cast<std::uint8_t>(ours), static_cast<std::uint8_t>(ours >> 8),
                                       static_cast<std::uint8_t>(ours >> 16)};
      for (int c = 0; c < 3; ++c)
        if (std::abs(int{channel[c]} - int{rgb[i * 3 + c]}) > 32) {
          // Leaves the channel loop at once, so a pixel counts once even if all three channels
          // differ.
          ++different;
          break;
        }
    }
    // A few edge pixels may differ; MuPDF's own pictures of the same comments differ widely.
    if (differ)
      EXPECT_GT(different, pixels / 1000);
    else
      EXPECT_LT(different, pixels / 1000);
  }
}

} // namespace
} // namespace folvex_engine_tests
