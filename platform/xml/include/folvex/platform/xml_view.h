#pragma once
// The same read as parse(), kept as one compact table: the XML library parses a copy of the text
// in place, its tree is read once into small fixed-size records (names, attributes and texts
// stay in that copy) and then given back. No node owns strings or lists of its own, so a large
// text costs a fraction of parse()'s tree, for a caller that visits a few paths of it (an edit
// at byte ranges) or reads it once into a model of its own.
#include <cstdint>
#include <expected>
#include <cstddef>
#include <memory>
#include <optional>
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
  // The value of the first attribute with exactly this name, read without copying.
  std::optional<std::string_view> attribute(std::string_view exact) const;
  // The first child element with exactly this local name; empty when there is none.
  NodeRef child(std::string_view local) const;
  // The text of the first child when that child is text, else empty.
  std::string_view first_text() const;

  // The children for a range-for, as Children below.
  class Children;
  Children children() const;

  // One attribute, walked with next() without building a list.
  class Attribute {
  public:
    Attribute() = default;
    explicit operator bool() const { return attr_ != nullptr; }
    std::string_view name() const;
    std::string_view value() const;
    Attribute next() const;

  private:
    friend class NodeRef;
    Attribute(const void *attr, std::uint32_t left) : attr_(attr), left_(left) {}
    const void *attr_ = nullptr;
    std::uint32_t left_ = 0; // attributes after this one
  };
  Attribute first_attribute() const;
  // Elements of a view read with Options::ranges: as Node::begin and Node::end.
  std::uint32_t begin() const;
  std::uint32_t end() const;

private:
  friend class View;
  NodeRef(const View *view, const void *node) : view_(view), node_(node) {}
  const View *view_ = nullptr;
  const void *node_ = nullptr;
};

// The children for a range-for.
class NodeRef::Children {
public:
  class iterator {
  public:
    using value_type = NodeRef;
    using difference_type = std::ptrdiff_t;
    iterator() = default;
    explicit iterator(NodeRef at) : at_(at) {}
    NodeRef operator*() const { return at_; }
    iterator &operator++() {
      at_ = at_.next_sibling();
      return *this;
    }
    bool operator==(const iterator &other) const { return at_.key() == other.at_.key(); }

  private:
    NodeRef at_;
  };
  iterator begin() const { return iterator(first_); }
  iterator end() const { return iterator(); }

private:
  friend class NodeRef;
  friend class View;
  explicit Children(NodeRef first) : first_(first) {}
  NodeRef first_;
};

inline NodeRef::Children NodeRef::children() const { return Children(first_child()); }

class View {
public:
  View(View &&) noexcept;
  View &operator=(View &&) noexcept;
  ~View();
  // The first node of the top level.
  NodeRef first_child() const;
  // The first element at the top level; empty when there is none.
  NodeRef root() const;
  // The top level for a range-for, as NodeRef::children.
  NodeRef::Children children() const;

  struct Impl;

private:
  friend class NodeRef;
  friend std::expected<View, std::string> read_view(std::string_view, const Options &);
  explicit View(std::unique_ptr<Impl> impl);
  NodeRef wrap(const void *node) const { return NodeRef(this, node); }
  std::unique_ptr<Impl> impl_;
};

// As parse(), with the same refusals and messages (the nesting bound and, with ranges, every
// element placed in the text are checked over the whole text before anything is returned).
std::expected<View, std::string> read_view(std::string_view text, const Options &options = {});

} // namespace folvex_platform::xml
