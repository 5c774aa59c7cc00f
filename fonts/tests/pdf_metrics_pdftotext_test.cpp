// Decoding every shown string of real pages through their fonts gives the words pdftotext
// prints. Fixtures come from ghostscript (standard fonts with their encodings, a TrueType font
// with a ToUnicode map) and pdftocairo (a Type0 font with Identity-H and a ToUnicode map), and
// from the corpus.
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <expected>
#include <map>
#include <string>
#include <vector>

#include "folvex/content/content_stream.h"
#include "folvex/content/matrix.h"
#include "folvex/content/pieces.h"
#include "folvex/cos/document.h"
#include "folvex/fonts/pdf.h"
#include "folvex/model/pages.h"
#include "folvex/testing/testing.h"

namespace {

namespace fs = std::filesystem;
using folvex_content::Matrix;
using folvex_cos::document::Document;
using folvex_cos::object::Array;
using folvex_cos::object::Dict;
using folvex_cos::object::Object;
using folvex_fonts::pdf::Metrics;
using Words = std::vector<std::string>;

// Page content runs at depth 0 and each nested form one deeper, so a Do met at depth 8 is ignored.
// This ends the recursion for a form that draws itself.
constexpr int max_form_depth = 8;

// An empty string counts as space too, because all_of is true over nothing, so a code mapped to
// empty text ends a word in show(). Only these four ASCII characters count; a no-break space stays
// in the word.
bool is_space_text(std::string_view s) {
  return std::all_of(s.begin(), s.end(),
                     [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; });
}

// Follows the text operators of a page, cutting words where the decoded text has white space or
// where the next glyph does not start where the last one ended.
class WordCollector {
 public:
  // Only a reference is kept, so the document must outlive the collector.
  explicit WordCollector(const Document& doc) : doc_(doc) {}

