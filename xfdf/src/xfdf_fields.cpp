// XFDF: the document around the blocks, XML escaping, the nested field tree written from dotted
// full names, and the field values read back from <field> elements.
#include "folvex/cos/utf8.h"
#include "folvex/forms/read.h"
#include "internal.h"

namespace folvex_xfdf {

namespace {

// Writes a document's comments and field values as XFDF text, and reads field values back from
// such text. On export each full name is split at its dots and child_named grows a tree from the
// root, which write_node then prints recursively as nested <field> elements. walk_xfdf goes the
// other way, joining nested names with dots and appending to the caller's list. Field names,
// values and the file name pass through esc on their way out.
constexpr std::string_view xfdf_namespace = "http://ns.adobe.com/xfdf/";

// A linear search keeps children in the order their names were first seen. Don't hold the returned
// reference across another call on the same node, because an append may move its children; the
// export only steps downwards.
xfdf_fields::Node &child_named(xfdf_fields::Node &node, std::string_view name) {
  for (auto &[segment, child] : node.children)
    if (segment == name)
      return child;
  node.children.emplace_back(std::string(name), xfdf_fields::Node{});
  return node.children.back().second;
}

} // namespace

std::string esc(std::string_view text, bool attribute) {
  std::string out;
  out.reserve(text.size());
  folvex_cos::utf8::for_each(text, [&](char32_t c, std::size_t start, std::size_t length) {
    switch (c) {
    case '&': out += "&amp;"; return;
    case '<': out += "&lt;"; return;
    case '>': out += "&gt;"; return;
    case '"': out += "&quot;"; return;
    // XML parsers turn a raw carriage return into a newline, so it is written as a reference in
    // text and attributes alike.
    case '\r': out += "&#13;"; return;
    // Attribute values have raw tabs and newlines normalised to spaces when parsed; only
    // references survive there.
    case '\t':
      out += attribute ? std::string_view("&#9;") : std::string_view("\t");
      return;
    case '\n':
      out += attribute ? std::string_view("&#10;") : std::string_view("\n");
      return;
    default:
      break;
    }
    // XML 1.0 can't carry the remaining control characters even as references, so they are
    // dropped.
    if (c < 0x20)
      return;
    // An ill-formed byte reads as U+FFFD, which is written so that the output is UTF-8.
    if (c == 0xFFFD)
      folvex_cos::utf8::append(out, c);
    else
      out.append(text.substr(start, length));
  });
  return out;
}

namespace xfdf_fields {

void write_node(std::string_view name, const Node &node, std::string &out) {
  out += "<field name=\"" + esc(name, true) + "\">";
  for (const auto &value : node.values)
    out += "<value>" + esc(value) + "</value>";
  for (const auto &[segment, child] : node.children)
    write_node(segment, child, out);
  out += "</field>\n";
}

} // namespace xfdf_fields

std::string export_xfdf(const folvex_cos::document::Document &doc, bool annots, bool fields,
                        std::string_view href) {
  std::string out = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<xfdf xmlns=\"";
  out += xfdf_namespace;
  out += "\" xml:space=\"preserve\">\n";
  if (annots) {
    out += "<annots>\n";
    xfdf_annots(doc, out);
    out += "</annots>\n";
  }
  if (fields) {
    xfdf_fields::Node root;
    for (const auto &field : folvex_forms::fields_with_adopted(doc).fields) {
      auto values = detail::exported_values(field);
      if (!values)
        continue;
      xfdf_fields::Node *node = &root;
      // "a.b" and "a.c" share the node "a", which stays without values unless a field is itself
      // named "a".
      for (const std::string_view segment : detail::split_at(field.name, "."))
        node = &child_named(*node, segment);
      node->values = std::move(*values);
    }
    out += "<fields>\n";
    for (const auto &[segment, child] : root.children)
      xfdf_fields::write_node(segment, child, out);
    out += "</fields>\n";
  }
  out += "<f href=\"" + esc(href, true) + "\"/>\n</xfdf>\n";
  return out;
}

void walk_xfdf(const folvex_platform::xml::Node &element, std::string_view prefix,
               FieldData &out, std::size_t depth) {
  // Deeper nesting is ignored, as in FDF field trees: it is never data and costs stack.
  if (depth > max_xfdf_depth)
    return;
  for (const auto &child : element.children) {
    if (!child.is_element() || child.local_name() != "field")
      continue;
    const std::string *name = child.attribute("name");
    if (!name)
      continue;
    const std::string full = prefix.empty() ? *name : std::string(prefix) + "." + *name;
    std::vector<std::string> values;
    // Tells a field without <value> elements, which is not reported, from one whose value is
    // empty.
    bool any = false;
    for (const auto &value : child.children)
      if (value.is_element() && value.local_name() == "value") {
        any = true;
        values.emplace_back(value.first_text());
      }
    if (any)
      out.emplace_back(full, std::move(values));
    walk_xfdf(child, full, out, depth + 1);
  }
}

} // namespace folvex_xfdf
