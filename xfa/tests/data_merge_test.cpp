// The merge of wants into datasets text: only the edited node's bytes change, new nodes go
// inside their nearest existing ancestor, and what cannot be written is named in the notes.
#include <gtest/gtest.h>

#include "folvex/testing/testing.h"
#include "folvex/xfa/data_write.h"

namespace xfa_merge_tests {

using namespace folvex_xfa::data;

// The text stops right after form1's start tag, so whatever packet() inserts becomes form1's
// content. The comment, the single-quoted attribute and the line breaks are there to be compared
// byte for byte: a merge that wrote the document out afresh from a tree would lose or alter them.
constexpr std::string_view kOpen =
    "<xfa:datasets xmlns:xfa=\"http://www.xfa.org/schema/xfa-data/1.0/\">\n"
    "<!-- kept --><xfa:data>\n  <form1 a='1'>";
constexpr std::string_view kClose = "</form1>\n</xfa:data><![CDATA[x]]></xfa:datasets>";

// Builds both the input and the expected output, so a comparison of two packets also covers the
// bytes around the edit. Paths into the inserted text begin at form1[0], because form1 is the
// element left open.
std::string packet(std::string_view inside) {
  return std::string(kOpen) + std::string(inside) + std::string(kClose);
}

// The path has to be taken before som is moved into the Want; read afterwards, som would be in an
// unspecified state. It comes from the expression alone, with no template to leave areas out.
Want want(std::string som, std::string value) {
  Path path = som_to_path(som);
  return Want{std::move(som), std::move(path), std::move(value), false};
}

// An empty result stands both for "nothing to change" and for "could not be done"; only the notes
// tell the two apart. With whole set, the text is a complete document rather than one datasets
// packet.
std::optional<std::string> merged(std::string_view text, std::vector<Want> wants,
                                  std::vector<std::string> &notes, bool whole = false) {
  return merge(text, whole, Group{std::move(wants)}, notes);
}

TEST(XfaMerge, EditsOnlyTheNodeConcerned) {
  // Each row gives form1's content before and after one want. In "two f appended" the data has
  // f[0] and f[2] is wanted, so an empty f[1] is made first to keep the index right, and then f[2]
  // with the value. Attributes and the blank in `<name a="/" >` stay as written, even where a
  // quoted value holds ">" or "/".
  const struct {
    const char *what, *before, *som, *value, *after;
  } cases[] = {
      {"escaped", "<name>Old</name>", "form1[0].name[0]", "New & <b>",
       "<name>New &amp; &lt;b&gt;</name>"},
      {"empty element", "<name/>", "form1[0].name[0]", "x", "<name>x</name>"},
      {"empty element with attributes", "<name a=\"/\" />", "form1[0].name[0]", "x",
       "<name a=\"/\" >x</name>"},
      {"attribute holding >", "<name t=\"a>b\" u='>'>Old</name>", "form1[0].name[0]", "y",
       "<name t=\"a>b\" u='>'>y</name>"},
      {"two f appended", "<page1><f>one</f></page1>", "form1[0].page1[0].f[2]", "v",
       "<page1><f>one</f><f></f><f>v</f></page1>"},
      {"into an empty parent", "<page1/>", "form1[0].page1[0].g[0]", "v",
       "<page1><g>v</g></page1>"},
      {"quote and return", "<n>a</n>", "form1[0].n[0]", "\"x'\r\ty\n", "<n>&quot;x'&#xD;\ty\n</n>"},
      {"second of two", "<n>a</n><n>b</n>", "form1[0].n[1]", "c", "<n>a</n><n>c</n>"},
      {"replaces CDATA content", "<n><![CDATA[<a>]]></n>", "form1[0].n[0]", "b", "<n>b</n>"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<std::string> notes;
    const auto out = merged(packet(c.before), {want(c.som, c.value)}, notes);
    ASSERT_TRUE(out);
    EXPECT_EQ(*out, packet(c.after));
    // The streamed front() is evaluated only when the expectation fails, which is when notes has
    // an element to show.
    EXPECT_TRUE(notes.empty()) << notes.front();
  }
}

TEST(XfaMerge, NoChangeWhereTheDataAlreadyAgrees) {
  // The comparison is made on decoded text, not on bytes: "&amp;" equals "&", and the text on both
  // sides of a comment is joined, so a<!--b-->c equals "ac".
  const struct {
    const char *before, *som, *value;
  } cases[] = {
      {"<name>Same &amp; so</name>", "form1[0].name[0]", "Same & so"},
      {"<name/>", "form1[0].name[0]", ""},
      {"<p/>", "form1[0].p[0].missing[3]", ""}, // a missing node is not made for nothing
      {"<v>a<!--b-->c</v>", "form1[0].v[0]", "ac"},
  };
  for (const auto &c : cases) {
    std::vector<std::string> notes;
    EXPECT_FALSE(merged(packet(c.before), {want(c.som, c.value)}, notes)) << c.before;
    EXPECT_TRUE(notes.empty());
  }
}

TEST(XfaMerge, NotesNameTheFieldsLeftOut) {
  std::vector<std::string> notes;
  // Structured content: the node is never changed; equal text gives no note.
  EXPECT_FALSE(merged(packet("<addr><street>Main</street></addr>"),
                      {want("form1[0].addr[0]", "x"), want("form1[0].addr[0]", "")}, notes));
  // Two wants name the node but one note comes back. The value "" equals the node's own text,
  // which counts as empty because the node holds an element.
  ASSERT_EQ(notes.size(), 1u);
  EXPECT_EQ(notes[0], "XFA data not written for fields whose data node holds structured "
                      "content: form1[0].addr[0]");

  // Two fields on one node: the earlier wins, the note comes once; equal values say nothing.
  notes.clear();
  auto out = merged(packet("<n>a</n>"),
                    {want("form1[0].n[0]", "first"), want("form1[0].n[0]", "second"),
                     want("form1[0].n[0]", "third")},
                    notes);
  ASSERT_TRUE(out);
  EXPECT_EQ(*out, packet("<n>first</n>"));
  // "second" and "third" both lose to "first", and the note still comes once for the pair of them.
  EXPECT_EQ(notes, std::vector<std::string>{"XFA data not written for fields bound to the same "
                                            "data node as another field"});
  notes.clear();
  out = merged(packet("<n/>"), {want("form1[0].n[0]", "x"), want("form1[0].n[0]", "x")}, notes);
  // An optional compared with a string is equal only if it holds a value, so this needs no
  // separate check that out is set.
  EXPECT_EQ(out, packet("<n>x</n>"));
  EXPECT_TRUE(notes.empty());
  notes.clear();
  // The pair of tags takes the value just as the empty element above does; here the values differ,
  // so the note is back.
  out = merged(packet("<n></n>"), {want("form1[0].n[0]", "x"), want("form1[0].n[0]", "y")}, notes);
  EXPECT_EQ(out, packet("<n>x</n>"));
  EXPECT_EQ(notes.size(), 1u);

  // A control character is left out and named.
  notes.clear();
  // The literal is in two pieces because a hex escape takes every hex digit that follows: written
  // together, \x01b would be the single character 0x1b.
  out = merged(packet("<n/>"), {want("form1[0].n[0]", "a\x01" "b\u0085\uFFFF")}, notes);
  EXPECT_EQ(out, packet("<n>ab</n>"));
  EXPECT_EQ(notes, std::vector<std::string>{
                       "Characters XML can't hold were left out of the XFA data of: form1[0].n[0]"});

  // Six refused paths: one note naming five, then ", …".
  notes.clear();
  std::vector<Want> deep;
  // Each path has only two steps, so it is the repeat index 10001 that gets it refused, not its
  // depth.
  for (int i = 0; i < 6; ++i)
    deep.push_back(want("form1[0].f" + std::to_string(i) + "[10001]", "v"));
  EXPECT_FALSE(merged(packet(""), deep, notes));
  // The names come in the order of the wants. f5 is the sixth and gives way to the ellipsis.
  EXPECT_EQ(notes, std::vector<std::string>{
                       "XFA data not written for fields whose data path is too deep or repeats "
                       "too often: form1[0].f0[10001], form1[0].f1[10001], form1[0].f2[10001], "
                       "form1[0].f3[10001], form1[0].f4[10001], \u2026"});
}

TEST(XfaMerge, PacketsWithoutTheirDataOrDeclarations) {
  std::vector<std::string> notes;
  // Undeclared prefixes: read inside a wrapper that never reaches the result.
  const std::string bare = "<xfa:datasets><xfa:data><a>1</a></xfa:data></xfa:datasets>";
  // Paths here start directly below the data element, as there is no form1 in these texts. The
  // result has no namespace declaration, since the input had none either.
  EXPECT_EQ(merged(bare, {want("a[0]", "2")}, notes),
            "<xfa:datasets><xfa:data><a>2</a></xfa:data></xfa:datasets>");
  // No data element: one is added with the datasets element's prefix.
  EXPECT_EQ(merged("<xfa:datasets xmlns:xfa=\"u\"><x/></xfa:datasets>", {want("a[0].b[0]", "v")},
                   notes),
            "<xfa:datasets xmlns:xfa=\"u\"><x/><xfa:data><a><b>v</b></a></xfa:data></xfa:datasets>");
  // A whole XDP without datasets gains them inside its root element.
  EXPECT_EQ(merged("<xdp:xdp xmlns:xdp=\"x\"><template/></xdp:xdp>", {want("a[0]", "v")}, notes,
                   true),
            "<xdp:xdp xmlns:xdp=\"x\"><template/><xfa:datasets "
            "xmlns:xfa=\"http://www.xfa.org/schema/xfa-data/1.0/\"><xfa:data><a>v</a></xfa:data>"
            "</xfa:datasets></xdp:xdp>");
  // Nothing clears notes between the three merges above, so this one check speaks for all of them.
  EXPECT_TRUE(notes.empty());
  // The datasets of the XFA data namespace are chosen over an earlier same-named element.
  EXPECT_EQ(merged("<r><datasets><data><a>1</a></data></datasets><d:datasets xmlns:d=\""
                   "http://www.xfa.org/schema/xfa-data/1.0/\"><d:data><a>1</a></d:data>"
                   "</d:datasets></r>",
                   {want("a[0]", "2")}, notes, true),
            "<r><datasets><data><a>1</a></data></datasets><d:datasets xmlns:d=\""
            "http://www.xfa.org/schema/xfa-data/1.0/\"><d:data><a>2</a></d:data></d:datasets></r>");

  // Each note is only a prefix where the reader's own message follows in the bracket. The last row
  // is readable XML, but as a packet it is not given a datasets element, unlike the whole document
  // further up.
  const struct {
    const char *text;
    bool whole;
    const char *note;
  } failures[] = {
      {"<a><b></a>", true, "The XFA data could not be read ("},
      {"<!DOCTYPE x><datasets/>", false, "The XFA data could not be read ("},
      {"<template/>", false, "The XFA datasets packet holds no datasets element; the field "
                             "values were not written to it"},
  };
  for (const auto &f : failures) {
    // The size check below expects exactly one note, so those of the previous row must go first.
    notes.clear();
    EXPECT_FALSE(merged(f.text, {want("a[0]", "v")}, notes, f.whole)) << f.text;
    ASSERT_EQ(notes.size(), 1u) << f.text;
    EXPECT_TRUE(notes[0].starts_with(f.note)) << notes[0];
  }
}

TEST(XfaMerge, RemovalCutsTheElementAndItsLeadingWhiteSpace) {
  std::vector<std::string> notes;
  // Each item brings its own line break and indent in front of it. Cutting item[1] together with
  // that lead leaves the other two lines exactly as they were; cutting the element alone would
  // leave a blank line.
  const std::string text = packet("\n  <item>1</item>\n  <item>2</item>\n  <item>3</item>");
  // The Group holds a single path instead of a list of wants, and that makes the merge a removal.
  EXPECT_EQ(merge(text, false, Group{Path{{"form1", 0}, {"item", 1}}}, notes),
            packet("\n  <item>1</item>\n  <item>3</item>"));
  // There are three items, so index 5 names nothing: no change, and no note either.
  EXPECT_FALSE(merge(text, false, Group{Path{{"form1", 0}, {"item", 5}}}, notes));
  EXPECT_TRUE(notes.empty());
}

TEST(XfaMerge, BuilderPiecesAndTheirWords) {
  Build tree;
  std::size_t budget = 100;
  // at() makes the missing steps and returns the last one, whose text is then set. The text is
  // kept raw and escaped only when written, hence 1<2 here and 1&lt;2 in the output.
  Build::at(tree, {{"a", 0}}, budget)->text = "1<2";
  Build::at(tree, {{"b", 0}, {"c", 0}}, budget)->text = "z";
  // A name that is no XML name is still accepted. It is adapted when written: the blank becomes an
  // underscore, and another goes before the leading digit.
  ASSERT_TRUE(Build::at(tree, {{"1st line", 0}}, budget));
  std::string xml;
  Build::write_children(tree, xml);
  // Only the children are written, without a tag for the tree itself, and an element with no text
  // gets a pair of tags. These are three siblings, not a document, so xmllint needs the r around
  // them.
  EXPECT_EQ(xml, "<a>1&lt;2</a><b><c>z</c></b><_1st_line></_1st_line>");
  // What xmllint makes of it wrapped in a root.
  folvex_testing::TempDir dir;
  folvex_testing::write_file(dir / "built.xml", "<r>" + xml + "</r>");
  EXPECT_EQ(folvex_testing::run_tool({"xmllint", "--noout", (dir / "built.xml").string()})
                .exit_code,
            0);

  budget = 3;
  EXPECT_FALSE(Build::at(tree, {{"x", 3}}, budget)); // needs four
  // x[3] would need x[0] to x[3]. The refusal comes before anything is spent, so the budget is
  // still 3.
  EXPECT_EQ(budget, 3u);
  EXPECT_FALSE(Build::at(tree, {{"x", 10001}}, budget));
  EXPECT_FALSE(Build::at(tree, Path(65, Step{"x", 0}), budget));
  // Still only a, b and the renamed one: the refused paths left no partly made nodes behind.
  EXPECT_EQ(tree.children.size(), 3u);
  // An empty path makes nothing and returns the tree it was given.
  EXPECT_EQ(Build::at(tree, {}, budget), &tree);

  // The numbers are the byte offsets where the tag starts and ends, 0 and 16 here. The prefix is
  // part of the name returned.
  EXPECT_EQ(qname("<xfa:data a='1'>", 0, 16), "xfa:data");
  // The no-break space takes two bytes in UTF-8, which makes the tag 6 bytes long, and it ends the
  // name.
  EXPECT_EQ(qname("<n\u00a0x>", 0, 6), "n");
  EXPECT_EQ(qname("<n/>", 0, 4), "n");
  // A name must follow the "<" at once; a blank there gives no name rather than an empty one.
  EXPECT_EQ(qname("< n>", 0, 4), std::nullopt);
  EXPECT_EQ(append_edit("<a>", 0, 3, "x"), std::nullopt); // no end tag
}

} // namespace xfa_merge_tests
