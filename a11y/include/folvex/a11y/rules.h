#pragma once
// The checker's vocabulary: the 32 rules in their fixed order, the seven categories that group
// them, the four outcomes of a rule, a finding, a rule's result and the options of one run.
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace folvex_a11y {

constexpr std::size_t rule_count = 32;
constexpr std::size_t category_count = 7;

enum class Category : std::uint8_t {
  Document,
  PageContent,
  Forms,
  AlternateText,
  Tables,
  Lists,
  Headings,
};

enum class Rule : std::uint8_t {
  AccessibilityPermission,
  ImageOnly,
  TaggedPdf,
  ReadingOrder,
  PrimaryLanguage,
  Title,
  Bookmarks,
  ColorContrast,
  TaggedContent,
  TaggedAnnotations,
  TabOrder,
  CharacterEncoding,
  TaggedMultimedia,
  ScreenFlicker,
  Scripts,
  TimedResponses,
  NavigationLinks,
  TaggedFormFields,
  FieldDescriptions,
  FiguresAltText,
  NestedAltText,
  AssociatedWithContent,
  HidesAnnotation,
  OtherAltText,
  TableRows,
  TableCells,
  TableHeaders,
  TableRegularity,
  TableSummary,
  ListItems,
  LabelAndBody,
  HeadingNesting,
};

enum class Status : std::uint8_t { Passed, Failed, Manual, Skipped };

// One problem a rule found; page numbers inside the message are one-based.
struct Finding {
  std::optional<std::size_t> page; // zero-based; none for the whole document
  std::string message;
  bool operator==(const Finding &) const = default;
};

// The outcome of one rule: Failed exactly when there are findings (at most 201).
struct RuleResult {
  std::vector<Finding> findings;
  Status status = Status::Skipped;
  Rule rule = Rule::AccessibilityPermission;
  bool operator==(const RuleResult &) const = default;
};

// What one run checks.
struct Options {
  std::optional<std::vector<std::size_t>> pages; // zero-based, in the order given; none: all
  std::set<Rule> rules;                          // the rules evaluated; the others are Skipped

  // Every page and every rule but "Color contrast".
  static Options default_options();
};

// Every rule in order.
std::array<Rule, rule_count> all_rules();
Rule rule_at(std::size_t index); // index below rule_count

Category category(Rule rule);
// The name in the panel and the report's "Rule Name" column.
std::string_view name(Rule rule);
// The statement of the requirement.
std::string_view passed_text(Rule rule);
// What the requirement means and how to fix it.
std::string_view help_text(Rule rule);

std::string_view display_name(Category category);

// "Passed", "Failed", "Manual", "Skipped": the report's CSS class.
std::string_view short_name(Status status);
// "Passed", "Failed", "Needs manual check", "Skipped".
std::string_view display_label(Status status);

} // namespace folvex_a11y
