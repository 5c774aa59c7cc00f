// Link annotations and the destinations they go to: explicit arrays with every fit type, named
// destinations in the name tree and the catalog's "Dests", depth limits, and actions, which are
// recorded and never run.
#include <gtest/gtest.h>

#include <limits>
#include <optional>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "folvex/testing/testing.h"
#include "summary_fixture.h"

namespace {

using folvex_render::inspect::Destination;
using folvex_render::inspect::DestView;
using folvex_render::inspect::LayerStateMode;
using folvex_render::inspect::LinkTarget;
using folvex_render_tests::Doc;
using folvex_render_tests::summarise;

// A two-page file (pages 3 0 R and 4 0 R) whose first page holds one link annotation with the
// given entries; named destinations come from a name tree (with a cycle and an odd-length
// "Names" array) and from the catalog's "Dests".
Doc link_doc(const std::string &entries) {
  Doc doc;
  doc.page_extra = {"/Annots [10 0 R]", ""};
  doc.catalog_extra = "/Names << /Dests 30 0 R >> /Dests 40 0 R";
  doc.objects = {
      {10, fmt::format("<< /Type /Annot /Subtype /Link /Rect [100 200 50 20] {} >>", entries)},
      {30, "<< /Kids [31 0 R] >>"},
      {31, "<< /Names [(both) [4 0 R /Fit] (twice) [3 0 R /Fit] (twice) [4 0 R /Fit] "
           "(viaD) 32 0 R (odd)] /Kids [30 0 R] >>"},
      {32, "<< /D [4 0 R /FitV 72] >>"},
      {40, "<< /both [3 0 R /Fit] /onlyDests [4 0 R /XYZ 1 2 3] /odd [3 0 R /Fit] >>"},
  };
  return doc;
}

// Dictionaries with "D" nested `levels` deep around an explicit destination.
std::string nested_d(int levels) {
  std::string d = "[4 0 R /Fit]";
  for (int i = 0; i < levels; ++i)
    d = fmt::format("<< /D {} >>", d);
  return d;
}

LinkTarget to(std::uint64_t page, DestView::Xyz v) { return {Destination{page, {v}}}; }
LinkTarget to(std::uint64_t page, DestView view) { return {Destination{page, view}}; }

TEST(SummaryLinks, DestinationsAndActionsGiveTheirTargets) {
  using V = DestView;
  struct Case {
    const char *what;
    std::string entries;
    std::optional<LinkTarget> expected; // none: the link is not listed
  };
  const Case cases[] = {
      {"XYZ with zoom 0", "/Dest [3 0 R /XYZ 100 700 0]", to(0, V::Xyz{100.0f, 700.0f, {}})},
      {"XYZ nulls", "/Dest [4 0 R /XYZ null null 1.5]", to(1, V::Xyz{{}, {}, 1.5f})},
      {"XYZ integer operand by reference", "/Dest [3 0 R /XYZ 11 0 R 5]",
       to(0, V::Xyz{7.0f, 5.0f, {}})},
      {"FitR ordered", "/Dest [4 0 R /FitR 500 700 100 200]",
       to(1, V{V::FitR{100, 200, 500, 700}})},
      {"FitR incomplete", "/Dest [3 0 R /FitR 100 200 500]", to(0, V{})},
      {"FitBH", "/Dest [3 0 R /FitBH 640]", to(0, V{V::FitH{640.0f}})},
      {"FitH without top", "/Dest [3 0 R /FitH]", to(0, V{V::FitH{}})},
      {"FitBV", "/Dest [3 0 R /FitBV 12.5]", to(0, V{V::FitV{12.5f}})},
      {"FitB", "/Dest [3 0 R /FitB]", to(0, V{V::Fit{}})},
      {"page alone", "/Dest [3 0 R]", to(0, V{})},
      {"fit type is case-sensitive", "/Dest [3 0 R /fit]", to(0, V{})},
      {"integer page inside the file", "/Dest [1 /Fit]", to(1, V{V::Fit{}})},
      {"integer page beyond the file", "/Dest [3 /Fit]", std::nullopt},
      {"negative integer page", "/Dest [-1 /Fit]", std::nullopt},
      {"not a page", "/Dest [10 0 R /Fit]", std::nullopt},
      {"empty array", "/Dest []", std::nullopt},
      {"name tree wins over Dests", "/Dest (both)", to(1, V{V::Fit{}})},
      {"name as a name object", "/Dest /both", to(1, V{V::Fit{}})},
      {"only in Dests", "/Dest /onlyDests", to(1, V::Xyz{1.0f, 2.0f, 3.0f})},
      {"first of equal keys", "/Dest (twice)", to(0, V{V::Fit{}})},
      {"value with D", "/Dest (viaD)", to(1, V{V::FitV{72.0f}})},
      {"odd last key ignored, Dests used", "/Dest (odd)", to(0, V{V::Fit{}})},
      {"eight D levels", "/Dest " + nested_d(8), to(1, V{V::Fit{}})},
      {"nine D levels", "/Dest " + nested_d(9), std::nullopt},
      {"bad Dest hides a good action", "/Dest (missing) /A << /S /URI /URI (http://a.example) >>",
       std::nullopt},
      {"GoTo", "/A << /S /GoTo /D [4 0 R /Fit] >>", to(1, V{V::Fit{}})},
      {"GoTo named", "/A << /S /GoTo /D (viaD) >>", to(1, V{V::FitV{72.0f}})},
      {"GoTo without D", "/A << /S /GoTo >>", std::nullopt},
      {"GoTo unresolvable", "/A << /S /GoTo /D (missing) >>", std::nullopt},
      {"URI in UTF-8", "/A << /S /URI /URI (http://example.org/\xc3\xa4) >>",
       LinkTarget{LinkTarget::Uri{"http://example.org/\xc3\xa4"}}},
      {"URI with invalid bytes", "/A << /S /URI /URI <687474703aff> >>",
       LinkTarget{LinkTarget::Uri{"http:\xef\xbf\xbd"}}},
      {"URI not a string", "/A << /S /URI /URI /name >>", std::nullopt},
      {"Launch is only recorded", "/A << /S /Launch /F (calc.exe) >>",
       LinkTarget{LinkTarget::Action{"Launch"}}},
      {"Named", "/A << /S /Named /N /NextPage >>", LinkTarget{LinkTarget::Action{"Named"}}},
      {"action without S", "/A << /URI (x) >>", std::nullopt},
      {"action not a dictionary", "/A (x)", std::nullopt},
      {"neither Dest nor A", "", std::nullopt},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    Doc doc = link_doc(c.entries);
    doc.objects.emplace_back(11, "7");
    auto info = summarise(doc.text());
    if (!c.expected) {
      EXPECT_TRUE(info.links.empty());
      continue;
    }
    ASSERT_EQ(info.links.size(), 1u);
    EXPECT_EQ(info.links[0].target, *c.expected);
    EXPECT_EQ(info.links[0].page, 0u);
    EXPECT_EQ(info.links[0].rect, (folvex_render::inspect::Rect4{50, 20, 100, 200}));
    EXPECT_FALSE(info.has_scripts);
    EXPECT_TRUE(info.annotations.empty()) << "links are not comments";
  }
}

TEST(SummaryLinks, OperandsThatAreNotFiniteNumbersAreLeftOut) {
  using V = DestView;
  const float inf = std::numeric_limits<float>::infinity();
  const float nan = std::numeric_limits<float>::quiet_NaN();
  struct Case {
    const char *what;
    std::optional<std::string_view> fit;
    std::vector<std::optional<float>> operands;
    DestView expected;
  };
  const Case cases[] = {
      {"no fit type", std::nullopt, {1.0f}, V{}},
      {"XYZ with infinite left and negative zoom",
       "XYZ",
       {inf, 5.0f, -2.0f},
       V{V::Xyz{{}, 5.0f, {}}}},
      {"XYZ with NaN zoom", "XYZ", {1.0f, 2.0f, nan}, V{V::Xyz{1.0f, 2.0f, {}}}},
      {"XYZ without operands", "XYZ", {}, V{V::Xyz{}}},
      {"FitH with a non-number", "FitH", {std::nullopt}, V{V::FitH{}}},
      {"FitV with NaN", "FitV", {nan}, V{V::FitV{}}},
      {"FitR with an infinite corner", "FitR", {0.0f, 0.0f, inf, 1.0f}, V{}},
      {"FitR with a non-number", "FitR", {0.0f, std::nullopt, 1.0f, 1.0f}, V{}},
      {"unknown fit type", "FitX", {1.0f}, V{}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(DestView::from_operands(c.fit, c.operands), c.expected);
  }
}

TEST(SummaryLinks, LinkWithoutRectIsNotListed) {
  Doc doc;
  doc.page_extra = {"/Annots [10 0 R]"};
  doc.objects = {{10, "<< /Subtype /Link /Dest [3 0 R /Fit] >>"}};
  EXPECT_TRUE(summarise(doc.text()).links.empty());
}

TEST(SummaryLinks, JavaScriptActionIsRecordedAndMarksScripts) {
  Doc doc = link_doc("/A << /S /JavaScript /JS (app.alert(1)) >>");
  auto info = summarise(doc.text());
  ASSERT_EQ(info.links.size(), 1u);
  EXPECT_EQ(info.links[0].target, LinkTarget{LinkTarget::Action{"JavaScript"}});
  EXPECT_TRUE(info.has_scripts);
}

TEST(SummaryLinks, LayerStateActionListsItsChanges) {
  using folvex_render::inspect::LayerStateChange;
  using folvex_render::inspect::ObjectId;
  struct Case {
    const char *what;
    std::string action;
    std::vector<LayerStateChange> changes;
    bool preserve_rb;
  };
  std::string long_state = "/ON";
  for (int i = 0; i < 1499; ++i)
    long_state += fmt::format(" {} 0 R", 100 + i);
  std::vector<LayerStateChange> first_1023;
  for (std::uint32_t i = 0; i < 1023; ++i)
    first_1023.push_back({LayerStateMode::On, {100 + i, 0}});
  const Case cases[] = {
      {"modes and references",
       "/State [5 0 R /OFF 5 0 R 6 0 R /Toggle 7 0 R 12 /Other 8 0 R /ON 9 1 R]",
       {{LayerStateMode::Off, ObjectId{5, 0}},
        {LayerStateMode::Off, ObjectId{6, 0}},
        {LayerStateMode::Toggle, ObjectId{7, 0}},
        {LayerStateMode::On, ObjectId{9, 1}}},
       true},
      {"PreserveRB false",
       "/State [/ON 5 0 R] /PreserveRB false",
       {{LayerStateMode::On, ObjectId{5, 0}}},
       false},
      {"PreserveRB not a boolean", "/State [] /PreserveRB 0", {}, true},
      {"no State", "", {}, true},
      {"1,500 elements read to the 1,024th", "/State [" + long_state + "]", first_1023, true},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    auto info = summarise(link_doc("/A << /S /SetOCGState " + c.action + " >>").text());
    ASSERT_EQ(info.links.size(), 1u);
    EXPECT_EQ(info.links[0].target,
              (LinkTarget{LinkTarget::SetLayerState{c.changes, c.preserve_rb}}));
  }
}

// The web addresses of every link of a file, in page order, as qpdf reads the objects.
constexpr const char *qpdf_uris = R"(
import json, sys
j = json.load(open(sys.argv[1]))
objs = j["qpdf"][1]
def get(r):
    while isinstance(r, str) and r.endswith(" R"):
        r = objs.get("obj:" + r, {}).get("value")
    return r
for p in j["pages"]:
    for a in get(get(p["object"]).get("/Annots")) or []:
        d = get(a)
        if not isinstance(d, dict) or d.get("/Subtype") != "/Link" or "/Dest" in d: continue
        act = get(d.get("/A"))
        if isinstance(act, dict) and act.get("/S") == "/URI":
            print(get(act.get("/URI"))[2:])
)";

TEST(SummaryLinks, CorpusWebAddressesMatchQpdf) {
  ASSERT_TRUE(folvex_testing::require_tool("qpdf"));
  ASSERT_TRUE(folvex_testing::require_tool("python3"));
  const auto dir = folvex_testing::corpus_dir() / "safedocs/Miscellaneous-Targeted-Test-PDFs";
  folvex_testing::TempDir tmp;
  for (const char *name : {"list-of-uri-actions.pdf", "list-of-uri-actions-with-base.pdf",
                           "uri-ismap-test.pdf", "LinkAnnot-appearances.pdf"}) {
    SCOPED_TRACE(name);
    const auto path = dir / name;
    const auto bytes = folvex_testing::read_file(path);
    auto info = summarise(std::string(bytes.begin(), bytes.end()));
    std::string ours;
    for (const auto &link : info.links) {
      if (auto *uri = std::get_if<LinkTarget::Uri>(&link.target.value))
        ours += uri->uri + "\n";
    }
    auto json = folvex_testing::run_tool(
        {"qpdf", "--json", "--json-key=pages", "--json-key=qpdf", path.string()});
    ASSERT_EQ(json.exit_code, 0);
    folvex_testing::write_file(tmp / "objects.json", json.output);
    auto theirs =
        folvex_testing::run_tool({"python3", "-c", qpdf_uris, (tmp / "objects.json").string()});
    ASSERT_EQ(theirs.exit_code, 0);
    EXPECT_FALSE(ours.empty());
    EXPECT_EQ(ours, theirs.output);
  }
}

} // namespace
