// Reading field values from the datasets: each field's node found through its binding and its
// text turned into a value of the field's kind.
#include <unordered_map>

#include "folvex/cos/utf8.h"
#include "folvex/xfa/data.h"
#include "folvex/xfa/packets.h"
#include "folvex/xfa/script.h"

namespace folvex_xfa::data {

namespace {

// The children of each data node a path visits, by name, built on the first visit: the fields
// of one large group would otherwise each scan the whole group.
class NodeIndex {
public:
  const DataNode *find(const DataNode &root, const Path &path) {
    const DataNode *at = &root;
    for (const Step &step : path) {
      auto [it, fresh] = maps_.try_emplace(at);
      if (fresh)
        for (const DataNode &child : at->children)
          it->second[child.name].push_back(&child);
      const auto named = it->second.find(step.name);
      if (named == it->second.end() || step.index >= named->second.size())
        return nullptr;
      at = named->second[step.index];
    }
    return at;
  }

private:
  std::unordered_map<const DataNode *,
                     std::unordered_map<std::string, std::vector<const DataNode *>>>
      maps_;
};

} // namespace

std::vector<std::pair<std::string, FieldData>>
read_values_with(const folvex_cos::document::Document &doc, const model::Template *form,
                 const std::vector<FieldDatum> &fields) {
  std::vector<std::pair<std::string, FieldData>> out;
  const auto packets = packets::read_packets(doc);
  if (!packets || !*packets)
    return out;
  const std::optional<DataNode> root = parse_datasets((*packets)->text);
  if (!root)
    return out;
  std::optional<model::Template> own;
  if (!form)
    if (auto parsed = script::template_of(doc)) {
      own = std::move(*parsed);
      form = &*own;
    }
  std::optional<Binder> binder;
  if (form)
    binder.emplace(*form);
  NodeIndex index;

  for (const FieldDatum &field : fields) {
    if (field.kind == FieldDatum::Kind::Other)
      continue;
    const std::string som = som_of(doc, field);
    const Path path = binder ? binder->path(som) : som_to_path(som);
    const DataNode *node = index.find(*root, path);
    if (!node)
      continue;
    switch (field.kind) {
    case FieldDatum::Kind::Text: {
      // A node holding elements has no text of its own to show, and the write-back never
      // changes it: reading "" would empty the field for nothing.
      if (!node->children.empty())
        continue;
      const auto format = date_pattern_of(doc, field.object);
      out.emplace_back(field.name, FieldData{FieldData::Text{
                                       format ? iso_to_pattern(node->text, *format) : node->text}});
      break;
    }
    case FieldDatum::Kind::CheckBox:
      out.emplace_back(field.name, FieldData{FieldData::Checked{
                                       is_on(node->text, items_of(doc, field.object).first)}});
      break;
    case FieldDatum::Kind::Radio: {
      const std::string_view v = folvex_cos::utf8::trim_white_space(node->text);
      out.emplace_back(field.name,
                       FieldData{FieldData::Choice{
                           v.empty() ? std::nullopt : std::optional<std::string>(v)}});
      break;
    }
    case FieldDatum::Kind::Other:
      break;
    }
  }
  return out;
}

} // namespace folvex_xfa::data
