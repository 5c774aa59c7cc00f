#pragma once
// The template parser's steps, one per element kind; each reads an element of the XML tree.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "folvex/xfa/model.h"
#include "folvex/xfa/parse.h"

namespace folvex_xfa::parse::detail {

using Warnings = std::vector<std::string>;

// The attribute of exactly this name (prefixed attributes are other names).
std::optional<std::string_view> attr(const Element &element, std::string_view name);
model::Presence presence_of(std::optional<std::string_view> text);

std::optional<model::Node> parse_node(const Element &element, Warnings &warnings, int depth);
model::Subform parse_subform(const Element &element, Warnings &warnings, int depth);
model::PageSet parse_page_set(const Element &element, Warnings &warnings, int depth);
model::Field parse_field(const Element &element, Warnings &warnings, int depth);
model::Value parse_value(const Element &element, Warnings &warnings);
model::Common parse_common(const Element &element);
model::Font parse_font(Element font);
model::Rare<model::Para> parse_para(Element para);
std::optional<model::Border> parse_border(Element border);
model::Edge parse_edge(const Element &edge);
std::optional<model::Color> parse_fill(Element fill);
model::Margin parse_margin(Element margin);
std::vector<model::Script> parse_events(const Element &element);
model::Script parse_script(const Element &script, std::string activity);

// Adds an image warning once: a form of many broken pictures must not grow the list without end.
void warn_image(Warnings &warnings, std::string_view text);

} // namespace folvex_xfa::parse::detail
