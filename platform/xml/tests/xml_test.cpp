// The XML reader: the tree it gives, and what it refuses with which words.
#include <gtest/gtest.h>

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

} // namespace
