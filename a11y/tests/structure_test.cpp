// The structure rules over small trees: alternate text, tables, lists, headings, role maps,
// cycles and the per-rule limit.
#include <gtest/gtest.h>

#include "fixtures.h"
#include "folvex/a11y/check.h"
#include "folvex/a11y/structure.h"

namespace folvex_a11y::test {
namespace structure_test {

// A tagged one-page document whose tree root (50) has the kids given as text; elements are
// written inline as direct dictionaries unless the caller adds objects.
folvex_cos::document::Document tree(const std::string &kids, const Objects &more = {},
                                    const std::string &root_extra = "") {
  // Object 60 is a link annotation that is present in each of these trees, so that a case can
  // point to it with an object reference.
  Objects objects = {{50, "<< /Type /StructTreeRoot /K " + kids + " " + root_extra + " >>"},
                     {60, "<< /Type /Annot /Subtype /Link /Rect [0 0 1 1] >>"}};
  // These come after 50 and 60, so a caller's object with the same number would take the place of
  // the one above.
  objects.insert(objects.end(), more.begin(), more.end());
  // The page has a single piece of marked content, MCID 0, which is what the default kid of el()
  // refers to.
  return build(tagged_catalog(), {{"/P <</MCID 0>> BDC (a) Tj EMC"}}, objects);
}

// "<< /S /{type} /Pg 3 0 R {extra} /K [{kids}] >>"
std::string el(std::string_view type, std::string_view kids = "0", std::string_view extra = "") {
  // The /Pg entry is what puts "on page 1" into the expected messages. Calls can be nested, as in
  // el("TR", el("TD")), and empty kids give an empty array, that is, an element without content.
  return fmt::format("<< /S /{} /Pg 3 0 R {} /K [{}] >>", type, extra, kids);
}

using V = std::vector<std::string>;

TEST(Structure, AlternateTextRules) {
  struct Case {
    const char *name;
    std::string kids;
    Rule rule;
    // The complete list of the rule's messages in order; an empty list means the rule must stay
    // silent.
    V expected;
    // Goes into the tree root's dictionary, not into an element. The cases that need a role map
    // use it.
    std::string root_extra = "";
  };
  // Several cases look at one tree shape through two rules. A figure inside a Span with ActualText
  // needs no text of its own, and if it has one, the nested rule reports it. A link alone counts
  // as content, yet the Alt above it hides the link. Image is reported as Figure, the type it maps
  // to, and the map from A to B and back must end without a finding. The formula has no /Pg, so
  // its message names no page.
  const std::vector<Case> cases = {
      {"figure without alt",
       el("Figure"),
       Rule::FiguresAltText,
       {"Figure element on page 1: no alternate text"}},
      {"alt of one space",
       el("Figure", "0", "/Alt ( )"),
       Rule::FiguresAltText,
       {"Figure element on page 1: no alternate text"}},
      {"figure under a span with ActualText",
       el("Span", el("Figure"), "/ActualText (A cat)"),
       Rule::FiguresAltText,
       {}},
      {"and with its own alt",
       el("Span", el("Figure", "0", "/Alt (Cat)"), "/ActualText (A cat)"),
       Rule::NestedAltText,
       {"Figure element on page 1: its alternate text is inside another element's and will never "
        "be read"}},
      {"image mapped to figure",
       el("Image"),
       Rule::FiguresAltText,
       {"Figure element on page 1: no alternate text"},
       "/RoleMap << /Image /Figure >>"},
      {"a role map cycle", el("A"), Rule::FiguresAltText, {}, "/RoleMap << /A /B /B /A >>"},
      {"formula",
       "<< /S /Formula /K 0 >>",
       Rule::OtherAltText,
       {"Formula element: no alternate text"}},
      {"alt over a link only",
       el("P", "<< /Type /OBJR /Obj 60 0 R >>", "/Alt (Go)"),
       Rule::HidesAnnotation,
       {"P element on page 1: alternate text hides an annotation inside it"}},
      {"that has content",
       el("P", "<< /Type /OBJR /Obj 60 0 R >>", "/Alt (Go)"),
       Rule::AssociatedWithContent,
       {}},
      {"alt without kids",
       "<< /S /P /Pg 3 0 R /Alt (Nothing) >>",
       Rule::AssociatedWithContent,
       {"P element on page 1: alternate text on an element with no page content"}},
      {"content below",
       el("Div", el("Span", "<< /Type /MCR /MCID 0 >>"), "/Alt (x)"),
       Rule::AssociatedWithContent,
       {}},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(messages(tree("[" + c.kids + "]", {}, c.root_extra), c.rule), c.expected);
  }
}

TEST(Structure, TablesAndLists) {
  // Cells made once and reused as text; each use is written out again in the tree, so no object is
  // shared between rows.
  const std::string th = el("TH"), td = el("TD");
  auto tr = [](const std::string &cells) { return el("TR", cells); };
  // Passed as the extra entries of a Table, where it becomes an attribute of the table element
  // itself. Leaving it out is what the summary case tests.
  const std::string summary = "/A << /O /Table /Summary (s) >>";
  struct Case {
    const char *name;
    std::string kids;
    Rule rule;
    V expected;
  };
  // Widths count spans. With RowSpan 2 the first row has two cells, and the second has one cell
  // plus the carried column, so both are 2 wide. ColSpan 2 makes one cell as wide as the two below
  // it. The attributes are given once as a dictionary and once inside an array, and both forms
  // must be read. A table without rows has no widths to compare, so only the header rule reports
  // it.
  const std::vector<Case> cases = {
      {"row directly in a table", el("Table", tr(th), summary), Rule::TableRows, {}},
      {"row in a body", el("Table", el("TBody", tr(th)), summary), Rule::TableRows, {}},
      {"row in a div",
       el("Div", tr(th)),
       Rule::TableRows,
       {"TR element on page 1: not in a Table, THead, TBody or TFoot"}},
      {"cell in a table",
       el("Table", td, summary),
       Rule::TableCells,
       {"TD element on page 1: not in a TR"}},
      {"rows of 3, 3 and 2 cells",
       el("Table", tr(th + th + th) + tr(td + td + td) + tr(td + td), summary),
       Rule::TableRegularity,
       {"Table element on page 1: rows have between 2 and 3 columns"}},
      {"a row span fills the next row",
       el("Table", tr(el("TH", "0", "/A << /RowSpan 2 >>") + th) + tr(td), summary),
       Rule::TableRegularity,
       {}},
      {"a column span counts",
       el("Table", tr(el("TH", "0", "/A [<< /ColSpan 2 >>]")) + tr(td + td), summary),
       Rule::TableRegularity,
       {}},
      {"no header cells",
       el("Table", tr(td), summary),
       Rule::TableHeaders,
       {"Table element on page 1: no header cells (TH)"}},
      {"no rows: only the header finding", el("Table", "", summary), Rule::TableRegularity, {}},
      {"no rows: no header",
       el("Table", "", summary),
       Rule::TableHeaders,
       {"Table element on page 1: no header cells (TH)"}},
      {"no summary",
       el("Table", tr(th)),
       Rule::TableSummary,
       {"Table element on page 1: no summary"}},
      {"list item outside a list",
       el("Div", el("LI")),
       Rule::ListItems,
       {"LI element on page 1: not in an L (list)"}},
      {"label in a note", el("Note", el("Lbl")), Rule::LabelAndBody, {}},
      {"label in a div",
       el("Div", el("Lbl")),
       Rule::LabelAndBody,
       {"Lbl element on page 1: not in an LI (list item)"}},
      {"a proper list", el("L", el("LI", el("Lbl") + el("LBody"))), Rule::LabelAndBody, {}},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    // Only the messages of the case's own rule are compared, so findings of other rules on the
    // same tree do not disturb it.
    EXPECT_EQ(messages(tree("[" + c.kids + "]"), c.rule), c.expected);
  }
}

TEST(Structure, HeadingLevels) {
  struct Case {
    std::vector<std::string> levels;
    V expected;
  };
  // Each heading is compared with the one before it. H4 after H2 skips a level, while going back
  // up is allowed by any distance, as in H3 to H2 or H2 to H1. The first numbered heading must be
  // H1. H and H7 take no part: if H7 counted, the last case would give a finding.
  const std::vector<Case> cases = {
      {{"H1", "H2", "H4"},
       {"H4 element on page 1: H4 follows an H2; headings should not skip levels"}},
      {{"H2"},
       {"H2 element on page 1: the first heading is an H2; headings should not skip levels"}},
      {{"H1", "H3", "H2"},
       {"H3 element on page 1: H3 follows an H1; headings should not skip levels"}},
      {{"H1", "H2", "H1", "H2", "H3"}, {}},
      {{"H", "H7", "H1"}, {}},
  };
  for (const auto &c : cases) {
    std::string kids;
    // The headings become siblings in the given order, so the order of the elements alone decides
    // and not their nesting.
    for (const auto &level : c.levels)
      kids += el(level);
    SCOPED_TRACE(kids);
    EXPECT_EQ(messages(tree("[" + kids + "]"), Rule::HeadingNesting), c.expected);
  }
}

TEST(Structure, CyclesAndSharedKidsAreVisitedOnce) {
  // 51 is a figure whose kids lead back to itself and to the root's first kid.
  const Objects objects = {{51, "<< /S /Figure /Pg 3 0 R /K [0 51 0 R 52 0 R] >>"},
                           {52, "<< /S /Div /K [51 0 R 52 0 R] >>"}};
  // Figure 51 is reached from the root twice, from itself and from 52, yet it gives one finding.
  // The comparison also shows that the walk ends in spite of both cycles.
  EXPECT_EQ(messages(tree("[51 0 R 52 0 R 51 0 R]", objects), Rule::FiguresAltText),
            V{"Figure element on page 1: no alternate text"});
  // A tree without structure gives no structure findings; rule 2 speaks of it instead.
  const auto untagged = build("", {{"(a) Tj"}});
  // Goes by the rules' numeric order, from the figure rule to the last one. All of them must read
  // Passed and not Skipped: they ran and found nothing to report.
  for (std::size_t i = static_cast<std::size_t>(Rule::FiguresAltText); i < rule_count; ++i)
    EXPECT_EQ(result_of(check(untagged, Options::default_options()), rule_at(i)).status,
              Status::Passed);
}

TEST(Structure, ThreeHundredFiguresKeepTheFirstTwoHundred) {
  Objects objects;
  std::string kids;
  // The numbers start at 1000, clear of the page, tree and annotation objects. Each figure is an
  // object of its own, since a shared one would be visited only once.
  for (std::uint32_t i = 0; i < 300; ++i) {
    // The page number tells the figures apart: every tenth is on page 1, the rest on none.
    objects.emplace_back(1000 + i,
                         i % 10 == 0 ? "<< /S /Figure /Pg 3 0 R /K 0 >>" : "<< /S /Figure /K 0 >>");
    kids += fmt::format("{} 0 R ", 1000 + i);
  }
  const auto doc = tree("[" + kids + "]", objects);
  const auto result = result_of(check(doc, Options::default_options()), Rule::FiguresAltText);
  // 300 figures give 200 findings and one closing line that sums up the rest.
  ASSERT_EQ(result.findings.size(), 201u);
  // Checks which findings were kept, not just how many: the pattern of pages matches only if the
  // first 200 are there in tree order.
  for (std::size_t i = 0; i < 200; ++i)
    EXPECT_EQ(result.findings[i].page.has_value(), i % 10 == 0) << i;
  // The closing line counts what was left out, 300 − 200 = 100.
  EXPECT_EQ(result.findings[200].message, "\u2026 and 100 more");
  // Rule 19 off: the figures are neither reported nor counted; the others still see them.
  Options options = Options::default_options();
  // Erasing a rule from the options turns it off; its result stays in the list with the status
  // Skipped, so looking results up by the rule's number still works.
  options.rules.erase(Rule::FiguresAltText);
  const auto without = check(doc, options);
  EXPECT_EQ(result_of(without, Rule::FiguresAltText).status, Status::Skipped);
  // The nested rule still ran over the same figures and passed, because none of them has alternate
  // text.
  EXPECT_EQ(result_of(without, Rule::NestedAltText).status, Status::Passed);
}

// Drives the table directly, without a document. Each row is opened with start_row(), filled with
// place() from left to right and closed with end_row().
TEST(Structure, TablePlacementCarriesSpansAcrossRows) {
  structure::Table table;
  // Row 1: a cell spanning two rows and three columns, then one cell.
  table.start_row();
  // The columns come first and the rows second: this cell takes columns 0 to 2 in this row and the
  // next.
  table.place(3, 2);
  // Lands in column 3, which makes the row 4 wide.
  table.place(1, 1);
  table.end_row();
  // Row 2: the first three columns are taken; one cell goes to column 3.
  table.start_row();
  // Only one cell is placed, but the three carried columns count as well, so this row is also 4
  // wide.
  table.place(1, 1);
  table.end_row();
  // Row 3: free again.
  table.start_row();
  table.place(1, 1);
  table.end_row();
  // The minimum comes from row 3 alone. If the span were carried one row too far, that row would
  // be 4 wide and the minimum would be 4.
  EXPECT_EQ(table.min_cols, 1);
  EXPECT_EQ(table.max_cols, 4);
  // No span may be left over once its last row has ended.
  EXPECT_TRUE(table.runs.empty());
}

} // namespace structure_test
} // namespace folvex_a11y::test
