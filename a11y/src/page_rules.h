#pragma once
// The rules that look at the selected pages' annotations and fonts (9, 10, 11, 12, 17, 18).
#include <optional>
#include <span>
#include <vector>

#include "folvex/a11y/content.h"
#include "folvex/a11y/rules.h"
#include "folvex/model/pages.h"

namespace folvex_a11y {

struct PageRules {
  const folvex_cos::document::Document &document;
  std::span<const folvex_model::pages::Page> pages;
  std::span<const std::size_t> selected;
  bool tagged = false;

  // The rule's findings, or none when it is not one of these rules.
  std::optional<std::vector<Finding>> evaluate(Rule rule, const content::Scan &scan) const;

private:
  std::vector<Finding> untagged_annotations(Rule rule) const;
  std::vector<Finding> tab_order() const;
  std::vector<Finding> fonts(const content::Scan &scan) const;
  std::vector<Finding> field_descriptions() const;
};

} // namespace folvex_a11y