  // Runs one content stream from the given matrix. The text state, pen and unfinished word are
  // members and carry over between calls. The matrix and the q stack are local, so an unmatched q
  // inside a form cannot reach its caller. resources may be null.
  void run(const std::vector<folvex_cos::bytes::Buffer>& streams, const Dict* resources,
           const Matrix& ctm, int depth) {
    // The streams are joined before parsing because operands may end one stream and their operator
    // begin the next.
    const auto joined = folvex_content::Pieces::join(streams);
    const auto parsed = folvex_content::parse(joined.bytes);
    // The text state belongs to the graphics state: q and Q save and restore it with the matrix.
    struct Saved {
      // The push for q fills these fields by position. Six of them are doubles, so a changed order
      // would still compile and restore the wrong values.
      Matrix cm;
      const Metrics* font;
      double size, tc, tw, th, tl, rise;
    };
    std::vector<Saved> stack;
    Matrix cm = ctm;
    for (const auto& op : parsed.ops) {
      const std::string& o = op.operator_;
      const auto& args = op.operands;
      if (o == "q") {
        stack.push_back({cm, font_, size_, tc_, tw_, th_, tl_, rise_});
      } else if (o == "Q") {
        // A Q without a matching q is ignored.
        if (!stack.empty()) {
          const Saved& s = stack.back();
          cm = s.cm, font_ = s.font, size_ = s.size, tc_ = s.tc, tw_ = s.tw, th_ = s.th, tl_ = s.tl,
          rise_ = s.rise;
          // Popping comes last because s refers to the entry being removed.
          stack.pop_back();
        }
      } else if (o == "cm") {
        // The new matrix applies first and the old one after it. With 0.5 scaling over an identity
        // matrix, the point (144, 1200) lands at (72, 600). Operands that make no matrix leave cm
        // as it was.
        if (auto m = Matrix::from_operands(args)) cm = m->then(cm);
      } else if (o == "BT") {
        // Only the two text matrices start afresh. Font, size and spacing outlive the text object,
        // and so does the pen, so a word may continue into the next BT.
        tm_ = tlm_ = Matrix{};
      } else if (o == "Tf" && args.size() >= 2) {
        size_ = args[1].as_f64().value_or(0);
        const auto font_name = args[0].as_name();
        // Cleared first, so that an operand that is not a name leaves no font and show() then
        // skips its strings.
        font_ = nullptr;
        if (font_name) {
          // The same name can mean different fonts in a page and in a form, so the resource
          // dictionary's address is part of the key.
          const auto key = std::make_pair(resources, std::string(*font_name));
          auto it = fonts_.find(key);
          if (it == fonts_.end()) it = fonts_.emplace(key, font(resources, *font_name)).first;
          font_ = &it->second;
        }
      } else if (o == "Tc" && !args.empty()) {
        tc_ = args[0].as_f64().value_or(0);
      } else if (o == "Tw" && !args.empty()) {
        tw_ = args[0].as_f64().value_or(0);
      } else if (o == "Tz" && !args.empty()) {
        // The operand is a percentage: 50 gives 0.5, and a value that is not a number gives 1.
        th_ = args[0].as_f64().value_or(100) / 100;
      } else if (o == "TL" && !args.empty()) {
        tl_ = args[0].as_f64().value_or(0);
      } else if (o == "Ts" && !args.empty()) {
        rise_ = args[0].as_f64().value_or(0);
      } else if ((o == "Td" || o == "TD") && args.size() >= 2) {
        const double tx = args[0].as_f64().value_or(0), ty = args[1].as_f64().value_or(0);
        // TD also sets the leading: after "0 -14 TD" it is 14, and a following T* goes down by 14
        // more.
        if (o == "TD") tl_ = -ty;
        // The offset counts from the start of the current line, not from the pen, and is measured
        // in that line's own coordinates.
        tlm_ = Matrix{1, 0, 0, 1, tx, ty}.then(tlm_);
        tm_ = tlm_;
      } else if (o == "Tm") {
        // Tm replaces both matrices instead of adding to them.
        if (auto m = Matrix::from_operands(args)) tm_ = tlm_ = *m;
      } else if (o == "T*") {
        next_line();
      } else if (o == "Tj" && !args.empty()) {
        show(args.back(), cm);
      } else if (o == "'" && !args.empty()) {
        next_line();
        show(args.back(), cm);
      } else if (o == "\"" && args.size() >= 3) {
        // Word spacing comes first, then character spacing. Both stay in force after this string.
        tw_ = args[0].as_f64().value_or(0);
        tc_ = args[1].as_f64().value_or(0);
        next_line();
        show(args[2], cm);
      } else if (o == "TJ" && !args.empty()) {
        if (const Array* items = args.back().as_array()) {
          for (const Object& item : *items) {
            if (item.as_string()) {
              show(item, cm);
            } else if (auto n = item.as_f64()) {
              // Numbers are thousandths of the font size and move against the text. At size 12,
              // -250 moves 3 units forward. Only the text matrix moves, not the pen, so the next
              // glyph sees a gap of 0.25 em and begins a new word.
              advance(-*n / 1000 * size_ * th_);
            }
          }
        }
      } else if (o == "Do" && !args.empty() && args[0].as_name() && depth < max_form_depth) {
        form(resources, *args[0].as_name(), cm, depth);
      }
    }
  }

  // The last word has nothing after it to end it, so it is cut here. The list is moved out, so
  // this is called once, after the page and its annotations have run.
  Words take() {
    cut();
    return std::move(words_);
  }

 private:
  // A missing resource dictionary, font dictionary or entry gives the fallback metrics, so the
  // text is still decoded.
  Metrics font(const Dict* resources, std::string_view name) {
    auto font_dict =
        resources ? folvex_fonts::pdf::dict(doc_, resources->get("Font")) : std::nullopt;
    auto f = font_dict ? folvex_fonts::pdf::dict(doc_, (*font_dict)->get(name)) : std::nullopt;
    return f ? Metrics::from_dict(doc_, **f) : Metrics::fallback();
  }

  void form(const Dict* resources, std::string_view name, const Matrix& cm, int depth) {
    auto xobjects =
        resources ? folvex_fonts::pdf::dict(doc_, resources->get("XObject")) : std::nullopt;
    if (!xobjects) return;
    if (const Object* entry = (*xobjects)->get(name)) run_form(*entry, resources, cm, depth);
  }

