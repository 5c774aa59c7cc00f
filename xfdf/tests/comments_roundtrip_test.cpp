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

folvex_cos::document::Document two_pages() {
  return doc_of("", {"", ""}, {});
}

// Notes with pop-ups and a reply, a highlight, a drawing, a rectangle, a line and a text box.
folvex_cos::document::Document commented() {
  auto doc = two_pages();
  int serial = 0;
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
  const auto note = add(0, {s::Note{{100, 700}, folvex_annot::NoteIcon::Comment}}, "first\nnote");
  add(0, {s::Markup{0, {{72, 650, 200, 650, 72, 630, 200, 630}}}}, "");
  add(1, {s::Drawing{{{{10, 10}, {20, 30}, {40, 15}}, {{50, 50}, {60, 60}}}}}, "ink");
  add(1, {s::Rectangle{{100, 100, 200, 150}}}, "box");
  add(1, {s::Line{{10, 400}, {200, 420}, folvex_annot::LineEnding::OpenArrow,
                  folvex_annot::LineEnding::None}},
      "line");
  add(1, {s::TextBox{12, {300, 300, 400, 340}}}, "typed");
  const auto replied = folvex_annot::reply(doc, 0, note, "a reply", "Bo",
                                           folvex_annot::Meta{"id-reply", "D:20240102030406Z"},
                                           std::nullopt);
  EXPECT_TRUE(replied);
  return doc;
}

fs::path saved(const folvex_cos::document::Document &doc, const fs::path &path) {
  auto bytes = folvex_cos::writer::write_full(doc, {});
  EXPECT_TRUE(bytes) << (bytes ? "" : bytes.error().message());
  if (bytes)
    folvex_testing::write_file(path, *bytes);
  return path;
}

// One comment as qpdf shows it, with the pop-up and reply target named by /NM.
struct Seen {
  std::string subtype, rect, nm, title, contents, colour, reply_to;
  bool popup = false;
  bool appearance = false;
  bool operator==(const Seen &) const = default;
};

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
  const auto &objects = (*parsed->find("qpdf")->array())[1];
  const auto object = [&](const std::string &ref) -> const json::Value * {
    const auto *o = objects.find("obj:" + ref);
    return o ? o->find("value") : nullptr;
  };
  const auto *trailer = objects.find("trailer")->find("value");
  const auto *catalog = object(*trailer->find("/Root")->string());
  const auto *pages = object(*catalog->find("/Pages")->string());
  for (const auto &kid : *pages->find("/Kids")->array()) {
    const auto *page = object(*kid.string());
    const auto *annots = page->find("/Annots");
    if (!annots)
      continue;
    const auto *list = annots->string() ? object(*annots->string()) : annots;
    for (const auto &ref : *list->array()) {
      const auto *a = object(*ref.string());
      if (!a || shown(a->find("/Subtype")) == "/Popup")
        continue;
      Seen s{shown(a->find("/Subtype")), shown(a->find("/Rect")), shown(a->find("/NM")),
             shown(a->find("/T")),       shown(a->find("/Contents")), shown(a->find("/C")),
             "-"};
      if (const auto *irt = a->find("/IRT"))
        s.reply_to = shown(object(*irt->string())->find("/NM"));
      if (const auto *popup = a->find("/Popup")) {
        const auto *p = object(*popup->string());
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
    if (file.name == "xfdf") {
      folvex_testing::write_file(dir / "c.xfdf", file.data);
      EXPECT_EQ(folvex_testing::run_tool({"xmllint", "--noout", (dir / "c.xfdf").string()}, true)
                    .exit_code,
                0);
    }
    auto target = two_pages();
    auto report = folvex_xfdf::import(target, bytes_of(file.data));
    ASSERT_TRUE(report) << report.error().message();
    EXPECT_EQ(report->annotations, 7u);
    const auto path = saved(target, dir / (file.name + ".pdf"));
    EXPECT_EQ(folvex_testing::run_tool({"qpdf", "--check", path.string()}).exit_code, 0);
    const auto back = qpdf_comments(path);
    ASSERT_EQ(back.size(), original.size());
    for (std::size_t i = 0; i < back.size(); ++i) {
      SCOPED_TRACE(original[i].subtype);
      EXPECT_EQ(back[i].subtype, original[i].subtype);
      EXPECT_EQ(back[i].rect, original[i].rect);
      EXPECT_EQ(back[i].nm, original[i].nm);
      EXPECT_EQ(back[i].title, original[i].title);
      // XFDF gives PDF text its carriage returns for line ends.
      std::string contents = back[i].contents;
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
    std::size_t listed = annots_of(target, 3).size() + annots_of(target, 4).size();
    EXPECT_EQ(listed, file.name == "xfdf" ? 8u : 7u);
  }
}

} // namespace comments_roundtrip
