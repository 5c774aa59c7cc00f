// The XFA node store: SOM resolution, instance changes, the folding and limits of effects, and
// the notes that report them.
#include <gtest/gtest.h>

#include <fmt/format.h>

#include "folvex/js/run.h"
#include "folvex/js/xfa/host.h"
#include "xfa_test_support.h"

namespace {

using namespace folvex_xfa_test;
using folvex_js::xfa::XfaEffect;
using folvex_js::xfa::XHost;
using Code = XfaEffect::Code;

std::vector<std::string> soms(const XHost &h, const std::vector<std::size_t> &found) {
  std::vector<std::string> out;
  for (std::size_t i : found)
    out.push_back(h.nodes[i].som);
  return out;
}

XHost order_host(std::string_view target = "form1[0].Totals[0].Total[0]") {
  return XHost::make(order_form(), target, {"Order", 0, 1});
}

TEST(XfaSom, ResolvesPathsFromTheCurrentNode) {
  XfaNode nested = named(subform("f", {
      subform("A", {subform("Total", {field("Total", "inner")})}),
      field("Total", "outer"),
  }));
  XHost order = order_host();
  XHost deep = XHost::make(std::move(nested), "f[0]", {});
  struct Case {
    const XHost *host;
    std::string expression;
    std::vector<std::string> want;
  };
  const std::string r0 = "form1[0].Row[0]", r1 = "form1[0].Row[1]", r2 = "form1[0].Row[2]";
  const std::vector<Case> cases = {
      {&order, "", {"form1[0].Totals[0].Total[0]"}},
      {&order, "   ", {"form1[0].Totals[0].Total[0]"}},
      // Not a child of Total, but of its grandparent: the scope rule walks up.
      {&order, "Row", {r0}},
      {&order, "Row[*]", {r0, r1, r2}},
      {&order, "Row[2]", {r2}},
      {&order, "Row[+2]", {r2}},
      {&order, "Row[5]", {}},
      {&order, "Row[-1]", {}},
      {&order, "Row[+]", {}},
      {&order, "Row[]", {}},
      {&order, "Row[x]", {}},
      {&order, "Row[99999999999999999999999]", {}},
      {&order, "Row[*].Amount", {r0 + ".Amount[0]", r1 + ".Amount[0]", r2 + ".Amount[0]"}},
      {&order, "Row[1]. Amount", {r1 + ".Amount[0]"}},
      {&order, "Row[1] .Amount", {}},  // the blank after the bracket is a segment without a name
      {&order, "Row[1]Amount", {r1 + ".Amount[0]"}},  // as if a dot followed the bracket
      {&order, "Row[1", {r1}},                        // the index runs to the end
      // A second segment does not search upwards.
      {&order, "Totals.Row", {}},
      {&order, "$form", {""}},
      {&order, "xfa.form", {""}},
      {&order, "$record.form1.Note", {"form1[0].Note[0]"}},
      {&order, "xfa.datasets.data..Note", {"form1[0].Note[0]"}},
      {&order, "xfa.record.form1.Row[1]", {r1}},
      {&order, "$formNote", {}},  // no prefix: an ordinary name nothing has
      {&order, "$form[0]", {}},   // the segment's name is empty
      {&order, "$", {"form1[0].Totals[0].Total[0]"}},
      {&order, "this.parent", {"form1[0].Totals[0]"}},
      {&order, "$.parent.parent.Note", {"form1[0].Note[0]"}},
      {&order, "parent[7]", {"form1[0].Totals[0]"}},  // the index of parent is ignored
      {&order, "$form..Total", {"form1[0].Totals[0].Total[0]"}},
      {&order, "$data", {}},
      {&order, "xfa", {}},
      {&deep, "..Total", {"f[0].A[0].Total[0]"}},
      // Every Total not inside another Total, in document order.
      {&deep, "..Total[*]", {"f[0].A[0].Total[0]", "f[0].Total[0]"}},
  };
  for (const Case &c : cases)
    EXPECT_EQ(soms(*c.host, resolve_som(*c.host, c.host->this_node, c.expression)), c.want)
        << "\"" << c.expression << "\"";
}

TEST(XfaSom, StopsAfterSixtyFourSegments) {
  XHost h = order_host("form1[0]");
  std::string walk = "Row";
  for (int i = 1; i < 64; ++i)
    walk += ".parent.Row";
  // 127 segments: the first 64 end on a Row, and the text after them is not walked.
  EXPECT_EQ(soms(h, resolve_som(h, h.this_node, walk + ".Amount")), std::vector<std::string>{"form1[0]"});
}

TEST(XfaHost, PicksTheCurrentNodeAndFillsDefaults) {
  XHost h = order_host("form1[0].Note[0]");
  EXPECT_EQ(h.nodes[h.this_node].name, "Note");
  EXPECT_EQ(h.nodes[0].name, "form");
  EXPECT_EQ(h.nodes[0].kind, 0);
  EXPECT_EQ(h.nodes[h.this_node].presence, "visible");
  EXPECT_EQ(h.nodes[h.this_node].access, "open");
  EXPECT_EQ(h.nodes[h.this_node].parent, std::optional<std::size_t>{1});
  EXPECT_EQ(order_host("nothing[0]").this_node, 1u);
  XfaNode empty;  // the form's own root stands alone when the snapshot is one node
  EXPECT_EQ(XHost::make(empty, "x", {}).this_node, 1u);
  EXPECT_EQ(XHost::make(empty, "", {}).this_node, 1u);
}

TEST(XfaHost, LeavesOutNodesBelowSixtyFourLevels) {
  XfaNode root = subform("d0");
  XfaNode *at = &root;
  for (int level = 1; level < 70; ++level) {
    at->children.push_back(subform(fmt::format("d{}", level)));
    at = &at->children.back();
  }
  XHost h = XHost::make(std::move(root), "", {});
  // The host's form node is level 0, so d63 is the deepest node kept.
  ASSERT_EQ(h.nodes.size(), 65u);
  EXPECT_EQ(h.nodes.back().name, "d63");
  EXPECT_TRUE(h.nodes.back().children.empty());
}

TEST(XfaHost, AddsRemovesAndCountsInstances) {
  XHost h = order_host();
  const std::size_t form1 = 1;
  auto added = h.add_instance(form1, "Row");
  ASSERT_TRUE(added);
  EXPECT_EQ(h.nodes[*added].som, "form1[0].Row[3]");
  const std::size_t amount = h.nodes[*added].children.at(0);
  EXPECT_EQ(h.nodes[amount].som, "form1[0].Row[3].Amount[0]");
  EXPECT_EQ(h.nodes[amount].value, "");  // a new instance starts empty
  EXPECT_EQ(soms(h, instances(h.nodes, form1, "Row")).back(), "form1[0].Row[3]");

  h.remove_instance(form1, "Row", 0);
  EXPECT_EQ(soms(h, instances(h.nodes, form1, "Row")),
            (std::vector<std::string>{"form1[0].Row[0]", "form1[0].Row[1]", "form1[0].Row[2]"}));
  EXPECT_EQ(h.nodes[instances(h.nodes, form1, "Row")[0]].children.size(), 1u);
  EXPECT_EQ(h.nodes[h.nodes[instances(h.nodes, form1, "Row")[0]].children[0]].value, "2");

  // At most 5 by the model's max: from 3, two more and no further.
  h.set_instances(form1, "Row", 9);
  EXPECT_EQ(instances(h.nodes, form1, "Row").size(), 5u);
  // The min of 1 holds the last one.
  h.set_instances(form1, "Row", 0);
  EXPECT_EQ(instances(h.nodes, form1, "Row").size(), 1u);
  h.remove_instance(form1, "Row", 0);
  h.remove_instance(form1, "Row", 7);
  EXPECT_EQ(instances(h.nodes, form1, "Row").size(), 1u);
  EXPECT_FALSE(h.add_instance(form1, "Totals"));  // not repeatable
  EXPECT_FALSE(h.add_instance(form1, "Nothing"));

  const std::vector<XfaEffect> want = {
      XfaEffect::of(Code::AddInstance, "form1[0].Row[3]"),
      XfaEffect::of(Code::RemoveInstance, "form1[0].Row[0]"),
      XfaEffect::of(Code::AddInstance, "form1[0].Row[3]"),
      XfaEffect::of(Code::AddInstance, "form1[0].Row[4]"),
      XfaEffect::of(Code::RemoveInstance, "form1[0].Row[4]"),
      XfaEffect::of(Code::RemoveInstance, "form1[0].Row[3]"),
      XfaEffect::of(Code::RemoveInstance, "form1[0].Row[2]"),
      XfaEffect::of(Code::RemoveInstance, "form1[0].Row[1]"),
  };
  EXPECT_EQ(h.effects, want);
}

TEST(XfaHost, SetsInstancesUpToTheMaximum) {
  XfaNode two = named(subform("f", {repeated(subform("R"), 0, 0, 3), repeated(subform("R"), 1, 0, 3)}));
  XHost h = XHost::make(std::move(two), "", {});
  h.set_instances(1, "R", 5);
  EXPECT_EQ(instances(h.nodes, 1, "R").size(), 3u);
  EXPECT_EQ(h.effects.size(), 1u);
}

TEST(XfaHost, CopiesOneInstanceOfEachRepeatablePart) {
  XfaNode f = named(subform("f", {repeated(subform("Order", {
      repeated(subform("Line", {field("Q", "1")}), 0),
      repeated(subform("Line", {field("Q", "2")}), 1),
      field("Name", "x"),
  }), 0)}));
  XHost h = XHost::make(std::move(f), "", {});
  auto copy = h.add_instance(1, "Order");
  ASSERT_TRUE(copy);
  std::vector<std::string> names;
  for (std::size_t c : h.nodes[*copy].children)
    names.push_back(h.nodes[c].som + "=" + h.nodes[c].value);
  EXPECT_EQ(names, (std::vector<std::string>{"f[0].Order[1].Line[0]=", "f[0].Order[1].Name[0]="}));
}

TEST(XfaHost, FoldsRepeatedChangesUntilAnInstanceChange) {
  XHost h = order_host();
  const std::size_t note = 10, total = 9;
  ASSERT_EQ(h.nodes[note].name, "Note");
  EXPECT_TRUE(h.set_value(note, "a"));
  EXPECT_TRUE(h.set_value(total, "7"));
  EXPECT_TRUE(h.set_value(note, "b"));  // folds into the first
  h.push(XfaEffect::of(Code::Presence, h.nodes[note].som, "hidden"));
  h.push(XfaEffect::of(Code::Presence, h.nodes[note].som, "visible"));
  h.add_instance(1, "Row");
  EXPECT_TRUE(h.set_value(note, "c"));  // after the barrier: appended
  EXPECT_TRUE(h.set_value(note, "d"));  // folds into "c"
  EXPECT_FALSE(h.set_value(1, "subforms take no value"));
  EXPECT_FALSE(h.set_value(0, "nor does the form"));
  EXPECT_FALSE(h.set_value(9999, "nor a node past the store"));
  const std::string n = "form1[0].Note[0]";
  const std::vector<XfaEffect> want = {
      XfaEffect::of(Code::SetValue, n, "b"),
      XfaEffect::of(Code::SetValue, "form1[0].Totals[0].Total[0]", "7"),
      XfaEffect::of(Code::Presence, n, "visible"),
      XfaEffect::of(Code::AddInstance, "form1[0].Row[3]"),
      XfaEffect::of(Code::SetValue, n, "d"),
  };
  EXPECT_EQ(h.effects, want);
  EXPECT_EQ(h.nodes[note].value, "d");
  EXPECT_TRUE(h.notes().empty());
}

TEST(XfaHost, LimitsAreNotedInOrder) {
  XHost h = order_host();
  for (int i = 0; i < 10'001; ++i)
    h.push(XfaEffect::of(Code::Beep));
  EXPECT_EQ(h.effects.size(), 10'000u);
  XHost m = order_host();
  for (int i = 0; i < 101; ++i)
    m.push(XfaEffect::of(Code::Message, {}, std::string(5000, 'x')));
  for (int i = 0; i < 1'002; ++i)
    m.print(i == 0 ? std::string(4097, 'y') : "line");
  EXPECT_TRUE(m.set_value(10, std::string(70'000, 'v')));
  EXPECT_EQ(m.effects.front().text, std::string(4096, 'x') + "…");
  EXPECT_EQ(m.console.front(), std::string(4096, 'y') + "…");
  EXPECT_EQ(m.console.size(), 1'000u);
  EXPECT_EQ(m.effects.back().text.size(), 65'536u);
  EXPECT_EQ(m.nodes[10].value.size(), 65'536u);
  // Characters, not bytes: 4,097 two-byte letters keep 4,096 of them.
  std::string accents;
  for (int i = 0; i < 4097; ++i)
    accents += "é";
  EXPECT_EQ(folvex_js::xfa::clip(accents), accents.substr(0, 2 * 4096) + "…");
  EXPECT_EQ(h.notes(), std::vector<std::string>{
                           "the script made more than 10000 changes; 1 more were left out"});
  EXPECT_EQ(m.notes(), (std::vector<std::string>{
                           "the script showed more than 100 messages; 1 more were left out",
                           "the script printed more than 1000 console lines; 2 more were left out",
                           "the script set 1 value(s) longer than 65536 characters; they were cut"}));
}

TEST(XfaHost, TextsTakenFromTheScriptStayWithinTheOutputBound) {
  XHost h = order_host();
  // Long addresses are kept whole, but together they cannot pass the run's bound.
  const std::string address(1 << 20, 'u');
  const std::size_t fit = folvex_js::max_output_bytes / address.size();
  for (std::size_t i = 0; i < fit + 3; ++i)
    h.push(XfaEffect::of(Code::GotoUrl, {}, address));
  EXPECT_EQ(h.effects.size(), fit);
  EXPECT_EQ(h.dropped_changes, 3u);
  EXPECT_EQ(h.notes().front(), "the script made more than 10000 changes; 3 more were left out");
  // Folding a value in place gives its old text back, so rewriting one field never runs out.
  XHost v = order_host();
  const std::string value(60'000, 'v');
  for (int i = 0; i < 2'000; ++i)
    EXPECT_TRUE(v.set_value(10, value));
  EXPECT_EQ(v.effects.size(), 1u);
  EXPECT_EQ(v.dropped_changes, 0u);
}

} // namespace
