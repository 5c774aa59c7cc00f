// The data tree read from datasets XML, its lookups and script changes, and the binding of SOM
// expressions to data paths through a parsed template.
#include <gtest/gtest.h>

#include "folvex/xfa/data.h"
#include "folvex/xfa/parse.h"

namespace xfa_tree_tests {

using namespace folvex_xfa::data;

// The tree that is read starts at the data element, so paths in these tests begin with the
// elements passed in here.
std::string datasets(std::string_view data) {
  return "<xfa:datasets xmlns:xfa=\"http://www.xfa.org/schema/xfa-data/1.0/\"><xfa:data>" +
         std::string(data) + "</xfa:data></xfa:datasets>";
}

// Writes a path as "(form1,0)(x,2)", so that a failed comparison can be read at a glance and an
// empty path is an empty string.
std::string show(const Path &path) {
  std::string out;
  for (const Step &s : path)
    out += "(" + s.name + "," + std::to_string(s.index) + ")";
  return out;
}

DataNode tree(std::string_view data) {
  auto node = parse_datasets(datasets(data));
  // An ASSERT would return without a value and can't be used in a function that returns one. So a
  // failure is recorded here, and the caller goes on with an empty node instead of an empty
  // optional.
  EXPECT_TRUE(node);
  return node ? std::move(*node) : DataNode{};
}

TEST(XfaDataTree, ReadsTheDataElementOfTheFirstDatasets) {
  const auto empty = parse_datasets(
      "<xfa:datasets xmlns:xfa=\"http://www.xfa.org/schema/xfa-data/1.0/\"><xfa:data/>"
      "</xfa:datasets>");
  ASSERT_TRUE(empty);
  // The prefix is not part of a node's name: xfa:data is stored as "data".
  EXPECT_EQ(empty->name, "data");
  EXPECT_TRUE(empty->children.empty());
  EXPECT_EQ(empty->text, "");

  // Inside a whole XDP document, with a later datasets element that is never looked at.
  const auto xdp = parse_datasets(
      "<xdp:xdp xmlns:xdp=\"http://ns.adobe.com/xdp/\"><template/><datasets><x/><data><a>1</a>"
      "</data></datasets><datasets><data><b/></data></datasets></xdp:xdp>");
  ASSERT_TRUE(xdp);
  // Neither datasets element has a namespace, so the first one counts. The x before its data
  // element is passed over, and b from the second one does not appear.
  ASSERT_EQ(xdp->children.size(), 1u);
  EXPECT_EQ(xdp->children[0].name, "a");
  EXPECT_EQ(xdp->children[0].text, "1");

  // The three elements show the rules for text. Pieces around a comment are joined; an element
  // that has a child element keeps no text of its own; and blanks, decoded entities and CDATA
  // content are kept as they stand.
  const auto text_kept = tree("<v>a<!--b-->c</v><w>a<x>b</x>c</w><s>  x &amp; <![CDATA[<y>]]></s>");
  ASSERT_EQ(text_kept.children.size(), 3u);
  EXPECT_EQ(text_kept.children[0].text, "ac"); // a comment is not data
  EXPECT_EQ(text_kept.children[1].text, "");
  ASSERT_EQ(text_kept.children[1].children.size(), 1u);
  EXPECT_EQ(text_kept.children[2].text, "  x & <y>");
}

TEST(XfaDataTree, UnreadableDatasetsGiveNoTree) {
  // The loop adds 500,001 elements and as many pieces of text, so over a million nodes. This text
  // is well formed and has the right elements, which leaves its size as the reason for getting no
  // tree.
  std::string many = "<a>";
  for (int i = 0; i < 500001; ++i)
    many += "<b/>t";
  many += "</a>";
  // The other texts have an element left open, a document type, no data element, and no datasets
  // element. The message is cut to 60 characters because the last text runs to megabytes.
  for (const std::string &text :
       {std::string("<xfa:datasets><xfa:data><a></xfa:data>"),
        std::string("<!DOCTYPE d><datasets><data/></datasets>"), std::string("<datasets><other/></datasets>"),
        std::string("<data><a/></data>"), datasets(many)})
    EXPECT_FALSE(parse_datasets(text)) << text.substr(0, 60);
}

TEST(XfaDataTree, DeepElementsKeepTheLeadingTextOfWhatWasDropped) {
  // 64 nested n elements are built with p inside the innermost, which puts p on level 65 below
  // data.
  std::string data, close;
  for (int i = 0; i < 64; ++i) {
    data += "<n>";
    close = "</n>" + close;
  }
  data += "<p>x<q>one</q><q>two</q>y</p>";
  const DataNode root = tree(data + close);
  const DataNode *at = &root;
  // 63 steps down from data lead to the 63rd n, whose only child is the last one kept.
  // children.at() throws if the tree is shallower than expected, where [] would read past the end.
  for (int i = 0; i < 63; ++i)
    at = &at->children.at(0);
  ASSERT_EQ(at->name, "n");
  ASSERT_EQ(at->children.size(), 1u);
  const DataNode &cut = at->children[0]; // 64 levels below data
  // The last n: its child p is dropped, and p's leading text is what its text keeps.
  EXPECT_EQ(cut.name, "n");
  EXPECT_TRUE(cut.children.empty());
  // Only the "x" before p's first child is kept, not "xonetwoy": what q holds and the text after
  // it are gone.
  EXPECT_EQ(cut.text, "x");
}

TEST(XfaDataTree, SomExpressionsAsSteps) {
  // Steps starting with "#" or "$" and empty steps are left out, and names are trimmed. An index
  // that can't be read as a number becomes 0, as with "*", "-1", " 3 " or one too big to hold,
  // while 999999 can be read and is held down to 100000.
  const struct {
    const char *som, *path;
  } cases[] = {
      {"form1[0].page1[0].Name[2]", "(form1,0)(page1,0)(Name,2)"},
      {"form1.#subform[1].x", "(form1,0)(x,0)"},
      {"a[*]", "(a,0)"},
      {"a[ 3 ]", "(a,0)"},
      {"a[+7]]", "(a,7)"},
      {"a[999999]", "(a,100000)"},
      {"a[99999999999999999999999]", "(a,0)"},
      {"a[-1]", "(a,0)"},
      {"a[+]", "(a,0)"},
      {" a . b ", "(a,0)(b,0)"},
      {"$record.a..b", "(a,0)(b,0)"},
      {"", ""},
  };
  for (const auto &c : cases)
    EXPECT_EQ(show(som_to_path(c.som)), c.path) << c.som;
}

TEST(XfaDataTree, DataPathsLeaveOutAreasAndUnnamedContainers) {
  // The layout has one case of each kind: f in a named area, deep below two unnamed subforms, r in
  // an exclGroup, hidden in a named subform, and a repeating item in an unnamed area.
  const auto parsed = folvex_xfa::parse::parse(
      "<template xmlns=\"http://www.xfa.org/schema/xfa-template/3.3/\"><subform name=\"form1\">"
      "<subform name=\"page1\"><area name=\"area1\"><field name=\"f\"/></area>"
      "<subform><subform><field name=\"deep\"/></subform></subform>"
      "<exclGroup name=\"g\"><field name=\"r\"/></exclGroup>"
      "<subform name=\"named\"><field name=\"hidden\"/></subform></subform>"
      "<area><subform name=\"item\"><field name=\"qty\"/></subform></area>"
      "</subform></template>");
  ASSERT_TRUE(parsed) << parsed.error().message();
  // A step is left out only where the template has an area or unnamed subform at that place. Below
  // f[0] there is no area1, and there is no form called other, so in those rows the steps stay as
  // written. An exclGroup keeps its step, and indexes such as item[3] pass through.
  const struct {
    const char *som, *path;
  } cases[] = {
      {"form1[0].page1[0].area1[0].f[0]", "(form1,0)(page1,0)(f,0)"},
      {"form1[0].page1[0].#subform[0].#subform[0].deep[0]", "(form1,0)(page1,0)(deep,0)"},
      {"form1[0].page1[0].g[0].r[1]", "(form1,0)(page1,0)(g,0)(r,1)"},
      {"form1[0].page1[0].f[0].area1[0]", "(form1,0)(page1,0)(f,0)(area1,0)"},
      // A named subform is never looked through.
      {"form1[0].page1[0].hidden[0]", "(form1,0)(page1,0)(hidden,0)"},
      {"form1[0].item[3].qty[0]", "(form1,0)(item,3)(qty,0)"},
      {"other[0].page1[0].area1[0]", "(other,0)(page1,0)(area1,0)"},
  };
  // Made once, outside the loop, so that the second round meets the matches remembered from the
  // first.
  Binder binder(parsed->form);
  for (int round = 0; round < 2; ++round) // the binder's remembered matches give the same
    for (const auto &c : cases) {
      EXPECT_EQ(show(binder.path(c.som)), c.path) << c.som;
      // The free function has to agree with the binder on every row, as callers may use either.
      EXPECT_EQ(show(data_path(parsed->form, c.som)), c.path) << c.som;
    }
}

// With an on value given, the trimmed data must equal it: "TRUE" is not "1". With an empty on
// value, words such as Off and NO mean off, while "x" and even empty data count as on. The on
// value itself is not trimmed, so "on" does not match " on".
TEST(XfaDataTree, IsOn) {
  const struct {
    const char *value, *on;
    bool checked;
  } cases[] = {
      {" Yes ", "Yes", true}, {"TRUE", "1", false}, {"1", "1", true},   {"Off", "1", false},
      {"x", "", true},        {"", "", true},       {"Off", "", false}, {"  ", "1", false},
      {"NO", "", false},      {"0", " ", false},    {"on", " on", false},
  };
  for (const auto &c : cases)
    EXPECT_EQ(is_on(c.value, c.on), c.checked) << "'" << c.value << "' '" << c.on << "'";
}

TEST(XfaDataTree, LookupsByPath) {
  const DataNode root = tree("<form><item><qty> 3 </qty></item><item><value>a</value>"
                             "<value> </value><value> b </value></item><item><value>a</value>"
                             "<note>n</note></item><item/></form>");
  const Path form{{"form", 0}};
  // Copies the path to form and adds one step, so each call gives an independent path that can be
  // extended further, as qty is below.
  const auto item = [&](std::uint32_t i) {
    Path p = form;
    p.push_back({"item", i});
    return p;
  };
  // count() takes the path of the parent and the name to count among its children. A parent that
  // doesn't exist gives 0, and the empty path is the data element itself.
  EXPECT_EQ(DataNode::count(root, form, "item"), 4u);
  EXPECT_EQ(DataNode::count(root, {{"form", 1}}, "item"), 0u);
  EXPECT_EQ(DataNode::count(root, {}, "form"), 1u);
  Path qty = item(0);
  qty.push_back({"qty", 0});
  EXPECT_EQ(DataNode::text_at(root, qty), " 3 ");
  EXPECT_EQ(DataNode::value_at(root, qty), " 3 ");
  // item[1] holds only value elements, so it reads as a list: "a", a blank one that is skipped,
  // and " b " trimmed, joined by a line break. A plain text node like qty above is not trimmed.
  EXPECT_EQ(DataNode::value_at(root, item(1)), "a\nb");
  // One child with another name is enough for the node not to be a list, and then it reads as
  // empty.
  EXPECT_EQ(DataNode::value_at(root, item(2)), "");
  EXPECT_EQ(DataNode::value_at(root, item(3)), "");
  // A missing node gives no value at all, which is different from the empty string of the existing
  // item[3].
  EXPECT_EQ(DataNode::value_at(root, item(4)), std::nullopt);
  EXPECT_EQ(DataNode::text_at(root, item(9)), std::nullopt);

  std::string many;
  for (int i = 0; i < 1005; ++i)
    many += "<value>" + std::to_string(i) + "</value>";
  const auto list = DataNode::value_at(tree("<l>" + many + "</l>"), {{"l", 0}});
  ASSERT_TRUE(list);
  // A list stops at 1000 entries, 0 to 999, and so has 999 line breaks; the last five of the 1005
  // are dropped.
  EXPECT_EQ(std::count(list->begin(), list->end(), '\n'), 999);
  EXPECT_TRUE(list->ends_with("\n999"));
}

TEST(XfaDataTree, ScriptChangesAndTheirBounds) {
  DataNode root = tree("<form><item><qty>1</qty></item><item/><item/></form>");
  // apply() lowers this as it adds nodes, and the same budget is passed to the calls below.
  std::size_t budget = max_added_nodes;
  // Set text where one item exists: two items and a qty are made.
  DataNode one = tree("<form><item/></form>");
  ASSERT_TRUE(DataNode::apply(
      one, {DataOp::SetText{{{"form", 0}, {"item", 2}, {"qty", 0}}, "5"}}, budget));
  ASSERT_EQ(one.children[0].children.size(), 3u);
  EXPECT_EQ(one.children[0].children[2].children.at(0).text, "5");
  // Three nodes were made: item[1], item[2] and the qty inside item[2].
  EXPECT_EQ(budget, max_added_nodes - 3);

  // Set text on a node with children keeps it.
  EXPECT_FALSE(DataNode::apply(root, {DataOp::SetText{{{"form", 0}, {"item", 0}}, "x"}}, budget));
  EXPECT_EQ(root.children[0].children[0].text, "");

  // Instances: 3 when one exists adds two; 0 does nothing; 50,000 stops at 10,000.
  DataNode inst = tree("<form><row/></form>");
  // The number is the total wanted, not how many to add: with one row there, 3 adds two.
  EXPECT_TRUE(DataNode::apply(inst, {DataOp::Instances{{{"form", 0}}, "row", 3}}, budget));
  EXPECT_EQ(DataNode::count(inst, {{"form", 0}}, "row"), 3u);
  // Asking for fewer rows than exist removes none; the result is false because nothing changed.
  EXPECT_FALSE(DataNode::apply(inst, {DataOp::Instances{{{"form", 0}}, "row", 0}}, budget));
  // The call still counts as a change, since rows were added up to the limit.
  EXPECT_TRUE(DataNode::apply(inst, {DataOp::Instances{{{"form", 0}}, "row", 50000}}, budget));
  EXPECT_EQ(DataNode::count(inst, {{"form", 0}}, "row"), 10000u);

  // Remove item[1]: the first and third stay in order.
  root.children[0].children[2].text = "third";
  EXPECT_TRUE(DataNode::apply(root, {DataOp::Remove{{{"form", 0}, {"item", 1}}}}, budget));
  ASSERT_EQ(root.children[0].children.size(), 2u);
  EXPECT_EQ(root.children[0].children[0].children.size(), 1u);
  EXPECT_EQ(root.children[0].children[1].text, "third");
  EXPECT_FALSE(DataNode::apply(root, {DataOp::Remove{{{"form", 0}, {"item", 7}}}}, budget));
  // The empty path means the data element itself, which can't be removed.
  EXPECT_FALSE(DataNode::apply(root, {DataOp::Remove{{}}}, budget));

  // Refused: an index of 10,000, a path of 65 steps, more nodes than the budget. None of them
  // changes the tree, not even the steps that could have been made.
  DataNode bare;
  Path long_path(65, Step{"n", 0});
  // Index 9999 is just below the one refused for its size. The path needs a plus b[0] to b[9999],
  // 10,001 nodes, and is refused only because the budget is 100.
  Path big{{"a", 0}, {"b", 9999}};
  std::size_t small = 100;
  EXPECT_FALSE(DataNode::ensure(bare, {{"a", 0}, {"b", 10000}}));
  EXPECT_FALSE(DataNode::ensure(bare, long_path));
  EXPECT_FALSE(DataNode::ensure(bare, big, small));
  EXPECT_EQ(small, 100u);
  EXPECT_TRUE(bare.children.empty());
  // One step fewer makes 64, the deepest path that is still made.
  long_path.pop_back();
  EXPECT_TRUE(DataNode::ensure(bare, long_path));
}

} // namespace xfa_tree_tests
