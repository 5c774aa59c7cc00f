// The PDF values of the XFA writers, and pages built from them read by qpdf, pdffonts and mutool.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include <fmt/format.h>

#include "folvex/cos/serialize.h"
#include "folvex/testing/pnm.h"
#include "folvex/testing/testing.h"
#include "folvex/xfa/pdf.h"

namespace {

namespace xp = folvex_xfa::pdf;
namespace cos = folvex_cos::object;
using folvex_testing::run_tool;

// Runs the object through the library's own serializer, so the expected strings below pin the
// exact bytes, spacing included. The same text is also spliced into the hand-written page objects
// further down.
std::string pdf_text(const cos::Object &o) {
  folvex_cos::bytes::Buffer out;
  folvex_cos::writer::serialize(o, out);
  return {out.begin(), out.end()};
}

// Keeps the order in which the dictionary yields its entries, so comparing with a vector checks
// the order of the keys as well as their presence.
std::vector<std::string> keys(const cos::Dict &d) {
  std::vector<std::string> out;
  for (const auto &e : d.iter())
    out.push_back(e.key);
  return out;
}

TEST(XfaPdfValues, NumbersColoursAndStateNames) {
  struct NumberCase {
    double x;
    const char *text;
  };
  // Numbers carry at most three decimals and no trailing zeros: 0.00049 rounds to 0, 0.0005 up to
  // 0.001. A negative that rounds to zero must lose its sign, as -0.0004 does. PDF has no exponent
  // notation, so 1e20 is written out in full, and it has no NaN or infinity either, so both become
  // 0.
  const NumberCase numbers[] = {
      {0.00049, "0"},    {0.0005, "0.001"},   {1e20, "100000000000000000000"},
      {std::nan(""), "0"}, {1.0 / 3, "0.333"}, {-0.0004, "0"},
      {-0.0006, "-0.001"}, {12.5, "12.5"},    {10, "10"},
      {0.1234, "0.123"}, {-2.0004, "-2"},     {std::numeric_limits<double>::infinity(), "0"},
  };
  for (const auto &c : numbers)
    EXPECT_EQ(xp::n(c.x), c.text) << c.x;
  EXPECT_EQ(xp::rgb({1, 0.5, 1.0 / 3}), "1 0.5 0.333");

  struct StateCase {
    const char *value, *name;
  };
  // Surrounding white space is trimmed before the name is judged, so " Off\t" counts as "Off".
  // "Off" is PDF's name for the unchecked state and cannot serve as an on state; it becomes "Yes",
  // as does an empty value, while "off" stays because case matters. Delimiters and control
  // characters turn into one underscore apiece, and the two-byte no-break space into a single one.
  // The split literal keeps the hex escapes from swallowing the letters b and c.
  const StateCase states[] = {
      {"two words", "two_words"}, {"a/b", "a_b"},   {"   ", "Yes"},        {"", "Yes"},
      {"Off", "Yes"},             {"off", "off"},   {" Off\t", "Yes"},     {"(x)[y]<z>{w}%#", "_x__y__z__w___"},
      {"caf\xC3\xA9", "caf\xC3\xA9"}, {"a\xC2\xA0" "b\x7f" "c", "a_b_c"}, {"\xE2\x80\x83tab\x01", "tab_"},
  };
  for (const auto &c : states)
    EXPECT_EQ(xp::state_name(c.value), c.name) << c.value;
}

TEST(XfaPdfValues, DictionariesAndEmptyForm) {
  const auto font = xp::standard_font("Times-Bold");
  EXPECT_EQ(keys(font), (std::vector<std::string>{"Type", "Subtype", "BaseFont", "Encoding"}));
  EXPECT_EQ(pdf_text(cos::Object(font)),
            "<</Type /Font/Subtype /Type1/BaseFont /Times-Bold/Encoding /WinAnsiEncoding>>");

  const std::string script = "AFDate_FormatEx(\"dd.mm.yyyy\");";
  const auto action = xp::js_action(script);
  EXPECT_EQ(keys(action), (std::vector<std::string>{"S", "JS"}));
  EXPECT_EQ(action.name("S"), "JavaScript");
  ASSERT_TRUE(action.get("JS")->as_string());
  // Compares the string's own bytes rather than its serialized form, so the parentheses and quotes
  // in the script have to survive unchanged, however the writer would escape them.
  EXPECT_EQ(action.get("JS")->as_string()->bytes, script);

  auto doc = folvex_cos::document::Document::new_empty();
  const auto a = xp::empty_form(doc, 0, 0);
  // A second form in the same document must get an object of its own; a shared reference would
  // give both the same box.
  const auto b = xp::empty_form(doc, 12.5, 7);
  EXPECT_NE(a, b);
  const auto form = doc.get(b.num);
  ASSERT_TRUE(form && form->as_stream());
  EXPECT_EQ(form->as_stream()->dict.name("Subtype"), "Form");
  const auto *box = form->as_stream()->dict.get("BBox")->as_array();
  ASSERT_TRUE(box && box->size() == 4);
  // The box entries are reals even where the value is whole, yet 0 and 7 are still written without
  // a decimal point, as the next check shows.
  for (const auto &v : *box)
    EXPECT_EQ(v.kind(), cos::Object::Kind::Real);
  EXPECT_EQ(pdf_text(cos::Object(*box)), "[0 0 12.5 7]");
  // An empty stream may be held as no buffer at all or as a range of zero length; both count.
  EXPECT_TRUE(form->as_stream()->data.buffer == nullptr ||
              form->as_stream()->data.end == form->as_stream()->data.start);
  EXPECT_TRUE(doc.get(a.num));
}

// A page whose resources are the twelve standard fonts, each drawing its own name, and a check
// box whose on state is named for "é".
TEST(XfaPdfValues, StandardFontPageAndStateNameReadBack) {
  if (!folvex_testing::require_tool("qpdf") || !folvex_testing::require_tool("pdffonts"))
    return;
  cos::Dict fonts;
  std::string content = "BT\n";
  // Baselines run down from 760 in steps of 20. Twelve fonts end at 760 - 11 * 20 = 540, well
  // inside the 792-point page.
  double y = 760;
  for (const auto &f : xp::standard_fonts) {
    fonts.set(f.resource, cos::Object(xp::standard_font(f.base)));
    content += fmt::format("/{} 12 Tf 1 0 0 1 40 {} Tm ({}) Tj\n", f.resource, xp::n(y), f.base);
    y -= 20;
  }
  content += "ET\n";
  cos::Dict resources;
  resources.set("Font", cos::Object(fonts));
  // One string serves as the key in the normal appearances, as /V and as /AS. The three must
  // agree, or the box would select a state that has no appearance.
  const std::string on = xp::state_name("\xC3\xA9");
  cos::Dict normal;
  // Both states point at the same empty form, object 6 of the list below, since the names are
  // under test and not the drawing.
  normal.set(on, cos::Object(cos::ObjRef{6, 0}));
  normal.set("Off", cos::Object(cos::ObjRef{6, 0}));
  cos::Dict ap;
  ap.set("N", cos::Object(normal));
  // The references inside these bodies are typed by hand, so the numbers on the left have to stay
  // in step with them. Object 5 is field and widget in one, which is why it stands in both /Fields
  // and /Annots.
  const std::string pdf = folvex_testing::pdf_with_objects({
      {1, "<< /Type /Catalog /Pages 2 0 R /AcroForm << /Fields [5 0 R] >> >>"},
      {2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>"},
      {3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 4 0 R /Resources " +
              pdf_text(cos::Object(resources)) + " /Annots [5 0 R] >>"},
      {4, fmt::format("<< /Length {} >>\nstream\n{}\nendstream", content.size(), content)},
      {5, "<< /Type /Annot /Subtype /Widget /FT /Btn /T (box) /Rect [40 40 60 60] /P 3 0 R /V " +
              pdf_text(cos::Object::name(on)) + " /AS " + pdf_text(cos::Object::name(on)) +
              " /AP " + pdf_text(cos::Object(ap)) + " >>"},
      {6, "<< /Type /XObject /Subtype /Form /BBox [0 0 20 20] /Length 0 >>\nstream\n\nendstream"},
  });
  EXPECT_NE(pdf.find("/#C3#A9"), std::string::npos); // written escaped
  folvex_testing::TempDir dir;
  const auto file = dir / "fonts.pdf";
  folvex_testing::write_file(file, pdf);
  const auto check = run_tool({"qpdf", "--check", file.string()});
  EXPECT_EQ(check.exit_code, 0) << check.output;

  const auto listed = run_tool({"pdffonts", file.string()}).output;
  for (const auto &f : xp::standard_fonts) {
    SCOPED_TRACE(f.base);
    // The line feed before and the space after the name make it match a whole first column;
    // without the space, Helvetica would also match the row of Helvetica-Bold.
    const auto at = listed.find(std::string("\n") + f.base + " ");
    ASSERT_NE(at, std::string::npos) << listed;
    // Cuts out the row without its line feeds: with one at 100 and the next at 180, it takes 79
    // characters from 101.
    const std::string row = listed.substr(at + 1, listed.find('\n', at + 1) - at - 1);
    EXPECT_NE(row.find("Type 1"), std::string::npos) << row;
    EXPECT_NE(row.find("WinAnsi"), std::string::npos) << row;
  }
  // qpdf prints names decoded in this JSON, so the escaped name must come back as the two UTF-8
  // bytes it was made from.
  const auto json = run_tool({"qpdf", "--json=2", "--json-key=qpdf", file.string()}).output;
  EXPECT_NE(json.find("\"/AS\": \"/\xC3\xA9\""), std::string::npos) << json;
}

// An Adobe CMYK JPEG stores its samples inverted; the decode array puts them right.
TEST(XfaPdfValues, AdobeCmykJpegDrawsCyanWithTheDecodeArray) {
  if (!folvex_testing::require_tool("convert") || !folvex_testing::require_tool("mutool"))
    return;
  folvex_testing::TempDir dir;
  ASSERT_EQ(run_tool({"convert", "-size", "16x16", "xc:cyan", "-colorspace", "CMYK",
                      (dir / "cyan.jpg").string()})
                .exit_code,
            0);
  const auto jpeg = folvex_testing::read_file(dir / "cyan.jpg");
  const auto info = xp::jpeg_info(jpeg);
  // The comparison below means something only for a four-component JPEG with the Adobe marker, so
  // the converter's output is checked first.
  ASSERT_TRUE(info && info->components == 4 && info->adobe);
  // Draws the JPEG over a whole page and returns the colour of the middle pixel. The two calls
  // differ in nothing but the decode array, which maps sample 0 to 1 and 255 to 0.
  const auto centre = [&](bool decode_array) {
    const std::string image =
        fmt::format("<< /Type /XObject /Subtype /Image /Width {} /Height {} /ColorSpace "
                    "/DeviceCMYK /BitsPerComponent 8 /Filter /DCTDecode {}/Length {} >>\nstream\n",
                    info->width, info->height, decode_array ? "/Decode [1 0 1 0 1 0 1 0] " : "",
                    jpeg.size()) +
        std::string(jpeg.begin(), jpeg.end()) + "\nendstream";
    const std::string draw = "q 100 0 0 100 0 0 cm /Im1 Do Q";
    const std::string pdf = folvex_testing::pdf_with_objects({
        {1, "<< /Type /Catalog /Pages 2 0 R >>"},
        {2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>"},
        {3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 100 100] /Contents 4 0 R /Resources "
            "<< /XObject << /Im1 5 0 R >> >> >>"},
        {4, fmt::format("<< /Length {} >>\nstream\n{}\nendstream", draw.size(), draw)},
        {5, image},
    });
    const auto file = dir / "page.pdf";
    folvex_testing::write_file(file, pdf);
    const auto out = dir / "page.pnm";
    // At 72 dots per inch a point is a pixel, so the 100-point page must come out 100 pixels wide.
    EXPECT_EQ(run_tool({"mutool", "draw", "-q", "-r", "72", "-c", "rgb", "-o", out.string(), file.string()})
                  .exit_code,
              0);
    const auto rgb = folvex_testing::read_pnm(
        [&] { const auto b = folvex_testing::read_file(out); return std::string(b.begin(), b.end()); }());
    EXPECT_EQ(rgb.width, 100);
    // ASSERT macros need a void function, so a wrong size is reported through a marker of -1,
    // which the lower bounds below reject.
    if (rgb.width != 100)
      return std::array<int, 3>{-1, -1, -1};
    const auto *px = rgb.at(50, 50);
    return std::array<int, 3>{px[0], px[1], px[2]};
  };
  const auto cyan = centre(true);
  EXPECT_GE(cyan[0], 0);
  // The limits are loose because the conversion from CMYK need not give a pure 0, 255, 255.
  EXPECT_LT(cyan[0], 60);
  EXPECT_GT(cyan[1], 180);
  EXPECT_GT(cyan[2], 180);
  // Full cyan is stored as about 0, 255, 255, 255. Read without the array, that is no cyan and
  // full magenta, yellow and black.
  const auto plain = centre(false);
  EXPECT_GE(plain[0], 0);
  EXPECT_LT(plain[0] + plain[1] + plain[2], 150); // near black
}

} // namespace
