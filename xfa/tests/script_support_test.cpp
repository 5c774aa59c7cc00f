// The script support: SOM expressions of children, the overrides stored in the AcroForm
// dictionary (checked through qpdf) and applied to a template, the field map, and the walk into
// the form tree.
#include <gtest/gtest.h>

#include "folvex/cos/writer.h"
#include "folvex/xfa/parse.h"
#include "folvex/xfa/script.h"
#include "xfa_fixture.h"

namespace xfa_script_tests {

namespace fx = xfa_fixture;
using namespace folvex_xfa::script;
using folvex_xfa::model::Presence;

// Puts the subform into a template element of the XFA namespace and parses it. A parse error fails
// the test through the expectation and gives an empty Template, so the caller still has something
// to work on.
folvex_xfa::model::Template parsed(std::string_view subform_xml) {
  auto p = folvex_xfa::parse::parse(
      "<template xmlns=\"http://www.xfa.org/schema/xfa-template/3.3/\">" +
      std::string(subform_xml) + "</template>");
  EXPECT_TRUE(p) << (p ? "" : p.error().message());
  return p ? std::move(p->form) : folvex_xfa::model::Template{};
}

TEST(XfaScriptSupport, ChildSom) {
  // An empty parent gives no leading dot.
  EXPECT_EQ(child_som("", "form1", 0), "form1[0]");
  EXPECT_EQ(child_som("form1[0]", "Name", 2), "form1[0].Name[2]");
  // A child without a name adds no step: the parent's expression comes back as it was and the
  // index, 4 here, is not used.
  EXPECT_EQ(child_som("form1[0]", std::nullopt, 4), "form1[0]");
}

TEST(XfaScriptSupport, ApplyOverrides) {
  // The root's children by index, which the cases use: the two a fields are 0 and 1, b is 2, the
  // unnamed subforms are 3 and 4, the group g is 5 and the draw d is 6.
  const auto form = parsed(
      "<subform name=\"form1\"><field name=\"a\"/><field name=\"a\"/><field name=\"b\"/>"
      "<subform><field name=\"c\"/></subform><subform><field name=\"c\"/></subform>"
      "<exclGroup name=\"g\"><field name=\"r\"/><field name=\"r\"/></exclGroup><draw name=\"d\"/>"
      "</subform>");
  // Gives a pointer into the template it is passed, so the template has to outlive the use of the
  // result.
  const auto fields = [](const folvex_xfa::model::Template &t) {
    return &t.root.children;
  };
  const struct {
    const char *som, *presence, *access;
    int node;        // among the root's children
    Presence shown;  // what the node's presence becomes
    folvex_xfa::model::Access access_now;
  } cases[] = {
      {"form1[0].a[1]", " hidden ", nullptr, 1, Presence::Hidden, folvex_xfa::model::Access::Open},
      {"form1[0].a[1]", "HIDDEN", nullptr, 1, Presence::Visible, folvex_xfa::model::Access::Open},
      {"form1[0].a[1]", "inactive", "readOnly", 1, Presence::Inactive,
       folvex_xfa::model::Access::ReadOnly},
      {"form1[0].b[0]", nullptr, "readonly", 2, Presence::Visible, folvex_xfa::model::Access::Open},
      {"form1[0].b[0]", "invisible", "nonInteractive", 2, Presence::Invisible,
       folvex_xfa::model::Access::NonInteractive},
      {"form1[0].d[0]", "hidden", nullptr, 6, Presence::Hidden, folvex_xfa::model::Access::Open},
  };
  // Each case starts from the same unchanged form, as apply_overrides returns its result. Spaces
  // around a presence are ignored, but case counts: "HIDDEN" and "readonly" match no known value
  // and leave the node visible and open.
  for (const auto &c : cases) {
    SCOPED_TRACE(std::string(c.som) + " " + (c.presence ? c.presence : "-"));
    Overrides o;
    if (c.presence)
      o.presence[c.som] = c.presence;
    if (c.access)
      o.access[c.som] = c.access;
    const auto out = apply_overrides(form, o);
    const auto &node = (*fields(out))[c.node];
    EXPECT_EQ(node.common().presence, c.shown);
    // Access is compared for fields only; the draw at index 6 skips this check.
    if (const auto *f = node.as<folvex_xfa::model::Field>())
      EXPECT_EQ(f->access, c.access_now);
    // The first a, counted apart from the second, stays as it was.
    EXPECT_EQ((*fields(out))[0].common().presence, Presence::Visible);
  }
  // Unnamed subforms side by side share their parent's SOM; group members count among
  // themselves.
  Overrides o;
  // Each c is counted within its own unnamed subform, and that subform adds no step, so both have
  // the expression form1[0].c[0] and this one entry hides the two of them.
  o.presence["form1[0].c[0]"] = "hidden";
  o.presence["form1[0].g[0].r[1]"] = "hidden";
  const auto out = apply_overrides(form, o);
  for (int k : {3, 4})
    EXPECT_EQ((*fields(out))[k].as<folvex_xfa::model::Subform>()->children[0].common().presence,
              Presence::Hidden);
  // The override names r[1] below g[0], so the first member of the group stays visible.
  const auto *g = (*fields(out))[5].as<folvex_xfa::model::ExclGroup>();
  EXPECT_EQ(g->fields[0].common.presence, Presence::Visible);
  EXPECT_EQ(g->fields[1].common.presence, Presence::Hidden);
}

TEST(XfaScriptSupport, OverridesStoredInTheFormDictionary) {
  ASSERT_TRUE(folvex_testing::require_tool("qpdf"));
  folvex_testing::TempDir dir;
  // The form dictionary starts with a stored access override, placed between two other entries.
  // That lets the test read existing overrides, replace them, and at the end see that removing the
  // key leaves its neighbours in order.
  const auto w = fx::write(
      dir, "in.pdf",
      "{\"packets\": [{\"name\": \"template\", \"text\": \"<template/>\"}], "
      "\"form_extra\": \"/DA (/Helv 0 Tf 0 g) /QvXfaOverrides << /Access << /x (open) >> >> /NeedAppearances false\"}");
  auto doc = fx::open(w.pdf);
  EXPECT_EQ(overrides(doc).access, (std::map<std::string, std::string>{{"x", "open"}}));
  Overrides o;
  o.presence["form1[0].Sig[0]"] = "hidden";
  ASSERT_TRUE(set_overrides(doc, o));
  // Setting replaces what was stored and does not merge with it: the access entry for x is gone,
  // since o has none.
  EXPECT_EQ(overrides(doc), o);
  // Writes the document with its changes as an incremental update and returns qpdf's JSON of the
  // saved file. The doc in memory stays open, so the second save carries on from the same
  // document.
  const auto save = [&](std::string_view name) {
    const auto bytes = folvex_cos::writer::write_incremental(doc, {});
    EXPECT_TRUE(bytes);
    folvex_testing::write_file(dir / std::string(name),
                               std::vector<std::uint8_t>(bytes->begin(), bytes->end()));
    return folvex_testing::run_tool({"qpdf", "--json=2", (dir / std::string(name)).string()})
        .output;
  };
  std::string json = save("out.pdf");
  // Spaces and newlines go out first, so that the search does not depend on how qpdf indents its
  // output.
  std::erase_if(json, [](char c) { return c == ' ' || c == '\n'; });
  // The closing braces right after the one entry also show that the empty access map is not
  // written as an empty dictionary. The "u:" is how qpdf's JSON marks a text string.
  EXPECT_NE(json.find("\"/QvXfaOverrides\":{\"/Presence\":{\"/form1[0].Sig[0]\":\"u:hidden\"}}"),
            std::string::npos)
      << json;
  // The same overrides are read back from the saved file, not just from the document in memory.
  EXPECT_EQ(overrides(fx::open(dir / "out.pdf")), o);

  // Empty maps take the key away; the other entries keep their order.
  ASSERT_TRUE(set_overrides(doc, Overrides{}));
  const std::string emptied = save("empty.pdf");
  // An incremental update keeps the old bytes in the file, so the search is made in qpdf's JSON,
  // which shows the objects as they now stand.
  EXPECT_EQ(emptied.find("QvXfaOverrides"), std::string::npos);
  EXPECT_NE(emptied.find("\"/NeedAppearances\""), std::string::npos);
  EXPECT_TRUE(overrides(doc).empty());
  std::vector<std::string> keys; // qpdf sorts them: the order is the dictionary's own
  const auto form = acroform(doc);
  ASSERT_TRUE(form);
  for (const auto &entry : form->dict.iter())
    keys.push_back(entry.key);
  // DA and NeedAppearances, which had the overrides between them, now follow each other.
  EXPECT_EQ(keys, (std::vector<std::string>{"Fields", "XFA", "DA", "NeedAppearances"}));
}

TEST(XfaScriptSupport, FieldMapWalksEachDictionaryOnce) {
  folvex_testing::TempDir dir;
  // A parent whose Kids list a child twice and the parent itself.
  const auto w = fx::write(
      dir, "map.pdf",
      "{\"packets\": [{\"name\": \"template\", \"text\": \"<template/>\"}], \"field_objects\": ["
      "\"<< /T (form1) /Kids [{0} 0 R {1} 0 R {1} 0 R {2} 0 R {3} 0 R] >>\","
      "\"<< /T (a) /QvSom (form1[0].a[0]) /Parent {0} 0 R >>\","
      "\"<< /QvSom (form1[0].no_t[0]) /Parent {0} 0 R >>\","
      "\"<< /T (b) /Parent {0} 0 R >>\"]}");
  // Only a field with both a /T and a /QvSom is entered: the third object has no /T and the last
  // no /QvSom. The value is the full field name, with the parent's /T in front: form1 and a give
  // form1.a. The parent is among its own Kids, so a walk that did not remember what it had visited
  // would not end.
  const auto map = fields_by_som(fx::open(w.pdf));
  EXPECT_EQ(map, (std::unordered_map<std::string, std::string>{{"form1[0].a[0]", "form1.a"}}));
}

// Prints one line a node, the parent before its children and two spaces deeper for each level, so
// that one string comparison checks order, nesting, expressions, values and states together.
std::string tree_text(const FormNode &n, int depth = 0) {
  std::string out = std::string(depth * 2, ' ') + n.som + " " + n.name + " v=" + n.value + " " +
                    n.presence + "/" + n.access + "\n";
  for (const FormNode &c : n.children)
    out += tree_text(c, depth + 1);
  return out;
}

TEST(XfaScriptSupport, FormTreeAndItsEvents) {
  // Holds one of each thing the walk treats differently: a blank script, scripts with and without
  // a content type, two fields of one name, an unnamed subform, a repeating subform, a group and
  // page areas.
  const auto form = parsed(
      "<subform><subform name=\"page1\"><field name=\"total\"><event activity=\"click\"><script>"
      "  </script></event><calculate><script>1+1</script></calculate><validate><script "
      "contentType=\"application/x-javascript\">true</script></validate></field>"
      "<field name=\"total\"/><subform><field name=\"inner\"><value><text>dflt</text></value>"
      "</field></subform>"
      "<subform name=\"item\"><occur max=\"-1\"/><event activity=\"ready\"><script>x</script>"
      "</event><field name=\"qty\"/></subform>"
      "<exclGroup name=\"g\"><field name=\"r\"><items><text>A</text></items></field>"
      "<field name=\"r\"><items><text>B</text></items></field></exclGroup></subform>"
      "<pageSet><pageArea name=\"P\"><field name=\"pf\"/></pageArea><pageArea/></pageSet>"
      "</subform>");
  // There is one total for two fields of that name, and there are three items of which only the
  // first has a qty. The g value is the item text of the group's second member.
  auto data = folvex_xfa::data::parse_datasets(
      "<datasets><data><page1><total>5</total><item><qty>1</qty></item><item/><item/><g>B</g>"
      "</page1></data></datasets>");
  ASSERT_TRUE(data);
  Overrides o;
  o.presence["page1[0].total[1]"] = "hidden";
  o.access["page1[0].total[1]"] = "readOnly";
  const auto [root, events, visited, truncated] = form_tree(form, &*data, o);
  // The unnamed root has an empty expression, so page1[0] starts without a prefix. The data's
  // single total goes to the first field, and the second shows the overrides instead. Three item
  // records make three instances, with qty filled only in the first. The value B gives r[1] its
  // value and leaves r[0] empty. Page areas follow the body, and the empty unnamed one gives no
  // node.
  EXPECT_EQ(tree_text(root), " #subform v= visible/open\n"
                             "  page1[0] page1 v= visible/open\n"
                             "    page1[0].total[0] total v=5 visible/open\n"
                             "    page1[0].total[1] total v= hidden/readOnly\n"
                             "    page1[0] #subform v= visible/open\n" // no level of its own
                             "      page1[0].inner[0] inner v=dflt visible/open\n"
                             "    page1[0].item[0] item v= visible/open\n"
                             "      page1[0].item[0].qty[0] qty v=1 visible/open\n"
                             "    page1[0].item[1] item v= visible/open\n"
                             "      page1[0].item[1].qty[0] qty v= visible/open\n"
                             "    page1[0].item[2] item v= visible/open\n"
                             "      page1[0].item[2].qty[0] qty v= visible/open\n"
                             "    page1[0].g[0] g v=B visible/open\n"
                             "      page1[0].g[0].r[0] r v= visible/open\n"
                             "      page1[0].g[0].r[1] r v=B visible/open\n"
                             "  P[0] P v= visible/open\n"
                             "    P[0].pf[0] pf v= visible/open\n");
  std::vector<std::string> got;
  for (const ScriptEvent &e : events)
    got.push_back(e.som + " " + e.activity + " " + e.script + (e.formcalc ? " fc" : " js"));
  // The click event is missing because its script is blank. A script without a content type counts
  // as FormCalc, and application/x-javascript as JavaScript. The ready script is listed once for
  // each of the three instances, with that instance's expression.
  EXPECT_EQ(got, (std::vector<std::string>{
                     "page1[0].total[0] calculate 1+1 fc", "page1[0].total[0] validate true js",
                     "page1[0].item[0] ready x fc", "page1[0].item[1] ready x fc",
                     "page1[0].item[2] ready x fc"}));
  EXPECT_TRUE(has_scripts(form));
  // A script of white space only does not count as one.
  EXPECT_FALSE(has_scripts(parsed("<subform><field name=\"a\"><event><script> </script></event>"
                                  "</field></subform>")));
  // Page areas are searched as well as the body.
  EXPECT_TRUE(has_scripts(parsed("<subform><pageSet><pageArea><field name=\"a\"><calculate>"
                                 "<script>1</script></calculate></field></pageArea></pageSet>"
                                 "</subform>")));
}

TEST(XfaScriptSupport, FormTreeLimits) {
  // 80 records give 50 instances.
  const auto form = parsed("<subform name=\"f\"><subform name=\"row\"><occur max=\"-1\"/>"
                           "<field name=\"v\"/></subform></subform>");
  std::string rows;
  for (int i = 0; i < 80; ++i)
    rows += "<row><v>" + std::to_string(i) + "</v></row>";
  const auto data = folvex_xfa::data::parse_datasets("<datasets><data><f>" + rows +
                                                     "</f></data></datasets>");
  ASSERT_TRUE(data);
  const auto [root, events, visited, truncated] = form_tree(form, &*data, {});
  // The assertion stops the test here if the count is wrong, as the next lines index child 49.
  ASSERT_EQ(root.children.size(), 50u);
  EXPECT_EQ(root.children[49].som, "f[0].row[49]");
  // The first 50 records are kept in their order: the last instance, index 49, holds the value 49,
  // and records 50 to 79 have none.
  EXPECT_EQ(root.children[49].children.at(0).value, "49");
  EXPECT_TRUE(events.empty());

  // 100 levels are cut at 64 without failing.
  std::string deep;
  for (int i = 0; i < 100; ++i)
    deep += "<subform name=\"s\">";
  for (int i = 0; i < 100; ++i)
    deep += "</subform>";
  const auto [deep_root, e2, v2, t2] = form_tree(parsed(deep), nullptr, {});
  int levels = 0;
  // Goes down by the first child until a node has none, counting the steps and not the nodes.
  for (const FormNode *n = &deep_root; !n->children.empty(); n = &n->children[0])
    ++levels;
  EXPECT_LE(levels, 64);
  EXPECT_GE(levels, 60); // the parser's own depth bound is the same 64
}

} // namespace xfa_script_tests

