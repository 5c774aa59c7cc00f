// Redaction of a real file through the session: ImageMagick makes two pictures, reportlab a
// two-page document with text, a drawing, a Flate picture, a JPEG, a form drawn on both pages, a
// link and a field; marks are placed on the words pdftotext finds and on parts of the rest, page 1
// is applied and then page 2, and the saves are checked by qpdf, pdftotext and mutool.
#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "edit_test_support.h"
#include "folvex/cos/writer.h"
#include "folvex/engine/session.h"
#include "folvex/model/pages.h"
#include "folvex/testing/pnm.h"

namespace folvex_engine_tests {
namespace {

namespace fs = std::filesystem;
using namespace folvex_engine;
using namespace folvex_engine::edits;
using folvex_cos::object::Array;
using folvex_cos::object::Dict;
using folvex_cos::object::Object;
using folvex_testing::run_tool;

constexpr const char *make_document = R"(
import sys
from reportlab import rl_config
rl_config.useA85 = 0
from reportlab.pdfgen import canvas
from reportlab.pdfbase import pdfmetrics
from reportlab.pdfbase.ttfonts import TTFont
pdfmetrics.registerFont(TTFont("Sans", "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"))
d = sys.argv[1]
c = canvas.Canvas(d + "/made.pdf", pagesize=(400, 400))
c.beginForm("logo", lowerx=0, lowery=0, upperx=60, uppery=30)
c.setFillColorRGB(0, 0.6, 0)
c.rect(0, 0, 60, 30, stroke=0, fill=1)
c.setFillColorRGB(0, 0, 0)
c.setFont("Helvetica", 9)
c.drawString(4, 10, "Formword")
c.endForm()
c.setFont("Sans", 14)
c.drawString(40, 350, "Secretword visible")
c.drawString(40, 320, "Openword stays")
c.setFillColorRGB(0, 0, 1)
c.rect(200, 300, 120, 60, stroke=0, fill=1)
c.drawImage(d + "/photo.png", 40, 150, 120, 80)
c.drawImage(d + "/photo.jpg", 220, 150, 120, 80)
c.saveState()
c.translate(40, 60)
c.doForm("logo")
c.restoreState()
c.linkURL("https://example.com/", (200, 60, 300, 90))
c.acroForm.textfield(name="who", x=200, y=100, width=100, height=20, value="Fieldword")
c.showPage()
c.setFont("Sans", 14)
c.drawString(40, 350, "Secondpage Hiddenword")
c.saveState()
c.translate(40, 60)
c.doForm("logo")
c.restoreState()
c.showPage()
c.save()
)";

constexpr double page_size = 400;

struct Box {
  double x0, y0, x1, y1;
};

struct Word {
  std::size_t page;
  std::string text;
  Box box; // in page space (y up)
};

std::vector<Word> words_of(const std::string &path) {
  const auto xhtml = run_tool({"pdftotext", "-bbox", path, "-"}).output;
  std::vector<Word> out;
  std::size_t page = 0;
  const std::regex token(
      R"re(<page |<word xMin="([0-9.]+)" yMin="([0-9.]+)" xMax="([0-9.]+)" yMax="([0-9.]+)">([^<]*)</word>)re");
  for (std::sregex_iterator it(xhtml.begin(), xhtml.end(), token), end; it != end; ++it) {
    const auto &m = *it;
    if (m.str(0) == "<page ") {
      ++page;
      continue;
    }
    out.push_back({page - 1,
                   m.str(5),
                   {std::stod(m.str(1)), page_size - std::stod(m.str(4)), std::stod(m.str(3)),
                    page_size - std::stod(m.str(2))}});
  }
  return out;
}

Box word_box(const std::vector<Word> &words, std::string_view text) {
  for (const auto &w : words)
    if (w.text == text)
      return w.box;
  ADD_FAILURE() << "no word " << text;
  return {};
}

struct Fixture {
  folvex_testing::TempDir dir;
  std::string input;
  std::vector<std::vector<Box>> marks{2};  // per page
  std::vector<std::string> picture_chunks; // raw bytes of the pictures on page 1
};

// The reportlab file with Redact annotations (black fill) and a thumbnail on each page.
void add_marks(Fixture &f, const std::string &made) {
  const auto bytes =
      std::make_shared<const folvex_cos::bytes::Buffer>(folvex_testing::read_file(made));
  auto doc = folvex_cos::document::Document::open_with_stream_limit(
      bytes, std::nullopt, folvex_cos::document::max_stream_limit);
  ASSERT_TRUE(doc);
  const auto pages = folvex_model::pages::pages(*doc);
  ASSERT_EQ(pages.size(), 2u);
  for (std::size_t p = 0; p < 2; ++p) {
    Object page = *doc->get(pages[p].id.num);
    Dict &dict = *page.as_dict_mut();
    Array annots;
    if (const auto *old = dict.get("Annots")) {
      const auto list = doc->resolve(*old);
      annots = *list->as_array();
    }
    for (const Box &b : f.marks[p]) {
      Dict mark;
      mark.set("Type", Object::name("Annot"));
      mark.set("Subtype", Object::name("Redact"));
      mark.set("Rect", Object(Array{Object(b.x0), Object(b.y0), Object(b.x1), Object(b.y1)}));
      mark.set("IC", Object(Array{Object(0), Object(0), Object(0)}));
      annots.emplace_back(doc->add(Object(std::move(mark))));
    }
    dict.set("Annots", Object(std::move(annots)));
    const std::string thumb = "thumb";
    dict.set("Thumb", Object(doc->add(Object(folvex_cos::object::Stream::from_raw(
                          Dict{}, std::span(reinterpret_cast<const std::uint8_t *>(thumb.data()),
                                            thumb.size()))))));
    doc->set(pages[p].id.num, pages[p].id.gen, std::move(page));
    if (p == 0) {
      // The raw data of the page's pictures, which must not survive in the saved file.
      const auto res = doc->resolve(*pages[0].dict.get("Resources"));
      const auto xobjects_object = doc->resolve(*res->as_dict()->get("XObject"));
      const auto *xobjects = xobjects_object->as_dict();
      for (const auto &e : xobjects->iter()) {
        const auto x = doc->resolve(e.value);
        if (x->as_stream() && x->as_stream()->dict.name("Subtype") == "Image") {
          const auto raw = x->as_stream()->data.view();
          f.picture_chunks.emplace_back(raw.begin() + raw.size() / 2,
                                        raw.begin() + raw.size() / 2 + 48);
        }
      }
    }
  }
  const auto written = folvex_cos::writer::write_full(*doc, {});
  ASSERT_TRUE(written);
  f.input = (f.dir / "input.pdf").string();
  folvex_testing::write_file(f.input, *written);
}

std::unique_ptr<Fixture> fixture() {
  auto f = std::make_unique<Fixture>();
  const std::string d = f->dir.path().string();
  EXPECT_EQ(
      run_tool({"convert", "-size", "120x80", "gradient:red-yellow", d + "/photo.png"}).exit_code,
      0);
  EXPECT_EQ(run_tool({"convert", "-size", "120x80", "gradient:navy-white", "-quality", "90",
                      d + "/photo.jpg"})
                .exit_code,
            0);
  EXPECT_EQ(run_tool({"/usr/bin/python3", "-c", make_document, d}).exit_code, 0);
  const auto words = words_of(d + "/made.pdf");
  const Box secret = word_box(words, "Secretword"), hidden = word_box(words, "Hiddenword");
  f->marks[0] = {{secret.x0 - 1, secret.y0 - 1, secret.x1 + 1, secret.y1 + 1},
                 {260, 290, 340, 370}, // the right half of the drawing
                 {40, 150, 100, 190},  // the lower left of the Flate picture
                 {280, 190, 340, 230}, // the upper right of the JPEG
                 {35, 55, 105, 95},    // the form, whole
                 {190, 55, 215, 125}}; // over the link and the field
  f->marks[1] = {{hidden.x0 - 1, hidden.y0 - 1, hidden.x1 + 1, hidden.y1 + 1}};
  add_marks(*f, d + "/made.pdf");
  return f;
}

// A save as qpdf rewrites it with a fixed identifier and without its modification date, which
// each save stamps anew: two saves of the same state give the same text.
std::string settled(const folvex_cos::bytes::Buffer &bytes, const fs::path &scratch) {
  folvex_testing::write_file(scratch, bytes);
  const auto qdf =
      run_tool({"qpdf", "--qdf", "--object-streams=disable", "--static-id", scratch.string(), "-"})
          .output;
  EXPECT_FALSE(qdf.empty());
  return std::regex_replace(qdf, std::regex("/ModDate \\([^)]*\\)"), "");
}

folvex_testing::Rgb draw(const std::string &pdf, int page, const fs::path &out) {
  const auto drawn = run_tool({"mutool", "draw", "-q", "-r", "72", "-c", "rgb", "-o", out.string(),
                               pdf, std::to_string(page)});
  EXPECT_EQ(drawn.exit_code, 0) << pdf;
  const auto bytes = folvex_testing::read_file(out);
  return folvex_testing::read_pnm(std::string(bytes.begin(), bytes.end()));
}

// Whether the pixel (column, row) lies within one of the boxes widened by 1 point.
bool near_a_mark(const std::vector<Box> &marks, int column, int row) {
  const double x0 = column, x1 = column + 1.0, y0 = page_size - row - 1, y1 = page_size - row;
  for (const Box &m : marks)
    if (x1 > m.x0 - 1 && x0 < m.x1 + 1 && y1 > m.y0 - 1 && y0 < m.y1 + 1)
      return true;
  return false;
}

TEST(RedactRealFile, MarkedContentGoesEverythingElseStaysAndUndoGivesBackEachSave) {
  for (const char *tool : {"convert", "mutool", "pdftotext", "qpdf"})
    ASSERT_TRUE(folvex_testing::require_tool(tool));
  const auto f = fixture();
  Session session;
  const auto input =
      std::make_shared<const folvex_cos::bytes::Buffer>(folvex_testing::read_file(f->input));
  const DocId id = open_bytes(session, input);
  EXPECT_EQ(session.find(id)->redaction_marks(), 7u);

  const auto before_bytes = session.save_bytes(id);
  ASSERT_TRUE(before_bytes);
  const auto applied_first = session.apply(id, ApplyRedactions{std::vector<std::uint64_t>{0}});
  ASSERT_TRUE(applied_first) << applied_first.error().message();
  EXPECT_EQ(session.find(id)->redaction_marks(), 1u);
  const auto first_bytes = session.save_bytes(id);
  ASSERT_TRUE(first_bytes);
  const auto applied_second = session.apply(id, ApplyRedactions{std::vector<std::uint64_t>{1}});
  ASSERT_TRUE(applied_second) << applied_second.error().message();
  EXPECT_EQ(session.find(id)->redaction_marks(), 0u);
  const auto saved = save_checked(session, id);
  // FOLVEX_KEEP_REDACTED=DIR keeps the input and the saved file for a look at a failure.
  if (const char *keep = std::getenv("FOLVEX_KEEP_REDACTED")) {
    fs::copy_file(f->input, fs::path(keep) / "input.pdf", fs::copy_options::overwrite_existing);
    fs::copy_file(saved->path, fs::path(keep) / "saved.pdf", fs::copy_options::overwrite_existing);
  }

  // No word whose centre lies under a mark; the others are all there.
  std::vector<std::string> kept;
  for (const auto &w : words_of(saved->path)) {
    const double cx = (w.box.x0 + w.box.x1) / 2, cy = (w.box.y0 + w.box.y1) / 2;
    for (const Box &m : f->marks[w.page])
      EXPECT_FALSE(cx > m.x0 && cx < m.x1 && cy > m.y0 && cy < m.y1) << w.text;
    kept.push_back(std::to_string(w.page) + w.text);
  }
  for (const char *word : {"0visible", "0Openword", "0stays", "1Secondpage", "1Formword"})
    EXPECT_NE(std::find(kept.begin(), kept.end(), word), kept.end()) << word;
  for (const char *word : {"0Secretword", "1Hiddenword", "0Formword"})
    EXPECT_EQ(std::find(kept.begin(), kept.end(), word), kept.end()) << word;

  // Pixel for pixel the same outside the marks widened by 1 point; black inside them.
  for (int page = 1; page <= 2; ++page) {
    SCOPED_TRACE(page);
    const auto before = draw(f->input, page, f->dir / "before.pnm");
    const auto after = draw(saved->path, page, f->dir / "after.pnm");
    ASSERT_EQ(before.width, after.width);
    ASSERT_EQ(before.height, after.height);
    const auto &marks = f->marks[page - 1];
    // The field's widget goes with its field, which a mark overlaps; a JPEG under a mark is
    // removed whole, its pixels being beyond clearing.
    const std::vector<Box> gone = page == 1
                                      ? std::vector<Box>{{200, 100, 300, 120}, {220, 150, 340, 230}}
                                      : std::vector<Box>{};
    int differing = 0;
    for (int y = 0; y < before.height; ++y)
      for (int x = 0; x < before.width; ++x)
        if (!near_a_mark(marks, x, y) && !near_a_mark(gone, x, y) &&
            std::memcmp(before.at(x, y), after.at(x, y), 3) != 0)
          ++differing;
    EXPECT_EQ(differing, 0);
    for (const Box &m : marks) {
      const int cx = static_cast<int>((m.x0 + m.x1) / 2),
                cy = static_cast<int>(page_size - (m.y0 + m.y1) / 2);
      const auto *px = after.at(cx, cy);
      EXPECT_LT(px[0] + px[1] + px[2], 30) << cx << "," << cy;
    }
  }

  // The whole file was rewritten: none of the removed words or picture bytes is left in it.
  const auto qdf = run_tool({"qpdf", "--qdf", "--object-streams=disable", saved->path, "-"}).output;
  ASSERT_FALSE(qdf.empty());
  for (const char *word : {"Secretword", "Hiddenword", "Fieldword"})
    EXPECT_EQ(qdf.find(word), std::string::npos) << word;
  const auto saved_bytes = folvex_testing::read_file(saved->path);
  const std::string saved_text(saved_bytes.begin(), saved_bytes.end());
  ASSERT_EQ(f->picture_chunks.size(), 2u);
  for (const auto &chunk : f->picture_chunks) {
    EXPECT_EQ(saved_text.find(chunk), std::string::npos);
    EXPECT_EQ(qdf.find(chunk), std::string::npos);
  }
  EXPECT_EQ(qdf.find("/Subtype /Redact"), std::string::npos);
  EXPECT_EQ(qdf.find("/Subtype /Link"), std::string::npos);
  EXPECT_EQ(qdf.find("/Subtype /Widget"), std::string::npos);
  EXPECT_EQ(qdf.find("/Thumb"), std::string::npos);

  // Undo gives back each earlier save byte for byte.
  ASSERT_TRUE(session.undo(id));
  const auto undone_once = session.save_bytes(id);
  ASSERT_TRUE(undone_once);
  EXPECT_EQ(settled(**undone_once, f->dir / "a.pdf"), settled(**first_bytes, f->dir / "b.pdf"));
  ASSERT_TRUE(session.undo(id));
  const auto undone_twice = session.save_bytes(id);
  ASSERT_TRUE(undone_twice);
  EXPECT_EQ(**undone_twice, **before_bytes); // unedited: the file itself
  EXPECT_EQ(session.find(id)->redaction_marks(), 7u);
}

} // namespace
} // namespace folvex_engine_tests
