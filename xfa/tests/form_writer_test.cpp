// The laid-out form written into fixture documents and saved, each result read back by outside
// tools: qpdf, pdfinfo, pdftotext and MuPDF's scripting and renderer.
#include <gtest/gtest.h>

#include <set>

#include <fmt/format.h>

#include "folvex/cos/base64.h"
#include "folvex/cos/writer.h"
#include "folvex/platform/json.h"
#include "folvex/xfa/data.h"
#include "folvex/xfa/form_writer.h"
#include "folvex/xfa/parse.h"
#include "xfa_fixture.h"

namespace {

namespace xl = folvex_xfa::layout;
namespace json = folvex_platform::json;
using folvex_testing::run_tool;

// Runs ImageMagick's convert with the output path as the last argument, so the extension of the
// name picks the file format. The picture stays on disk in the directory under that name, and the
// order form test later hashes cmyk.jpg there to compare it with what the PDF records.
std::string pictures_b64(const folvex_testing::TempDir &dir, const std::string &name,
                         const std::vector<std::string> &convert_args) {
  std::vector<std::string> argv = {"convert"};
  argv.insert(argv.end(), convert_args.begin(), convert_args.end());
  argv.push_back((dir / name).string());
  const auto run = run_tool(argv, true);
  EXPECT_EQ(run.exit_code, 0) << run.output;
  return folvex_cos::base64::encode(folvex_testing::read_file(dir / name));
}

// Each member is the base64 text of a whole picture file, ready to stand inside an image element.
struct Pictures {
  std::string cmyk, alpha, opaque, bmp;
};

// Every picture stands for a different path through the writer: a CMYK JPEG, a PNG forced to carry
// an alpha channel (color-type 6), a PNG forced to plain RGB (color-type 2), and a BMP, a format
// the writer leaves out with a warning. The initialisers fill Pictures by position, so their order
// must follow its members.
Pictures make_pictures(const folvex_testing::TempDir &dir) {
  return {pictures_b64(dir, "cmyk.jpg", {"-size", "40x20", "xc:blue", "-colorspace", "CMYK"}),
          pictures_b64(dir, "alpha.png", {"-size", "40x20", "xc:rgba(255,0,0,0.5)", "-define",
                                          "png:color-type=6"}),
          pictures_b64(dir, "opaque.png", {"-size", "40x20", "xc:rgb(0,128,0)", "-define",
                                           "png:color-type=2"}),
          pictures_b64(dir, "x.bmp", {"-size", "4x4", "xc:red", "-type", "TrueColor"})};
}

// The geometry is raw attribute text and goes into the tag unescaped, so the caller writes its own
// quotes. The name matters beyond the template: the writer's warnings quote it, and the raster
// check finds the translucent picture by it.
std::string image(std::string_view name, std::string_view geometry, std::string_view type,
                  std::string_view b64) {
  return fmt::format("<draw name=\"{}\" {}><value><image contentType=\"{}\">{}</image></value>"
                     "</draw>",
                     name, geometry, type, b64);
}

// The two spans refer to fields by id, so the footer only works in a template that also has fields
// with the ids pn and pc. In the order form those are hidden fields whose ready scripts compute
// the page number and the page count.
std::string footer(double y) {
  return fmt::format(
      "<draw name=\"foot\" x=\"36\" y=\"{}\" w=\"300\" h=\"20\"><font typeface=\"Helvetica\"/>"
      "<value><exData contentType=\"text/html\"><body xmlns=\"http://www.w3.org/1999/xhtml\" "
      "xmlns:xfa=\"http://www.xfa.org/schema/xfa-data/1.0/\"><p>Page <span xfa:embed=\"#pn\"/> "
      "of <span xfa:embed=\"#pc\"/></p></body></exData></value></draw>",
      y);
}

// The order form: two page areas, a logo on every page, a table of rows from the data, and a
// field of every kind.
std::string order_form(const Pictures &p) {
  // The same JPEG under the same name is placed once for each page area, because the areas differ
  // in size: 500 + 40 fits a page 612 wide but not one 500 wide, where 400 + 40 does. Sharing the
  // bytes lets the test ask for a single image object across all pages.
  const std::string logo = image("logo", "x=\"500\" y=\"740\" w=\"40\" h=\"20\"", "image/jpeg",
                                 p.cmyk);
  const std::string logo_rest = image("logo", "x=\"400\" y=\"650\" w=\"40\" h=\"20\"",
                                      "image/jpeg", p.cmyk);
  const std::string field_font = "<font typeface=\"Helvetica\" size=\"10pt\"/>";
  // The placeholders are filled strictly by position: the logo and footer of First, the footer and
  // logo of Rest, five fonts for customer to when, four picture draws, the bitmap of the unnamed
  // draw, and two fonts for the row. The arguments are all strings, so a swapped pair still
  // compiles and only puts content in the wrong place. The doubled braces around the date picture
  // come out as single ones.
  return fmt::format(
      "<xdp:xdp xmlns:xdp=\"http://ns.adobe.com/xdp/\"><template xmlns=\"http://www.xfa.org/"
      "schema/xfa-template/3.3/\"><subform name=\"form1\" layout=\"tb\">"
      "<pageSet><pageArea name=\"First\"><occur max=\"1\"/><medium short=\"612\" long=\"792\"/>"
      "<contentArea x=\"36\" y=\"36\" w=\"540\" h=\"680\"/>{}{}</pageArea>"
      "<pageArea name=\"Rest\"><medium short=\"500\" long=\"700\"/><contentArea x=\"36\" "
      "y=\"36\" w=\"428\" h=\"590\"/>{}{}</pageArea></pageSet>"
      "<field name=\"pn\" id=\"pn\" presence=\"hidden\"><event activity=\"ready\"><script>"
      "this.rawValue = xfa.layout.page(this)</script></event></field>"
      "<field name=\"pc\" id=\"pc\" presence=\"hidden\"><event activity=\"ready\"><script>"
      "this.rawValue = xfa.layout.pageCount()</script></event></field>"
      "<draw name=\"title\" w=\"540\" h=\"20\"><font typeface=\"Helvetica\" size=\"14pt\"/>"
      "<value><text>Order form</text></value></draw>"
      "<field name=\"customer\" w=\"300\" h=\"20\">{}<caption reserve=\"60\"><value><text>"
      "Customer</text></value></caption><ui><textEdit/></ui></field>"
      "<field name=\"secret\" w=\"200\" h=\"20\">{}<ui><passwordEdit/></ui></field>"
      "<field name=\"colours\" w=\"200\" h=\"40\">{}<ui><choiceList open=\"multiSelect\" "
      "commitOn=\"exit\"/></ui><items><text>a</text><text>b</text><text>c</text></items></field>"
      "<field name=\"agree\" w=\"100\" h=\"14\">{}<ui><checkButton/></ui><items><text>Y</text>"
      "<text>N</text></items></field>"
      "<exclGroup name=\"size\" layout=\"tb\"><field name=\"s1\" w=\"100\" h=\"14\"><ui>"
      "<checkButton/></ui></field><field name=\"s2\" w=\"100\" h=\"14\"><ui><checkButton/></ui>"
      "</field></exclGroup>"
      "<field name=\"when\" w=\"150\" h=\"20\">{}<ui><dateTimeEdit/><picture>date{{MM/DD/YYYY}}"
      "</picture></ui></field>"
      "<field name=\"print\" w=\"80\" h=\"20\"><ui><button/></ui><caption><value><text>Print"
      "</text></value></caption><event activity=\"click\"><script>xfa.host.print(1)</script>"
      "</event></field>"
      "<field name=\"total\" w=\"80\" h=\"20\"><ui><button/></ui><caption><value><text>Add"
      "</text></value></caption><event activity=\"click\"><script>form1.t.rawValue = 1; "
      "form1.u.rawValue = 2</script></event></field>"
      "<field name=\"sig\" w=\"200\" h=\"30\"><ui><signature/></ui></field>"
      "<draw name=\"box\" w=\"200\" h=\"40\"><border><edge thickness=\"2pt\"><color "
      "value=\"0,0,0\"/></edge><fill><color value=\"255,255,0\"/></fill></border></draw>"
      "{}{}{}{}"
      "<draw w=\"20\" h=\"20\"><value><image contentType=\"image/bmp\">{}</image></value>"
      "</draw><field name=\"code\" w=\"100\" h=\"20\"><ui><barcode/></ui><value><text>123"
      "</text></value></field>"
      "<subform name=\"rows\" layout=\"table\" columnWidths=\"200 200\">"
      "<subform name=\"row\" layout=\"row\"><occur max=\"-1\"/>"
      "<field name=\"item\" h=\"120\">{}</field><field name=\"qty\" h=\"120\">{}</field>"
      "</subform></subform>"
      "</subform></template></xdp:xdp>",
      logo, footer(760), footer(670), logo_rest, field_font, field_font, field_font, field_font,
      field_font, image("pic", "w=\"80\" h=\"40\"", "image/png", p.alpha),
      image("green", "w=\"80\" h=\"40\"", "image/png", p.opaque),
      image("bitmap", "w=\"20\" h=\"20\"", "image/bmp", p.bmp),
      // A JPEG whose segments end before any frame header.
      image("broken", "w=\"20\" h=\"20\"", "image/jpeg",
            folvex_cos::base64::encode(std::vector<std::uint8_t>{0xFF, 0xD8, 0xFF, 0xE0, 0x00,
                                                                 0x10, 'J', 'F', 'I', 'F'})),
      p.bmp, field_font, field_font);
}

// The values are picked for what must happen to them on the way. The colours hold an empty line
// and a repeated b, the ISO date has to come out through the field's picture as 03/05/2024, and
// size 2 has to select a radio button. The quantity is the row number plus one, so the last row
// reads item 49 and 50.
std::string order_data() {
  std::string rows;
  for (int i = 0; i < 50; ++i)
    rows += fmt::format("<row><item>item {}</item><qty>{}</qty></row>", i, i + 1);
  return "<xfa:datasets xmlns:xfa=\"http://www.xfa.org/schema/xfa-data/1.0/\"><xfa:data><form1>"
         "<customer>Ada</customer><colours>b\n\na\nb</colours><agree>Y</agree><size>2</size>"
         "<when>2024-03-05</when><rows>" +
         rows + "</rows></form1></xfa:data></xfa:datasets>";
}

// A fixture document with a placeholder page, and the form written into it and saved.
struct Rendered {
  // The laid-out form is kept beside the file made from it, so that a test can compare the
  // layout's own coordinates and counts with what the tools read from the PDF.
  xl::Form form;
  folvex_xfa::pdf::Written written;
  std::filesystem::path pdf;
};

// Goes the whole way from template text to saved file: write and open the fixture, parse, lay out,
// write the form into the open document, then save. The template is parsed from packet_text, not
// from the fixture's packet, so callers pass the same text in both. The input remains as
// name.in.pdf next to the result name.pdf, and the signature test goes back to it. Without
// datasets the layout gets a null data pointer.
Rendered render(const folvex_testing::TempDir &dir, const std::string &name,
                const std::string &spec, const std::string &packet_text,
                const std::optional<std::string> &datasets) {
  const auto fixture = xfa_fixture::write(dir, name + ".in.pdf", spec);
  auto doc = xfa_fixture::open(fixture.pdf);
  auto parsed = folvex_xfa::parse::parse(packet_text);
  EXPECT_TRUE(parsed) << (parsed ? "" : parsed.error().message());
  std::optional<folvex_xfa::data::DataNode> data;
  if (datasets)
    data = folvex_xfa::data::parse_datasets(*datasets);
  auto form = xl::layout(parsed->form, data ? &*data : nullptr);
  EXPECT_TRUE(form) << (form ? "" : form.error().message());
  auto written = folvex_xfa::pdf::write_form(doc, *form);
  EXPECT_TRUE(written) << (written ? "" : written.error().message());
  // Saving has to follow write_form, which changes the document in memory; the bytes produced here
  // are what every outside tool then reads.
  const auto bytes = folvex_cos::writer::write_incremental(doc, {});
  EXPECT_TRUE(bytes);
  Rendered out{std::move(*form), written ? std::move(*written) : folvex_xfa::pdf::Written{},
               dir / (name + ".pdf")};
  folvex_testing::write_file(out.pdf, std::vector<std::uint8_t>(bytes->begin(), bytes->end()));
  return out;
}

// The extra text lands directly after the packets array inside the outer object, so it must be
// empty or begin with a comma. It is an argument and not part of the format string, so braces in
// it, such as {page}, pass through unchanged, while the braces written here have to be doubled.
std::string spec_with(std::string_view template_text, std::string_view extra = "") {
  return fmt::format("{{\"packets\": [{{\"name\": \"template\", \"text\": {}}}]{}}}",
                     xfa_fixture::quoted(template_text), extra);
}

// `qpdf --json=2`: object key ("obj:5 0 R") to its value or stream dictionary.
std::map<std::string, json::Value> objects_of(const std::filesystem::path &pdf) {
  const auto run = run_tool({"qpdf", "--json=2", "--json-stream-data=none", pdf.string()}, true);
  EXPECT_EQ(run.exit_code, 0) << pdf << run.output.substr(0, 400);
  auto value = json::parse(run.output, 256);
  EXPECT_TRUE(value);
  std::map<std::string, json::Value> out;
  if (!value)
    return out;
  // In qpdf's version 2 JSON the "qpdf" array holds a header first and the map of objects second,
  // hence index 1. Its strings also carry their kind: names begin with a slash, text with "u:",
  // and references read "5 0 R". That is why the expected values in these tests look like "u:Ada"
  // or "/Image".
  const auto *list = value->find("qpdf")->array();
  for (const auto &[key, entry] : *(*list)[1].object()) {
    if (const auto *v = entry.find("value"))
      out[key] = *v;
    else if (const auto *s = entry.find("stream"))
      out[key] = *s->find("dict");
  }
  return out;
}

// A reference "5 0 R" becomes "obj:5 0 R", the key used by objects_of. Null and values that are
// not strings give an empty key, which matches no object.
std::string ref_key(const json::Value *ref) {
  return ref && ref->string() ? "obj:" + *ref->string() : "";
}

// Follows one reference, so callers can treat direct and indirect dictionaries or arrays alike. A
// null stays null. A string is taken as a reference, so a plain name or text gives null here; such
// values are read with str instead.
const json::Value *at(const std::map<std::string, json::Value> &objects, const json::Value *v) {
  if (v && v->string()) {
    const auto it = objects.find(ref_key(v));
    return it == objects.end() ? nullptr : &it->second;
  }
  return v;
}

// A missing entry and one that is not a string both read as empty, which lets the tests compare an
// optional entry without checking for it first.
std::string str(const json::Value *v) { return v && v->string() ? *v->string() : ""; }

// The catalog's AcroForm dictionary.
const json::Value *acroform(const std::map<std::string, json::Value> &objects,
                            const std::filesystem::path &pdf) {
  // The catalog's reference is cut from the printed trailer. "/Root " is six characters long, so
  // the text from root + 6 up to and including the next " R" is the reference: for "/Root 1 0 R"
  // starting at 10, " R" is found at 17, and 17 + 2 - 10 - 6 = 3 characters would be too few, so
  // the search position counts from the space before R, at 19, giving the five of "1 0 R".
  const auto run = run_tool({"qpdf", "--show-object=trailer", pdf.string()});
  const auto root = run.output.find("/Root ");
  if (root == std::string::npos)
    return nullptr;
  const auto end = run.output.find(" R", root);
  const auto catalog = objects.find("obj:" + run.output.substr(root + 6, end + 2 - root - 6));
  return catalog == objects.end() ? nullptr : at(objects, catalog->second.find("/AcroForm"));
}

struct Pixel {
  int r = 0, g = 0, b = 0;
};

// One page drawn at 72 dots per inch by MuPDF, as rows of RGB pixels.
struct Raster {
  // At 72 dots per inch one pixel is one point, and the rows run from the top down as the layout's
  // y does, so layout coordinates index the picture directly. The point must lie inside the page.
  // In a page 612 wide, pixel (3, 2) starts at byte (2 * 612 + 3) * 3 = 3681.
  int width = 0, height = 0;
  std::vector<std::uint8_t> rgb;
  Pixel at(double x, double y) const {
    const int px = static_cast<int>(x), py = static_cast<int>(y);
    const std::size_t o = (static_cast<std::size_t>(py) * width + px) * 3;
    return {rgb[o], rgb[o + 1], rgb[o + 2]};
  }
};

Raster draw_page(const folvex_testing::TempDir &dir, const std::filesystem::path &pdf, int page) {
  const auto out = dir / fmt::format("page{}.ppm", page);
  const auto run = run_tool({"mutool", "draw", "-r", "72", "-o", out.string(), pdf.string(),
                             std::to_string(page)},
                            true);
  EXPECT_EQ(run.exit_code, 0) << run.output;
  const auto bytes = folvex_testing::read_file(out);
  Raster r;
  // Reads the header of a binary PPM. Starting at 2 steps over the magic "P6"; the loop then
  // collects three decimal numbers, the width, the height and the largest sample value, skipping
  // the white space before each.
  std::size_t p = 2;
  int fields[3] = {};
  for (int k = 0; k < 3; ++k) {
    while (p < bytes.size() && std::isspace(bytes[p]))
      ++p;
    while (p < bytes.size() && std::isdigit(bytes[p]))
      fields[k] = fields[k] * 10 + (bytes[p++] - '0');
  }
  r.width = fields[0];
  r.height = fields[1];
  // Exactly one white space byte stands between the last header number and the pixels, hence p +
  // 1. Skipping more would be wrong, since a pixel byte may have the value of a space or a
  // newline.
  r.rgb.assign(bytes.begin() + static_cast<long>(p + 1), bytes.end());
  return r;
}

// Keeps the order of the page's items, which the widget comparison relies on. The pointers lead
// into the page itself, so they hold only as long as the form they came from.
template <typename T> std::vector<const T *> all_of(const xl::Page &page) {
  std::vector<const T *> out;
  for (const auto &item : page.items)
    if (const auto *t = std::get_if<T>(&item.kind))
      out.push_back(t);
  return out;
}

TEST(XfaFormWriter, OrderFormReadsBackThroughOutsideTools) {
  folvex_testing::TempDir dir;
  const Pictures pictures = make_pictures(dir);
  const std::string text = order_form(pictures);
  const auto r = render(dir, "order", spec_with(text), text, order_data());
  const std::size_t pages = r.form.pages.size();
  // Fifty rows of 120 points need 6000 points of height. The first page offers at most 680 and
  // each later one 590, so the table alone runs past ten pages and the repeated page area is
  // really exercised.
  ASSERT_GE(pages, 10u);

  const auto check = run_tool({"qpdf", "--check", r.pdf.string()});
  EXPECT_EQ(check.exit_code, 0) << check.output;
  EXPECT_NE(check.output.find("No syntax or stream encoding errors"), std::string::npos);

  const auto info = run_tool({"pdfinfo", "-f", "1", "-l", "2", r.pdf.string()});
  EXPECT_NE(info.output.find(fmt::format("Pages:           {}", pages)), std::string::npos)
      << info.output;
  // The First page area may occur only once, so page 2 must already have the size of Rest.
  EXPECT_NE(info.output.find("Page    1 size:  612 x 792 pts"), std::string::npos) << info.output;
  EXPECT_NE(info.output.find("Page    2 size:  500 x 700 pts"), std::string::npos) << info.output;

  const auto shown = run_tool({"pdftotext", "-layout", r.pdf.string(), "-"});
  const auto title = shown.output.find("Order form");
  const auto caption = shown.output.find("Customer");
  ASSERT_NE(title, std::string::npos);
  ASSERT_NE(caption, std::string::npos);
  EXPECT_LT(title, caption);
  // A footer reading "Page 2 of" the right total shows that both embedded fields were resolved for
  // that page. The last data row, looked for next, shows that no rows were lost at the page
  // breaks.
  EXPECT_NE(shown.output.find(fmt::format("Page 2 of {}", pages)), std::string::npos);
  EXPECT_NE(shown.output.find("item 49"), std::string::npos);

  // MuPDF sees every widget, of the kind and value written, where the layout put it.
  const auto script = dir / "widgets.js";
  folvex_testing::write_file(
      script, "var doc = new PDFDocument(scriptArgs[0]);\n"
              "for (var i = 0; i < doc.countPages(); ++i) {\n"
              "  var ws = doc.loadPage(i).getWidgets();\n"
              "  for (var k = 0; k < ws.length; ++k) {\n"
              "    var r = ws[k].getRect();\n"
              "    print(i + '|' + ws[k].getFieldType() + '|' + ws[k].getValue() + '|' +\n"
              "          r[0].toFixed(2) + ' ' + r[1].toFixed(2) + ' ' + r[2].toFixed(2) + ' ' +\n"
              "          r[3].toFixed(2));\n"
              "  }\n"
              "}\n");
  const auto listed = run_tool({"mutool", "run", script.string(), r.pdf.string()}, true);
  ASSERT_EQ(listed.exit_code, 0) << listed.output;
  // Built with the same order and two decimals as the script's output, so the comparison covers
  // position, number and sequence of the widgets at once. Both sides measure from the top left
  // corner of the page, so no flip of y is needed here.
  std::vector<std::string> expected;
  for (std::size_t i = 0; i < pages; ++i)
    for (const auto *w : all_of<xl::Widget>(r.form.pages[i]))
      expected.push_back(fmt::format("{:.2f} {:.2f} {:.2f} {:.2f}", w->x, w->y, w->x + w->width,
                                     w->y + w->height));
  std::vector<std::string> rects;
  std::map<std::string, std::string> type_of; // rectangle → "type|value"
  // Takes one line at a time; a last line without a newline ends at the end of the output, and at
  // then passes the size and stops the loop. From "0|text|Ada|36.00 56.00 336.00 76.00" come the
  // rectangle after the last bar and "text|Ada" between the first and last bars. The page number
  // belongs to the key because rows on different pages can share a rectangle.
  for (std::size_t at = 0; at < listed.output.size();) {
    auto end = listed.output.find('\n', at);
    if (end == std::string::npos)
      end = listed.output.size();
    const std::string line = listed.output.substr(at, end - at);
    at = end + 1;
    const auto last = line.rfind('|');
    if (last == std::string::npos)
      continue;
    rects.push_back(line.substr(last + 1));
    type_of[line.substr(0, line.find('|')) + " " + line.substr(last + 1)] =
        line.substr(line.find('|') + 1, last - line.find('|') - 1);
  }
  EXPECT_EQ(rects, expected);
  std::multiset<std::string> kinds;
  for (const auto &[where, kind] : type_of)
    kinds.insert(kind);
  // The expected pairs cover the data after its conversion: the date in the form of its picture,
  // the radio button with its value 2, and the first item and last quantity of the table. Buttons
  // and the unsigned signature report an empty value.
  for (const char *k : {"text|Ada", "text|03/05/2024", "checkbox|Y", "radiobutton|2",
                        "button|", "signature|", "text|item 0", "text|50"})
    EXPECT_TRUE(kinds.contains(k)) << k << "\n" << listed.output;
  EXPECT_EQ(r.written.fields, r.form.field_count - 1); // the two radio kids share one field

  // The objects as qpdf reads them.
  const auto objects = objects_of(r.pdf);
  std::map<std::string, std::set<std::string>> image_names; // image → names pages give it
  std::map<std::string, int> image_pages;
  std::set<std::string> names;
  bool print_named = false, click_marked = false;
  for (const auto &[key, dict] : objects) {
    // Both the resources and their XObject dictionary may be direct or references, so each goes
    // through at. The maps are keyed by the image's object, not its name, so one picture used
    // under several names is still counted as one.
    if (str(dict.find("/Type")) == "/Page")
      if (const auto *x = at(objects, at(objects, dict.find("/Resources"))->find("/XObject")))
        for (const auto &[name, ref] : *x->object()) {
          image_names[ref_key(&ref)].insert(name);
          ++image_pages[ref_key(&ref)];
        }
    if (const auto *t = dict.find("/T"); t && dict.find("/QvSom")) {
      EXPECT_TRUE(names.insert(str(t)).second) << "two fields named " << str(t);
    }
    // The script xfa.host.print(1) must have become the PDF's own named Print action, on the print
    // button. The flag is assigned on every match, so a later match on another field would turn it
    // false again.
    if (const auto *a = at(objects, dict.find("/A")); a && str(a->find("/N")) == "/Print")
      print_named = str(dict.find("/T")) == "u:print";
    // The button that sets two fields has no such action to stand for it. It must carry the
    // /QvXfaClick mark instead, and no /A at all.
    if (const auto *click = dict.find("/QvXfaClick"); click && click->boolean() && *click->boolean())
      click_marked = dict.find("/A") == nullptr && str(dict.find("/T")) == "u:total";
  }
  EXPECT_TRUE(print_named);
  EXPECT_TRUE(click_marked);
  int images = 0, masks = 0;
  for (const auto &[key, dict] : objects) {
    // A soft mask is an image object too. Asking for the hash entry keeps masks out of the count,
    // so that the three expected below are the pictures themselves.
    if (str(dict.find("/Subtype")) != "/Image" || !dict.find("/QvXfaSHA256"))
      continue;
    ++images;
    const std::string space = str(dict.find("/ColorSpace"));
    const bool cmyk = space == "/DeviceCMYK";
    // /Decode must be there for the CMYK picture and absent for the others. Such an array can turn
    // round inverted ink values, which CMYK JPEGs commonly hold.
    EXPECT_EQ(dict.find("/Decode") != nullptr, cmyk) << key;
    masks += dict.find("/SMask") != nullptr;
    EXPECT_FALSE(cmyk && dict.find("/SMask")) << key;
    if (cmyk) {
      EXPECT_EQ(image_pages[key], static_cast<int>(pages)); // one object drawn from every page
      EXPECT_GE(image_names[key].size(), 2u);                // under the names of its places
      // The tool prints the digest first, and a SHA-256 digest is 64 hex digits. A match shows
      // that the recorded hash is that of the picture file itself, not of its base64 text.
      const auto sum = run_tool({"sha256sum", (dir / "cmyk.jpg").string()});
      EXPECT_EQ(str(dict.find("/QvXfaSHA256")), "u:" + sum.output.substr(0, 64));
    }
  }
  EXPECT_EQ(images, 3); // the logo, the two PNG pictures; the bitmap is left out
  EXPECT_EQ(masks, 1);  // the translucent PNG only

  const auto *form = acroform(objects, r.pdf);
  ASSERT_NE(form, nullptr);
  EXPECT_EQ(str(form->find("/DA")), "u:/Helv 0 Tf 0 g");
  const auto *fonts = at(objects, at(objects, form->find("/DR"))->find("/Font"));
  ASSERT_NE(fonts, nullptr);
  EXPECT_EQ(fonts->object()->size(), 13u);
  const auto *record = form->find("/QvXfaLayout");
  ASSERT_NE(record, nullptr);
  EXPECT_EQ(record->find("/Pages")->number(), static_cast<double>(pages));
  EXPECT_EQ(record->find("/Fields")->number(), static_cast<double>(r.written.fields));
  // Compared as a whole list, so the wording, the order and the number of warnings all count. The
  // unnamed draw holds the same bitmap as the one called bitmap, and its warning says "a picture"
  // where the other gives the name.
  std::vector<std::string> warnings;
  for (const auto &w : *record->find("/Warnings")->array())
    warnings.push_back(str(&w));
  // The layout's warnings first, then the writer's, each once.
  EXPECT_EQ(warnings, (std::vector<std::string>{
                          "u:barcode fields show their value as text, not as bars",
                          "u:a bitmap image is not a JPEG, PNG or GIF and is left out",
                          "u:a broken image is not a readable JPEG and is left out",
                          "u:a picture image is not a JPEG, PNG or GIF and is left out"}));

  // The box's fill and border, and the translucent red picture over white, where laid out.
  const Raster first = draw_page(dir, r.pdf, 1);
  // The box is found by its colour: 255,255,0 in the template is red 1 and blue 0 in the layout,
  // where the components run from 0 to 1.
  const xl::FilledRect *fill = nullptr;
  for (const auto *f : all_of<xl::FilledRect>(r.form.pages[0]))
    if (f->fill.b == 0 && f->fill.r == 1)
      fill = f;
  ASSERT_NE(fill, nullptr);
  const Pixel inside = first.at(fill->x + fill->w / 2, fill->y + fill->h / 2);
  EXPECT_GT(inside.r, 240);
  EXPECT_GT(inside.g, 240);
  EXPECT_LT(inside.b, 20);
  // Half a point below the top of the fill still lies within the 2 point black edge, so a dark
  // pixel here means the edge was painted over the fill and not under it.
  const Pixel edge = first.at(fill->x + fill->w / 2, fill->y + 0.5);
  EXPECT_LT(edge.r + edge.g + edge.b, 60);
  const xl::ImageItem *pic = nullptr;
  for (const auto *i : all_of<xl::ImageItem>(r.form.pages[0]))
    if (i->name == "pic")
      pic = i;
  ASSERT_NE(pic, nullptr);
  // Half transparent red over white leaves red at 255 and brings green and blue to about 0.5 * 255
  // = 127. Were the mask lost, green would be near 0 and fall below the lower limit; the wide
  // range leaves room for rounding and colour conversion.
  const Pixel red = first.at(pic->x + pic->w / 2, pic->y + pic->h / 2);
  EXPECT_GT(red.r, 240);
  EXPECT_GT(red.g, 90);
  EXPECT_LT(red.g, 170);
  EXPECT_NEAR(red.g, red.b, 10);
}

// A form of one page whose field stands at a known place, in a page without margins.
std::string small_form(std::string_view body, std::string_view root_layout = "position") {
  // The content area starts at 0,0 and fills the page, so with the default layout a field's x and
  // y are its place on the page.
  return fmt::format(
      "<xdp:xdp xmlns:xdp=\"http://ns.adobe.com/xdp/\"><template xmlns=\"http://www.xfa.org/"
      "schema/xfa-template/3.3/\"><subform name=\"form1\" layout=\"{}\"><pageSet><pageArea>"
      "<medium short=\"612\" long=\"792\"/><contentArea x=\"0\" y=\"0\" w=\"612\" "
      "h=\"792\"/></pageArea></pageSet>{}</subform></template></xdp:xdp>",
      root_layout, body);
}

// `qpdf --show-object` of the field whose /T is the text (keys sorted, objects written whole).
std::string shown_field(const std::map<std::string, json::Value> &objects,
                        const std::filesystem::path &pdf, std::string_view title) {
  for (const auto &[key, dict] : objects)
    if (str(dict.find("/T")) == fmt::format("u:{}", title)) {
      // A key such as "obj:12 0 R" gives "12": the four characters of "obj:" are dropped and the
      // text stops at the first space.
      const std::string number = key.substr(4, key.find(' ') - 4);
      return run_tool({"qpdf", "--show-object=" + number, pdf.string()}).output;
    }
  ADD_FAILURE() << "no field " << title;
  return {};
}

TEST(XfaFormWriter, WidgetEntriesAsWritten) {
  folvex_testing::TempDir dir;
  const std::string text = small_form(
      "<field name=\"at\" x=\"36\" y=\"100\" w=\"200\" h=\"20\"><value><text "
      "maxChars=\"250000\">x</text></value></field>"
      "<field name=\"list\" x=\"36\" y=\"200\" w=\"200\" h=\"60\"><ui><choiceList "
      "open=\"multiSelect\"/></ui><items><text>a</text><text>b</text><text>c</text></items>"
      "</field>"
      "<field name=\"one\" x=\"36\" y=\"300\" w=\"200\" h=\"60\"><ui><choiceList "
      "open=\"multiSelect\"/></ui><items><text>a</text><text>b</text></items></field>"
      "<field name=\"box\" x=\"36\" y=\"400\" w=\"12\" h=\"12\"><ui><checkButton/></ui>"
      "<items><text>a b/c</text></items></field>");
  const std::string data =
      "<xfa:datasets xmlns:xfa=\"http://www.xfa.org/schema/xfa-data/1.0/\"><xfa:data><form1>"
      "<list>b\n\na\nb</list><one>b</one><box>a b/c</box></form1></xfa:data></xfa:datasets>";
  const auto r = render(dir, "small", spec_with(text), text, data);
  EXPECT_EQ(run_tool({"qpdf", "--check", r.pdf.string()}).exit_code, 0);
  const auto objects = objects_of(r.pdf);
  const std::string at = shown_field(objects, r.pdf, "at");
  // PDF measures from the bottom of the page, so y is flipped: 792 - 100 - 20 = 672 for the lower
  // edge and 692 for the upper, while x runs from 36 to 36 + 200 = 236.
  EXPECT_NE(at.find("/Rect [ 36 672 236 692 ]"), std::string::npos) << at;
  // The template asks for 250000 characters and 100000 is written, so the length is held to an
  // upper limit.
  EXPECT_NE(at.find("/MaxLen 100000"), std::string::npos) << at;
  EXPECT_NE(at.find("/BS << /S /S /W 0 >>"), std::string::npos) << at;
  EXPECT_NE(at.find("/DA (/Cour 10 Tf 0 0 0 rg)"), std::string::npos) << at;
  const std::string list = shown_field(objects, r.pdf, "list");
  // The layout keeps each chosen value once; the writer takes the lines it is given.
  EXPECT_NE(list.find("/V [ (b) (a) ]"), std::string::npos) << list;
  // /V keeps the order of the choices, b before a, while /I lists option positions in ascending
  // order: a is 0 and b is 1.
  EXPECT_NE(list.find("/I [ 0 1 ]"), std::string::npos) << list;
  // 2097152 is 2 to the power 21, the flag by which PDF allows several selections in a choice
  // field.
  EXPECT_NE(list.find("/Ff 2097152"), std::string::npos) << list;
  const std::string one = shown_field(objects, r.pdf, "one");
  // A single chosen value is written as a plain string, even though the field allows several.
  EXPECT_NE(one.find("/V (b)"), std::string::npos) << one;
  // An appearance state is a PDF name, so the space and the slash in "a b/c" become underscores.
  // The real value survives in /QvItems, followed by the off value, which is empty because the
  // template gives only one item.
  const std::string box = shown_field(objects, r.pdf, "box");
  EXPECT_NE(box.find("/AS /a_b_c"), std::string::npos) << box;
  EXPECT_NE(box.find("/N << /Off"), std::string::npos) << box;
  EXPECT_NE(box.find("/QvItems [ (a b/c) () ]"), std::string::npos) << box;
}

// Feeds widgets straight to the emitter, so repeated lines arrive without the layout having
// removed them. In the first case the empty line and the carriage return vanish, b stays twice in
// /V, and its position appears once in /I. The value z matches no option, so it is kept without
// any /I, and a lone newline gives an empty array.
TEST(XfaFormWriter, ChoiceValuesKeepTheirLinesAndListPositions) {
  struct Case {
    const char *value;
    const char *v;
    const char *i; // "" when absent
  } cases[] = {
      {"b\n\na\r\nb", "/V [ (b) (a) (b) ]", "/I [ 0 1 ]"},
      {"b", "/V (b)", "/I [ 1 ]"},
      {"z", "/V (z)", ""},
      {"\n", "/V [ ]", ""},
  };
  folvex_testing::TempDir dir;
  for (const auto &c : cases) {
    SCOPED_TRACE(c.value);
    auto doc = folvex_cos::document::Document::new_empty();
    folvex_xfa::pdf::Emitter e{doc};
    xl::Widget w;
    w.x = 36, w.y = 100, w.width = 200, w.height = 20;
    w.name = "list";
    w.value = c.value;
    w.kind.value = xl::WidgetKind::Choice{{{"a", "a"}, {"b", "b"}, {"c", "Sea"}}, true, true};
    const auto ref = e.widget(w, 1, 792);
    // Reachable from the catalog, or a whole-file write leaves it out.
    ASSERT_TRUE(doc.update_dict(*doc.root(), [&](folvex_cos::object::Dict &catalog) {
      folvex_cos::object::Dict form;
      form.set("Fields", folvex_cos::object::Object(folvex_cos::object::Array{
                             folvex_cos::object::Object(ref)}));
      catalog.set("AcroForm", folvex_cos::object::Object(std::move(form)));
    }));
    folvex_cos::writer::WriteOptions plain;
    // With object streams on, objects would be packed together in compressed streams.
    plain.object_streams = false; // qpdf shows each object by itself
    const auto bytes = folvex_cos::writer::write_incremental(doc, plain);
    ASSERT_TRUE(bytes);
    const auto pdf = dir / "choice.pdf";
    folvex_testing::write_file(pdf, std::vector<std::uint8_t>(bytes->begin(), bytes->end()));
    const auto shown = shown_field(objects_of(pdf), pdf, "list");
    EXPECT_NE(shown.find(c.v), std::string::npos) << shown;
    // An empty expectation, whose first character is the terminator, means that /I must be absent.
    // The space after /I in the search keeps longer keys that begin with the same letter from
    // matching.
    EXPECT_EQ(shown.find("/I ") != std::string::npos, *c.i != 0) << shown;
    if (*c.i)
      EXPECT_NE(shown.find(c.i), std::string::npos) << shown;
    // An option whose value and label agree is written as one string; c, shown as Sea, needs the
    // pair of both.
    EXPECT_NE(shown.find("/Opt [ (a) (b) [ (c) (Sea) ] ]"), std::string::npos) << shown;
    EXPECT_NE(shown.find("/Rect [ 36 672 236 692 ]"), std::string::npos) << shown;
  }
}

TEST(XfaFormWriter, CatalogsOfEveryShape) {
  folvex_testing::TempDir dir;
  const std::string text = small_form("<field name=\"f\" x=\"36\" y=\"36\" w=\"100\" "
                                      "h=\"20\"/>");
  // Each case changes what the document brings along: no AcroForm, its own /Helv font and /DA,
  // page tree entries that pages inherit, or no page tree. What a document already defines must
  // win, so Courier stays behind /Helv there, while the other cases get Helvetica and the default
  // /DA.
  struct Case {
    const char *name;
    std::string extra;
    bool direct_form;  // the AcroForm ends up in the catalog itself
    const char *helv;  // the /Helv base font afterwards
    const char *da;
  } cases[] = {
      {"no-form", ", \"acroform\": false", true, "/Helvetica", "u:/Helv 0 Tf 0 g"},
      {"own-resources",
       ", \"form_extra\": \"/DR << /Font << /Helv << /Type /Font /Subtype /Type1 /BaseFont "
       "/Courier >> >> >> /DA (/Helv 9 Tf 1 0 0 rg)\"",
       true, "/Courier", "u:/Helv 9 Tf 1 0 0 rg"},
      {"direct-pages", ", \"pages\": \"direct\", \"tree_extra\": \"/Rotate 90 /CropBox [0 0 "
                       "100 100]\"",
       true, "/Helvetica", "u:/Helv 0 Tf 0 g"},
      {"turned-tree", ", \"tree_extra\": \"/Rotate 90 /CropBox [0 0 100 100]\"", true,
       "/Helvetica", "u:/Helv 0 Tf 0 g"},
      {"no-pages", ", \"pages\": \"missing\"", true, "/Helvetica", "u:/Helv 0 Tf 0 g"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    const auto r = render(dir, c.name, spec_with(text, c.extra), text, std::nullopt);
    const auto check = run_tool({"qpdf", "--check", r.pdf.string()});
    EXPECT_EQ(check.exit_code, 0) << check.output;
    const auto info = run_tool({"pdfinfo", "-f", "1", "-l", "1", "-box", r.pdf.string()});
    EXPECT_NE(info.output.find("Pages:           1"), std::string::npos) << info.output;
    // Two of the cases put /Rotate 90 and a 100 by 100 /CropBox on the page tree, and a page
    // inherits both unless it has its own. Rotation 0 and the full 612 by 792 box show that the
    // new page is not affected. The count of one page shows that the placeholder page was replaced
    // and not kept beside it.
    EXPECT_NE(info.output.find("Page    1 rot:   0"), std::string::npos) << info.output;
    EXPECT_NE(info.output.find("Page    1 CropBox:       0.00     0.00   612.00   792.00"),
              std::string::npos)
        << info.output;
    const auto objects = objects_of(r.pdf);
    const auto *form = acroform(objects, r.pdf);
    ASSERT_NE(form, nullptr);
    const auto *fonts = at(objects, at(objects, form->find("/DR"))->find("/Font"));
    // The count is the same when the document already has a /Helv, so an existing font takes its
    // place among the thirteen and is not added to them.
    EXPECT_EQ(fonts->object()->size(), 13u);
    EXPECT_EQ(str(at(objects, fonts->find("/Helv"))->find("/BaseFont")), c.helv);
    EXPECT_EQ(str(form->find("/DA")), c.da);
    EXPECT_TRUE(form->find("/QvXfaLayout"));
    const auto *fields = at(objects, form->find("/Fields"));
    ASSERT_TRUE(fields && fields->array());
    EXPECT_FALSE(fields->array()->empty());
  }
}

TEST(XfaFormWriter, RenderingAgainReusesPicturesAndKeepsSignatures) {
  folvex_testing::TempDir dir;
  const Pictures pictures = make_pictures(dir);
  const std::string text =
      small_form(image("logo", "x=\"36\" y=\"36\" w=\"40\" h=\"20\"", "image/jpeg",
                       pictures.cmyk) +
                 "<field name=\"sig\" x=\"36\" y=\"100\" w=\"200\" h=\"30\"><ui><signature/>"
                 "</ui></field>");
  // The numbers in braces refer to entries of this list, from 0: the parent form1, the signature
  // field, its value, and its appearance stream. The content "0 0 m " is six characters long, as
  // its /Length says. The field is named to match form1.sig in the template, so that the writer
  // meets a signature that already has a value.
  const std::string signed_field =
      ", \"field_objects\": [\"<< /T (form1) /Kids [{1} 0 R] >>\", \"<< /FT /Sig /T (sig) "
      "/Parent {0} 0 R /V {2} 0 R /AP << /N {3} 0 R >> /Subtype /Widget /Rect [72 500 172 520] "
      "/P {page} 0 R >>\", \"<< /Type /Sig /Filter /Adobe.PPKLite /Contents <00> >>\", "
      "\"<< /Type /XObject /Subtype /Form /BBox [0 0 100 20] /Length 6 >>\\nstream\\n0 0 m "
      "\\nendstream\"]";
  const auto first = render(dir, "first", spec_with(text, signed_field), text, std::nullopt);
  ASSERT_EQ(run_tool({"qpdf", "--check", first.pdf.string()}).exit_code, 0);
  // The fixture's own signature field: its value and appearance objects.
  std::string value_ref, appearance_ref;
  // The references are copied into strings because the map read from the fixture lasts only for
  // this loop.
  for (const auto &[key, dict] : objects_of(dir / "first.in.pdf"))
    if (str(dict.find("/FT")) == "/Sig") {
      value_ref = ref_key(dict.find("/V"));
      appearance_ref = ref_key(dict.find("/AP")->find("/N"));
    }
  ASSERT_FALSE(value_ref.empty());
  const auto before = objects_of(first.pdf);
  const std::string kept = shown_field(before, first.pdf, "sig");
  const std::string value_number = value_ref.substr(4, value_ref.find(' ') - 4);
  const std::string original =
      run_tool({"qpdf", "--show-object=" + value_number, first.pdf.string()}).output;
  // Flag 1 is PDF's read-only bit, set on the field that holds a signature.
  EXPECT_NE(kept.find("/Ff 1"), std::string::npos) << kept;

  // The saved result rendered once more.
  auto doc = xfa_fixture::open(first.pdf);
  auto parsed = folvex_xfa::parse::parse(text);
  ASSERT_TRUE(parsed);
  auto form = xl::layout(parsed->form, nullptr);
  ASSERT_TRUE(form);
  // Taken before the second write, so that the growth checked further down proves the form was
  // written again. Without that, unchanged images could simply mean that nothing had happened.
  const auto count_before = doc.object_numbers().size();
  ASSERT_TRUE(folvex_xfa::pdf::write_form(doc, *form));
  const auto bytes = folvex_cos::writer::write_incremental(doc, {});
  ASSERT_TRUE(bytes);
  const auto again = dir / "again.pdf";
  folvex_testing::write_file(again, std::vector<std::uint8_t>(bytes->begin(), bytes->end()));
  EXPECT_EQ(run_tool({"qpdf", "--check", again.string()}).exit_code, 0);
  const auto after = objects_of(again);
  std::set<std::string> images_before, images_after;
  for (const auto &[key, dict] : before)
    if (str(dict.find("/Subtype")) == "/Image")
      images_before.insert(key);
  for (const auto &[key, dict] : after)
    if (str(dict.find("/Subtype")) == "/Image")
      images_after.insert(key);
  EXPECT_EQ(images_before.size(), 1u);
  EXPECT_EQ(images_after, images_before); // the same object, no second copy
  EXPECT_GT(doc.object_numbers().size(), count_before);

  // The signature kept its value and appearance both times: the references of the fixture's.
  for (const auto *objects : {&before, &after}) {
    // Guards against an empty pass: if no signature field carried /QvSom, the comparisons in the
    // loop would never run.
    bool found = false;
    for (const auto &[key, dict] : *objects)
      if (str(dict.find("/FT")) == "/Sig" && dict.find("/QvSom")) {
        found = true;
        EXPECT_EQ(ref_key(dict.find("/V")), value_ref);
        EXPECT_EQ(ref_key(dict.find("/AP")->find("/N")), appearance_ref);
      }
    EXPECT_TRUE(found);
  }
  // The printed signature value is the same text after the second rendering as after the first, so
  // the object was kept whole and not just its reference.
  EXPECT_EQ(run_tool({"qpdf", "--show-object=" + value_number, again.string()}).output, original);
}

// Reads back the record that write_form leaves in the AcroForm, here with values it may not have
// written itself. A whole number stored as a real, 3.0, counts as 3; a fraction, a negative
// number, a string or a missing entry gives 0; larger numbers are held to 100000 pages and 1000000
// fields.
TEST(XfaFormWriter, ExistingLayoutReadsTheRecordBack) {
  struct Case {
    const char *record;
    std::uint64_t pages, fields;
  } cases[] = {
      {"/Pages 3.0 /Fields 7", 3, 7},
      {"/Pages 2.5 /Fields -4", 0, 0},
      {"/Pages 250000 /Fields 2000000", 100000, 1000000},
      {"/Pages (3)", 0, 0},
  };
  folvex_testing::TempDir dir;
  for (const auto &c : cases) {
    SCOPED_TRACE(c.record);
    const auto fixture = xfa_fixture::write(
        dir, "record.pdf",
        spec_with("<template/>", fmt::format(", \"form_extra\": \"/QvXfaLayout << {} >>\"",
                                             c.record)));
    const auto doc = xfa_fixture::open(fixture.pdf);
    const auto report = folvex_xfa::pdf::existing_layout(doc);
    ASSERT_TRUE(report);
    EXPECT_EQ(report->pages, c.pages);
    EXPECT_EQ(report->fields, c.fields);
    EXPECT_EQ(report->packet_bytes, 0u);
  }
  std::string many;
  for (int i = 0; i < 150; ++i)
    many += fmt::format("(w{}) ", i);
  const auto fixture = xfa_fixture::write(
      dir, "warned.pdf",
      spec_with("<template/>", fmt::format(", \"form_extra\": \"/QvXfaLayout << /Warnings [{} 5] "
                                           ">>\"",
                                           many)));
  const auto report = folvex_xfa::pdf::existing_layout(xfa_fixture::open(fixture.pdf));
  ASSERT_TRUE(report);
  // Of the 150 warnings the first 100 are kept in order, w0 to w99.
  ASSERT_EQ(report->warnings.size(), 100u);
  EXPECT_EQ(report->warnings.back(), "w99");
  // Without a record there is no report at all, which differs from a record with unusable entries,
  // where a report of zeros comes back.
  const auto none = xfa_fixture::write(dir, "none.pdf", spec_with("<template/>"));
  EXPECT_FALSE(folvex_xfa::pdf::existing_layout(xfa_fixture::open(none.pdf)));
}

} // namespace
