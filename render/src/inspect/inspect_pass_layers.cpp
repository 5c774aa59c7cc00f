// Optional-content groups with their default visibility and radio-button groups, and the layer
// changes a "SetOCGState" action asks for.
#include <unordered_set>
#include <vector>

#include "inspect/inspect_passes.h"

namespace folvex_render::inspect {

namespace st = folvex_render::structure;

namespace {

// References read from all radio-button groups together; more is hostile.
constexpr std::size_t max_group_references = 4096;
// Elements of a "State" array read; real actions change a handful of layers.
constexpr std::size_t max_state_elements = 1024;

using IdSet = std::unordered_set<st::ObjectId>;

// Layers, radio-button groups and action changes all convert their ids here, so the records can be
// matched with one another by id.
ObjectId layer_id(st::ObjectId id) { return {id.number, id.generation}; }

// A null `config`, a missing key and a value that is not an array all give an empty set, so
// callers need no checks of their own. Elements that are not references are passed over, and
// repeated ones collapse.
IdSet references_in(const Inspector &inspector, const st::Dictionary *config,
                    std::string_view key) {
  IdSet ids;
  const st::Object *entry = config ? config->find(key) : nullptr;
  const st::Array *items = entry ? inspector.resolve(*entry).as_array() : nullptr;
  if (!items)
    return ids;
  for (const st::Object &item : *items) {
    if (auto id = item.as_reference())
      ids.insert(*id);
  }
  return ids;
}

const st::Dictionary *default_config(const Inspector &inspector, const st::Dictionary &properties) {
  const st::Object *d = properties.find("D");
  return d ? inspector.resolve(*d).as_dictionary() : nullptr;
}

void read_groups(const Inspector &inspector, const st::Dictionary *config, DocInfo &summary) {
  const st::Object *entry = config ? config->find("RBGroups") : nullptr;
  const st::Array *groups = entry ? inspector.resolve(*entry).as_array() : nullptr;
  if (!groups)
    return;
  // The budget is shared by all groups, not renewed for each: after a first group of 3000
  // references, a second one can contribute 1096 at most.
  std::size_t budget = max_group_references;
  for (const st::Object &group : *groups) {
    if (budget == 0)
      break;
    const st::Array *items = group.as_array();
    if (!items)
      continue;
    std::vector<ObjectId> collected;
    for (const st::Object &item : *items) {
      if (budget == 0)
        break;
      if (auto id = item.as_reference()) {
        collected.push_back(layer_id(*id));
        --budget;
      }
    }
    // A single layer has nothing to exclude, so such a group is dropped, though its reference
    // stays charged to the budget. A group cut short by the budget is still kept if two references
    // were read.
    if (collected.size() >= 2)
      summary.layer_groups.push_back(std::move(collected));
  }
}

} // namespace

void read_layers(const Inspector &inspector, const st::Dictionary &catalog, DocInfo &summary) {
  const st::Object *entry = catalog.find("OCProperties");
  const st::Dictionary *properties = entry ? inspector.resolve(*entry).as_dictionary() : nullptr;
  if (!properties)
    return;
  const st::Dictionary *config = default_config(inspector, *properties);
  // Layers are hidden by default only when "BaseState" is the name OFF. A missing configuration, a
  // missing entry and any other name, "Unchanged" included, leave them visible.
  const bool base_visible =
      !(config && inspector.name(*config, "BaseState") == std::optional<std::string>("OFF"));
  const IdSet on = references_in(inspector, config, "ON");
  const IdSet off = references_in(inspector, config, "OFF");

  if (const st::Object *ocgs = properties->find("OCGs")) {
    if (const st::Array *items = inspector.resolve(*ocgs).as_array()) {
      for (const st::Object &item : *items) {
        // "ON", "OFF" and "RBGroups" point at a layer by its object id, so a group written
        // directly into the array could not be matched and is skipped.
        const auto id = item.as_reference();
        if (!id)
          continue;
        const st::Dictionary *group = inspector.dict(item);
        if (!group)
          continue;
        Layer layer;
        layer.name = inspector.text(*group, "Name").value_or("Layer");
        layer.id = layer_id(*id);
        // OFF is tested first, so a layer found in both lists is hidden. With a base state of OFF,
        // a layer listed under "ON" alone is visible and an unlisted one is hidden.
        layer.visible = off.contains(*id) ? false : on.contains(*id) ? true : base_visible;
        summary.layers.push_back(std::move(layer));
      }
    }
  }
  read_groups(inspector, config, summary);
}

LinkTarget::SetLayerState layer_state(const Inspector &inspector, const st::Dictionary &action) {
  LinkTarget::SetLayerState result;
  if (const st::Object *state = action.find("State")) {
    if (const st::Array *items = inspector.resolve(*state).as_array()) {
      // The array is flat, and a name applies to all references up to the next name: [/OFF 5 0 R 6
      // 0 R /ON 7 0 R] gives Off for 5 and 6, then On for 7. References before the first name have
      // no mode and are dropped.
      std::optional<LayerStateMode> mode;
      // Names use up this limit as well as references.
      const std::size_t count = std::min(items->size(), max_state_elements);
      for (std::size_t i = 0; i < count; ++i) {
        const st::Object &item = (*items)[i];
        if (auto name = item.as_name()) {
          if (*name == "ON") {
            mode = LayerStateMode::On;
          } else if (*name == "OFF") {
            mode = LayerStateMode::Off;
          } else if (*name == "Toggle") {
            mode = LayerStateMode::Toggle;
          } else {
            // Clearing the mode drops the references after an unknown name; otherwise they would
            // be changed under the previous name's mode.
            mode.reset();
          }
        } else if (auto id = item.as_reference()) {
          if (mode)
            result.changes.push_back({*mode, layer_id(*id)});
        }
      }
    }
  }
  const st::Object *preserve = action.find("PreserveRB");
  const auto flag = preserve ? inspector.resolve(*preserve).as_bool() : std::nullopt;
  // An absent "PreserveRB", or one that is not a boolean, counts as true, the default in PDF.
  result.preserve_rb = flag.value_or(true);
  return result;
}

} // namespace folvex_render::inspect
