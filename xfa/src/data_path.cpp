// Binding fields to the data: SOM expressions as data paths, through the template's areas and
// unnamed containers, and what the field dictionaries say about a field's data.
#include <charconv>

#include "folvex/cos/utf8.h"
#include "folvex/xfa/data.h"

namespace folvex_xfa::data {

namespace {

using folvex_cos::object::Object;
using model::Node;

// The index text of a step: digits with one optional "+", else unreadable.
std::optional<std::uint64_t> step_index(std::string_view s) {
  if (s.starts_with('+'))
    s.remove_prefix(1);
  if (s.empty() || s.front() < '0' || s.front() > '9')
    return std::nullopt;
  // 64 bits wide, so an index such as 5000000000 is still read and left for som_to_path to cap.
  std::uint64_t v = 0;
  const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  if (ec != std::errc() || end != s.data() + s.size())
    return std::nullopt;
  return v;
}

bool is_container(const Node &node) {
  return node.as<model::Subform>() != nullptr || node.as<model::Area>() != nullptr;
}

// Call it only when is_container holds: for another kind of node the area pointer would be null.
const std::vector<Node> &container_children(const Node &node) {
  if (const auto *s = node.as<model::Subform>())
    return s->children;
  return node.as<model::Area>()->children;
}

// The pointer is into the object in hold, so the caller must keep hold as long as it uses the
// dictionary.
const folvex_cos::object::Dict *field_dict(const folvex_cos::document::Document &doc,
                                           folvex_cos::object::ObjRef ref,
                                           folvex_cos::document::SharedObject &hold) {
  hold = doc.get(ref.num);
  return hold ? hold->dict_or_stream_dict() : nullptr;
}

} // namespace

// Splits at dots, trims each piece and drops empty ones and those that start with "#" or "$".
// "form1.#page.row[2].name" gives form1[0], row[2], name[0].
Path som_to_path(std::string_view som) {
  Path out;
  while (true) {
    const std::size_t dot = som.find('.');
    const std::string_view piece = folvex_cos::utf8::trim_white_space(som.substr(0, dot));
    if (!piece.empty() && piece.front() != '#' && piece.front() != '$') {
      const std::size_t open = piece.find('[');
      Step step{std::string(piece.substr(0, open)), 0};
      if (open != std::string_view::npos) {
        std::string_view index = piece.substr(open + 1);
        while (index.ends_with(']'))
          index.remove_suffix(1);
        // An index that can't be read, such as "*", leaves 0; a large one is capped at
        // max_som_index before it is narrowed to 32 bits.
        if (const auto v = step_index(index))
          step.index = static_cast<std::uint32_t>(std::min<std::uint64_t>(*v, max_som_index));
      }
      out.push_back(std::move(step));
    }
    if (dot == std::string_view::npos)
      break;
    som.remove_prefix(dot + 1);
  }
  return out;
}

// Searches only containers without a name, since a named one is a step of its own in the
// expression. It calls named for each, which calls back here, so depth bounds the recursion.
const Node *Binder::look_through(const Nodes &nodes, const std::string &name, int depth) {
  if (depth > max_data_depth)
    return nullptr;
  for (const Node &node : nodes) {
    if (!is_container(node) || node.common().name)
      continue;
    if (const Node *found = named(container_children(node), name, depth + 1))
      return found;
  }
  return nullptr;
}

// The first node of the name in the list, else the first found through its unnamed containers
// (first a direct match in each, then deeper). Both are remembered per list and name.
const Node *Binder::named(const Nodes &nodes, const std::string &name, int depth) {
  // The list's address is part of the key, so the template must stay unchanged while the Binder is
  // in use.
  const auto key = std::pair{&nodes, name};
  if (const auto it = found_.find(key); it != found_.end())
    return it->second;
  auto [list, fresh] = direct_.try_emplace(&nodes);
  if (fresh)
    for (const Node &node : nodes)
      if (const auto &n = node.common().name)
        list->second.try_emplace(*n, &node);
  const auto direct = list->second.find(name);
  const Node *found =
      direct != list->second.end() ? direct->second : look_through(nodes, name, depth);
  found_.emplace(key, found);
  return found;
}

// Walks the template alongside the steps. Areas are dropped from the path: with an area named box,
// "form1.box.name" becomes form1[0], name[0]. Steps the template doesn't know are passed on
// unchanged.
Path Binder::path(std::string_view som) {
  Path steps = som_to_path(som);
  Path out;
  const Nodes *current = nullptr; // none until the root subform matched
  // Stands for a place with no children: after a field or an unknown name, the remaining steps
  // find nothing and are copied as they are.
  static const Nodes no_nodes;
  for (std::size_t i = 0; i < steps.size(); ++i) {
    Step &step = steps[i];
    if (!current) {
      // Only the first step can match the root; if it doesn't, current stays null and the whole
      // path is copied.
      if (i == 0 && form_->root.common.name == step.name)
        current = &form_->root.children;
      out.push_back(std::move(step));
      continue;
    }
    const Node *found = current->empty() ? nullptr : named(*current, step.name, 1);
    if (const auto *area = found ? found->as<model::Area>() : nullptr) {
      current = &area->children; // areas hold no data of their own
      continue;
    }
    if (const auto *subform = found ? found->as<model::Subform>() : nullptr)
      current = &subform->children;
    else
      current = &no_nodes;
    out.push_back(std::move(step));
  }
  return out;
}

// Builds a Binder for this one call; for many fields a kept Binder reuses its lookups.
Path data_path(const model::Template &form, std::string_view som) {
  return Binder(form).path(som);
}

std::optional<std::string> text_of(const folvex_cos::document::Document &doc,
                                   const folvex_cos::object::Dict &dict, std::string_view key) {
  const Object *value = dict.get(key);
  if (!value)
    return std::nullopt;
  const auto resolved = doc.resolve(*value);
  const auto *string = resolved ? resolved->as_string() : nullptr;
  if (!string)
    return std::nullopt;
  return string->to_text();
}

std::string som_of(const folvex_cos::document::Document &doc, const FieldDatum &field) {
  folvex_cos::document::SharedObject hold;
  if (const auto *dict = field_dict(doc, field.object, hold))
    if (auto som = text_of(doc, *dict, "QvSom"))
      return std::move(*som);
  return field.name;
}

// Takes the first two strings of the array and skips items that aren't strings. Without any, the
// pair is "1" and empty; with one, the second is empty.
std::pair<std::string, std::string> items_of(const folvex_cos::document::Document &doc,
                                             folvex_cos::object::ObjRef field) {
  folvex_cos::document::SharedObject hold;
  std::vector<std::string> texts;
  if (const auto *dict = field_dict(doc, field, hold))
    if (const Object *items = dict->get("QvItems")) {
      const auto resolved = doc.resolve(*items);
      if (const auto *array = resolved ? resolved->as_array() : nullptr)
        for (const Object &item : *array)
          if (const auto *s = item.as_string())
            texts.push_back(s->to_text());
    }
  if (texts.empty())
    return {"1", ""};
  return {texts[0], texts.size() > 1 ? texts[1] : std::string()};
}

// The comparison with on comes first, so "0" is on where on is "0". Otherwise an empty value and
// the four words are off, and anything else is on only if on is blank: "yes" is off where on is
// "1".
bool is_on(std::string_view value, std::string_view on) {
  const std::string_view v = folvex_cos::utf8::trim_white_space(value);
  if (v == on)
    return true;
  if (v.empty())
    return false;
  std::string lower(v);
  for (char &c : lower)
    if (c >= 'A' && c <= 'Z')
      c = static_cast<char>(c - 'A' + 'a');
  if (lower == "0" || lower == "no" || lower == "off" || lower == "false")
    return false;
  return folvex_cos::utf8::trim_white_space(on).empty();
}

} // namespace folvex_xfa::data
