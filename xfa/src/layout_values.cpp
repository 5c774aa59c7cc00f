// Field values by name, date formats and widget borders for the field drawing.
#include <algorithm>

#include "folvex/xfa/layout.h"

namespace folvex_xfa::layout {
namespace {

// Bounds the recursion of collect_values; anything nested deeper is left out without an error.
constexpr std::uint32_t max_depth = 64;

// Content that is neither rich nor plain text, such as a picture, gives an empty string.
std::string value_text(const model::Value &value) {
  if (const auto *rich = std::get_if<model::Value::Rich>(&value.content))
    return rich->rich.plain();
  if (const auto *text = std::get_if<model::Value::Text>(&value.content))
    return text->text;
  return {};
}

bool visible(const model::Edge &edge) {
  return edge.thickness > 0 && edge.presence != model::Presence::Hidden;
}

} // namespace

// Values are keyed by bare field name, without the path, so of several fields with one name the
// last visited wins. Page areas are visited after the subform's children and therefore override
// them. Entries already in the map stay unless a field replaces them.
void collect_values(const std::vector<model::Node> &nodes,
                    std::unordered_map<std::string, std::string> &values, std::uint32_t depth) {
  if (depth > max_depth)
    return;
  for (const auto &node : nodes) {
    if (const auto *subform = node.as<model::Subform>()) {
      collect_values(subform->children, values, depth + 1);
      if (subform->page_set)
        for (const auto &area : subform->page_set->areas)
          collect_values(area.children, values, depth + 1);
    } else if (const auto *area = node.as<model::Area>()) {
      collect_values(area->children, values, depth + 1);
    } else if (const auto *field = node.as<model::Field>()) {
      if (field->common.name)
        values[*field->common.name] = value_text(field->value);
    }
  }
}

std::string date_pattern(std::optional<std::string_view> picture) {
  constexpr std::string_view fallback = "yyyy-mm-dd";
  if (!picture)
    return std::string(fallback);
  std::string_view text = *picture;
  // Takes the part inside the first pair of braces, so "date{DD.MM.YYYY}" becomes "dd.mm.yyyy".
  // Without a closing brace the text stays whole, and the check below rejects it because of the
  // brace.
  if (const auto open = text.find('{'); open != std::string_view::npos) {
    if (const auto close = text.find('}', open + 1); close != std::string_view::npos)
      text = text.substr(open + 1, close - open - 1);
  }
  const auto space = [](char c) { return c == ' ' || (c >= '\t' && c <= '\r'); };
  while (!text.empty() && space(text.front()))
    text.remove_prefix(1);
  while (!text.empty() && space(text.back()))
    text.remove_suffix(1);
  // A single character outside this set, lowercase letters included, discards the whole picture in
  // favour of the fallback.
  if (text.empty() || text.find_first_not_of("YMDEJ-/., :") != std::string_view::npos)
    return std::string(fallback);
  std::string out;
  for (char c : text) {
    if (c == 'E')
      c = 'd'; // weekdays: EEE is ddd
    out += (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
  }
  return out;
}

// Reduces four separate edges to one stroke, width and style. The fallback box applies when there
// is no border at all, not when one is present but hidden.
WidgetBorder widget_border(const std::optional<model::Border> &border, bool fallback) {
  WidgetBorder out;
  if (!border) {
    if (fallback) {
      out.stroke = model::Color{0, 0, 0};
      out.fill = model::Color{1, 1, 1};
      out.width = 0.5;
      out.style = WidgetBorder::Box;
    }
    return out;
  }
  const bool hidden = border->presence == model::Presence::Hidden;
  bool shown[4];
  for (int i = 0; i < 4; ++i)
    shown[i] = !hidden && visible(border->edges[i]);
  const auto [top, right, bottom, left] = shown;
  double thickness = 0.5;
  // The first visible edge in the order top, right, bottom, left sets colour and thickness for the
  // whole widget.
  for (int i = 0; i < 4; ++i)
    if (shown[i]) {
      out.stroke = border->edges[i].color;
      thickness = border->edges[i].thickness;
      break;
    }
  // Any visible edge other than the bottom gives a box; the bottom alone gives an underline. With
  // none visible the style keeps its default.
  if (top || right || (bottom && left) || (left && !bottom))
    out.style = WidgetBorder::Box;
  else if (bottom)
    out.style = WidgetBorder::Underline;
  // A fill does not depend on visible edges, but hiding the border drops it too.
  if (!hidden && border->fill)
    out.fill = border->fill;
  // An edge 20 thick is cut to 12 and one of 0.02 raised to 0.1; without a visible edge the width
  // stays 0.5.
  out.width = std::clamp(thickness, 0.1, 12.0);
  return out;
}

} // namespace folvex_xfa::layout
