// The format records every node carries: lengths, fonts, paragraphs, borders and margins.
#include <algorithm>

#include "parse_steps.h"
#include "text_readers.h"

namespace folvex_xfa::parse {

// Splits the text at the first letter or percent sign, reads the number before it and the unit
// after it, and gives the length in points. A bare number counts as points, so "12" gives 12 and
// "2in" gives 144. Units match by exact case: "MM", "%" or an unknown unit gives nothing. An
// exponent is taken for a unit, so "1e3pt" gives nothing too.
std::optional<double> measure(std::string_view text) {
  text = folvex_xfa::detail::trim(text);
  std::size_t split = 0;
  while (split < text.size()) {
    const char c = text[split];
    if (c == '%' || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'))
      break;
    ++split;
  }
  const auto number = folvex_xfa::detail::finite_number(folvex_xfa::detail::trim(text.substr(0, split)));
  if (!number)
    return std::nullopt;
  const std::string_view unit = folvex_xfa::detail::trim(text.substr(split));
  double per = 0;
  if (unit.empty() || unit == "pt")
    per = 1;
  else if (unit == "mm")
    per = 72.0 / 25.4;
  else if (unit == "cm")
    per = 720.0 / 25.4;
  else if (unit == "in")
    per = 72;
  else if (unit == "px")
    per = 0.75;
  else if (unit == "pc")
    per = 12;
  else
    return std::nullopt;
  // Bounds extreme lengths in both directions while keeping the sign: 2000in is 144000 points and
  // comes out as 100000.
  return std::clamp(*number * per, -100000.0, 100000.0);
}

Element child(const Element &element, std::string_view local) { return element.child(local); }

namespace {

// Appends the descendant texts; false once the bound is reached.
bool collect_text(const Element &element, std::string &out) {
  // Walks the tree depth first, so the texts join in document order. A false result passes up
  // through the recursion and stops the outer levels too, so no later text is added behind a cut
  // one.
  for (const Element &node : element.children()) {
    if (!node.is_element()) {
      if (out.size() + node.text().size() <= max_text_bytes) {
        out += node.text();
        continue;
      }
      // Keep each character that starts before the bound, then stop.
      const std::string_view t = node.text();
      // Cannot wrap below zero: text is added whole only while the total stays within the bound,
      // and the one append that may pass it ends the walk.
      std::size_t take = max_text_bytes - out.size();
      // UTF-8 continuation bytes have the form 10xxxxxx. With one byte left and a two-byte
      // character next, take moves from 1 to 2, so the result may pass the bound by a few bytes
      // but does not end in half a character.
      while (take < t.size() && (static_cast<unsigned char>(t[take]) & 0xC0) == 0x80)
        ++take;
      out += t.substr(0, take);
      return false;
    }
    if (!collect_text(node, out))
      return false;
  }
  return true;
}

} // namespace

// Text past the bound is dropped without a signal to the caller.
std::string text_of(const Element &element) {
  std::string out;
  collect_text(element, out);
  return out;
}

} // namespace folvex_xfa::parse

namespace folvex_xfa::parse::detail {

using namespace folvex_xfa::model;

std::optional<std::string_view> attr(const Element &element, std::string_view name) {
  return element.attribute(name);
}

// Blanks around the word are ignored; a missing, empty or unknown value means visible.
Presence presence_of(std::optional<std::string_view> text) {
  const std::string_view t = folvex_xfa::detail::trim(text.value_or(""));
  if (t == "invisible")
    return Presence::Invisible;
  if (t == "hidden")
    return Presence::Hidden;
  if (t == "inactive")
    return Presence::Inactive;
  return Presence::Visible;
}

namespace {

// An absent attribute and one that measure cannot read give the same empty result, so callers need
// one fallback for both.
std::optional<double> length_attr(const Element &element, std::string_view name) {
  const auto text = attr(element, name);
  return text ? measure(*text) : std::nullopt;
}

// Turns zero and negative lengths into "not set", for sizes where only a positive value is usable.
std::optional<double> positive(std::optional<double> v) {
  return v && *v > 0 ? v : std::nullopt;
}

// The "value" of an element's first "color" child.
std::optional<Color> color_child(const Element &element) {
  Element color = child(element, "color");
  const auto value = color ? attr(color, "value") : std::nullopt;
  return value ? Color::parse(*value) : std::nullopt;
}

// A missing, unreadable or zero span counts as one column.
std::uint32_t col_span_of(std::optional<std::string_view> text) {
  if (!text)
    return 1;
  const auto v = folvex_xfa::detail::unsigned_integer(*text);
  if (!v || *v == 0)
    return 1;
  // The limit is applied in 64 bits before the narrowing cast, so a huge number becomes 64 instead
  // of wrapping to a small one.
  return static_cast<std::uint32_t>(std::min<std::uint64_t>(*v, 64));
}

} // namespace

Margin parse_margin(Element margin) {
  if (!margin)
    return {};
  const auto inset = [&](std::string_view name) { return length_attr(margin, name).value_or(0); };
  // The braces fill Margin by position, so this order must match its declaration.
  return {inset("topInset"), inset("rightInset"), inset("bottomInset"), inset("leftInset")};
}

std::optional<Color> parse_fill(Element fill) {
  if (!fill)
    return std::nullopt;
  const Presence p = presence_of(attr(fill, "presence"));
  if (p != Presence::Visible)
    return std::nullopt;
  // A visible fill without a readable color still paints, with Color{1, 1, 1}; only an absent or
  // non-visible fill yields nothing.
  return color_child(fill).value_or(Color{1, 1, 1});
}

Edge parse_edge(const Element &edge) {
  Edge out;
  out.presence = presence_of(attr(edge, "presence"));
  // Half a point applies when the thickness is missing or unreadable; an explicit 0 stays 0.
  out.thickness = length_attr(edge, "thickness").value_or(0.5);
  out.color = color_child(edge).value_or(Color{});
  const std::string_view stroke = attr(edge, "stroke").value_or("");
  // The stroke names are folded into fewer styles: the dash-dot patterns become plain dashes and
  // the four three-dimensional ones share Relief. An unlisted name leaves the default of Edge.
  if (stroke == "dashed" || stroke == "dashDot" || stroke == "dashDotDot")
    out.stroke = Stroke::Dashed;
  else if (stroke == "dotted")
    out.stroke = Stroke::Dotted;
  else if (stroke == "lowered" || stroke == "raised" || stroke == "etched" ||
           stroke == "embossed")
    out.stroke = Stroke::Relief;
  return out;
}

std::optional<Border> parse_border(Element border) {
  if (!border)
    return std::nullopt;
  // Edges past the fourth are ignored, which also keeps edges.size() a valid row of the table
  // below.
  std::vector<Edge> edges;
  for (const Element &node : border.children())
    if (node.is_element() && node.local_name() == "edge" && edges.size() < 4)
      edges.push_back(parse_edge(node));
  Border out;
  // The XFA shorthand: one edge for all four, two for top/bottom and left/right, three for top,
  // the sides and bottom.
  static constexpr int pick[5][4] = {
      {-1, -1, -1, -1}, {0, 0, 0, 0}, {0, 1, 0, 1}, {0, 1, 2, 1}, {0, 1, 2, 3}};
  for (int side = 0; side < 4; ++side) {
    // The columns are top, right, bottom and left. With two edges the row is {0, 1, 0, 1}: the
    // first goes to top and bottom, the second to right and left. With no edge the -1 entries
    // leave the defaults of Border.
    const int from = pick[edges.size()][side];
    if (from >= 0)
      out.edges[side] = edges[from];
  }
  out.presence = presence_of(attr(border, "presence"));
  out.fill = parse_fill(child(border, "fill"));
  return out;
}

Font parse_font(Element font) {
  Font out;
  if (!font)
    return out;
  // Here and below, an absent attribute leaves the default of Font untouched, while a present one
  // overrides it: a weight other than "bold" sets bold to false.
  if (const auto typeface = attr(font, "typeface")) {
    const std::string_view t = folvex_xfa::detail::trim(*typeface);
    if (!t.empty())
      out.typeface = std::string(t);
  }
  out.size = positive(length_attr(font, "size"));
  if (const auto weight = attr(font, "weight"))
    out.bold = *weight == "bold";
  if (const auto posture = attr(font, "posture"))
    out.italic = *posture == "italic";
  // Every value but "0" underlines, so a double underline is kept as a plain one.
  if (const auto underline = attr(font, "underline"))
    out.underline = *underline != "0";
  if (Element fill = child(font, "fill"))
    out.color = color_child(fill);
  return out;
}

Rare<Para> parse_para(Element para) {
  // An absent element gives an empty result, whereas a present one gives a Para even if it has no
  // attributes.
  if (!para)
    return {};
  Para out;
  out.h_align = HAlign::parse(attr(para, "hAlign"));
  const std::string_view v = folvex_xfa::detail::trim(attr(para, "vAlign").value_or(""));
  if (v == "top")
    out.v_align = VAlign::Top;
  else if (v == "middle")
    out.v_align = VAlign::Middle;
  else if (v == "bottom")
    out.v_align = VAlign::Bottom;
  // Only the line height must be positive; the margins, spaces and indent below may be zero or
  // negative, as in a hanging indent.
  out.line_height = positive(length_attr(para, "lineHeight"));
  out.margin_left = length_attr(para, "marginLeft");
  out.margin_right = length_attr(para, "marginRight");
  out.space_above = length_attr(para, "spaceAbove");
  out.space_below = length_attr(para, "spaceBelow");
  out.text_indent = length_attr(para, "textIndent");
  return out;
}

Common parse_common(const Element &element) {
  Common out;
  if (const auto name = attr(element, "name"); name && !name->empty())
    out.name = std::string(*name);
  if (const auto id = attr(element, "id"))
    out.id = std::string(*id);
  // Missing or unreadable lengths stay unset, so later steps can tell them from an explicit 0.
  out.x = length_attr(element, "x");
  out.y = length_attr(element, "y");
  out.w = length_attr(element, "w");
  out.h = length_attr(element, "h");
  out.min_w = length_attr(element, "minW");
  out.max_w = length_attr(element, "maxW");
  out.min_h = length_attr(element, "minH");
  out.max_h = length_attr(element, "maxH");
  out.presence = presence_of(attr(element, "presence"));
  out.col_span = col_span_of(attr(element, "colSpan"));
  // These children may be absent; the four parsers accept an empty Element and return their
  // defaults.
  out.margin = parse_margin(child(element, "margin"));
  out.border = parse_border(child(element, "border"));
  out.font = parse_font(child(element, "font"));
  out.para = parse_para(child(element, "para"));
  return out;
}

Script parse_script(const Element &script, std::string activity) {
  Script out;
  out.activity = std::move(activity);
  out.source = std::string(folvex_xfa::detail::trim(text_of(script)));
  std::string type(attr(script, "contentType").value_or(""));
  for (char &c : type)
    if (c >= 'A' && c <= 'Z')
      c = static_cast<char>(c - 'A' + 'a');
  // FormCalc is assumed unless the lowercased type contains "javascript":
  // "application/x-JavaScript" gives false, a missing contentType gives true.
  out.formcalc = type.find("javascript") == std::string::npos;
  return out;
}

std::vector<Script> parse_events(const Element &element) {
  std::vector<Script> out;
  std::size_t seen = 0;
  for (const Element &node : element.children()) {
    if (!node.is_element() || node.local_name() != "event")
      continue;
    // Counts events with or without a script, so the bound limits the elements examined and not
    // just the scripts returned.
    if (++seen > max_events)
      break;
    if (Element script = child(node, "script"))
      out.push_back(parse_script(script, std::string(attr(node, "activity").value_or("click"))));
  }
  return out;
}

} // namespace folvex_xfa::parse::detail
