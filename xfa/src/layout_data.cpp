// The layout's questions to the data tree: how many records repeat a subform, the text bound to
// a field, dates in a display pattern and what counts as a checked box.
#include "layouter.h"

namespace folvex_xfa::layout {

std::size_t Layouter::data_count(const std::string &parent_som, const std::string &name) {
  if (!data || !binder)
    return 0;
  return data::DataNode::count(*data, binder->path(parent_som), name);
}

const data::DataNode *Layouter::data_node(const std::string &som) {
  if (!data || !binder)
    return nullptr;
  return data::DataNode::find(*data, binder->path(som));
}

std::optional<std::string> Layouter::data_value(const std::string &som) {
  if (!data || !binder)
    return std::nullopt;
  return data::DataNode::value_at(*data, binder->path(som));
}

std::string Layouter::data_date(std::string_view iso, std::string_view pattern) const {
  return data::iso_to_pattern(iso, pattern);
}

bool Layouter::on_for(std::string_view value, std::string_view on) {
  return data::is_on(value, on);
}

} // namespace folvex_xfa::layout
