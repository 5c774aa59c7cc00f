// The walk of the template into the form tree that scripts see, collecting event scripts on the
// way. Limits stop the walk quietly: they set `truncated` and the tree keeps what it has. The
// texts a tree copies share one bound, as a large default value under many instances would
// otherwise be copied into every one of them.
#include "folvex/cos/utf8.h"
#include "folvex/xfa/script.h"

namespace folvex_xfa::script {

namespace {

// Builds the FormNode tree and a flat list of the non-blank scripts found on the way. form_tree
// sets up one Walker, whose children() recurses through the nodes and hands fields to field().
// Values come from the data if it has them, else from the template, and overrides keyed by SOM
// expression replace presence and access. The counts of nodes, text bytes and events belong to the
// Walker, so the body and the page areas draw on the same limits. has_scripts builds no tree and
// only tells whether a script lies within the depth the walk reaches.
constexpr const char *presence_names[] = {"visible", "invisible", "hidden", "inactive"};
// Indexed by the numeric value of the model's enumerator, as presence_names is, so the order here
// has to follow the enum, and a new enumerator needs an entry or the lookup reads past the end.
constexpr const char *access_names[] = {"open", "readOnly", "protected", "nonInteractive"};

bool blank(std::string_view s) { return folvex_cos::utf8::trim_white_space(s).empty(); }

std::string value_text(const model::Value &value) {
  if (const auto *t = std::get_if<model::Value::Text>(&value.content))
    return t->text;
  if (const auto *r = std::get_if<model::Value::Rich>(&value.content))
    return r->rich.plain();
  // Other kinds of content give an empty text, which callers can't tell from a text that is empty.
  return {};
}

bool any_script(const std::vector<model::Script> &events) {
  for (const model::Script &s : events)
    if (!blank(s.source))
      return true;
  return false;
}

// calculate and validate are held apart from the events list, so they are tested here just as
// push_events collects them.
bool field_scripts(const model::Field &f) {
  return any_script(f.events) || (f.calculate && !blank(f.calculate->source)) ||
         (f.validate && !blank(f.validate->source));
}

// Ends at the first script found. The depth bound is the one children() uses, so a script too deep
// for the walk to collect is not reported either.
bool nodes_scripts(const std::vector<model::Node> &nodes, int depth) {
  if (depth > max_walk_depth)
    return false;
  for (const model::Node &node : nodes) {
    if (const auto *s = node.as<model::Subform>()) {
      if (any_script(s->events) || nodes_scripts(s->children, depth + 1))
        return true;
    } else if (const auto *a = node.as<model::Area>()) {
      if (nodes_scripts(a->children, depth + 1))
        return true;
    } else if (const auto *f = node.as<model::Field>()) {
      if (field_scripts(*f))
        return true;
    } else if (const auto *g = node.as<model::ExclGroup>()) {
      if (any_script(g->events))
        return true;
      for (const model::Field &member : g->fields)
        if (field_scripts(member))
          return true;
    }
  }
  return false;
}

// A node's index among the earlier same-named siblings of its list, counted as the list is met.
struct SiblingCount {
  std::unordered_map<std::string, std::uint32_t> seen;
  // The map entry starts at 0 and is raised after it is read: the names a, b, a get 0, 0, 1.
  // Unnamed nodes share index 0 and leave the map alone.
  std::uint32_t next(const std::optional<std::string> &name) { return name ? seen[*name]++ : 0; }
};

} // namespace

// To be called once som and value are set, as their present sizes are what is charged.
bool Walker::take_text(const FormNode &node) { return take_text(node.som.size() + node.value.size()); }

bool Walker::take_text(std::size_t size) {
  // The first test keeps the subtraction from wrapping below zero, and subtracting rather than
  // adding keeps a huge size from overflowing. With a bound of 100 and 90 used, 10 more fit and 11
  // do not.
  if (text_bytes > max_tree_text || size > max_tree_text - text_bytes) {
    text_bytes = max_tree_text + 1; // every later visit stops
    truncated = true;
    return false;
  }
  text_bytes += size;
  return true;
}

data::Path Walker::path_of(const std::string &som) {
  if (!form)
    return data::som_to_path(som);
  // Built on first use and kept for later lookups. The callers here ask for a path only when there
  // is data, so a walk without data does not build it.
  if (!binder)
    binder.emplace(*form);
  return binder->path(som);
}

std::string Walker::presence(const Overrides *o, const std::string &som,
                             model::Presence fallback) {
  // An override is returned as it stands, without a check against presence_names.
  if (o)
    if (const auto it = o->presence.find(som); it != o->presence.end())
      return it->second;
  return presence_names[static_cast<int>(fallback)];
}

void Walker::push_events(const std::string &som, const std::vector<model::Script> &list,
                         const std::optional<model::Script> &calculate,
                         const std::optional<model::Script> &validate,
                         const std::optional<std::string> &message) {
  // Tested once on entry, so this limit does not split the scripts of one node.
  if (events.size() >= max_events) {
    truncated = true;
    return;
  }
  // Each event keeps a copy of the SOM expression.
  const auto copied = [&] { return take_text(som.size()); };
  // The blank test comes first, so a script that is not kept costs no text. The order of the list
  // is the node's events, then calculate, then validate, and only validate carries the message.
  for (const model::Script &s : list)
    if (!blank(s.source) && copied())
      events.push_back({som, s.activity, s.source, std::nullopt, s.formcalc});
  if (calculate && !blank(calculate->source) && copied())
    events.push_back({som, "calculate", calculate->source, std::nullopt, calculate->formcalc});
  if (validate && !blank(validate->source) && copied())
    events.push_back({som, "validate", validate->source, message, validate->formcalc});
}

// group_value tells a group's member from a free field: nothing means a free field, while an empty
// string still means a member, of a group without a value.
FormNode Walker::field(const model::Field &f, const std::string &parent, std::uint32_t index,
                       const std::optional<std::string> &group_value) {
  FormNode node;
  node.kind = FormNode::Kind::Field;
  node.name = f.common.name.value_or("field");
  node.som = child_som(parent, node.name, index);
  std::optional<std::string> found;
  if (data)
    if (auto v = data::DataNode::value_at(*data, path_of(node.som)))
      found = std::string(folvex_cos::utf8::trim_white_space(*v));
  // The group's value wins over the field's own data. A member holds it only if it equals the
  // member's first item: with the first item "1", a group value of "1" gives "1", and "2" gives an
  // empty value.
  if (group_value) {
    node.value = !f.items.empty() && *group_value == f.items.front() ? *group_value : "";
  } else if (found && !found->empty()) {
    // Data that is blank after trimming does not get here, so such a field shows the template's
    // default.
    node.value = model::Field::saved_value(f, *found);
  } else {
    node.value = model::Field::saved_value(
        f, folvex_cos::utf8::trim_white_space(value_text(f.value)));
  }
  push_events(node.som, f.events, f.calculate, f.validate, f.validate_message);
  node.presence = presence(overrides, node.som, f.common.presence);
  node.access = access_names[static_cast<int>(f.access)];
  if (overrides)
    if (const auto it = overrides->access.find(node.som); it != overrides->access.end())
      node.access = it->second;
  node.instance = index;
  node.numeric = f.numeric;
  return node;
}

// Returns the nodes built so far when a limit is met. Each break below drops the node in hand and
// keeps its earlier siblings.
std::vector<FormNode> Walker::children(const std::vector<model::Node> &nodes,
                                       const std::string &parent, int depth) {
  std::vector<FormNode> out;
  if (depth > max_walk_depth || nodes.empty())
    return out;
  SiblingCount counter;
  const auto visit = [&] {
    // The text bound is tested here too, since events or deeper nodes may have used it up since
    // the last node.
    if (visited >= max_walk_nodes || text_bytes > max_tree_text) {
      truncated = true;
      return false;
    }
    ++visited;
    return true;
  };
  for (const model::Node &child : nodes) {
    if (!visit())
      break;
    const model::Common &common = child.common();
    // Counted by name whatever the kind of node, so a field and a subform that share a name get
    // different indexes.
    const std::uint32_t index = counter.next(common.name);
    if (const auto *area = child.as<model::Area>()) {
      FormNode node;
      node.kind = FormNode::Kind::Area;
      node.name = common.name.value_or("#area");
      node.som = child_som(parent, common.name, index);
      if (!take_text(node))
        break;
      node.children = children(area->children, node.som, depth + 1);
      node.presence = presence(overrides, node.som, common.presence);
      node.instance = index;
      out.push_back(std::move(node));
    } else if (const auto *s = child.as<model::Subform>()) {
      // The number of instances is the initial one, or the number in the data if there are any,
      // then capped by the maximum and by max_instances, and at least 1. With initial 1, maximum 3
      // and 5 in the data, the result is 3 if max_instances allows it. A maximum of 0 still gives
      // one.
      std::uint32_t count = s->initial;
      // An absent maximum differs from 1 in this comparison, so an unbounded subform is counted in
      // the data as well.
      if (data && common.name && s->max != std::optional<std::uint32_t>(1)) {
        const std::size_t n = data::DataNode::count(*data, path_of(parent), *common.name);
        if (n > 0)
          count = static_cast<std::uint32_t>(std::min<std::size_t>(n, UINT32_MAX));
      }
      if (s->max)
        count = std::min(count, *s->max);
      count = std::max<std::uint32_t>(1, std::min(count, max_instances));
      for (std::uint32_t k = 0; k < count; ++k) {
        // The first instance was already counted by the visit at the top of the loop. This break
        // leaves only the instances, but the outer loop then stops at its next visit, as a limit
        // once met stays met.
        if (k > 0 && !visit())
          break;
        FormNode node;
        node.kind = FormNode::Kind::Subform;
        node.name = common.name.value_or("#subform");
        node.instance = index + k;
        node.som = child_som(parent, common.name, node.instance);
        if (!take_text(node))
          break;
        // Runs for every instance, so each has its own events under its own SOM expression, listed
        // before those of its children.
        push_events(node.som, s->events, std::nullopt, std::nullopt, std::nullopt);
        node.children = children(s->children, node.som, depth + 1);
        node.presence = presence(overrides, node.som, common.presence);
        node.maximum = s->max;
        node.minimum = s->min;
        node.repeatable = s->max != std::optional<std::uint32_t>(1);
        out.push_back(std::move(node));
      }
    } else if (const auto *f = child.as<model::Field>()) {
      FormNode node = field(*f, parent, index, std::nullopt);
      if (!take_text(node))
        break;
      out.push_back(std::move(node));
    } else if (const auto *d = child.as<model::Draw>()) {
      FormNode node;
      node.kind = FormNode::Kind::Draw;
      node.name = common.name.value_or("draw");
      node.som = child_som(parent, common.name, index);
      node.value = value_text(d->value);
      if (!take_text(node))
        break;
      node.presence = presence(overrides, node.som, common.presence);
      node.instance = index;
      out.push_back(std::move(node));
    } else if (const auto *g = child.as<model::ExclGroup>()) {
      FormNode node;
      node.kind = FormNode::Kind::Group;
      node.name = common.name.value_or("group");
      node.som = child_som(parent, node.name, index);
      std::optional<std::string> group_value;
      if (data)
        if (const auto text = data::DataNode::text_at(*data, path_of(node.som))) {
          const std::string_view v = folvex_cos::utf8::trim_white_space(*text);
          // A blank text counts as no value. The copy is needed because the view ends with this
          // block.
          if (!v.empty())
            group_value = std::string(v);
        }
      node.value = group_value.value_or("");
      if (!take_text(node))
        break;
      push_events(node.som, g->events, std::nullopt, std::nullopt, std::nullopt);
      SiblingCount members;
      for (const model::Field &member : g->fields) {
        if (!visit())
          break;
        // An empty string is passed instead of nothing when the group has no value, which keeps
        // the member from falling back to its own data or default.
        FormNode item = field(member, node.som, members.next(member.common.name),
                              group_value.value_or(""));
        if (!take_text(item))
          break;
        node.children.push_back(std::move(item));
      }
      node.presence = presence(overrides, node.som, common.presence);
      node.instance = index;
      out.push_back(std::move(node));
    }
  }
  return out;
}

bool has_scripts(const model::Template &form) {
  // Children start at depth 1 because form_tree walks the root itself at depth 0; both then reach
  // equally deep.
  if (any_script(form.root.events) || nodes_scripts(form.root.children, 1))
    return true;
  if (form.root.page_set)
    for (const model::PageArea &area : form.root.page_set->areas)
      if (nodes_scripts(area.children, 1))
        return true;
  return false;
}

FormTree form_tree(const model::Template &form, const data::DataNode *data, const Overrides &o) {
  Walker walker;
  walker.form = &form;
  walker.overrides = &o;
  walker.data = data;
  // The root goes through children() as a list of one, so it is handled like any other subform.
  // Only its first instance is used.
  std::vector<model::Node> top;
  top.emplace_back(form.root);
  std::vector<FormNode> nodes = walker.children(top, "", 0);
  FormNode root = nodes.empty() ? FormNode{} : std::move(nodes.front());
  // Moving the front element out did not change the vector's size, so this still tells whether the
  // walk gave a root. It gives none when a limit stops it at the root.
  if (nodes.empty()) {
    root.presence.clear();
    root.access.clear();
  }
  if (form.root.page_set) {
    std::size_t k = 0;
    for (const model::PageArea &area : form.root.page_set->areas) {
      // k counts named areas too: a named area A followed by an unnamed one gives A[0] and
      // #pageArea[1]. It is raised before the skip below, so an area without content keeps its
      // number.
      const std::string som = area.name ? *area.name + "[0]" : "#pageArea[" + std::to_string(k) + "]";
      ++k;
      std::vector<FormNode> content = walker.children(area.children, som, 1);
      if (content.empty())
        continue;
      FormNode page;
      page.kind = FormNode::Kind::Area;
      page.name = area.name.value_or("#pageArea");
      page.som = som;
      page.children = std::move(content);
      root.children.push_back(std::move(page));
    }
  }
  return {std::move(root), std::move(walker.events), walker.visited, walker.truncated};
}

} // namespace folvex_xfa::script