 public:
  // A form XObject or an appearance stream, inside its own q and Q.
  void run_form(const Object& entry, const Dict* resources, const Matrix& cm, int depth) {
    const auto held = doc_.resolve(entry);
    // The keys of fonts_ are bare addresses. If a dictionary were freed, another could take its
    // address and be given the wrong font.
    keep_.push_back(held);  // its resources key the font records
    const auto* stream = held->as_stream();
    // Images and other XObjects show no text and are passed over.
    if (!stream || stream->dict.name("Subtype") != std::string_view("Form")) return;
    auto data = stream->decoded_within(folvex_cos::document::max_stream_limit);
    if (!data) return;
    Matrix m = cm;
    const auto matrix = folvex_fonts::pdf::nums(doc_, stream->dict.get("Matrix"));
    // The form's matrix applies before the caller's. Anything but six numbers leaves the caller's
    // matrix alone.
    if (matrix.size() == 6)
      m = Matrix{matrix[0], matrix[1], matrix[2], matrix[3], matrix[4], matrix[5]}.then(cm);
    auto own = folvex_fonts::pdf::dict(doc_, stream->dict.get("Resources"));
    // The resources may be an object of their own, which holding the stream would not keep alive.
    if (own) keep_.push_back(own->owner);
    // A BT or Tf inside the form would otherwise change the caller's text. The pen and the
    // unfinished word are not saved, so text after the form is measured from the form's last
    // glyph.
    const Matrix saved_tm = tm_, saved_tlm = tlm_;
    const Metrics* saved_font = font_;
    const double saved[] = {size_, tc_, tw_, th_, tl_, rise_};
    // A form without resources of its own uses the caller's.
    run({std::move(*data)}, own ? own->entries : resources, m, depth + 1);
    tm_ = saved_tm, tlm_ = saved_tlm, font_ = saved_font;
    size_ = saved[0], tc_ = saved[1], tw_ = saved[2], th_ = saved[3], tl_ = saved[4],
    rise_ = saved[5];
  }

 private:
  // Page coordinates grow upwards, so a positive leading moves the line down.
  void next_line() {
    tlm_ = Matrix{1, 0, 0, 1, 0, -tl_}.then(tlm_);
    tm_ = tlm_;
  }

  // The step is put before the text matrix, so it follows the baseline even when the text is
  // scaled or rotated.
  void advance(double tx) { tm_ = Matrix{1, 0, 0, 1, tx, 0}.then(tm_); }

  // Without a font nothing is decoded and neither the text matrix nor the pen moves.
  void show(const Object& string, const Matrix& cm) {
    const auto* s = string.as_string();
    if (!s || !font_) return;
    for (const auto& code : font_->codes(s->bytes)) {
      const Matrix at = Matrix{1, 0, 0, 1, 0, rise_}.then(tm_).then(cm);
      // The length of the transformed vertical unit gives the scale: size 14 under a 0.5 scale
      // counts as 7.
      const double em = size_ * std::hypot(at.c, at.d);  // the font size on the page
      // ux and uy are the direction of the baseline, of length 1. The lower bound avoids dividing
      // by zero when the matrix flattens the text.
      const double ux = at.a / std::max(std::hypot(at.a, at.b), 1e-9);
      const double uy = at.b / std::max(std::hypot(at.a, at.b), 1e-9);
      if (have_pen_) {
        // Measured against the size of the glyph before, as pdftotext does, so that a smaller
        // raised glyph (a superscript) joins the word.
        const double dx = at.e - pen_x_, dy = at.f - pen_y_;
        // The move from the pen is split along and across the baseline. For text at 30 degrees, a
        // move of (8.66, 5) is 10 along and 0 across, so rotated words hold together.
        const double along = dx * ux + dy * uy, across = -dx * uy + dy * ux;
        // After a glyph of size 12, a new word begins beyond 6 units off the baseline, 1.8 forward
        // or 6 back. Smaller moves are taken as kerning.
        if (std::fabs(across) > 0.5 * pen_em_ || along > 0.15 * pen_em_ || along < -0.5 * pen_em_) {
          cut();
        }
      }
      // A code without text adds nothing and cuts nothing, but its width still moves the pen
      // below.
      const auto text = font_->unicode.text(code.code);
      if (text && is_space_text(*text)) {
        cut();
      } else if (text) {
        word_ += *text;
      }
      // Word spacing belongs to the one-byte code 32 alone; a two-byte code of value 32 does not
      // get it.
      const bool space = code.length == 1 && code.code == 32;
      // Widths are fractions of the font size. A width of 0.5 at size 12 with character spacing 1
      // gives 7, and horizontal scaling of 0.5 makes that 3.5.
      advance((font_->width(code.code) * size_ + tc_ + (space ? tw_ : 0)) * th_);
      // The end is taken after the spacing is added, so evenly spaced-out letters leave no gap and
      // stay one word.
      const Matrix end = Matrix{1, 0, 0, 1, 0, rise_}.then(tm_).then(cm);
      pen_x_ = end.e, pen_y_ = end.f, pen_em_ = em, have_pen_ = true;
    }
  }

