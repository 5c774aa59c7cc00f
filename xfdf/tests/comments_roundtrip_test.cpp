// Comments made by our annotation library travel out as XFDF and as FDF and back into the file
// without them: qpdf reads the same comments, replies and pop-ups from both results.
#include <fmt/format.h>

#include <algorithm>
#include <map>

#include "folvex/annot/edits.h"
#include "folvex/cos/writer.h"
#include "folvex/platform/json.h"
#include "support.h"

namespace comments_roundtrip {

namespace fs = std::filesystem;
namespace json = folvex_platform::json;
namespace s = folvex_annot::shapes;
using namespace folvex_xfdf_tests;

// The tests build small PDFs with the annotation library, export their comments, import the result
// into a blank two-page document and compare what comes back. saved() puts a document on disk so
// that qpdf can read it independently, and qpdf_comments() reduces its JSON to Seen records that
// can be compared one by one. The attachment test needs more than those records hold, so it looks
// up raw objects through QpdfObjects. The last test feeds hand-written XFDF to the importer and
// inspects the document in memory. The two pages are objects 3 and 4, which the calls to annots_of
// rely on.
folvex_cos::document::Document two_pages() {
  return doc_of("", {"", ""}, {});
}

// Notes with pop-ups and a reply, a highlight, a drawing, a rectangle, a line and a text box.
folvex_cos::document::Document commented() {
  auto doc = two_pages();
  int serial = 0;
  // Gives each comment the same author, colour and date, and a serial name "id-1", "id-2" and so
  // on, so that names are predictable and distinct. A failed add is recorded as a test failure and
  // yields index 0, which lets the fixture carry on.
  const auto add = [&](std::uint64_t page, folvex_annot::Shape shape, std::string contents) {
    folvex_annot::NewAnnotation r;
    r.page = page;
    r.shape = std::move(shape);
    r.color = {0, 0.5, 1};
    r.contents = std::move(contents);
    r.author = "Ann";
    const folvex_annot::Meta meta{fmt::format("id-{}", ++serial), "D:20240102030405Z"};
    const auto index = folvex_annot::add_annotation(doc, r, meta);
    EXPECT_TRUE(index) << (index ? "" : index.error().message());
    return index.value_or(0);
  };
  // The index is kept because the reply below needs its parent. The newline in the text exercises
  // line ends, which XFDF and FDF bring back differently.
  const auto note = add(0, {s::Note{{100, 700}, folvex_annot::NoteIcon::Comment}}, "first\nnote");
  // One quadrilateral as four corner points: the two upper corners, then the two lower ones.
  add(0, {s::Markup{0, {{72, 650, 200, 650, 72, 630, 200, 630}}}}, "");
  // Two separate strokes, of three points and two, so a reader that joined them or kept just one
  // would change the drawing.
  add(1, {s::Drawing{{{{10, 10}, {20, 30}, {40, 15}}, {{50, 50}, {60, 60}}}}}, "ink");
  add(1, {s::Rectangle{{100, 100, 200, 150}}}, "box");
  add(1, {s::Line{{10, 400}, {200, 420}, folvex_annot::LineEnding::OpenArrow,
                  folvex_annot::LineEnding::None}},
      "line");
  add(1, {s::TextBox{12, {300, 300, 400, 340}}}, "typed");
  // The reply joins the note on page index 0 and brings the total to seven: six added shapes and
  // this one.
  const auto replied = folvex_annot::reply(doc, 0, note, "a reply", "Bo",
                                           folvex_annot::Meta{"id-reply", "D:20240102030406Z"},
                                           std::nullopt);
  EXPECT_TRUE(replied);
  return doc;
}

// Returns the path even when writing fails, so calls can be nested. The failure is recorded here,
// and the qpdf step that follows then finds no new file.
fs::path saved(const folvex_cos::document::Document &doc, const fs::path &path) {
  auto bytes = folvex_cos::writer::write_full(doc, {});
  EXPECT_TRUE(bytes) << (bytes ? "" : bytes.error().message());
  if (bytes)
    folvex_testing::write_file(path, *bytes);
  return path;
}

// One comment as qpdf shows it, with the pop-up and reply target named by /NM.
struct Seen {
  // Values are held as the text shown() makes of them, with "-" for an absent entry, so the
  // defaulted comparison needs no knowledge of PDF types.
  std::string subtype, rect, nm, title, contents, colour, reply_to;
  bool popup = false;
  bool appearance = false;
  bool operator==(const Seen &) const = default;
};

// Flattens a JSON value to comparable text. qpdf marks text strings with "u:", which is cut off,
// while names keep their slash. Numbers get two decimals, so 72 and 72.0 both read "72.00", and
// the colour array 0, 0.5, 1 reads "0.00 0.50 1.00 " with a trailing space.
std::string shown(const json::Value *v) {
  if (!v)
    return "-";
  if (const auto *text = v->string())
    return text->starts_with("u:") ? text->substr(2) : *text;
  if (v->is_number()) {
    const double value = v->number();
    return fmt::format("{:.2f}", value);
  }
  if (const auto *items = v->array()) {
    std::string out;
    for (const auto &item : *items)
      out += shown(&item) + " ";
    return out;
  }
  // Dictionaries, booleans and nulls all end here, so two different ones compare equal; use this
  // function for plain entries only.
  return "?";
}

// Every comment listed on the pages of the file, in page and /Annots order; pop-ups are counted
// with their parents.
std::vector<Seen> qpdf_comments(const fs::path &path) {
  const auto out = folvex_testing::run_tool({"qpdf", "--json=2", "--json-key=qpdf", path.string()});
  const auto parsed = json::parse(out.output, 64);
  EXPECT_TRUE(parsed) << path;
  std::vector<Seen> seen;
  if (!parsed)
    return seen;
  // In qpdf's JSON version 2 the "qpdf" entry is an array whose first item is a header and whose
  // second maps object keys to objects.
  const auto &objects = (*parsed->find("qpdf")->array())[1];
  // Looks up a reference such as "12 0 R" under the key "obj:12 0 R". A stream has "stream" in
  // place of "value", so it gives null here just as a missing object does.
  const auto object = [&](const std::string &ref) -> const json::Value * {
    const auto *o = objects.find("obj:" + ref);
    return o ? o->find("value") : nullptr;
  };
  const auto *trailer = objects.find("trailer")->find("value");
  const auto *catalog = object(*trailer->find("/Root")->string());
  const auto *pages = object(*catalog->find("/Pages")->string());
  // The kids are taken to be pages themselves, without descending into nested page tree nodes,
  // which is enough for the two-page documents used here.
  for (const auto &kid : *pages->find("/Kids")->array()) {
    const auto *page = object(*kid.string());
    const auto *annots = page->find("/Annots");
    if (!annots)
      continue;
    // /Annots may be a direct array or a reference to one; in this JSON a reference is a string,
    // so the string check decides whether to look it up.
    const auto *list = annots->string() ? object(*annots->string()) : annots;
    for (const auto &ref : *list->array()) {
      const auto *a = object(*ref.string());
      if (!a || shown(a->find("/Subtype")) == "/Popup")
        continue;
      // The initialisers follow the order of the members in Seen. The final "-" is reply_to, which
      // stays so for a comment that is no reply.
      Seen s{shown(a->find("/Subtype")), shown(a->find("/Rect")), shown(a->find("/NM")),
             shown(a->find("/T")),       shown(a->find("/Contents")), shown(a->find("/C")),
             "-"};
      // The target is recorded by name and not by reference, because object numbers differ between
      // the original and the imported file.
      if (const auto *irt = a->find("/IRT"))
        s.reply_to = shown(object(*irt->string())->find("/NM"));
      if (const auto *popup = a->find("/Popup")) {
        const auto *p = object(*popup->string());
        // A pop-up counts only if its /Parent leads back to this very comment, so a one-way link
        // reads as none.
        s.popup = p && shown(p->find("/Parent")) == *ref.string();
      }
      s.appearance = a->find("/AP") != nullptr;
      seen.push_back(std::move(s));
    }
  }
  return seen;
}

TEST(CommentsRoundTrip, XfdfAndFdfBringBackTheSameComments) {
  ASSERT_TRUE(folvex_testing::require_tool("qpdf"));
  folvex_testing::TempDir dir;
  const auto source = commented();
  const auto original = qpdf_comments(saved(source, dir / "original.pdf"));
  ASSERT_EQ(original.size(), 7u);
  EXPECT_TRUE(original[0].popup);
  // Found by its contents, since the test doesn't fix where in the page's list a reply stands.
  const auto reply = std::ranges::find(original, std::string("a reply"), &Seen::contents);
  ASSERT_NE(reply, original.end());
  EXPECT_EQ(reply->reply_to, original[0].nm);

  const struct {
    std::string name;
    std::string data;
  } files[] = {{"xfdf", folvex_xfdf::export_xfdf(source, true, false, "original.pdf")},
               {"fdf", folvex_xfdf::export_fdf(source, true, false, "original.pdf")}};
  for (const auto &file : files) {
    SCOPED_TRACE(file.name);
    // xmllint checks that the XFDF is well formed without using our own parser; FDF isn't XML and
    // skips this.
    if (file.name == "xfdf") {
      folvex_testing::write_file(dir / "c.xfdf", file.data);
      EXPECT_EQ(folvex_testing::run_tool({"xmllint", "--noout", (dir / "c.xfdf").string()}, true)
                    .exit_code,
                0);
    }
    auto target = two_pages();
    auto report = folvex_xfdf::import(target, bytes_of(file.data));
    ASSERT_TRUE(report) << report.error().message();
    // The pop-up that XFDF also carries is not counted: the report says seven for both formats.
    EXPECT_EQ(report->annotations, 7u);
    const auto path = saved(target, dir / (file.name + ".pdf"));
    EXPECT_EQ(folvex_testing::run_tool({"qpdf", "--check", path.string()}).exit_code, 0);
    const auto back = qpdf_comments(path);
    ASSERT_EQ(back.size(), original.size());
    // Comments are paired by position, so the import has to keep both the page and the order
    // within the page, not just the set of comments.
    for (std::size_t i = 0; i < back.size(); ++i) {
      SCOPED_TRACE(original[i].subtype);
      EXPECT_EQ(back[i].subtype, original[i].subtype);
      EXPECT_EQ(back[i].rect, original[i].rect);
      EXPECT_EQ(back[i].nm, original[i].nm);
      EXPECT_EQ(back[i].title, original[i].title);
      // XFDF gives PDF text its carriage returns for line ends.
      std::string contents = back[i].contents;
      // One carriage return stands for one newline, so "first\rnote" becomes equal to
      // "first\nnote".
      std::ranges::replace(contents, '\r', '\n');
      EXPECT_EQ(contents, original[i].contents);
      EXPECT_EQ(back[i].colour, original[i].colour);
      EXPECT_EQ(back[i].reply_to, original[i].reply_to);
      EXPECT_TRUE(back[i].appearance) << "placed comments get appearances";
    }
    // FDF carries no pop-ups; XFDF brings each back beside its parent.
    EXPECT_EQ(back[0].popup, file.name == "xfdf");

    // Importing again replaces each comment of the same name on its page, pop-ups included.
    auto again = folvex_xfdf::import(target, bytes_of(file.data));
    ASSERT_TRUE(again);
    const auto twice = qpdf_comments(saved(target, dir / (file.name + "-twice.pdf")));
    EXPECT_EQ(twice.size(), original.size());
    // Counts the raw entries of both pages, pop-ups included, which qpdf_comments would hide.
    // Seven comments and the note's pop-up make 8 for XFDF, and 7 remain for FDF; a pop-up left
    // over from the first import would raise the number.
    std::size_t listed = annots_of(target, 3).size() + annots_of(target, 4).size();
    EXPECT_EQ(listed, file.name == "xfdf" ? 8u : 7u);
  }
}

} // namespace comments_roundtrip

