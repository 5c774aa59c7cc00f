// The view reads what parse() reads: the same refusals word for word, and the same elements,
// attributes, texts and byte ranges, with the copied tree as the measure.
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <string_view>
#include <vector>

#include "folvex/platform/xml.h"
#include "folvex/platform/xml_view.h"

namespace {

using folvex_platform::xml::Node;
using folvex_platform::xml::NodeRef;

// The view's lookups (a child by local name, an attribute by exact name, the leading text, the
// range of children) answer as the copied node's do, for every name the node holds and a few
// it does not.
void compare_lookups(const Node &n, NodeRef ref, const std::string &at,
                     std::vector<std::string> &out) {
  std::vector<std::string> locals = {"", "zz", "x", "q", "z"};
  for (const Node &c : n.children)
    if (c.is_element())
      locals.emplace_back(c.local_name());
  for (const std::string &local : locals) {
    const Node *want = n.first_child(local);
    const NodeRef got = ref.child(local);
    if (bool(want) != bool(got) || (want && got.name() != want->name))
      out.push_back(at + ": child '" + local + "' differs");
  }
  std::vector<std::string> names = {"", "zz", "x", "xmlns"};
  for (const auto &[key, value] : n.attributes)
    names.push_back(key);
  for (const std::string &name : names) {
    const std::string *want = n.attribute(name);
    const auto got = ref.attribute(name);
    if (bool(want) != got.has_value() || (want && *got != *want))
      out.push_back(at + ": attribute '" + name + "' differs");
  }
  if (ref.first_text() != n.first_text())
    out.push_back(at + ": first text differs");
  std::size_t count = 0;
  NodeRef walked = ref.first_child();
  for (const NodeRef c : ref.children()) {
    if (c != walked)
      out.push_back(at + ": the range of children strays at " + std::to_string(count));
    walked = walked.next_sibling();
    ++count;
  }
  if (count != n.children.size())
    out.push_back(at + ": the range of children has " + std::to_string(count));
}

// The differences between a copied node list and a view's siblings, as readable lines.
void compare(const std::vector<Node> &nodes, NodeRef first, const std::string &where,
             std::vector<std::string> &out) {
  NodeRef ref = first;
  for (std::size_t i = 0; i < nodes.size(); ++i, ref = ref.next_sibling()) {
    const std::string at = where + "/" + std::to_string(i);
    if (!ref) {
      out.push_back(at + ": missing from the view");
      return;
    }
    const Node &n = nodes[i];
    if (n.is_element() != ref.is_element()) {
      out.push_back(at + ": kind differs");
      continue;
    }
    if (!n.is_element()) {
      if (ref.text() != n.text)
        out.push_back(at + ": text '" + std::string(ref.text()) + "' for '" + n.text + "'");
      continue;
    }
    if (ref.name() != n.name || ref.local_name() != n.local_name())
      out.push_back(at + ": name '" + std::string(ref.name()) + "' for '" + n.name + "'");
    const auto attributes = ref.attributes();
    bool same = attributes.size() == n.attributes.size();
    for (std::size_t a = 0; same && a < attributes.size(); ++a)
      same = attributes[a].first == n.attributes[a].first &&
             attributes[a].second == n.attributes[a].second;
    if (!same)
      out.push_back(at + ": attributes differ");
    if (ref.begin() != n.begin || ref.end() != n.end)
      out.push_back(at + ": range " + std::to_string(ref.begin()) + ".." +
                    std::to_string(ref.end()) + " for " + std::to_string(n.begin) + ".." +
                    std::to_string(n.end));
    compare_lookups(n, ref, at, out);
    compare(n.children, ref.first_child(), at, out);
  }
  if (ref)
    out.push_back(where + ": the view has more nodes");
}

std::string nested(int levels) {
  std::string out;
  for (int i = 0; i < levels; ++i)
    out += "<a>";
  for (int i = 0; i < levels; ++i)
    out += "</a>";
  return out;
}

TEST(XmlView, ReadsAndRefusesAsTheCopiedTree) {
  struct Case {
    std::string text;
    std::size_t max_nodes; // with ranges and NUL refused; each text is also read plainly
  };
  const std::vector<Case> cases = {
      {"<?xml version='1.0'?>\n<!-- <fake> --><root xmlns='urn:r' xmlns:p=\"urn:p\" a=\"x>y\" "
       "b='<'><p:one c=\"/>\"><![CDATA[<two>]]></p:one><?pi <three> ?><empty/>"
       "<deep><er >t</er ></deep></root>\n",
       16},
      {"<p:root a='1&amp;2' p:b=\"x&#10;\ty\"><v> </v><v>t&lt;<![CDATA[<raw>]]></v><p:w/>tail"
       "</p:root>",
       16},
      {"<v>a<!--b-->c</v>", 16},
      {"<r xa='1' x='2' xb='3' y='' x:x='4'>lead<q:x/><x:q/><y:x:z/><x/><a:/><zz>t</zz></r>", 32},
      {"<a>\r\n<b/>\r</a>", 16},
      {"<!DOCTYPE x [<!ENTITY e \"boom\">]><x>&e;</x>", 16},
      {"<x><y></x>", 16},
      {"<x a=1/>", 16},
      {"", 16},
      {std::string("<a/>\0<b/>", 9), 16},
      {"<a><b/><b/><b/><b/><b/><b/><b/><b/><b/><b/><b/><b/><b/><b/><b/><b/></a>", 16},
      {nested(256), 0},
      {nested(257), 0},
      {nested(300), 0},
  };
  for (const Case &c : cases)
    for (const bool bounded : {true, false}) {
      const std::string &text = c.text;
      SCOPED_TRACE(text.substr(0, 60) + (bounded ? " (bounded)" : " (plain)"));
      folvex_platform::xml::Options options;
      if (bounded) {
        options.ranges = true;
        options.refuse_nul = true;
        options.max_nodes = c.max_nodes;
      }
      const auto copied = folvex_platform::xml::parse(text, options);
      const auto viewed = folvex_platform::xml::read_view(text, options);
      ASSERT_EQ(bool(copied), bool(viewed))
          << (copied ? std::string("view: ") + viewed.error() : "copy: " + copied.error());
      if (!copied) {
        EXPECT_EQ(viewed.error(), copied.error());
        continue;
      }
      std::vector<std::string> differences;
      compare(copied->children, viewed->first_child(), "", differences);
      EXPECT_TRUE(differences.empty()) << ::testing::PrintToString(differences);
      const Node *root = copied->root();
      EXPECT_EQ(bool(viewed->root()), root != nullptr);
      if (root)
        EXPECT_EQ(viewed->root().name(), root->name);
    }
}

TEST(XmlView, ReadsATreeOfManyMebibytesAsTheCopiedTree) {
  // The library's tree for this text takes some 20 MiB, so it spans several of the view's
  // blocks; every node must still read as the copy's.
  std::string text = "<r>";
  for (int s = 0; s < 2000; ++s) {
    text += "<s n='" + std::to_string(s) + "'>";
    for (int c = 0; c < 100; ++c)
      text += "<c a='" + std::to_string(c) + "'>t" + std::to_string(s * 100 + c) + "</c>";
    text += "</s>\n";
  }
  text += "</r>";
  folvex_platform::xml::Options options;
  options.max_nodes = 1000000;
  options.ranges = true;
  const auto copied = folvex_platform::xml::parse(text, options);
  const auto viewed = folvex_platform::xml::read_view(text, options);
  ASSERT_TRUE(copied && viewed);
  std::vector<std::string> differences;
  compare(copied->children, viewed->first_child(), "", differences);
  EXPECT_TRUE(differences.empty()) << ::testing::PrintToString(differences);
  EXPECT_EQ(viewed->root().child("s").attribute("n"), "0");
}

TEST(XmlView, ViewsAndCopiesReadOnSeveralThreadsAtOnceAgree) {
  // The library's memory goes to a view's own blocks only on the thread reading that view:
  // copies read meanwhile on other threads keep the heap, and each tree stays whole.
  std::string text = "<r>";
  for (int i = 0; i < 20000; ++i)
    text += "<e k='" + std::to_string(i) + "'>" + std::to_string(i) + "</e>";
  text += "</r>";
  const auto last_of_view = [&] {
    const auto viewed = folvex_platform::xml::read_view(text);
    std::string last;
    if (viewed)
      for (const NodeRef e : viewed->root().children())
        last = std::string(e.first_text()) + "/" + std::string(e.attribute("k").value_or(""));
    return last;
  };
  const auto last_of_copy = [&] {
    const auto copied = folvex_platform::xml::parse(text);
    return copied ? std::string(copied->root()->children.back().first_text()) + "/" +
                        *copied->root()->children.back().attribute("k")
                  : std::string();
  };
  std::vector<std::string> seen(4);
  {
    std::vector<std::jthread> threads;
    for (std::size_t t = 0; t < seen.size(); ++t)
      threads.emplace_back([&, t] {
        for (int round = 0; round < 3; ++round)
          seen[t] = t % 2 == 0 ? last_of_view() : last_of_copy();
      });
  }
  for (const std::string &last : seen)
    EXPECT_EQ(last, "19999/19999");
}

TEST(XmlView, RefusesWhatTheCopyRefusesUnderItsBounds) {
  // The checks the copy made while copying are made over the whole text before a view is
  // given, so a fault far from any node a caller visits still refuses the text.
  folvex_platform::xml::Options options;
  options.ranges = true;
  const std::string deep_late = "<r><ok>v</ok><far>" + nested(300) + "</far></r>";
  const auto viewed = folvex_platform::xml::read_view(deep_late, options);
  ASSERT_FALSE(viewed);
  EXPECT_EQ(viewed.error(), "elements nest deeper than 256 levels");
  options.max_nodes = 3;
  const auto counted = folvex_platform::xml::read_view("<a><b/><c/><d/></a>", options);
  ASSERT_FALSE(counted);
  EXPECT_EQ(counted.error(), "the XML holds more than 3 nodes");
}

} // namespace
