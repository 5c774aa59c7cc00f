// The hidden page content pass: which groups are hidden, counting without changing, and the
// content written back when the pass applies.
#include <gtest/gtest.h>

#include "folvex/cos/writer.h"
#include "folvex/redact/sanitize.h"
#include "folvex/testing/documents.h"

namespace folvex_redact::sanitize {
namespace {

using folvex_cos::document::Document;
using folvex_cos::object::ObjRef;

std::string stream_of(std::string_view content) {
  return fmt::format("<< /Length {} >>\nstream\n{}\nendstream", content.size(), content);
}

// One page (3) showing its content (5) under a font and the groups 6 and 7 as L1 and L2; the
// catalog's optional-content entry as given.
Document layered(std::string_view oc_properties, std::string_view content) {
  return folvex_testing::open_objects(
      {{1, fmt::format("<< /Type /Catalog /Pages 2 0 R {} >>", oc_properties)},
       {2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>"},
       {3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Contents 5 0 R /Resources << "
           "/Font << /F1 4 0 R >> /Properties << /L1 6 0 R /L2 7 0 R /Both 8 0 R >> >> >>"},
       {4, "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>"},
       {5, stream_of(content)},
       {6, "<< /Type /OCG /Name (one) >>"},
       {7, "<< /Type /OCG /Name (two) >>"},
       {8, "<< /Type /OCMD /OCGs [6 0 R 7 0 R] >>"}});
}

TEST(HiddenLayers, OffListsOnlyGroupsAndBaseStateOffHidesAllButOn) {
  struct Case {
    std::string name;
    std::string properties;
    std::vector<ObjRef> hidden;
  };
  const std::vector<Case> cases = {
      {"off", "/OCProperties << /OCGs [6 0 R 7 0 R] /D << /OFF [7 0 R] >> >>", {{7, 0}}},
      {"off but not a group", "/OCProperties << /OCGs [6 0 R] /D << /OFF [7 0 R] >> >>", {}},
      {"base state off",
       "/OCProperties << /OCGs [6 0 R 7 0 R] /D << /BaseState /OFF /ON [6 0 R] >> >>",
       {{7, 0}}},
      {"no configuration", "/OCProperties << /OCGs [6 0 R 7 0 R] >>", {}},
      {"none", "", {}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(hidden_layers(layered(c.properties, "")), c.hidden);
  }
}

TEST(ContentPass, CountsWithoutChangingAndAppliesToANewStream) {
  const std::string content = "/OC /L2 BDC /OC /L2 BDC BT /F1 9 Tf 10 10 Td (ab) Tj ET EMC EMC\n"
                              "/OC /Both BDC BT /F1 9 Tf 10 30 Td (cd) Tj ET EMC\n"
                              "BT 7 Tr /F1 9 Tf 10 50 Td (efg) Tj ET\n"
                              "BT 0 Tr /F1 9 Tf 10 500 Td (hi) Tj ET\n"
                              "BT /F1 9 Tf 10 70 Td (shown) Tj ET";
  const std::string off = "/OCProperties << /OCGs [6 0 R 7 0 R] /D << /OFF [7 0 R] >> >>";
  Document doc = layered(off, content);
  // Nothing to look for: no page is read.
  EXPECT_EQ(content_pass(doc, false, false, false), 0u);
  Document none = layered("", content);
  EXPECT_EQ(content_pass(none, false, true, true), 0u);
  EXPECT_TRUE(none.edits.empty());

  // The nested section counts once; the membership of a shown and a hidden group is shown.
  EXPECT_EQ(content_pass(doc, false, true, false), 1u);
  // Mode 7 and the text above the page.
  EXPECT_EQ(content_pass(doc, true, false, false), 5u);
  EXPECT_TRUE(doc.edits.empty());

  ASSERT_EQ(content_pass(doc, true, true, true), 6u);
  const auto page = doc.get(3);
  const auto *contents = page->as_dict()->get("Contents")->as_array();
  ASSERT_NE(contents, nullptr);
  ASSERT_EQ(contents->size(), 1u);
  EXPECT_NE((*contents)[0].as_ref()->num, 5u); // a new stream; the old one stays as it was
  auto written = folvex_cos::writer::write_full(doc, {});
  ASSERT_TRUE(written);
  folvex_testing::TempDir dir;
  folvex_testing::write_file(dir / "out.pdf", *written);
  const std::string text =
      folvex_testing::run_tool({"pdftotext", (dir / "out.pdf").string(), "-"}).output;
  EXPECT_NE(text.find("shown"), std::string::npos);
  EXPECT_NE(text.find("cd"), std::string::npos);
  for (const char *gone : {"ab", "efg", "hi"})
    EXPECT_EQ(text.find(gone), std::string::npos) << text;
}

} // namespace
} // namespace folvex_redact::sanitize