  // Cutting with no word begun adds nothing, so runs of spaces give no empty words. The clear is
  // needed because a moved-from string has no set content.
  void cut() {
    if (!word_.empty()) words_.push_back(std::move(word_));
    word_.clear();
  }

  const Document& doc_;
  // font_ points into this map, whose entries stay in place when others are added.
  std::map<std::pair<const Dict*, std::string>, Metrics> fonts_;
  std::vector<std::shared_ptr<const Object>> keep_;
  // tm_ places the next glyph; tlm_ is the start of the line, from which Td, TD and T* count.
  Matrix tm_, tlm_;
  const Metrics* font_ = nullptr;
  double size_ = 0, tc_ = 0, tw_ = 0, th_ = 1, tl_ = 0, rise_ = 0;
  // The end of the last glyph and its font size, in page coordinates, so they can be compared
  // across changes of matrix.
  double pen_x_ = 0, pen_y_ = 0, pen_em_ = 0;
  bool have_pen_ = false;
  // Kept between strings, so the pieces of a TJ array can join into one word.
  std::string word_;
  Words words_;
};

// A failure is returned, not reported, because the callers differ: our_words() fails the test
// while the corpus sweep skips the file.
std::expected<Document, folvex_cos::CosError> open(const fs::path& path) {
  const auto bytes = folvex_testing::read_file(path);
  return Document::open_with_stream_limit(std::make_shared<const folvex_cos::bytes::Buffer>(bytes),
                                          std::nullopt, folvex_cos::document::max_stream_limit);
}

// The words of each page (at most max_pages of them).
std::vector<Words> page_words(const Document& document, std::size_t max_pages = SIZE_MAX) {
  const Document* doc = &document;
  std::vector<Words> out;
  for (const auto& page : folvex_model::pages::pages(*doc)) {
    if (out.size() >= max_pages) break;
    std::vector<folvex_cos::bytes::Buffer> streams;
    // Contents may be one stream or an array of them. Parts that are not streams or do not decode
    // are left out, and the rest is still read.
    if (const Object* contents = page.dict.get("Contents")) {
      const auto held = doc->resolve(*contents);
      std::vector<std::shared_ptr<const Object>> parts;
      if (const Array* list = held->as_array()) {
        for (const Object& item : *list) parts.push_back(doc->resolve(item));
      } else {
        parts.push_back(held);
      }
      for (const auto& part : parts) {
        if (const auto* s = part->as_stream()) {
          if (auto data = s->decoded_within(folvex_cos::document::max_stream_limit)) {
            streams.push_back(std::move(*data));
          }
        }
      }
    }
    auto resources = folvex_fonts::pdf::dict(*doc, page.dict.get("Resources"));
    // A new collector for each page keeps the pen, the fonts and an unfinished word from crossing
    // into the next page.
    WordCollector collector(*doc);
    collector.run(streams, resources ? resources->entries : nullptr, Matrix{}, 0);
    // pdftotext also reads the normal appearances of the annotations that are not hidden.
    auto annots_held = page.dict.get("Annots") ? doc->resolve(*page.dict.get("Annots")) : nullptr;
    if (const Array* annots = annots_held ? annots_held->as_array() : nullptr) {
      for (const Object& a : *annots) {
        auto annot = folvex_fonts::pdf::dict(*doc, &a);
        // Bit value 2 is the Hidden flag. Flags of 6 are skipped, while 4 alone is read.
        if (!annot || ((*annot)->int_value("F").value_or(0) & 2)) continue;
        auto ap = folvex_fonts::pdf::dict(*doc, (*annot)->get("AP"));
        const Object* normal = ap ? (*ap)->get("N") : nullptr;
        if (!normal) continue;
        auto normal_held = doc->resolve(*normal);
        if (const Dict* states = normal_held->as_dict()) {  // appearance states: the one in /AS
          const auto state = (*annot)->name("AS");
          // normal now points into the states dictionary, which normal_held keeps alive through
          // the call below. Without a matching state nothing is drawn.
          normal = state ? states->get(*state) : nullptr;
          if (!normal) continue;
        }
        collector.run_form(*normal, nullptr, Matrix{}, 0);
      }
    }
    out.push_back(collector.take());
  }
  return out;
}

// A file that does not open gives no pages, which cannot match the other side, since
// pdftotext_words() returns at least one.
std::vector<Words> our_words(const fs::path& path) {
  auto doc = open(path);
  if (!doc) {
    ADD_FAILURE() << path << ": " << doc.error().message();
    return {};
  }
  return page_words(*doc);
}

// The words pdftotext -raw prints, page by page.
std::vector<Words> pdftotext_words(const fs::path& path) {
  const auto r =
      folvex_testing::run_tool({"pdftotext", "-raw", "-enc", "UTF-8", path.string(), "-"});
  EXPECT_EQ(r.exit_code, 0) << path;
  std::vector<Words> pages(1);
  std::string word;
  const auto cut = [&] {
    if (!word.empty()) pages.back().push_back(std::move(word));
    word.clear();
  };
  for (char c : r.output) {
    // A form feed ends each page. The output "a b\fc\f" gives {a, b}, {c} and an empty page, which
    // is dropped at the end. A lone blank page is kept.
    if (c == '\f') {
      cut();
      pages.emplace_back();
    } else if (c == ' ' || c == '\n' || c == '\r' || c == '\t') {
      cut();
    } else {
      word.push_back(c);
    }
  }
  cut();
  if (pages.size() > 1 && pages.back().empty()) pages.pop_back();  // after the last form feed
  return pages;
}

void expect_same_words(const fs::path& path) {
  SCOPED_TRACE(path.string());
  const std::vector<Words> ours = our_words(path);
  const std::vector<Words> theirs = pdftotext_words(path);
  // The assertion leaves the function here, so the loop can index both lists with p.
  ASSERT_EQ(ours.size(), theirs.size());
  std::size_t total = 0;
  for (std::size_t p = 0; p < ours.size(); ++p) {
    SCOPED_TRACE(fmt::format("page {}", p + 1));
    Words a = ours[p], b = theirs[p];
    // Order on the page is not compared; set_difference needs sorted input. It respects counts: a
    // word found three times here and twice there is reported once.
    std::sort(a.begin(), a.end());
    std::sort(b.begin(), b.end());
    Words only_ours, only_theirs;
    std::set_difference(a.begin(), a.end(), b.begin(), b.end(), std::back_inserter(only_ours));
    std::set_difference(b.begin(), b.end(), a.begin(), a.end(), std::back_inserter(only_theirs));
    EXPECT_TRUE(only_ours.empty() && only_theirs.empty())
        << "only ours: " << fmt::format("{}", fmt::join(only_ours, " | "))
        << "\nonly pdftotext: " << fmt::format("{}", fmt::join(only_theirs, " | "));
    total += b.size();
  }
  // Two empty results would agree, so a fixture without text must fail here.
  EXPECT_GT(total, 0u) << "the fixture shows no text";
}

class GeneratedFixtures : public ::testing::Test {
 protected:
  fs::path make_pdf(std::string_view name, std::string_view postscript) {
    const fs::path ps = dir_ / fmt::format("{}.ps", name);
    const fs::path pdf = dir_ / fmt::format("{}.pdf", name);
    folvex_testing::write_file(ps, postscript);
    // FONTPATH lets ghostscript find the DejaVu fonts that the scripts ask for by name.
    const auto r = folvex_testing::run_tool(
        {"gs", "-q", "-dNOPAUSE", "-dBATCH", "-dSAFER", "-sDEVICE=pdfwrite",
         "-sFONTPATH=/usr/share/fonts/truetype/dejavu", "-sOutputFile=" + pdf.string(),
         ps.string()},
        true);
    EXPECT_EQ(r.exit_code, 0) << r.output;
    return pdf;
  }

