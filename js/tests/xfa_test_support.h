#pragma once
// Small XFA form snapshots built the way the document engine builds them: each node's SOM is its
// parent's, a dot, its name and its instance index.
#include <initializer_list>
#include <string>
#include <utility>

#include "folvex/js/xfa/host.h"

namespace folvex_xfa_test {

using folvex_js::xfa::Kind;
using folvex_js::xfa::XfaNode;

inline XfaNode node(Kind kind, std::string name, std::initializer_list<XfaNode> children = {}) {
  XfaNode n;
  n.kind = static_cast<std::uint8_t>(kind);
  n.name = std::move(name);
  n.children = children;
  return n;
}

inline XfaNode subform(std::string name, std::initializer_list<XfaNode> children = {}) {
  return node(Kind::Subform, std::move(name), children);
}

inline XfaNode field(std::string name, std::string value = {}, bool numeric = false) {
  XfaNode n = node(Kind::Field, std::move(name));
  n.value = std::move(value);
  n.numeric = numeric;
  return n;
}

inline XfaNode repeated(XfaNode n, std::uint64_t index, std::uint64_t min = 0,
                        std::optional<std::uint64_t> max = std::nullopt) {
  n.repeatable = true;
  n.index = index;
  n.min = min;
  n.max = max;
  return n;
}

// Gives every node of the tree its SOM from its parent's, as the engine does.
inline void name_tree(XfaNode &n, const std::string &parent_som = {}) {
  n.som = parent_som.empty() ? n.name + "[" + std::to_string(n.index) + "]"
                             : parent_som + "." + n.name + "[" + std::to_string(n.index) + "]";
  for (XfaNode &c : n.children)
    name_tree(c, n.som);
}

inline XfaNode named(XfaNode n) {
  name_tree(n);
  return n;
}

// The form the host tests share: form1 with a repeatable Row of Amounts, a Total and a Note.
//   form1[0] { Row[0]{Amount}, Row[1]{Amount}, Row[2]{Amount}, Totals[0]{Total}, Note }
inline XfaNode order_form() {
  return named(subform("form1", {
      repeated(subform("Row", {field("Amount", "1", true)}), 0, 1, 5),
      repeated(subform("Row", {field("Amount", "2", true)}), 1, 1, 5),
      repeated(subform("Row", {field("Amount", "3", true)}), 2, 1, 5),
      subform("Totals", {field("Total", "6", true)}),
      field("Note", "hello"),
  }));
}

} // namespace folvex_xfa_test
