// Script changes of the data written into the datasets packet through the write-back's merge:
// sets and instance counts are gathered into groups of wants, removals stand between them.
#include <algorithm>
#include <set>
#include <tuple>
#include <utility>

#include "folvex/xfa/render.h"

namespace folvex_xfa::data {

namespace {

std::string som_of_path(const Path &path) {
  std::string out;
  for (const auto &step : path) {
    if (!out.empty())
      out += '.';
    out += step.name + '[' + std::to_string(step.index) + ']';
  }
  return out;
}

// The wants gathered since the last removal become one group: of the wants for one node (and
// one kind) only the last stays, where it was appended.
struct NodeOrder {
  bool operator()(const std::pair<Path, bool> &a, const std::pair<Path, bool> &b) const {
    const auto step_less = [](const Step &x, const Step &y) {
      return std::tie(x.name, x.index) < std::tie(y.name, y.index);
    };
    if (a.second != b.second)
      return a.second < b.second;
    return std::lexicographical_compare(a.first.begin(), a.first.end(), b.first.begin(),
                                        b.first.end(), step_less);
  }
};

void close_group(std::vector<Want> &current, std::vector<Group> &groups) {
  if (current.empty())
    return;
  std::set<std::pair<Path, bool>, NodeOrder> seen;
  std::vector<Want> kept;
  for (auto it = current.rbegin(); it != current.rend(); ++it)
    if (seen.emplace(it->path, it->ensure).second)
      kept.push_back(std::move(*it));
  std::reverse(kept.begin(), kept.end());
  groups.emplace_back(std::move(kept));
  current.clear();
}

} // namespace

std::expected<DatasetsWrite, XfaError>
write_data_ops(folvex_cos::document::Document &doc, const std::vector<DataOp> &ops,
               std::optional<folvex_cos::object::ObjRef> keep) {
  std::vector<Group> groups;
  std::vector<Want> current;
  for (const auto &op : ops) {
    if (const auto *set = std::get_if<DataOp::SetText>(&op.kind)) {
      current.push_back(Want{som_of_path(set->path), set->path, set->text, false});
    } else if (const auto *inst = std::get_if<DataOp::Instances>(&op.kind)) {
      const std::uint32_t n = std::min(inst->count, max_instance_wants);
      for (std::uint32_t k = 0; k < n; ++k) {
        Path path = inst->parent;
        path.push_back(Step{inst->name, k});
        current.push_back(Want{inst->name + '[' + std::to_string(k) + ']', std::move(path), {},
                               true});
      }
    } else if (const auto *remove = std::get_if<DataOp::Remove>(&op.kind);
               remove && !remove->path.empty()) {
      close_group(current, groups);
      groups.emplace_back(remove->path);
    }
  }
  close_group(current, groups);
  return rewrite(doc, groups, keep);
}

} // namespace folvex_xfa::data