  folvex_testing::TempDir dir_;
};

TEST_F(GeneratedFixtures, StandardFontsWithTheirEncodings) {
  ASSERT_TRUE(folvex_testing::require_tool("gs"));
  ASSERT_TRUE(folvex_testing::require_tool("pdftotext"));
  // The raw string leaves \351 and the like for PostScript to read as character codes, which the
  // re-encoded Helvetica turns into accented letters. The second page tries a page break and
  // scaled and rotated text.
  const auto pdf = make_pdf("standard", R"(%!PS
/Helvetica findfont 12 scalefont setfont
72 700 moveto (Hello world, the quick brown fox; don't panic!) show
72 684 moveto (Numbers 0123456789 and [brackets] {braces} @ # $ % & * +) show
/Times-Roman findfont 11 scalefont setfont
72 660 moveto (Times "quoted" text with `grave' quotes and a hyphen-ated word.) show
/Courier findfont 10 scalefont setfont
72 640 moveto (Courier  monospaced   spacing) show
/Helvetica-Bold findfont 9 scalefont setfont
72 620 moveto 1 0 (slightly spaced letters) ashow
72 604 moveto 0 0 32 (wide word spacing here) widthshow
/ISOHelvetica /Helvetica findfont dup length dict begin
  {1 index /FID ne {def} {pop pop} ifelse} forall
  /Encoding ISOLatin1Encoding def currentdict end definefont pop
/ISOHelvetica findfont 12 scalefont setfont
72 580 moveto (Caf\351 na\357ve \374ber stra\337e \251 \260 \275 \327 \367) show
showpage
/Times-Italic findfont 14 scalefont setfont
72 700 moveto (A second page in italics.) show
gsave 0.5 0.5 scale 144 1200 moveto (Scaled text) show grestore
gsave 300 300 translate 30 rotate 0 0 moveto (Rotated words too) show grestore
showpage
)");
  expect_same_words(pdf);
}

TEST_F(GeneratedFixtures, TrueTypeAndType0FontsWithToUnicodeMaps) {
  ASSERT_TRUE(folvex_testing::require_tool("gs"));
  ASSERT_TRUE(folvex_testing::require_tool("pdftotext"));
  ASSERT_TRUE(folvex_testing::require_tool("pdftocairo"));
  // glyphshow picks glyphs by name, which reaches Greek and Cyrillic letters that the plain
  // strings do not.
  const auto pdf = make_pdf("truetype", R"(%!PS
/DejaVuSans findfont 14 scalefont setfont
72 700 moveto (Plain words in a TrueType font) show
72 680 moveto /alpha glyphshow /beta glyphshow /gamma glyphshow ( ) show /Delta glyphshow /epsilon glyphshow
72 660 moveto /Zeta glyphshow /eta glyphshow /theta glyphshow ( and ) show /Omega glyphshow
72 640 moveto /afii10017 glyphshow /afii10018 glyphshow /afii10019 glyphshow
/DejaVuSerif findfont 12 scalefont setfont
72 620 moveto (Serif line with digits 42) show
showpage
)");
  expect_same_words(pdf);
  // pdftocairo writes the non-Latin glyphs as a Type0 font with Identity-H and a ToUnicode map.
  const fs::path cairo = dir_ / "cairo.pdf";
  ASSERT_EQ(
      folvex_testing::run_tool({"pdftocairo", "-pdf", pdf.string(), cairo.string()}).exit_code, 0);
  const auto fonts = folvex_testing::run_tool({"pdffonts", cairo.string()});
  // Without this check the second comparison could pass on a file that holds no Type0 font.
  ASSERT_NE(fonts.output.find("Identity-H"), std::string::npos) << fonts.output;
  expect_same_words(cairo);
}

TEST(CorpusText, FontsWithToUnicodeMapsOrStandardEncodings) {
  ASSERT_TRUE(folvex_testing::require_tool("pdftotext"));
  for (const char* name : {
           "qpdf/lin9.pdf",              // standard Type1 fonts, WinAnsiEncoding
           "qpdf/digitally-signed.pdf",  // embedded Type1C and Helvetica
           "safedocs/Unicode-passwords/baseline/unicode-test.pdf",  // CID Type0C, ToUnicode
           "safedocs/Miscellaneous-Targeted-Test-PDFs/utf16LE-test.pdf",
           "safedocs/CompactedSyntax/CompactedPDFSyntaxMatrix.pdf",  // TrueType and CID TrueType
           "safedocs/CompactedSyntax/CompactedPDFSyntaxTest.pdf",
           "qpdf/minimal-signed-restrictions-removed.pdf",  // CID TrueType fonts in annotations
           "safedocs/Miscellaneous-Targeted-Test-PDFs/PatternTextInsideText.pdf",
           "safedocs/Miscellaneous-Targeted-Test-PDFs/LinkAnnot-appearances.pdf",
           "safedocs/Dialects/Dialect-ContentStreams.pdf",
       }) {
    // A failed assertion inside only leaves that call, so the remaining files are still compared.
    expect_same_words(folvex_testing::corpus_dir() / name);
  }
}

// Every font of every corpus file that opens: reading its pages does no harm (the sanitizers
// watch), and each character the font can encode decodes back to itself.
TEST(CorpusText, EveryCorpusFontDecodesWhatItEncodes) {
  constexpr std::size_t max_pages = 40;  // per file, to bound the run
  constexpr std::size_t max_chars = 64;  // characters tried per font
  std::size_t fonts_tried = 0, characters_tried = 0;
  for (const fs::path& path : folvex_testing::corpus_pdfs()) {
    SCOPED_TRACE(path.string());
    auto doc = open(path);
    if (!doc) continue;  // damaged beyond opening, or protected by a password
    // The words are dropped; the walk itself is what is being exercised.
    page_words(*doc, max_pages);
    std::size_t page_count = 0;
    for (const auto& page : folvex_model::pages::pages(*doc)) {
      if (++page_count > max_pages) break;
      auto resources = folvex_fonts::pdf::dict(*doc, page.dict.get("Resources"));
      auto fonts =
          resources ? folvex_fonts::pdf::dict(*doc, (*resources)->get("Font")) : std::nullopt;
      if (!fonts) continue;
      for (const auto& entry : (*fonts)->iter()) {
        auto font = folvex_fonts::pdf::dict(*doc, &entry.value);
        if (!font) continue;
        const Metrics m = Metrics::from_dict(*doc, **font);
        // A font listed by several pages is counted once for each of them.
        ++fonts_tried;
        // Characters the font's maps name, from its lowest codes up.
        std::vector<std::string> chars;
        // Skips codes without text and repeated text, and stops collecting at max_chars.
        const auto add = [&](std::uint32_t code) {
          const auto text = m.unicode.text(code);
          if (text && !text->empty() && chars.size() < max_chars &&
              std::find(chars.begin(), chars.end(), *text) == chars.end()) {
            chars.push_back(*text);
          }
        };
        for (std::uint32_t code = 0; code < 256; ++code) add(code);
        for (const auto& r : m.unicode.ranges) {
          // Takes at most 16 codes from each range: 0x100 to 0x1FF gives 0x100 to 0x10F.
          for (std::uint64_t code = r.low; code <= r.high && code < r.low + 16u; ++code) add(code);
        }
        for (const auto& [code, single] : m.unicode.single_map) add(code);
        for (const std::string& c : chars) {
          SCOPED_TRACE(fmt::format("{} {}", entry.key, c));
          // Text that the font cannot encode is passed over, not failed.
          if (const auto bytes = m.encode(c)) {
            ++characters_tried;
            // The text is compared, not the code, so several codes may share one character.
            EXPECT_EQ(m.decode(*bytes), c);
          }
        }
      }
    }
  }
  // These floors keep the test from passing when few files open or encode() mostly refuses.
  EXPECT_GT(fonts_tried, 100u);
  EXPECT_GT(characters_tried, 5000u);
}

}  // namespace
