// Fields and values: the entry widget, choice items, captions, scripts and embedded pictures.
#include <algorithm>
#include <cmath>
#include <cstdlib>

#include <fmt/format.h>

#include "folvex/cos/base64.h"
#include "parse_steps.h"
#include "text_readers.h"

namespace folvex_xfa::parse::detail {

using namespace folvex_xfa::model;

namespace {

constexpr std::string_view image_too_large = "an image is larger than 32 MB; it is left out";
constexpr std::string_view image_bad_base64 =
    "an image's base64 data could not be decoded; it is left out";

UiKind ui_kind_of(std::string_view name) {
  static constexpr std::pair<std::string_view, UiKind> kinds[] = {
      {"textEdit", UiKind::TextEdit},         {"numericEdit", UiKind::NumericEdit},
      {"dateTimeEdit", UiKind::DateTimeEdit}, {"checkButton", UiKind::CheckButton},
      {"choiceList", UiKind::ChoiceList},     {"button", UiKind::Button},
      {"signature", UiKind::Signature},       {"imageEdit", UiKind::ImageEdit},
      {"barcode", UiKind::Barcode},           {"passwordEdit", UiKind::PasswordEdit},
  };
  for (const auto &[n, kind] : kinds)
    if (n == name)
      return kind;
  return UiKind::Other;
}

// The picture's characters without white space, or nothing once they pass the bound.
std::optional<std::string> image_chars(const Element &element) {
  std::string out;
  const auto walk = [&](const auto &self, const Element &e) -> bool {
    for (const Element &node : e.children()) {
      if (!node.is_element()) {
        for (char c : node.text()) {
          if (c == ' ' || c == '\t' || c == '\n' || c == '\f' || c == '\r')
            continue;
          if (out.size() == max_image_chars)
            return false;
          out.push_back(c);
        }
      } else if (!self(self, node)) {
        return false;
      }
    }
    return true;
  };
  if (!walk(walk, element))
    return std::nullopt;
  return out;
}

Value parse_image(const Element &image, Warnings &warnings) {
  auto text = image_chars(image);
  if (!text) {
    warn_image(warnings, image_too_large);
    return {};
  }
  std::vector<std::uint8_t> data;
  const auto encoding = attr(image, "transferEncoding");
  if (!encoding || *encoding == "base64") {
    auto decoded = folvex_cos::base64::decode(*text);
    if (!decoded) {
      warn_image(warnings, image_bad_base64);
      return {};
    }
    data = std::move(*decoded);
  } else {
    data.assign(text->begin(), text->end());
  }
  if (data.size() > max_image_bytes) {
    warn_image(warnings, image_too_large);
    return {};
  }
  return {Value::Image{std::string(attr(image, "contentType").value_or("")),
                       std::make_shared<const std::vector<std::uint8_t>>(std::move(data))}};
}

std::vector<std::string> item_texts(const Element &items, bool &too_many) {
  std::vector<std::string> out;
  for (const Element &node : items.children()) {
    if (!node.is_element())
      continue;
    if (out.size() == max_items) {
      too_many = true;
      break;
    }
    out.push_back(text_of(node));
  }
  return out;
}

bool is_export_list(const Element &items) {
  return attr(items, "save") == "1" || attr(items, "presence") == "hidden";
}

std::optional<std::string> trimmed_text(Element element) {
  if (!element)
    return std::nullopt;
  std::string text(folvex_xfa::detail::trim(text_of(element)));
  if (text.empty())
    return std::nullopt;
  return text;
}

Value::Arc parse_arc(const Element &node) {
  Value::Arc arc;
  if (Element edge = child(node, "edge"))
    arc.edge = parse_edge(edge);
  arc.fill = parse_fill(child(node, "fill"));
  arc.circular = attr(node, "circular") == "1";
  const auto angle = [&](std::string_view name) -> std::optional<double> {
    const auto text = attr(node, name);
    if (!text)
      return std::nullopt;
    const std::string t(folvex_xfa::detail::trim(*text));
    char *end = nullptr;
    const double v = std::strtod(t.c_str(), &end);
    if (t.empty() || end != t.c_str() + t.size() || !std::isfinite(v))
      return std::nullopt;
    return v;
  };
  arc.start = std::fmod(angle("startAngle").value_or(0), 360.0);
  arc.sweep = std::clamp(angle("sweepAngle").value_or(360), -360.0, 360.0);
  return arc;
}

} // namespace

void warn_image(Warnings &warnings, std::string_view text) {
  if (std::find(warnings.begin(), warnings.end(), text) == warnings.end())
    warnings.emplace_back(text);
}

Value parse_value(const Element &value, Warnings &warnings) {
  for (const Element &node : value.children()) {
    if (!node.is_element())
      continue;
    const std::string_view name = node.local_name();
    if (name == "text" || name == "date" || name == "time" || name == "dateTime" ||
        name == "float" || name == "decimal" || name == "integer" || name == "boolean")
      return {Value::Text{text_of(node)}};
    if (name == "exData") {
      Element body = child(node, "body");
      if (attr(node, "contentType").value_or("").find("html") != std::string_view::npos || body)
        return {Value::Rich{parse_rich(body ? body : node)}};
      return {Value::Text{text_of(node)}};
    }
    if (name == "image")
      return parse_image(node, warnings);
    if (name == "line") {
      Value::Line line;
      line.slope_up = attr(node, "slope") == "/";
      if (Element edge = child(node, "edge"))
        line.edge = parse_edge(edge);
      return {line};
    }
    if (name == "rectangle")
      return {Value::Rectangle{Box<Border>(*parse_border(node))}};
    if (name == "arc")
      return {parse_arc(node)};
  }
  return {};
}

Field parse_field(const Element &element, Warnings &warnings, int) {
  Field out;
  // 1. The entry widget.
  Element widget;
  if (Element ui = child(element, "ui"))
    for (const Element &node : ui.children())
      if (node.is_element() && node.local_name() != "extras" && node.local_name() != "picture") {
        widget = node;
        break;
      }
  if (widget)
    out.ui = ui_kind_of(widget.local_name());
  // 2. The longest text.
  Element value = child(element, "value");
  if (Element text = value ? child(value, "text") : Element())
    if (const auto chars = attr(text, "maxChars"))
      if (const auto n = folvex_xfa::detail::unsigned_integer(*chars); n && *n > 0 && *n <= UINT32_MAX)
        out.max_chars = static_cast<std::uint32_t>(*n);
  // 3. Events.
  out.events = parse_events(element);
  // 4. Choice items: the display list and, when a second list is saved, the export values.
  Element display;
  Element first;
  std::vector<Element> lists;
  for (const Element &node : element.children())
    if (node.is_element() && node.local_name() == "items")
      lists.push_back(node);
  for (Element items : lists) {
    if (!first)
      first = items;
    if (!display && !is_export_list(items))
      display = items;
  }
  if (!display)
    display = first;
  Element exports;
  for (Element items : lists)
    if (items != display && is_export_list(items)) {
      exports = items;
      break;
    }
  bool too_many = false;
  if (display)
    out.items = item_texts(display, too_many);
  if (exports)
    out.save_items = item_texts(exports, too_many);
  if (too_many && warnings.size() < max_warnings) {
    const auto name = attr(element, "name");
    const std::string which =
        name && !name->empty() ? fmt::format("the choice list {}", *name) : "a choice list";
    warnings.push_back(
        fmt::format("{} has more than {} items; the rest are left out", which, max_items));
  }
  if (!out.save_items.empty())
    for (std::size_t i = out.save_items.size(); i < out.items.size(); ++i)
      out.save_items.push_back(out.items[i]);
  // 5. The message shown when validation fails.
  if (Element validate = child(element, "validate")) {
    if (Element message = child(validate, "message")) {
      Element chosen;
      for (const Element &node : message.children())
        if (node.is_element() && node.local_name() == "text" && attr(node, "name") == "scriptTest") {
          chosen = node;
          break;
        }
      out.validate_message = trimmed_text(chosen ? chosen : child(message, "text"));
    }
  }
  // 6. Common attributes.
  out.common = parse_common(element);
  // 7. The widget's own look.
  if (widget) {
    out.widget_border = parse_border(child(widget, "border"));
    out.widget_margin = parse_margin(child(widget, "margin"));
    if (const auto size = attr(widget, "size"))
      if (const auto v = measure(*size); v && v > 0)
        out.check_size = v;
    out.round = attr(widget, "shape") == "round";
    const auto multi = attr(widget, "multiLine");
    out.multi_line = multi == "true" || multi == "1";
    if (out.ui == UiKind::ChoiceList) {
      const std::string_view open = attr(widget, "open").value_or("onEntry");
      out.list_open = open == "always" || open == "multiSelect";
      out.multi_select = open == "multiSelect";
      const auto entry = attr(widget, "textEntry");
      out.text_entry = entry == "true" || entry == "1";
    }
  }
  // 8. Numbers.
  out.numeric = out.ui == UiKind::NumericEdit ||
                (value && (child(value, "float") || child(value, "decimal") ||
                           child(value, "integer")));
  // 9. The caption.
  if (Element caption = child(element, "caption")) {
    Caption c;
    const std::string_view placement = attr(caption, "placement").value_or("");
    if (placement == "right")
      c.placement = Placement::Right;
    else if (placement == "top")
      c.placement = Placement::Top;
    else if (placement == "bottom")
      c.placement = Placement::Bottom;
    else if (placement == "inline")
      c.placement = Placement::Inline;
    if (const auto reserve = attr(caption, "reserve"))
      if (const auto v = measure(*reserve); v && v >= 0)
        c.reserve = v;
    c.presence = presence_of(attr(caption, "presence"));
    if (Element v = child(caption, "value"))
      c.value = parse_value(v, warnings);
    c.font = parse_font(child(caption, "font"));
    c.para = parse_para(child(caption, "para"));
    out.caption = std::move(c);
  }
  // 10. The default value.
  if (value)
    out.value = parse_value(value, warnings);
  // 11. The tooltip.
  if (Element assist = child(element, "assist"))
    out.tool_tip = trimmed_text(child(assist, "toolTip"));
  // 12. Access.
  const std::string_view access = attr(element, "access").value_or("");
  if (access == "readOnly")
    out.access = Access::ReadOnly;
  else if (access == "protected")
    out.access = Access::Protected;
  else if (access == "nonInteractive")
    out.access = Access::NonInteractive;
  // 13. The picture clause.
  if (Element ui = child(element, "ui"))
    out.picture = trimmed_text(child(ui, "picture"));
  // 14. Calculation and validation scripts.
  if (Element calculate = child(element, "calculate"))
    if (Element script = child(calculate, "script"))
      out.calculate = parse_script(script, "calculate");
  if (Element validate = child(element, "validate"))
    if (Element script = child(validate, "script"))
      out.validate = parse_script(script, "validate");
  return out;
}

} // namespace folvex_xfa::parse::detail
