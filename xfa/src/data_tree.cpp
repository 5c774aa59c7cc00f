// The data tree: reading it from the datasets packet, and the lookups and script changes the
// engine makes on its own copy.
#include "folvex/cos/utf8.h"
#include "folvex/xfa/data.h"

namespace folvex_xfa::data {

namespace {

using Element = folvex_platform::xml::Node;

// The first element in document order with that local name; the reader bounds the depth.
const Element *first_named(const std::vector<Element> &nodes, std::string_view local) {
  for (const Element &node : nodes) {
    if (!node.is_element())
      continue;
    if (node.local_name() == local)
      return &node;
    if (const Element *found = first_named(node.children, local))
      return found;
  }
  return nullptr;
}

template <typename Node> Node *child_at(Node &node, const Step &step) {
  std::uint32_t seen = 0;
  for (auto &child : node.children)
    if (child.name == step.name && seen++ == step.index)
      return &child;
  return nullptr;
}

template <typename Node> Node *walk(Node &root, const Path &path) {
  Node *at = &root;
  for (const Step &step : path)
    if (!(at = child_at(*at, step)))
      return nullptr;
  return at;
}

std::size_t named_count(const DataNode &node, std::string_view name) {
  std::size_t n = 0;
  for (const DataNode &child : node.children)
    n += child.name == name;
  return n;
}

} // namespace

DataNode to_node(const Element &element, int depth) {
  DataNode out;
  out.name = std::string(element.local_name());
  if (depth < max_data_depth)
    for (const Element &child : element.children)
      if (child.is_element())
        out.children.push_back(to_node(child, depth + 1));
  if (out.children.empty())
    for (const Element &child : element.children) {
      // The reader keeps no comments, so a comment inside a value is never data: the
      // write-back, which edits the same text, agrees.
      if (!child.is_element())
        out.text += child.text;
      else if (!child.children.empty() && !child.children.front().is_element())
        out.text += child.children.front().text;
    }
  return out;
}

std::optional<DataNode> parse_datasets(std::string_view text) {
  folvex_platform::xml::Options options;
  options.max_nodes = max_data_nodes;
  options.refuse_nul = true;
  const auto doc = folvex_platform::xml::parse(text, options);
  if (!doc)
    return std::nullopt;
  const Element *datasets = first_named(doc->children, "datasets");
  if (!datasets)
    return std::nullopt;
  for (const Element &child : datasets->children)
    if (child.is_element() && child.local_name() == "data")
      return to_node(child, 0);
  return std::nullopt;
}

const DataNode *DataNode::find(const DataNode &root, const Path &path) { return walk(root, path); }
DataNode *DataNode::find(DataNode &root, const Path &path) { return walk(root, path); }

std::size_t DataNode::count(const DataNode &root, const Path &path, std::string_view name) {
  const DataNode *node = find(root, path);
  return node ? named_count(*node, name) : 0;
}

std::optional<std::string> DataNode::text_at(const DataNode &root, const Path &path) {
  const DataNode *node = find(root, path);
  if (!node)
    return std::nullopt;
  return node->text;
}

std::optional<std::string> DataNode::value_at(const DataNode &root, const Path &path) {
  const DataNode *node = find(root, path);
  if (!node)
    return std::nullopt;
  if (node->children.empty() || named_count(*node, "value") != node->children.size())
    return node->text;
  std::string out;
  std::size_t kept = 0;
  for (const DataNode &child : node->children) {
    const std::string_view v = folvex_cos::utf8::trim_white_space(child.text);
    if (v.empty())
      continue;
    if (kept++ == max_list_values)
      break;
    if (!out.empty())
      out.push_back('\n');
    out += v;
  }
  return out;
}

DataNode *DataNode::ensure(DataNode &root, const Path &path, std::size_t &budget) {
  if (path.size() > max_path_steps)
    return nullptr;
  // What the path needs is counted first, so a refused path leaves the tree as it was.
  std::size_t needed = 0;
  const DataNode *at = &root;
  for (const Step &step : path) {
    if (step.index >= max_ensure_index)
      return nullptr;
    if (!at) {
      needed += std::size_t(step.index) + 1;
      continue;
    }
    const std::size_t have = named_count(*at, step.name);
    if (step.index >= have) {
      needed += step.index - have + 1;
      at = nullptr;
    } else {
      at = child_at(*at, step);
    }
  }
  if (needed > budget)
    return nullptr;
  budget -= needed;
  DataNode *node = &root;
  for (const Step &step : path) {
    const std::size_t have = named_count(*node, step.name);
    for (std::size_t k = have; k <= step.index; ++k)
      node->children.push_back(DataNode{step.name, {}, {}});
    node = child_at(*node, step);
  }
  return node;
}

DataNode *DataNode::ensure(DataNode &root, const Path &path) {
  std::size_t budget = max_added_nodes;
  return ensure(root, path, budget);
}

bool DataNode::apply(DataNode &root, const DataOp &op, std::size_t &budget) {
  if (const auto *set = std::get_if<DataOp::SetText>(&op.kind)) {
    DataNode *node = ensure(root, set->path, budget);
    if (!node || !node->children.empty())
      return false;
    node->text = set->text;
    return true;
  }
  if (const auto *inst = std::get_if<DataOp::Instances>(&op.kind)) {
    if (inst->count == 0)
      return false;
    Path path = inst->parent;
    path.push_back({inst->name, std::min(inst->count - 1, max_ensure_index - 1)});
    return ensure(root, path, budget) != nullptr;
  }
  const auto &remove = std::get<DataOp::Remove>(op.kind);
  if (remove.path.empty())
    return false;
  const Path parent_path(remove.path.begin(), remove.path.end() - 1);
  DataNode *parent = find(root, parent_path);
  if (!parent)
    return false;
  const Step &last = remove.path.back();
  std::uint32_t seen = 0;
  for (auto it = parent->children.begin(); it != parent->children.end(); ++it)
    if (it->name == last.name && seen++ == last.index) {
      parent->children.erase(it);
      return true;
    }
  return false;
}

} // namespace folvex_xfa::data
