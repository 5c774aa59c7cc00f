// The check: the page walks and the structure walk once each, then every rule in order from
// what they collected and from the catalog, trailer and security settings.
#include "folvex/a11y/check.h"

#include <fmt/format.h>

#include "folvex/a11y/content.h"
#include "folvex/a11y/structure.h"
#include "folvex/crypt/handler.h"
#include "folvex/model/pages.h"
#include "page_rules.h"

namespace folvex_a11y {

namespace {

using folvex_cos::object::Dict;
using folvex_cos::object::Object;

constexpr std::size_t bookmark_page_threshold = 20; // larger documents need bookmarks
constexpr std::uint32_t accessibility_bit = 512;    // P bit 10: text for screen readers

// A Root that isn't a reference, or that leads to something other than a dictionary, gives an
// empty Dict. Later lookups then find nothing, so the rules report missing entries instead of
// stopping.
Dict catalog_of(const folvex_cos::document::Document &document) {
  const auto root = document.trailer.reference("Root");
  if (!root)
    return {};
  const auto catalog = document.get(root->num);
  const Dict *dict = catalog->dict_or_stream_dict();
  return dict ? *dict : Dict{};
}

Dict resolved_dict(const folvex_cos::document::Document &document, const Dict &from,
                   std::string_view key) {
  return content::Walk::sub(document, from, key);
}

// With follow off, a boolean must stand in the entry itself: a reference to true counts as false.
// With follow on, the reference is resolved first. A missing entry is false either way.
bool is_true(const folvex_cos::document::Document &document, const Object *value, bool follow) {
  if (!value)
    return false;
  if (!follow)
    return value->as_bool() == true && value->kind() == Object::Kind::Bool;
  const auto resolved = document.resolve(*value);
  return resolved->as_bool() == true;
}

// Evaluates one rule from data gathered beforehand. A rule without a case here returns no
// findings, which check() turns into Passed.
std::vector<Finding> document_rule(Rule rule, const folvex_cos::document::Document &document,
                                   const Dict &catalog, std::size_t page_count,
                                   const content::Scan &scan, bool tagged) {
  std::vector<Finding> findings;
  switch (rule) {
  case Rule::AccessibilityPermission:
    // A document without security settings passes. The signed P value is cast before masking: -4
    // has bit 512 set and passes, while -3904 (0xFFFFF0C0) has it clear and fails.
    if (document.security &&
        (static_cast<std::uint32_t>(document.security->encrypt_dict.p) & accessibility_bit) == 0)
      return content::doc_finding(
          "The security settings don't allow screen readers to read the text");
    break;
  case Rule::ImageOnly:
    // Both conditions are needed, so a document whose walked pages hold neither text nor images
    // isn't reported as a scan.
    if (!scan.has_text && scan.has_image)
      return content::doc_finding("No page has text: the document appears to be images of pages");
    break;
  // The two tests are independent, so this rule can give two findings: one for the missing tree
  // and one for the missing mark.
  case Rule::TaggedPdf: {
    if (!catalog.contains("StructTreeRoot"))
      findings.push_back({std::nullopt, "The document has no tags (structure tree)"});
    const Object *mark_info = catalog.get("MarkInfo");
    const auto info = mark_info ? document.resolve(*mark_info) : nullptr;
    const Dict *info_dict = info ? info->dict_or_stream_dict() : nullptr;
    if (!info_dict || !is_true(document, info_dict->get("Marked"), false))
      findings.push_back({std::nullopt, "The document isn't marked as tagged (MarkInfo Marked)"});
    break;
  }
  case Rule::PrimaryLanguage:
    if (!content::text_of(document, catalog, "Lang"))
      return content::doc_finding("No document language is set");
    break;
  case Rule::Title: {
    const Dict info = resolved_dict(document, document.trailer, "Info");
    if (!content::text_of(document, info, "Title"))
      findings.push_back({std::nullopt, "The document has no title"});
    const Dict preferences = resolved_dict(document, catalog, "ViewerPreferences");
    if (!is_true(document, preferences.get("DisplayDocTitle"), true))
      findings.push_back(
          {std::nullopt, "The window shows the file name, not the title (Initial View > Show)"});
    break;
  }
  case Rule::Bookmarks: {
    const Dict outlines = resolved_dict(document, catalog, "Outlines");
    // The comparison is strict: 20 pages pass without bookmarks, 21 don't. The count is that of
    // the whole document, even when the options select fewer pages.
    if (page_count > bookmark_page_threshold && !outlines.contains("First"))
      return content::doc_finding(fmt::format("{} pages and no bookmarks", page_count));
    break;
  }
  case Rule::TaggedContent:
    // Without a structure tree a list by page would add nothing, so a single finding stands for
    // all untagged content.
    if (!tagged) {
      if (!scan.untagged.empty())
        return content::doc_finding("The document isn't tagged, so none of its content is");
      break;
    }
    // Page indexes start at zero and the message at one: index 2 with a count of 1 reads "Page 3:
    // 1 untagged content item".
    for (const auto &[page, count] : scan.untagged)
      findings.push_back({page, fmt::format("Page {}: {} untagged content item{}", page + 1, count,
                                            count == 1 ? "" : "s")});
    break;
  default:
    break;
  }
  return findings;
}

bool is_manual(Rule rule) {
  switch (rule) {
  case Rule::ReadingOrder:
  case Rule::ColorContrast:
  case Rule::ScreenFlicker:
  case Rule::Scripts:
  case Rule::TimedResponses:
  case Rule::NavigationLinks:
    return true;
  default:
    return false;
  }
}

// The total can exceed the number of findings stored, because the structure walk counts
// separately. With total at max_findings + 5, the list ends in a line saying "5 more", so it can
// hold one entry above the limit.
void cap(std::vector<Finding> &findings, std::uint64_t total) {
  if (total <= max_findings)
    return;
  // The minimum keeps resize from growing the list with blank findings when fewer than
  // max_findings were stored.
  findings.resize(std::min(findings.size(), max_findings));
  findings.push_back({std::nullopt, fmt::format("\u2026 and {} more", total - max_findings)});
}

} // namespace

std::vector<RuleResult> check(const folvex_cos::document::Document &document,
                              const Options &options) {
  const auto pages = folvex_model::pages::pages(document);
  std::vector<std::size_t> selected;
  if (options.pages) {
    // Indexes beyond the last page are dropped here, so pages[index] in the walk below stays in
    // range.
    for (const std::size_t index : *options.pages)
      if (index < pages.size())
        selected.push_back(index);
  } else {
    for (std::size_t i = 0; i < pages.size(); ++i)
      selected.push_back(i);
  }
  const Dict catalog = catalog_of(document);
  const bool tagged = structure::struct_root(document).has_value();

  content::Scan scan;
  for (const std::size_t index : selected) {
    const auto &page = pages[index];
    const Dict resources = content::Walk::sub(document, page.dict, "Resources");
    const auto bytes = content::page_bytes(document, page.dict, content::page_byte_budget);
    // Each page gets a new Walk with an empty path and a budget of its own, while the one Scan
    // gathers results and kept forms across pages.
    content::Walk walk{document, scan, index, page.id, {}, 0};
    walk.content(bytes, resources, false, 0);
  }

  std::set<Rule> structure_rules;
  // This relies on the order of the enum: the rules from FiguresAltText on are those answered by
  // the structure walk. The same comparison below picks where a result comes from, so both must
  // change together.
  for (const Rule rule : options.rules)
    if (rule >= Rule::FiguresAltText)
      structure_rules.insert(rule);
  std::map<Rule, structure::Found> found;
  if (!structure_rules.empty())
    found = structure::check_structure(document, pages, structure_rules);

  const PageRules page_rules{document, pages, selected, tagged};
  std::vector<RuleResult> results;
  results.reserve(rule_count);
  // The results follow all_rules(), not the order of the request, and rules left out still get an
  // entry. Skipped is tested first, so a manual rule that wasn't requested is Skipped, not Manual.
  for (const Rule rule : all_rules()) {
    RuleResult result;
    result.rule = rule;
    if (!options.rules.contains(rule)) {
      result.status = Status::Skipped;
    } else if (is_manual(rule)) {
      result.status = Status::Manual;
    } else {
      std::uint64_t total = 0;
      if (rule >= Rule::FiguresAltText) {
        const auto entry = found.find(rule);
        if (entry != found.end()) {
          result.findings = entry->second.in_order();
          total = entry->second.total;
        }
      } else if (auto from_pages = page_rules.evaluate(rule, scan)) {
        // The page rules are asked first. An empty optional means the rule isn't theirs and goes
        // to document_rule, whereas an empty list is an answer and passes.
        result.findings = std::move(*from_pages);
        total = result.findings.size();
      } else {
        result.findings = document_rule(rule, document, catalog, pages.size(), scan, tagged);
        total = result.findings.size();
      }
      // When it shortens a list, the cap also adds a line, so it can't turn a failed rule into a
      // passed one.
      cap(result.findings, total);
      result.status = result.findings.empty() ? Status::Passed : Status::Failed;
    }
    results.push_back(std::move(result));
  }
  return results;
}

} // namespace folvex_a11y
