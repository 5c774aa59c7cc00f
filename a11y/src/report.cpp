// The HTML report, piece by piece in a fixed order.
#include "folvex/a11y/report.h"

#include <array>

#include <fmt/format.h>

namespace folvex_a11y::report {

namespace {

// Builds a self-contained HTML page from the rule results. report_html appends the heading, a
// summary with counts by status, then a table for each category, going through the results again
// for each one. File name, date, rule texts and finding messages pass through esc on their way in.
// The status class names written into the rows have to match the selectors in this style sheet.
constexpr std::string_view style_sheet =
    "body{font:14px/1.45 system-ui,sans-serif;margin:24px;color:#1d1d1f}h1{font-size:22px}"
    "h2{font-size:17px;margin-top:28px}table{border-collapse:collapse;width:100%}th,td{border:"
    "1px solid #ccc;padding:6px 8px;text-align:left;vertical-align:top}th{background:#f2f2f2}"
    ".Failed{color:#b3261e;font-weight:600}.Passed{color:#1e7b34}ul{margin:4px 0 0;"
    "padding-left:18px}";

} // namespace

// Works in one pass over the input, so the ampersands it writes itself aren't escaped again.
// Quotes are replaced too, which lets the result stand inside a double-quoted attribute.
std::string esc(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (const char c : text) {
    switch (c) {
    case '&':
      out += "&amp;";
      break;
    case '<':
      out += "&lt;";
      break;
    case '>':
      out += "&gt;";
      break;
    case '"':
      out += "&quot;";
      break;
    default:
      out += c;
    }
  }
  return out;
}

std::string report_html(std::span<const RuleResult> results, std::string_view file_name,
                        std::string_view created) {
  std::string page = "<!doctype html>\n<html lang=\"en\"><head><meta charset=\"utf-8\">"
                     "<title>Accessibility Report</title>\n<style>\n";
  // Appended as it is, because fmt::format would take the braces of the CSS for replacement
  // fields.
  page += style_sheet;
  page += "\n</style></head><body>\n<h1>Accessibility Report</h1>\n";
  page += fmt::format("<p>Filename: <b>{}</b><br>Report created: {}</p>\n", esc(file_name),
                      esc(created));
  page += "<h2>Summary</h2>\n<p>";
  std::array<std::size_t, 4> counts{};
  bool failed = false;
  for (const RuleResult &result : results) {
    // The status value is the index, so Status must stay within 0 to 3 for this array.
    ++counts[static_cast<std::size_t>(result.status)];
    failed = failed || result.status == Status::Failed;
  }
  // Only Failed changes this sentence: three results that need a manual check and no failure still
  // read as no problems found.
  page += failed ? "The checker found problems which may prevent the document from being fully "
                   "accessible."
                 : "The checker found no problems in this document.";
  page += "</p>\n<ul>\n";
  for (const Status status : {Status::Manual, Status::Skipped, Status::Passed, Status::Failed})
    page += fmt::format("<li>{}: {}</li>\n", display_label(status),
                        counts[static_cast<std::size_t>(status)]);
  page += "</ul>\n<h2>Detailed Report</h2>\n";
  // A category without results still gets its heading and an empty table.
  for (std::size_t c = 0; c < category_count; ++c) {
    const auto cat = static_cast<Category>(c);
    page += fmt::format("<h3>{}</h3>\n<table><tr><th>Rule Name</th><th>Status</th>"
                        "<th>Description</th></tr>\n",
                        display_name(cat));
    for (const RuleResult &result : results) {
      if (category(result.rule) != cat)
        continue;
      // The description is the rule's passed text whatever the status; for a failed rule the
      // findings listed below it tell what is wrong.
      page += fmt::format("<tr><td>{}</td><td class=\"{}\">{}</td><td>{}", esc(name(result.rule)),
                          short_name(result.status), display_label(result.status),
                          esc(passed_text(result.rule)));
      if (!result.findings.empty()) {
        page += "<ul>";
        for (const Finding &finding : result.findings)
          page += fmt::format("<li>{}</li>", esc(finding.message));
        page += "</ul>";
      }
      page += "</td></tr>\n";
    }
    page += "</table>\n";
  }
  page += "</body></html>\n";
  return page;
}

} // namespace folvex_a11y::report
