#pragma once
// Pieces of the XFA layout that the field drawing uses: the value of every field by name (for
// embedded references), the date format of a date field's picture, and a widget's border.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "folvex/xfa/model.h"

namespace folvex_xfa::layout {

// Adds name → value text for every named field below the nodes (page areas of subforms
// included, exclusion groups not), a later field replacing an earlier one of the same name.
// Nothing below a depth of 64.
void collect_values(const std::vector<model::Node> &nodes,
                    std::unordered_map<std::string, std::string> &values, std::uint32_t depth);

// The date format of the form engine for an XFA date picture such as date{MM/DD/YYYY}:
// "mm/dd/yyyy"; "yyyy-mm-dd" when there is none or it holds anything else.
std::string date_pattern(std::optional<std::string_view> picture);

struct WidgetBorder {
  enum Style : std::uint8_t { None = 0, Box = 1, Underline = 2 };
  std::optional<model::Color> stroke, fill;
  double width = 0; // 0.1 … 12, or 0 with no border
  Style style = None;
};

// The border a field's widget is drawn with; with no border of its own, a thin black box on
// white when the fallback is asked for, else nothing.
WidgetBorder widget_border(const std::optional<model::Border> &border, bool fallback);

} // namespace folvex_xfa::layout
