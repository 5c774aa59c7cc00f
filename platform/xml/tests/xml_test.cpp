// The XML reader: the tree it gives, and what it refuses with which words.
#include <gtest/gtest.h>

#include <string_view>
#include <utility>
#include <vector>

#include "folvex/platform/xml.h"

namespace {

using folvex_platform::xml::parse;

TEST(XmlReader, ReadsElementsTextAndAttributesInOrder) {
  auto doc = parse("<?xml version='1.0'?><!-- c --><p:root a='1&amp;2' p:b=\"x&#10;\ty\">"
                   "<v> </v><v>t&lt;<![CDATA[<raw>]]></v><p:w/>tail</p:root>");
  ASSERT_TRUE(doc) << doc.error();
  const auto *root = doc->root();
  ASSERT_TRUE(root);
  EXPECT_EQ(root->name, "p:root");
  EXPECT_EQ(root->local_name(), "root");
  ASSERT_TRUE(root->attribute("a"));
  EXPECT_EQ(*root->attribute("a"), "1&2");
  EXPECT_EQ(root->attribute("b"), nullptr) << "attributes are found by their exact name";
  // A literal tab in an attribute reads as a blank; a reference keeps its character.
  EXPECT_EQ(*root->attribute("p:b"), "x\n y");
  ASSERT_EQ(root->children.size(), 4u);
  EXPECT_EQ(root->children[0].first_text(), " ");
  EXPECT_EQ(root->children[1].first_text(), "t<");
  EXPECT_EQ(root->children[1].children.at(1).text, "<raw>");
  EXPECT_EQ(root->first_child("w"), &root->children[2]);
  EXPECT_EQ(root->children[3].text, "tail");
  EXPECT_EQ(root->first_text(), "");
}

TEST(XmlReader, FindsChildrenByTheNameAfterTheFirstPrefix) {
  // Names that end alike but whose local names differ, and a local name holding a colon.
  auto doc = parse("<r xmlns:a='urn:a' xmlns:x='urn:x' xmlns:q='urn:q'>"
                   "<ab/><x:ab/><a:b:b/>text<q:b/><b/></r>");
  ASSERT_TRUE(doc) << doc.error();
  const auto *root = doc->root();
  ASSERT_TRUE(root);
  ASSERT_EQ(root->children.size(), 6u);
  for (const auto &[local, at] : std::vector<std::pair<std::string_view, int>>{
           {"b", 4}, {"ab", 0}, {"b:b", 2}, {"x:ab", -1}, {"r", -1}, {"text", -1}}) {
    const auto *found = root->first_child(local);
    EXPECT_EQ(found, at < 0 ? nullptr : &root->children[at]) << local;
  }
}

TEST(XmlReader, RefusesDoctypesBrokenTextAndDeepNesting) {
  const auto refused = [](std::string_view text) {
    auto doc = parse(text);
    return doc ? std::string("accepted") : doc.error();
  };
  EXPECT_EQ(refused("<!DOCTYPE x [<!ENTITY e \"boom\">]><x>&e;</x>"),
            "a document type declaration is not accepted");
  EXPECT_EQ(refused("<!DOCTYPE x SYSTEM \"file:///etc/passwd\"><x/>"),
            "a document type declaration is not accepted");
  EXPECT_EQ(refused("<x><y></x>"), "Start-end tags mismatch at byte 8");
  EXPECT_EQ(refused("<x a=1/>"), "Error parsing element attribute at byte 5");
  EXPECT_EQ(refused(""), "No document element found at byte 0");
  std::string deep;
  for (int i = 0; i < 300; ++i)
    deep += "<a>";
  for (int i = 0; i < 300; ++i)
    deep += "</a>";
  EXPECT_EQ(refused(deep), "elements nest deeper than 256 levels");
  std::string fits;
  for (int i = 0; i < 256; ++i)
    fits += "<a>";
  for (int i = 0; i < 256; ++i)
    fits += "</a>";
  EXPECT_EQ(refused(fits).substr(0, 8), "accepted");
}

TEST(XmlReader, CountsNodesBeforeReadingAndRefusesNulWhenAsked) {
  folvex_platform::xml::Options bounded;
  bounded.max_nodes = 5;
  bounded.refuse_nul = true;
  const auto refused = [&](std::string_view text) {
    auto doc = parse(text, bounded);
    return doc ? std::string("accepted") : doc.error();
  };
  // Five nodes: three elements and two texts; comments, instructions and CDATA's markup are no
  // nodes of their own, a CDATA section is a text.
  EXPECT_EQ(refused("<?xml version='1.0'?><a><!-- c --><b>t</b> <c/></a>"), "accepted");
  EXPECT_EQ(refused("<a><b>t</b> <c/><![CDATA[x]]></a>"), "the XML holds more than 5 nodes");
  // The count comes first: broken markup past the limit is not even read.
  EXPECT_EQ(refused("<a><b/><b/><b/><b/><b/><b"), "the XML holds more than 5 nodes");
  EXPECT_EQ(refused(std::string_view("<a/>\0<b/>", 9)), "the XML holds a NUL character");
  EXPECT_EQ(refused("<!DOCTYPE a [<!ENTITY e 'x'>]><a>&e;</a>"),
            "a document type declaration is not accepted");
  // Without the options, as form data files are read: the library ends the text at the NUL.
  auto plain = parse(std::string_view("<a/>\0<b/>", 9));
  ASSERT_TRUE(plain) << plain.error();
  ASSERT_EQ(plain->children.size(), 1u);
  EXPECT_EQ(plain->children[0].name, "a");
}

TEST(XmlReader, RecordsEachElementsByteRange) {
  folvex_platform::xml::Options ranged;
  ranged.ranges = true;
  const std::string text =
      "<?xml version='1.0'?>\n<!-- <fake> -->"
      "<root xmlns='urn:r' xmlns:p=\"urn:p\" a=\"x>y\" b='<'>"
      "<p:one c=\"/>\"><![CDATA[<two>]]></p:one>"
      "<?pi <three> ?>"
      "<empty/><deep><er >t</er ></deep></root>\n";
  auto doc = parse(text, ranged);
  ASSERT_TRUE(doc) << doc.error();
  const auto *root = doc->root();
  ASSERT_TRUE(root);
  const auto range = [&](const folvex_platform::xml::Node &n) {
    return text.substr(n.begin, n.end - n.begin);
  };
  EXPECT_EQ(range(*root), text.substr(text.find("<root"), text.rfind('>') + 1 - text.find("<root")));
  ASSERT_EQ(root->children.size(), 3u);
  EXPECT_EQ(range(root->children[0]), "<p:one c=\"/>\"><![CDATA[<two>]]></p:one>");
  EXPECT_EQ(range(root->children[1]), "<empty/>");
  EXPECT_EQ(range(root->children[2]), "<deep><er >t</er ></deep>");
  EXPECT_EQ(range(root->children[2].children[0]), "<er >t</er >");
  // Namespace declarations are kept as attributes for the caller to resolve.
  ASSERT_TRUE(root->attribute("xmlns"));
  EXPECT_EQ(*root->attribute("xmlns:p"), "urn:p");
}

} // namespace
