// Reading field values from the datasets: each field's node found through its binding and its
// text turned into a value of the field's kind.
#include "folvex/cos/utf8.h"
#include "folvex/xfa/data.h"
#include "folvex/xfa/packets.h"
#include "folvex/xfa/script.h"

namespace folvex_xfa::data {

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

  for (const FieldDatum &field : fields) {
    if (field.kind == FieldDatum::Kind::Other)
      continue;
    const std::string som = som_of(doc, field);
    const Path path = binder ? binder->path(som) : som_to_path(som);
    const DataNode *node = DataNode::find(*root, path);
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
