// The checker over the tagged report its writer makes, next to what pdfinfo and qpdf say of it.
#include <gtest/gtest.h>

#include "fixtures.h"
#include "folvex/a11y/alt.h"
#include "folvex/a11y/check.h"

namespace folvex_a11y::test {
namespace tagged_report_test {

TEST(TaggedReport, TaggedAndEachUndescribedFigureIsReportedOnItsPage) {
  for (const char *tool : {"qpdf", "pdfinfo"})
    if (!folvex_testing::require_tool(tool))
      return;
  folvex_testing::TempDir dir;
  const auto file = tagged_report();
  folvex_testing::write_file(dir / "report.pdf", file);
  const auto path = (dir / "report.pdf").string();
  EXPECT_NE(folvex_testing::run_tool({"pdfinfo", path}).output.find("Tagged:          yes"),
            std::string::npos);

  // The figures qpdf shows without /Alt, named as the check names them.
  const auto json = qpdf_json(path);
  std::map<std::string, std::size_t> page_of;
  for (const auto &page : *json.find("pages")->array())
    page_of[*page.find("object")->string()] =
        static_cast<std::size_t>(page.find("pageposfrom1")->number());
  std::vector<std::string> undescribed;
  std::size_t figures = 0;
  for (const auto &[key, object] : *(*json.find("qpdf")->array())[1].object()) {
    const auto *value = object.find("value");
    const auto *s = value ? value->find("/S") : nullptr;
    if (!s || !s->string() || *s->string() != "/Figure")
      continue;
    ++figures;
    if (!value->find("/Alt"))
      undescribed.push_back(fmt::format("Figure element on page {}: no alternate text",
                                        page_of.at(*value->find("/Pg")->string())));
  }
  EXPECT_EQ(figures, 3u);
  ASSERT_EQ(undescribed.size(), 1u);

  const auto doc = open_text(file);
  const auto results = check(doc, Options::default_options());
  EXPECT_EQ(result_of(results, Rule::TaggedPdf).status, Status::Passed);
  EXPECT_EQ(result_of(results, Rule::TaggedContent).status, Status::Passed);
  EXPECT_EQ(result_of(results, Rule::TaggedAnnotations).status, Status::Passed);
  EXPECT_EQ(messages(doc, Rule::FiguresAltText), undescribed);
  for (const Rule rule :
       {Rule::TableRows, Rule::TableCells, Rule::TableHeaders, Rule::TableRegularity,
        Rule::TableSummary, Rule::ListItems, Rule::LabelAndBody, Rule::HeadingNesting,
        Rule::NestedAltText, Rule::AssociatedWithContent, Rule::HidesAnnotation})
    EXPECT_EQ(result_of(results, rule).status, Status::Passed) << name(rule);
  // The page with the link does not tab in structure order yet, and there is no title.
  EXPECT_EQ(messages(doc, Rule::TabOrder),
            std::vector<std::string>{"Page 1 doesn't tab in structure order"});
  EXPECT_EQ(result_of(results, Rule::Title).status, Status::Failed);

  // The figure list agrees: two described, and the third is the one on page 2.
  const auto listed = alt::figures(doc);
  ASSERT_EQ(listed.size(), 3u);
  EXPECT_EQ(listed[0].alt, "Company logo");
  EXPECT_FALSE(listed[1].alt);
  EXPECT_EQ(listed[1].page, 1u);
  EXPECT_EQ(listed[1].area, (folvex_content::Rect{72, 400, 272, 500}));
  EXPECT_EQ(listed[2].alt, "Sales chart");
  EXPECT_EQ(listed[2].area, (folvex_content::Rect{72, 500, 172, 550}));
}

} // namespace tagged_report_test
} // namespace folvex_a11y::test
