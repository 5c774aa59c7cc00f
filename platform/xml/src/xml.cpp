// The XML reader over pugixml: parsed with document type declarations kept so that they can be
// refused (left out, the library would skip them without a word), then copied into our tree.
#include "folvex/platform/xml.h"

#include <pugixml.hpp>

#include <new>

#include "load.h"

namespace folvex_platform::xml {

std::string_view Node::local_name() const {
  // Names are short: a plain loop beats a call to the library's search.
  const std::string_view n = name;
  for (std::size_t i = 0; i < n.size(); ++i)
    if (n[i] == ':')
      return n.substr(i + 1);
  return n;
}

const std::string *Node::attribute(std::string_view exact) const {
  // The first byte is tested before the rest: callers ask for many short names in turn.
  for (const auto &[key, value] : attributes)
    if (key.size() == exact.size() && (exact.empty() || key.front() == exact.front()) &&
        key == exact)
      return &value;
  return nullptr;
}

const Node *Node::first_child(std::string_view local) const {
  // A name that does not end in `local` cannot have it as its local name: most children are
  // passed over on their last byte alone, as callers look up many names in turn.
  for (const Node &child : children) {
    const std::string &n = child.name;
    if (child.is_element() && n.size() >= local.size() &&
        (local.empty() || n.back() == local.back()) && n.ends_with(local) &&
        child.local_name() == local)
      return &child;
  }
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

// Copies the children of a pugixml node and removes each from the library's tree once copied,
// so that its pages go back while ours fill and the two trees are never both whole. False when
// the nesting passes max_depth or an element's place disagrees with the pre-pass. The depth
// bound keeps this recursion, and the tree's own destruction, within a small stack.
struct Copier {
  const std::vector<detail::Span> *spans = nullptr; // null: no ranges asked for
  std::size_t next_span = 0;
  std::string error;

  // The children being copied, for every level at once: the library's accessors are calls
  // into its shared object, so each child's handle and type are read once.
  std::vector<std::pair<pugi::xml_node, pugi::xml_node_type>> pending;
  std::vector<pugi::xml_attribute> attributes;

  bool children(pugi::xml_node from, std::vector<Node> &to, std::size_t depth) {
    if (depth > max_depth) {
      error = "elements nest deeper than 256 levels";
      return false;
    }
    const std::size_t first = pending.size();
    for (pugi::xml_node c = from.first_child(); c; c = c.next_sibling())
      if (const auto type = c.type();
          type == pugi::node_pcdata || type == pugi::node_cdata || type == pugi::node_element)
        pending.emplace_back(c, type);
    // Exact sizes: growth by doubling would leave a quarter of a large tree unused.
    to.reserve(to.size() + (pending.size() - first));
    for (std::size_t i = first; i < pending.size(); ++i) {
      const auto [child, type] = pending[i];
      // Built in place: the list was sized above, so references into it stay valid.
      if (type == pugi::node_element) {
        Node &element = to.emplace_back();
        element.name = child.name();
        if (spans && !place(child, element))
          return false;
        const std::size_t mark = attributes.size();
        for (pugi::xml_attribute a = child.first_attribute(); a; a = a.next_attribute())
          attributes.push_back(a);
        element.attributes.reserve(attributes.size() - mark);
        for (std::size_t a = mark; a < attributes.size(); ++a)
          element.attributes.emplace_back(attributes[a].name(), attributes[a].value());
        attributes.resize(mark);
        if (!children(child, element.children, depth + 1))
          return false;
      } else {
        Node &text = to.emplace_back();
        text.kind = Node::Kind::Text;
        text.text = child.value();
      }
      // Given back as soon as it is copied, so that the library's pages go back while ours fill.
      from.remove_child(child);
    }
    pending.resize(first);
    return true;
  }

  bool place(pugi::xml_node child, Node &element) {
    const detail::Span *span = detail::place(child, *spans, next_span, error);
    if (!span)
      return false;
    element.begin = static_cast<std::uint32_t>(span->begin);
    element.end = static_cast<std::uint32_t>(span->end);
    return true;
  }
};

} // namespace

std::expected<Document, std::string> parse(std::string_view text, const Options &options) {
  try {
    detail::Prepass counted;
    pugi::xml_document doc;
    if (auto refused = detail::load(text, options, doc, counted))
      return std::unexpected(std::move(*refused));
    Document out;
    Copier copier;
    if (options.ranges)
      copier.spans = &counted.spans;
    if (!copier.children(doc, out.children, 0))
      return std::unexpected(std::move(copier.error));
    return out;
  } catch (const std::bad_alloc &) {
    return std::unexpected(std::string("out of memory"));
  } catch (...) {
    return std::unexpected(std::string("the XML reader failed"));
  }
}

} // namespace folvex_platform::xml
