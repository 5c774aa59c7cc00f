// The XML reader over pugixml: parsed with document type declarations kept so that they can be
// refused (left out, the library would skip them without a word), then copied into our tree.
#include "folvex/platform/xml.h"

#include <pugixml.hpp>

#include <new>

namespace folvex_platform::xml {

std::string_view Node::local_name() const {
  const std::string_view n = name;
  const auto colon = n.find(':');
  return colon == std::string_view::npos ? n : n.substr(colon + 1);
}

const std::string *Node::attribute(std::string_view exact) const {
  for (const auto &[key, value] : attributes)
    if (key == exact)
      return &value;
  return nullptr;
}

const Node *Node::first_child(std::string_view local) const {
  for (const Node &child : children)
    if (child.is_element() && child.local_name() == local)
      return &child;
  return nullptr;
}

std::string_view Node::first_text() const {
  if (children.empty() || children.front().kind != Kind::Text)
    return {};
  return children.front().text;
}

const Node *Document::root() const {
  for (const Node &node : children)
    if (node.is_element())
      return &node;
  return nullptr;
}

namespace {

// Copies the children of a pugixml node; false when the nesting passes max_depth. The depth
// bound keeps this recursion, and the tree's own destruction, within a small stack.
bool copy_children(const pugi::xml_node &from, std::vector<Node> &to, std::size_t depth) {
  if (depth > max_depth)
    return false;
  for (pugi::xml_node child = from.first_child(); child; child = child.next_sibling()) {
    const auto type = child.type();
    if (type == pugi::node_pcdata || type == pugi::node_cdata) {
      Node text;
      text.kind = Node::Kind::Text;
      text.text = child.value();
      to.push_back(std::move(text));
    } else if (type == pugi::node_element) {
      Node element;
      element.name = child.name();
      for (pugi::xml_attribute a = child.first_attribute(); a; a = a.next_attribute())
        element.attributes.emplace_back(a.name(), a.value());
      if (!copy_children(child, element.children, depth + 1))
        return false;
      to.push_back(std::move(element));
    }
  }
  return true;
}

} // namespace

std::expected<Document, std::string> parse(std::string_view text) {
  if (text.size() > max_text_bytes)
    return std::unexpected(std::string("the text is larger than 1073741824 bytes"));
  try {
    pugi::xml_document doc;
    // White space between tags is kept as text: a value element may hold only blanks.
    const unsigned options = pugi::parse_default | pugi::parse_doctype | pugi::parse_ws_pcdata;
    const pugi::xml_parse_result result =
        doc.load_buffer(text.data(), text.size(), options, pugi::encoding_utf8);
    if (!result)
      return std::unexpected(std::string(result.description()) + " at byte " +
                             std::to_string(result.offset));
    for (pugi::xml_node node = doc.first_child(); node; node = node.next_sibling())
      if (node.type() == pugi::node_doctype)
        return std::unexpected(std::string("a document type declaration is not accepted"));
    Document out;
    if (!copy_children(doc, out.children, 0))
      return std::unexpected(std::string("elements nest deeper than 256 levels"));
    return out;
  } catch (const std::bad_alloc &) {
    return std::unexpected(std::string("out of memory"));
  } catch (...) {
    return std::unexpected(std::string("the XML reader failed"));
  }
}

} // namespace folvex_platform::xml
