#pragma once
// The same read as parse(), left in the XML library's own tree: nothing is copied into Nodes,
// and a node's name, attributes and text are read where they lie when asked. For a caller that
// visits a few paths of a large text (an edit at byte ranges), which would otherwise spend most
// of its time building and freeing a whole tree it never looks at.
#include <cstdint>
#include <expected>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "folvex/platform/xml.h"

namespace folvex_platform::xml {

class View;

// One element or text of a View, valid while the View lives; empty when there is none. Only
// elements, text and CDATA sections are seen, as in Node.
class NodeRef {
public:
  NodeRef() = default;
  explicit operator bool() const { return node_ != nullptr; }
  bool operator==(const NodeRef &) const = default;
  // The same node gives the same key, for maps over visited nodes.
  const void *key() const { return node_; }

  bool is_element() const;
  std::string_view name() const; // elements: the qualified name as written
  std::string_view local_name() const;
  std::string_view text() const; // text and CDATA sections
  // Attributes in document order.
  std::vector<std::pair<std::string_view, std::string_view>> attributes() const;
  NodeRef first_child() const;
  NodeRef next_sibling() const;
  // Elements of a view read with Options::ranges: as Node::begin and Node::end.
  std::uint32_t begin() const;
  std::uint32_t end() const;

private:
  friend class View;
  NodeRef(const View *view, void *node) : view_(view), node_(node) {}
  const View *view_ = nullptr;
  void *node_ = nullptr;
};

class View {
public:
  View(View &&) noexcept;
  View &operator=(View &&) noexcept;
  ~View();
  // The first node of the top level.
  NodeRef first_child() const;
  // The first element at the top level; empty when there is none.
  NodeRef root() const;

  struct Impl;

private:
  friend class NodeRef;
  friend std::expected<View, std::string> read_view(std::string_view, const Options &);
  explicit View(std::unique_ptr<Impl> impl);
  NodeRef wrap(void *node) const { return NodeRef(this, node); }
  std::unique_ptr<Impl> impl_;
};

// As parse(), with the same refusals and messages (the nesting bound and, with ranges, every
// element placed in the text are checked over the whole text before anything is returned).
std::expected<View, std::string> read_view(std::string_view text, const Options &options = {});

} // namespace folvex_platform::xml
