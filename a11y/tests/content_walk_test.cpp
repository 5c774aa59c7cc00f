// The page-content walk: marked content, painting operators, fonts, images and forms.
#include <gtest/gtest.h>

#include "fixtures.h"
#include "folvex/a11y/content.h"
#include "folvex/model/pages.h"

namespace folvex_a11y::test {
namespace content_walk_test {

using content::Scan;
using content::Walk;

// The scan of the document's first page as the check walks it.
Scan scan_first_page(const folvex_cos::document::Document &doc,
                     std::uint64_t budget = content::page_byte_budget) {
  // The walk writes its findings into this scan while it runs, so the scan is returned only after
  // content() has finished.
  Scan scan;
  const auto pages = folvex_model::pages::pages(doc);
  EXPECT_FALSE(pages.empty());
  // EXPECT_FALSE records a failure but does not leave the function, so this return keeps pages[0]
  // from being read on an empty list.
  if (pages.empty())
    return scan;
  const auto resources = Walk::sub(doc, pages[0].dict, "Resources");
  const auto bytes = content::page_bytes(doc, pages[0].dict);
  // What this walk finds is filed under page 0, the key that untagged() and the font checks look
  // up. A caller can pass a smaller budget to make the walk run out of bytes.
  Walk walk{doc, scan, 0, pages[0].id, {}, 0, budget};
  walk.content(bytes, resources, false, 0);
  return scan;
}

// The count for the first page. A page without an entry gives 0, so this helper cannot tell "no
// entry" from "an entry of zero"; a test that cares looks at the map itself.
std::uint64_t untagged(const Scan &scan) {
  const auto it = scan.untagged.find(0);
  return it == scan.untagged.end() ? 0 : it->second;
}

// One grey pixel of 8 bits needs exactly one byte of data, which is the single byte given here.
const std::string image = stream_of("\x7f", "/Type /XObject /Subtype /Image /Width 1 /Height 1 "
                                            "/ColorSpace /DeviceGray /BitsPerComponent 8");

// With no resources given, the /Resources entry is left out altogether rather than written empty.
// The form that paints itself depends on this, because its names must then be found in the page's
// resources.
std::string form(std::string_view content, std::string_view resources = "") {
  return stream_of(content,
                   fmt::format("/Type /XObject /Subtype /Form /BBox [0 0 10 10] {}",
                               resources.empty() ? "" : fmt::format("/Resources {}", resources)));
}

TEST(ContentWalk, MarkedContentDecidesWhatCounts) {
  struct Case {
    const char *name;
    std::string content;
    std::uint64_t untagged;
  };
  // Each content string is the page's whole content, and the number is how many painting operators
  // count as untagged. For the 15: nine path operators from S to b*, then sh, Tj, TJ, the two
  // quote operators and one inline image. An Artifact mark covers what it encloses, while another
  // tag needs an MCID, so Span alone still counts 1. An inner EMC closes only the inner mark, and
  // a surplus EMC changes nothing for the text after it.
  const std::vector<Case> cases = {
      {"text outside marked content", "BT /F1 12 Tf (a) Tj ET", 1},
      {"inside an MCID", "/P <</MCID 0>> BDC BT /F1 12 Tf (a) Tj ET EMC", 0},
      {"inside a span BMC", "/Span BMC BT /F1 12 Tf (a) Tj ET EMC", 1},
      {"artifact fill, then after it", "/Artifact BMC 0 0 5 5 re f EMC 0 0 5 5 re f", 1},
      {"artifact BDC", "/Artifact <</Type /Pagination>> BDC 0 0 5 5 re f EMC", 0},
      {"named properties without MCID", "/P /Pr1 BDC 0 0 5 5 re S EMC", 1},
      {"named properties with MCID", "/P /Pr2 BDC 0 0 5 5 re S EMC", 0},
      {"nested plain BMC keeps coverage", "/P <</MCID 1>> BDC /X BMC (a) ' EMC EMC", 0},
      {"every painting operator",
       "S s f F f* B B* b b* /Sh sh (a) Tj [(a)] TJ (a) ' 1 2 (a) \" "
       "BI /W 1 /H 1 /CS /G /BPC 8 ID \x01 EI",
       15},
      {"not painting", "0 0 m 1 1 l n W 0 0 5 5 re h 1 0 0 1 0 0 cm BT ET", 0},
      {"unbalanced EMC", "EMC EMC (a) Tj", 1},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    // Pr1 is a dictionary without an MCID; Pr2 points to object 80, which has one. The second is
    // recognised only if the name is looked up in /Properties and the reference is followed.
    const auto doc = build("",
                           {{c.content, "",
                             "<< /Font << /F1 90 0 R >> /Properties << /Pr1 << /A 1 >> "
                             "/Pr2 80 0 R >> >>"}},
                           {{80, "<< /MCID 4 >>"}});
    EXPECT_EQ(untagged(scan_first_page(doc)), c.untagged);
  }
}

TEST(ContentWalk, FontsTextAndImages) {
  // F1 is a reference, F2 a dictionary written in place, and F9 is missing from the resources, so
  // the three Tf operators take three different paths.
  const auto doc = build("",
                         {{"BT /F1 12 Tf (a) Tj /F2 10 Tf (b) Tj /F9 1 Tf ET /Im1 Do", "",
                           "<< /Font << /F1 90 0 R /F2 << /Subtype /Type1 >> >> "
                           "/XObject << /Im1 70 0 R >> >>"}},
                         {{70, image}});
  const Scan scan = scan_first_page(doc);
  // Two Tj and one image Do make three; choosing a font paints nothing.
  EXPECT_EQ(untagged(scan), 3u);
  // Only the font given by reference is recorded.
  ASSERT_TRUE(scan.fonts.contains(0));
  // The whole set is compared, so an entry made for F2, which has no object number, or for the
  // unknown F9 would fail here.
  EXPECT_EQ(scan.fonts.at(0), (std::set<folvex_cos::object::ObjRef>{{90, 0}}));
  EXPECT_TRUE(scan.has_text);
  EXPECT_TRUE(scan.has_image);
}

TEST(ContentWalk, FormsWalkCoveredTwiceAndNotIntoThemselves) {
  struct Case {
    const char *name;
    std::string page;
    std::uint64_t untagged;
  };
  // Form 71 adds 2 per paint, so two paints give 4. Marked content around the Do covers all that
  // the form paints. Form 72 adds its one fill per paint, and the Do of itself inside adds
  // nothing, so two paints give 2.
  const std::vector<Case> cases = {
      // The form holds an image and an untagged fill.
      {"painted twice", "/Fm1 Do /Fm1 Do", 4},
      {"covered by the painter", "/P <</MCID 0>> BDC /Fm1 Do EMC", 0},
      {"a form that paints itself", "/Fm2 Do /Fm2 Do", 2},
  };
  const Objects objects = {
      {70, image},
      {71, form("/Im1 Do 0 0 1 1 re f", "<< /XObject << /Im1 70 0 R >> >>")},
      // Its resources come from the page: it paints itself through the page's name.
      {72, form("0 0 1 1 re f /Fm2 Do")},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    const auto doc =
        build("", {{c.page, "", "<< /XObject << /Fm1 71 0 R /Fm2 72 0 R >> >>"}}, objects);
    const Scan scan = scan_first_page(doc);
    EXPECT_EQ(untagged(scan), c.untagged);
  }
}

// Forms 101 … 100 + n, each painting the next; the last fills one rectangle.
Objects form_chain(std::uint32_t n) {
  Objects objects;
  // For n = 3, form 101 paints 102, 102 paints 103, and 103 fills. The name /Next is the same in
  // each painting form, but each form's own resources map it to the following number.
  for (std::uint32_t i = 1; i <= n; ++i) {
    const std::uint32_t num = 100 + i;
    objects.emplace_back(
        num, i == n ? form("0 0 1 1 re f")
                    : form("/Next Do", fmt::format("<< /XObject << /Next {} 0 R >> >>", num + 1)));
  }
  return objects;
}

TEST(ContentWalk, FormsDeeperThanTwelveAreSkipped) {
  // With 12 forms the fill sits in form 112 at the twelfth level and counts once. With 13 it sits
  // in form 113, one level too deep, and nothing is counted.
  for (const auto &[depth, expected] : {std::pair{12u, 1u}, std::pair{13u, 0u}}) {
    SCOPED_TRACE(depth);
    const auto doc =
        build("", {{"/F Do", "", "<< /XObject << /F 101 0 R >> >>"}}, form_chain(depth));
    EXPECT_EQ(untagged(scan_first_page(doc)), expected);
  }
}

TEST(ContentWalk, AFormCutShortByTheDepthLimitIsNotReusedWhereItIsShallower) {
  // Form 112 reached through the chain stops before its fill; painted by the page itself it
  // reaches it. Only the direct paint counts.
  const auto doc = build("", {{"/F Do /G Do", "", "<< /XObject << /F 101 0 R /G 112 0 R >> >>"}},
                         form_chain(13));
  // Through /F, form 112 is at level 12 and its kid 113 is cut off. Through /G, 112 is at level 1
  // and 113 at level 2, so the fill is reached. Reusing the empty result of the first visit would
  // give 0.
  EXPECT_EQ(untagged(scan_first_page(doc)), 1u);
}

TEST(ContentWalk, TenPaintsOfTenAtTwelveLevelsAreCountedFromOneWalkPerForm) {
  // Each form paints the next ten times; the last fills once: 10^12 fills on the page.
  Objects objects;
  // Forms 101 to 111 each multiply by ten and the page does so once more: 10 × 10^11 = 10^12. A
  // walk that read a form again at each paint would need about that many steps, so counts have to
  // be kept per form and added up.
  for (std::uint32_t i = 1; i <= 12; ++i) {
    const std::uint32_t num = 100 + i;
    std::string paints;
    for (int k = 0; k < 10; ++k)
      paints += "/Next Do ";
    objects.emplace_back(
        num, i == 12 ? form("0 0 1 1 re f")
                     : form(paints, fmt::format("<< /XObject << /Next {} 0 R >> >>", num + 1)));
  }
  std::string page;
  for (int k = 0; k < 10; ++k)
    page += "/F Do ";
  const auto doc = build("", {{page, "", "<< /XObject << /F 101 0 R >> >>"}}, objects);
  const Scan scan = scan_first_page(doc);
  // The total does not fit in 32 bits, so the sums must stay 64 bits wide all the way.
  EXPECT_EQ(untagged(scan), 1000000000000u);
  // One entry for each of the forms 101 to 112, however often they are painted.
  EXPECT_EQ(scan.forms.size(), 12u);
}

TEST(ContentWalk, APageWalkStopsReadingFormsAtItsByteBudgetAndKeepsWhatItCounted) {
  const std::string fills = "0 0 1 1 re f\n0 0 1 1 re f\n0 0 1 1 re f\n0 0 1 1 re f\n";
  const Objects objects = {{71, form(fills)}, {72, form(fills)}};
  const std::string page = "/Fm1 Do /Fm2 Do /Fm1 Do";
  const auto doc = build("", {{page, "", "<< /XObject << /Fm1 71 0 R /Fm2 72 0 R >> >>"}}, objects);
  // Room for the page and one form: the second is left out, the first painted again from what
  // its one reading found.
  const std::uint64_t budget = page.size() + fills.size() + fills.size() / 2;
  // The page takes 23 bytes and a form 52, so the budget is 23 + 52 + 26 = 101. After the page and
  // form 71 only 26 bytes remain, too few for form 72. The count is 4 + 0 + 4; the second paint of
  // 71 costs no further bytes.
  EXPECT_EQ(untagged(scan_first_page(doc, budget)), 8u);
  // Under the default budget both forms are read: three paints of four fills.
  EXPECT_EQ(untagged(scan_first_page(doc)), 12u);
}

TEST(ContentWalk, UndecodableContentAddsNothing) {
  // Object 4 is the first page's content stream. An object passed by the caller replaces the one
  // build() makes under the same number, so the page ends up with data that Flate cannot decode.
  const auto doc = build("", {{}}, {{4, stream_of("garbage", "/Filter /FlateDecode")}});
  const Scan scan = scan_first_page(doc);
  // The map itself must be empty, which is stricter than a count of 0 from untagged().
  EXPECT_TRUE(scan.untagged.empty());
  EXPECT_FALSE(scan.has_text);
}

} // namespace content_walk_test
} // namespace folvex_a11y::test
