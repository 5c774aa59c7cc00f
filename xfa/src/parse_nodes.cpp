// Containers of the template: nodes, subforms with their occurrences and breaks, page sets.
#include <algorithm>

#include <fmt/format.h>

#include "parse_steps.h"
#include "text_readers.h"

namespace folvex_xfa::parse::detail {

using namespace folvex_xfa::model;

namespace {

constexpr std::int64_t max_occurrences = 1000; // instances of one subform or page area
constexpr double max_page_side = 14400;        // points: the largest page PDF allows

// After occurrence_of, min <= initial holds, and initial <= max where max is set. An empty max
// means no upper limit.
struct Occurrence {
  std::uint32_t min = 1;
  std::optional<std::uint32_t> max = 1;
  std::uint32_t initial = 1;
};

Occurrence occurrence_of(Element occur) {
  Occurrence out;
  if (!occur)
    return out;
  // An attribute that is not an integer is treated like a missing one.
  const auto number = [&](std::string_view name) -> std::optional<std::int64_t> {
    const auto text = attr(occur, name);
    return text ? folvex_xfa::detail::signed_integer(*text) : std::nullopt;
  };
  const auto min = number("min");
  const auto max = number("max");
  const auto initial = number("initial");
  out.min = static_cast<std::uint32_t>(min ? std::clamp<std::int64_t>(*min, 0, max_occurrences) : 1);
  // Without a max, the limit is the minimum but at least one: min="3" gives 3, min="0" gives 1. A
  // negative max means unlimited, and one below min is raised to it.
  if (!max)
    out.max = std::max<std::uint32_t>(out.min, 1);
  else if (*max < 0)
    out.max = std::nullopt;
  else
    out.max = static_cast<std::uint32_t>(
        std::max<std::int64_t>(std::min<std::int64_t>(*max, max_occurrences), out.min));
  if (!initial) {
    out.initial = out.min;
  } else {
    std::int64_t v = std::clamp<std::int64_t>(*initial, 0, max_occurrences);
    // The raise to min comes before the cut to max. As max is not below min, the result ends
    // inside both: with min 2 and max 5, an initial of 9 becomes 5 and one of 0 becomes 2.
    v = std::max<std::int64_t>(v, out.min);
    if (out.max)
      v = std::min<std::int64_t>(v, *out.max);
    out.initial = static_cast<std::uint32_t>(v);
  }
  return out;
}

// A breakBefore or breakAfter child that asks for a new content area or page.
bool break_child(const Element &element, std::string_view name) {
  for (const Element &node : element.children()) {
    if (!node.is_element() || node.local_name() != name)
      continue;
    // A missing targetType counts as a break; a different target does not, and the search goes on
    // with the next child of that name.
    const auto target = attr(node, "targetType");
    if (!target || *target == "contentArea" || *target == "pageArea")
      return true;
  }
  return false;
}

PageArea parse_page_area(const Element &element, Warnings &warnings, int depth) {
  PageArea out;
  if (Element medium = child(element, "medium")) {
    // Sides are held between 1 and max_page_side, so the clamps of the content areas further down
    // get a valid range from them.
    const auto side = [&](std::string_view name, double fallback) {
      const auto text = attr(medium, name);
      const auto v = text ? measure(*text) : std::nullopt;
      return std::clamp(v.value_or(fallback), 1.0, max_page_side);
    };
    // The fallbacks are US Letter in points, 8.5 by 11 inches.
    out.width = side("short", 612);
    out.height = side("long", 792);
    // The sides are named short and long, so portrait is the natural result and landscape swaps
    // them: 612 by 792 becomes 792 by 612. This must precede the content areas, which are measured
    // against the final size.
    if (attr(medium, "orientation") == "landscape")
      std::swap(out.width, out.height);
  }
  for (const Element &node : element.children()) {
    if (!node.is_element())
      continue;
    // The element also goes on to parse_node below, which does not know this name and adds no
    // child for it.
    if (node.local_name() == "contentArea") {
      const auto length = [&](std::string_view name) {
        const auto text = attr(node, name);
        return text ? measure(*text) : std::nullopt;
      };
      Rect r;
      r.x = length("x").value_or(0);
      r.y = length("y").value_or(0);
      // A missing width or height takes the full page side, and a larger one is cut to it.
      r.w = std::clamp(length("w").value_or(out.width), 1.0, out.width);
      r.h = std::clamp(length("h").value_or(out.height), 1.0, out.height);
      out.content_areas.push_back(r);
    }
    if (auto n = parse_node(node, warnings, depth + 1))
      out.children.push_back(std::move(*n));
  }
  // Guarantees at least one content area, the whole page if none was given.
  if (out.content_areas.empty())
    out.content_areas.push_back({0, 0, out.width, out.height});
  // Of the occurrence only the upper limit is kept; min and initial are not used for page areas.
  out.max = occurrence_of(child(element, "occur")).max;
  if (const auto name = attr(element, "name"); name && !name->empty())
    out.name = std::string(*name);
  return out;
}

} // namespace

PageSet parse_page_set(const Element &element, Warnings &warnings, int depth) {
  PageSet out;
  // Nested sets are flattened into one list, after the areas that stand directly in this set. A
  // nested set holding B followed by a direct area A therefore gives A, B.
  for (const Element &node : element.children())
    if (node.is_element() && node.local_name() == "pageArea")
      out.areas.push_back(parse_page_area(node, warnings, depth));
  // This function calls itself without passing through parse_node, so it needs its own depth check
  // to end the recursion.
  if (depth < max_depth)
    for (const Element &node : element.children())
      if (node.is_element() && node.local_name() == "pageSet") {
        PageSet nested = parse_page_set(node, warnings, depth + 1);
        for (PageArea &area : nested.areas)
          out.areas.push_back(std::move(area));
      }
  return out;
}

Subform parse_subform(const Element &element, Warnings &warnings, int depth) {
  Subform out;
  out.common = parse_common(element);
  if (const auto widths = attr(element, "columnWidths")) {
    std::string_view rest = *widths;
    // Widths are separated by blanks. An unreadable entry adds no column and a negative one is
    // stored as 0: "20mm x -1" gives two widths, about 56.7 and 0.
    while (!rest.empty() && out.column_widths.size() < max_column_widths) {
      std::size_t start = 0;
      while (start < rest.size() && folvex_xfa::detail::is_blank(rest[start]))
        ++start;
      std::size_t end = start;
      while (end < rest.size() && !folvex_xfa::detail::is_blank(rest[end]))
        ++end;
      if (end > start)
        if (const auto w = measure(rest.substr(start, end - start)))
          out.column_widths.push_back(std::max(0.0, *w));
      // Since rest is not empty, end is at least 1 here, so the loop advances on every pass, even
      // over trailing blanks.
      rest.remove_prefix(end);
    }
  }
  out.layout = Layout::parse(attr(element, "layout"));
  out.events = parse_events(element);
  const Occurrence occ = occurrence_of(child(element, "occur"));
  out.min = occ.min;
  out.max = occ.max;
  out.initial = occ.initial;
  out.break_before = break_child(element, "breakBefore");
  // The "break" element is consulted only if no breakBefore child asked for a break. Unlike there,
  // a missing attribute means no break, because an empty optional equals neither word.
  if (!out.break_before)
    if (Element brk = child(element, "break")) {
      const auto before = attr(brk, "before");
      out.break_before = before == "contentArea" || before == "pageArea";
    }
  out.break_after = break_child(element, "breakAfter");
  if (Element brk = child(element, "break")) {
    // Odd and even page targets are recorded apart from break_before, which this element does not
    // set for them.
    const auto parity = [](std::optional<std::string_view> target) {
      return target == "pageOdd"    ? Subform::Parity::Odd
             : target == "pageEven" ? Subform::Parity::Even
                                    : Subform::Parity::None;
    };
    out.parity_before = parity(attr(brk, "before"));
    out.parity_after = parity(attr(brk, "after"));
  }
  if (Element overflow = child(element, "overflow"))
    if (const auto leader = attr(overflow, "leader"); leader && !leader->empty())
      out.overflow_leader = std::string(*leader);
  for (const Element &node : element.children()) {
    if (!node.is_element())
      continue;
    // Page sets are kept out of the flowing children. The other elements are all offered to
    // parse_node, which returns nothing for those that are not containers or content, such as
    // margin or event.
    if (node.local_name() == "pageSet")
      out.page_set = parse_page_set(node, warnings, depth + 1);
    else if (auto n = parse_node(node, warnings, depth + 1))
      out.children.push_back(std::move(*n));
  }
  return out;
}

// Dispatches on the element name and recurses through the container parsers with a growing depth.
// Nothing is returned both for an unknown name and beyond max_depth, so callers can pass every
// child element without sorting them first.
std::optional<Node> parse_node(const Element &element, Warnings &warnings, int depth) {
  if (depth > max_depth)
    return std::nullopt;
  const std::string_view name = element.local_name();
  if (name == "subform")
    return Node(parse_subform(element, warnings, depth));
  if (name == "subformSet") {
    Subform set = parse_subform(element, warnings, depth);
    // A subform set is read like a subform, but its layout is top to bottom whatever its attribute
    // says.
    set.layout = Layout{Layout::Tb};
    return Node(std::move(set));
  }
  if (name == "area") {
    Area area;
    area.common = parse_common(element);
    for (const Element &node : element.children()) {
      if (node.is_element())
        if (auto n = parse_node(node, warnings, depth + 1))
          area.children.push_back(std::move(*n));
      }
    return Node(std::move(area));
  }
  if (name == "draw") {
    Draw draw;
    draw.common = parse_common(element);
    if (Element value = child(element, "value")) {
      draw.value = parse_value(value, warnings);
      static constexpr std::string_view known[] = {
          "text",    "date", "time", "dateTime", "float", "decimal",   "integer",
          "boolean", "exData", "image", "line",  "rectangle", "arc"};
      // Looks only at the first child element, and only when parse_value produced no content. A
      // known kind that came out empty gives no warning.
      if (std::holds_alternative<Value::Empty>(draw.value.content))
        for (const Element &node : value.children())
          if (node.is_element()) {
            // A kind of content this reader does not draw: said, not dropped silently.
            if (std::find(std::begin(known), std::end(known), node.local_name()) ==
                std::end(known))
              warn_image(warnings, fmt::format("drawn {} content is left out", node.local_name()));
            break;
          }
    }
    return Node(std::move(draw));
  }
  if (name == "field")
    return Node(parse_field(element, warnings, depth));
  if (name == "exclGroup") {
    ExclGroup group;
    group.common = parse_common(element);
    group.layout = Layout::parse(attr(element, "layout"));
    // Only fields become members; other children of the group are not parsed as nodes.
    for (const Element &node : element.children())
      if (node.is_element() && node.local_name() == "field")
        group.fields.push_back(parse_field(node, warnings, depth + 1));
    if (Element assist = child(element, "assist"))
      if (Element tip = child(assist, "toolTip")) {
        const std::string text(folvex_xfa::detail::trim(text_of(tip)));
        // A blank tip leaves tool_tip unset.
        if (!text.empty())
          group.tool_tip = text;
      }
    group.events = parse_events(element);
    return Node(std::move(group));
  }
  return std::nullopt;
}

} // namespace folvex_xfa::parse::detail