namespace xfa_script_tests {

// A large default value under 50 × 50 instances would be copied 2,500 times: the tree's texts
// share one bound, and the walk stops there, truncated.
TEST(XfaScriptSupport, FormTreeTextsShareOneBound) {
  struct Case {
    std::size_t value_bytes;
    bool truncated;
  };
  // With 2,500 fields, values of 1,000 bytes come to 2.5 MB and fit under the bound, while values
  // of 1,000,000 bytes would come to 2.5 GB and do not.
  for (const Case c : {Case{1000, false}, Case{1000000, true}}) {
    SCOPED_TRACE(c.value_bytes);
    const std::string value(c.value_bytes, 'x');
    // No data is given, so the instances come from the initial counts alone: 50 outer times 50
    // row.
    const auto form = parsed("<subform name=\"f\"><subform name=\"outer\"><occur initial=\"50\" "
                             "max=\"-1\"/><subform name=\"row\"><occur initial=\"50\" max=\"-1\"/>"
                             "<field name=\"v\"><value><text>" +
                             value + "</text></value></field></subform></subform></subform>");
    const auto tree = form_tree(form, nullptr, {});
    EXPECT_EQ(tree.truncated, c.truncated);
    std::size_t fields = 0, text = 0;
    // A lambda cannot name itself, so it is passed in as self. The return type is written out
    // because the recursive call needs it before the body ends.
    const auto walk = [&](const auto &self, const FormNode &node) -> void {
      text += node.som.size() + node.value.size();
      if (node.kind == FormNode::Kind::Field) {
        ++fields;
        // The bound must not cut a value short: a field that did not fit is absent from the tree
        // and not there with part of its text.
        EXPECT_EQ(node.value.size(), c.value_bytes) << "a value is copied whole or not at all";
      }
      for (const FormNode &child : node.children)
        self(self, child);
    };
    walk(walk, tree.root);
    EXPECT_LE(text, folvex_xfa::script::max_tree_text);
    if (c.truncated) {
      EXPECT_GT(fields, 0u);
      EXPECT_LT(fields, 2500u);
      // The walk must not give up early either. It stops when the next value does not fit, so the
      // room left is less than one value, with 100 bytes allowed for the expressions.
      EXPECT_GT(text, folvex_xfa::script::max_tree_text - c.value_bytes - 100);
    } else {
      EXPECT_EQ(fields, 2500u);
    }
  }
}

} // namespace xfa_script_tests
