// Render-only settings of a record: which optional-content layers are shown and whether comments
// are hidden. They rebuild the render pool and never touch the parsed document.
#include <algorithm>
#include <optional>

#include "folvex/engine/session.h"

namespace folvex_engine {

using folvex_render::inspect::LayerStateMode;
using folvex_render::inspect::ObjectId;
using folvex_render::raster::LayerState;

// Lists every layer of the record with its current visibility, not just the changed ones.
// render.layers must be replaced before make_pool, which is handed record.render. A new vector is
// made each time, so whoever still shares the previous one keeps it unaltered.
void use_layer_choices(Document &record) {
  std::vector<LayerState> choices;
  choices.reserve(record.info.layers.size());
  for (const auto &layer : record.info.layers)
    choices.push_back(LayerState{static_cast<std::int32_t>(layer.id.number),
                                 static_cast<std::int32_t>(layer.id.generation), layer.visible});
  record.render.layers = std::make_shared<const std::vector<LayerState>>(std::move(choices));
  record.pool = make_pool(record.display_bytes, record.render);
}

// True means the visibility changed and the pool was rebuilt. An unknown document, an index past
// the list or a layer already in that state gives false and costs no rebuild.
bool Session::set_layer_visible(DocId id, std::size_t layer, bool on) {
  Document *record = find_settled(id);
  if (!record || layer >= record->info.layers.size())
    return false;
  auto &entry = record->info.layers[layer];
  if (entry.visible == on)
    return false;
  entry.visible = on;
  use_layer_choices(*record);
  return true;
}

// Applies the actions in order, each seeing the result of those before it, then compares with the
// starting state. Two toggles of one layer cancel out, so the pool is kept and the answer is
// false.
bool Session::set_layer_state(DocId id,
                              std::span<const folvex_render::inspect::LayerStateChange> actions,
                              bool keep_radio_groups) {
  Document *record = find_settled(id);
  if (!record)
    return false;
  auto &layers = record->info.layers;
  std::vector<bool> before;
  before.reserve(layers.size());
  for (const auto &layer : layers)
    before.push_back(layer.visible);

  // Finds a layer's index by its object id. Ids that match no layer give nothing, and both the
  // actions and the group members naming them are skipped.
  const auto position = [&](const ObjectId &ref) -> std::optional<std::size_t> {
    for (std::size_t i = 0; i < layers.size(); ++i)
      if (layers[i].id == ref)
        return i;
    return std::nullopt;
  };

  for (const auto &action : actions) {
    const auto index = position(action.layer);
    if (!index)
      continue;
    auto &layer = layers[*index];
    const bool was_on = layer.visible;
    switch (action.mode) {
    case LayerStateMode::On:
      layer.visible = true;
      break;
    case LayerStateMode::Off:
      layer.visible = false;
      break;
    case LayerStateMode::Toggle:
      layer.visible = !layer.visible;
      break;
    }
    // An On action counts even if the layer was already on, so it still switches off the others in
    // its groups. A toggle counts only when it went from off to on.
    const bool turned_on =
        action.mode == LayerStateMode::On || (action.mode == LayerStateMode::Toggle && !was_on);
    if (!keep_radio_groups || !turned_on)
      continue;
    // A layer may belong to several groups; the other members of each one are switched off.
    for (const auto &group : record->info.layer_groups) {
      if (std::find(group.begin(), group.end(), action.layer) == group.end())
        continue;
      for (const auto &other : group) {
        if (other == action.layer)
          continue;
        if (const auto at = position(other))
          layers[*at].visible = false;
      }
    }
  }

  bool changed = false;
  for (std::size_t i = 0; i < layers.size(); ++i)
    changed = changed || layers[i].visible != before[i];
  if (!changed)
    return false;
  use_layer_choices(*record);
  return true;
}

bool Session::set_hide_comments(DocId id, bool hide) {
  Document *record = find_settled(id);
  if (!record || record->render.hide_comments == hide)
    return false;
  record->render.hide_comments = hide;
  record->pool = make_pool(record->display_bytes, record->render);
  ++record->changes;
  return true;
}

} // namespace folvex_engine
