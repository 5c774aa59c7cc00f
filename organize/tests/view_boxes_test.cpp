// The initial view read from and written to the catalog, and the page boxes read with their
// defaults and set as rectangles or margins.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "folvex/organize/boxes.h"
#include "folvex/organize/view.h"
#include "organize_test_support.h"

namespace folvex_organize_tests {
namespace {

namespace view = folvex_organize::view;
namespace boxes = folvex_organize::boxes;
using view::InitialView;
using view::Magnification;

// Builds the two-page document used by most tests here: `extra` is spliced into the catalog's
// dictionary and `more` adds further objects. Page 0 is object 10, which has no crop box of its
// own and inherits the tree's 300 × 300 one. Page 1 is object 11, with its media box corners
// reversed and a crop box that reaches beyond it. The expected numbers below depend on these
// boxes.
Document with_catalog(const std::string &extra,
                      std::vector<std::pair<std::uint32_t, std::string>> more = {}) {
  more.push_back({1, "<< /Type /Catalog /Pages 2 0 R " + extra + " >>"});
  more.push_back({2, "<< /Type /Pages /Kids [10 0 R 11 0 R] /Count 2 /CropBox [0 0 300 300] "
                     "/TrimBox [0 0 10 10] >>"});
  more.push_back({10, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] >>"});
  more.push_back({11, "<< /Type /Page /Parent 2 0 R /MediaBox [612 792 0 0] /CropBox [-5 -5 "
                      "900 900] /TrimBox [10 10 20 20] >>"});
  // Puts the objects in ascending number order whatever the caller passed in, so 20 and 21 end up
  // after 11.
  std::sort(more.begin(), more.end());
  return open_objects(more);
}

// Returned by value, so it shows the catalog at the time of the call; tests call it again after
// each write. Object 1 must be a dictionary, as nothing is checked here.
Dict catalog_of(const Document &doc) { return *doc.get(1)->as_dict(); }

TEST(InitialViewTest, ReadsTheCatalog) {
  struct Case {
    const char *what;
    std::string catalog;
    Magnification magnification;
    std::size_t page;
  };
  // The file stores zoom as a factor, the view as a percentage: 1.5 reads as 150. Exactly 1
  // becomes ActualSize rather than 100 percent, and a zoom of 0 or none leaves the default
  // magnification while the page is still taken. A plain page number is passed on unchecked: 7 is
  // read although the document has two pages. A script gives the default view at page 0.
  const std::vector<Case> cases = {
      {"XYZ with a zoom", "/OpenAction [11 0 R /XYZ 0 792 1.5]", {Magnification::Percent, 150}, 1},
      {"XYZ with zoom 0", "/OpenAction [11 0 R /XYZ null null 0]", {}, 1},
      {"XYZ without a zoom", "/OpenAction [11 0 R /XYZ]", {}, 1},
      {"zoom 1", "/OpenAction [10 0 R /XYZ null null 1]", {Magnification::ActualSize}, 0},
      {"go-to action", "/OpenAction << /S /GoTo /D [11 0 R /FitBH 3] >>", {Magnification::FitVisible}, 1},
      {"page number", "/OpenAction [7 /FitH 0]", {Magnification::FitWidth}, 7},
      {"script", "/OpenAction << /S /JavaScript /JS (1) >>", {}, 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    const auto read = view::initial_view(with_catalog(c.catalog));
    EXPECT_EQ(read.magnification, c.magnification);
    EXPECT_EQ(read.page, c.page);
  }
  // The preferences dictionary is itself a reference (20 0 R) and is followed, while the
  // HideToolbar flag inside it, a reference to `true`, is not. PageMode has a single value, so
  // FullScreen leaves the navigation at PageOnly.
  const auto full = view::initial_view(with_catalog(
      "/PageMode /FullScreen /PageLayout /TwoPageRight /Lang (de) /ViewerPreferences 20 0 R",
      {{20, "<< /HideToolbar 21 0 R /FitWindow true /Direction /R2L >>"}, {21, "true"}}));
  EXPECT_TRUE(full.full_screen);
  EXPECT_EQ(full.navigation, view::Navigation::PageOnly);
  EXPECT_EQ(full.layout, view::InitialLayout::TwoPageRight);
  EXPECT_EQ(full.lang, std::optional<std::string>("de"));
  EXPECT_FALSE(full.hide_toolbar) << "a flag given through a reference counts as false";
  EXPECT_TRUE(full.fit_window);
  EXPECT_TRUE(full.right_to_left);
}

TEST(InitialViewTest, WritesAndNormalises) {
  Document doc = with_catalog("/OpenAction [11 0 R /XYZ 0 792 1.5] /PageMode /UseNone "
                              "/ViewerPreferences << /PrintScaling /None /HideMenubar true >>");
  // Writing back a view just read is not a byte-for-byte round trip: the position 0 792 becomes
  // two nulls, the zoom returns to the factor 1.5, and a PageMode of UseNone, being the default,
  // is dropped.
  InitialView v = view::initial_view(doc);
  ASSERT_TRUE(view::set_initial_view(doc, v));
  Dict catalog = catalog_of(doc);
  EXPECT_EQ(*catalog.get("OpenAction"),
            Object(Array{Object(ObjRef{11, 0}), Object::name("XYZ"), Object(), Object(), Object(1.5)}));
  EXPECT_FALSE(catalog.contains("PageMode"));

  // Full screen and bookmarks compete for the one PageMode entry, and full screen wins.
  v.hide_menubar = false;
  v.full_screen = true;
  v.navigation = view::Navigation::Bookmarks;
  v.lang = "  en-US ";
  v.magnification = {Magnification::Percent, 10000};
  v.page = 0;
  ASSERT_TRUE(view::set_initial_view(doc, v));
  catalog = catalog_of(doc);
  EXPECT_EQ(*catalog.get("PageMode"), Object::name("FullScreen"));
  EXPECT_EQ(catalog.get("Lang")->as_string()->bytes, "en-US");
  // Element 4 of [page /XYZ left top zoom] is the zoom. 10000 percent would be a factor of 100,
  // but it is held at the upper limit of 64, which is 6400 percent.
  EXPECT_EQ((*catalog.get("OpenAction")->as_array())[4], Object(64.0));
  // Points into the local `catalog`, so it must not be used after `catalog` is assigned again
  // below. Writing keeps the PrintScaling entry, and a flag turned off loses its key instead of
  // being stored as false.
  const Dict *prefs = catalog.get("ViewerPreferences")->as_dict();
  EXPECT_TRUE(prefs->contains("PrintScaling"));
  EXPECT_FALSE(prefs->contains("HideMenubar"));

  // The lower limit: 0.5 percent would be a factor of 0.005 and is raised to 0.01. A language of
  // blanks trims to nothing, which removes the key.
  v.magnification = {Magnification::Percent, 0.5};
  v.lang = "   ";
  ASSERT_TRUE(view::set_initial_view(doc, v));
  catalog = catalog_of(doc);
  EXPECT_EQ((*catalog.get("OpenAction")->as_array())[4], Object(0.01));
  EXPECT_FALSE(catalog.contains("Lang"));

  // Pages count from zero in the view and from one in messages, so index 2 in a two-page document
  // is reported as page 3.
  v.page = 2;
  const auto refused = view::set_initial_view(doc, v);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().message(), "page 3 does not exist");
}

TEST(InitialViewTest, ScriptOpenActionStaysOnlyForTheDefaultView) {
  Document doc = with_catalog("/OpenAction << /S /JavaScript /JS (1) >> /ViewerPreferences "
                              "<< /DisplayDocTitle true >>");
  EXPECT_TRUE(view::displays_doc_title(doc));
  // A default view rather than the one read, so the title flag is off. That was the only
  // preference, and the whole ViewerPreferences dictionary goes with it.
  InitialView v;
  ASSERT_TRUE(view::set_initial_view(doc, v));
  EXPECT_TRUE(catalog_of(doc).contains("OpenAction"));
  EXPECT_FALSE(catalog_of(doc).contains("ViewerPreferences"));
  EXPECT_FALSE(view::displays_doc_title(doc));
  // Any destination needs the OpenAction entry, so asking for a fit replaces the script with [10 0
  // R /Fit], page 0 being object 10.
  v.magnification = {Magnification::FitPage};
  ASSERT_TRUE(view::set_initial_view(doc, v));
  EXPECT_EQ(*catalog_of(doc).get("OpenAction"),
            Object(Array{Object(ObjRef{10, 0}), Object::name("Fit")}));
}

TEST(PageBoxesTest, ReadsWithDefaultsAndInheritance) {
  const Document doc = with_catalog("");
  const auto read = boxes::page_boxes(doc);
  ASSERT_TRUE(read);
  ASSERT_EQ(read->size(), 2u);
  const boxes::Rect letter{0, 0, 612, 792};
  EXPECT_EQ((*read)[0].media, letter);
  EXPECT_EQ((*read)[0].crop, (boxes::Rect{0, 0, 300, 300})) << "inherited from the tree";
  EXPECT_EQ((*read)[0].trim, (*read)[0].crop) << "a trim box of the tree node is not inherited";
  EXPECT_EQ((*read)[1].media, letter) << "normalised";
  // [-5 -5 900 900] cut to the 612 × 792 media box leaves the media box itself.
  EXPECT_EQ((*read)[1].crop, letter) << "clipped to the media box";
  EXPECT_EQ((*read)[1].trim, (boxes::Rect{10, 10, 20, 20}));

  // One media box has three numbers instead of four and the other is absent; both pages fall back
  // to 612 × 792, and the unset art box follows.
  const Document bare = open_objects({{1, "<< /Type /Catalog /Pages 2 0 R >>"},
                                      {2, "<< /Type /Pages /Kids [10 0 R 11 0 R] /Count 2 >>"},
                                      {10, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 1] >>"},
                                      {11, "<< /Type /Page /Parent 2 0 R >>"}});
  const auto defaults = boxes::page_boxes(bare);
  ASSERT_TRUE(defaults);
  for (const auto &page : *defaults) {
    EXPECT_EQ(page.media, letter);
    EXPECT_EQ(page.art, letter);
  }
}

TEST(PageBoxesTest, SetsAndRemovesBoxes) {
  using boxes::BoxChange;
  using boxes::PageBox;
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // One change and its outcome. With a non-empty `error` the call must fail with that message, and
  // the last three fields are not looked at; otherwise `key` of page object `object` must hold
  // `written`.
  struct Case {
    const char *what;
    std::vector<std::size_t> pages;
    PageBox box;
    BoxChange change;
    std::string error;
    std::uint32_t object = 10;
    const char *key = "";
    std::optional<std::vector<double>> written; // none: the key is absent
  };
  // Margins are taken from the media box, not from the inherited 300 × 300 crop box: 612 - 36 =
  // 576 and 792 - 36 = 756. Margins of 306 on both sides use up the full width of 612, and the
  // message names page 2 because index 1 comes first in that list. Removing the inherited crop box
  // has to write a value, since with no key on the page the tree's box would apply again.
  const std::vector<Case> cases = {
      {"margins of 36", {0}, PageBox::Trim, {BoxChange::Margins, {36, 36, 36, 36}}, "", 10,
       "TrimBox", std::vector<double>{36, 36, 576, 756}},
      {"a trim box beyond the media box is clipped", {0}, PageBox::Trim,
       {BoxChange::Rect, {-10, -10, 700, 800}}, "", 10, "TrimBox",
       std::vector<double>{0, 0, 612, 792}},
      {"a media box is not clipped", {0}, PageBox::Media, {BoxChange::Rect, {-10, -10, 700, 800}},
       "", 10, "MediaBox", std::vector<double>{-10, -10, 700, 800}},
      {"removing an inherited crop box writes the media box", {0}, PageBox::Crop,
       {BoxChange::Remove, {}}, "", 10, "CropBox", std::vector<double>{0, 0, 612, 792}},
      {"removing an own trim box", {1}, PageBox::Trim, {BoxChange::Remove, {}}, "", 11, "TrimBox",
       std::nullopt},
      {"margins that leave nothing", {1, 0}, PageBox::Crop, {BoxChange::Margins, {306, 0, 306, 0}},
       "page 2 would be smaller than a point"},
      {"negative margins", {0}, PageBox::Crop, {BoxChange::Margins, {-1, 0, 0, 0}},
       "margins must be zero or more"},
      {"a rectangle that is not a number", {0}, PageBox::Crop, {BoxChange::Rect, {nan, 0, 1, 1}},
       "the rectangle is not a number"},
      {"removing the media box", {0}, PageBox::Media, {BoxChange::Remove, {}},
       "the media box can't be removed"},
      {"a page past the end", {0, 5}, PageBox::Crop, {BoxChange::Remove, {}}, "page 6 does not exist"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    Document doc = with_catalog("");
    const auto done = boxes::set_page_box(doc, c.pages, c.box, c.change);
    if (!c.error.empty()) {
      ASSERT_FALSE(done);
      EXPECT_EQ(done.error().message(), c.error);
      // A refused change leaves no edit at all, even for pages {0, 5}, where the first page is
      // valid.
      EXPECT_TRUE(doc.edits.empty());
      continue;
    }
    ASSERT_TRUE(done) << done.error().message();
    const Dict page = *doc.get(c.object)->as_dict();
    const Object *value = page.get(c.key);
    if (!c.written) {
      EXPECT_EQ(value, nullptr);
      continue;
    }
    ASSERT_NE(value, nullptr);
    Array want;
    for (double v : *c.written)
      want.push_back(Object(v));
    EXPECT_EQ(*value, Object(want));
  }
  Document doc = with_catalog("");
  // With no pages named the call succeeds and changes nothing, and even a rectangle that is not a
  // number raises no error.
  EXPECT_TRUE(boxes::set_page_box(doc, {}, PageBox::Crop, {BoxChange::Rect, {nan, 0, 0, 0}}));
  EXPECT_TRUE(doc.edits.empty());
}

// Boxes set on a saved file as pdfinfo reads them.
TEST(PageBoxesTest, SavedBoxesReadByPdfinfo) {
  Document doc = with_catalog("");
  ASSERT_TRUE(boxes::set_page_box(doc, std::vector<std::size_t>{0}, boxes::PageBox::Crop,
                                  {boxes::BoxChange::Margins, {36, 36, 36, 36}}));
  folvex_testing::TempDir dir;
  const auto path = save(doc, dir);
  expect_qpdf_clean(path);
  folvex_testing::require_tool("pdfinfo");
  const auto info = run_shell("pdfinfo -box -f 1 -l 1 " + folvex_testing::shell_quote(path.string()));
  // The match includes pdfinfo's column padding. The numbers are the margins of 36 taken from 612
  // × 792.
  EXPECT_NE(info.output.find("Page    1 CropBox:      36.00    36.00   576.00   756.00"),
            std::string::npos)
      << info.output;
}

} // namespace
} // namespace folvex_organize_tests

namespace folvex_organize_tests {
namespace {

// A page object listed twice: a box set at one place does not show at the other.
TEST(PageBoxesTest, SharedPageChangesAtTheNamedPlaceOnly) {
  Document doc = open_objects({{1, "<< /Type /Catalog /Pages 2 0 R >>"},
                               {2, "<< /Type /Pages /Kids [10 0 R 10 0 R] /Count 2 >>"},
                               {10, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] >>"}});
  ASSERT_TRUE(boxes::set_page_box(doc, std::vector<std::size_t>{1}, boxes::PageBox::Crop,
                                  {boxes::BoxChange::Rect, {0, 0, 100, 100}}));
  const auto read = boxes::page_boxes(doc);
  ASSERT_TRUE(read && read->size() == 2);
  // Both places refer to object 10, so a crop box visible through that shared object would show
  // here as 100 × 100 too. Place 0 still falls back to the media box.
  EXPECT_EQ((*read)[0].crop, (boxes::Rect{0, 0, 612, 792}));
  EXPECT_EQ((*read)[1].crop, (boxes::Rect{0, 0, 100, 100}));
}

} // namespace
} // namespace folvex_organize_tests