namespace comments_roundtrip {

// The value of an object of qpdf's JSON (version 2) of the file, by its "N G R" text.
struct QpdfObjects {
  // Owns the tree that objects points into. A copy of this struct would keep pointing into the
  // tree of the one it was copied from.
  json::Value parsed;
  const json::Value *objects = nullptr;
  // Null means the object is missing, is a stream, or the output held no object map.
  const json::Value *value(const std::string &ref) const {
    const auto *o = objects ? objects->find("obj:" + ref) : nullptr;
    return o ? o->find("value") : nullptr;
  }
  const json::Value *stream(const std::string &ref) const {
    const auto *o = objects ? objects->find("obj:" + ref) : nullptr;
    const auto *s = o ? o->find("stream") : nullptr;
    return s ? s->find("dict") : nullptr;
  }
};

QpdfObjects qpdf_objects(const fs::path &path) {
  const auto out = folvex_testing::run_tool({"qpdf", "--json=2", "--json-key=qpdf", path.string()});
  auto parsed = json::parse(out.output, 64);
  EXPECT_TRUE(parsed) << path;
  // The parsed tree is moved to its final place before objects is set, because that pointer must
  // refer to the stored tree. When parsing fails objects stays null, which callers have to check
  // before any lookup.
  QpdfObjects result{parsed ? std::move(*parsed) : json::Value{}, nullptr};
  if (const auto *qpdf = result.parsed.find("qpdf"); qpdf && qpdf->array())
    result.objects = &(*qpdf->array())[1];
  return result;
}

// The annotations of the first page as qpdf shows them: their object references.
std::vector<std::string> first_page_annots(const QpdfObjects &q) {
  // Needs q.objects to be set and the document to have at least one page; neither is checked here.
  // A page without /Annots gives an empty list.
  std::vector<std::string> out;
  const auto *catalog = q.value(*q.objects->find("trailer")->find("value")->find("/Root")->string());
  const auto *pages = q.value(*catalog->find("/Pages")->string());
  const auto *page = q.value(*(*pages->find("/Kids")->array())[0].string());
  const auto *annots = page->find("/Annots");
  if (!annots)
    return out;
  const auto *list = annots->string() ? q.value(*annots->string()) : annots;
  for (const auto &ref : *list->array())
    out.push_back(*ref.string());
  return out;
}

// A file attachment and a text replacement made by the annotation library.
folvex_cos::document::Document attached_and_replaced(const folvex_cos::bytes::Buffer &file) {
  auto doc = two_pages();
  folvex_annot::NewAnnotation r;
  r.page = 0;
  // The attachment shares ownership of its own copy of the bytes, so the caller's buffer may go
  // away while the shape is in use.
  r.shape = {s::FileAttachment{1, {100, 600}, "notes & figures.bin",
                               std::make_shared<const folvex_cos::bytes::Buffer>(file)}};
  r.color = {0, 0, 1};
  r.author = "Ann";
  EXPECT_TRUE(folvex_annot::add_annotation(doc, r, {"id-file", "D:20240102030405Z"}));
  // One call makes two comments, a strike-out over the old words and a caret with the new ones.
  // Each gets its own name, and the shared date doesn't tell them apart.
  EXPECT_TRUE(folvex_annot::add_text_replacement(
      doc, 0, {{72, 512, 200, 512, 72, 500, 200, 500}}, "better words", "Ann", {}, {},
      {"id-strike", "D:20240102030406Z"}, {"id-caret", "D:20240102030406Z"}));
  return doc;
}

TEST(CommentsRoundTrip, AnAttachedFileAndAReplacementComeBackWhole) {
  ASSERT_TRUE(folvex_testing::require_tool("qpdf"));
  ASSERT_TRUE(folvex_testing::require_tool("xmllint"));
  folvex_testing::TempDir dir;
  folvex_cos::bytes::Buffer file;
  // Since 37 is odd, the first 256 steps visit each byte value once, so zeros and line ends are
  // covered too. The sequence starts 0, 37, 74, 111, which is the 00254A6F looked for in the
  // export below.
  for (int i = 0; i < 600; ++i)
    file.push_back(static_cast<std::uint8_t>((i * 37) % 256));
  const auto source = attached_and_replaced(file);
  const std::string first = folvex_xfdf::export_xfdf(source, true, false, "original.pdf");
  folvex_testing::write_file(dir / "first.xfdf", first);
  EXPECT_EQ(
      folvex_testing::run_tool({"xmllint", "--noout", (dir / "first.xfdf").string()}, true).exit_code,
      0);
  // The ampersand in the file name has to be escaped in the attribute, or the XML would be
  // malformed.
  EXPECT_NE(first.find("file=\"notes &amp; figures.bin\""), std::string::npos) << first;
  // The length counts the 600 bytes of the file, not the 1,200 hex digits that spell them.
  EXPECT_NE(first.find("<data MIME=\"application/octet-stream\" encoding=\"hex\" length=\"600\" "
                       "mode=\"raw\">00254A6F94B9DE"),
            std::string::npos)
      << first;
  EXPECT_NE(first.find("name=\"id-caret\""), std::string::npos);
  EXPECT_NE(first.find("inreplyto=\"id-strike\""), std::string::npos);

  auto copy = two_pages();
  const auto report = folvex_xfdf::import(copy, bytes_of(first));
  ASSERT_TRUE(report) << report.error().message();
  // The attachment, the strike-out and the caret.
  EXPECT_EQ(report->annotations, 3u);
  const auto path = saved(copy, dir / "copy.pdf");
  EXPECT_EQ(folvex_testing::run_tool({"qpdf", "--check", path.string()}).exit_code, 0);

  const auto q = qpdf_objects(path);
  // Must hold before first_page_annots, which uses the pointer unchecked.
  ASSERT_NE(q.objects, nullptr);
  // Keyed by subtype, which works because the three comments looked up differ in it; a second one
  // of a kind would overwrite the first.
  std::map<std::string, const json::Value *> by_subtype;
  std::map<std::string, std::string> ref_of;
  for (const auto &ref : first_page_annots(q)) {
    const auto *a = q.value(ref);
    ASSERT_NE(a, nullptr);
    by_subtype[shown(a->find("/Subtype"))] = a;
    ref_of[shown(a->find("/Subtype"))] = ref;
  }
  ASSERT_TRUE(by_subtype.contains("/FileAttachment"));
  ASSERT_TRUE(by_subtype.contains("/StrikeOut"));
  ASSERT_TRUE(by_subtype.contains("/Caret"));
  // The file's bytes, as qpdf decodes the embedded stream.
  const auto *spec = q.value(*by_subtype["/FileAttachment"]->find("/FS")->string());
  ASSERT_NE(spec, nullptr);
  EXPECT_EQ(shown(spec->find("/UF")), "notes & figures.bin");
  const std::string stream = *spec->find("/EF")->find("/F")->string();
  // The tool wants the bare object number, so "12 0 R" is cut at its first space to "12". It then
  // prints the stream with its filters undone, which makes the comparison independent of how the
  // bytes were stored.
  const auto shown_bytes = folvex_testing::run_tool(
      {"qpdf", "--show-object=" + stream.substr(0, stream.find(' ')), "--filtered-stream-data",
       path.string()});
  EXPECT_EQ(shown_bytes.output, std::string(file.begin(), file.end()));
  // The pair keeps distinct names and its link.
  const auto *strike = by_subtype["/StrikeOut"];
  const auto *caret = by_subtype["/Caret"];
  EXPECT_EQ(shown(strike->find("/NM")), "id-strike");
  EXPECT_EQ(shown(caret->find("/NM")), "id-caret");
  ASSERT_NE(caret->find("/IRT"), nullptr);
  // Both sides come from the same file, so here the reference texts can be compared directly.
  EXPECT_EQ(*caret->find("/IRT")->string(), ref_of["/StrikeOut"]);
  // /Group marks the caret as one unit with the strike-out; without it the link would read as an
  // ordinary reply.
  EXPECT_EQ(shown(caret->find("/RT")), "/Group");

  // Exported again from the copy, the comments read the same.
  EXPECT_EQ(folvex_xfdf::export_xfdf(copy, true, false, "original.pdf"), first);
}

TEST(CommentsRoundTrip, FileDataThatDoesNotReadIsLeftOut) {
  // Ten hex digits for the five bytes of "Hello", so the lengths 5 and 6 below are the right count
  // and one too many.
  const std::string good = "48656C6C6F";
  const struct {
    std::string data;
    std::string want; // the embedded bytes; empty when nothing is embedded
  } cases[] = {
      {"<data MIME=\"text/plain\" encoding=\"hex\" length=\"5\">" + good + "</data>", "Hello"},
      {"<data>48 65 6c\n6C 6F</data>", "Hello"},                           // defaults, spaces
      {"<data length=\"6\">" + good + "</data>", ""},                      // length disagrees
      {"<data>4865F</data>", ""},                                          // odd digit count
      {"<data>48zz</data>", ""},                                           // not hex
      {"<data encoding=\"ascii\">Hello</data>", ""},                       // not hex encoded
      {"<data mode=\"filtered\" filter=\"LZWDecode\">" + good + "</data>", ""},
      // "Hello" compressed with zlib, sent as filtered data.
      {"<data mode=\"filtered\" filter=\"FlateDecode\">789CF348CDC9C90700058C01F5</data>", "Hello"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.data);
    auto doc = two_pages();
    // Each case is wrapped in the smallest comment that can hold it, so just the <data> element
    // varies.
    const std::string xfdf = "<?xml version=\"1.0\"?><xfdf><annots><fileattachment page=\"0\" "
                             "rect=\"10,10,30,30\" name=\"f\" file=\"a.txt\">" +
                             c.data + "</fileattachment></annots></xfdf>";
    const auto report = folvex_xfdf::import(doc, bytes_of(xfdf));
    ASSERT_TRUE(report) << report.error().message();
    const auto listed = annots_of(doc, 3);
    // The comment is placed in every case, even when its file data is rejected; only the file is
    // left out.
    ASSERT_EQ(listed.size(), 1u);
    const auto annotation = dict_at(doc, listed[0].num);
    const auto *fs = annotation.get("FS");
    if (c.want.empty()) {
      EXPECT_EQ(fs, nullptr) << "no file is embedded from data that doesn't read";
      continue;
    }
    ASSERT_NE(fs, nullptr);
    // The file specification, its /EF dictionary and the stream may each be direct or a reference,
    // so each step is resolved before it is read.
    const auto spec = doc.resolve(*fs);
    const auto ef = doc.resolve(*spec->as_dict()->get("EF"));
    const auto stream = doc.resolve(*ef->as_dict()->get("F"));
    // Decodes with a bound of 1000, ample for five bytes, so the comparison sees the content
    // whatever filter the import stored it with.
    const auto bytes = stream->as_stream()->decoded_within(1000);
    ASSERT_TRUE(bytes);
    EXPECT_EQ(std::string(bytes->begin(), bytes->end()), c.want);
  }
}

} // namespace comments_roundtrip
