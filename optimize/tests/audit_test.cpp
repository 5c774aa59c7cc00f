// The space audit: which category claims what, in which order, and how sizes and the overhead
// are counted.
#include <gtest/gtest.h>

#include <numeric>

#include "folvex/cos/serialize.h"
#include "folvex/optimize/audit.h"
#include "optimize_test_support.h"

namespace {

using namespace folvex_optimize;
using namespace folvex_optimize_tests;
using audit::SpaceCategory;

// The bytes the audit is expected to count for one object: its serialised form plus the fixed
// overhead per object. Comparing against this sum instead of constants lets the tests follow
// changes in the writer.
std::uint64_t written(const Document &doc, std::uint32_t num) {
  folvex_cos::bytes::Buffer out;
  folvex_cos::writer::serialize(*doc.get(num), out);
  return out.size() + audit::per_object_overhead;
}

TEST(OptimizeAudit, SixteenCategoriesInTableOrderWithLabels) {
  Document doc = open_text(one_page("<< >>", "0 0 m"));
  const auto entries = audit::audit_space(doc, 10'000);
  ASSERT_EQ(entries.size(), 16u);
  // Order matters: the index serves both as the enum value and as the label's position, and other
  // tests here index the entries by number as well.
  const char *labels[] = {"Images",
                          "Content Streams",
                          "Fonts",
                          "X Object Forms",
                          "Structure Info",
                          "Bookmarks",
                          "Thumbnails",
                          "Comments",
                          "Forms",
                          "Named Destinations",
                          "Color Spaces",
                          "Shadings",
                          "Patterns (graphics objects)",
                          "Extended Graphics States",
                          "Embedded Files",
                          "Document Overhead"};
  double percent = 0;
  std::uint64_t bytes = 0;
  for (std::size_t i = 0; i < entries.size(); ++i) {
    EXPECT_EQ(entries[i].category, static_cast<SpaceCategory>(i));
    EXPECT_EQ(audit::label(entries[i].category), labels[i]);
    percent += entries[i].percent;
    bytes += entries[i].bytes;
  }
  // Summing doubles can leave a rounding error, so the total is compared with a tolerance.
  EXPECT_NEAR(percent, 100, 1e-9);
  // The categories must add up to the file size passed in, not just to the objects claimed.
  EXPECT_EQ(bytes, 10'000u);
  // Object 4 holds the page's content stream.
  EXPECT_EQ(entries[1].bytes, written(doc, 4));
}

TEST(OptimizeAudit, EmptyDocumentAndSmallFileSize) {
  Document empty;
  auto entries = audit::audit_space(empty, 0);
  ASSERT_EQ(entries.size(), 16u);
  // With no objects and a size of 0, the overhead is expected to be 1 byte and the whole 100
  // percent, so the total is not zero.
  EXPECT_EQ(entries[15].bytes, 1u);
  EXPECT_EQ(entries[15].percent, 100);
  // The content holds 500 bytes against a stated file size of 10. The overhead must then stop at 0
  // instead of wrapping round, and the percentages must be taken from the claimed bytes, not from
  // the 10.
  Document doc = open_text(one_page("<< >>", std::string(500, ' ')));
  entries = audit::audit_space(doc, 10);
  EXPECT_EQ(entries[15].bytes, 0u);
  EXPECT_EQ(entries[1].percent, 100);
}

// Two pages sharing a font and an image; page 3 also draws a form using the font, carries a
// comment using the font in its appearance, and a widget; the catalog has a form with a DR font.
Document claim_document(bool with_tree) {
  // Several objects are reachable by more than one path: font 23 from both pages, form 21 and
  // appearance 14; shading 26 from the resources and from pattern 27; annotations 11 and 12 from
  // the page and from structure element 31. The destinations in 41 and 43 point back to page 3,
  // which must not count as part of them. Without the tree, objects 30 and 31 are still in the
  // file but nothing leads to them from the catalog.
  return open_text({
      {1, std::string("<< /Type /Catalog /Pages 2 0 R /AcroForm << /Fields [12 0 R] /DR << /Font "
                      "<< /D 22 0 R >> >> >> ") +
              (with_tree ? "/StructTreeRoot 30 0 R " : "") +
              "/Outlines 40 0 R /Names << /Dests 41 0 R /EmbeddedFiles 42 0 R >> >>"},
      {2, "<< /Type /Pages /Kids [3 0 R 5 0 R] /Count 2 >>"},
      {3, "<< /Type /Page /Parent 2 0 R /Resources << /XObject << /Im 20 0 R /Fm 21 0 R >> /Font "
          "<< /F 23 0 R >> "
          "/ExtGState << /G 24 0 R >> /ColorSpace << /C 25 0 R >> /Shading << /S 26 0 R >> "
          "/Pattern << /P0 27 0 R >> >> "
          "/Contents 4 0 R /Thumb 28 0 R /Annots [11 0 R 12 0 R] >>"},
      {4, stream_text("", "/Im Do /Fm Do")},
      {5, "<< /Type /Page /Parent 2 0 R /Resources << /XObject << /Im 20 0 R >> /Font << /F 23 0 R "
          ">> >> "
          "/Contents 6 0 R >>"},
      {6, stream_text("", "/Im Do")},
      {11, "<< /Type /Annot /Subtype /Text /P 3 0 R /Popup 13 0 R /AP << /N 14 0 R >> >>"},
      {12, "<< /Type /Annot /Subtype /Widget /P 3 0 R /FT /Tx >>"},
      {13, "<< /Type /Annot /Subtype /Popup /Parent 11 0 R /P 3 0 R >>"},
      {14, stream_text("/Subtype /Form /Resources << /Font << /F 23 0 R >> >>", "BT ET")},
      {20, stream_text("/Subtype /Image /Width 1 /Height 1", "A")},
      {21,
       stream_text("/Subtype /Form /Resources << /Font << /F 23 0 R /F2 29 0 R >> >>", "BT ET")},
      {22, "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>"},
      {23, "<< /Type /Font /Subtype /Type1 /BaseFont /Times-Roman >>"},
      {24, "<< /Type /ExtGState /CA 0.5 >>"},
      {25, "[/CalRGB << /WhitePoint [1 1 1] >>]"},
      {26, "<< /ShadingType 2 >>"},
      {27, "<< /PatternType 2 /Shading 26 0 R >>"},
      {28, stream_text("/Width 1 /Height 1", "T")},
      {29, "<< /Type /Font /Subtype /Type1 /BaseFont /Courier >>"},
      {30, "<< /Type /StructTreeRoot /K [31 0 R] >>"},
      {31, "<< /S /Figure /Pg 3 0 R /K [<< /Type /OBJR /Obj 11 0 R >> << /Type /OBJR /Obj 12 0 R "
           ">>] >>"},
      {40, "<< /Type /Outlines /First 43 0 R >>"},
      {41, "<< /Names [(a) [3 0 R /Fit]] >>"},
      {42, "<< /Names [(f) 44 0 R] >>"},
      {43, "<< /Title (x) /Parent 40 0 R /Dest [3 0 R /Fit] >>"},
      {44, "<< /Type /Filespec /EF << /F 45 0 R >> >>"},
      {45, stream_text("/Type /EmbeddedFile", "data")},
  });
}

TEST(OptimizeAudit, ClaimOrderDecidesTheCategory) {
  // The expected lists are the same in both runs except for structure info, which checks that the
  // tree's references to annotations 11 and 12 do not take them from Comments and Forms.
  for (const bool with_tree : {false, true}) {
    SCOPED_TRACE(with_tree ? "with structure tree" : "without structure tree");
    Document doc = claim_document(with_tree);
    const auto entries = audit::audit_space(doc, 1'000'000);
    struct Expect {
      SpaceCategory category;
      std::vector<std::uint32_t> objects;
    };
    // Document Overhead has no row here, and the catalog, the page tree node and the two page
    // objects appear in none of the lists.
    const std::vector<Expect> expected = {
        // The image used on both pages counts once.
        {SpaceCategory::Images, {20}},
        {SpaceCategory::ContentStreams, {4, 6}},
        // The form's own font; the shared one went to the comment's appearance first.
        {SpaceCategory::Fonts, {29}},
        {SpaceCategory::XObjectForms, {21}},
        {SpaceCategory::StructureInfo,
         with_tree ? std::vector<std::uint32_t>{30, 31} : std::vector<std::uint32_t>{}},
        {SpaceCategory::Bookmarks, {40, 43}},
        {SpaceCategory::Thumbnails, {28}},
        // The comment, its popup and its appearance with the font it uses.
        {SpaceCategory::Comments, {11, 13, 14, 23}},
        // The widget and the form's resource font, claimed before any page.
        {SpaceCategory::FormFields, {12, 22}},
        {SpaceCategory::NamedDestinations, {41}},
        {SpaceCategory::ColorSpaces, {25}},
        {SpaceCategory::Shadings, {26}},
        {SpaceCategory::Patterns, {27}},
        {SpaceCategory::GraphicsStates, {24}},
        {SpaceCategory::EmbeddedFiles, {42, 44, 45}},
    };
    for (const Expect &e : expected) {
      SCOPED_TRACE(audit::label(e.category));
      std::uint64_t bytes = 0;
      for (const std::uint32_t num : e.objects)
        bytes += written(doc, num);
      // An empty list gives a sum of 0, so the run without a tree also checks that objects 30 and
      // 31 are not counted as structure.
      EXPECT_EQ(entries[static_cast<std::size_t>(e.category)].bytes, bytes);
    }
  }
}

// A chain of forms each drawing the next, deeper than any thread's stack would allow for
// recursion; the audit walks it from a list.
TEST(OptimizeAudit, LongChainOfNestedFormsIsAuditedWithoutRecursion) {
  constexpr std::uint32_t chain = 300'000;
  Document doc = open_text(one_page("<< /XObject << /X 10 0 R >> >>", "/X Do"));
  for (std::uint32_t i = 0; i < chain; ++i) {
    Dict resources;
    Dict xobjects;
    // Objects 10 to 300,009 form the chain: each names its successor X, and the last one draws
    // image 5 instead.
    if (i + 1 < chain)
      xobjects.set("X", Object(ObjRef{10 + i + 1, 0}));
    else
      xobjects.set("Im", Object(ObjRef{5, 0}));
    resources.set("XObject", Object(std::move(xobjects)));
    Dict form;
    form.set("Subtype", Object::name("Form"));
    // Each form carries its own Resources, so the next link is found in the form itself.
    form.set("Resources", Object(std::move(resources)));
    doc.set(10 + i, 0, Object(Stream::from_raw(std::move(form), std::vector<std::uint8_t>{})));
  }
  put_flate_image(doc, 5, 4, 4, 1);
  const auto entries = audit::audit_space(doc, 0);
  // The image hangs only from the last form, so its size appears here only if the walk reaches the
  // end of the chain.
  EXPECT_EQ(entries[0].bytes, written(doc, 5));
  std::uint64_t forms = 0;
  for (std::uint32_t i = 0; i < chain; ++i)
    forms += written(doc, 10 + i);
  EXPECT_EQ(entries[3].bytes, forms);
}

} // namespace
