#pragma once
// What makes a page-tree node inner, shared by the tree's readers and the writer that mends it.
#include <optional>
#include <string_view>

#include "folvex/cos/object.h"

namespace folvex_cos::detail {

// A /Pages node, or a node with kids that does not call itself a page.
inline bool is_inner_node(const object::Dict& node) {
  const auto type = node.name("Type");
  if (type == std::optional<std::string_view>("Pages")) return true;
  return node.contains("Kids") && type != std::optional<std::string_view>("Page");
}

}  // namespace folvex_cos::detail
