// Destinations in all their forms (explicit arrays, named destinations, "D" dictionaries) and the
// two readings of a name tree: exact keys for the named destinations, display keys for files.
#include <algorithm>
#include <cmath>

#include "folvex/cos/object.h"
#include "inspect/inspect_passes.h"

namespace folvex_render::inspect {

namespace st = folvex_render::structure;

namespace {

// Named destinations and "D" entries may point at each other; longer chains are hostile.
constexpr std::uint32_t max_dest_depth = 8;
// Name trees of real files are a few levels deep; deeper ones are hostile or cyclic.
constexpr std::uint32_t max_name_tree_depth = 32;
// An explicit destination carries at most four operands after its fit type.
constexpr std::size_t max_dest_operands = 4;

const st::Object &follow(const st::Structure &structure, const st::Object &object) {
  auto followed = structure.dereference(object);
  if (!followed || !followed->object)
    return object;
  return *followed->object;
}

std::optional<Destination> named_dest(const Inspector &inspector, std::string_view name,
                                      std::uint32_t depth) {
  auto catalog = inspector.structure.catalog();
  if (!catalog)
    return std::nullopt;
  if (!inspector.named_dests.empty()) {
    auto hit = inspector.named_dests.find(std::string(name));
    if (hit != inspector.named_dests.end())
      return dest(inspector, *hit->second, depth + 1);
  }
  const st::Object *dests = (*catalog)->find("Dests");
  if (!dests)
    return std::nullopt;
  const st::Dictionary *table = inspector.dict(*dests);
  if (!table)
    return std::nullopt;
  const st::Object *value = table->find(name);
  if (!value)
    return std::nullopt;
  return dest(inspector, *value, depth + 1);
}

std::optional<Destination> explicit_dest(const Inspector &inspector, const st::Array &items) {
  auto page = inspector.page_of(items[0]);
  if (!page)
    return std::nullopt;
  std::optional<std::string_view> fit;
  if (items.size() >= 2)
    fit = inspector.resolve(items[1]).as_name();
  std::vector<std::optional<float>> operands;
  for (std::size_t i = 2; i < items.size() && operands.size() < max_dest_operands; ++i) {
    const st::Object &operand = inspector.resolve(items[i]);
    if (auto integer = operand.as_integer()) {
      operands.emplace_back(static_cast<float>(*integer));
    } else if (auto real = operand.as_real()) {
      operands.emplace_back(*real);
    } else {
      operands.emplace_back(std::nullopt);
    }
  }
  return Destination{*page, DestView::from_operands(fit, operands)};
}

// A name-tree key as written: a string's or a name's bytes.
std::optional<std::string> raw_key(const st::Object &key) {
  if (const st::String *s = key.as_string())
    return s->bytes;
  if (auto name = key.as_name())
    return std::string(*name);
  return std::nullopt;
}

} // namespace

DestView DestView::from_operands(std::optional<std::string_view> fit,
                                 std::span<const std::optional<float>> operands) {
  // An operand counts when it is present, a number and finite.
  const auto operand = [&](std::size_t i) -> std::optional<float> {
    if (i >= operands.size() || !operands[i] || !std::isfinite(*operands[i]))
      return std::nullopt;
    return operands[i];
  };
  if (!fit)
    return {Unspecified{}};
  if (*fit == "XYZ") {
    std::optional<float> zoom = operand(2);
    if (zoom && !(*zoom > 0.0f))
      zoom.reset();
    return {Xyz{operand(0), operand(1), zoom}};
  }
  if (*fit == "Fit" || *fit == "FitB")
    return {Fit{}};
  if (*fit == "FitH" || *fit == "FitBH")
    return {FitH{operand(0)}};
  if (*fit == "FitV" || *fit == "FitBV")
    return {FitV{operand(0)}};
  if (*fit == "FitR") {
    const auto a = operand(0), b = operand(1), c = operand(2), d = operand(3);
    if (!a || !b || !c || !d)
      return {Unspecified{}};
    return {FitR{std::min(*a, *c), std::min(*b, *d), std::max(*a, *c), std::max(*b, *d)}};
  }
  return {Unspecified{}};
}

std::optional<Destination> dest(const Inspector &inspector, const st::Object &object,
                                std::uint32_t depth) {
  if (depth > max_dest_depth)
    return std::nullopt;
  const st::Object &target = inspector.resolve(object);
  if (auto name = target.as_name())
    return named_dest(inspector, *name, depth);
  if (const st::String *s = target.as_string())
    return named_dest(inspector, s->bytes, depth);
  if (const st::Array *items = target.as_array()) {
    if (items->empty())
      return std::nullopt;
    return explicit_dest(inspector, *items);
  }
  if (const st::Dictionary *d = target.as_dictionary()) {
    if (const st::Object *inner = d->find("D"))
      return dest(inspector, *inner, depth + 1);
  }
  return std::nullopt;
}

void name_tree_raw(const st::Structure &structure, const st::Dictionary &node, NodeSet &visited,
                   std::uint32_t depth, NamedDests &out) {
  if (depth > max_name_tree_depth || !visited.insert(&node).second)
    return;
  if (const st::Object *names = node.find("Names")) {
    if (const st::Array *pairs = follow(structure, *names).as_array()) {
      for (std::size_t i = 0; i + 1 < pairs->size(); i += 2) {
        auto key = raw_key(follow(structure, (*pairs)[i]));
        if (key)
          out.try_emplace(std::move(*key), &(*pairs)[i + 1]);
      }
    }
  }
  if (const st::Object *kids = node.find("Kids")) {
    if (const st::Array *items = follow(structure, *kids).as_array()) {
      for (const st::Object &kid : *items) {
        if (const st::Dictionary *d = follow(structure, kid).dict_or_stream_dict())
          name_tree_raw(structure, *d, visited, depth + 1, out);
      }
    }
  }
}

std::vector<std::pair<std::string, const st::Object *>> name_tree(const Inspector &inspector,
                                                                  const st::Dictionary &node,
                                                                  NodeSet &visited,
                                                                  std::uint32_t depth) {
  std::vector<std::pair<std::string, const st::Object *>> entries;
  if (depth > max_name_tree_depth || !visited.insert(&node).second)
    return entries;
  if (const st::Object *names = node.find("Names")) {
    if (const st::Array *pairs = inspector.resolve(*names).as_array()) {
      for (std::size_t i = 0; i + 1 < pairs->size(); i += 2) {
        std::string key;
        if (const st::String *s = inspector.resolve((*pairs)[i]).as_string())
          key = folvex_cos::object::PdfString{s->bytes, s->hex}.to_text();
        entries.emplace_back(std::move(key), &(*pairs)[i + 1]);
      }
    }
  }
  if (const st::Object *kids = node.find("Kids")) {
    if (const st::Array *items = inspector.resolve(*kids).as_array()) {
      for (const st::Object &kid : *items) {
        const st::Dictionary *d = inspector.dict(kid);
        if (!d)
          continue;
        auto more = name_tree(inspector, *d, visited, depth + 1);
        entries.insert(entries.end(), std::make_move_iterator(more.begin()),
                       std::make_move_iterator(more.end()));
      }
    }
  }
  return entries;
}

} // namespace folvex_render::inspect
